// The text of a stored form description, read into a tree of objects with their properties
// in the stored order. The text form:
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
// Plain C++: the window layer builds the form from the tree, and tools that need the stored
// layout without a window read it here.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The description could not be read or does not fit the form; the text says where.
class FormDescriptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One property value: a number, a quoted text (UTF-8), a name, or a set of names.
struct FormValue {
    enum Kind : std::uint8_t { Integer, String, Identifier, Set } kind = Integer;
    long number = 0;
    std::string text;              // String and Identifier
    std::vector<std::string> set;  // Set
};

struct FormObject {
    std::string name;
    std::string className;
    std::vector<std::pair<std::string, FormValue>> properties;  // in the stored order
    std::vector<FormObject> children;                           // in the stored order

    // The stored value of a property; nullptr when it is not stored.
    const FormValue* Property(std::string_view property) const;
    // A stored number; FormDescriptionError when it is missing or not a number.
    long Integer(std::string_view property) const;
    // A stored text; FormDescriptionError when it is missing or not a quoted text.
    const std::string& String(std::string_view property) const;
    // This object or the first of its descendants with that name; nullptr when none.
    const FormObject* Find(std::string_view objectName) const;
};

FormObject ParseFormText(const std::string& text);
// The description in a file.
FormObject ReadFormFile(const std::string& path);
