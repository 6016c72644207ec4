// A window drawn at a stale scale, for Qt 6.4: stale_scale_watch.h says why and when it goes.
#include "app/platform/workarounds/stale_scale_watch.h"

#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>
#include <QAbstractEventDispatcher>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace {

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

}  // namespace

QObject* WatchForAStaleScaleOfQt64(QWidget* window, std::function<void()> stale) {
    return new StaleScaleWatch(window, std::move(stale));
}
