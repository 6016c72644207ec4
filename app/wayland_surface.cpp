// Qt 6.4 gives the Wayland objects only through its platform native interface, a private API
// of Qt: this file is the one place that uses it.
#include "app/wayland_surface.h"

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
