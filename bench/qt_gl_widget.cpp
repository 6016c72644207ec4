// The viewer's scene as a Qt developer would draw it: the same window (qt_window.h) with a
// QOpenGLWidget in the view panel's place, drawing render/'s frame every frame interval
// (Timer1) with a new update(). Qt draws the widget into its own framebuffer object and
// composes the window with GL, so its first frame is the first buffer swap of that
// composition, which the swap counter sees. No step ticks: the scene stands still. It runs
// until its window is closed.
//
//   orbitview_qt_gl_widget
#include <QApplication>
#include <QOpenGLWidget>
#include <QTimer>

#include "bench/qt_window.h"
#include "orbit/scene_state.h"
#include "render/frame.h"

namespace {

class SceneWidget : public QOpenGLWidget {
public:
    explicit SceneWidget(QWidget* parent) : QOpenGLWidget(parent) {
        ResetSceneState(scene_);
        connect(&frames_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        frames_.start(StoredInterval("Timer1"));
    }

protected:
    void initializeGL() override {
        SetClearColor();
        EnableFrameCapabilities();
    }
    void resizeGL(int width, int height) override {
        const qreal ratio = devicePixelRatioF();
        ApplyViewport(qRound(width * ratio), qRound(height * ratio));
    }
    void paintGL() override { Draw(scene_); }  // no DC: Qt swaps the window's buffers itself

private:
    TSceneState scene_{};
    QTimer frames_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    AddWindowFonts();
    QWidget window;
    BuildStoredWindow(window, [](QWidget* parent) { return new SceneWidget(parent); });
    window.show();
    return QApplication::exec();
}
