// The Qt floor of the viewer's start: its window, labels and buttons in their fonts (see
// qt_window.h) as a plain Qt Widgets program, without GL. Its first frame is its first paint:
// the moment the window's first backing-store flush has gone out, which it tells the swap
// counter. It runs until its window is closed.
//
//   orbitview_qt_floor
#include <QApplication>
#include <QMetaObject>
#include <QPaintEvent>
#include <QWidget>

#include "bench/qt_window.h"

namespace {

class FloorWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        // Queued: it runs once this paint has been flushed to the window.
        if (!painted_) QMetaObject::invokeMethod(this, &MarkFrameShown, Qt::QueuedConnection);
        painted_ = true;
    }

private:
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    AddWindowFonts();
    FloorWindow window;
    BuildStoredWindow(window);
    window.show();
    return QApplication::exec();
}
