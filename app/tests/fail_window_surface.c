/* Preloaded into the viewer by a test: every EGL window surface fails, as on a system whose
 * chosen configuration no window surface can be made with. */
#include <EGL/egl.h>

EGLSurface eglCreateWindowSurface(EGLDisplay dpy, EGLConfig config, EGLNativeWindowType win,
                                  const EGLint* attrib_list) {
    (void)dpy;
    (void)config;
    (void)win;
    (void)attrib_list;
    return EGL_NO_SURFACE;
}
