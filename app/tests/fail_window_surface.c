/* Preloaded into the viewer by a test: every EGL window surface fails, as on a system whose
 * chosen configuration no window surface can be made with. */
#include <EGL/egl.h>

EGLSurface eglCreateWindowSurface(EGLDisplay display, EGLConfig config, EGLNativeWindowType window,
                                  const EGLint* attributes) {
    (void)display;
    (void)config;
    (void)window;
    (void)attributes;
    return EGL_NO_SURFACE;
}
