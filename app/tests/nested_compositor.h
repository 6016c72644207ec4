// What the tests' nested Wayland compositors (kwin_wayland, mutter) share: each runs on the X
// display in $DISPLAY (the outer screen), shows its output as a window there, where pictures
// are read, and has a runtime folder, home, configuration and session bus of its own, removed
// with it.
#pragma once

#include <sys/types.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <string>
#include <vector>

class NestedCompositor {
public:
    virtual ~NestedCompositor();  // stops the compositor and its bus, removes their folder
    NestedCompositor(const NestedCompositor&) = delete;
    NestedCompositor& operator=(const NestedCompositor&) = delete;

    bool Started() const { return started_; }
    // Why it did not start: what is missing, or what the compositor said.
    std::string WhyNot() const { return whyNot_; }
    std::string Log() const;  // what the compositor said
    // The environment of a native Wayland client of the compositor (no X display to fall back
    // to), as ProgramUnderTest takes it.
    std::vector<std::string> ClientEnvironment() const;
    // What the outer screen shows of the output, in its device pixels; null where it cannot
    // be read.
    QImage Grab() const;
    // Gives the output another scale while the compositor runs, as a user's display settings
    // do; false where that failed.
    virtual bool SetScale(double scale) = 0;

protected:
    // Makes the folders under /tmp (name: kwin, mutter), opens the outer display and starts
    // the session bus; whyNot_ says what failed.
    NestedCompositor(const std::string& name, std::string socket);

    bool Ready() const { return whyNot_.empty(); }
    // A child with the folders and bus of this compositor (and its Wayland display where it
    // is a client of it) and these NAME=VALUE variables besides, its output in the log.
    pid_t Spawn(const std::vector<std::string>& args, const std::string& log, bool client = false,
                const std::vector<std::string>& environment = {}) const;
    // Runs a client of the compositor to its end; its output in `output` where given. False
    // where it failed, or did not end within 20 seconds.
    bool RunClient(const std::vector<std::string>& args, std::string* output = nullptr) const;
    static void Stop(pid_t& pid);
    // Waits for the compositor's Wayland socket and for its window on the outer screen, the
    // top-level whose title begins with `title`, at least `atLeast` large.
    bool WaitUntilShown(const std::string& title, QSize atLeast = {});
    QSize ShownSize() const { return size_; }
    // Where a viewer shows the output inside a frame of its own (the area `picture` of its
    // window): moves the window so that the picture's top left is the outer screen's, where a
    // picture as large as the screen fits whole, and has Grab read the picture alone. False
    // where the window did not go there.
    bool ShowPictureAtTheTopLeft(const QRect& picture);
    // Starts a virtual X screen of that size for the compositor's window, in place of the test's
    // display, where a window as large as the output with a viewer's frame around it may not fit
    // (a window larger than its screen is made smaller). Call before the compositor starts; false
    // where the screen did not come up.
    bool UseAnOuterScreenOfItsOwn(QSize size);

    std::string dir_, whyNot_, logPath_;
    pid_t compositor_ = -1;
    bool started_ = false;

private:
    std::string runtimeDir_, socket_, bus_;
    pid_t dbus_ = -1, outerServer_ = -1;
    std::string outerName_;  // the outer screen of its own (":N"); "" for the test's display
    struct _XDisplay* outer_ = nullptr;
    unsigned long window_ = 0;  // the compositor's window on the outer screen
    QPoint origin_;             // where Grab reads: the window, or the picture in it
    QSize size_;
};
