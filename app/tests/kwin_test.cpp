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

#include "app/tests/kwin.h"
#include "app/tests/program_under_test.h"
#include "testsupport/poll.h"

// After Qt's headers: Xlib's macros (Status, None) would break them.
#include "render/test_panel_window.h"

namespace {

bool IsBlack(QRgb c) { return (c & 0xffffff) == 0; }

// The view as kwin's output shows it: the window is everything that is not kwin's black
// background (the strip above the view and the control panel below it are as wide as the
// window), and the view the black rows between them, found down the window's second column.
QImage ViewOn(const QImage& output, QRect& window) {
    window = QRect();
    for (int y = 0; y < output.height(); ++y)
        for (int x = 0; x < output.width(); ++x)
            if (!IsBlack(output.pixel(x, y))) window |= QRect(x, y, 1, 1);
    if (window.width() < 3) return {};
    const int x = window.left() + 1;
    int top = window.top();
    while (top <= window.bottom() && !IsBlack(output.pixel(x, top))) ++top;
    int bottom = top;
    while (bottom <= window.bottom() && IsBlack(output.pixel(x, bottom))) ++bottom;
    return output.copy(window.left(), top, window.width(), bottom - top);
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
    QRect window;
    QImage view;
    {
        // An output that holds the window and fits on the outer screen (1600 x 1400) at 1.5.
        KWin kwin(scale, {1000, 900});
        ASSERT_TRUE(kwin.Started()) << kwin.WhyNot();
        if (kwin.Major() >= 6)
            GTEST_SKIP() << "kwin " << kwin.Major() << " gives a nested output's clients scale 1, "
                         << "whatever its --scale says";
        ProgramUnderTest program(ORBITVIEW_PATH, kwin.ClientEnvironment());
        // The window at its stored size, 657 logical pixels wide, and the view in it centred.
        const bool shown = Poll(20000, [&] {
            view = ViewOn(kwin.Grab(), window);
            return std::abs(window.width() - 657 * scale) <= 1 && !view.isNull() &&
                   CentredAndRound(view) && BlackToTheCorners(view);
        });
        ASSERT_FALSE(window.isEmpty()) << "nothing shown; the program said: " << program.Stderr();
        ASSERT_TRUE(shown) << "the window is " << window.width() << "x" << window.height()
                           << " device pixels, the view " << view.width() << "x" << view.height()
                           << ": " << CentredAndRound(view).message();
        EXPECT_NEAR(window.height(), 647 * scale, 1);
        EXPECT_NEAR(view.height(), 462 * scale, 1);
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
