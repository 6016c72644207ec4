#include "app/tests/kwin.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "testsupport/child.h"
#include "testsupport/poll.h"
#include "testsupport/x_display.h"

namespace {

// kwin's window on the outer screen, by the title its X11 backend gives it: "KDE Wayland
// Compositor (SOCKET) - Press right control key to grab input" (kwin 5.27), without the
// socket's name from kwin 6 on (one kwin at a time: the tests take turns on the display).
bool FindKWinWindow(Display* display, QPoint& origin, QSize& size) {
    const std::string title = "KDE Wayland Compositor";
    const ShownWindow shown = FindShownTopLevel(display, [&](unsigned long window) {
        return WindowTitle(display, window).rfind(title, 0) == 0;
    });
    origin = QPoint(shown.x, shown.y);
    size = QSize(shown.width, shown.height);
    return shown.window != 0;
}

}  // namespace

KWin::KWin(double scale, QSize logicalSize) : outer_(OpenTestDisplay()) {
    if (std::system("command -v kwin_wayland dbus-daemon > /dev/null") != 0) {
        whyNot_ = "kwin_wayland or dbus-daemon is not installed (scripts/packages.txt)";
        return;
    }
    char dir[] = "/tmp/kwin-test-XXXXXX";
    if (!mkdtemp(dir) || !outer_) {
        whyNot_ = "no folder of its own or no outer X display";
        return;
    }
    dir_ = dir;
    runtimeDir_ = dir_ + "/runtime";
    bus_ = "unix:path=" + dir_ + "/bus";
    logPath_ = dir_ + "/kwin.log";
    std::error_code error;
    for (const char* sub : {"/runtime", "/home", "/config"})
        std::filesystem::create_directory(dir_ + sub, error);
    chmod(runtimeDir_.c_str(), 0700);
    // The installed binary carries file capabilities, which a container may refuse to honour
    // at exec; a copy has none.
    const std::string binary = dir_ + "/kwin_wayland";
    std::filesystem::copy_file("/usr/bin/kwin_wayland", binary, error);
    if (error) {
        whyNot_ = "kwin_wayland could not be copied: " + error.message();
        return;
    }
    dbus_ =
        Spawn({"dbus-daemon", "--session", "--nofork", "--address=" + bus_}, dir_ + "/dbus.log");
    if (!Poll(10000, [&] { return std::filesystem::exists(dir_ + "/bus"); })) {
        whyNot_ = "the session bus did not start";
        return;
    }
    // "kwin 5.27.5"; the major version stays 0 where the line says otherwise.
    if (FILE* version = popen("kwin_wayland --version 2>/dev/null", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, version) != nullptr)
            // NOLINTNEXTLINE(bugprone-unchecked-string-to-number-conversion)
            std::sscanf(line, "kwin %d", &major_);
        pclose(version);
    }
    std::ostringstream scaleText;
    scaleText << scale;
    // kwin 5.27 gives the output in its window --scale and makes the window that many times
    // larger; kwin 6 gives its clients scale 1 whatever --scale says, keeps its window at the
    // size given and takes the output's scale through its output management, as
    // kscreen-doctor (libkscreen-bin) sets it.
    const bool scaledLater = major_ >= 6;
    const QSize window = scaledLater ? QSize(qRound(logicalSize.width() * scale),
                                             qRound(logicalSize.height() * scale))
                                     : logicalSize;
    const char* outer = std::getenv("DISPLAY");  // NOLINT(concurrency-mt-unsafe)
    kwin_ = Spawn({binary, "--x11-display", outer ? outer : "", "--socket", socket_, "--width",
                   std::to_string(window.width()), "--height", std::to_string(window.height()),
                   "--scale", scaledLater ? std::string("1") : scaleText.str(), "--no-lockscreen",
                   "--no-global-shortcuts", "--no-kactivities"},
                  logPath_);
    started_ = Poll(20000, [&] { return std::filesystem::exists(runtimeDir_ + "/" + socket_); }) &&
               Poll(10000, [&] { return FindKWinWindow(outer_, origin_, size_); });
    if (started_ && scaledLater) started_ = SetScale(scale);
    if (!started_) whyNot_ = "kwin did not come up at its scale:\n" + Log();
}

bool KWin::SetScale(double scale) {
    std::ostringstream scaleText;
    scaleText << scale;
    pid_t doctor = Spawn({"kscreen-doctor", "output.X11-0.scale." + scaleText.str()},
                         dir_ + "/kscreen-doctor.log", true);
    int status = -1;
    // kscreen-doctor ends once kwin has applied the configuration.
    const bool done = Poll(20000, [&] { return waitpid(doctor, &status, WNOHANG) == doctor; }) &&
                      WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!done) Stop(doctor);
    return done;
}

KWin::~KWin() {
    Stop(kwin_);
    Stop(dbus_);
    if (outer_) XCloseDisplay(outer_);
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

pid_t KWin::Spawn(const std::vector<std::string>& args, const std::string& log, bool client) const {
    const pid_t self = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        EndWithParent(self);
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
        }
        // NOLINTEND(concurrency-mt-unsafe)
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        argv.reserve(copy.size() + 1);
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void KWin::Stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (!Poll(5000, [&] { return waitpid(pid, nullptr, WNOHANG) == pid; })) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

std::string KWin::WhyNot() const { return whyNot_; }

std::string KWin::Log() const {
    std::ifstream in(logPath_);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> KWin::ClientEnvironment() const {
    return {"WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + runtimeDir_, "DISPLAY",
            "QT_QPA_PLATFORM"};
}

QImage KWin::Grab() const {
    if (!started_) return {};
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
