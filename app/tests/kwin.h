// KDE's Wayland compositor for tests: kwin_wayland with its X11 backend on the X display in
// $DISPLAY (the outer screen), one output at a given scale, with a runtime folder, home,
// configuration and session bus of its own. The outer screen shows the output in a window of
// kwin's own, where pictures are read.
#pragma once

#include <sys/types.h>

#include <QImage>
#include <QPoint>
#include <QSize>

#include <string>
#include <vector>

class KWin {
public:
    // Starts kwin with an output of that size in logical pixels at that scale (1.25 and 1.5 as
    // well: its window on the outer screen is that many times larger) and waits for its
    // Wayland socket and its window on the outer screen.
    KWin(double scale, QSize logicalSize);
    ~KWin();  // stops kwin and its bus, removes their folder
    KWin(const KWin&) = delete;
    KWin& operator=(const KWin&) = delete;

    bool Started() const { return started_; }
    // Why it did not start: what is missing, or what kwin said.
    std::string WhyNot() const;
    std::string Log() const;              // what kwin said
    int Major() const { return major_; }  // kwin's major version (5, 6), 0 where unknown
    // Gives the output another scale while kwin runs, through its output management
    // (kscreen-doctor), as a user's display settings do; false where that failed.
    bool SetScale(double scale);
    // The environment of a native Wayland client of this kwin (no X display to fall back to),
    // as ProgramUnderTest takes it.
    std::vector<std::string> ClientEnvironment() const;
    // What the outer screen shows of the output, in its device pixels; null where it cannot
    // be read.
    QImage Grab() const;

private:
    // A child with the folders and bus of this kwin (and its Wayland display where it is a
    // client of it), its output in the log.
    pid_t Spawn(const std::vector<std::string>& args, const std::string& log,
                bool client = false) const;
    static void Stop(pid_t& pid);

    bool started_ = false;
    std::string whyNot_, dir_, runtimeDir_, socket_ = "wayland-kwin-test", bus_, logPath_;
    pid_t kwin_ = -1, dbus_ = -1;
    int major_ = 0;
    struct _XDisplay* outer_ = nullptr;
    QPoint origin_;  // kwin's window on the outer screen
    QSize size_;
};
