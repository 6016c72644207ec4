// The viewer under KDE's compositor (kwin_wayland nested on the test's X display): after a
// change of the output's scale while it runs, and at fractional output scales, where kwin
// offers wp_fractional_scale_v1 and wp_viewporter. At a fractional scale the view is drawn
// at the output's own device pixels and shown one buffer pixel to one screen pixel. The
// picture on the screen is then the frame that the same GL calls draw at that many pixels (a
// stand-in panel of the test's own draws it), pixel for pixel; a frame drawn at twice the
// size and shrunk by the compositor is not, along every edge of the scene.
#include "app/tests/fixtures/window/picture.h"

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/tests/fixtures/compositors/kwin.h"
#include "app/tests/fixtures/compositors/scale_change.h"
#include "app/tests/fixtures/program/program_under_test.h"
#include "testsupport/poll.h"

// After Qt's headers: Xlib's macros (Status, None) would break them.
#include "render/tests/test_panel_window.h"

namespace {

// The pixels where a picture differs from the part of a frame that starts dx, dy pixels into it
// by more than the rounding of a colour channel (the stand-in's config may have fewer bits).
int Differing(const QImage& shown, const render_test::Image& drawn, int dx = 0, int dy = 0) {
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb s = shown.pixel(x, y);
            const render_test::Rgb d = drawn.At(x + dx, y + dy);
            if (std::abs(qRed(s) - d.r) > 24 || std::abs(qGreen(s) - d.g) > 24 ||
                std::abs(qBlue(s) - d.b) > 24)
                ++differing;
        }
    return differing;
}

// The output's scale changed while the program runs, as in the display settings of a KDE
// desktop: kwin 5.27 tells its clients only the output's new scale (wl_output.scale and done),
// with no configure and no enter or leave. The whole window is then drawn anew at the output's
// device pixels: the view at its new size, centred and round, and the control panel below it
// sharp, not the picture of the old scale magnified.
TEST(KWinScaleChange, TheWholeWindowIsDrawnAnewAtTheOutputsNewScale) {
    // At scale 2 the output of 1600 x 1400 device pixels still holds the whole window.
    KWin kwin(1, {1600, 1400});
    ASSERT_TRUE(kwin.Started()) << kwin.WhyNot();
    // Under kwin 6 Qt 6.8 draws a title bar of its own inside the window's stored size: the
    // view is 651 logical pixels wide there, 657 under kwin 5.27. kwin 5.27's background is as
    // black as the view: no frame to look for beside it.
    ExpectTheWholeWindowDrawnAnewAtEachScale(kwin, {.viewWidth = 651, .framed = false});
}

// A tiling script or a user makes the window any size. At a height of 185 or less the view has no
// pixels and Qt takes its surface away; at 1 x 1 it has no width either. Through each size the
// program goes on without a protocol error, and back at the stored size it draws the whole view
// again.
TEST(KWinWindowSize, TheProgramLivesThroughEverySizeOfItsWindow) {
    KWin kwin(1, {1000, 900});
    ASSERT_TRUE(kwin.Started()) << kwin.WhyNot();
    ProgramUnderTest program(ORBITVIEW_PATH, kwin.ClientEnvironment());
    // Under kwin 6 Qt draws a title bar of its own inside the frame: the view is a little
    // smaller than its stored 657 x 462 there.
    QImage view;
    const auto viewShown = [&] {
        view = ViewOn(kwin.Grab());
        return view.width() > 600 && view.height() > 400 && CentredAndRound(view) &&
               BlackToTheCorners(view);
    };
    ASSERT_TRUE(Poll(30000, viewShown)) << program.Stderr();
    const QSize stored(657, 647);
    const QSize sizes[] = {{657, 186}, {657, 185}, {657, 150}, {657, 100}, {1, 1},
                           stored,     {1, 1},     {300, 300}, stored};
    for (const QSize size : sizes) {
        SCOPED_TRACE("frame " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const long woken = program.MainThreadWakeups();
        ASSERT_TRUE(kwin.ResizeWindows(size));
        if (size == stored) {
            EXPECT_TRUE(Poll(20000, viewShown) || !program.Running())
                << "the view is " << view.width() << "x" << view.height() << ": "
                << CentredAndRound(view).message();
        } else {
            // The configure taken in and frames drawn after it.
            program.WaitForEventLoop(woken);
        }
        ASSERT_TRUE(program.RunsWithoutError());
    }
}

struct FractionalCase {
    const char* name;
    double scale;
};

class KWinFractionalScale : public render_test::PanelTest,
                            public ::testing::WithParamInterface<FractionalCase> {};

TEST_P(KWinFractionalScale, ShowsTheViewDrawnAtTheOutputsDevicePixels) {
    const double scale = GetParam().scale;
    QImage view;
    {
        // An output that holds the window and fits on the outer screen (1600 x 1400) at 1.5.
        KWin kwin(scale, {1000, 900});
        ASSERT_TRUE(kwin.Started()) << kwin.WhyNot();
        // Under kwin 6 Qt 6.8 draws a title bar of its own inside the window's stored size,
        // and the view of 651 x 429 logical pixels is 813.75 x 536.25 device pixels at 1.25:
        // kwin 6 stretches the 814 x 536 buffer over them, as it may (at 1.5, 976.5 x 643.5,
        // it shows the buffer one to one).
        if (kwin.Major() >= 6 && scale == 1.25)
            GTEST_SKIP() << "kwin 6 stretches the view's buffer by a quarter of a pixel";
        // Without a title bar of Qt's own the view is 657 logical pixels wide under kwin 6.7,
        // 985.5 device pixels at 1.5. kwin 6.3 and 5.27 showed the 986-pixel buffer one to one,
        // its first column cut off; kwin 6.7 stretches it over the 985.5 pixels, as the
        // viewporter lets it. No buffer covers half a pixel one to one: only an even width in
        // logical pixels would, which the stored layout's 657 is not (docs/wayland.md, "What
        // kwin shows at 1.25 and 1.5").
        if ((kwin.Major() > 6 || (kwin.Major() == 6 && kwin.Minor() >= 7)) && scale == 1.5)
            GTEST_SKIP() << "kwin 6.7 stretches the view's buffer by half a pixel";
        ProgramUnderTest program(ORBITVIEW_PATH, kwin.ClientEnvironment());
        // The view's stored size is 657 x 462 logical pixels; kwin may give the window another.
        const bool shown = Poll(20000, [&] {
            view = ViewOn(kwin.Grab());
            return view.width() > 300 * scale && CentredAndRound(view) && BlackToTheCorners(view);
        });
        ASSERT_TRUE(shown) << "the view is " << view.width() << "x" << view.height()
                           << " device pixels: " << CentredAndRound(view).message()
                           << "; the program said: " << program.Stderr();
        EXPECT_TRUE(program.Running()) << program.Stderr();
    }
    // The view's buffer: its logical size (657 x 462) times the scale, rounded half away from
    // zero, as the protocol asks. At 1.5 that is 986 x 693 for 985.5 x 693 device pixels: kwin
    // shows the buffer one to one in the middle of them, all but its first column.
    const auto buffer = [scale](int devicePixels) {
        return static_cast<int>(std::lround(std::lround(devicePixels / scale) * scale));
    };
    const int width = buffer(view.width()), height = buffer(view.height());
    ASSERT_GE(width, view.width());
    ASSERT_GE(height, view.height());
    Resize(width, height);
    Draw(state_);  // the stand-in's surface takes the new size at this frame's swap
    Draw(state_);
    const render_test::Image frame = ReadFrame();
    int fewest = Differing(view, frame);
    for (int dy = 0; dy <= height - view.height(); ++dy)
        for (int dx = 0; dx <= width - view.width(); ++dx)
            fewest = std::min(fewest, Differing(view, frame, dx, dy));
    EXPECT_EQ(fewest, 0) << "the view on the screen, " << view.width() << "x" << view.height()
                         << " pixels, is no part of the frame drawn at " << width << "x" << height;
}

INSTANTIATE_TEST_SUITE_P(Scales, KWinFractionalScale,
                         ::testing::Values(FractionalCase{"OneAndAQuarter", 1.25},
                                           FractionalCase{"OneAndAHalf", 1.5}),
                         [](const ::testing::TestParamInfo<FractionalCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
