// The view panel's drawing surface for the panel's whole life: made on the panel's native window
// at the start, kept on it while the window system takes the native window away and makes it
// anew (a hide, a remake), resized and rescaled on what the window says. One implementation for
// each kind of native window (x11_view_surface.cpp, wayland_view_surface.cpp), chosen once, when
// it is made. Whenever the view is to be drawn anew at other buffers (a new scale, a new surface),
// the panel tells it with its OnResize, as for a new size.
#pragma once

#include <memory>

#include "orbit/scene_state.h"

class QWidget;
class TPanel;

// The view's buffers: their size in device pixels and the scale they are drawn at (device pixels
// per pixel of the native window; 1 where the window has no scale of its own or a viewport shows
// them).
struct ViewBuffers {
    int width = 0, height = 0;
    int scale = 1;
};

// The widget's size in device pixels, at scale 1: the buffers of an X11 window.
ViewBuffers DevicePixelsOf(const QWidget* widget);

class ViewSurface {
public:
    // The panel's native window made (where it has none yet) and its surface taken, on the
    // window system that the program runs on.
    static std::unique_ptr<ViewSurface> Of(TPanel* panel);
    virtual ~ViewSurface() = default;
    ViewSurface(const ViewSurface&) = delete;
    ViewSurface& operator=(const ViewSurface&) = delete;

    // The drawing surface (GetDC's), for the set-up and the frames; the teardown gives it back
    // (ReleaseDC), after which this is to go as well.
    PanelDCHandle DC() const { return dc_; }
    // The surface's buffers take the panel's present size and scale from the next frame on;
    // those buffers, for the viewport.
    ViewBuffers Resize();

protected:
    ViewSurface() = default;
    // The buffers at the panel's present size.
    virtual ViewBuffers Buffers() const = 0;

    PanelDCHandle dc_ = nullptr;
};
