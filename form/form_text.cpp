#include "form/form_text.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace {

class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}

    bool AtEnd() {
        SkipSpace();
        return pos_ >= text_.size();
    }

    std::string Word() {
        SkipSpace();
        const size_t start = pos_;
        while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) ||
                                       text_[pos_] == '_' || text_[pos_] == '.'))
            ++pos_;
        if (start == pos_) Fail("a name");
        return text_.substr(start, pos_ - start);
    }

    void Expect(char c) {
        SkipSpace();
        if (pos_ >= text_.size() || text_[pos_] != c) Fail(std::string("'") + c + "'");
        ++pos_;
    }

    FormValue Value() {
        SkipSpace();
        FormValue v;
        if (pos_ >= text_.size()) Fail("a value");
        const char c = text_[pos_];
        if (c == '\'') {
            v.kind = FormValue::String;
            v.text = QuotedString();
        } else if (c == '[') {
            v.kind = FormValue::Set;
            ++pos_;
            SkipSpace();
            while (pos_ < text_.size() && text_[pos_] != ']') {
                v.set.push_back(Word());
                SkipSpace();
                if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
                SkipSpace();
            }
            Expect(']');
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            v.kind = FormValue::Integer;
            size_t used = 0;
            try {
                v.number = std::stol(text_.substr(pos_, 24), &used);
            } catch (const std::logic_error&) {
                Fail("a number");
            }
            pos_ += used;
        } else {
            v.kind = FormValue::Identifier;
            v.text = Word();
        }
        return v;
    }

    // "object Name: TClass", its properties and children, "end".
    FormObject Object() {
        FormObject object;
        object.name = Word();
        Expect(':');
        object.className = Word();
        for (;;) {
            std::string word = Word();
            if (word == "end") break;
            if (word == "object") {
                object.children.push_back(Object());
                continue;
            }
            Expect('=');
            object.properties.emplace_back(std::move(word), Value());
        }
        return object;
    }

    [[noreturn]] void Fail(const std::string& expected) const {
        throw FormDescriptionError("form description, line " + std::to_string(Line()) +
                                   ": expected " + expected);
    }

private:
    int Line() const {
        return 1 + static_cast<int>(std::count(text_.begin(), text_.begin() + pos_, '\n'));
    }

    void SkipSpace() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }

    // 'text' with '' for a quote inside; the text itself is UTF-8.
    std::string QuotedString() {
        std::string out;
        ++pos_;
        for (;;) {
            if (pos_ >= text_.size() || text_[pos_] == '\n') Fail("the end of a quoted string");
            if (text_[pos_] == '\'') {
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                    out += '\'';
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return out;
            }
            out += text_[pos_++];
        }
    }

    const std::string& text_;
    size_t pos_ = 0;
};

[[noreturn]] void Missing(const FormObject& object, std::string_view property, const char* what) {
    throw FormDescriptionError("form description, " + object.name + ": " + std::string(property) +
                               " is not stored as " + what);
}

}  // namespace

const FormValue* FormObject::Property(std::string_view property) const {
    for (const auto& [name, value] : properties)
        if (name == property) return &value;
    return nullptr;
}

long FormObject::Integer(std::string_view property) const {
    const FormValue* v = Property(property);
    if (!v || v->kind != FormValue::Integer) Missing(*this, property, "a number");
    return v->number;
}

const std::string& FormObject::String(std::string_view property) const {
    const FormValue* v = Property(property);
    if (!v || v->kind != FormValue::String) Missing(*this, property, "a quoted text");
    return v->text;
}

const FormObject* FormObject::Find(std::string_view objectName) const {
    if (name == objectName) return this;
    for (const FormObject& child : children)
        if (const FormObject* found = child.Find(objectName)) return found;
    return nullptr;
}

FormObject ParseFormText(const std::string& text) {
    Reader in(text);
    if (in.Word() != "object") in.Fail("'object'");
    FormObject form = in.Object();
    if (!in.AtEnd()) in.Fail("the end of the description");
    return form;
}

FormObject ReadFormFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw FormDescriptionError("no form description " + path);
    std::ostringstream text;
    text << file.rdbuf();
    return ParseFormText(text.str());
}
