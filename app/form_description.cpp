/*
 * Builds a form's components from a text description and ties them to the form's fields and
 * handlers. Reader turns the text into words and typed values in one forward pass, while Loader
 * walks the nested objects, creates a widget or timer for each and applies the properties as they
 * are read. Positions and sizes are collected first and applied at the end of each object. Names
 * are resolved through Qt's meta-object data, so the form class must declare matching properties
 * and slots. Whatever is not recognised ends the load with a FormDescriptionError instead of being
 * skipped.
 */
#include "app/form_description.h"

#include <QApplication>
#include <QFile>
#include <QMetaMethod>
#include <QMetaProperty>

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "app/toolkit.h"

namespace {

// ---- Reading the text ---------------------------------------------------------------------

struct Value {
    // Tells which of the other members holds the value; the rest keep their defaults, so check it
    // before reading them.
    enum Kind { Integer, String, Identifier, Set } kind = Integer;
    long number = 0;
    std::string text;              // String and Identifier
    std::vector<std::string> set;  // Set
};

// A cursor over the text that never steps back. Each reading method first skips white space, so
// line breaks and indentation carry no meaning outside quoted strings.
class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}

    // Moves past trailing white space before it looks, so a final line break does not count as
    // leftover text.
    bool AtEnd() {
        SkipSpace();
        return pos_ >= text_.size();
    }

    // A dot belongs to a word, so "Font.Style" comes back whole and Loader can split off the
    // prefix. A word may also begin with a digit.
    std::string Word() {
        SkipSpace();
        const size_t start = pos_;
        // The cast keeps bytes above 127 from reaching isalnum as negative values, for which its
        // behaviour is undefined.
        while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) ||
                                       text_[pos_] == '_' || text_[pos_] == '.'))
            ++pos_;
        if (start == pos_) Fail("a name");
        return text_.substr(start, pos_ - start);
    }

    // Tests for the end before it reads the character, so a text that breaks off gives the same
    // error as a wrong character.
    void Expect(char c) {
        SkipSpace();
        if (pos_ >= text_.size() || text_[pos_] != c) Fail(std::string("'") + c + "'");
        ++pos_;
    }

    // The first character decides the kind: a quote starts a string, a bracket a set, a minus or
    // digit a number, and anything else is read as a name.
    Value ReadValue() {
        SkipSpace();
        Value v;
        if (pos_ >= text_.size()) Fail("a value");
        const char c = text_[pos_];
        if (c == '\'') {
            v.kind = Value::String;
            v.text = QuotedString();
        } else if (c == '[') {
            v.kind = Value::Set;
            ++pos_;
            SkipSpace();
            // "[fsBold, fsItalic]" gives two items and "[]" an empty set. The loop also stops at
            // the end of the text, and the Expect below then reports the missing bracket.
            while (pos_ < text_.size() && text_[pos_] != ']') {
                v.set.push_back(Word());
                SkipSpace();
                if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
                SkipSpace();
            }
            Expect(']');
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            v.kind = Value::Integer;
            size_t used = 0;
            // Only a short piece is copied, not the whole remaining text; a 64-bit number in plain
            // decimal takes at most 20 characters with its sign. stol reports how many it used:
            // for "-13" that is 3, and the cursor moves on by 3.
            v.number = std::stol(text_.substr(pos_, 24), &used);
            pos_ += used;
        } else {
            // True and False, colour names, alignments and handler names all arrive this way;
            // Loader decides what they mean.
            v.kind = Value::Identifier;
            v.text = Word();
        }
        return v;
    }

    // Reports the line of the cursor. The readers skip white space before they fail, so this is
    // the line of the offending token and not of the one before it.
    [[noreturn]] void Fail(const std::string& expected) const {
        throw FormDescriptionError("form description, line " + std::to_string(Line()) + ": expected " +
                                   expected);
    }

    int Line() const { return 1 + static_cast<int>(std::count(text_.begin(), text_.begin() + pos_, '\n')); }

private:
    void SkipSpace() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }

    // 'text' with '' for a quote inside; the text itself is UTF-8.
    std::string QuotedString() {
        std::string out;
        // The caller has already seen the opening quote, so it is skipped without a test.
        ++pos_;
        for (;;) {
            // A string may not run over a line end. The cursor still stands on the line break
            // here, so the error names the line with the unclosed string.
            if (pos_ >= text_.size() || text_[pos_] == '\n') Fail("the end of a quoted string");
            if (text_[pos_] == '\'') {
                // A doubled quote adds one quote and the string goes on: 'It''s' gives It's. A
                // single quote ends it.
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                    out += '\'';
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return out;
            }
            // Copying byte by byte keeps UTF-8 intact, because no byte of a multi-byte character
            // equals a quote or a line break.
            out += text_[pos_++];
        }
    }

    // Not a copy: the text has to outlive the Reader.
    const std::string& text_;
    size_t pos_ = 0;
};

// ---- Applying it --------------------------------------------------------------------------

[[noreturn]] void Unfit(const std::string& component, const std::string& what) {
    // For text that reads well but does not suit the form or component. It names the component,
    // where Reader's Fail names the line.
    throw FormDescriptionError("form description, " + component + ": " + what);
}

// Accepts only the names below. The last two are looked up in the application's palette at load
// time, so a QApplication must exist by then.
QColor ColorOf(const std::string& component, const Value& v) {
    if (v.kind == Value::Identifier) {
        if (v.text == "clRed") return QColor(255, 0, 0);
        if (v.text == "clBlack") return QColor(0, 0, 0);
        if (v.text == "clWhite") return QColor(255, 255, 255);
        if (v.text == "clBtnFace") return QApplication::palette().color(QPalette::Button);
        if (v.text == "clWindowText") return QApplication::palette().color(QPalette::WindowText);
    }
    Unfit(component, "unknown colour");
}

// Applies one description to one form. Use it for a single load, as it gathers the geometry of the
// objects it has met.
class Loader {
public:
    explicit Loader(TForm* form) : form_(form) {}

    // Expects the word "object" to have been read already, and reads from the name to the matching
    // "end". A null parent marks the outermost object, which is the existing form and is not
    // created.
    void LoadObject(Reader& in, QObject* parent) {
        const std::string name = in.Word();
        in.Expect(':');
        const std::string className = in.Word();

        QObject* object = nullptr;
        if (!parent) {
            // Checked before anything is applied, since the field and handler lookups below rely
            // on this class's meta-object.
            if (className != form_->metaObject()->className())
                Unfit(name, "describes " + className + ", not " + form_->metaObject()->className());
            object = form_;
        } else {
            object = Create(name, className, parent);
        }
        object->setObjectName(QString::fromStdString(name));

        for (;;) {
            // "end" and "object" are recognised before property names, so no property can be
            // called either.
            const std::string word = in.Word();
            if (word == "end") break;
            if (word == "object") {
                // The nested call consumes everything up to the child's own "end", after which
                // this loop carries on with the parent's remaining lines.
                LoadObject(in, object);
                continue;
            }
            in.Expect('=');
            Apply(name, object, word, in.ReadValue());
        }
        // Waits for the "end" because the four numbers arrive one at a time and in any order, and
        // a label's size depends on its caption and font.
        FinishGeometry(object);
    }

private:
    // Timers come first because they are not widgets: they belong to the form and need no parent
    // control. The others are owned by their parent widget, which deletes them.
    QObject* Create(const std::string& name, const std::string& className, QObject* parent) {
        QWidget* parentWidget = qobject_cast<QWidget*>(parent);
        QObject* created = nullptr;
        if (className == "TTimer")
            created = new TTimer(form_);
        else if (!parentWidget)
            Unfit(name, "a control inside a component that is not a control");
        else if (className == "TPanel")
            created = new TPanel(parentWidget);
        else if (className == "TLabel")
            created = new TLabel(parentWidget);
        else if (className == "TButton")
            created = new TButton(parentWidget);
        else
            Unfit(name, "unknown component class " + className);

        // The form's field of the same name refers to it.
        const QMetaObject* meta = form_->metaObject();
        // Finds the Q_PROPERTY of the component's name, so a component without a field is an error
        // and not an object that the form cannot reach.
        const int index = meta->indexOfProperty(name.c_str());
        if (index < 0) Unfit(name, "the form has no field of this name");
        const QMetaProperty field = meta->property(index);
        if (!field.write(form_, QVariant(field.metaType(), &created)))
            Unfit(name, "the form's field does not take a " + className);
        return created;
    }

    // Tries events first, as timers and widgets share them, then the timer's properties, then
    // those of widgets. The rfind call with position 0 is a test for a prefix.
    void Apply(const std::string& name, QObject* object, const std::string& property, const Value& v) {
        if (property.rfind("On", 0) == 0) return Bind(name, object, property, v);

        if (auto* timer = qobject_cast<TTimer*>(object)) {
            if (property == "Interval") return timer->SetInterval(Integer(name, v));
            if (property == "Enabled") return timer->SetEnabled(Boolean(name, v));
            Unfit(name, "unknown property " + property);
        }

        // The cast holds because Create makes only timers and widgets, the timers have returned
        // above, and the form is a widget too. The control pointer is null for a widget that is no
        // TControl, which then has no Align, TabOrder or TabStop.
        auto* widget = static_cast<QWidget*>(object);
        auto* control = dynamic_cast<TControl*>(widget);
        // Creates a zeroed entry at the first property that is not an event, so a widget that
        // gives only a caption is still placed, at 0, 0.
        Geometry& g = geometry_[object];
        // The cast to void lets a function without a result return straight from an assignment.
        if (property == "Left") return void(g.left = Integer(name, v));
        if (property == "Top") return void(g.top = Integer(name, v));
        if (property == "Width") return void(g.width = Integer(name, v));
        if (property == "Height") return void(g.height = Integer(name, v));
        // Shares its field with Width, so whichever comes later in the text wins; the same goes
        // for the two heights.
        if (property == "ClientWidth") return void(g.width = Integer(name, v));
        if (property == "ClientHeight") return void(g.height = Integer(name, v));
        if (property == "PixelsPerInch" || property == "TextHeight") {
            Integer(name, v);  // design values; Qt's high-DPI scaling does the rest
            return;
        }
        if (property == "Caption") return SetCaption(name, widget, String(name, v));
        if (property == "AccessibleName") return widget->setAccessibleName(QString::fromStdString(String(name, v)));
        if (property == "Color") {
            // Works on a copy of the palette, so only the background role changes and a font
            // colour set earlier survives.
            QPalette p = widget->palette();
            p.setColor(QPalette::Window, ColorOf(name, v));
            widget->setPalette(p);
            return;
        }
        if (property == "Transparent") {
            widget->setAutoFillBackground(!Boolean(name, v));
            return;
        }
        if (property.rfind("Font.", 0) == 0) return SetFont(name, widget, property.substr(5), v);
        if (control && property == "Align") return void(control->Align = AlignOf(name, v));
        if (control && property == "TabOrder") return void(control->TabOrder = Integer(name, v));
        if (control && property == "TabStop") return void(control->TabStop = Boolean(name, v));
        Unfit(name, "unknown property " + property);
    }

    // Each class keeps its caption in a different place; a widget that is none of these three is
    // refused.
    void SetCaption(const std::string& name, QWidget* widget, const std::string& caption) {
        if (auto* label = qobject_cast<TLabel*>(widget)) return label->SetCaption(caption);
        if (auto* button = qobject_cast<TButton*>(widget)) return button->setText(QString::fromStdString(caption));
        if (qobject_cast<TForm*>(widget)) return widget->setWindowTitle(QString::fromStdString(caption));
        Unfit(name, "has no caption");
    }

    // Receives the part after "Font.". It starts from the widget's present font and changes one
    // part, so separate lines for name, height and style add up.
    void SetFont(const std::string& name, QWidget* widget, const std::string& part, const Value& v) {
        QFont font = widget->font();
        if (part == "Name") {
            font.setFamilies({QString::fromStdString(String(name, v))});
        } else if (part == "Height") {
            // A negative height is the character height without internal leading, which is
            // the em size in pixels; a positive one the cell height, close enough to it.
            const long h = Integer(name, v);
            // -13 and 13 both give 13 pixels.
            font.setPixelSize(static_cast<int>(h < 0 ? -h : h));
        } else if (part == "Style") {
            if (v.kind != Value::Set) Unfit(name, "Font.Style is a set");
            // The set is the complete style, so all four are cleared first; "[]" turns off bold
            // that came from the parent's font.
            font.setBold(false);
            font.setItalic(false);
            font.setUnderline(false);
            font.setStrikeOut(false);
            for (const std::string& s : v.set) {
                if (s == "fsBold") font.setBold(true);
                else if (s == "fsItalic") font.setItalic(true);
                else if (s == "fsUnderline") font.setUnderline(true);
                else if (s == "fsStrikeOut") font.setStrikeOut(true);
                else Unfit(name, "unknown font style " + s);
            }
        } else if (part == "Color") {
            QPalette p = widget->palette();
            const QColor c = ColorOf(name, v);
            // Sets two roles because labels draw their text with WindowText and buttons with
            // ButtonText.
            p.setColor(QPalette::WindowText, c);
            p.setColor(QPalette::ButtonText, c);
            widget->setPalette(p);
            return;
        } else if (part == "Charset") {
            // Text is Unicode throughout; the character set only names the script that the
            // captions need, which font fallback covers.
            if (v.kind != Value::Identifier) Unfit(name, "Font.Charset is a name");
            return;
        } else {
            Unfit(name, "unknown font property " + part);
        }
        widget->setFont(font);
    }

    // Connects a component's signal to a slot of the form, both found by name at run time. A
    // misspelt event or handler therefore shows up when the form loads, not when it is compiled.
    void Bind(const std::string& name, QObject* object, const std::string& event, const Value& v) {
        if (v.kind != Value::Identifier) Unfit(name, event + " names a handler");
        const QMetaObject* sourceMeta = object->metaObject();
        QMetaMethod signal;
        // Goes through inherited methods too. The last match is kept, so a signal of the more
        // derived class wins over one of the same name in a base.
        for (int i = 0; i < sourceMeta->methodCount(); ++i) {
            QMetaMethod m = sourceMeta->method(i);
            if (m.methodType() == QMetaMethod::Signal && m.name() == event.c_str()) signal = m;
        }
        if (!signal.isValid()) Unfit(name, "has no event " + event);

        const QMetaObject* formMeta = form_->metaObject();
        QMetaMethod handler;
        // Starts at the form class's own methods, so a description cannot bind to inherited slots
        // such as QWidget's close.
        for (int i = formMeta->methodOffset(); i < formMeta->methodCount(); ++i) {
            QMetaMethod m = formMeta->method(i);
            if (m.methodType() == QMetaMethod::Slot && m.name() == v.text.c_str()) handler = m;
        }
        if (!handler.isValid()) Unfit(name, "the form has no handler " + v.text);
        // A direct connection runs the handler inside the signal's emission, so what it writes to
        // reference arguments such as Handled is there when the emission returns. The connection
        // fails if the parameter lists do not fit.
        if (!QObject::connect(object, signal, form_, handler, Qt::DirectConnection))
            Unfit(name, "the handler " + v.text + " does not take the arguments of " + event);
    }

    // Objects without an entry, such as timers, are left alone.
    void FinishGeometry(QObject* object) {
        auto it = geometry_.find(object);
        if (it == geometry_.end()) return;
        const Geometry& g = it->second;
        auto* widget = static_cast<QWidget*>(object);
        if (object == form_) {
            widget->move(g.left, g.top);
            // For a window, resize sets the area inside the frame, which is what ClientWidth and
            // ClientHeight describe.
            widget->resize(g.width, g.height);
        } else if (qobject_cast<TLabel*>(widget)) {
            widget->move(g.left, g.top);  // the size follows the caption
            // The label's own caption and font are set by now. Its Width and Height are read and
            // checked but have no effect.
            widget->adjustSize();
        } else {
            widget->setGeometry(g.left, g.top, g.width, g.height);
        }
    }

    static long Integer(const std::string& name, const Value& v) {
        if (v.kind != Value::Integer) Unfit(name, "expected a number");
        return v.number;
    }
    static std::string String(const std::string& name, const Value& v) {
        if (v.kind != Value::String) Unfit(name, "expected a quoted text");
        return v.text;
    }
    // The names are case-sensitive: "true" is refused.
    static bool Boolean(const std::string& name, const Value& v) {
        if (v.kind == Value::Identifier && v.text == "True") return true;
        if (v.kind == Value::Identifier && v.text == "False") return false;
        Unfit(name, "expected True or False");
    }
    static TAlign AlignOf(const std::string& name, const Value& v) {
        static const std::map<std::string, TAlign> names = {
            {"alNone", alNone}, {"alTop", alTop},     {"alBottom", alBottom},
            {"alLeft", alLeft}, {"alRight", alRight}, {"alClient", alClient}};
        // A value of another kind counts as not found, so both cases end in the same error.
        auto it = v.kind == Value::Identifier ? names.find(v.text) : names.end();
        if (it == names.end()) Unfit(name, "unknown alignment");
        return it->second;
    }

    struct Geometry {
        long left = 0, top = 0, width = 0, height = 0;
    };
    TForm* form_;
    // Keyed by object because a parent's entry stays open while its children are read.
    std::map<QObject*, Geometry> geometry_;
};

}  // namespace

// Requires exactly one outermost object with nothing but white space after it. A failure throws
// and undoes nothing: components created and properties applied up to then remain.
void LoadFormDescription(TForm* form, const std::string& text) {
    Reader in(text);
    if (in.Word() != "object") in.Fail("'object'");
    Loader(form).LoadObject(in, nullptr);
    if (!in.AtEnd()) in.Fail("the end of the description");
}

// The class name picks the resource, so a TForm1 loads ":/forms/TForm1.dfm" from the files built
// into the program.
void LoadFormDescription(TForm* form) {
    const QString path = QStringLiteral(":/forms/%1.dfm").arg(form->metaObject()->className());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FormDescriptionError("no form description " + path.toStdString());
    LoadFormDescription(form, file.readAll().toStdString());
}
