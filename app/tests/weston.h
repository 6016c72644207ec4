// A real Wayland compositor for tests: weston with its X11 backend, on the X display in
// $DISPLAY (the outer screen), in kiosk mode, optionally with XWayland. Input is given and
// pictures are read on the outer screen, where weston shows its output in a window of its own.
#pragma once

#include <sys/types.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <string>
#include <vector>

#include "app/tests/weston_scene.h"

// An output that holds the window at its stored size (657 x 647) at the given scale, and fits
// on the outer screen (1600 x 1400 from ./scripts/test) as weston's window: the kiosk shell
// places a window by its first size, and one larger than the output stays off its place.
QSize OutputSize(int scale);

class Weston {
public:
    struct Options {
        int scale = 1;                  // the output's scale (weston.ini)
        bool xwayland = false;          // an X server for X11 clients (XWayland)
        int width = 800, height = 600;  // the output's size in logical pixels
        // With a first output beside it: that output's scale (0: the output above is the
        // only one), no larger than this one's. The first output has the same logical size
        // and lies under the other one on the outer screen; the kiosk shell puts the program
        // (and these tests) on the other one, which everything below addresses.
        int firstOutputScale = 0;
        // weston's desktop shell (windows keep their size and move by their title bar, no
        // panel) instead of the kiosk shell.
        bool desktop = false;
    };
    // An output or a surface's view as weston's scene graph gives it, in the compositor's
    // space (logical pixels).
    using Place = ScenePlace;
    // Starts weston and waits for its Wayland socket (and its X display), its outputs and the
    // end of the desktop shell's fade-in, whose curtain over the outputs takes the pointer's
    // input; Started() tells whether it came up, Log() what it said.
    explicit Weston(const Options& options);
    ~Weston();  // stops weston and removes its runtime folder
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    bool Started() const { return started_; }
    // Why it did not start: an outer screen too small for its window, or what weston said.
    std::string WhyNot() const;
    std::string Log() const;
    const std::string& RuntimeDir() const { return runtimeDir_; }  // for XDG_RUNTIME_DIR
    const std::string& Socket() const { return socket_; }          // for WAYLAND_DISPLAY
    const std::string& XDisplay() const { return xDisplay_; }      // ":N" with XWayland
    int Scale() const { return options_.scale; }  // the scale of the output addressed

    // The outer screen's point that shows the output's point p (logical pixels).
    QPoint OnOuterScreen(QPoint p) const;
    // What the outer screen shows of a rectangle of the output given in logical pixels, in
    // the outer screen's (device) pixels.
    QImage Grab(QPoint topLeft, int width, int height) const;  // null where it leaves the screen

    // weston's scene graph (its debug stream): the outputs, then the views from the top.
    std::vector<Place> Outputs() const;
    std::vector<Place> Views() const;
    // Puts the window of output i (0: the first) at that point of the outer screen.
    void PlaceOutputWindow(int output, QPoint outerTopLeft);
    // The outer screen's point that the window of output i maps to the compositor's point p.
    // It may lie off that window: a drag that starts on a window goes on in its terms.
    QPoint OuterPointVia(int output, QPoint p) const;
    // The output whose area holds the compositor's point p; -1 where none does.
    int OutputAt(QPoint p) const;
    // What the outer screen shows of a compositor area that lies on one output, in that
    // output's device pixels; null where it does not.
    QImage GrabArea(QRect area) const;
    void MoveOuterPointerTo(QPoint outer) const;
    QRect OuterScreen() const;
    // A point of the outer screen that no window of weston covers: its bottom right corner
    // (where the tests leave room).
    QPoint OffTheOutputs() const;

    // Real input on the outer screen, which weston passes on to its clients.
    void MovePointerTo(QPoint outputPoint) const;
    void SetButton(int button, bool down) const;  // X button numbers: 1 left, 3 right, 4 wheel away
    void Notch(int wheelButton) const;
    // A press and release of F12 (a key that the program leaves alone), behind the input sent
    // before: weston passes input on in the order it came, so once a client has the release,
    // it has everything sent before it.
    void SendMarkKey() const;

private:
    void AlignPointer();
    std::string SceneGraph() const;
    QImage GrabOuter(QPoint at, int width, int height) const;  // at: the outer top left

    Options options_;
    bool started_ = false;
    pid_t pid_ = -1;
    std::string runtimeDir_, socket_, xDisplay_, logPath_, whyNot_;
    struct _XDisplay* outer_ = nullptr;
    std::string output_;  // the name of the output addressed
    QPoint origin_;       // its window on the outer screen
    struct OutputWindow {
        std::string name;
        unsigned long window = 0;
        QPoint origin;  // on the outer screen
    };
    std::vector<OutputWindow> windows_;  // every output's, in weston's order
    std::vector<Place> outputs_;         // every output's place, in the same order
};
