#include "render/driver_start.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>
#include <utility>

#include "render/egl_config.h"
#include "render/frame.h"
#include "render/panel_dc.h"

struct DriverStart::State {
    std::thread thread;
    std::promise<void> finished;
    std::shared_future<void> done = finished.get_future().share();
    // Set by the thread before it finishes.
    Display* own = nullptr;               // closed by ~DriverStart
    EGLDisplay egl = EGL_NO_DISPLAY;      // initialised on own
    EGLConfig config = nullptr;           // of the context made ahead
    EGLContext context = EGL_NO_CONTEXT;  // until the view's set-up takes it
};

namespace {

DriverStart::State* current = nullptr;

bool OnX11() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    return platform != nullptr && std::strcmp(platform, "xcb") == 0 && display != nullptr &&
           *display != '\0';
}

// The view's context made ahead, with the config that the view's window takes (that of the
// screen's default visual, which the panel's window has; the set-up's own choice decides, and
// a different one makes a context of its own), and one frame of the scene drawn with it into a
// small off-screen buffer of that config, so that the driver has compiled what the frames
// need. Every state the frame leaves is set again by the view's set-up or by each frame.
EGLContext MakeContext(Display* x, EGLDisplay display, EGLConfig& config) {
    config = ClosestPanelConfig(display, XVisualIDFromVisual(DefaultVisual(x, DefaultScreen(x))));
    if (config == nullptr || !eglBindAPI(EGL_OPENGL_API)) return EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) return EGL_NO_CONTEXT;

    EGLint types = 0;
    eglGetConfigAttrib(display, config, EGL_SURFACE_TYPE, &types);
    constexpr EGLint size[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
    EGLSurface buffer =
        (types & EGL_PBUFFER_BIT) ? eglCreatePbufferSurface(display, config, size) : EGL_NO_SURFACE;
    if (buffer != EGL_NO_SURFACE) {
        if (eglMakeCurrent(display, buffer, buffer, context)) {
            TSceneState scene{};
            ResetSceneState(scene);
            SetClearColor();
            ApplyViewport(16, 16);
            EnableFrameCapabilities();
            Draw(scene);  // no DC: no swap
            glFinish();
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        eglDestroySurface(display, buffer);
    }
    return context;
}

void Start(DriverStart::State* state) {
    state->own = XOpenDisplay(nullptr);
    if (state->own != nullptr) {
        state->egl =
            InitializePlatformDisplay(EGL_PLATFORM_X11_KHR, EGL_PLATFORM_X11_EXT, state->own);
        // The EGL display stays initialised: the view's DC finds it so and terminates it with
        // the last DC.
        if (state->egl != EGL_NO_DISPLAY)
            state->context = MakeContext(state->own, state->egl, state->config);
    }
    state->finished.set_value();
}

}  // namespace

void DriverStart::Begin() {
    if (state_ != nullptr || current != nullptr || !OnX11()) return;
    // Xlib's threads before the thread's first Xlib call, which may now come before Qt's own
    // XInitThreads.
    XInitThreads();
    state_ = new State;
    state_->thread = std::thread(Start, state_);
    current = state_;
}

DriverStart::~DriverStart() {
    if (state_ == nullptr) return;
    state_->thread.join();
    if (current == state_) current = nullptr;
    // The last DC on the connection terminated the EGL display; one that never had a DC, or
    // whose context was not taken, is given back here, before its connection goes.
    if (state_->egl != EGL_NO_DISPLAY) {
        if (state_->context != EGL_NO_CONTEXT) eglDestroyContext(state_->egl, state_->context);
        eglTerminate(state_->egl);
    }
    if (state_->own != nullptr) XCloseDisplay(state_->own);
    delete state_;
}

void* RenderingXDisplay(void* toolkitDisplay) {
    if (current == nullptr || toolkitDisplay == nullptr) return toolkitDisplay;
    current->done.wait();
    if (current->egl == EGL_NO_DISPLAY) return toolkitDisplay;
    XSync(static_cast<Display*>(toolkitDisplay), False);
    return current->own;
}

EGLContext TakeStartedContext(EGLDisplay display, EGLConfig config) {
    if (current == nullptr || display == EGL_NO_DISPLAY) return EGL_NO_CONTEXT;
    current->done.wait();
    if (current->egl != display || current->config != config) return EGL_NO_CONTEXT;
    return std::exchange(current->context, EGL_NO_CONTEXT);
}
