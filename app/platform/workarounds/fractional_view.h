// Qt 6.4 draws a window at the next whole scale above a fractional one and leaves the
// compositor to shrink it: it binds neither wp_fractional_scale_v1 nor wp_viewporter. The view's
// own surface binds both itself here, so that it is drawn at the output's real device pixels
// (1.25 and 1.5 times its size) and shown one buffer pixel to one screen pixel.
// Qt versions: before 6.5 (Debian 12), the only ones it is built for; Qt 6.5 and later bind both
// for every window themselves, and a second viewport on the same surface would be a protocol
// error.
// Shown by: KWinFractionalScale.ShowsTheViewDrawnAtTheOutputsDevicePixels and
// MutterFractionalScale.NothingOfTheDesktopShowsBesideTheView (Debian 12).
// Goes with Debian 12.
#pragma once

#include <QObject>

#include <functional>

class QWidget;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_surface;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct wp_viewporter;

// A widget's own surface shown through a viewport of its own at the scale that the compositor
// prefers for it. Its Wayland objects live on an event queue of their own on Qt's connection,
// dispatched whenever the event loop is about to wait (a frame's timer wakes it every few
// milliseconds).
class FractionalView : public QObject {
public:
    // On the widget's surface, as a child of the widget; changed runs, from the event loop,
    // whenever the compositor prefers another scale.
    FractionalView(QWidget* widget, wl_display* display, wl_surface* surface,
                   std::function<void()> changed);
    ~FractionalView() override;
    FractionalView(const FractionalView&) = delete;
    FractionalView& operator=(const FractionalView&) = delete;

    // The widget's, where it has one.
    static FractionalView* Of(QWidget* widget);

    // Whether the compositor offers both protocols, and the surface has its viewport.
    bool Shown() const { return viewport_ != nullptr; }
    // The compositor's preferred scale; 0 until it has said.
    double Preferred() const { return preferred_; }
    // The viewport's destination, for the next commit, where it is a new one.
    void ShowAt(int width, int height);

private:
    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version);
    static void PreferredScale(void* data, wp_fractional_scale_v1* scale, uint32_t value);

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
