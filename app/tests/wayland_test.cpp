// The window under a real Wayland compositor (weston), natively on Qt's wayland platform or
// through XWayland on xcb, at the output scale of $ORBITVIEW_WESTON_SCALE; with
// $ORBITVIEW_WESTON_FIRST_OUTPUT_SCALE, on the second of two outputs, beside one of that scale.
// The picture is read and input given on the outer X screen that shows weston's output.
#include <gtest/gtest.h>

#include "app/tests/fixtures/window/picture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>
#include <functional>
#include <memory>

#include <wayland-client.h>

#include "app/Unit1.h"
#include "app/platform/wayland_surface.h"
#include "app/tests/fixtures/compositors/weston.h"
#include "app/tests/fixtures/compositors/weston_input.h"
#include "app/tests/fixtures/window/gui_test_support.h"
#include "orbit/orbit.h"
#include "testsupport/x_input.h"

namespace {

Weston* compositor = nullptr;

MarkKeyCatcher* markKeys = nullptr;
bool viaXWayland = false;
XInput* xwayland = nullptr;  // XWayland's X server, as the program's X11 side sees it
int SmearedEdge();           // below

// One window for all the tests, as the program has.
class WaylandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        form = MakeForm1().release();
        // No frame until the window has come up: then one, by hand (below).
        form->Timer1->SetEnabled(false);
        // Smaller than the output at either scale: the kiosk shell places a window by the size
        // of its first picture and then gives it the whole output (through XWayland, the
        // output less weston's frame around it).
        form->resize(480, 420);
        if (viaXWayland) {
            // The form's native window came into being at the stored size, and Qt passes a
            // new size of a hidden window on to the X server only as it shows it: weston may
            // then see the stored size first, centre the window by it and leave it there at
            // the output's size, its lower part below the output, out of the pointer's reach.
            // The X server has the size before the window is mapped.
            form->windowHandle()->resize(form->size());
            ASSERT_TRUE(WaitFor([] {
                const XInput::Geometry g = xwayland->WindowGeometry(form->winId());
                return QSize(g.width, g.height) == form->size();
            }));
        }
        ASSERT_TRUE(ShowAndWaitUntilExposed(*form));
        form->activateWindow();
        Pump(500);  // frames and step ticks
        if (viaXWayland) {
            // weston's window manager places the window a while after it is mapped
            QPoint last(-1, -1);
            int steady = 0;
            ASSERT_TRUE(WaitFor([&] {
                const QPoint now = OnOutput(form, {0, 0});
                steady = now == last ? steady + 1 : 0;
                last = now;
                Pump(50);
                return steady >= 4;
            }));
            const XInput::Geometry g = xwayland->WindowGeometry(form->winId());
            ASSERT_TRUE(QRect(0, 0, OutputSize(compositor->Scale()).width(),
                              OutputSize(compositor->Scale()).height())
                            .contains(QRect(g.x, g.y, g.width, g.height)))
                << "the window lies partly off the output: " << g.x << "," << g.y << " " << g.width
                << "x" << g.height;
        } else {
            ASSERT_TRUE(WaitFor([] { return FillsTheOutput(); }, 5000))
                << "the window does not cover the output";
        }
        // weston 10 repaints for a subsurface's commit only once the subsurface has been
        // shown on an output; its first picture waits for a repaint with another cause.
        DrawOneFrameAndWaitUntilShown(
            [](const QImage& shown) {
                return CentredAndRound(shown) && BlackToTheCorners(shown, SmearedEdge());
            },
            [] {
                // A pointer move over the status strip is one.
                compositor->MovePointerTo(OnOutput(form->Panel3, {300, 9}));
            });
        firstFrame = new QImage(Shown());
        form->Timer1->SetEnabled(true);
    }
    // Natively the window covers the whole output: the shell has given it the output's size
    // (before that, it shows the window centred at its first size), and the shell's red
    // background shows nowhere on the output's right edge.
    static bool FillsTheOutput() {
        Pump(100);
        const QSize output = OutputSize(compositor->Scale());
        if (form->size() != output) return false;
        const QImage right =
            compositor->Grab({output.width() - 1, 0}, 1, output.height() * compositor->Scale());
        if (right.isNull()) return false;
        for (int y = 0; y < right.height(); y += 8)
            if ((right.pixel(0, y) & 0xffffff) == 0xff0000) return false;
        return true;
    }
    static void TearDownTestSuite() {
        delete firstFrame;
        firstFrame = nullptr;
        delete form;
        form = nullptr;
        Form1 = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(form, nullptr);
        ResetSceneState();
        Park();
        Settle();
    }
    void TearDown() override {
        for (int button : {1, 2, 3}) compositor->SetButton(button, false);
        Settle();
    }

    // A point of a widget on the output, in logical pixels. Natively the kiosk shell gives
    // the window the whole output, from its top left; Qt's global position of a Wayland window
    // is its own guess (with two outputs it placed the window at 0,0 and its screen at 700,0).
    // Through XWayland, Qt does not learn where weston's window manager placed the window:
    // the X server says.
    static QPoint OnOutput(QWidget* widget, QPoint p) {
        if (!viaXWayland) return widget->mapTo(form, p);
        const XInput::Geometry g = xwayland->WindowGeometry(form->winId());
        return QPoint(g.x, g.y) + widget->mapTo(form, p);
    }
    QPoint PanelOrigin() const { return OnOutput(form->Panel1, {0, 0}); }
    // The view panel's size on the outer screen. Natively the panel's buffers are at the
    // output's device pixels; through XWayland weston enlarges the panel by the output scale.
    static QSize ShownSize() {
        const int enlarged = viaXWayland ? compositor->Scale() : 1;
        return QSize(form->Panel1->PixelWidth(), form->Panel1->PixelHeight()) * enlarged;
    }
    // What the outer screen shows of the view panel: Shown().
    void Move(QWidget* widget, QPoint p) { compositor->MovePointerTo(OnOutput(widget, p)); }
    // Moves the pointer and lets the move reach the window (a loaded machine takes its time).
    void MoveOnto(QWidget* widget, QPoint p) {
        Move(widget, p);
        Settle();
    }
    void Park() { Move(form->Panel3, {300 * form->Panel3->width() / 657, 9}); }
    // Returns once the program has handled the input sent before (InputHandled).
    static void Settle() {
        EXPECT_TRUE(InputHandled(*compositor, *markKeys)) << "the mark key did not come back";
    }
    bool NextTick() {
        form->Label4->SetCaption("");
        return WaitFor([&] { return !form->Label4->text().isEmpty(); });
    }

    // Draws one frame and waits until the compositor has shown it. Natively the view's
    // surface asks for the compositor's frame callback in the commit of the frame's swap:
    // weston sends it once it has repainted its output with that commit, which for a
    // subsurface waits for the top-level window's next commit as well (the new layout); then
    // the picture is read until it is the one expected (a frame at another size never is).
    // Through XWayland the program has no surface of its own to ask: the picture read only.
    // afterDrawing runs once the frame is drawn, before the wait.
    static bool DrawOneFrameAndWaitUntilShown(
        const std::function<bool(const QImage&)>& expected,
        const std::function<void()>& afterDrawing = [] {}) {
        if (viaXWayland) {
            form->Timer1Timer(form);
            afterDrawing();
            return WaitFor([&] { return expected(Shown()); }, 5000);
        }
        const WaylandSurface view = WaylandSurfaceOf(form->Panel1);
        if (view.surface == nullptr) return false;
        static bool shown;
        static const wl_callback_listener listener = {[](void*, wl_callback* callback, uint32_t) {
            shown = true;
            wl_callback_destroy(callback);
        }};
        shown = false;
        wl_callback_add_listener(wl_surface_frame(static_cast<wl_surface*>(view.surface)),
                                 &listener, nullptr);
        form->Timer1Timer(form);  // one frame, at once; its swap commits the request
        afterDrawing();
        if (!WaitFor([] { return shown; }, 10000)) return false;
        // The callback can come with a repaint for the top-level's commit that carried the
        // frame but not yet the top-level's own new layout; no other frame is drawn meanwhile,
        // so a wrong frame never turns into the picture expected.
        return WaitFor([&] { return expected(Shown()); }, 5000);
    }
    static QImage Shown() {
        return compositor->Grab(OnOutput(form->Panel1, {0, 0}), ShownSize().width(),
                                ShownSize().height());
    }
    static TForm1* form;
    static QImage* firstFrame;  // what the outer screen showed after the first frame
};

TForm1* WaylandTest::form = nullptr;
QImage* WaylandTest::firstFrame = nullptr;

// The yellow sphere centred in the view and round, the picture over the whole view (inset by
// the pixels that an enlarged picture smears with its surroundings).
void ExpectCentredAndRound(const QImage& image, int inset = 0) {
    EXPECT_TRUE(CentredAndRound(image));
    EXPECT_TRUE(BlackToTheCorners(image, inset));
}

// The picture as it shows once it is centred and round, or as it shows after a few seconds
// (a loaded machine takes its time for frames, moves and the compositor's repaint).
QImage Settled(const std::function<QImage()>& shown) {
    QImage image;
    WaitFor(
        [&] {
            image = shown();
            return CentredAndRound(image) && (image.pixel(0, 0) & 0xffffff) == 0;
        },
        5000);
    return image;
}

// weston enlarges an X11 client's picture by the output scale and smooths it, over 2 pixels.
int SmearedEdge() { return viaXWayland && compositor->Scale() > 1 ? 2 : 0; }

TEST_F(WaylandTest, RunsOnTheExpectedPlatformAtTheOutputScale) {
    EXPECT_EQ(QGuiApplication::platformName().toStdString(), viaXWayland ? "xcb" : "wayland");
    // Natively the buffers are at device pixels; XWayland draws at 1 and weston enlarges it.
    EXPECT_EQ(form->devicePixelRatioF(), viaXWayland ? 1.0 : compositor->Scale());
}

// The one frame drawn once the window has come up (and the shell has given it its size),
// before any other.
TEST_F(WaylandTest, TheFirstFrameIsCentredAndRound) {
    ASSERT_FALSE(firstFrame->isNull()) << "the outer screen could not be read";
    ExpectCentredAndRound(*firstFrame, SmearedEdge());
}

TEST_F(WaylandTest, AResizeOfTheViewKeepsItCentredAndRound) {
    // The strip below the view grows by 100 pixels: the view loses them.
    const QSize before = form->Panel1->size();
    const int strip = form->Panel2->height();
    form->Panel2->resize(form->Panel2->width(), strip + 100);
    form->AlignControls();
    ASSERT_EQ(form->Panel1->height(), before.height() - 100);
    ExpectCentredAndRound(Settled([this] { return Shown(); }), SmearedEdge());
    // and back
    form->Panel2->resize(form->Panel2->width(), strip);
    form->AlignControls();
    ASSERT_EQ(form->Panel1->size(), before);
    ExpectCentredAndRound(Settled([this] { return Shown(); }), SmearedEdge());
}

// The one frame drawn after a new size is drawn at that size, not at the one before.
TEST_F(WaylandTest, TheFirstFrameAfterAResizeHasTheNewSize) {
    form->Timer1->SetEnabled(false);
    Pump(100);
    const int strip = form->Panel2->height();
    for (int grow : {100, 0}) {
        SCOPED_TRACE(grow);
        form->Panel2->resize(form->Panel2->width(), strip + grow);
        form->AlignControls();
        ASSERT_TRUE(DrawOneFrameAndWaitUntilShown([](const QImage& shown) {
            return CentredAndRound(shown) && BlackToTheCorners(shown, SmearedEdge());
        })) << "the frame was not shown";
        ExpectCentredAndRound(Shown(), SmearedEdge());
    }
    form->Timer1->SetEnabled(true);
}

// A move lands on the view at the point it is aimed at, in the view's logical pixels, although
// the outer pointer lay on weston's window already as weston came up (see main).
TEST_F(WaylandTest, AMoveReachesTheViewAtThePointAimedAt) {
    for (QPoint p : {QPoint(37, 41), QPoint(203, 117)}) {
        MoveOnto(form->Panel1, p);
        EXPECT_TRUE(WaitFor([&] {
            return SceneState.LastMouseX == p.x() && SceneState.LastMouseY == p.y();
        })) << "aimed at "
            << p.x() << "," << p.y() << ", the view saw " << SceneState.LastMouseX << ","
            << SceneState.LastMouseY;
    }
}

// Where the window system tells of the pointer over the view only by its enter, the view still
// learns where the pointer is: here it rests over the control panel while the view grows under
// it, and weston sends the view's surface the enter alone (weston 14 does so for a move from
// the window onto the view as well: AMoveReachesTheViewAtThePointAimedAt). A drag that goes on
// from there without a press on the view (the right button's, pressed elsewhere) counts from
// that point, not from where the pointer last moved over the view.
TEST_F(WaylandTest, TheViewGrownUnderThePointerAtRestTakesItsPosition) {
    // Through XWayland the X server sends no enter for a window grown under the pointer, and
    // Qt's own places the pointer by its guess of where the window lies, which weston's window
    // manager never tells it (see OnOutput).
    if (viaXWayland) GTEST_SKIP() << "no true position of the pointer to compare with";
    const QPoint resting(10, 20);  // in the control panel, beside its labels and buttons
    MoveOnto(form->Panel2, resting);
    const QPoint inForm = form->Panel2->mapTo(form, resting);
    const int strip = form->Panel2->height();
    form->Panel2->resize(form->Panel2->width(), strip - 40);
    form->AlignControls();
    const QPoint expected = form->Panel1->mapFrom(form, inForm);
    ASSERT_TRUE(form->Panel1->rect().contains(expected));
    EXPECT_TRUE(WaitFor([&] {
        return SceneState.LastMouseX == expected.x() && SceneState.LastMouseY == expected.y();
    })) << "the pointer rests at "
        << expected.x() << "," << expected.y() << " of the view, the view saw "
        << SceneState.LastMouseX << "," << SceneState.LastMouseY;
    form->Panel2->resize(form->Panel2->width(), strip);
    form->AlignControls();
}

TEST_F(WaylandTest, LeftDragOfTwentyFiveTurnsTheCameraTo2_5) {
    MoveOnto(form->Panel1, {100, 150});
    compositor->SetButton(1, true);
    Settle();
    Move(form->Panel1, {125, 150});
    ASSERT_TRUE(WaitFor([] { return SceneState.CameraAzimuth != 0; }));
    EXPECT_EQ(SceneState.CameraAzimuth, 2.5f);
    compositor->SetButton(1, false);
    ASSERT_TRUE(NextTick());
    EXPECT_EQ(form->Label4->text(), "12.00, 0.00, -16.00");
}

TEST_F(WaylandTest, ARightPressOnAHoldButtonReleasedOverTheViewClearsItsFlag) {
    MoveOnto(form->Button12, {25, 25});
    compositor->SetButton(3, true);
    ASSERT_TRUE(WaitFor([] { return SceneState.LightZoomInHeld; }, 5000));
    Move(form->Panel1, {100, 100});
    Settle();
    compositor->SetButton(3, false);
    EXPECT_TRUE(WaitFor([] { return !SceneState.LightZoomInHeld; }));
}

TEST_F(WaylandTest, TenNotchesWithTheLeftButtonReadTwentyTwo) {
    MoveOnto(form->Panel1, {150, 100});
    compositor->SetButton(1, true);
    Settle();
    for (int i = 0; i < 10; ++i) {
        compositor->Notch(4);
        Pump(20);
    }
    Settle();
    compositor->SetButton(1, false);
    ASSERT_TRUE(NextTick());
    EXPECT_EQ(form->Label4->text(), "0.00, 0.00, 22.00");
}

}  // namespace

int main(int argc, char** argv) {
    if (auto end = EndBeforeTheTests(
            &argc, argv, "These tests need an X display for weston (./scripts/test starts one)."))
        return *end;
    Weston::Options options;
    options.scale = qEnvironmentVariableIntValue("ORBITVIEW_WESTON_SCALE");
    if (options.scale < 1) options.scale = 1;
    options.firstOutputScale = qEnvironmentVariableIntValue("ORBITVIEW_WESTON_FIRST_OUTPUT_SCALE");
    viaXWayland = qEnvironmentVariableIntValue("ORBITVIEW_WESTON_XWAYLAND") != 0;
    options.xwayland = viaXWayland;
    // An output that holds the window whole at either scale, on the outer screen.
    options.width = OutputSize(options.scale).width();
    options.height = OutputSize(options.scale).height();
    {
        // Where an earlier test may have left the pointer: on the spot of the outer screen
        // where weston's window comes up (at its top left, with no window manager there).
        XInput outer;
        outer.MoveTo(200, 200);
    }
    Weston weston(options);
    if (!weston.Started()) {
        fprintf(stderr, "%s\n", weston.WhyNot().c_str());
        return 1;
    }
    compositor = &weston;

    // The session the program meets: natively, a Wayland display and no X display; through
    // XWayland, weston's X display only. Qt chooses the platform itself.
    qputenv("XDG_RUNTIME_DIR", weston.RuntimeDir().c_str());
    if (viaXWayland) {
        qunsetenv("WAYLAND_DISPLAY");
        qputenv("DISPLAY", weston.XDisplay().c_str());
    } else {
        qputenv("WAYLAND_DISPLAY", weston.Socket().c_str());
        qunsetenv("DISPLAY");
    }
    qunsetenv("QT_QPA_PLATFORM");
    const int status = RunInTheApplication(argv, [] {
        MarkKeyCatcher catcher;
        markKeys = &catcher;
        std::unique_ptr<XInput> xwaylandServer;
        if (viaXWayland) xwaylandServer = std::make_unique<XInput>();
        xwayland = xwaylandServer.get();
        const int status = RUN_ALL_TESTS();
        xwayland = nullptr;
        markKeys = nullptr;
        return status;
    });
    compositor = nullptr;
    return status;
}
