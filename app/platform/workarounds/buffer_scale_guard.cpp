// The buffers of a window taken at their old scale: buffer_scale_guard.h says why and when it
// goes.
#include "app/platform/workarounds/buffer_scale_guard.h"

#include <qpa/qplatformbackingstore.h>
#include <qpa/qplatformwindow.h>
#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QPaintDevice>
#include <QRegion>
#include <QWidget>
#include <QWindow>

namespace {

// Either way below the whole window is painted anew into the buffer, at the window's scale:
// - before a paint of the widgets (the top-level widget's update request, which update(),
//   repaint() and the window's frame all come through), it takes the buffer that the paint will
//   take, as the paint does;
// - in a paint that took one all the same (for an expose, or right after a resize), it sets the
//   scale for the widgets drawn after the top-level one.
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

}  // namespace

void GuardBufferScaleOf(QWidget* topLevel) {
    if (topLevel->property("orbitviewGuardsBufferScale").toBool()) return;
    topLevel->setProperty("orbitviewGuardsBufferScale", true);
    new BufferScaleGuard(topLevel);
}
