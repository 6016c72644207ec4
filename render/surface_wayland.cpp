// The view panel's surface on Wayland: a wl_egl_window on the panel's own wl_surface.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <vector>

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

}  // namespace

EGLDisplay InitializeWaylandEgl(wl_display* display) {
    // Qt's own Wayland integration gets this same EGLDisplay for the same wl_display and
    // initialises it too: it is shared, and never terminated here.
    return InitializePlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, EGL_PLATFORM_WAYLAND_EXT, display);
}

EGLConfig ChooseWaylandConfig(EGLDisplay display) {
    // The closest of the exact 8-8-8 configs without alpha; within them EGL's order puts the
    // fewest depth bits first.
    for (EGLConfig config : MatchingConfigs(display, WaylandConfigRequest))
        if (Attribute(display, config, EGL_RED_SIZE) == 8 &&
            Attribute(display, config, EGL_GREEN_SIZE) == 8 &&
            Attribute(display, config, EGL_BLUE_SIZE) == 8 &&
            Attribute(display, config, EGL_ALPHA_SIZE) == 0)
            return config;
    return nullptr;
}

EGLSurface CreateWaylandWindowSurface(PanelDeviceContext& dc, EGLConfig config) {
    if (dc.wlSurface == nullptr) return EGL_NO_SURFACE;
    dc.wlWindow = wl_egl_window_create(dc.wlSurface, dc.width > 0 ? dc.width : 1,
                                       dc.height > 0 ? dc.height : 1);
    if (dc.wlWindow == nullptr) return EGL_NO_SURFACE;
    EGLSurface surface = eglCreateWindowSurface(
        dc.eglDisplay, config, reinterpret_cast<EGLNativeWindowType>(dc.wlWindow), nullptr);
    if (surface == EGL_NO_SURFACE) DestroyWaylandWindow(dc);
    return surface;
}

void DestroyWaylandWindow(PanelDeviceContext& dc) {
    if (dc.wlWindow != nullptr) wl_egl_window_destroy(dc.wlWindow);
    dc.wlWindow = nullptr;
}

void ScaleWaylandBuffer(PanelDeviceContext& dc) {
    // Qt sets the scale of the surface too, when it learns of a new one, and its value waits
    // for the next commit, whatever buffer that brings: set before every swap, the scale is
    // the one that the buffer was drawn at.
    wl_surface_set_buffer_scale(dc.wlSurface, dc.scale);
}

PanelDCHandle GetWaylandDC(void* wlDisplay, void* wlSurface, int width, int height, int scale) {
    auto* dc = new PanelDeviceContext;
    dc->wlDisplay = static_cast<wl_display*>(wlDisplay);
    dc->wlSurface = static_cast<wl_surface*>(wlSurface);
    dc->width = width;
    dc->height = height;
    dc->scale = scale > 0 ? scale : 1;
    if (dc->wlDisplay != nullptr && dc->wlSurface != nullptr)
        dc->eglDisplay = InitializeWaylandEgl(dc->wlDisplay);
    return dc;
}

void ResizeDC(PanelDCHandle dc, int width, int height, int scale) {
    if (dc == nullptr) return;
    dc->empty = width <= 0 || height <= 0;
    if (dc->empty) return;  // no buffer has no size
    const int heldWidth = dc->width, heldHeight = dc->height;
    dc->width = width;
    dc->height = height;
    dc->scale = scale > 0 ? scale : 1;
    if (dc->OnWayland()) {
        if (dc->wlWindow == nullptr) return;
        wl_egl_window_resize(dc->wlWindow, width, height, 0, 0);
    }
    // A frame is drawn into the buffer that the surface took when drawing on it began, at the
    // size the window had then, and keeps it to its swap; after a swap the next frame takes
    // the window's size anew. Before the first swap, though, the set-up's own GL calls have
    // taken a buffer already, and the first frame after the window came up at its real size
    // would be drawn into that one: natively the picture lay off the small buffer, and through
    // XWayland it sat in the buffer's corner of the view. A swap gives that buffer back before
    // the first frame, when it shows nothing yet.
    if (!dc->frameShown && dc->surface != EGL_NO_SURFACE &&
        eglGetCurrentSurface(EGL_DRAW) == dc->surface && heldWidth > 0 &&
        (width != heldWidth || height != heldHeight)) {
        if (dc->OnWayland()) ScaleWaylandBuffer(*dc);
        eglSwapBuffers(dc->eglDisplay, dc->surface);
    }
}

void DetachWaylandSurface(PanelDCHandle dc) {
    if (dc == nullptr || !dc->OnWayland() || dc->eglDisplay == EGL_NO_DISPLAY) return;
    MakeCurrent(dc, nullptr);
    if (dc->surface != EGL_NO_SURFACE) eglDestroySurface(dc->eglDisplay, dc->surface);
    dc->surface = EGL_NO_SURFACE;
    DestroyWaylandWindow(*dc);
    dc->wlSurface = nullptr;
}

bool AttachWaylandSurface(PanelDCHandle dc, RenderContextHandle rc, void* wlSurface, int width,
                          int height, int scale) {
    if (dc == nullptr || !dc->OnWayland() || dc->config == nullptr || wlSurface == nullptr)
        return false;
    if (dc->wlSurface == wlSurface && dc->surface != EGL_NO_SURFACE) return true;  // on it already
    DetachWaylandSurface(dc);  // where the old one was not given back yet
    dc->wlSurface = static_cast<wl_surface*>(wlSurface);
    dc->width = width;
    dc->height = height;
    dc->scale = scale > 0 ? scale : 1;
    dc->surface = CreateWaylandWindowSurface(*dc, dc->config);
    if (dc->surface == EGL_NO_SURFACE) return false;
    // As at the set-up: the first frame on the new surface is the first one shown on it.
    dc->frameShown = false;
    MakeCurrent(dc, rc);
    return eglGetCurrentSurface(EGL_DRAW) == dc->surface;
}
