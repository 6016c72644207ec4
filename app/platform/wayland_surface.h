// The native Wayland objects behind a widget's own window, for code that draws on it itself: the
// surface, Qt's own scaling of it, and the moments Qt takes it away and makes it anew.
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

// Qt's own scaling of the widget's window (QT_SCALE_FACTOR, and the screen's factor where Qt
// scales by the screen), which lies in the size of the window's surface already.
double QtScalingOf(QWidget* widget);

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
