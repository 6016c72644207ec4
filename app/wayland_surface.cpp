// Qt 6.4 gives the Wayland objects only through its platform native interface, a private API
// of Qt, and Qt 6.8's windows take their scale anew only through its Wayland client's private
// classes: this file is the one place that uses either.
#include "app/wayland_surface.h"

#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>
#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#ifdef ORBITVIEW_QT_WAYLAND_CLIENT_PRIVATE
#include <QtWaylandClient/private/qwaylanddisplay_p.h>
#include <QtWaylandClient/private/qwaylandsurface_p.h>
#include <QtWaylandClient/private/qwaylandwindow_p.h>
#endif

#include <wayland-client.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"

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

namespace {

bool OnWayland() { return QGuiApplication::platformName() == QLatin1String("wayland"); }

// A widget's own surface shown through a viewport of its own at the scale that the compositor
// prefers for it (wp_fractional_scale_v1), for a Qt that does neither itself. Its Wayland
// objects live on an event queue of their own on Qt's connection, dispatched whenever the
// event loop is about to wait (a frame's timer wakes it every few milliseconds).
class FractionalView : public QObject {
public:
    FractionalView(QWidget* widget, wl_display* display, wl_surface* surface,
                   std::function<void()> changed)
        : QObject(widget), display_(display), changed_(std::move(changed)) {
        setObjectName(Name);
        queue_ = wl_display_create_queue(display_);
        auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue_);
        registry_ = wl_display_get_registry(wrapped);
        wl_proxy_wrapper_destroy(wrapped);
        wl_registry_add_listener(registry_, &RegistryListener, this);
        wl_display_roundtrip_queue(display_, queue_);
        if (viewporter_ == nullptr || manager_ == nullptr) return;
        viewport_ = wp_viewporter_get_viewport(viewporter_, surface);
        scale_ = wp_fractional_scale_manager_v1_get_fractional_scale(manager_, surface);
        wp_fractional_scale_v1_add_listener(scale_, &ScaleListener, this);
        QObject::connect(QAbstractEventDispatcher::instance(),
                         &QAbstractEventDispatcher::aboutToBlock, this,
                         [this] { wl_display_dispatch_queue_pending(display_, queue_); });
    }
    ~FractionalView() override {
        if (scale_ != nullptr) wp_fractional_scale_v1_destroy(scale_);
        if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
        if (manager_ != nullptr) wp_fractional_scale_manager_v1_destroy(manager_);
        if (viewporter_ != nullptr) wp_viewporter_destroy(viewporter_);
        wl_registry_destroy(registry_);
        wl_event_queue_destroy(queue_);
    }
    FractionalView(const FractionalView&) = delete;
    FractionalView& operator=(const FractionalView&) = delete;

    static constexpr char Name[] = "orbitviewFractionalView";
    // The widget's, where it has one.
    static FractionalView* Of(QWidget* widget) {
        return dynamic_cast<FractionalView*>(
            widget->findChild<QObject*>(QLatin1String(Name), Qt::FindDirectChildrenOnly));
    }

    bool Shown() const { return viewport_ != nullptr; }
    // The compositor's preferred scale; 0 until it has said.
    double Preferred() const { return preferred_; }
    // The viewport's destination, for the next commit, where it is a new one.
    void ShowAt(int width, int height) {
        if (width == destination_[0] && height == destination_[1]) return;
        destination_[0] = width;
        destination_[1] = height;
        wp_viewport_set_destination(viewport_, width, height);
    }

private:
    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t) {
        auto* self = static_cast<FractionalView*>(data);
        if (std::strcmp(interface, wp_viewporter_interface.name) == 0)
            self->viewporter_ = static_cast<wp_viewporter*>(
                wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
        else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0)
            self->manager_ = static_cast<wp_fractional_scale_manager_v1*>(
                wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
    }
    static void GlobalRemoved(void*, wl_registry*, uint32_t) {}
    static void PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
        auto* self = static_cast<FractionalView*>(data);
        const double preferred = scale / 120.0;  // the protocol's fixed denominator
        if (preferred == self->preferred_) return;
        self->preferred_ = preferred;
        // Not from within the dispatch: the new buffers are taken where a resize would be.
        QMetaObject::invokeMethod(self, self->changed_, Qt::QueuedConnection);
    }
    static constexpr wl_registry_listener RegistryListener = {Global, GlobalRemoved};
    static constexpr wp_fractional_scale_v1_listener ScaleListener = {PreferredScale};

    wl_display* display_;
    std::function<void()> changed_;
    wl_event_queue* queue_ = nullptr;
    wl_registry* registry_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    wp_fractional_scale_manager_v1* manager_ = nullptr;
    wp_viewport* viewport_ = nullptr;
    wp_fractional_scale_v1* scale_ = nullptr;
    double preferred_ = 0;
    int destination_[2] = {-1, -1};
};

// Whether Qt shows the widget's own surface through a viewport of its own (Qt 6.8 does so for
// every window where the compositor offers fractional scales).
bool QtShowsThroughAViewport(QWidget* widget) {
#ifdef ORBITVIEW_QT_WAYLAND_CLIENT_PRIVATE
    QWindow* window = widget->windowHandle();
    auto* platform =
        window ? dynamic_cast<QtWaylandClient::QWaylandWindow*>(window->handle()) : nullptr;
    return platform != nullptr && platform->display()->viewporter() != nullptr &&
           platform->display()->fractionalScaleManager() != nullptr &&
           QGuiApplication::highDpiScaleFactorRoundingPolicy() ==
               Qt::HighDpiScaleFactorRoundingPolicy::PassThrough;
#else
    (void)widget;
    return false;
#endif
}

#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
// Looks, each time the event loop is about to wait (after the compositor's events of the pass
// are taken in), whether the window's output has another scale than the one Qt draws the
// window at, and calls stale where it still has once Qt's own queued news of the pass (a move
// to another output, which changes both) have been delivered too.
class StaleScaleWatch : public QObject {
public:
    StaleScaleWatch(QWidget* window, std::function<void()> stale)
        : QObject(window), window_(window), stale_(std::move(stale)) {
        QObject::connect(QAbstractEventDispatcher::instance(),
                         &QAbstractEventDispatcher::aboutToBlock, this, [this] {
                             if (queued_ || !Stale()) return;
                             queued_ = true;
                             QTimer::singleShot(0, this, [this] {
                                 queued_ = false;
                                 if (Stale()) stale_();
                             });
                         });
    }

private:
    // The native window's ratio is the scale that Qt draws it at; its screen's, its output's.
    bool Stale() const {
        QWindow* handle = window_->windowHandle();
        QPlatformWindow* platform = handle != nullptr ? handle->handle() : nullptr;
        QScreen* screen = handle != nullptr ? handle->screen() : nullptr;
        return window_->isVisible() && platform != nullptr && screen != nullptr &&
               screen->handle() != nullptr &&
               platform->devicePixelRatio() != screen->handle()->devicePixelRatio();
    }

    QWidget* window_;
    std::function<void()> stale_;
    bool queued_ = false;
};
#endif

}  // namespace

WaylandViewBuffers ViewBuffersOf(QWidget* widget) {
    const double ratio = widget->devicePixelRatioF();
    WaylandViewBuffers buffers{qRound(widget->width() * ratio), qRound(widget->height() * ratio),
                               1};
    QWindow* window = widget->windowHandle();
    if (!OnWayland() || window == nullptr) return buffers;
    // Qt's own scaling (QT_SCALE_FACTOR) lies in the size of the surface already.
    const double qtScaling = QHighDpiScaling::factor(window);
    if (FractionalView* view = FractionalView::Of(widget); view != nullptr && view->Shown()) {
        const int width = qRound(widget->width() * qtScaling),
                  height = qRound(widget->height() * qtScaling);
        // Until the compositor has said, the integer scale that Qt draws the window at.
        const double scale = view->Preferred() > 0 ? view->Preferred() : ratio / qtScaling;
        view->ShowAt(width, height);
        // Rounded half away from zero, as the compositor rounds the surface's size.
        return {static_cast<int>(std::lround(width * scale)),
                static_cast<int>(std::lround(height * scale)), 1};
    }
    if (QtShowsThroughAViewport(widget)) return buffers;
    // Not the scale of a platform window: after a run-time change of its output's scale, Qt
    // 6.4 keeps drawing the top-level window at the old scale while the widgets report the new
    // device pixel ratio.
    const int scale = qRound(ratio / qtScaling);
    buffers.scale = scale > 0 ? scale : 1;
    return buffers;
}

void FollowOutputScale(QWidget* widget, const std::function<void()>& changed) {
    if (!OnWayland()) return;
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    // Qt 6.5 and later bind the fractional scale and a viewport for every window themselves;
    // a second one on the same surface would be a protocol error.
    if (const WaylandSurface wayland = WaylandSurfaceOf(widget);
        wayland.surface != nullptr && FractionalView::Of(widget) == nullptr)
        new FractionalView(widget, static_cast<wl_display*>(wayland.display),
                           static_cast<wl_surface*>(wayland.surface), changed);
#endif
#ifdef ORBITVIEW_QT_WAYLAND_CLIENT_PRIVATE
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
#endif
    (void)changed;
}

void StopFollowingOutputScale(QWidget* widget) { delete FractionalView::Of(widget); }

void WatchForAStaleScale(QWidget* window, const std::function<void()>& stale) {
    if (!OnWayland()) return;
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    new StaleScaleWatch(window, stale);
#else
    (void)window;
    (void)stale;
#endif
}
