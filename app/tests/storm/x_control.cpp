/*
 * Sends synthetic input and window-manager-style requests over one X connection, opened by the
 * constructor and closed by the destructor. The input and resize methods, like the close request,
 * end in Flush, which waits for the server to process what was queued. Geometry is read back over
 * the same connection, so it reflects requests already sent.
 */
#include "app/tests/storm/x_control.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>

XControl::XControl() : display_(XOpenDisplay(nullptr)) {
    int event, error, major, minor;
    // The null check comes first, so the extension is never queried on a display that failed to
    // open. Aborting here lets the other methods use display_ unchecked.
    if (!display_ || !XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "XTEST is not available on this display\n");
        std::abort();
    }
}

XControl::~XControl() { XCloseDisplay(display_); }

// Every request is through at the server before the storm goes on, so that the order of
// input and resizes is the order they were sent in.
void XControl::Flush() { XSync(display_, False); }

void XControl::MoveTo(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    Flush();
}

void XControl::Button(int button, bool down) {
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), down ? True : False, CurrentTime);
    Flush();
}

void XControl::Tap(Key key) {
    const KeyCode code = XKeysymToKeycode(display_, key == Tab ? XK_Tab : XK_space);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    Flush();
}

// Attributes give a position relative to the parent, which may be a window manager's frame, so the
// window's own (0, 0) is translated to the root instead. A failed query returns all zeros.
XControl::Geometry XControl::WindowGeometry(unsigned long window) {
    Geometry g;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window, &attributes)) return g;
    Window child;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &g.x, &g.y, &child);
    g.width = attributes.width;
    g.height = attributes.height;
    return g;
}

void XControl::Resize(unsigned long window, int width, int height) {
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    Flush();
}

void XControl::RequestClose(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(display_, window, False, NoEventMask, &event);
    Flush();
}
