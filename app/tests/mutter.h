// GNOME's Wayland compositor for tests: mutter on the X display in $DISPLAY (the outer screen),
// with one monitor of a given mode at a given scale, shown in a window on the outer screen, where
// pictures are read. Up to mutter 48 mutter runs nested there with a dummy monitor; mutter 51
// has no nested mode, and runs headless with a virtual monitor that its development kit's viewer
// (mutter --devkit, package mutter-dev-bin) shows through PipeWire, one monitor pixel to one
// screen pixel.
#pragma once

#include <sys/types.h>

#include <QSize>

#include "app/tests/nested_compositor.h"

class Mutter : public NestedCompositor {
public:
    // Starts mutter with a monitor of that mode (device pixels) at that scale and waits for its
    // Wayland socket and its window on the outer screen. A fractional scale (one of those that
    // mutter offers for the mode) turns on mutter's experimental framebuffer scaling
    // (scale-monitor-framebuffer), as a GNOME user does for one. Nested, mutter 43 then tells its
    // clients the next whole scale and shrinks what they draw at it, and its window on the outer
    // screen is the monitor's logical size; the viewer of mutter 51 shows the monitor's device
    // pixels.
    Mutter(double scale, QSize mode);
    ~Mutter() override;  // and PipeWire with its session manager, where the viewer needs them
    Mutter(const Mutter&) = delete;
    Mutter& operator=(const Mutter&) = delete;

    // Gives the monitor another scale while mutter runs, through its display configuration
    // (org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig on its session bus), as GNOME's
    // display settings do; false where that failed.
    bool SetScale(double scale) override;
    // The monitor's scale as mutter's display configuration gives it; 0 where it cannot be read.
    double CurrentScale() const;

private:
    bool StartTheViewer(QSize mode, const std::vector<std::string>& environment);

    pid_t pipewire_ = -1, sessionManager_ = -1;
};
