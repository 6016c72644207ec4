// The view's surface on each kind of native window, for ViewSurface::Of alone.
#pragma once

#include <memory>

#include "app/platform/wayland_surface.h"
#include "app/view/view_surface.h"

// On the panel's own X11 window (X11, XWayland).
std::unique_ptr<ViewSurface> MakeX11ViewSurface(TPanel* panel, unsigned long window);
// On the panel's own wl_surface (Qt's wayland platform).
std::unique_ptr<ViewSurface> MakeWaylandViewSurface(TPanel* panel, const WaylandSurface& wayland);
