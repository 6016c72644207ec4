// The viewer as a whole program under a real Wayland compositor (weston on the test's X
// display): a Wayland session without any X display gets a native client that draws, and
// through XWayland a close request ends it with status 0.
#include <gtest/gtest.h>

#include "app/tests/fixtures/window/picture.h"

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/fixtures/compositors/sway.h"
#include "app/tests/fixtures/compositors/weston.h"
#include "app/tests/fixtures/program/program_under_test.h"
#include "testsupport/poll.h"
#include "testsupport/stored_form.h"

namespace {

const std::string& Caption() { return StoredMainForm().String("Caption"); }

// Sets an environment variable for the test process while it lives. The test runs no thread
// of its own beside the main one, which alone reads and writes the environment.
// NOLINTBEGIN(concurrency-mt-unsafe)
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};
// NOLINTEND(concurrency-mt-unsafe)

// The output's scale changed while the program runs, and changed back: after each change the
// view fills its place between the status strip and the control panel, at the output's device
// pixels (buffers of the new size at the new buffer scale), centred and round, and the control
// panel shows below it.
TEST(WaylandProgram, UnderSwayTheViewFollowsARunTimeChangeOfTheOutputScale) {
    Sway sway;
    if (!sway.Started()) GTEST_SKIP() << sway.WhyNot();
    ProgramUnderTest program(
        ORBITVIEW_PATH, {"WAYLAND_DISPLAY=" + sway.Socket(), "XDG_RUNTIME_DIR=" + sway.RuntimeDir(),
                         "DISPLAY", "QT_QPA_PLATFORM"});
    for (int scale : {1, 2, 1}) {
        SCOPED_TRACE("output scale " + std::to_string(scale));
        ASSERT_TRUE(sway.SetScale(scale));
        // The window fills the output; the view lies between the status strip (18) and the
        // button strip (167), in logical pixels.
        const int top = 18 * scale, height = 600 - (18 + 167) * scale;
        QImage output, view;
        Poll(20000, [&] {
            output = sway.Grab();
            if (output.size() != QSize(800, 600)) return false;
            view = output.copy(0, top, 800, height);
            return CentredAndRound(view) && BlackToTheCorners(view) &&
                   (output.pixel(4, top + height + 4) & 0xffffff) != 0;
        });
        ASSERT_EQ(output.size(), QSize(800, 600)) << "grim read nothing";
        EXPECT_TRUE(CentredAndRound(view)) << program.Stderr();
        EXPECT_TRUE(BlackToTheCorners(view));
        EXPECT_NE(output.pixel(4, top + height + 4) & 0xffffff, 0u)
            << "the view covers the control panel";
        EXPECT_TRUE(program.Running());
    }
}

// A tiling layout or a user makes a window any size. At a height of 185 or less the view has no
// pixels (the status strip and the control panel take 185) and Qt takes the view's surface away;
// at 1 x 1 the view has no width either. Through each size the program goes on without a
// protocol error, and back at the stored size it draws the whole view again.
TEST(WaylandProgram, UnderSwayTheProgramLivesThroughEverySizeOfItsWindow) {
    Sway sway(1000, 800);
    if (!sway.Started()) GTEST_SKIP() << sway.WhyNot();
    ProgramUnderTest program(
        ORBITVIEW_PATH, {"WAYLAND_DISPLAY=" + sway.Socket(), "XDG_RUNTIME_DIR=" + sway.RuntimeDir(),
                         "DISPLAY", "QT_QPA_PLATFORM"});
    const FormObject& form = StoredMainForm();
    const QSize stored(static_cast<int>(form.Integer("ClientWidth")),
                       static_cast<int>(form.Integer("ClientHeight")));
    const FormObject& panel = StoredObject(form, "Panel1");
    const QSize view(static_cast<int>(panel.Integer("Width")),
                     static_cast<int>(panel.Integer("Height")));
    // The whole view, drawn at that size, somewhere on the output.
    QImage output;
    const auto viewShown = [&](QSize expected) {
        output = sway.Grab();
        const QImage shown = ViewOn(output);
        return shown.size() == expected && CentredAndRound(shown) && BlackToTheCorners(shown);
    };
    // First the window as sway tiles it, filling the output: the program is up.
    ASSERT_TRUE(Poll(30000, [&] { return viewShown({1000, 800 - 185}); })) << program.Stderr();
    const QSize sizes[] = {stored, {657, 186}, {657, 185}, {657, 150}, {657, 100},
                           {1, 1}, {300, 1},   {657, 186}, {300, 300}, stored};
    for (const QSize size : sizes) {
        SCOPED_TRACE("window " + std::to_string(size.width()) + "x" +
                     std::to_string(size.height()));
        ASSERT_TRUE(sway.ResizeWindowOf(program.Pid(), size.width(), size.height()));
        if (size == stored) {
            if (!Poll(20000, [&] { return viewShown(view); }) && program.Running()) {
                const QImage shown = ViewOn(output);
                FAIL() << "the view on the output is " << shown.width() << "x" << shown.height()
                       << ": " << CentredAndRound(shown).message() << program.Stderr();
            }
        } else {
            // The configure taken in and frames drawn after it.
            program.WaitForEventLoop(program.MainThreadWakeups());
        }
        ASSERT_TRUE(program.RunsWithoutError());
    }
}

TEST(WaylandProgram, AWaylandSessionWithoutAnXDisplayGetsANativeClientThatDraws) {
    // The program opens on the second of two outputs where there is a first one.
    const struct {
        int scale;             // the output's
        int firstOutputScale;  // the first output's beside it; 0: none
    } outputs[] = {{1, 0}, {2, 0}, {2, 1}};
    for (auto [scale, firstOutputScale] : outputs) {
        SCOPED_TRACE("output scale " + std::to_string(scale) + " beside " +
                     std::to_string(firstOutputScale));
        Weston::Options options;
        options.scale = scale;
        options.firstOutputScale = firstOutputScale;
        options.width = OutputSize(scale).width();
        options.height = OutputSize(scale).height();
        Weston weston(options);
        ASSERT_TRUE(weston.Started()) << weston.WhyNot();
        ProgramUnderTest program(ORBITVIEW_PATH, {"WAYLAND_DISPLAY=" + weston.Socket(),
                                                  "XDG_RUNTIME_DIR=" + weston.RuntimeDir(),
                                                  "DISPLAY", "QT_QPA_PLATFORM"});
        // The kiosk shell gives the window the whole output; the view lies between the
        // status strip (18) and the button strip (167), in logical pixels.
        const int viewTop = 18, viewHeight = options.height - 18 - 167;
        // The picture once the window has come up at the output's size.
        const QPointF middle(options.width * scale / 2.0, viewHeight * scale / 2.0);
        QRect sphere;
        for (int attempt = 0; attempt < 100 && program.Running(); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            sphere =
                YellowBox(weston.Grab({0, viewTop}, options.width * scale, viewHeight * scale));
            const QPointF c = QRectF(sphere).center();
            if (!sphere.isEmpty() && std::abs(c.x() - middle.x()) <= 2 &&
                std::abs(c.y() - middle.y()) <= 2)
                break;
        }
        ASSERT_FALSE(sphere.isEmpty()) << "nothing drawn; the program said: " << program.Stderr();
        EXPECT_TRUE(program.Running());
        const QPointF centre = QRectF(sphere).center();
        EXPECT_NEAR(centre.x(), options.width * scale / 2.0, 2.0);
        EXPECT_NEAR(centre.y(), viewHeight * scale / 2.0, 2.0);
        EXPECT_NEAR(sphere.width(), sphere.height(), 2) << "round";
        EXPECT_EQ(program.ErrorLines(), std::vector<std::string>{}) << program.Stderr();
    }
}

TEST(WaylandProgram, ThroughXWaylandACloseRequestEndsItWithStatusZero) {
    Weston::Options options;
    options.xwayland = true;
    Weston weston(options);
    ASSERT_TRUE(weston.Started()) << weston.WhyNot();
    ScopedEnv display("DISPLAY", weston.XDisplay());  // the test looks at XWayland's windows
    ProgramUnderTest program(
        ORBITVIEW_PATH,
        {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR=" + weston.RuntimeDir(), "QT_QPA_PLATFORM"});
    const unsigned long window = program.WaitForWindow(Caption(), 20000);
    ASSERT_NE(window, 0u) << "the main window did not appear; the program said: "
                          << program.Stderr();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(program.Running());
    program.Close(window);
    EXPECT_EQ(program.WaitForExit(), 0);
}

// A Wayland display that takes no connection and no X display to fall back to: one line that
// says so, and a failure status, before any window. (Without any display the X11 path's own
// check says so: the display tests.)
TEST(WaylandProgram, AnUnusableWaylandDisplayWithoutXSaysSoInOneLineAndEndsWithStatusOne) {
    ProgramUnderTest program(ORBITVIEW_PATH, {"DISPLAY", "WAYLAND_DISPLAY=no-such-compositor",
                                              "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR=/tmp"});
    EXPECT_EQ(program.WaitForExit(), 1);
    EXPECT_EQ(program.Stderr(),
              "orbitview: cannot connect to the Wayland display \"no-such-compositor\", and "
              "there is no X display (DISPLAY) to fall back to.\n");
}

// A Wayland display that cannot be used, with an X display there: the program falls back to
// X11 and runs.
TEST(WaylandProgram, AWaylandDisplayThatCannotBeUsedFallsBackToX11) {
    ProgramUnderTest program(ORBITVIEW_PATH,
                             {"WAYLAND_DISPLAY=no-such-compositor", "QT_QPA_PLATFORM"});
    const unsigned long window = program.WaitForWindow(Caption());
    ASSERT_NE(window, 0u) << "no window on the X display; the program said: " << program.Stderr();
    program.Close(window);
    EXPECT_EQ(program.WaitForExit(), 0);
}

}  // namespace
