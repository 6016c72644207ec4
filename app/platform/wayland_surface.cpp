// Qt gives a window's Wayland objects only through its platform native interface, and its own
// scaling (QT_SCALE_FACTOR) only through QHighDpiScaling, both private APIs of Qt's Gui module
// (Debian: qt6-base-private-dev) on every Qt version the program is built with.
#include "app/platform/wayland_surface.h"

#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qplatformnativeinterface.h>
#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <utility>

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

double QtScalingOf(QWidget* widget) {
    QWindow* window = widget->windowHandle();
    return window != nullptr ? QHighDpiScaling::factor(window) : 1.0;
}

namespace {

// Watches a widget's native window, and the next one when Qt makes the window anew (the widget
// gets WinIdChange then), for the moments that Qt's wayland platform destroys or makes the
// window's wl_surface. QWindow tells of a hide (visibleChanged) before its platform window hides,
// and of its destruction (SurfaceAboutToBeDestroyed) before that.
class NativeSurfaceWatch : public QObject {
public:
    NativeSurfaceWatch(QWidget* widget, std::function<void()> gone, std::function<void()> came)
        : QObject(widget), widget_(widget), gone_(std::move(gone)), came_(std::move(came)) {
        setObjectName(Name);
        widget->installEventFilter(this);
        Watch(widget->windowHandle());
    }

    static constexpr char Name[] = "orbitviewNativeSurfaceWatch";

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::WinIdChange) {
            Watch(widget_->windowHandle());
            if (window_ != nullptr) CameLater();
        } else if (watched == window_ && event->type() == QEvent::PlatformSurface &&
                   static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                       QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
            gone_();
        }
        return false;
    }

private:
    void Watch(QWindow* window) {
        if (window == window_) return;
        if (window_ != nullptr) {
            window_->removeEventFilter(this);
            window_->disconnect(this);
        }
        window_ = window;
        if (window == nullptr) return;
        window->installEventFilter(this);
        QObject::connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
            if (visible)
                CameLater();  // Qt makes the new surface after it has told of the show
            else
                gone_();
        });
    }
    void CameLater() { QMetaObject::invokeMethod(this, came_, Qt::QueuedConnection); }

    QWidget* widget_;
    QPointer<QWindow> window_;
    std::function<void()> gone_, came_;
};

}  // namespace

void FollowNativeSurface(QWidget* widget, std::function<void()> gone, std::function<void()> came) {
    new NativeSurfaceWatch(widget, std::move(gone), std::move(came));
}

void StopFollowingNativeSurface(QWidget* widget) {
    delete widget->findChild<QObject*>(QLatin1String(NativeSurfaceWatch::Name),
                                       Qt::FindDirectChildrenOnly);
}
