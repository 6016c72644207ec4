// Qt 6.4 gives the Wayland objects only through its platform native interface, a private API
// of Qt, and Qt 6.8's windows take their scale anew only through its Wayland client's private
// classes: this file is the one place that uses either.
#include "app/wayland_surface.h"

#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qplatformnativeinterface.h>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#ifdef ORBITVIEW_QT_WAYLAND_CLIENT_PRIVATE
#include <QtWaylandClient/private/qwaylandsurface_p.h>
#include <QtWaylandClient/private/qwaylandwindow_p.h>
#endif

WaylandSurface WaylandSurfaceOf(QWidget* widget) {
    WaylandSurface found;
    if (QGuiApplication::platformName() != QLatin1String("wayland")) return found;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QWindow* window = widget->windowHandle();
    if (native == nullptr || window == nullptr) return found;
    found.display = native->nativeResourceForIntegration("wl_display");
    found.surface = native->nativeResourceForWindow("surface", window);
    if (found.display == nullptr || found.surface == nullptr) found = {};
    return found;
}

int WaylandBufferScale(QWidget* widget) {
    if (QGuiApplication::platformName() != QLatin1String("wayland")) return 1;
    // The widget's device pixel ratio less Qt's own scaling (QT_SCALE_FACTOR), which lies in
    // the size of the surface already. Not the scale of a platform window: after a run-time
    // change of its output's scale, Qt 6.4 keeps drawing the top-level window at the old
    // scale while the widgets report the new device pixel ratio.
    QWindow* window = widget->windowHandle();
    if (window == nullptr) return 1;
    const int scale = qRound(widget->devicePixelRatioF() / QHighDpiScaling::factor(window));
    return scale > 0 ? scale : 1;
}

void FollowOutputScale(QWidget* widget) {
#ifdef ORBITVIEW_QT_WAYLAND_CLIENT_PRIVATE
    if (QGuiApplication::platformName() != QLatin1String("wayland")) return;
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
#else
    (void)widget;
#endif
}
