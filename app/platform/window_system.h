// The window system the program starts on, chosen before Qt starts.
#pragma once

// Where the user names no platform (QT_QPA_PLATFORM): Qt's own choice, which is Wayland, where
// a Wayland compositor takes a connection; otherwise X11 (xcb), whose display the display
// connection checks before Qt starts. Ends the program with one line on standard error and
// status 1 when the Wayland display of the session cannot be used and there is no X display
// to fall back to.
void ChooseWindowSystem();
