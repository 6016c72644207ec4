// The EGL display and config helpers of render/egl_config.h.
#include "render/egl_config.h"

#include <EGL/eglext.h>

#include <cstddef>

namespace {

// Window surface, desktop OpenGL, at least 16 colour and 16 depth bits, no stencil. EGL has no
// accumulation or auxiliary buffers to refuse. EGL sorts the matches closest first: the fewest
// colour bits, then the fewest depth bits.
constexpr EGLint PanelConfigRequest[] = {
    EGL_SURFACE_TYPE,
    EGL_WINDOW_BIT,
    EGL_RENDERABLE_TYPE,
    EGL_OPENGL_BIT,
    EGL_BUFFER_SIZE,
    16,
    EGL_DEPTH_SIZE,
    16,
    EGL_STENCIL_SIZE,
    0,
    EGL_NONE,
};

}  // namespace

EGLDisplay InitializePlatformDisplay(EGLenum platform, EGLenum platformExt, void* native) {
    EGLDisplay display = eglGetPlatformDisplay(platform, native, nullptr);
    if (display == EGL_NO_DISPLAY) {
        // An EGL below 1.5 may still offer the platform through the extension.
        auto getPlatformDisplayExt = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplayExt != nullptr)
            display = getPlatformDisplayExt(platformExt, native, nullptr);
    }
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return EGL_NO_DISPLAY;
    return display;
}

std::vector<EGLConfig> MatchingConfigs(EGLDisplay display, const EGLint* request) {
    EGLint count = 0;
    if (!eglChooseConfig(display, request, nullptr, 0, &count) || count <= 0) return {};
    std::vector<EGLConfig> matches(static_cast<size_t>(count));
    if (!eglChooseConfig(display, request, matches.data(), count, &count)) return {};
    matches.resize(static_cast<size_t>(count));
    return matches;
}

bool ConfigVisualIs(EGLDisplay display, EGLConfig config, unsigned long visual) {
    EGLint configVisual = 0;
    return eglGetConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID, &configVisual) &&
           static_cast<unsigned long>(configVisual) == visual;
}

EGLConfig ClosestPanelConfig(EGLDisplay display, unsigned long visual) {
    // The closest match the window can show; its other attributes are EGL's choice.
    for (EGLConfig config : MatchingConfigs(display, PanelConfigRequest))
        if (ConfigVisualIs(display, config, visual)) return config;
    return nullptr;
}
