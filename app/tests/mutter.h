// GNOME's Wayland compositor for tests: mutter nested on the X display in $DISPLAY (the outer
// screen), with one dummy monitor of a given mode at a given scale. The outer screen shows the
// monitor in a window of mutter's own, where pictures are read.
#pragma once

#include <QSize>

#include "app/tests/nested_compositor.h"

class Mutter : public NestedCompositor {
public:
    // Starts mutter with a monitor of that mode (device pixels) at that scale and waits for its
    // Wayland socket and its window on the outer screen. A fractional scale (one of those that
    // mutter offers for the mode) turns on mutter's experimental framebuffer scaling
    // (scale-monitor-framebuffer), as a GNOME user does for one: mutter then tells its clients
    // the next whole scale and shrinks what they draw at it. Its window on the outer screen is
    // then the monitor's logical size.
    Mutter(double scale, QSize mode);

    // Gives the monitor another scale while mutter runs, through its display configuration
    // (org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig on its session bus), as GNOME's
    // display settings do; false where that failed.
    bool SetScale(double scale) override;
};
