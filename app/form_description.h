// A form's stored description: its components with their properties and the names of the
// handlers bound to their events, in the text form
//
//   object Form1: TForm1
//     Caption = 'text'
//     OnCreate = FormCreate
//     object Panel1: TPanel
//       Left = 0
//       Font.Style = [fsBold]
//     end
//   end
//
// kept as the resource ":/forms/<form class>.dfm".
#pragma once

#include <stdexcept>
#include <string>

class TForm;

// The description could not be read or does not fit the form; the text says where.
class FormDescriptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Creates the form's components from its description, in the order given there, with their
// stored properties; fills the form's component fields of the same names and binds every
// event to the form's method of the stored name.
void LoadFormDescription(TForm* form);
// The same from a description text (the form's class name is checked against it).
void LoadFormDescription(TForm* form, const std::string& text);
