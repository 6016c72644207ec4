// What the toolkit gets wrong on Wayland for a window whose child draws on a surface of its own
// (the view), worked round. Each work-round is a file of its own in this folder that says the
// fault, the Qt versions, the test that shows it and when it goes; CMakeLists.txt builds those of
// the Qt that the program is built with, and one of qt6.4.cpp and qt6.5_on.cpp, which answer
// the calls below with the work-rounds of their Qt. Only the view's Wayland surface calls them.
#pragma once

#include <cstdint>
#include <functional>

class QObject;
class QWidget;

// The view's own surface (a wl_surface* of the wl_display display) follows the scale that the
// compositor gives it, and changed runs whenever the view's buffers may then have another size
// at the same size of the view. Called for each new surface of the view; the top-level window's
// part is done once.
void WorkRoundTheViewsScale(QWidget* view, void* display, void* surface,
                            const std::function<void()>& changed);
// Before the view's surface goes: what WorkRoundTheViewsScale made on it goes first.
void StopWorkingRoundTheViewsScale(QWidget* view);

// Who shows the view's surface through a viewport at a fractional scale: nobody (the surface is
// drawn at a whole scale), Qt itself, or the work-round of a Qt that does not.
enum class ViewViewport : std::uint8_t { None, Qt, Own };
ViewViewport ViewportOf(QWidget* view);
// For ViewViewport::Own: the viewport's destination set to width x height pixels of the surface
// for the next commit; the compositor's preferred scale, 0 until it has said.
double ShowThroughTheViewsOwnViewport(QWidget* view, int width, int height);

// Calls stale whenever Qt has come to draw the top-level window at another scale than its
// output's, which a remake of its native windows mends: the watch, a child of the window, which
// stops when deleted; nullptr on a Qt that follows the output's scale itself.
QObject* WatchForAStaleScale(QWidget* window, const std::function<void()>& stale);
