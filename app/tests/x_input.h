// Real input for tests: pointer moves, button presses, wheel notches and keys sent to the X
// server through the XTEST extension, so that the server and the toolkit route them as they
// would a person's, and the requests a window manager makes of a top-level window (a new
// size, a close). X11's own headers stay out of the tests that use this.
#pragma once

#include <QPoint>

// Opens the display in $DISPLAY, trying again for up to ten seconds when a busy server turns
// the connection away for the moment (EAGAIN); nullptr when it cannot be had.
struct _XDisplay* OpenTestDisplay();

class XInput {
public:
    XInput();  // on the display in $DISPLAY; fails the test run when XTEST is missing
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    enum Button { Left = 1, Middle = 2, Right = 3, WheelAway = 4, WheelToward = 5 };
    enum Key { Shift, Control, Space, Return, Tab };

    void MoveTo(QPoint screen);  // the server keeps the pointer on the screen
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

private:
    void Flush();
    struct _XDisplay* display_;
};
