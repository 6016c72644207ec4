// The view panel's surface on Wayland: a wl_egl_window on the panel's own wl_surface, which the
// toolkit may take away and make anew while the panel lives.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include "render/egl_config.h"
#include "render/panel_dc.h"
#include "render/surface.h"

namespace {

// Window surface, desktop OpenGL, at least 8 bits of each colour, at least 16 depth bits, no
// stencil. Wayland's configs carry no native visual to match, and EGL's closest-first order
// puts 16-bit RGB565 first: the 8-8-8 config without alpha is picked from the matches below.
// A config with alpha would have the compositor blend the view with what lies under it.
// clang-format off
constexpr EGLint WaylandConfigRequest[] = {
    EGL_SURFACE_TYPE,    EGL_WINDOW_BIT,
    EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
    EGL_RED_SIZE,        8,
    EGL_GREEN_SIZE,      8,
    EGL_BLUE_SIZE,       8,
    EGL_DEPTH_SIZE,      16,
    EGL_STENCIL_SIZE,    0,
    EGL_NONE,
};
// clang-format on

EGLint Attribute(EGLDisplay display, EGLConfig config, EGLint name) {
    EGLint value = -1;
    eglGetConfigAttrib(display, config, name, &value);
    return value;
}

class WaylandPanelDC final : public PanelDeviceContext {
public:
    WaylandPanelDC(wl_display* display, wl_surface* surface) : wlSurface_(surface) {
        // Qt's own Wayland integration gets this same EGLDisplay for the same wl_display and
        // initialises it too: it is shared, and never terminated here.
        if (display != nullptr && surface != nullptr)
            eglDisplay = InitializePlatformDisplay(EGL_PLATFORM_WAYLAND_KHR,
                                                   EGL_PLATFORM_WAYLAND_EXT, display);
    }
    ~WaylandPanelDC() override { LetGoOfNativeWindow(); }
    WaylandPanelDC(const WaylandPanelDC&) = delete;
    WaylandPanelDC& operator=(const WaylandPanelDC&) = delete;

    EGLConfig ClosestConfig() override {
        // The closest of the exact 8-8-8 configs without alpha; within them EGL's order puts
        // the fewest depth bits first.
        for (EGLConfig config : MatchingConfigs(eglDisplay, WaylandConfigRequest))
            if (Attribute(eglDisplay, config, EGL_RED_SIZE) == 8 &&
                Attribute(eglDisplay, config, EGL_GREEN_SIZE) == 8 &&
                Attribute(eglDisplay, config, EGL_BLUE_SIZE) == 8 &&
                Attribute(eglDisplay, config, EGL_ALPHA_SIZE) == 0)
                return config;
        return nullptr;
    }

    EGLSurface MakeWindowSurface(EGLConfig config) override {
        if (wlSurface_ == nullptr) return EGL_NO_SURFACE;
        window_ = wl_egl_window_create(wlSurface_, width > 0 ? width : 1, height > 0 ? height : 1);
        if (window_ == nullptr) return EGL_NO_SURFACE;
        EGLSurface made = eglCreateWindowSurface(
            eglDisplay, config, reinterpret_cast<EGLNativeWindowType>(window_), nullptr);
        if (made == EGL_NO_SURFACE) DestroyWindow();
        return made;
    }

    void Resize() override {
        if (window_ != nullptr) wl_egl_window_resize(window_, width, height, 0, 0);
    }

    void BeforeSwap() override {
        // Qt sets the scale of the surface too, when it learns of a new one, and its value
        // waits for the next commit, whatever buffer that brings: set before every swap, the
        // scale is the one that the buffer was drawn at.
        wl_surface_set_buffer_scale(wlSurface_, scale);
    }

    bool TakesNewNativeWindows() const override { return true; }
    bool IsOn(void* native) const override { return native == wlSurface_; }
    void LetGoOfNativeWindow() override {
        DestroyWindow();
        wlSurface_ = nullptr;
    }
    void TakeNativeWindow(void* native) override { wlSurface_ = static_cast<wl_surface*>(native); }

private:
    void DestroyWindow() {
        if (window_ != nullptr) wl_egl_window_destroy(window_);
        window_ = nullptr;
    }

    wl_surface* wlSurface_;
    // The EGL window made on the surface with the window surface.
    wl_egl_window* window_ = nullptr;
};

}  // namespace

PanelDCHandle GetWaylandDC(void* wlDisplay, void* wlSurface, int width, int height, int scale) {
    auto* dc = new WaylandPanelDC(static_cast<wl_display*>(wlDisplay),
                                  static_cast<wl_surface*>(wlSurface));
    dc->width = width;
    dc->height = height;
    dc->scale = scale > 0 ? scale : 1;
    return dc;
}
