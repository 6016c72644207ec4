/*
 * Reads the stored form description once and turns it into a tree of Qt widgets, applying each
 * object's font before its geometry. Building recurses through the stored children, so the widget
 * tree nests as the description does, and an optional callback supplies the widget for one panel.
 * Timer intervals come from the same cached description, while the fonts are registered separately
 * and have to be in place before widgets are made.
 */
#include "bench/qt_window.h"

#include <dlfcn.h>

#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "form/form_text.h"

namespace {

// The description is parsed on the first call, and the reference stays valid for the rest of the
// run. A description error ends the program here, so callers need no error path.
const FormObject& StoredForm() {
    try {
        static const FormObject form = ReadFormFile(ORBITVIEW_FORM_FILE);
        return form;
    } catch (const FormDescriptionError& e) {
        std::fprintf(stderr, "%s: %s\n", ORBITVIEW_FORM_FILE, e.what());
        std::exit(1);  // NOLINT(concurrency-mt-unsafe): before any thread of the program's own
    }
}

// A property that is absent or not an integer gives otherwise.
long Number(const FormObject& object, const char* property, long otherwise) {
    const FormValue* value = object.Property(property);
    return value != nullptr && value->kind == FormValue::Integer ? value->number : otherwise;
}

void ApplyFont(QWidget& widget, const FormObject& stored) {
    QFont font = widget.font();
    if (const FormValue* name = stored.Property("Font.Name"))
        font.setFamilies({QString::fromStdString(name->text)});
    // The sign is dropped: -11 and 11 both give 11 pixels.
    if (const FormValue* height = stored.Property("Font.Height"))
        font.setPixelSize(static_cast<int>(height->number < 0 ? -height->number : height->number));
    // A stored style without fsBold turns bold off; no stored style leaves the weight the widget
    // already has.
    if (const FormValue* style = stored.Property("Font.Style")) {
        bool bold = false;
        for (const std::string& s : style->set) bold = bold || s == "fsBold";
        font.setBold(bold);
    }
    widget.setFont(font);
}

QString Caption(const FormObject& stored) {
    const FormValue* caption = stored.Property("Caption");
    return caption != nullptr ? QString::fromStdString(caption->text) : QString();
}

// Positions are relative to the direct parent, as in Qt. An object of another class is skipped
// together with its children.
void Build(const FormObject& stored, QWidget& parent,
           const std::function<QWidget*(QWidget*)>& makeView) {
    for (const FormObject& child : stored.children) {
        QWidget* widget = nullptr;
        if (child.className == "TPanel") {
            if (child.name == "Panel1" && makeView) {
                widget = makeView(&parent);
            } else {
                auto* frame = new QFrame(&parent);
                frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
                widget = frame;
            }
        } else if (child.className == "TLabel") {
            widget = new QLabel(Caption(child), &parent);
        } else if (child.className == "TButton") {
            widget = new QPushButton(Caption(child), &parent);
        } else {
            continue;  // timers: the programs make their own
        }
        ApplyFont(*widget, child);
        widget->move(static_cast<int>(Number(child, "Left", 0)),
                     static_cast<int>(Number(child, "Top", 0)));
        // A label takes its size from its text in the font just set, so its stored width and
        // height are not used.
        if (child.className == "TLabel")
            widget->adjustSize();
        else
            widget->resize(static_cast<int>(Number(child, "Width", 0)),
                           static_cast<int>(Number(child, "Height", 0)));
        Build(child, *widget, makeView);
    }
}

}  // namespace

void AddWindowFonts() {
    for (const char* file :
         {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
        QFontDatabase::addApplicationFont(QString::fromUtf8(file));
    QFont::insertSubstitutions(QStringLiteral("Comic Sans MS"),
                               {QStringLiteral("Comic Neue"), QStringLiteral("Cantarell")});
}

void BuildStoredWindow(QWidget& window, const std::function<QWidget*(QWidget*)>& makeView) {
    const FormObject& form = StoredForm();
    window.setWindowTitle(Caption(form));
    ApplyFont(window, form);
    window.resize(static_cast<int>(Number(form, "ClientWidth", 640)),
                  static_cast<int>(Number(form, "ClientHeight", 480)));
    Build(form, window, makeView);
}

int StoredInterval(const char* timer) {
    const FormObject* found = StoredForm().Find(timer);
    return found != nullptr ? static_cast<int>(Number(*found, "Interval", 10)) : 10;
}

// The lookup happens at run time, so the program links and runs without the counter preloaded; the
// call then does nothing.
void MarkFrameShown() {
    using Mark = void (*)();
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): dlsym gives a plain address
    if (auto mark = reinterpret_cast<Mark>(dlsym(RTLD_DEFAULT, "swap_counter_frame_shown"))) mark();
}
