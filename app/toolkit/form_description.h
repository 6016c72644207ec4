// A form built from its stored description (see form_text.h for the text), kept as the
// resource ":/forms/<form class>.dfm".
#pragma once

#include <string>

#include "form/form_text.h"

class TForm;

// Creates the form's components from its description, in the order given there, with their
// stored properties; fills the form's component fields of the same names and binds every
// event to the form's method of the stored name. FormDescriptionError when the description
// cannot be read or does not fit the form.
void LoadFormDescription(TForm* form);
// The same from a description text (the form's class name is checked against it).
void LoadFormDescription(TForm* form, const std::string& text);
