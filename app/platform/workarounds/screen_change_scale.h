// Qt 6.8 takes the scale of a window that the compositor moved to another output from the screen
// the window was on before the move (its screen change is queued behind the scale's update),
// unless the compositor sends a preferred scale of its own (wp_fractional_scale_v1, wl_surface
// 6), as weston 14 does not: the window stays at the old scale, widgets and view alike. This has
// the window update its scale once Qt tells of the new screen. It goes through Qt's Wayland
// client's private classes (Debian: qt6-wayland-private-dev).
// Qt versions: 6.5 and later, the only ones it is built for (seen on 6.8; Qt 6.4 takes the new
// screen's scale itself).
// Shown by: Wayland.native.scale2.besideScale1 and Wayland.native.movedBetweenScales (weston,
// two outputs of different scales; Debian 13).
// Goes with a Qt that takes the new output's scale on a move itself, which that test shows with
// this file's call taken out.
#pragma once

class QWidget;

// The widget's own window and its top-level window, each once.
void TakeTheNewScreensScale(QWidget* widget);
