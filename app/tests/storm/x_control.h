// What the storm asks of the X server on a connection of its own: pointer, buttons and keys
// through XTEST, as a person's mouse and keyboard give them, and the requests a window manager
// makes of a top-level window (a new size, a close). X11's own headers stay out of the test.
#pragma once

class XControl {
public:
    XControl();  // on the display in $DISPLAY; fails the test run when XTEST is missing
    ~XControl();
    XControl(const XControl&) = delete;
    XControl& operator=(const XControl&) = delete;

    enum Key { Tab, Space };

    // Screen coordinates; the server keeps the pointer on the screen.
    void MoveTo(int x, int y);
    // Buttons 1 to 3 and the wheel's 4 and 5; pressing a pressed button or releasing a
    // released one is passed on as it is.
    void Button(int button, bool down);
    void Tap(Key key);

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
