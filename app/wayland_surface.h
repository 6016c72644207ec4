// The native Wayland objects behind a widget's own window, for code that draws on it itself.
#pragma once

class QWidget;

struct WaylandSurface {
    void* display = nullptr;  // the application's wl_display
    void* surface = nullptr;  // the widget's own wl_surface
};

// On Qt's wayland platform, the display and the wl_surface of the widget's native window (a
// native child is a subsurface of its top-level window); both nullptr on other platforms or
// while the widget has no native window.
WaylandSurface WaylandSurfaceOf(QWidget* widget);

// On Qt's wayland platform, the device pixels per pixel of the widget's own surface: the buffer
// scale of buffers of the widget's size in device pixels. 1 on other platforms.
int WaylandBufferScale(QWidget* widget);

// On Qt's wayland platform, has the widget's own window and its top-level window take the
// scale of the output that the compositor puts them on, each time Qt moves one to another
// screen. Qt 6.8 takes a window's scale from the screen it was on before the move (its screen
// change is queued behind the scale's update), unless the compositor sends a preferred scale
// of its own (wp_fractional_scale_v1, wl_surface 6), as weston 14 does not; the window then
// stays at the old scale, widgets and view alike. Nothing on other platforms and Qt releases.
void FollowOutputScale(QWidget* widget);
