// The program's connection to its display, around Qt's own, in order: the display checked
// before Qt starts (app/platform/display_check.h), Qt's shared-memory images kept off the
// connection (app/platform/workarounds/libxcb_shm_fd.h), and once Qt is up the watch on its
// connection (app/platform/display_watch.h), stopped before Qt closes it.
#pragma once

#include <memory>

#include "app/platform/display_check.h"

class DisplayWatch;

class DisplayConnection {
public:
    // Before Qt starts: on the X11 platform (QT_QPA_PLATFORM xcb and nothing else) ends the
    // program with one line and status 1 when the display in DISPLAY cannot be opened, and
    // keeps Qt's MIT-SHM segments off the connection. On other platforms it does nothing.
    explicit DisplayConnection(const char* programPath);
    // Stops the watch; before Qt closes its connection, which would look like a display
    // that went away.
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // Once Qt is up on X11: from now on, the moment the X server closes the connection, the
    // program says so in one line and ends with status 1, whatever its own thread is doing.
    void Watch();

    // For the construction of QApplication: Qt that cannot start on a platform other than X11
    // ends the program with one line and status 1 as well.
    using StartGuard = DisplayCheck::StartGuard;

private:
    DisplayCheck check_;
    std::unique_ptr<DisplayWatch> watch_;
};
