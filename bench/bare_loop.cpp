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
#include <poll.h>
#include <unistd.h>

#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/platform/heap.h"
#include "bench/frame_loop.h"
#include "orbit/scene_state.h"
#include "render/frame.h"
#include "render/surface.h"
#include "render/view_setup.h"

namespace {
constexpr char Program[] = "orbitview_bare";
}  // namespace

int main(int argc, char** argv) {
    const LoopOptions options = ParseLoopOptions(argc, argv, Program, false);
    // The viewer's own heap (app/platform/heap.cpp), so that the floor is measured alike.
    SetUpHeap();
    StopOnSignals();

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "%s: cannot open the X display\n", Program);
        return 1;
    }
    const int screen = DefaultScreen(display);
    const int viewWidth = static_cast<int>(std::lround(Stored("Panel1", "Width") * options.scale));
    const int viewHeight =
        static_cast<int>(std::lround(Stored("Panel1", "Height") * options.scale));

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
    const auto started = std::chrono::steady_clock::now();

    // FormCreate's set-up, call for call.
    ResetSceneState();
    ApplyHold(Program, options.hold);
    SceneState.PanelDC = GetDC(display, window);
    int format = 0;
    if (const char* failure = SetUpPixelFormat(SceneState.PanelDC, &format)) {
        std::fprintf(stderr, "%s: %s\n", Program, failure);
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
        std::fprintf(stderr, "%s: pixel format %d, GL_RENDERER %s\n", Program, format,
                     renderer.c_str());

    XMapWindow(display, window);
    XFlush(display);

    bool closed = false;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    const LoopWindow events{
        [&] {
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
            return !closed;
        },
        [&](const timespec& timeout) { ppoll(&connection, 1, &timeout, nullptr); }};
    const LoopCounts counts = RunTimers(options, started, events);

    // FormClose's teardown.
    MakeCurrent(SceneState.PanelDC, nullptr);
    EndRendering(SceneState.PanelDC, SceneState.RenderContext);
    SceneState.RenderContext = nullptr;
    SceneState.PanelDC = nullptr;
    XDestroyWindow(display, window);
    XCloseDisplay(display);

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ReportRun(Program, options, format, renderer, counts, seconds);
    return 0;
}
