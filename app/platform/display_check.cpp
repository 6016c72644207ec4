#include "app/platform/display_check.h"

#include <QString>
#include <QtGlobal>

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Written once, before Qt starts; read by the messages, also from Qt's message handler.
std::string programName = "orbitview";

// Qt takes a list of platforms to try in turn; only when xcb is the one and only choice is a
// display that cannot be opened the end of the road.
bool OnlyX11Asked() {
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("xcb:"));
}

const char* WhyNot(int xcbError) {
    switch (xcbError) {
        case XCB_CONN_CLOSED_PARSE_ERR: return "that is not the name of a display";
        case XCB_CONN_CLOSED_INVALID_SCREEN: return "the display has no such screen";
        case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "out of memory";
        default: return "no X server answers there, or it refused the connection";
    }
}

[[noreturn]] void NoDisplay(const std::string& what) {
    std::fprintf(stderr,
                 "%s: %s. Start %s from a desktop session, or set DISPLAY to a running X server "
                 "(for example DISPLAY=:0).\n",
                 programName.c_str(), what.c_str(), programName.c_str());
    // Before Qt starts: the program has no other thread yet.
    std::exit(1);  // NOLINT(concurrency-mt-unsafe)
}

}  // namespace

DisplayCheck::DisplayCheck(const char* programPath) {
    if (programPath && *programPath) {
        const char* slash = std::strrchr(programPath, '/');
        programName = slash ? slash + 1 : programPath;
    }
    if (!OnlyX11Asked()) return;
    x11_ = true;

    const std::string display = DisplayName();
    if (display.empty()) NoDisplay("no X display to open: DISPLAY is not set");
    int screen = 0;
    connection_ = xcb_connect(nullptr, &screen);
    const int error = xcb_connection_has_error(connection_);
    if (error) NoDisplay("cannot open the X display \"" + display + "\": " + WhyNot(error));
}

DisplayCheck::~DisplayCheck() { Close(); }

const std::string& DisplayCheck::ProgramName() { return programName; }

std::string DisplayCheck::DisplayName() {
    const char* display = std::getenv("DISPLAY");
    return display ? display : "";
}

void DisplayCheck::Close() {
    if (connection_) xcb_disconnect(connection_);
    connection_ = nullptr;
}

// ---- Qt that cannot start --------------------------------------------------------------

namespace {

QtMessageHandler previousHandler = nullptr;

void EndOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (previousHandler) previousHandler(type, context, message);
        return;
    }
    // Qt's own text of this failure sends the user the wrong way ("Reinstalling the
    // application may fix this problem"): the platform is there, its display is not.
    const std::string platform = qEnvironmentVariable("QT_QPA_PLATFORM").toStdString();
    std::fprintf(stderr,
                 "%s: cannot open a display on the platform \"%s\". Start %s from a desktop "
                 "session, or set DISPLAY or WAYLAND_DISPLAY to a running display server.\n",
                 programName.c_str(), platform.empty() ? "default" : platform.c_str(),
                 programName.c_str());
    std::fflush(stderr);
    // Qt is half built: nothing of it may run on the way out.
    _exit(1);
}

}  // namespace

DisplayCheck::StartGuard::StartGuard() { previousHandler = qInstallMessageHandler(EndOnFatal); }

DisplayCheck::StartGuard::~StartGuard() { qInstallMessageHandler(previousHandler); }
