// The main window's layout as its stored description gives it (app/Unit1.dfm, read by
// form/form_text), for tests and tools that check the window against it or send input to its
// controls from another process.
#pragma once

#include <string_view>

#include "form/form_text.h"

// The stored description of the main window.
const FormObject& StoredMainForm();

// The object of that name in the description or among its descendants; FormDescriptionError
// when there is none.
const FormObject& StoredObject(const FormObject& form, std::string_view name);

// The centre of a stored control in the client area of the form, at the form's stored size:
// its Left and Top added up through its parents, and half its Width and Height.
struct ClientPoint {
    int x = 0, y = 0;
};
ClientPoint StoredCentre(const FormObject& form, std::string_view control);
