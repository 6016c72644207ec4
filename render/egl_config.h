// The EGL display and config choices that the view's surfaces and the driver's start share: the
// X11 surface (surface_x11.cpp), the Wayland surface (surface_wayland.cpp) and the driver's start
// (driver_start.cpp) bring up their EGL display and pick the panel's config the same way here,
// so that the context the driver's start makes ahead fits the surface the view makes later.
// Private to render/.
#pragma once

#include <EGL/egl.h>

#include <vector>

// The EGL display of a native display on a platform (EGL 1.5, or the EXT extension below it),
// initialised; EGL_NO_DISPLAY when there is none.
EGLDisplay InitializePlatformDisplay(EGLenum platform, EGLenum platformExt, void* native);

// The configs that match a request, closest first as EGL sorts them; none on an error.
std::vector<EGLConfig> MatchingConfigs(EGLDisplay display, const EGLint* request);

// Whether a window of this X visual can show the config.
bool ConfigVisualIs(EGLDisplay display, EGLConfig config, unsigned long visual);

// The closest config of the panel's request (window surface, desktop OpenGL, at least 16 colour
// and 16 depth bits, no stencil) that a window of this X visual can show; nullptr when there is
// none.
EGLConfig ClosestPanelConfig(EGLDisplay display, unsigned long visual);
