// The view panel's surface on its own X11 window, and the steps of the set-up that the X11 and
// the Wayland surface share (the Wayland side of them is in surface_wayland.cpp): the pixel
// format, the surface, the context, making it current and the swap.
#include "render/surface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>

#include <map>
#include <vector>

#include "render/egl_config.h"
#include "render/panel_dc.h"

namespace {

// eglInitialize and eglTerminate are not reference-counted, and every GetDC on one X display
// gets the same EGLDisplay: it is terminated when the last of those DCs is released.
std::map<EGLDisplay, int>& LiveDCsByDisplay() {
    static std::map<EGLDisplay, int> counts;
    return counts;
}

EGLDisplay InitializeEgl(Display* xDisplay) {
    EGLDisplay display =
        InitializePlatformDisplay(EGL_PLATFORM_X11_KHR, EGL_PLATFORM_X11_EXT, xDisplay);
    if (display == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
    ++LiveDCsByDisplay()[display];
    return display;
}

void TerminateEgl(EGLDisplay display) {
    auto& counts = LiveDCsByDisplay();
    auto it = counts.find(display);
    if (it == counts.end() || --it->second > 0) return;
    counts.erase(it);
    eglTerminate(display);
}

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The visual of the DC's window, or false when the window is not there (a window id that
// was never valid or is already destroyed). Xlib's default error handler would end the
// program on that BadWindow, so it is caught here.
bool QueryWindowVisual(const PanelDeviceContext& dc, VisualID& visual) {
    XSync(dc.xDisplay, False);  // earlier requests' errors belong to the handler in place
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    XWindowAttributes attributes{};
    const Status found = XGetWindowAttributes(dc.xDisplay, dc.xWindow, &attributes);
    XSetErrorHandler(previous);
    if (found == 0 || attributes.visual == nullptr) return false;
    visual = XVisualIDFromVisual(attributes.visual);
    return true;
}

// The display's configs in EGL's own order; a pixel format number is a 1-based position in it.
std::vector<EGLConfig> AllConfigs(EGLDisplay display) {
    EGLint count = 0;
    if (!eglGetConfigs(display, nullptr, 0, &count) || count <= 0) return {};
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    if (!eglGetConfigs(display, configs.data(), count, &count)) return {};
    configs.resize(static_cast<size_t>(count));
    return configs;
}

int PixelFormatOf(EGLDisplay display, EGLConfig config) {
    const std::vector<EGLConfig> configs = AllConfigs(display);
    for (size_t i = 0; i < configs.size(); ++i)
        if (configs[i] == config) return static_cast<int>(i) + 1;
    return 0;
}

bool HasEgl(PanelDCHandle dc) { return dc != nullptr && dc->eglDisplay != EGL_NO_DISPLAY; }

}  // namespace

PanelDCHandle GetDC(void* xDisplay, unsigned long xWindow) {
    auto* dc = new PanelDeviceContext;
    dc->xDisplay = static_cast<Display*>(xDisplay);
    dc->xWindow = xWindow;
    // Without an X display EGL would open the default one of its own: that is not the panel's.
    if (dc->xDisplay != nullptr) dc->eglDisplay = InitializeEgl(dc->xDisplay);
    return dc;
}

void ReleaseDC(PanelDCHandle dc) {
    if (dc == nullptr) return;
    if (HasEgl(dc)) {
        if (dc->surface != EGL_NO_SURFACE) eglDestroySurface(dc->eglDisplay, dc->surface);
        if (dc->OnWayland())
            DestroyWaylandWindow(*dc);  // the EGLDisplay is Qt's too: not terminated
        else
            TerminateEgl(dc->eglDisplay);
    }
    delete dc;
}

int ChoosePixelFormat(PanelDCHandle dc) {
    if (!HasEgl(dc)) return 0;
    if (dc->OnWayland()) {
        EGLConfig config = ChooseWaylandConfig(dc->eglDisplay);
        return config != nullptr ? PixelFormatOf(dc->eglDisplay, config) : 0;
    }
    VisualID windowVisual = 0;
    if (!QueryWindowVisual(*dc, windowVisual)) return 0;
    EGLConfig config = ClosestPanelConfig(dc->eglDisplay, windowVisual);
    return config != nullptr ? PixelFormatOf(dc->eglDisplay, config) : 0;
}

bool SetPixelFormat(PanelDCHandle dc, int pixelFormat) {
    // A window keeps the one surface it was given.
    if (!HasEgl(dc) || dc->surface != EGL_NO_SURFACE || pixelFormat < 1) return false;
    const std::vector<EGLConfig> configs = AllConfigs(dc->eglDisplay);
    if (static_cast<size_t>(pixelFormat) > configs.size()) return false;
    EGLConfig config = configs[static_cast<size_t>(pixelFormat) - 1];
    if (dc->OnWayland()) {
        dc->surface = CreateWaylandWindowSurface(*dc, config);
        if (dc->surface == EGL_NO_SURFACE) return false;
        dc->config = config;
        return true;
    }

    // Mesa's X11 platform makes a surface for any window id without looking, and crashes on
    // one that is gone: the window and its visual are checked here first.
    VisualID windowVisual = 0;
    if (!QueryWindowVisual(*dc, windowVisual) ||
        !ConfigVisualIs(dc->eglDisplay, config, windowVisual))
        return false;

    EGLSurface surface = eglCreateWindowSurface(
        dc->eglDisplay, config, static_cast<EGLNativeWindowType>(dc->xWindow), nullptr);
    if (surface == EGL_NO_SURFACE) return false;
    dc->config = config;
    dc->surface = surface;
    return true;
}

RenderContextHandle CreateRenderContext(PanelDCHandle dc) {
    if (!HasEgl(dc) || dc->config == nullptr || !eglBindAPI(EGL_OPENGL_API)) return nullptr;
    // The driver's start may have made this very context already, and drawn a frame with it.
    if (EGLContext started = TakeStartedContext(dc->eglDisplay, dc->config);
        started != EGL_NO_CONTEXT)
        return started;
    // No attributes: OpenGL 1.0 or later in the compatibility profile, fixed functions included.
    EGLContext context = eglCreateContext(dc->eglDisplay, dc->config, EGL_NO_CONTEXT, nullptr);
    return context == EGL_NO_CONTEXT ? nullptr : context;
}

void MakeCurrent(PanelDCHandle dc, RenderContextHandle rc) {
    if (!HasEgl(dc)) return;
    // The current context is kept per client API; the panel's is desktop OpenGL.
    eglBindAPI(EGL_OPENGL_API);
    if (rc == nullptr) {
        eglMakeCurrent(dc->eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        return;
    }
    if (eglMakeCurrent(dc->eglDisplay, dc->surface, dc->surface, static_cast<EGLContext>(rc)))
        eglSwapInterval(dc->eglDisplay, 0);  // a swap never waits for the vertical retrace
}

void DeleteRenderContext(PanelDCHandle dc, RenderContextHandle rc) {
    if (HasEgl(dc) && rc != nullptr) eglDestroyContext(dc->eglDisplay, static_cast<EGLContext>(rc));
}

bool CanDraw(PanelDCHandle dc) { return HasEgl(dc) && dc->surface != EGL_NO_SURFACE && !dc->empty; }

void SwapBuffers(PanelDCHandle dc) {
    if (!HasEgl(dc) || dc->surface == EGL_NO_SURFACE) return;
    if (dc->OnWayland()) ScaleWaylandBuffer(*dc);
    if (eglSwapBuffers(dc->eglDisplay, dc->surface)) dc->frameShown = true;
}
