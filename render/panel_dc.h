// The drawing surface behind a PanelDCHandle: what every surface holds, and the steps that each
// kind of native window does its own way. surface.cpp runs the public steps on it; each kind is a
// file of its own (surface_x11.cpp: a native X11 window; surface_wayland.cpp: a native Wayland
// surface), made by its own GetDC. Private to render/.
#pragma once

#include <EGL/egl.h>

struct PanelDeviceContext {
    PanelDeviceContext() = default;
    PanelDeviceContext(const PanelDeviceContext&) = delete;
    PanelDeviceContext& operator=(const PanelDeviceContext&) = delete;
    // The native window's own part goes; the window surface has gone before (ReleaseDC).
    virtual ~PanelDeviceContext() = default;

    // EGL_NO_DISPLAY unless eglInitialize succeeded for this DC.
    EGLDisplay eglDisplay = EGL_NO_DISPLAY;
    // Both set by SetPixelFormat, once; the surface goes and comes again with the native
    // window's (DetachSurface, AttachSurface).
    EGLConfig config = nullptr;
    EGLSurface surface = EGL_NO_SURFACE;
    // The context last made current on the surface, made current again on a new one.
    EGLContext context = EGL_NO_CONTEXT;
    // The last size in device pixels that the buffers were to take, and the device pixels per
    // pixel of the native window they are drawn at (1 where the window has no scale of its own).
    int width = 0, height = 0;
    int scale = 1;
    // Set while the window has no width or no height, which no buffer can take.
    bool empty = false;
    // Set by the first SwapBuffers that shows a frame on the surface.
    bool frameShown = false;

    // The closest config to the panel's request that the native window can show; nullptr for
    // none, or where the native window is not there.
    virtual EGLConfig ClosestConfig() = 0;
    // The window surface with that config on the native window; EGL_NO_SURFACE where it cannot
    // be made.
    virtual EGLSurface MakeWindowSurface(EGLConfig config) = 0;
    // The buffers take width x height at scale from the next frame on; the native window's part
    // of it (width and height are never 0).
    virtual void Resize() {}
    // Right before a swap shows the back buffer.
    virtual void BeforeSwap() {}
    // Whether the DC's native window can go and a new one take its place (DetachSurface,
    // AttachSurface); a kind of window that lives as long as the DC keeps its surface.
    virtual bool TakesNewNativeWindows() const { return false; }
    // Whether the DC draws on that native window.
    virtual bool IsOn(void* /*native*/) const { return false; }
    // The native window is about to go: what was made on it is given back, after the window
    // surface.
    virtual void LetGoOfNativeWindow() {}
    // A new native window takes the old one's place.
    virtual void TakeNativeWindow(void* /*native*/) {}
};

// How both surfaces and the driver's start bring up their EGL display and match configs:
// render/egl_config.h.

// The context that the driver's start (driver_start.cpp) made on this display with this config
// and drew one frame with, handed over once; EGL_NO_CONTEXT for any other display or config.
EGLContext TakeStartedContext(EGLDisplay display, EGLConfig config);
