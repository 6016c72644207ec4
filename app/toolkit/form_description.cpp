/*
 * Builds a form's components from its stored text. The parsed tree is walked from its root, which
 * stands for the existing form, down to the children: each component is created, entered in the
 * form's property of the same name, given its stored values through a table of setters, and has
 * its events connected to the form's slots. Positions and sizes are gathered on the way and
 * applied once the children are loaded. A class, property, event or handler that is not known
 * throws FormDescriptionError, and the components made until then stay with the form.
 */
#include "app/toolkit/form_description.h"

#include <QApplication>
#include <QFile>
#include <QMetaMethod>
#include <QMetaProperty>

#include <map>
#include <string_view>

#include "app/toolkit/controls.h"
#include "app/toolkit/form.h"

namespace {

// Never returns, which is why the readers below can end in it without a return value.
[[noreturn]] void Unfit(const std::string& component, const std::string& what) {
    throw FormDescriptionError("form description, " + component + ": " + what);
}

struct Geometry {
    long left = 0, top = 0, width = 0, height = 0;
};

// One stored property on its way to the component it belongs to.
struct Property {
    // The references point into the running Load call, so a Property serves one setter call and
    // must not be kept.
    const std::string& component;
    QObject* object;
    Geometry& geometry;
    const FormValue& value;

    // The cast is unchecked. It holds because Load uses the widget table only for objects that are
    // no TTimer, and those are the form or a control; Timer() relies on the same choice.
    QWidget* Widget() const { return static_cast<QWidget*>(object); }
    TControl* Control() const {
        // TForm does not derive from TControl, so this check is what meets an Align or TabOrder
        // stored on the form itself.
        auto* control = dynamic_cast<TControl*>(Widget());
        if (!control) Unfit(component, "is not a control");
        return control;
    }
    TTimer* Timer() const { return static_cast<TTimer*>(object); }

    long Integer() const {
        if (value.kind != FormValue::Integer) Unfit(component, "expected a number");
        return value.number;
    }
    std::string String() const {
        if (value.kind != FormValue::String) Unfit(component, "expected a quoted text");
        return value.text;
    }
    QString Text() const { return QString::fromStdString(String()); }
    bool Boolean() const {
        if (value.kind == FormValue::Identifier && value.text == "True") return true;
        if (value.kind == FormValue::Identifier && value.text == "False") return false;
        Unfit(component, "expected True or False");
    }
    template <class Enum>
    Enum Named(const std::map<std::string_view, Enum>& names, const char* what) const {
        // A value of another kind, such as a number, takes the same way out as an unknown name.
        auto it = value.kind == FormValue::Identifier ? names.find(value.text) : names.end();
        if (it == names.end()) Unfit(component, std::string("unknown ") + what);
        return it->second;
    }
    QColor Color() const {
        if (value.kind == FormValue::Identifier) {
            if (value.text == "clRed") return QColor(255, 0, 0);
            if (value.text == "clBlack") return QColor(0, 0, 0);
            if (value.text == "clWhite") return QColor(255, 255, 255);
            // The palette is read once, at loading: the widget gets a fixed colour that does not
            // follow a later change of the application's palette.
            if (value.text == "clBtnFace") return QApplication::palette().color(QPalette::Button);
            if (value.text == "clWindowText")
                return QApplication::palette().color(QPalette::WindowText);
        }
        Unfit(component, "unknown colour");
    }
    // Changes one trait of the widget's present font and puts it back, so Font.Name, Font.Height
    // and Font.Style add up in whatever order they are stored.
    void SetFont(void (*change)(QFont&, const Property&)) const {
        QFont font = Widget()->font();
        change(font, *this);
        Widget()->setFont(font);
    }
    void SetPaletteColor(std::initializer_list<QPalette::ColorRole> roles) const {
        QPalette palette = Widget()->palette();
        const QColor color = Color();
        // Without a colour group, setColor sets the role for the active, inactive and disabled
        // states alike.
        for (QPalette::ColorRole role : roles) palette.setColor(role, color);
        Widget()->setPalette(palette);
    }
};

using Setter = void (*)(const Property&);

// Panels fall through to the end: a caption stored for one is refused.
void SetCaption(const Property& p) {
    if (auto* label = qobject_cast<TLabel*>(p.object)) return label->SetCaption(p.String());
    if (auto* button = qobject_cast<TButton*>(p.object)) return button->setText(p.Text());
    if (qobject_cast<TForm*>(p.object)) return p.Widget()->setWindowTitle(p.Text());
    Unfit(p.component, "has no caption");
}

void SetFontStyle(QFont& font, const Property& p) {
    if (p.value.kind != FormValue::Set) Unfit(p.component, "Font.Style is a set");
    static const std::map<std::string_view, void (QFont::*)(bool)> styles = {
        {"fsBold", &QFont::setBold},
        {"fsItalic", &QFont::setItalic},
        {"fsUnderline", &QFont::setUnderline},
        {"fsStrikeOut", &QFont::setStrikeOut}};
    // The stored set is the whole style, so all four are cleared first: [fsBold] on an italic font
    // gives bold without italic, and an empty set gives none of them.
    for (const auto& [name, set] : styles) (font.*set)(false);
    for (const std::string& s : p.value.set) {
        auto it = styles.find(s);
        if (it == styles.end()) Unfit(p.component, "unknown font style " + s);
        (font.*(it->second))(true);
    }
}

// The properties of a timer.
const std::map<std::string_view, Setter> TimerProperties = {
    {"Interval", [](const Property& p) { p.Timer()->SetInterval(static_cast<int>(p.Integer())); }},
    {"Enabled", [](const Property& p) { p.Timer()->SetEnabled(p.Boolean()); }},
};

// The properties of the form and its controls.
const std::map<std::string_view, Setter> WidgetProperties = {
    {"Left", [](const Property& p) { p.geometry.left = p.Integer(); }},
    {"Top", [](const Property& p) { p.geometry.top = p.Integer(); }},
    {"Width", [](const Property& p) { p.geometry.width = p.Integer(); }},
    {"Height", [](const Property& p) { p.geometry.height = p.Integer(); }},
    {"ClientWidth", [](const Property& p) { p.geometry.width = p.Integer(); }},
    {"ClientHeight", [](const Property& p) { p.geometry.height = p.Integer(); }},
    // Design values; Qt's high-DPI scaling does the rest.
    {"PixelsPerInch", [](const Property& p) { p.Integer(); }},
    {"TextHeight", [](const Property& p) { p.Integer(); }},
    {"Caption", SetCaption},
    {"AccessibleName", [](const Property& p) { p.Widget()->setAccessibleName(p.Text()); }},
    {"Color", [](const Property& p) { p.SetPaletteColor({QPalette::Window}); }},
    {"Transparent", [](const Property& p) { p.Widget()->setAutoFillBackground(!p.Boolean()); }},
    {"Font.Name",
     [](const Property& p) {
         // The property comes in as q because SetFont takes a plain function pointer, which a
         // lambda with captures cannot become.
         p.SetFont([](QFont& font, const Property& q) { font.setFamilies({q.Text()}); });
     }},
    // A negative height is the character height without internal leading, which is the em
    // size in pixels; a positive one the cell height, close enough to it.
    {"Font.Height",
     [](const Property& p) {
         p.SetFont([](QFont& font, const Property& q) {
             const long h = q.Integer();
             // Both -13 and 13 give 13 pixels.
             font.setPixelSize(static_cast<int>(h < 0 ? -h : h));
         });
     }},
    {"Font.Style", [](const Property& p) { p.SetFont(SetFontStyle); }},
    {"Font.Color",
     [](const Property& p) {
         // The captions of labels and of buttons alike.
         p.SetPaletteColor({QPalette::WindowText, QPalette::ButtonText});
     }},
    // Text is Unicode throughout; the character set only names the script that the captions
    // need, which font fallback covers.
    {"Font.Charset",
     [](const Property& p) {
         // Only the kind of the value is checked; any name passes.
         if (p.value.kind != FormValue::Identifier) Unfit(p.component, "Font.Charset is a name");
     }},
    {"Align",
     [](const Property& p) {
         static const std::map<std::string_view, TAlign> names = {
             {"alNone", alNone}, {"alTop", alTop},     {"alBottom", alBottom},
             {"alLeft", alLeft}, {"alRight", alRight}, {"alClient", alClient}};
         p.Control()->Align = p.Named(names, "alignment");
     }},
    {"TabOrder", [](const Property& p) { p.Control()->TabOrder = static_cast<int>(p.Integer()); }},
    {"TabStop", [](const Property& p) { p.Control()->TabStop = p.Boolean(); }},
};

class Loader {
public:
    explicit Loader(TForm* form) : form_(form) {}

    // A null parent marks the root, which is not created but matched with the form by class name.
    void Load(const FormObject& stored, QObject* parent) {
        QObject* object = nullptr;
        if (!parent) {
            const std::string formClass = form_->metaObject()->className();
            if (stored.className != formClass)
                Unfit(stored.name, "describes " + stored.className + ", not " + formClass);
            object = form_;
        } else {
            object = Create(stored.name, stored.className, parent);
        }
        object->setObjectName(QString::fromStdString(stored.name));

        Geometry geometry;
        bool placed = false;  // a control with no stored property keeps Qt's geometry
        for (const auto& [name, value] : stored.properties) {
            // Matches only at the start of the name. Such entries never reach the property tables
            // and do not count as placing the component.
            if (name.rfind("On", 0) == 0) {
                Bind(stored.name, object, name, value);
                continue;
            }
            // A timer knows only its own two properties, so even a stored Left is refused for it.
            const auto& table = qobject_cast<TTimer*>(object) ? TimerProperties : WidgetProperties;
            auto it = table.find(name);
            if (it == table.end()) Unfit(stored.name, "unknown property " + name);
            it->second(Property{stored.name, object, geometry, value});
            // Any property counts, not only those of the geometry; a side that is not stored stays
            // 0.
            placed = true;
        }
        // Children come first, so their alignment and own sizes, which AlignControls works from,
        // are set by the time their parent gets its size.
        for (const FormObject& child : stored.children) Load(child, object);
        if (auto* widget = qobject_cast<QWidget*>(object); widget && placed)
            Place(widget, geometry);
    }

private:
    QObject* Create(const std::string& name, const std::string& className, QObject* parent) {
        QWidget* parentWidget = qobject_cast<QWidget*>(parent);
        QObject* created = nullptr;
        // A timer belongs to the form, whichever component it is nested in.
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
        // The form must declare a Qt property named after the component, of pointer type to the
        // component's class: the variant below takes on the property's type and is filled from the
        // bytes of the QObject pointer.
        const int index = meta->indexOfProperty(name.c_str());
        if (index < 0) Unfit(name, "the form has no field of this name");
        const QMetaProperty field = meta->property(index);
        if (!field.write(form_, QVariant(field.metaType(), static_cast<const void*>(&created))))
            Unfit(name, "the form's field does not take a " + className);
        return created;
    }

    void Bind(const std::string& name, QObject* object, const std::string& event,
              const FormValue& v) {
        if (v.kind != FormValue::Identifier) Unfit(name, event + " names a handler");
        const QMetaObject* sourceMeta = object->metaObject();
        QMetaMethod signal;
        // Starts at 0 to include inherited signals, such as the OnClose that a form class has from
        // TForm.
        for (int i = 0; i < sourceMeta->methodCount(); ++i) {
            QMetaMethod m = sourceMeta->method(i);
            if (m.methodType() == QMetaMethod::Signal && m.name() == event.c_str()) signal = m;
        }
        if (!signal.isValid()) Unfit(name, "has no event " + event);

        const QMetaObject* formMeta = form_->metaObject();
        QMetaMethod handler;
        // Starts at the form class's own methods, so a description cannot name an inherited slot
        // such as QWidget's hide.
        for (int i = formMeta->methodOffset(); i < formMeta->methodCount(); ++i) {
            QMetaMethod m = formMeta->method(i);
            if (m.methodType() == QMetaMethod::Slot && m.name() == v.text.c_str()) handler = m;
        }
        if (!handler.isValid()) Unfit(name, "the form has no handler " + v.text);
        // Direct, so handlers run inside the emit: RunClose reads the action right after it, and
        // the references passed along are still alive. The connection fails if the argument types
        // do not match; a handler may take fewer arguments.
        if (!QObject::connect(object, signal, form_, handler, Qt::DirectConnection))
            Unfit(name, "the handler " + v.text + " does not take the arguments of " + event);
    }

    void Place(QWidget* widget, const Geometry& g) {
        if (widget == form_) {
            widget->move(g.left, g.top);
            // resize() leaves out the window frame, so ClientWidth and ClientHeight apply as
            // stored. Width and Height share the same two fields, and the later entry wins.
            widget->resize(g.width, g.height);
        } else if (qobject_cast<TLabel*>(widget)) {
            widget->move(g.left, g.top);  // the size follows the caption
            widget->adjustSize();
        } else {
            widget->setGeometry(g.left, g.top, g.width, g.height);
        }
    }

    TForm* form_;
};

}  // namespace

// Meant for one call per form, as each call creates the children anew.
void LoadFormDescription(TForm* form, const std::string& text) {
    Loader(form).Load(ParseFormText(text), nullptr);
}

// The class name picks the resource. Call it no earlier than the form class's own constructor:
// during TForm's, metaObject() would still name TForm.
void LoadFormDescription(TForm* form) {
    const QString path = QStringLiteral(":/forms/%1.dfm").arg(form->metaObject()->className());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FormDescriptionError("no form description " + path.toStdString());
    LoadFormDescription(form, file.readAll().toStdString());
}
