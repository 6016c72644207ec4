/*
 * Chooses the panel's surface by whether a Wayland surface is found, and passes each
 * implementation's Buffers() on to the drawing surface when resizing.
 */
#include "app/view/view_surface.h"

#include <QWidget>

#include "app/platform/wayland_surface.h"
#include "app/toolkit/controls.h"
#include "app/view/native_view_surfaces.h"
#include "render/surface.h"

std::unique_ptr<ViewSurface> ViewSurface::Of(TPanel* panel) {
    // Taken first because WaylandSurfaceOf finds nothing before the native window exists, and the
    // X11 surface would be chosen.
    const unsigned long window = panel->Handle();
    if (const WaylandSurface wayland = WaylandSurfaceOf(panel); wayland.surface != nullptr)
        return MakeWaylandViewSurface(panel, wayland);
    return MakeX11ViewSurface(panel, window);
}

ViewBuffers DevicePixelsOf(const QWidget* widget) {
    const double ratio = widget->devicePixelRatioF();
    // A width of 101 at ratio 1.5 is 151.5, rounded to 152.
    return {qRound(widget->width() * ratio), qRound(widget->height() * ratio), 1};
}

ViewBuffers ViewSurface::Resize() {
    const ViewBuffers buffers = Buffers();
    ResizeDC(dc_, buffers.width, buffers.height, buffers.scale);
    return buffers;
}
