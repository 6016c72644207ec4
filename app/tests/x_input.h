// Real input for tests: pointer moves, button presses, wheel notches and keys sent to the X
// server through the XTEST extension, so that the server and the toolkit route them as they
// would a person's. X11's own headers stay out of the tests that use this.
#pragma once

#include <QPoint>

class XInput {
public:
    XInput();  // on the display in $DISPLAY; fails the test run when XTEST is missing
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    enum Button { Left = 1, Middle = 2, Right = 3, WheelAway = 4, WheelToward = 5 };
    enum Key { Shift, Control, Space, Return, Tab };

    void MoveTo(QPoint screen);
    void Press(Button button);
    void Release(Button button);
    // One notch: a press and release of the wheel button.
    void Notch(Button wheel);
    void KeyDown(Key key);
    void KeyUp(Key key);
    void Tap(Key key);

private:
    void Flush();
    struct _XDisplay* display_;
};
