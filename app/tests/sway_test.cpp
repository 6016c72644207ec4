// The window under sway (headless), natively on Qt's wayland platform, while the output's scale
// changes: what the window shows after each change, read with grim.
#include <gtest/gtest.h>

#include <qpa/qplatformbackingstore.h>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>
#include <QApplication>
#include <QBackingStore>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QObject>
#include <QPaintDevice>
#include <QWidget>

#include <memory>
#include <vector>

#include <wayland-client.h>

#include "app/Unit1.h"
#include "app/tests/fixtures/compositors/sway.h"
#include "app/tests/fixtures/window/gui_test_support.h"

namespace {

Sway* compositor = nullptr;

// The window fills the output (800 x 600 device pixels); the button strip at its foot is 167
// logical pixels high. Whether the output shows the control panel there, at the given scale.
bool ControlPanelShown(int scale) {
    const QImage output = compositor->Grab();
    return output.size() == QSize(800, 600) &&
           (output.pixel(4, 600 - 167 * scale + 4) & 0xffffff) != 0;
}

// Counts the events of one type that an object gets.
class EventCounter : public QObject {
public:
    EventCounter(QObject* watched, QEvent::Type type) : QObject(watched), type_(type) {
        watched->installEventFilter(this);
    }
    int Count() const { return count_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) ++count_;
        return false;
    }

private:
    QEvent::Type type_;
    int count_ = 0;
};

// Notes, for every paint of a window's widgets, the device pixel ratio of the buffer that the
// window system gave them to paint into, where it is not the one that Qt draws the window at
// (its platform window's: Qt 6.4 keeps drawing a window at its old scale).
class PaintRatios : public QObject {
public:
    explicit PaintRatios(QWidget* topLevel) : QObject(topLevel), topLevel_(topLevel) {
        qApp->installEventFilter(this);
    }
    int Paints() const { return paints_; }
    const std::vector<double>& Wrong() const { return wrong_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The view draws on a surface of its own.
        if (event->type() != QEvent::Paint || widget == nullptr || widget->window() != topLevel_ ||
            widget->testAttribute(Qt::WA_PaintOnScreen))
            return false;
        ++paints_;
        const QPaintDevice* buffer = topLevel_->backingStore()->handle()->paintDevice();
        if (buffer->devicePixelRatio() != topLevel_->windowHandle()->handle()->devicePixelRatio())
            wrong_.push_back(buffer->devicePixelRatio());
        return false;
    }

private:
    QWidget* topLevel_;
    int paints_ = 0;
    std::vector<double> wrong_;
};

// Waits until the compositor has shown what the window committed: Qt has the next update
// request after the frame callback of its last commit.
bool Shown(QWidget* window) {
    const EventCounter updates(window->windowHandle(), QEvent::UpdateRequest);
    window->windowHandle()->requestUpdate();
    return WaitFor([&] { return updates.Count() > 0; });
}

// The compositor has sent every event of the requests sent before (a buffer given back), and
// Qt has handled them.
void RoundTrip() {
    auto* display = static_cast<wl_display*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display"));
    wl_display_roundtrip(display);
    DeliverQueued();
}

// The compositor holds the window's buffer that it shows until it has shown a new one. A buffer
// that it still held when the scale went from 2 to 1 (800 x 600 device pixels at ratio 2) has
// the size in device pixels that the window has at scale 1, and the compositor gives it back
// once it has shown the window's paints at the new scale: the next paint, with the shown buffer
// still held, takes it. That paint is at the new scale all the same, and the output shows the
// control panel below the view.
TEST(Sway, APaintAfterAChangeOfScaleIntoABufferOfTheOldScaleShowsTheControlPanel) {
    if (!compositor->Started()) GTEST_SKIP() << compositor->WhyNot();
    const std::unique_ptr<TForm1> form = MakeForm1();
    ASSERT_TRUE(ShowAndWaitUntilExposed(*form));
    ASSERT_TRUE(compositor->SetScale(2));
    ASSERT_TRUE(WaitFor([&] {
        return form->devicePixelRatio() == 2 && form->size() == QSize(400, 300) &&
               ControlPanelShown(2);
    })) << "the window did not come up at scale 2";
    // No paint while the scale changes, so that the compositor still holds the last buffer of
    // scale 2 when the window has taken scale 1 and its new size.
    form->setUpdatesEnabled(false);
    ASSERT_TRUE(compositor->SetScale(1));
    ASSERT_TRUE(WaitFor([&] {
        RoundTrip();
        return form->devicePixelRatio() == 1 && form->size() == QSize(800, 600);
    })) << "the window did not take scale 1";
    // The first paint at scale 1, into a new buffer; once it is shown, the compositor has given
    // back the buffer of scale 2. It is asked for at once: Qt 6.11 (Debian unstable) painted no
    // widget after the window's updates came back on, its update requests delivered all the
    // same, within 20 s.
    const PaintRatios ratios(form.get());
    form->setUpdatesEnabled(true);
    form->repaint();
    ASSERT_TRUE(WaitFor([&] { return ratios.Paints() > 0; })) << "no paint at scale 1";
    ASSERT_TRUE(Shown(form.get()));
    RoundTrip();
    // The next paint, and the output once it is shown.
    const int painted = ratios.Paints();
    form->update();
    ASSERT_TRUE(WaitFor([&] { return ratios.Paints() > painted; }));
    ASSERT_TRUE(Shown(form.get()));
    EXPECT_TRUE(ratios.Wrong().empty())
        << "painted into a buffer of device pixel ratio " << ratios.Wrong().front();
    EXPECT_TRUE(ControlPanelShown(1)) << "the control panel is not shown";
}

}  // namespace

int main(int argc, char** argv) {
    if (auto end = EndBeforeTheTests(&argc, argv)) return *end;
    Sway sway;
    compositor = &sway;
    // A Wayland session without an X display: Qt takes its wayland platform.
    qputenv("XDG_RUNTIME_DIR", sway.RuntimeDir().c_str());
    qputenv("WAYLAND_DISPLAY", sway.Socket().c_str());
    qunsetenv("DISPLAY");
    qunsetenv("QT_QPA_PLATFORM");
    const int status = RunInTheApplication(argv);
    compositor = nullptr;
    return status;
}
