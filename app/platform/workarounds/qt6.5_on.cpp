// The work-rounds that Qt 6.5 and later need (seen on 6.8, Debian 13, and 6.11, Debian
// unstable). What Qt 6.4 needed besides (qt6.4.cpp) these do themselves: a viewport and the
// fractional scale for every window, and the output's new scale.
#include <QtWaylandClient/private/qwaylanddisplay_p.h>
#include <QtWaylandClient/private/qwaylandwindow_p.h>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "app/platform/workarounds/buffer_scale_guard.h"
#include "app/platform/workarounds/screen_change_scale.h"
#include "app/platform/workarounds/workarounds.h"

void WorkRoundTheViewsScale(QWidget* view, void* /*display*/, void* /*surface*/,
                            const std::function<void()>& /*changed*/) {
    // Qt tells of a new scale of the view's surface itself, with a resize.
    GuardBufferScaleOf(view->window());
    TakeTheNewScreensScale(view);
}

void StopWorkingRoundTheViewsScale(QWidget* /*view*/) {}

ViewViewport ViewportOf(QWidget* view) {
    // Qt shows every window through a viewport of its own where the compositor offers
    // fractional scales (its Wayland client's private classes are the only place that says).
    QWindow* window = view->windowHandle();
    auto* platform =
        window ? dynamic_cast<QtWaylandClient::QWaylandWindow*>(window->handle()) : nullptr;
    const bool qtShows = platform != nullptr && platform->display()->viewporter() != nullptr &&
                         platform->display()->fractionalScaleManager() != nullptr &&
                         QGuiApplication::highDpiScaleFactorRoundingPolicy() ==
                             Qt::HighDpiScaleFactorRoundingPolicy::PassThrough;
    return qtShows ? ViewViewport::Qt : ViewViewport::None;
}

double ShowThroughTheViewsOwnViewport(QWidget* /*view*/, int /*width*/, int /*height*/) {
    return 0;
}

QObject* WatchForAStaleScale(QWidget* /*window*/, const std::function<void()>& /*stale*/) {
    return nullptr;
}
