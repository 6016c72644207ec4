// The work-rounds that Qt 6.4 needs (Debian 12). Goes with Debian 12, with the files it calls.
#include "app/platform/workarounds/buffer_scale_guard.h"
#include "app/platform/workarounds/fractional_view.h"
#include "app/platform/workarounds/opaque_under_view.h"
#include "app/platform/workarounds/stale_scale_watch.h"
#include "app/platform/workarounds/workarounds.h"

#include <QWidget>

void WorkRoundTheViewsScale(QWidget* view, void* display, void* surface,
                            const std::function<void()>& changed) {
    // The object stays bound to the surface it was made with: for a new surface,
    // StopWorkingRoundTheViewsScale has to come first, or this leaves the old one in place.
    if (surface != nullptr && FractionalView::Of(view) == nullptr)
        new FractionalView(view, static_cast<wl_display*>(display),
                           static_cast<wl_surface*>(surface), changed);
    GuardBufferScaleOf(view->window());
    FillUnderOwnDrawnChildrenOf(view->window());
}

void StopWorkingRoundTheViewsScale(QWidget* view) { delete FractionalView::Of(view); }

ViewViewport ViewportOf(QWidget* view) {
    const FractionalView* own = FractionalView::Of(view);
    // The object exists even where the compositor lacks one of the protocols, so finding it does
    // not yet mean a viewport.
    return own != nullptr && own->Shown() ? ViewViewport::Own : ViewViewport::None;
}

// A result of 0 means either no viewport or a compositor that has not named a scale yet; in the
// second case the size is passed on all the same.
double ShowThroughTheViewsOwnViewport(QWidget* view, int width, int height) {
    FractionalView* own = FractionalView::Of(view);
    if (own == nullptr || !own->Shown()) return 0;
    own->ShowAt(width, height);
    return own->Preferred();
}

QObject* WatchForAStaleScale(QWidget* window, const std::function<void()>& stale) {
    return WatchForAStaleScaleOfQt64(window, stale);
}
