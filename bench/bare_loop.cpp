// The viewer's view without the viewer: a plain Xlib window of the view panel's size, the GL
// context made through the same render/ calls as the main window's FormCreate, and the same
// two timers as a simple loop: a frame (render's Draw) every 10 ms and the step tick's orbit
// work (the step rows, the elevation clamp, the orbit to the point and the readout text, but
// no label) every 40 ms. It is the floor that ./scripts/bench sets the viewer against.
//
//   orbitview_bare [--seconds S] [--hold NAME[,NAME...]] [--scale F] [--verbose] [--report FILE]
//
// It runs for S seconds (or $ORBITVIEW_BARE_SECONDS; 0 or neither: until closed), until its
// window is closed (WM_DELETE_WINDOW), or until SIGTERM or SIGINT, and always ends by
// returning from main, so that exit handlers run. --hold sets hold flags for the whole run:
// camera-up, camera-down, camera-left, camera-right, camera-in, camera-out and the same six
// for light-. --scale makes the window F times the view panel's stored size, as the viewer's
// panel is in device pixels at a scale factor of F (QT_SCALE_FACTOR). --verbose tells the GL
// renderer and, at the end, the frames and step ticks on standard error; --report appends the
// same at the end to FILE as one line, a JSON object:
//
//   {"pid": 1234, "pixel_format": 2, "gl_renderer": "llvmpipe (...)", "frames": 498,
//    "step_ticks": 125, "seconds": 5.002, "camera": "...", "light": "..."}
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <GL/gl.h>

#include <malloc.h>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/platform/heap.h"
#include "bench/command_line.h"
#include "bench/json_line.h"
#include "form/form_text.h"
#include "orbit/number_format.h"
#include "orbit/orbit.h"
#include "orbit/scene_state.h"
#include "render/frame.h"
#include "render/surface.h"
#include "render/view_setup.h"

namespace {

using Clock = std::chrono::steady_clock;

// A number of the viewer's stored form description (app/Unit1.dfm); the tool ends with a
// message when the description does not give it.
long Stored(const char* object, const char* property) {
    try {
        static const FormObject form = ReadFormFile(ORBITVIEW_FORM_FILE);
        if (const FormObject* found = form.Find(object)) return found->Integer(property);
        throw FormDescriptionError(std::string("no ") + object);
    } catch (const FormDescriptionError& e) {
        std::fprintf(stderr, "orbitview_bare: %s: %s\n", ORBITVIEW_FORM_FILE, e.what());
        std::exit(1);  // NOLINT(concurrency-mt-unsafe): before GL, no thread but main
    }
}

// The view panel's size and the two timers' intervals.
const int ViewWidth = static_cast<int>(Stored("Panel1", "Width"));
const int ViewHeight = static_cast<int>(Stored("Panel1", "Height"));
const auto FrameInterval = std::chrono::milliseconds(Stored("Timer1", "Interval"));
const auto StepInterval = std::chrono::milliseconds(Stored("Timer2", "Interval"));

volatile std::sig_atomic_t stopRequested = 0;
void RequestStop(int) { stopRequested = 1; }

using Flag = bool TSceneState::*;
struct HoldFlag {
    const char* name;
    Flag flag;
};
constexpr HoldFlag HoldFlags[] = {
    {"camera-up", &TSceneState::CameraUpHeld},     {"camera-down", &TSceneState::CameraDownHeld},
    {"camera-left", &TSceneState::CameraLeftHeld}, {"camera-right", &TSceneState::CameraRightHeld},
    {"camera-in", &TSceneState::CameraZoomInHeld}, {"camera-out", &TSceneState::CameraZoomOutHeld},
    {"light-up", &TSceneState::LightUpHeld},       {"light-down", &TSceneState::LightDownHeld},
    {"light-left", &TSceneState::LightLeftHeld},   {"light-right", &TSceneState::LightRightHeld},
    {"light-in", &TSceneState::LightZoomInHeld},   {"light-out", &TSceneState::LightZoomOutHeld},
};

struct Options {
    double seconds = 0;
    std::string hold;
    double scale = 1;
    bool verbose = false;
    const char* report = nullptr;
};

[[noreturn]] void Usage(const char* message) {
    if (message) std::fprintf(stderr, "orbitview_bare: %s\n", message);
    std::fprintf(stderr,
                 "usage: orbitview_bare [--seconds S] [--hold NAME[,NAME...]] [--scale F] "
                 "[--verbose] [--report FILE]\n"
                 "hold names:");
    for (const HoldFlag& h : HoldFlags) std::fprintf(stderr, " %s", h.name);
    std::fprintf(stderr, "\n");
    std::exit(2);  // NOLINT(concurrency-mt-unsafe): a usage error, before any thread
}

double Seconds(const char* text) {
    if (const auto seconds = ParseSeconds(text)) return *seconds;
    Usage("the duration is a number of seconds");
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    if (const char* env = std::getenv("ORBITVIEW_BARE_SECONDS"); env && *env)
        options.seconds = Seconds(env);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            options.seconds = Seconds(argv[++i]);
        else if (arg == "--hold" && i + 1 < argc)
            options.hold = argv[++i];
        else if (arg == "--scale" && i + 1 < argc) {
            const auto scale = ParseNonNegative(argv[++i]);
            if (!scale || *scale <= 0) Usage("the scale is a number above 0");
            options.scale = *scale;
        } else if (arg == "--verbose")
            options.verbose = true;
        else if (arg == "--report" && i + 1 < argc)
            options.report = argv[++i];
        else if (arg == "--help" || arg == "-h")
            Usage(nullptr);
        else
            Usage("unknown argument");
    }
    return options;
}

void ApplyHold(TSceneState& state, std::string_view names) {
    while (!names.empty()) {
        const size_t comma = names.find(',');
        const std::string_view name = names.substr(0, comma);
        bool known = false;
        for (const HoldFlag& h : HoldFlags)
            if (name == h.name) {
                state.*h.flag = true;
                known = true;
            }
        if (!known && !name.empty()) Usage("unknown hold name");
        names = comma == std::string_view::npos ? std::string_view{} : names.substr(comma + 1);
    }
}

// The readouts as the labels would take them: a text equal to the shown one changes nothing.
struct Readout {
    std::string shown;
    void Show(const float* point) {
        std::string text = PositionText(point[0], point[1], point[2], '.');
        if (text != shown) shown = std::move(text);
    }
};

// The step tick of the main window (Timer2Timer with LookPos and LightPos), labels aside.
void StepTick(TSceneState& state, Readout& camera, Readout& light) {
    ::StepTick(
        state,
        [&](float& e, float a) {
            PlaceCamera(state, e, a);
            camera.Show(state.EyePoint);
        },
        [&](float& e, float a) {
            PlaceLight(state, e, a);
            light.Show(state.LightPoint);
        });
}

// The next deadline of a periodic timer as Qt's precise timers keep it: one interval on from
// the last one, or one interval from now when the loop has fallen behind by a whole interval.
Clock::time_point Next(Clock::time_point deadline, Clock::duration interval,
                       Clock::time_point now) {
    deadline += interval;
    return deadline < now ? now + interval : deadline;
}

// What --report writes at the end of a run.
struct Report {
    long pid;
    int pixelFormat;
    std::string renderer;
    unsigned long frames;
    unsigned long stepTicks;
    double seconds;
    std::string camera;
    std::string light;
};

// The --report line, appended with one write so that the lines of programs that share the file
// do not mix.
void WriteReport(const char* path, const Report& report) {
    char numbers[160];
    std::snprintf(numbers, sizeof numbers,
                  "\"frames\": %lu, \"step_ticks\": %lu, \"seconds\": %.3f", report.frames,
                  report.stepTicks, report.seconds);
    const std::string line = "{\"pid\": " + std::to_string(report.pid) +
                             ", \"pixel_format\": " + std::to_string(report.pixelFormat) +
                             ", \"gl_renderer\": " + JsonString(report.renderer) + ", " + numbers +
                             ", \"camera\": " + JsonString(report.camera) +
                             ", \"light\": " + JsonString(report.light) + "}\n";
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        std::perror((std::string("orbitview_bare: cannot write the report to ") + path).c_str());
    if (fd >= 0) close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    // The viewer's own heap (app/platform/heap.cpp), so that the floor is measured alike.
    SetUpHeap();

    struct sigaction stop = {};
    stop.sa_handler = RequestStop;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "orbitview_bare: cannot open the X display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const int viewWidth = static_cast<int>(std::lround(ViewWidth * options.scale));
    const int viewHeight = static_cast<int>(std::lround(ViewHeight * options.scale));

    // The panel's window: the default visual, as the viewer's native child window has, no
    // background (the frame covers all of it), the structure events for its size.
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    attributes.event_mask = StructureNotifyMask;
    const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, viewWidth,
                                        viewHeight, 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWBackPixmap | CWEventMask, &attributes);
    XStoreName(display, window, "orbitview bare loop");
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    const long pid = static_cast<long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);

    // The viewer's timers start as its form is loaded, before the view is set up.
    const Clock::time_point started = Clock::now();
    Clock::time_point nextFrame = started + FrameInterval;
    Clock::time_point nextStep = started + StepInterval;
    const bool timed = options.seconds > 0;
    const Clock::time_point end = started + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(options.seconds));

    // FormCreate's set-up, call for call.
    ResetSceneState();
    ApplyHold(SceneState, options.hold);
    SceneState.PanelDC = GetDC(display, window);
    int format = 0;
    if (const char* failure = SetUpPixelFormat(SceneState.PanelDC, &format)) {
        std::fprintf(stderr, "orbitview_bare: %s\n", failure);
        ReleaseDC(SceneState.PanelDC);
        XDestroyWindow(display, window);
        XCloseDisplay(display);
        return 1;
    }
    int width = viewWidth;
    int height = viewHeight;
    SceneState.RenderContext =
        StartRendering(SceneState.PanelDC, [&] { ApplyViewport(width, height); });
    const auto* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string renderer = glRenderer != nullptr ? glRenderer : "";
    if (options.verbose)
        std::fprintf(stderr, "orbitview_bare: pixel format %d, GL_RENDERER %s\n", format,
                     renderer.c_str());

    XMapWindow(display, window);
    XFlush(display);

    Readout camera;
    Readout light;
    unsigned long frames = 0;
    unsigned long steps = 0;
    bool closed = false;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    while (!stopRequested && !closed) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if ((event.type == ClientMessage &&
                 static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) ||
                event.type == DestroyNotify) {
                closed = true;
            } else if (event.type == ConfigureNotify &&
                       (event.xconfigure.width != width || event.xconfigure.height != height)) {
                width = event.xconfigure.width;
                height = event.xconfigure.height;
                ApplyViewport(width, height);  // Panel1Resize
            }
        }
        if (closed || stopRequested) break;

        Clock::time_point now = Clock::now();
        if (timed && now >= end) break;
        Clock::time_point due = nextFrame < nextStep ? nextFrame : nextStep;
        if (timed && end < due) due = end;
        if (now < due) {
            // Sleep until the deadline, an X event or a signal, whichever comes first.
            const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(due - now);
            const timespec timeout{static_cast<time_t>(wait.count() / 1000000000),
                                   static_cast<long>(wait.count() % 1000000000)};
            ppoll(&connection, 1, &timeout, nullptr);
            continue;
        }
        // Both due: the step tick first, so the frame shows its result, as with Qt's timers
        // that fall due in the order of their deadlines.
        if (now >= nextStep) {
            StepTick(SceneState, camera, light);
            ++steps;
            nextStep = Next(nextStep, StepInterval, now);
        }
        if (now >= nextFrame) {
            Draw(SceneState);
            ++frames;
            nextFrame = Next(nextFrame, FrameInterval, now);
        }
    }

    // FormClose's teardown.
    MakeCurrent(SceneState.PanelDC, nullptr);
    EndRendering(SceneState.PanelDC, SceneState.RenderContext);
    SceneState.RenderContext = nullptr;
    SceneState.PanelDC = nullptr;
    XDestroyWindow(display, window);
    XCloseDisplay(display);

    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (options.verbose)
        std::fprintf(
            stderr,
            "orbitview_bare: pid %ld: %lu frames, %lu step ticks in %.3f s; camera %s, light %s\n",
            pid, frames, steps, seconds, camera.shown.c_str(), light.shown.c_str());
    if (options.report != nullptr)
        WriteReport(options.report,
                    {pid, format, renderer, frames, steps, seconds, camera.shown, light.shown});
    return 0;
}
