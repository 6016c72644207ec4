// The native Wayland objects behind a widget's own window, for code that draws on it itself.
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

// The buffers that the widget's own surface is to take at the widget's present size: on Qt's
// wayland platform, where the surface is shown through a viewport at a fractional scale (see
// FollowOutputScale), the widget's size times the compositor's preferred scale, rounded, at
// buffer scale 1 (the viewport's destination, the widget's size, set here for the next commit);
// otherwise the widget's size times its device pixel ratio less Qt's own scaling
// (QT_SCALE_FACTOR, which lies in the size of the surface already), at that integer scale. On
// other platforms the widget's device pixels at scale 1.
WaylandViewBuffers ViewBuffersOf(QWidget* widget);

// On Qt's wayland platform, has the widget's own surface follow the scale that the compositor
// gives it, and calls changed whenever ViewBuffersOf may then give other buffers at the same
// size of the widget:
// - Where the compositor offers wp_fractional_scale_v1 and wp_viewporter and Qt does not use
//   them for the widget's surface (Qt 6.4), the surface takes a fractional scale and a viewport
//   of its own, so that it is drawn at the output's real device pixels (1.25 and 1.5 times its
//   size) and shown one buffer pixel to one screen pixel, instead of at the next integer scale
//   and shrunk by the compositor. Qt 6.8 does the same for every window itself.
// - The widget's own window and its top-level window take the scale of the output that the
//   compositor puts them on, each time Qt moves one to another screen. Qt 6.8 takes a window's
//   scale from the screen it was on before the move (its screen change is queued behind the
//   scale's update), unless the compositor sends a preferred scale of its own
//   (wp_fractional_scale_v1, wl_surface 6), as weston 14 does not; the window then stays at
//   the old scale, widgets and view alike.
// - The top-level window's widgets are painted at its scale after a change of it, also into a
//   buffer that Qt kept from the old scale (see BufferScaleGuard).
// Nothing on other platforms.
void FollowOutputScale(QWidget* widget, const std::function<void()>& changed);
// Gives back what FollowOutputScale made on the widget's own surface, before that surface goes.
void StopFollowingOutputScale(QWidget* widget);

// On Qt's wayland platform, where Qt takes a widget's own wl_surface away while the widget lives:
// Qt destroys it when it hides the widget's native window (at a width or height of 0, which a
// tiling layout or a short window gives the view) and when it destroys that window (a window
// made anew, the program's end), and makes a new one when it shows or makes the window again.
// gone runs right before the surface goes, while it is still there, so that what was made on it
// can go first; came runs, from the event loop, once the widget may have a new one (it may run
// when nothing changed, and is to look). Nothing on other platforms, where a hidden native
// window keeps its surface.
void FollowNativeSurface(QWidget* widget, std::function<void()> gone, std::function<void()> came);
// No more calls of what FollowNativeSurface was given for the widget: before what they call goes
// (the widget's window hides and destroys its native windows as it is destroyed itself).
void StopFollowingNativeSurface(QWidget* widget);

// On Qt's wayland platform before Qt 6.5, calls stale whenever the output under the top-level
// window has come to another scale than the one that Qt draws the window at, once Qt has taken
// in the compositor's news of it. Qt 6.4 takes a window's scale when it makes the window's
// native window and when the compositor puts the window on another output, not when the
// output's own scale changes (kwin tells only the output's new scale; mutter leaves the
// window's surface and enters it again on the same output): it would go on drawing the window
// at the old scale, which the compositor magnifies or shrinks. A native window made anew takes
// the output's scale. Nothing on later Qt, which follows the change itself, or on other
// platforms.
void WatchForAStaleScale(QWidget* window, const std::function<void()>& stale);
