// The view's own fractional scale and viewport for Qt 6.4: fractional_view.h says why and when it
// goes.
#include "app/platform/workarounds/fractional_view.h"

#include <QAbstractEventDispatcher>
#include <QWidget>

#include <wayland-client.h>

#include <cstring>
#include <utility>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"

namespace {

constexpr char Name[] = "orbitviewFractionalView";

// Does nothing, but has to exist: libwayland aborts when an event arrives whose listener entry is
// null.
void GlobalRemoved(void*, wl_registry*, uint32_t) {}

}  // namespace

FractionalView::FractionalView(QWidget* widget, wl_display* display, wl_surface* surface,
                               std::function<void()> changed)
    : QObject(widget), display_(display), changed_(std::move(changed)) {
    static constexpr wl_registry_listener RegistryListener = {Global, GlobalRemoved};
    static constexpr wp_fractional_scale_v1_listener ScaleListener = {PreferredScale};
    setObjectName(Name);
    // The queue is set on a wrapper, which leaves Qt's own display object alone; the registry made
    // from it, and what is bound from that registry, inherit the queue. Moved to the queue only
    // afterwards, the registry could have its first events land on Qt's queue.
    queue_ = wl_display_create_queue(display_);
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue_);
    registry_ = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    wl_registry_add_listener(registry_, &RegistryListener, this);
    // Blocks until the compositor has announced its globals, so that Global() has filled
    // viewporter_ and manager_, where they are offered, before the next line looks.
    wl_display_roundtrip_queue(display_, queue_);
    if (viewporter_ == nullptr || manager_ == nullptr) return;
    viewport_ = wp_viewporter_get_viewport(viewporter_, surface);
    scale_ = wp_fractional_scale_manager_v1_get_fractional_scale(manager_, surface);
    wp_fractional_scale_v1_add_listener(scale_, &ScaleListener, this);
    // Runs the handlers of events already read from the connection into this queue; it reads
    // nothing itself and so does not wait.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     this, [this] { wl_display_dispatch_queue_pending(display_, queue_); });
}

FractionalView::~FractionalView() {
    if (scale_ != nullptr) wp_fractional_scale_v1_destroy(scale_);
    if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
    if (manager_ != nullptr) wp_fractional_scale_manager_v1_destroy(manager_);
    if (viewporter_ != nullptr) wp_viewporter_destroy(viewporter_);
    wl_registry_destroy(registry_);
    // The queue goes last, after every proxy attached to it.
    wl_event_queue_destroy(queue_);
}

FractionalView* FractionalView::Of(QWidget* widget) {
    // The class has no Q_OBJECT, so qobject_cast cannot serve here; a widget without such a child
    // gives nullptr.
    return dynamic_cast<FractionalView*>(
        widget->findChild<QObject*>(QLatin1String(Name), Qt::FindDirectChildrenOnly));
}

void FractionalView::ShowAt(int width, int height) {
    // The stored destination starts at -1 by -1, so the first real size is always sent. viewport_
    // must exist, which Shown() tells.
    if (width == destination_[0] && height == destination_[1]) return;
    destination_[0] = width;
    destination_[1] = height;
    wp_viewport_set_destination(viewport_, width, height);
}

void FractionalView::Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                            uint32_t) {
    auto* self = static_cast<FractionalView*>(data);
    if (std::strcmp(interface, wp_viewporter_interface.name) == 0)
        self->viewporter_ = static_cast<wp_viewporter*>(
            wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0)
        self->manager_ = static_cast<wp_fractional_scale_manager_v1*>(
            wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
}

void FractionalView::PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t value) {
    auto* self = static_cast<FractionalView*>(data);
    const double preferred = value / 120.0;  // the protocol's fixed denominator
    // Equal event values give equal quotients (150 gives 1.25 each time), so an exact comparison
    // drops repeats; the first value passes, as preferred_ starts at 0.
    if (preferred == self->preferred_) return;
    self->preferred_ = preferred;
    // Not from within the dispatch: the new buffers are taken where a resize would be.
    QMetaObject::invokeMethod(self, self->changed_, Qt::QueuedConnection);
}
