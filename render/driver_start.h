// The GL driver's start, run alongside the toolkit's: on a thread and an X connection of its
// own, the driver is loaded, its EGL display brought up and the view's context made, with one
// frame drawn off screen, while the toolkit lays out and shows the window. One after the other
// they made the time to the first frame the sum of both.
// Measured: docs/startup.md, section "The driver's thread".
//
// Nothing of it is seen: no window, no message. The view's rendering set-up later runs its
// usual steps on that connection (GetDC on RenderingXDisplay), finds the EGL display up and the
// context made, and fails with its usual messages where the driver failed here.
#pragma once

class DriverStart {
public:
    DriverStart() = default;
    // Waits for the thread, gives back what the view did not take and closes the connection:
    // after every DC on it is released.
    ~DriverStart();
    DriverStart(const DriverStart&) = delete;
    DriverStart& operator=(const DriverStart&) = delete;

    // Begins the start when the program runs on X11 (QT_QPA_PLATFORM is "xcb") and a display
    // is named; otherwise, or when a start is already under way, does nothing.
    void Begin();

    struct State;

private:
    State* state_ = nullptr;
};

// The X display (a Display*) for the view's surface. Waits for the driver's start if one is
// under way; when it brought up an EGL display, that start's own connection, once every request
// of toolkitDisplay has reached the server (the panel's window must be there for the other
// connection to find it). Otherwise, or with no start begun, toolkitDisplay itself.
void* RenderingXDisplay(void* toolkitDisplay);
