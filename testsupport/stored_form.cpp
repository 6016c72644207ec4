/*
 * Looks up objects in the stored form description and works out where controls lie from its
 * numbers alone. A failed lookup throws FormDescriptionError, so callers need not check for a
 * missing object.
 */
#include "testsupport/stored_form.h"

#include <string>

const FormObject& StoredMainForm() {
    // Read on the first call and then shared; the reference stays good until the process exits.
    static const FormObject form = ReadFormFile(ORBITVIEW_FORM_FILE);
    return form;
}

const FormObject& StoredObject(const FormObject& form, std::string_view name) {
    if (const FormObject* object = form.Find(name)) return *object;
    throw FormDescriptionError("the description of " + form.name + " has no " + std::string(name));
}

namespace {

// The control's centre in the client area of parent; false when it is not among its descendants.
bool CentreIn(const FormObject& parent, std::string_view control, ClientPoint& centre) {
    for (const FormObject& child : parent.children) {
        if (child.name == control) {
            centre = {static_cast<int>(child.Integer("Left") + child.Integer("Width") / 2),
                      static_cast<int>(child.Integer("Top") + child.Integer("Height") / 2)};
            return true;
        }
        // The nested call gives the centre relative to child, so each level adds its own offset on
        // the way out: (22, 15) inside a panel at Left 100, Top 40 becomes (122, 55).
        if (CentreIn(child, control, centre)) {
            centre.x += static_cast<int>(child.Integer("Left"));
            centre.y += static_cast<int>(child.Integer("Top"));
            return true;
        }
    }
    return false;
}

}  // namespace

ClientPoint StoredCentre(const FormObject& form, std::string_view control) {
    ClientPoint centre;
    if (!CentreIn(form, control, centre))
        throw FormDescriptionError("the description of " + form.name + " has no control " +
                                   std::string(control));
    return centre;
}
