// Qt 6.4 gives the Wayland objects only through its platform native interface, a private API
// of Qt: this file is the one place that uses it.
#include "app/wayland_surface.h"

#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qplatformnativeinterface.h>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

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
