// The view's surface on its own X11 window, which lives as long as the panel: a hidden native
// child is unmapped and keeps its surface.
#include <QGuiApplication>

#include "app/toolkit/controls.h"
#include "app/view/native_view_surfaces.h"
#include "render/driver_start.h"
#include "render/surface.h"

namespace {

void* XDisplay() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? static_cast<void*>(x11->display()) : nullptr;
}

class X11ViewSurface final : public ViewSurface {
public:
    X11ViewSurface(TPanel* panel, unsigned long window) : panel_(panel) {
        dc_ = GetDC(RenderingXDisplay(XDisplay()), window);
    }

private:
    ViewBuffers Buffers() const override { return DevicePixelsOf(panel_); }

    TPanel* panel_;
};

}  // namespace

std::unique_ptr<ViewSurface> MakeX11ViewSurface(TPanel* panel, unsigned long window) {
    return std::make_unique<X11ViewSurface>(panel, window);
}
