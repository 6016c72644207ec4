#include "app/platform/display_watch.h"

#include <QString>
#include <QtGlobal>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace {

// The line that says the X connection was lost; written before the watch begins.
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

// Qt's X11 platform plugin (libQt6XcbQpa) tells of a lost connection in a message that begins
// with this text, then exits with a status of its own.
void TakeQtConnectionLoss(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
    if (message.startsWith(QLatin1String("The X11 connection broke"))) SayLostAndEnd();
    if (handlerBeforeWatch) handlerBeforeWatch(type, context, message);
}

}  // namespace

// The watch runs on a thread of its own: a poll that asks for nothing but the other end's
// hang-up, so that it never wakes for the data that Qt's own reader takes. The program's
// thread may be anywhere (a frame's buffer swap keeps putting images on a dead connection
// without ever returning to Qt's event handling, which is where Qt would notice), so the watch
// itself says so and ends the process.
DisplayWatch::DisplayWatch(xcb_connection_t* connection, const std::string& programName,
                           const std::string& displayName)
    : stop_(eventfd(0, EFD_CLOEXEC)) {
    lostLine = programName + ": the connection to the X display \"" + displayName +
               "\" was lost (the X server ended, or the session closed); ending.\n";
    const int xFd = xcb_get_file_descriptor(connection);
    thread_ = std::thread([this, xFd] { Run(xFd); });
    handlerBeforeWatch = qInstallMessageHandler(TakeQtConnectionLoss);
}

DisplayWatch::~DisplayWatch() {
    qInstallMessageHandler(handlerBeforeWatch);
    const uint64_t one = 1;
    if (write(stop_, &one, sizeof one) != sizeof one) {
    }
    thread_.join();
    close(stop_);
}

void DisplayWatch::Run(int xFd) const {
    pollfd fds[2] = {{xFd, POLLRDHUP, 0}, {stop_, POLLIN, 0}};
    for (;;) {
        const int ready = poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || fds[1].revents != 0) return;
        // POLLNVAL: the descriptor is no longer open, so there is nothing left to watch.
        if (fds[0].revents & POLLNVAL) return;
        if (fds[0].revents & (POLLHUP | POLLRDHUP | POLLERR)) SayLostAndEnd();
    }
}
