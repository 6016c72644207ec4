// The native Wayland objects behind a widget's own window, for code that draws on it itself: the
// surface, the buffers it is to take, and the moments Qt takes it away and makes it anew.
#pragma once

#include <functional>

class QWidget;

struct WaylandSurface {
    void* display = nullptr;  // the application's wl_display
    void* surface = nullptr;  // the widget's own wl_surface
};

// On Qt's wayland platform, the display and the wl_surface of the widget's native window (a
// native child is a subsurface of its top-level window); both nullptr on other platforms or
// while the widget has no native window.
WaylandSurface WaylandSurfaceOf(QWidget* widget);

// The buffers of a widget's own surface: their size in device pixels, and the buffer scale of
// the surface (device pixels per pixel of the surface; 1 where a viewport shows them).
struct WaylandViewBuffers {
    int width = 0, height = 0;
    int scale = 1;
};

// The buffers that the widget's own surface is to take at the widget's present size: where the
// surface is shown through a viewport at a fractional scale (Qt's own, or the one that the
// work-rounds give it, workarounds/workarounds.h), the widget's size times the compositor's
// preferred scale, rounded, at buffer scale 1; otherwise the widget's size times its device
// pixel ratio less Qt's own scaling (QT_SCALE_FACTOR, which lies in the size of the surface
// already), at that integer scale. For a widget with a native window on Qt's wayland platform.
WaylandViewBuffers ViewBuffersOf(QWidget* widget);

// Where Qt takes a widget's own wl_surface away while the widget lives: Qt's wayland platform
// destroys it when it hides the widget's native window (at a width or height of 0, which a
// tiling layout or a short window gives the view) and when it destroys that window (a window
// made anew, the program's end), and makes a new one when it shows or makes the window again.
// gone runs right before the surface goes, while it is still there, so that what was made on it
// can go first; came runs, from the event loop, once the widget may have a new one (it may run
// when nothing changed, and is to look). For a widget on Qt's wayland platform; on other
// platforms a hidden native window keeps its surface.
void FollowNativeSurface(QWidget* widget, std::function<void()> gone, std::function<void()> came);
// No more calls of what FollowNativeSurface was given for the widget: before what they call goes.
void StopFollowingNativeSurface(QWidget* widget);
