/*
 * Gives a compositor under test surroundings of its own: the constructor makes a temporary folder
 * with runtime, home and config directories and starts a private session bus, or leaves its reason
 * in whyNot_. Subclasses then start their processes with Spawn and call WaitUntilShown, which
 * records the window's id, place and size. Grab reads that rectangle from the outer X screen once
 * started_ is set. RunClient runs a short command on the same bus and Wayland socket and waits for
 * its end. The outer screen can be exchanged for a private Xvfb, which must happen before the
 * compositor is spawned.
 */
#include "app/tests/nested_compositor.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "testsupport/child.h"
#include "testsupport/poll.h"
#include "testsupport/x_display.h"

namespace {

// The window's title, from _NET_WM_NAME or else from WM_NAME.
std::string TitleOf(Display* display, unsigned long window) {
    std::string title = WindowTitle(display, window);
    char* name = nullptr;
    if (title.empty() && XFetchName(display, window, &name) != 0 && name != nullptr) title = name;
    if (name != nullptr) XFree(name);
    return title;
}

}  // namespace

NestedCompositor::NestedCompositor(const std::string& name, std::string socket)
    : socket_(std::move(socket)), outer_(OpenTestDisplay()) {
    if (std::system("command -v dbus-daemon > /dev/null") != 0) {
        whyNot_ = "dbus-daemon is not installed (scripts/packages.txt)";
        return;
    }
    // mkdtemp writes the final name over the X's, so pattern has to be writable and holds the real
    // path afterwards.
    std::string pattern = "/tmp/" + name + "-test-XXXXXX";
    if (!mkdtemp(pattern.data()) || !outer_) {
        whyNot_ = "no folder of its own or no outer X display";
        return;
    }
    // Set only once the folder exists: an empty dir_ tells the destructor that there is nothing to
    // delete.
    dir_ = pattern;
    runtimeDir_ = dir_ + "/runtime";
    bus_ = "unix:path=" + dir_ + "/bus";
    logPath_ = dir_ + "/" + name + ".log";
    std::error_code error;
    for (const char* sub : {"/runtime", "/home", "/config"})
        std::filesystem::create_directory(dir_ + sub, error);
    chmod(runtimeDir_.c_str(), 0700);
    // With --nofork the daemon keeps the pid that Spawn returns, so Stop reaches it.
    dbus_ =
        Spawn({"dbus-daemon", "--session", "--nofork", "--address=" + bus_}, dir_ + "/dbus.log");
    if (!Poll(10000, [&] { return std::filesystem::exists(dir_ + "/bus"); }))
        whyNot_ = "the session bus did not start";
}

NestedCompositor::~NestedCompositor() {
    // The compositor goes before the bus it uses, and the X connection is closed before its server
    // ends, since Xlib exits the process when a connection breaks under it. The folder goes last,
    // as the children keep their sockets and logs there.
    Stop(compositor_);
    Stop(dbus_);
    if (outer_) XCloseDisplay(outer_);
    Stop(outerServer_);
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

pid_t NestedCompositor::Spawn(const std::vector<std::string>& args, const std::string& log,
                              bool client, const std::vector<std::string>& environment) const {
    // Taken before the fork, because getpid in the child would give the child's own id.
    const pid_t self = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        EndWithParent(self);
        // Truncating means that a log holds the latest run only; RunClient relies on it, as its
        // calls share client.log.
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        // The child of fork has this one thread only.
        // NOLINTBEGIN(concurrency-mt-unsafe)
        setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
        setenv("HOME", (dir_ + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", bus_.c_str(), 1);
        if (client) {
            setenv("WAYLAND_DISPLAY", socket_.c_str(), 1);
            setenv("QT_QPA_PLATFORM", "wayland", 1);
            unsetenv("DISPLAY");
        } else {
            unsetenv("WAYLAND_DISPLAY");
            // Empty until UseAnOuterScreenOfItsOwn has succeeded; before that the child inherits
            // the test's DISPLAY.
            if (!outerName_.empty()) setenv("DISPLAY", outerName_.c_str(), 1);
        }
        // Applied last, so these entries win over the settings above; one without an equals sign
        // is skipped.
        for (const std::string& variable : environment) {
            const size_t equals = variable.find('=');
            if (equals != std::string::npos)
                setenv(variable.substr(0, equals).c_str(), variable.c_str() + equals + 1, 1);
        }
        // NOLINTEND(concurrency-mt-unsafe)
        std::vector<std::string> copy = args;
        // execvp wants mutable strings and a closing null; the pointers lead into copy, which must
        // not change after this.
        std::vector<char*> argv;
        argv.reserve(copy.size() + 1);
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only if the exec failed. _exit skips the exit handlers and stdio buffers copied
        // from the test process, and RunClient takes the 127 as a failure.
        _exit(127);
    }
    return pid;
}

bool NestedCompositor::RunClient(const std::vector<std::string>& args, std::string* output) const {
    const std::string log = dir_ + "/client.log";
    pid_t client = Spawn(args, log, true);
    int status = -1;
    const bool ended = Poll(20000, [&] { return waitpid(client, &status, WNOHANG) == client; });
    // A client that ended was already reaped by waitpid in the poll, so only one that ran out of
    // time is stopped.
    if (!ended) Stop(client);
    if (output != nullptr) {
        std::ifstream in(log);
        *output = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Asks with SIGTERM, then kills after five seconds, reaping the child either way. The pid is reset
// to -1, so that a second call does nothing.
void NestedCompositor::Stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (!Poll(5000, [&] { return waitpid(pid, nullptr, WNOHANG) == pid; })) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

bool NestedCompositor::WaitUntilShown(const std::string& title, QSize atLeast) {
    const auto find = [&] {
        const ShownWindow shown = FindShownTopLevel(outer_, [&](unsigned long window) {
            // Matches the start of the title only, so text that the compositor appends does not
            // matter.
            return TitleOf(outer_, window).rfind(title, 0) == 0;
        });
        // Stored at every try, so a window that comes up small and grows ends with its latest
        // place and size.
        window_ = shown.window;
        origin_ = QPoint(shown.x, shown.y);
        size_ = QSize(shown.width, shown.height);
        return shown.window != 0 && size_.width() >= atLeast.width() &&
               size_.height() >= atLeast.height();
    };
    return Poll(20000, [&] { return std::filesystem::exists(runtimeDir_ + "/" + socket_); }) &&
           Poll(10000, find);
}

bool NestedCompositor::UseAnOuterScreenOfItsOwn(QSize size) {
    // Xvfb takes a display number that no server uses and writes it on its standard output.
    const std::string log = dir_ + "/outer-screen.log";
    outerServer_ =
        Spawn({"Xvfb", "-displayfd", "1", "-screen", "0",
               std::to_string(size.width()) + "x" + std::to_string(size.height()) + "x24",
               "-nolisten", "tcp", "-noreset"},
              log);
    std::string number;
    const bool up = Poll(10000, [&] {
        std::ifstream in(log);
        std::string line;
        // Standard error goes to the same log, so only a line made of digits alone counts as the
        // display number.
        while (std::getline(in, line))
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
                number = line;
                return true;
            }
        return false;
    });
    if (!up) return false;
    // Opened before the old connection is closed: on failure outer_ stays usable.
    Display* own = XOpenDisplay((":" + number).c_str());
    if (own == nullptr) return false;
    if (outer_) XCloseDisplay(outer_);
    outer_ = own;
    outerName_ = ":" + number;
    return true;
}

// Moves the window up and left by the picture's offset, so that the picture begins at the screen's
// corner. With a picture at (10, 50) the window goes to (-10, -50), and its border and header bar
// fall outside the screen.
bool NestedCompositor::ShowPictureAtTheTopLeft(const QRect& picture) {
    if (window_ == 0) return false;
    // No window manager on the outer screen: the move is the server's alone.
    XMoveWindow(outer_, window_, -picture.x(), -picture.y());
    XSync(outer_, False);
    const bool moved = Poll(10000, [&] {
        const ShownWindow shown =
            FindShownTopLevel(outer_, [&](unsigned long window) { return window == window_; });
        return shown.window != 0 && shown.x == -picture.x() && shown.y == -picture.y();
    });
    if (!moved) return false;
    // From here on Grab reads the picture alone, not the whole window.
    origin_ = QPoint(0, 0);
    size_ = picture.size();
    return true;
}

std::string NestedCompositor::Log() const {
    std::ifstream in(logPath_);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> NestedCompositor::ClientEnvironment() const {
    return {"WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + runtimeDir_, "DISPLAY",
            "QT_QPA_PLATFORM"};
}

QImage NestedCompositor::Grab() const {
    if (!started_) return {};
    // Read from the root window, so origin_ is in screen coordinates and the image is what the
    // screen shows there.
    XImage* image = XGetImage(outer_, DefaultRootWindow(outer_), origin_.x(), origin_.y(),
                              static_cast<unsigned>(size_.width()),
                              static_cast<unsigned>(size_.height()), AllPlanes, ZPixmap);
    if (!image) return {};
    QImage grabbed(size_, QImage::Format_RGB32);
    for (int y = 0; y < size_.height(); ++y)
        for (int x = 0; x < size_.width(); ++x)
            grabbed.setPixel(x, y, static_cast<QRgb>(XGetPixel(image, x, y)) | 0xff000000u);
    XDestroyImage(image);
    return grabbed;
}
