// The X display as tests and measurement tools use it: the connection, and what they ask of
// the windows of a program they started (its top-level windows, their titles, a close).
// X11's own headers stay out of the files that use this; windows are X ids.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

// Opens the display in $DISPLAY, trying again for up to ten seconds when a busy server turns
// the connection away for the moment (EAGAIN); nullptr when it cannot be had.
_XDisplay* OpenTestDisplay();

// "" where the default screen of the display in $DISPLAY holds width x height pixels;
// otherwise, for the failure of a test that reads them off the screen, a sentence that says
// what needs them, that size and the screen's: "kwin's window needs an X screen of at least
// 1600x1400 pixels; the screen of :0 is 1920x1080 ...".
std::string ScreenTooSmallFor(int width, int height, const std::string& what);

// From now on an X error on any connection of this process is passed over. The windows of
// another process come and go while one looks at them, and a request about a window that is
// already gone fails with an error that means only that it is gone.
void IgnoreXErrors();

// The mapped top-level windows (children of the root, or of a window manager's frames there)
// whose _NET_WM_PID is the process's, in stacking order from the bottom.
std::vector<unsigned long> TopLevelWindowsOf(_XDisplay* display, pid_t pid);

// A window and where it is shown: its top left on the root and its size.
struct ShownWindow {
    unsigned long window = 0;  // 0: none
    int x = 0, y = 0, width = 0, height = 0;
};

// The first mapped child of the root, from the bottom, that `wanted` takes; window 0 where none
// does.
ShownWindow FindShownTopLevel(_XDisplay* display,
                              const std::function<bool(unsigned long window)>& wanted);

// The window's title as the window manager reads it (_NET_WM_NAME, UTF-8); "" when it has none.
std::string WindowTitle(_XDisplay* display, unsigned long window);

// Asks the window to close with WM_DELETE_WINDOW, as a window manager's close box does.
void RequestClose(_XDisplay* display, unsigned long window);

// A client message to the client that made the window, carrying the two numbers: it reaches
// that client after every event that the server made of the requests sent before it on this
// connection. Not flushed.
void SendMark(_XDisplay* display, unsigned long window, long tag, long number);
