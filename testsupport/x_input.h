// Real input for tests and measurements: pointer moves, button presses, wheel notches and keys
// sent to the X server through the XTEST extension, so that the server and the toolkit route
// them as they would a person's, and the requests a window manager makes of a top-level window
// (a new size, a close). X11's own headers stay out of the files that use this.
#pragma once

#include <cstdint>

#include "testsupport/x_display.h"

// The display in $DISPLAY as OpenTestDisplay opens it, for sending input through XTEST; where it
// cannot be had or has no XTEST, the process ends, saying so.
_XDisplay* OpenXTestDisplay();

class XInput {
public:
    XInput();  // on its own connection to $DISPLAY; ends the process when XTEST is missing
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    enum Button : std::uint8_t { Left = 1, Middle = 2, Right = 3, WheelAway = 4, WheelToward = 5 };
    enum Key : std::uint8_t { Shift, Control, Space, Return, Tab };

    // To a point of the screen; the server keeps the pointer on the screen.
    void MoveTo(int x, int y);
    template <class Point>  // anything with x() and y(), a QPoint say
    void MoveTo(const Point& screen) {
        MoveTo(screen.x(), screen.y());
    }
    void Press(Button button);
    void Release(Button button);
    // Any X button; pressing a pressed button or releasing a released one is passed on as is.
    void SetButton(int button, bool down);
    // One notch: a press and release of the wheel button.
    void Notch(Button wheel);
    void KeyDown(Key key);
    void KeyUp(Key key);
    void Tap(Key key);
    // With the keyboard focus on the window.
    void TapOn(unsigned long window, Key key);

    // The window's position on the root window and its size, as the server has them.
    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Geometry WindowGeometry(unsigned long window);
    void Resize(unsigned long window, int width, int height);
    // WM_DELETE_WINDOW, as a window manager's close box sends it.
    void RequestClose(unsigned long window);
    // A client message to the window's own client, carrying the two numbers; it reaches that
    // client after every event that the server made of what was sent before it.
    void Mark(unsigned long window, long tag, long number);

private:
    void Flush();
    _XDisplay* display_;
};
