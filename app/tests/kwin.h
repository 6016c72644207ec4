// KDE's Wayland compositor for tests: kwin_wayland with its X11 backend on the X display in
// $DISPLAY (the outer screen), one output at a given scale. The outer screen shows the output
// in a window of kwin's own, where pictures are read.
#pragma once

#include <QSize>

#include "app/tests/nested_compositor.h"

class KWin : public NestedCompositor {
public:
    // Starts kwin with an output of that size in logical pixels at that scale (1.25 and 1.5 as
    // well: its window on the outer screen is that many times larger) and waits for its
    // Wayland socket and its window on the outer screen.
    KWin(double scale, QSize logicalSize);

    int Major() const { return major_; }  // kwin's major version (5, 6), 0 where unknown
    int Minor() const { return minor_; }  // and its minor one (27, 3, 7)
    // Gives the output another scale while kwin runs, through its output management
    // (kscreen-doctor), as a user's display settings do; false where that failed.
    bool SetScale(double scale) override;
    // Gives every normal window that frame size, as a tiling script or a user's resize does
    // (a KWin script, loaded and run over D-Bus); false where that failed.
    bool ResizeWindows(QSize frame);

private:
    int major_ = 0, minor_ = 0;
    int scripts_ = 0;  // loaded so far: each needs a name of its own
};
