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
