// A window moved to another output takes that output's scale, for Qt 6.5 on:
// screen_change_scale.h says why and when it goes.
#include "app/platform/workarounds/screen_change_scale.h"

#include <QtWaylandClient/private/qwaylandsurface_p.h>
#include <QtWaylandClient/private/qwaylandwindow_p.h>
#include <QWidget>
#include <QWindow>

void TakeTheNewScreensScale(QWidget* widget) {
    for (QWindow* window : {widget->windowHandle(), widget->window()->windowHandle()}) {
        if (window == nullptr || window->property("orbitviewFollowsOutputScale").toBool()) continue;
        window->setProperty("orbitviewFollowsOutputScale", true);
        // By the time Qt tells of the new screen, the window's screen is the one the
        // compositor entered its surface on: the window's own update of its scale, run now,
        // takes that screen's scale (or the compositor's preferred one where it sends one),
        // and where it is a new one, Qt draws the window anew at it.
        QObject::connect(window, &QWindow::screenChanged, window, [window] {
            auto* platform = dynamic_cast<QtWaylandClient::QWaylandWindow*>(window->handle());
            QObject* surface = platform != nullptr ? platform->waylandSurface() : nullptr;
            // The signal by its name: Qt exports no function of the surface's class.
            if (surface != nullptr)
                QMetaObject::invokeMethod(surface, "preferredBufferScaleChanged");
        });
    }
}
