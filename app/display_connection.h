// The program's connection to its display, around Qt's own: checked before Qt starts, so that
// a missing display ends the program with one clear line instead of Qt's abort, and watched
// while the program runs, so that a display that goes away ends it at once.
#pragma once

#include <memory>

class DisplayConnection {
public:
    // Before Qt starts, on the X11 platform (QT_QPA_PLATFORM xcb and nothing else): ends the
    // program with one line on the standard error and status 1 when the display in DISPLAY
    // cannot be opened, and switches off the shared-memory images of Qt's X11 platform (see
    // display_connection.cpp). On other platforms it does nothing.
    explicit DisplayConnection(const char* programPath);
    // Stops the watch; before Qt closes its connection, which would look like a display
    // that went away.
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // Once Qt is up on X11: from now on, the moment the X server closes the connection (it
    // ended, crashed, or the session closed), the program says so in one line and ends with
    // status 1, whatever its own thread is doing.
    void Watch();

    // Qt fails to start on a platform other than X11 with an abort; this turns that into one
    // line and status 1 as well. Installed for the construction of QApplication only.
    class StartGuard {
    public:
        StartGuard();
        ~StartGuard();
    };

private:
    struct Watcher;
    struct xcb_connection_t* check_ = nullptr;
    std::unique_ptr<Watcher> watcher_;
    bool x11_ = false;
};
