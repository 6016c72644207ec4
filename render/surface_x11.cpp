// The view panel's surface on its own X11 window.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>

#include <map>

#include "render/egl_config.h"
#include "render/panel_dc.h"
#include "render/surface.h"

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

// A native X11 window, which lives as long as the DC: hidden, it is unmapped and keeps its
// surface.
class X11PanelDC final : public PanelDeviceContext {
public:
    X11PanelDC(Display* display, unsigned long window) : xDisplay_(display), xWindow_(window) {
        // Without an X display EGL would open the default one of its own: that is not the
        // panel's.
        if (xDisplay_ != nullptr) eglDisplay = InitializeEgl(xDisplay_);
    }
    ~X11PanelDC() override {
        if (eglDisplay != EGL_NO_DISPLAY) TerminateEgl(eglDisplay);
    }
    X11PanelDC(const X11PanelDC&) = delete;
    X11PanelDC& operator=(const X11PanelDC&) = delete;

    EGLConfig ClosestConfig() override {
        VisualID windowVisual = 0;
        if (!QueryWindowVisual(windowVisual)) return nullptr;
        return ClosestPanelConfig(eglDisplay, windowVisual);
    }

    EGLSurface MakeWindowSurface(EGLConfig config) override {
        // Mesa's X11 platform makes a surface for any window id without looking, and crashes
        // on one that is gone: the window and its visual are checked here first.
        VisualID windowVisual = 0;
        if (!QueryWindowVisual(windowVisual) || !ConfigVisualIs(eglDisplay, config, windowVisual))
            return EGL_NO_SURFACE;
        return eglCreateWindowSurface(eglDisplay, config,
                                      static_cast<EGLNativeWindowType>(xWindow_), nullptr);
    }

private:
    // The visual of the DC's window, or false when the window is not there (a window id that
    // was never valid or is already destroyed). Xlib's default error handler would end the
    // program on that BadWindow, so it is caught here.
    bool QueryWindowVisual(VisualID& visual) const {
        XSync(xDisplay_, False);  // earlier requests' errors belong to the handler in place
        XErrorHandler previous = XSetErrorHandler(IgnoreXError);
        XWindowAttributes attributes{};
        const Status found = XGetWindowAttributes(xDisplay_, xWindow_, &attributes);
        XSetErrorHandler(previous);
        if (found == 0 || attributes.visual == nullptr) return false;
        visual = XVisualIDFromVisual(attributes.visual);
        return true;
    }

    Display* xDisplay_;
    unsigned long xWindow_;
};

}  // namespace

PanelDCHandle GetDC(void* xDisplay, unsigned long xWindow) {
    return new X11PanelDC(static_cast<Display*>(xDisplay), xWindow);
}
