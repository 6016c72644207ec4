// The viewer under KDE's compositor (kwin_wayland nested on the test's X display): after a
// change of the output's scale while it runs, and at fractional output scales, where kwin
// offers wp_fractional_scale_v1 and wp_viewporter. At a fractional scale the view is drawn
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
QRect ViewRectOn(const QImage& output) {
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
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage ViewOn(const QImage& output) {
    const QRect view = ViewRectOn(output);
    return view.isEmpty() ? QImage() : output.copy(view);
}

// The blocks of 2 x 2 pixels of an area, in a grid that starts dx, dy pixels into it, that hold
// more than one colour. A picture drawn at half the device pixels and magnified has none at
// one of the four offsets of the grid; one drawn at the device pixels has them along every
// edge of its text and its buttons, at each offset.
int BlocksOfTwoColours(const QImage& image, const QRect& area, int dx, int dy) {
    int blocks = 0;
    for (int y = area.top() + dy; y + 1 <= area.bottom(); y += 2)
        for (int x = area.left() + dx; x + 1 <= area.right(); x += 2) {
            const QRgb c = image.pixel(x, y);
            if (image.pixel(x + 1, y) != c || image.pixel(x, y + 1) != c ||
                image.pixel(x + 1, y + 1) != c)
                ++blocks;
        }
    return blocks;
}

// The fewest such blocks at any offset of the grid.
int FewestBlocksOfTwoColours(const QImage& image, const QRect& area) {
    int fewest = -1;
    for (int dy : {0, 1})
        for (int dx : {0, 1}) {
            const int blocks = BlocksOfTwoColours(image, area, dx, dy);
            if (fewest < 0 || blocks < fewest) fewest = blocks;
        }
    return fewest;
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

// The output's scale changed while the program runs, as in the display settings of a KDE
// desktop: kwin 5.27 tells its clients only the output's new scale (wl_output.scale and done),
// with no configure and no enter or leave. The whole window is then drawn anew at the output's
// device pixels: the view at its new size, centred and round, and the control panel below it
// sharp, not the picture of the old scale magnified.
TEST(KWinScaleChange, TheWholeWindowIsDrawnAnewAtTheOutputsNewScale) {
    // At scale 2 the output of 1600 x 1400 device pixels still holds the whole window.
    KWin kwin(1, {1600, 1400});
    ASSERT_TRUE(kwin.Started()) << kwin.WhyNot();
    ProgramUnderTest program(ORBITVIEW_PATH, kwin.ClientEnvironment());
    for (int scale : {1, 2}) {
        SCOPED_TRACE("output scale " + std::to_string(scale));
        if (scale != 1) {
            ASSERT_TRUE(kwin.SetScale(scale)) << kwin.Log();
        }
        QImage output, view;
        QRect panel;
        int fewest = 0;
        const bool drawn = Poll(20000, [&] {
            output = kwin.Grab();
            const QRect place = ViewRectOn(output);
            if (place.isEmpty()) return false;
            view = output.copy(place);
            // The top of the control panel, below the view: its titles and the first buttons.
            panel =
                QRect(place.left(), place.bottom() + 1, place.width(), 100 * scale) & output.rect();
            fewest = FewestBlocksOfTwoColours(output, panel);
            return view.width() > 600 * scale && CentredAndRound(view) && BlackToTheCorners(view) &&
                   (scale == 1 || fewest > 100);
        });
        ASSERT_TRUE(drawn) << "the view is " << view.width() << "x" << view.height() << ": "
                           << CentredAndRound(view).message() << "; the control panel has "
                           << fewest << " blocks of two colours at its sparsest grid"
                           << "; the program said: " << program.Stderr();
        EXPECT_TRUE(program.Running()) << program.Stderr();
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
