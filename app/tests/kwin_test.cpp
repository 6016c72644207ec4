// The viewer under KDE's compositor (kwin_wayland nested on the test's X display) at fractional
// output scales, where kwin offers wp_fractional_scale_v1 and wp_viewporter: the view is drawn
// at the output's own device pixels and shown one buffer pixel to one screen pixel. The
// picture on the screen is then the frame that the same GL calls draw at that many pixels (a
// stand-in panel of the test's own draws it), pixel for pixel; a frame drawn at twice the
// size and shrunk by the compositor is not, along every edge of the scene.
#include "app/tests/picture.h"

#include <QImage>
#include <QRect>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/tests/kwin.h"
#include "app/tests/program_under_test.h"
#include "testsupport/poll.h"

// After Qt's headers: Xlib's macros (Status, None) would break them.
#include "render/test_panel_window.h"

namespace {

bool IsBlack(QRgb c) { return (c & 0xffffff) == 0; }

// The view as kwin's output shows it: the black rectangle around the scene in its middle. Its
// top and bottom edges are found from the yellow sphere up and down its column (past the cube's
// face above and below it) to the status strip and the control panel; its sides are where the
// view's black stops on the row below its top edge, at the window's border where kwin draws
// one (kwin 6). Where kwin's background is as black as the view (kwin 5.27 draws no border),
// that black runs on past the window, and the status strip above the view, as wide as the
// window, bounds it.
QImage ViewOn(const QImage& output) {
    const QRect sphere = YellowBox(output);
    if (sphere.isEmpty()) return {};
    const int x = sphere.center().x();
    const auto blackAt = [&](int px, int py) { return IsBlack(output.pixel(px, py)); };
    // From the sphere outward: the scene, then the view's black; the last black row.
    const auto edge = [&](int step, int limit) {
        int y = sphere.center().y();
        while (y != limit && !blackAt(x, y)) y += step;
        while (y != limit && blackAt(x, y)) y += step;
        return y - step;
    };
    const int top = edge(-1, -1), bottom = edge(1, output.height());
    if (top < 1) return {};
    // The run through x of pixels on a row that are black, or are not.
    const auto run = [&](int y, bool black) {
        int left = x, right = x;
        while (left > 0 && blackAt(left - 1, y) == black) --left;
        while (right + 1 < output.width() && blackAt(right + 1, y) == black) ++right;
        return std::pair(left, right);
    };
    auto [left, right] = run(top + 1, true);
    const auto [stripLeft, stripRight] = run(top - 1, false);
    if (right - left > stripRight - stripLeft + 4) {
        left = stripLeft;
        right = stripRight;
    }
    return output.copy(QRect(QPoint(left, top), QPoint(right, bottom)));
}

// The pixels where two pictures of one size differ by more than the rounding of a colour
// channel (the stand-in's config may have fewer bits).
int Differing(const QImage& shown, const render_test::Image& drawn) {
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb s = shown.pixel(x, y);
            const render_test::Rgb d = drawn.At(x, y);
            if (std::abs(qRed(s) - d.r) > 24 || std::abs(qGreen(s) - d.g) > 24 ||
                std::abs(qBlue(s) - d.b) > 24)
                ++differing;
        }
    return differing;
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
        // no buffer of whole pixels shows one to one there, whatever draws it.
        if (kwin.Major() >= 6) GTEST_SKIP() << "the view's size at this scale is no whole pixels";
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
    Resize(view.width(), view.height());
    Draw(state_);  // the stand-in's surface takes the new size at this frame's swap
    Draw(state_);
    EXPECT_EQ(Differing(view, ReadFrame()), 0)
        << "the view on the screen is not the frame drawn at its " << view.width() << "x"
        << view.height() << " pixels";
}

INSTANTIATE_TEST_SUITE_P(Scales, KWinFractionalScale,
                         ::testing::Values(FractionalCase{"OneAndAQuarter", 1.25}),
                         [](const ::testing::TestParamInfo<FractionalCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
