// The window's buffer opaque under the view, for Qt 6.4: opaque_under_view.h says why and when it
// goes.
#include "app/platform/workarounds/opaque_under_view.h"

#include <qpa/qplatformbackingstore.h>
#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QPaintDevice>
#include <QWidget>

#include <algorithm>

namespace {

// A fresh buffer comes with a paint of the whole window (its first one, a resize, a change of
// scale): it is filled in the top-level widget's paint where it is not black already, after
// which Qt carries it over into every buffer that takes its place.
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

}  // namespace

void FillUnderOwnDrawnChildrenOf(QWidget* topLevel) {
    if (topLevel->property("orbitviewFillsUnderTheView").toBool()) return;
    topLevel->setProperty("orbitviewFillsUnderTheView", true);
    new OpaqueUnderOwnDrawnChildren(topLevel);
}
