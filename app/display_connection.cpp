#include "app/display_connection.h"

#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

extern "C" xcb_shm_query_version_reply_t* xcb_shm_query_version_reply(
    xcb_connection_t* connection, xcb_shm_query_version_cookie_t cookie,
    xcb_generic_error_t** error);

namespace {

std::string programName = "orbitview";

// Whether the program's own xcb_shm_query_version_reply is the one that Qt's platform plugin
// binds to: the program exports it (the link option of app/CMakeLists.txt), and the program
// comes first wherever a library looks a symbol up.
bool AnswersShmVersion() {
    return dlsym(RTLD_DEFAULT, "xcb_shm_query_version_reply") ==
           reinterpret_cast<void*>(&xcb_shm_query_version_reply);
}

std::string DisplayName() {
    const char* display = std::getenv("DISPLAY");
    return display ? display : "";
}

// Qt takes a list of platforms to try in turn; only when xcb is the one and only choice is a
// display that cannot be opened the end of the road.
bool OnlyX11() {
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

// The line that says the X connection was lost, once the watch has begun.
std::string lostLine;
std::atomic<bool> lostSaid{false};

// Says that the connection was lost, once, and ends the program. Both the watch and Qt's own
// reader notice a lost connection, each on a thread of its own, and Qt then prints a line of
// its own and exits: whichever comes first writes the one line and ends the program, the other
// waits for that end. Nothing of the program's state is worth more than ending now: write(2)
// and _exit(2) need no lock that another thread might hold.
[[noreturn]] void SayLostAndEnd() {
    if (lostSaid.exchange(true))
        for (;;) pause();
    if (write(STDERR_FILENO, lostLine.data(), lostLine.size()) < 0) {
    }
    _exit(1);
}

QtMessageHandler handlerBeforeWatch = nullptr;

void TakeQtConnectionLoss(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
    if (message.startsWith(QLatin1String("The X11 connection broke"))) SayLostAndEnd();
    if (handlerBeforeWatch) handlerBeforeWatch(type, context, message);
}

[[noreturn]] void NoDisplay(const std::string& what) {
    std::fprintf(stderr,
                 "%s: %s. Start %s from a desktop session, or set DISPLAY to a running X server "
                 "(for example DISPLAY=:0).\n",
                 programName.c_str(), what.c_str(), programName.c_str());
    std::exit(1);
}

}  // namespace

// Watches Qt's X connection from a thread of its own: a poll that asks for nothing but the
// other end's hang-up, so that it never wakes for the data that Qt's own reader takes. The
// program's thread may be anywhere (a frame's buffer swap keeps putting images on a dead
// connection without ever returning to Qt's event handling, which is where Qt would notice),
// so the watch itself says so and ends the process.
struct DisplayConnection::Watcher {
    Watcher(int xFd, const std::string& display) : stop(eventfd(0, EFD_CLOEXEC)) {
        lostLine = Line(display);
        thread = std::thread([this, xFd] { Run(xFd); });
    }
    ~Watcher() {
        const uint64_t one = 1;
        if (write(stop, &one, sizeof one) != sizeof one) {
        }
        thread.join();
        close(stop);
    }

    std::string Line(const std::string& display) const {
        return programName + ": the connection to the X display \"" + display +
               "\" was lost (the X server ended, or the session closed); ending.\n";
    }

    void Run(int xFd) {
        pollfd fds[2] = {{xFd, POLLRDHUP, 0}, {stop, POLLIN, 0}};
        for (;;) {
            const int ready = poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0 || fds[1].revents != 0) return;
            // POLLNVAL: the descriptor is no longer open, so there is nothing left to watch.
            if (fds[0].revents & POLLNVAL) return;
            if (fds[0].revents & (POLLHUP | POLLRDHUP | POLLERR)) SayLostAndEnd();
        }
    }

    int stop;
    std::thread thread;
};

DisplayConnection::DisplayConnection(const char* programPath) {
    if (programPath && *programPath) {
        const char* slash = std::strrchr(programPath, '/');
        programName = slash ? slash + 1 : programPath;
    }
    if (!OnlyX11()) return;
    x11_ = true;

    const std::string display = DisplayName();
    if (display.empty()) NoDisplay("no X display to open: DISPLAY is not set");
    int screen = 0;
    check_ = xcb_connect(nullptr, &screen);
    const int error = xcb_connection_has_error(check_);
    if (error) NoDisplay("cannot open the X display \"" + display + "\": " + WhyNot(error));
    // The connection stays open until Qt has its own: an X server whose last client leaves
    // resets itself, and turns away whoever connects in the meantime.

    // Where this program does not answer Qt's MIT-SHM version query itself (see the end of
    // this file), the window's image goes through the connection instead of shared memory.
    if (!AnswersShmVersion() && !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

DisplayConnection::~DisplayConnection() {
    if (watcher_) qInstallMessageHandler(handlerBeforeWatch);
    watcher_.reset();
    if (check_) xcb_disconnect(check_);
}

void DisplayConnection::Watch() {
    if (check_) xcb_disconnect(check_);
    check_ = nullptr;
    if (!x11_ || watcher_) return;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    watcher_ = std::make_unique<Watcher>(xcb_get_file_descriptor(connection), DisplayName());
    handlerBeforeWatch = qInstallMessageHandler(TakeQtConnectionLoss);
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

DisplayConnection::StartGuard::StartGuard() {
    previousHandler = qInstallMessageHandler(EndOnFatal);
}

DisplayConnection::StartGuard::~StartGuard() { qInstallMessageHandler(previousHandler); }

// ---- The window's image in shared memory that no descriptor brings ----------------------

// Qt's X11 backing store keeps each window's image in memory shared with the server. From a
// server that offers MIT-SHM 1.2 it takes a new segment on every resize of a window as a file
// descriptor that comes with the reply. When the program has fallen behind the server's output
// (a storm of input), the server sends that descriptor with the oldest bytes it still has to
// send, long before the reply itself; libxcb then takes it for a descriptor nobody asked for,
// closes it and shuts the connection (XCB_CONN_CLOSED_FDPASSING_FAILED, "The X11 connection
// broke (error 7)"), or loses it while reading a long event ("failed to mmap segment from X
// server (9: Bad file descriptor)") and waits for it for ever. Below 1.2 Qt makes the segment
// itself (System V shared memory) and only names it in a request: nothing but bytes travels.
// So the program answers Qt's version query with the server's own reply, 1.1 at most. Qt still
// tries a segment with the server first and goes without shared memory where the server
// cannot attach it (a display on another machine or in another IPC namespace).
extern "C" xcb_shm_query_version_reply_t* xcb_shm_query_version_reply(
    xcb_connection_t* connection, xcb_shm_query_version_cookie_t cookie,
    xcb_generic_error_t** error) {
    using Reply =
        xcb_shm_query_version_reply_t* (*)(xcb_connection_t*, xcb_shm_query_version_cookie_t,
                                           xcb_generic_error_t**);
    // Whoever calls this links libxcb-shm, so it is loaded.
    static const Reply library = [] {
        void* handle = dlopen("libxcb-shm.so.0", RTLD_LAZY | RTLD_NOLOAD);
        return handle ? reinterpret_cast<Reply>(dlsym(handle, "xcb_shm_query_version_reply"))
                      : nullptr;
    }();
    if (error) *error = nullptr;
    if (!library) {
        xcb_discard_reply(connection, cookie.sequence);
        return nullptr;  // to Qt: no MIT-SHM
    }
    xcb_shm_query_version_reply_t* reply = library(connection, cookie, error);
    if (reply && (reply->major_version > 1 || reply->minor_version >= 2)) {
        reply->major_version = 1;
        reply->minor_version = 1;
    }
    return reply;
}
