#include "app/tests/weston.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QRect>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "app/tests/weston_scene.h"
#include "testsupport/child.h"
#include "testsupport/x_display.h"

#include "testsupport/poll.h"

namespace {

// Weston's window of the named output on the outer screen, found by its class and title (one
// weston at a time).
bool FindWestonWindow(Display* display, const std::string& output, QPoint& origin,
                      Window* found_window = nullptr) {
    const std::string title = "Weston Compositor - " + output;
    const ShownWindow shown = FindShownTopLevel(display, [&](unsigned long window) {
        XClassHint hint{};
        if (!XGetClassHint(display, window, &hint)) return false;
        const bool named = WindowTitle(display, window) == title && hint.res_class &&
                           std::strcmp(hint.res_class, "Weston Compositor") == 0;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        return named;
    });
    origin = QPoint(shown.x, shown.y);
    if (found_window && shown.window != 0) *found_window = shown.window;
    return shown.window != 0;
}

}  // namespace

QSize OutputSize(int scale) { return scale == 1 ? QSize(1200, 960) : QSize(700, 680); }

Weston::Weston(const Options& options) : options_(options), outer_(OpenTestDisplay()) {
    // Every output's window comes up at the outer screen's top left, the first under the other.
    whyNot_ = ScreenTooSmallFor(options.width * options.scale, options.height * options.scale,
                                "weston's window");
    if (!whyNot_.empty()) return;
    char dir[] = "/tmp/weston-test-XXXXXX";
    if (!mkdtemp(dir) || !outer_) return;
    runtimeDir_ = dir;  // mkdtemp makes it 0700, as XDG_RUNTIME_DIR must be
    RemoveAtQuickExit(runtimeDir_);
    socket_ = "wayland-test";
    logPath_ = runtimeDir_ + "/weston.log";
    const std::string ini = runtimeDir_ + "/weston.ini";
    // The x11 backend names its outputs screen0, screen1...; the one addressed is the last.
    const bool two = options.firstOutputScale > 0;
    output_ = two ? "screen1" : "screen0";
    {
        std::ofstream config(ini);
        config << "[core]\nidle-time=0\n";
        if (options.desktop) config << "[shell]\npanel-position=none\n";
        if (two) config << "[output]\nname=screen0\nscale=" << options.firstOutputScale << "\n";
        config << "[output]\nname=" << output_ << "\nscale=" << options.scale << "\n";
        // The test programs and the program, by their application ids.
        if (two && !options.desktop) config << "app-ids=wayland_test,orbitview\n";
    }

    std::vector<std::string> args = {
        "weston",
        "--backend=x11-backend.so",
        options.desktop ? "--shell=desktop-shell.so" : "--shell=kiosk-shell.so",
        "--idle-time=0",  // without it, reading the screen stops after 300 s
        "--debug",
        "--config=" + ini,
        "--socket=" + socket_,
        "--log=" + logPath_,
        // for every output
        "--width=" + std::to_string(options.width),
        "--height=" + std::to_string(options.height),
    };
    if (two) args.push_back("--output-count=2");
    if (options.xwayland) args.push_back("--xwayland");
    const pid_t self = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        EndWithParent(self);
        // The child of fork has this one thread only.
        setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
        unsetenv("WAYLAND_DISPLAY");                        // NOLINT(concurrency-mt-unsafe)
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("weston", argv.data());
        _exit(127);
    }
    const std::string socketPath = runtimeDir_ + "/" + socket_;
    started_ = Poll(20000, [&] { return std::filesystem::exists(socketPath); });
    if (started_ && options.xwayland) {
        const std::regex listening("xserver listening on display (:[0-9]+)");
        started_ = Poll(20000, [&] {
            std::smatch m;
            const std::string log = Log();
            if (!std::regex_search(log, m, listening)) return false;
            xDisplay_ = m[1];
            return true;
        });
    }
    if (started_)
        started_ = Poll(10000, [&] { return FindWestonWindow(outer_, output_, origin_); });
    if (started_) {
        for (const char* name : {"screen0", "screen1"}) {
            OutputWindow w;
            w.name = name;
            if (name != output_ && !two) continue;
            Window id = 0;
            started_ = started_ && FindWestonWindow(outer_, name, w.origin, &id);
            w.window = id;
            windows_.push_back(w);
        }
    }
    if (started_)
        started_ = Poll(10000, [&] {
            outputs_ = Outputs();
            return outputs_.size() == windows_.size();
        });
    // weston 14's curtain takes the pointer's input while it lasts, however translucent it has
    // become (weston 10's takes none): a press on a window then reaches no client, and a drag by
    // the title bar moves nothing.
    if (started_) started_ = Poll(20000, [&] { return FadeLayerEmpty(SceneGraph()); });
    if (started_) AlignPointer();
}

void Weston::AlignPointer() {
    // weston's X11 backend moves its own pointer by the distance between two motions on its
    // window, and takes the absolute position only when the pointer enters the window. When
    // the outer pointer already lies on the window as weston comes up (where an earlier test
    // left it), weston's pointer can start elsewhere and stay off by the difference, so that
    // every move lands beside its target. Leaving the window and entering it again puts the
    // two in step.
    const QSize size = QSize(options_.width, options_.height) * options_.scale;
    const Screen* screen = DefaultScreenOfDisplay(outer_);
    // Beside the window on the right, or below it where it is as wide as the screen.
    QPoint outside = origin_ + QPoint(size.width() + 8, 0);
    if (outside.x() >= WidthOfScreen(screen)) outside = origin_ + QPoint(0, size.height() + 8);
    for (QPoint at : {outside, origin_ + QPoint(size.width() / 2, size.height() / 2)}) {
        XTestFakeMotionEvent(outer_, -1, at.x(), at.y(), CurrentTime);
        XSync(outer_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

Weston::~Weston() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        if (!Poll(5000, [&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; })) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    if (outer_) XCloseDisplay(outer_);
    if (!runtimeDir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtimeDir_, ignored);
    }
}

std::string Weston::WhyNot() const {
    if (started_) return "";
    return whyNot_.empty() ? "weston did not start:\n" + Log() : whyNot_;
}

std::string Weston::Log() const {
    std::ifstream in(logPath_);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

QPoint Weston::OnOuterScreen(QPoint p) const { return origin_ + p * options_.scale; }

QImage Weston::Grab(QPoint topLeft, int width, int height) const {
    return GrabOuter(OnOuterScreen(topLeft), width, height);
}

QImage Weston::GrabOuter(QPoint at, int width, int height) const {
    // A rectangle that leaves the screen is an X error (BadMatch), which ends the process.
    if (width <= 0 || height <= 0 || !OuterScreen().contains(QRect(at, QSize(width, height))))
        return {};
    XImage* image =
        XGetImage(outer_, DefaultRootWindow(outer_), at.x(), at.y(), static_cast<unsigned>(width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return {};
    QImage grabbed(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grabbed.setPixel(x, y, static_cast<QRgb>(XGetPixel(image, x, y)) | 0xff000000u);
    XDestroyImage(image);
    return grabbed;
}

void Weston::MovePointerTo(QPoint outputPoint) const {
    const QPoint at = OnOuterScreen(outputPoint);
    XTestFakeMotionEvent(outer_, -1, at.x(), at.y(), CurrentTime);
    XSync(outer_, False);
}

void Weston::SetButton(int button, bool down) const {
    XTestFakeButtonEvent(outer_, static_cast<unsigned>(button), down ? True : False, CurrentTime);
    XSync(outer_, False);
}

void Weston::Notch(int wheelButton) const {
    SetButton(wheelButton, true);
    SetButton(wheelButton, false);
}

void Weston::SendMarkKey() const {
    const KeyCode key = XKeysymToKeycode(outer_, XK_F12);
    if (key == 0) return;  // not on the keyboard: no key comes back, and the wait says so
    XTestFakeKeyEvent(outer_, key, True, CurrentTime);
    XTestFakeKeyEvent(outer_, key, False, CurrentTime);
    XSync(outer_, False);
}

std::vector<Weston::Place> Weston::Outputs() const { return SceneOutputs(SceneGraph()); }

std::vector<Weston::Place> Weston::Views() const { return SceneViews(SceneGraph()); }

std::string Weston::SceneGraph() const {
    const std::string path = runtimeDir_ + "/scene-graph.txt";
    std::remove(path.c_str());  // weston-debug writes on after what a file holds
    const pid_t self = getpid();
    const pid_t child = fork();
    if (child == 0) {
        EndWithParent(self);
        // The child of fork has this one thread only.
        setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
        setenv("WAYLAND_DISPLAY", socket_.c_str(), 1);      // NOLINT(concurrency-mt-unsafe)
        execlp("weston-debug", "weston-debug", "-o", path.c_str(), "scene-graph",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child < 0) return {};
    // It prints the graph and ends.
    if (!Poll(20000, [&] { return waitpid(child, nullptr, WNOHANG) == child; })) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return {};
    }
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Weston::PlaceOutputWindow(int output, QPoint outerTopLeft) {
    OutputWindow& w = windows_.at(static_cast<size_t>(output));
    XMoveWindow(outer_, w.window, outerTopLeft.x(), outerTopLeft.y());
    XSync(outer_, False);
    w.origin = outerTopLeft;
    if (w.name == output_) origin_ = outerTopLeft;
}

QPoint Weston::OuterPointVia(int output, QPoint p) const {
    const Place& place = outputs_.at(static_cast<size_t>(output));
    return windows_.at(static_cast<size_t>(output)).origin +
           (p - place.area.topLeft()) * place.scale;
}

int Weston::OutputAt(QPoint p) const {
    for (size_t i = 0; i < outputs_.size(); ++i)
        if (outputs_[i].area.contains(p)) return static_cast<int>(i);
    return -1;
}

QImage Weston::GrabArea(QRect area) const {
    const int i = OutputAt(area.topLeft());
    if (i < 0 || !outputs_[static_cast<size_t>(i)].area.contains(area)) return {};
    const int scale = outputs_[static_cast<size_t>(i)].scale;
    return GrabOuter(OuterPointVia(i, area.topLeft()), area.width() * scale, area.height() * scale);
}

void Weston::MoveOuterPointerTo(QPoint outer) const {
    XTestFakeMotionEvent(outer_, -1, outer.x(), outer.y(), CurrentTime);
    XSync(outer_, False);
}

QRect Weston::OuterScreen() const {
    const Screen* screen = DefaultScreenOfDisplay(outer_);
    return {0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
}

QPoint Weston::OffTheOutputs() const { return OuterScreen().bottomRight(); }
