// The view's surface on its own wl_surface, a subsurface of the window's: Qt's wayland platform
// destroys it when it hides or remakes the panel's native window and makes a new one when it
// shows or makes the window again; what was made on the old one goes before it, and is made on
// the new one when it comes. docs/wayland.md tells what each compositor does.
#include <QPointer>
#include <QWidget>

#include <cmath>

#include "app/platform/wayland_surface.h"
#include "app/platform/workarounds/workarounds.h"
#include "app/toolkit/controls.h"
#include "app/toolkit/form.h"
#include "app/view/native_view_surfaces.h"
#include "render/surface.h"

namespace {

class WaylandViewSurface final : public ViewSurface {
public:
    WaylandViewSurface(TPanel* panel, const WaylandSurface& wayland) : panel_(panel) {
        FollowTheScale();
        const ViewBuffers buffers = Buffers();
        dc_ = GetWaylandDC(wayland.display, wayland.surface, buffers.width, buffers.height,
                           buffers.scale);
        const auto gone = [this] { LetGo(); };
        const auto came = [this] { Came(); };
        FollowNativeSurface(panel, gone, came);
        staleScaleWatch_ = WatchForAStaleScale(panel->window(), [this] { Remake(); });
    }
    ~WaylandViewSurface() override {
        StopFollowingNativeSurface(panel_);
        delete staleScaleWatch_;
        StopWorkingRoundTheViewsScale(panel_);
    }
    WaylandViewSurface(const WaylandViewSurface&) = delete;
    WaylandViewSurface& operator=(const WaylandViewSurface&) = delete;

private:
    // Where the surface is shown through a viewport at a fractional scale (Qt's own, or the
    // one that the work-rounds give it), the panel's size times the compositor's preferred
    // scale, rounded, at buffer scale 1; otherwise the panel's size times its device pixel
    // ratio less Qt's own scaling, at that integer scale.
    ViewBuffers Buffers() const override {
        ViewBuffers buffers = DevicePixelsOf(panel_);
        if (panel_->windowHandle() == nullptr) return buffers;
        const double ratio = panel_->devicePixelRatioF(), qtScaling = QtScalingOf(panel_);
        switch (ViewportOf(panel_)) {
            case ViewViewport::Own: {
                const int width = qRound(panel_->width() * qtScaling),
                          height = qRound(panel_->height() * qtScaling);
                const double preferred = ShowThroughTheViewsOwnViewport(panel_, width, height);
                // Until the compositor has said, the integer scale that Qt draws the window at.
                const double scale = preferred > 0 ? preferred : ratio / qtScaling;
                // Rounded half away from zero, as the compositor rounds the surface's size.
                return {static_cast<int>(std::lround(width * scale)),
                        static_cast<int>(std::lround(height * scale)), 1};
            }
            case ViewViewport::Qt: return buffers;
            case ViewViewport::None: break;
        }
        // Not the scale of a platform window: after a run-time change of its output's scale,
        // Qt 6.4 keeps drawing the top-level window at the old scale while the widgets report
        // the new device pixel ratio.
        const int scale = qRound(ratio / qtScaling);
        buffers.scale = scale > 0 ? scale : 1;
        return buffers;
    }

    // A new scale of the view's surface is a new size in device pixels.
    void FollowTheScale() {
        TPanel* panel = panel_;
        const WaylandSurface wayland = WaylandSurfaceOf(panel);
        WorkRoundTheViewsScale(panel, wayland.display, wayland.surface,
                               [panel] { emit panel->OnResize(panel); });
    }

    // Before the panel's surface goes.
    void LetGo() {
        DetachSurface(dc_);
        StopWorkingRoundTheViewsScale(panel_);
    }

    // Once the panel may have a new surface.
    void Came() {
        const WaylandSurface wayland = WaylandSurfaceOf(panel_);
        if (wayland.surface == nullptr || dc_ == nullptr) return;
        FollowTheScale();
        const ViewBuffers buffers = Buffers();
        if (AttachSurface(dc_, wayland.surface, buffers.width, buffers.height, buffers.scale))
            emit panel_->OnResize(panel_);
    }

    // The window's native windows made anew where the toolkit goes on drawing them at another
    // scale than their output's; the view goes on drawing on its new surface.
    void Remake() {
        LetGo();
        if (auto* form = qobject_cast<TForm*>(panel_->window())) form->RemakeNativeWindow();
        panel_->Handle();  // the panel's new native window, watched as the old one was
        Came();
    }

    TPanel* panel_;
    QPointer<QObject> staleScaleWatch_;
};

}  // namespace

std::unique_ptr<ViewSurface> MakeWaylandViewSurface(TPanel* panel, const WaylandSurface& wayland) {
    return std::make_unique<WaylandViewSurface>(panel, wayland);
}
