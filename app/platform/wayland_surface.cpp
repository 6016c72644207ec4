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

#include <cmath>
#include <utility>

#include "app/platform/workarounds/workarounds.h"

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

WaylandViewBuffers ViewBuffersOf(QWidget* widget) {
    const double ratio = widget->devicePixelRatioF();
    WaylandViewBuffers buffers{qRound(widget->width() * ratio), qRound(widget->height() * ratio),
                               1};
    QWindow* window = widget->windowHandle();
    if (window == nullptr) return buffers;
    // Qt's own scaling (QT_SCALE_FACTOR) lies in the size of the surface already.
    const double qtScaling = QHighDpiScaling::factor(window);
    switch (ViewportOf(widget)) {
        case ViewViewport::Own: {
            const int width = qRound(widget->width() * qtScaling),
                      height = qRound(widget->height() * qtScaling);
            const double preferred = ShowThroughTheViewsOwnViewport(widget, width, height);
            // Until the compositor has said, the integer scale that Qt draws the window at.
            const double scale = preferred > 0 ? preferred : ratio / qtScaling;
            // Rounded half away from zero, as the compositor rounds the surface's size.
            return {static_cast<int>(std::lround(width * scale)),
                    static_cast<int>(std::lround(height * scale)), 1};
        }
        case ViewViewport::Qt: return buffers;
        case ViewViewport::None: break;
    }
    // Not the scale of a platform window: after a run-time change of its output's scale, Qt
    // 6.4 keeps drawing the top-level window at the old scale while the widgets report the new
    // device pixel ratio.
    const int scale = qRound(ratio / qtScaling);
    buffers.scale = scale > 0 ? scale : 1;
    return buffers;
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
