/*
 * Plays mouse and keyboard input into the X server through XTEST, over a connection opened in the
 * constructor and closed in the destructor. Each fake event is followed by a sync, so events reach
 * the server in call order.
 */
#include "app/tests/x_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>

XInput::XInput() : display_(XOpenDisplay(nullptr)) {
    int event, error, major, minor;
    // Aborting here lets the other methods use display_ unchecked.
    if (!display_ || !XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "XTEST is not available on this display\n");
        std::abort();
    }
}

XInput::~XInput() { XCloseDisplay(display_); }

// Waits until the server has processed the requests, not until the receiving program has handled
// the events; False keeps queued events.
void XInput::Flush() { XSync(display_, False); }

void XInput::MoveTo(QPoint p) {
    // -1 means the screen the pointer is on; p is in root window coordinates.
    XTestFakeMotionEvent(display_, -1, p.x(), p.y(), CurrentTime);
    Flush();
}

void XInput::Press(Button b) {
    XTestFakeButtonEvent(display_, b, True, CurrentTime);
    Flush();
}

void XInput::Release(Button b) {
    XTestFakeButtonEvent(display_, b, False, CurrentTime);
    Flush();
}

// X reports a wheel step as a button click, hence the pair.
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
    // Reached only by a value outside the cases above.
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
