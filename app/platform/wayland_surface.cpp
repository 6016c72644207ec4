// Qt 6.4 gives the Wayland objects only through its platform native interface, a private API
// of Qt, and Qt 6.8's windows take their scale anew only through its Wayland client's private
// classes: this file is the one place that uses either (the window buffers' scale, below, is
// set through Qt's platform interface as well).
#include "app/platform/wayland_surface.h"

#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qplatformbackingstore.h>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>
#include <QAbstractEventDispatcher>
#include <QBackingStore>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QRegion>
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

#include <algorithm>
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
// Qt (6.4 and 6.8) keeps a window's shared-memory buffers across a change of its scale: one
// that the compositor still holds when the scale changes outlives it, and is taken again, by its
// size in device pixels alone, once the compositor gives it back. A window that fills its output
// has the same size in device pixels at every scale (800 x 600 device pixels are 800 x 600 at
// scale 1 and 400 x 300 at scale 2): the window's widgets are then drawn into that buffer at its
// old ratio, off its edge or doubled (at 2 for 1, the control panel below the view lies outside
// it and the strip above the view is twice its height), and the compositor shows that picture
// until the next paint. This gives such a buffer the window's scale the first time a paint
// takes it:
// - before a paint of the widgets (the top-level widget's update request, which update(),
//   repaint() and the window's frame all come through), it takes the buffer that the paint will
//   take, as the paint does;
// - in a paint that took one all the same (for an expose, or right after a resize), it sets the
//   scale for the widgets drawn after the top-level one.
// Either way the whole window is painted anew into it, at the window's scale. A Qt that gives
// such buffers up itself never yields one here.
class BufferScaleGuard : public QObject {
public:
    explicit BufferScaleGuard(QWidget* topLevel) : QObject(topLevel), topLevel_(topLevel) {
        topLevel->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest) TakeBuffer();
        // Painted anew after this paint.
        if (event->type() == QEvent::Paint && SetScaleOfBuffer())
            QMetaObject::invokeMethod(
                topLevel_, [topLevel = topLevel_] { topLevel->update(); }, Qt::QueuedConnection);
        return false;
    }

private:
    QPlatformBackingStore* Store() const {
        QBackingStore* store = topLevel_->backingStore();
        return store != nullptr ? store->handle() : nullptr;
    }
    void TakeBuffer() {
        QBackingStore* store = topLevel_->backingStore();
        // With a new size pending, the paint takes a buffer of that size: the one in the
        // paint is seen to then.
        if (store == nullptr || store->size() != topLevel_->size() || store->size().isEmpty() ||
            !topLevel_->isVisible() || !topLevel_->updatesEnabled())
            return;
        // Taking one copies what the last one had painted into it.
        store->handle()->beginPaint(QRegion());
        const bool anew = SetScaleOfBuffer();
        store->handle()->endPaint();
        // Painted anew in the paint that follows.
        if (anew) topLevel_->update();
    }
    // Where the buffer that the paint takes has not the window's scale, gives it that one; true
    // then: the whole window is to be painted anew into it, as what it holds was drawn, or
    // copied into it, at its old one.
    bool SetScaleOfBuffer() {
        QPlatformBackingStore* store = Store();
        QWindow* window = topLevel_->windowHandle();
        QPaintDevice* buffer = store != nullptr ? store->paintDevice() : nullptr;
        if (window == nullptr || window->handle() == nullptr || buffer == nullptr ||
            buffer->devType() != QInternal::Image)
            return false;
        auto* image = static_cast<QImage*>(buffer);
        const qreal scale = window->handle()->devicePixelRatio();
        if (qFuzzyCompare(image->devicePixelRatio(), scale)) return false;
        image->setDevicePixelRatio(scale);
        return true;
    }

    QWidget* topLevel_;
};

#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
// The window's own surface holds nothing where a child draws on a surface of its own (the view):
// the widgets are not painted there and a fresh buffer is transparent, which the child's
// surface above covers exactly at a whole scale. Where the compositor shrinks or magnifies the
// window by a fraction (mutter's framebuffer scaling draws it at the next whole scale and
// shrinks it), it smooths each surface's edge with the pixels beside it: the transparent ones
// under the view let the desktop show through along the view's sides. This makes the window's
// buffer opaque black there, the view's own clearing colour, so that the smoothed edge is the
// frame beside the view blended with black. A fresh buffer comes with a paint of the whole
// window (its first one, a resize, a change of scale): it is filled in the top-level widget's
// paint where it is not black already, after which Qt carries it over into every buffer that
// takes its place.
class OpaqueUnderOwnDrawnChildren : public QObject {
public:
    explicit OpaqueUnderOwnDrawnChildren(QWidget* topLevel)
        : QObject(topLevel), topLevel_(topLevel) {
        topLevel->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) Fill();
        return false;
    }

private:
    void Fill() const {
        QBackingStore* store = topLevel_->backingStore();
        QPaintDevice* device = store != nullptr ? store->handle()->paintDevice() : nullptr;
        if (device == nullptr || device->devType() != QInternal::Image) return;
        auto* image = static_cast<QImage*>(device);
        if (image->format() != QImage::Format_ARGB32_Premultiplied) return;
        const qreal ratio = image->devicePixelRatio();
        const QRect bounds = image->rect();
        for (QWidget* child : topLevel_->findChildren<QWidget*>()) {
            if (!child->testAttribute(Qt::WA_PaintOnScreen) || !child->isVisible()) continue;
            const QRect logical(child->mapTo(topLevel_, QPoint(0, 0)), child->size());
            const QRect rect =
                QRect(QPoint(qRound(logical.left() * ratio), qRound(logical.top() * ratio)),
                      QPoint(qRound((logical.right() + 1) * ratio) - 1,
                             qRound((logical.bottom() + 1) * ratio) - 1)) &
                bounds;
            if (rect.isEmpty() || FilledAlready(*image, rect)) continue;
            // Written in place: scanLine() would detach the image from the buffer it wraps
            // wherever anything else holds it.
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(const_cast<uchar*>(image->constScanLine(y)));
                std::fill(line + rect.left(), line + rect.right() + 1, qRgba(0, 0, 0, 255));
            }
        }
    }

    // A buffer that Qt carried the fill into is black at the rectangle's corners; a fresh one
    // is transparent there. The labels' paints at every tick then cost four reads.
    static bool FilledAlready(const QImage& image, const QRect& rect) {
        const QRgb black = qRgba(0, 0, 0, 255);
        for (const QPoint& p :
             {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()})
            if (image.pixel(p) != black) return false;
        return true;
    }

    QWidget* topLevel_;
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
    if (QWidget* topLevel = widget->window();
        !topLevel->property("orbitviewGuardsBufferScale").toBool()) {
        topLevel->setProperty("orbitviewGuardsBufferScale", true);
        new BufferScaleGuard(topLevel);
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
        // Qt 6.8 draws fractional scales itself; there the fill kept a paint after a change of
        // scale from coming under sway (2 of 10 runs of the sway test).
        new OpaqueUnderOwnDrawnChildren(topLevel);
#endif
    }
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
    if (OnWayland()) new NativeSurfaceWatch(widget, std::move(gone), std::move(came));
}

void StopFollowingNativeSurface(QWidget* widget) {
    delete widget->findChild<QObject*>(QLatin1String(NativeSurfaceWatch::Name),
                                       Qt::FindDirectChildrenOnly);
}

void WatchForAStaleScale(QWidget* window, const std::function<void()>& stale) {
    if (!OnWayland()) return;
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    new StaleScaleWatch(window, stale);
#else
    (void)window;
    (void)stale;
#endif
}
