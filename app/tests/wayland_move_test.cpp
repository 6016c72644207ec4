// The window natively under weston's desktop shell with two outputs side by side, the first at
// scale 1 and the second at scale 2: opened on the second, then moved by its title bar onto
// the first and back, as a user drags it. After each move the view shows the scene centred
// and round at the device pixels of the output it lies on, drawn as large as the view panel,
// and the controls around it keep their places.
#include <gtest/gtest.h>

#include "app/tests/fixtures/window/picture.h"

#include <QApplication>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/tests/fixtures/compositors/weston.h"
#include "app/tests/fixtures/compositors/weston_input.h"
#include "app/tests/fixtures/window/gui_test_support.h"
#include "orbit/orbit.h"
#include "testsupport/x_display.h"

namespace {

Weston* compositor = nullptr;
MarkKeyCatcher* markKeys = nullptr;

// Both outputs are this large in logical pixels; the window, smaller, fits on either.
constexpr int OutputWidth = 400, OutputHeight = 420;
const QSize FormSize(380, 340);
// On the outer screen the first output's window lies at its top left, the second's to the
// right of it with a gap, far enough right that a drag started on the second reaches the
// first's left edge (the second's window maps two outer pixels to one of the compositor's).
const QPoint FirstOutputWindow(0, 0), SecondOutputWindow(2 * OutputWidth - 30, 0);
const QSize OuterScreenNeeded(SecondOutputWindow.x() + 2 * OutputWidth + 20, 2 * OutputHeight + 20);

// The program's window and its view panel's subsurface as weston shows them.
struct Shown {
    QRect window, view;
};
bool Find(Shown& shown) {
    int windows = 0, views = 0;
    for (const Weston::Place& v : compositor->Views()) {
        if (v.what == "xdg_toplevel") {
            shown.window = v.area;
            ++windows;
        } else if (v.what == "wl_subsurface") {
            shown.view = v.area;
            ++views;
        }
    }
    return windows == 1 && views == 1;
}

class WaylandMoveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        form = MakeForm1().release();
        form->resize(FormSize);
        // The desktop shell opens a window on the output under the pointer.
        compositor->MoveOuterPointerTo(
            compositor->OuterPointVia(1, compositor->Outputs()[1].area.center()));
        ASSERT_TRUE(ShowAndWaitUntilExposed(*form));
        form->activateWindow();
    }
    static void TearDownTestSuite() {
        delete form;
        form = nullptr;
        Form1 = nullptr;
    }
    static void Settle() {
        ASSERT_TRUE(InputHandled(*compositor, *markKeys)) << "the mark key did not come back";
    }

    // Drags the window by its title bar until its top left lies at `to` (compositor space),
    // as a user does across weston's X11 outputs: weston keeps the pointer of a drag on the
    // output where the button went down, so a drag that crosses outputs goes in legs, each
    // taking the title bar where it lies on an output and going as far as that output lets.
    static ::testing::AssertionResult DragTo(QPoint to) {
        const std::vector<Weston::Place> outputs = compositor->Outputs();
        Shown shown;
        for (int leg = 0; leg < 4; ++leg) {
            if (!Find(shown)) return ::testing::AssertionFailure() << "the window is not shown";
            if (shown.window.topLeft() == to) return ::testing::AssertionSuccess();
            const QPoint wanted = to - shown.window.topLeft();
            // The grip: on the title bar that the toolkit draws above the contents, left of
            // its buttons, on the output that lets the window go farthest toward `to`.
            const int barLeft = shown.window.left() + 10, barRight = shown.window.right() - 90;
            int from = -1;
            QPoint grip, move;
            for (size_t i = 0; i < outputs.size(); ++i) {
                const QRect room = outputs[i].area.adjusted(2, 2, -2, -2);
                const int left = std::max(barLeft, room.left()),
                          right = std::min(barRight, room.right());
                const int y = shown.window.top() + 15;
                if (left > right || y < room.top() || y > room.bottom()) continue;
                const QPoint at(wanted.x() < 0 ? right : left, y);
                const QPoint end(std::clamp(at.x() + wanted.x(), room.left(), room.right()),
                                 std::clamp(at.y() + wanted.y(), room.top(), room.bottom()));
                if (from < 0 || std::abs(end.x() - at.x()) > std::abs(move.x())) {
                    from = static_cast<int>(i);
                    grip = at;
                    move = end - at;
                }
            }
            if (from < 0 || move.isNull())
                return ::testing::AssertionFailure() << "no output lets the window go on";
            // The pointer enters weston's window at the grip from outside, where weston takes
            // its position as it is.
            compositor->MoveOuterPointerTo(compositor->OffTheOutputs());
            compositor->MoveOuterPointerTo(compositor->OuterPointVia(from, grip));
            Settle();
            compositor->SetButton(1, true);
            Settle();
            // The program took the press as the start of a move and asked weston for one.
            if (!CompositorTookTheRequests(form))
                return ::testing::AssertionFailure() << "no round trip to weston";
            constexpr int steps = 8;
            for (int i = 1; i <= steps; ++i)
                compositor->MoveOuterPointerTo(
                    compositor->OuterPointVia(from, grip + move * i / steps));
            Settle();
            compositor->SetButton(1, false);
            Settle();
            const QPoint expected = shown.window.topLeft() + move;
            if (!WaitFor([&] { return Find(shown) && shown.window.topLeft() == expected; }))
                return ::testing::AssertionFailure()
                       << "the window lies at " << shown.window.x() << "," << shown.window.y()
                       << ", not at " << expected.x() << "," << expected.y();
            // Between legs it may lie across both outputs: whatever scale Qt then gives it, the
            // view's surface stays the panel's size, over nothing but the panel.
            if (!WaitFor([&] { return Find(shown) && shown.view.size() == form->Panel1->size(); }))
                return ::testing::AssertionFailure()
                       << "on the way, the view's surface is " << shown.view.width() << "x"
                       << shown.view.height() << " for a panel of " << form->Panel1->width() << "x"
                       << form->Panel1->height();
        }
        return ::testing::AssertionFailure() << "the window did not reach its place";
    }

    static TForm1* form;
};

TForm1* WaylandMoveTest::form = nullptr;

TEST_F(WaylandMoveTest, TheViewIsRightOnEachOutputItIsMovedOnto) {
    const std::vector<Weston::Place> outputs = compositor->Outputs();
    ASSERT_EQ(outputs.size(), 2u);
    const QRect strip = form->Panel2->geometry(), controls = form->Panel3->geometry();
    struct Step {
        const char* what;
        int output;  // where the window goes
    };
    const Step steps[] = {
        {"opened on the second output", 1},
        {"moved onto the first", 0},
        {"moved back onto the second", 1},
    };
    bool opened = true;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const Weston::Place& output = outputs[static_cast<size_t>(step.output)];
        if (!opened) {
            ASSERT_TRUE(DragTo(output.area.topLeft() + QPoint(7, 7)));
        }
        opened = false;
        ASSERT_TRUE(WaitFor([&] { return form->devicePixelRatioF() == output.scale; }))
            << "the device pixel ratio stays " << form->devicePixelRatioF();
        // Drawn at the output's device pixels, shown one to one (its surface as large as the
        // panel in logical pixels): sharp, and no larger than the panel, so that it never
        // covers the strip or the controls.
        Shown shown;
        QImage picture;
        const bool right = WaitFor([&] {
            if (!Find(shown) || shown.view.size() != form->Panel1->size()) return false;
            picture = compositor->GrabArea(shown.view);
            return CentredAndRound(picture) && BlackToTheCorners(picture);
        });
        EXPECT_TRUE(right) << "the view's surface is " << shown.view.width() << "x"
                           << shown.view.height() << ", the panel " << form->Panel1->width() << "x"
                           << form->Panel1->height();
        EXPECT_EQ(form->Panel1->PixelWidth(), form->Panel1->width() * output.scale);
        EXPECT_EQ(form->Panel1->PixelHeight(), form->Panel1->height() * output.scale);
        EXPECT_EQ(picture.size(), form->Panel1->size() * output.scale);
        EXPECT_TRUE(CentredAndRound(picture));
        EXPECT_TRUE(BlackToTheCorners(picture));
        EXPECT_EQ(form->Panel2->geometry(), strip);
        EXPECT_EQ(form->Panel3->geometry(), controls);
        EXPECT_TRUE(shown.window.contains(shown.view));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (auto end = EndBeforeTheTests(
            &argc, argv, "These tests need an X display for weston (./scripts/test starts one)."))
        return *end;
    Weston::Options options;
    options.desktop = true;
    options.firstOutputScale = 1;
    options.scale = 2;
    options.width = OutputWidth;
    options.height = OutputHeight;
    const std::string tooSmall =
        ScreenTooSmallFor(OuterScreenNeeded.width(), OuterScreenNeeded.height(),
                          "weston's output windows side by side");
    if (!tooSmall.empty()) {
        fprintf(stderr, "%s\n", tooSmall.c_str());
        return 1;
    }
    Weston weston(options);
    if (!weston.Started()) {
        fprintf(stderr, "%s\n", weston.WhyNot().c_str());
        return 1;
    }
    weston.PlaceOutputWindow(0, FirstOutputWindow);
    weston.PlaceOutputWindow(1, SecondOutputWindow);
    compositor = &weston;

    qputenv("XDG_RUNTIME_DIR", weston.RuntimeDir().c_str());
    qputenv("WAYLAND_DISPLAY", weston.Socket().c_str());
    qputenv("QT_QPA_PLATFORM", "wayland");
    qunsetenv("DISPLAY");
    const int status = RunInTheApplication(argv, [] {
        MarkKeyCatcher catcher;
        markKeys = &catcher;
        const int status = RUN_ALL_TESTS();
        markKeys = nullptr;
        return status;
    });
    compositor = nullptr;
    return status;
}
