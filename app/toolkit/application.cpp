#include "app/toolkit/application.h"

#include <QAccessible>
#include <QEvent>
#include <QIcon>
#include <QSize>
#include <QString>

#include "app/platform/decimal_separator.h"
#include "app/platform/fonts.h"
#include "app/platform/window_system.h"
#include "app/toolkit/form_description.h"

TApplication* Application = nullptr;

TApplication::TApplication() = default;

TApplication::~TApplication() {
    forms_.clear();
    if (qt_) qt_->removeEventFilter(this);
    display_.reset();
    qt_.reset();
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize(const char* programPath,
                              const std::function<void()>& toolkitStarting) {
    ChooseWindowSystem();
    KeepBoldFacesAsTheyAre();
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);

    // The program takes no command line: only its own name goes to Qt.
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(programPath), nullptr};
    display_ = std::make_unique<DisplayConnection>(programPath);
    // The GL driver's start first: loading its libraries is the longest step of the start on
    // a warm shader cache, and Qt's start waits for them in any case, since one thread at a
    // time loads libraries (Qt's platform plugin, the driver's own). Measured gain of starting
    // it here, with fontconfig read meanwhile (below): docs/startup.md, "The driver's start
    // before Qt".
    if (toolkitStarting) toolkitStarting();
    // While Qt waits for the driver's libraries, fontconfig reads its configuration and its
    // font caches, which Qt's font database would read at the first font, after the wait; Qt
    // finds them read (docs/startup.md, "The driver's start before Qt").
    ReadFontConfiguration();
    {
        DisplayConnection::StartGuard guard;
        qt_ = std::make_unique<QApplication>(argc, argv);
    }
    display_->Watch();
    // The accessibility bridge starts its bus connection's thread at the first label text.
    // Started now, right after Qt, whose start has waited for the GL driver's libraries: a
    // new thread waits for any library that another thread is loading at that moment.
    QAccessible::isActive();
    SubstituteMissingFonts();
    // The desktop entry that describes the program, for desktops that match windows to entries
    // (on Wayland, the windows' app id), and the windows' icon: the icon theme's of the same
    // name where the program is installed, the sizes built into the program otherwise.
    const QString id = QStringLiteral("org.orbitview.OrbitView");
    QGuiApplication::setDesktopFileName(id);
    QIcon builtIn;
    for (const int size : {16, 32, 48, 64, 128})
        builtIn.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(QIcon::fromTheme(id, builtIn));
    QApplication::setQuitOnLastWindowClosed(false);
    ReadDecimalSeparator();
    qApp->installEventFilter(this);
}

bool TApplication::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::LocaleChange) ReadDecimalSeparator();
    return QObject::eventFilter(watched, event);
}

void CreateFromDescription(TForm* form) {
    LoadFormDescription(form);
    form->ArrangeTabOrder();
    form->AlignControls();
    emit form->OnCreate(form);
}

void TApplication::FormClosed(TForm* form) {
    if (form == mainForm_) QCoreApplication::exit(0);
}

int TApplication::Run() {
    if (!mainForm_) return 1;
    // A main form that closed during its creation (the view could not be set up) is never
    // shown, and the program ends with a failure status.
    if (mainForm_->Closed()) return 1;
    mainForm_->show();
    return QApplication::exec();
}
