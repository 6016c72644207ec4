/*
 * Turns calls into XTEST events and window requests on one connection that the object opens and
 * closes itself. The methods that send input, a resize, a close or a mark end in Flush, directly
 * or through a method they call, so the server has handled one step before the next begins. The
 * receiving program may still have the resulting events waiting.
 */
#include "testsupport/x_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>

Display* OpenXTestDisplay() {
    Display* display = OpenTestDisplay();
    int event, error, major, minor;
    if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "XTEST is not available on this display\n");
        std::abort();
    }
    return display;
}

XInput::XInput() : display_(OpenXTestDisplay()) {}

XInput::~XInput() { XCloseDisplay(display_); }

// Every request is through at the server before the test goes on, so that input, resizes and
// closes arrive in the order they were sent in.
void XInput::Flush() { XSync(display_, False); }

void XInput::MoveTo(int x, int y) {
    // Screen -1 means the one the pointer is on. The last argument is a delay in milliseconds, and
    // CurrentTime is 0, so the event happens at once.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    Flush();
}

void XInput::SetButton(int button, bool down) {
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), down ? True : False, CurrentTime);
    Flush();
}

void XInput::Press(Button b) { SetButton(b, true); }
void XInput::Release(Button b) { SetButton(b, false); }

void XInput::Notch(Button wheel) {
    Press(wheel);
    Release(wheel);
}

static KeySym SymOf(XInput::Key key) {
    switch (key) {
        case XInput::Shift: return XK_Shift_L;
        case XInput::Control: return XK_Control_L;
        case XInput::Space: return XK_space;
        case XInput::Return: return XK_Return;
        case XInput::Tab: return XK_Tab;
    }
    return XK_space;
}

void XInput::KeyDown(Key key) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, SymOf(key)), True, CurrentTime);
    Flush();
}

void XInput::KeyUp(Key key) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, SymOf(key)), False, CurrentTime);
    Flush();
}

void XInput::Tap(Key key) {
    KeyDown(key);
    KeyUp(key);
}

void XInput::TapOn(unsigned long window, Key key) {
    // The server sends key events to the focused window, so the focus is set first; it is not put
    // back after the tap.
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    Tap(key);
}

XInput::Geometry XInput::WindowGeometry(unsigned long window) {
    Geometry g;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window, &attributes)) return g;
    Window child;
    // The attributes give a position relative to the parent, which may be a frame: without
    // borders, a window at 4,30 inside a frame at 100,100 comes out at 104,130 on the root.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &g.x, &g.y, &child);
    g.width = attributes.width;
    g.height = attributes.height;
    return g;
}

void XInput::Resize(unsigned long window, int width, int height) {
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    Flush();
}

void XInput::RequestClose(unsigned long window) {
    ::RequestClose(display_, window);
    Flush();
}

void XInput::Mark(unsigned long window, long tag, long number) {
    SendMark(display_, window, tag, number);
    Flush();
}
