// Goes through the panel's set-up and teardown on a plain window of $DISPLAY and prints what
// the steps gave, on one line: "format=N surface=0|1 context=0|1". The surface tests run it
// with and without an EGL behind the display; it must get to the end either way.
#include "render/view_setup.h"

#include <X11/Xlib.h>

#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open the X display\n");
        return 2;
    }
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64, 64, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);

    // Every step runs, whatever the ones before it gave: the surface is asked for even
    // without a chosen format, and must then fail quietly too.
    PanelDCHandle dc = GetDC(display, window);
    const int format = ChoosePixelFormat(dc);
    const bool surface = SetPixelFormat(dc, format > 0 ? format : 1);
    RenderContextHandle rc = StartRendering(dc, [] { ApplyViewport(64, 64); });
    SwapBuffers(dc);
    EndRendering(dc, rc);

    std::printf("format=%d surface=%d context=%d\n", format, surface ? 1 : 0,
                rc != nullptr ? 1 : 0);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
