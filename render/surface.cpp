// The steps of the view panel's surface that every kind of native window shares: the pixel
// format, the context, making it current, resizing, the swap, and the native window going and
// coming. What a kind of window does its own way is in its own file (panel_dc.h).
#include "render/surface.h"

#include <EGL/egl.h>

#include <cstddef>
#include <vector>

#include "render/panel_dc.h"

namespace {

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

// No context current on the DC's display; the DC still knows which one was.
void ClearCurrent(PanelDeviceContext& dc) {
    eglBindAPI(EGL_OPENGL_API);
    eglMakeCurrent(dc.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void DestroyWindowSurface(PanelDeviceContext& dc) {
    if (dc.surface != EGL_NO_SURFACE) eglDestroySurface(dc.eglDisplay, dc.surface);
    dc.surface = EGL_NO_SURFACE;
}

}  // namespace

void ReleaseDC(PanelDCHandle dc) {
    if (dc == nullptr) return;
    if (HasEgl(dc)) DestroyWindowSurface(*dc);
    delete dc;
}

int ChoosePixelFormat(PanelDCHandle dc) {
    if (!HasEgl(dc)) return 0;
    EGLConfig config = dc->ClosestConfig();
    return config != nullptr ? PixelFormatOf(dc->eglDisplay, config) : 0;
}

bool SetPixelFormat(PanelDCHandle dc, int pixelFormat) {
    // A window keeps the one surface it was given.
    if (!HasEgl(dc) || dc->surface != EGL_NO_SURFACE || pixelFormat < 1) return false;
    const std::vector<EGLConfig> configs = AllConfigs(dc->eglDisplay);
    if (static_cast<size_t>(pixelFormat) > configs.size()) return false;
    EGLConfig config = configs[static_cast<size_t>(pixelFormat) - 1];
    EGLSurface surface = dc->MakeWindowSurface(config);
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
    dc->context = static_cast<EGLContext>(rc);
    if (rc == nullptr) {
        ClearCurrent(*dc);
        return;
    }
    // The current context is kept per client API; the panel's is desktop OpenGL.
    eglBindAPI(EGL_OPENGL_API);
    if (eglMakeCurrent(dc->eglDisplay, dc->surface, dc->surface, static_cast<EGLContext>(rc)))
        eglSwapInterval(dc->eglDisplay, 0);  // a swap never waits for the vertical retrace
}

void DeleteRenderContext(PanelDCHandle dc, RenderContextHandle rc) {
    if (!HasEgl(dc) || rc == nullptr) return;
    if (dc->context == rc) dc->context = EGL_NO_CONTEXT;
    eglDestroyContext(dc->eglDisplay, static_cast<EGLContext>(rc));
}

void ResizeDC(PanelDCHandle dc, int width, int height, int scale) {
    if (dc == nullptr) return;
    dc->empty = width <= 0 || height <= 0;
    if (dc->empty) return;  // no buffer has no size
    const int heldWidth = dc->width, heldHeight = dc->height;
    dc->width = width;
    dc->height = height;
    dc->scale = scale > 0 ? scale : 1;
    dc->Resize();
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
        dc->BeforeSwap();
        eglSwapBuffers(dc->eglDisplay, dc->surface);
    }
}

void DetachSurface(PanelDCHandle dc) {
    if (!HasEgl(dc) || !dc->TakesNewNativeWindows()) return;
    ClearCurrent(*dc);
    DestroyWindowSurface(*dc);
    dc->LetGoOfNativeWindow();
}

bool AttachSurface(PanelDCHandle dc, void* native, int width, int height, int scale) {
    if (!HasEgl(dc) || !dc->TakesNewNativeWindows() || dc->config == nullptr || native == nullptr)
        return false;
    if (dc->IsOn(native) && dc->surface != EGL_NO_SURFACE) return true;  // on it already
    DetachSurface(dc);  // where the old one was not given back yet
    dc->TakeNativeWindow(native);
    dc->width = width;
    dc->height = height;
    dc->scale = scale > 0 ? scale : 1;
    dc->surface = dc->MakeWindowSurface(dc->config);
    if (dc->surface == EGL_NO_SURFACE) return false;
    // As at the set-up: the first frame on the new surface is the first one shown on it.
    dc->frameShown = false;
    MakeCurrent(dc, dc->context);
    return eglGetCurrentSurface(EGL_DRAW) == dc->surface;
}

bool CanDraw(PanelDCHandle dc) { return HasEgl(dc) && dc->surface != EGL_NO_SURFACE && !dc->empty; }

void SwapBuffers(PanelDCHandle dc) {
    if (!HasEgl(dc) || dc->surface == EGL_NO_SURFACE) return;
    dc->BeforeSwap();
    if (eglSwapBuffers(dc->eglDisplay, dc->surface)) dc->frameShown = true;
}
