// The drawing surface behind a PanelDCHandle, shared by the X11 and the Wayland code of the
// surface, and the steps each side of it offers the other. Private to render/.
#pragma once

#include <EGL/egl.h>

struct _XDisplay;
struct wl_display;
struct wl_surface;
struct wl_egl_window;

struct PanelDeviceContext {
    // X11: the display and the panel's window.
    _XDisplay* xDisplay = nullptr;
    unsigned long xWindow = 0;
    // Wayland: the display and the panel's surface, the EGL window made on it by
    // SetPixelFormat. On both, the last size in device pixels that the buffers were to take.
    wl_display* wlDisplay = nullptr;
    wl_surface* wlSurface = nullptr;
    wl_egl_window* wlWindow = nullptr;
    int width = 0, height = 0;
    // Set while the window has no width or no height, which no buffer can take.
    bool empty = false;
    // Wayland: the device pixels per pixel of the surface that buffers of that size are drawn
    // at.
    int scale = 1;
    // EGL_NO_DISPLAY unless eglInitialize succeeded for this DC.
    EGLDisplay eglDisplay = EGL_NO_DISPLAY;
    // Both set by SetPixelFormat, once.
    EGLConfig config = nullptr;
    EGLSurface surface = EGL_NO_SURFACE;
    // Set by the first SwapBuffers that shows a frame.
    bool frameShown = false;

    bool OnWayland() const { return wlDisplay != nullptr; }
};

// How both surfaces and the driver's start bring up their EGL display and match configs:
// render/egl_config.h.

// The context that the driver's start (driver_start.cpp) made on this display with this config
// and drew one frame with, handed over once; EGL_NO_CONTEXT for any other display or config.
EGLContext TakeStartedContext(EGLDisplay display, EGLConfig config);

// Wayland's part of the steps (surface_wayland.cpp).
EGLDisplay InitializeWaylandEgl(wl_display* display);
// The closest config of 8 bits each of red, green and blue without alpha; nullptr for none.
EGLConfig ChooseWaylandConfig(EGLDisplay display);
// The EGL window on the DC's surface and the window surface on it, with that config.
EGLSurface CreateWaylandWindowSurface(PanelDeviceContext& dc, EGLConfig config);
// The EGL window given back, after its window surface.
void DestroyWaylandWindow(PanelDeviceContext& dc);
// Before a swap: the surface's buffer scale set to the scale of the buffer's size, so that the
// commit of the swap carries both.
void ScaleWaylandBuffer(PanelDeviceContext& dc);
