// The viewer under GNOME's compositor (mutter nested on the test's X display): through a change
// of its monitor's scale while it runs, as GNOME's display settings make it (mutter leaves the
// window's surfaces, tells the output's new scale and enters them again on the same output,
// with no configure), after which the whole window is drawn anew at the new device pixels; and
// at the fractional scales of mutter's experimental framebuffer scaling, where mutter shrinks
// what the window draws at the next whole scale and nothing of the desktop may show beside the
// view.
#include "app/tests/fixtures/compositors/mutter.h"

#include <QImage>
#include <QRect>

#include <string>

#include "app/tests/fixtures/compositors/scale_change.h"
#include "app/tests/fixtures/program/program_under_test.h"
#include "app/tests/fixtures/window/picture.h"
#include "testsupport/poll.h"

namespace {

TEST(MutterScaleChange, TheWholeWindowIsDrawnAnewAtTheMonitorsNewScale) {
    // At scale 2 the monitor of 1500 x 1400 device pixels still holds the whole window and
    // the title bar that Qt draws for it. mutter takes a window made anew for a new one, and
    // maximises a new window nearly as large as its monitor: the window must come back as it
    // was.
    Mutter mutter(1, {1500, 1400});
    ASSERT_TRUE(mutter.Started()) << mutter.WhyNot();
    ExpectTheWholeWindowDrawnAnewAtEachScale(mutter, {.viewWidth = 657, .framed = true});
}

struct FractionalCase {
    const char* name;
    double scale;
    QSize mode;  // one for which mutter offers that scale (a whole number of logical pixels)
};

class MutterFractionalScale : public ::testing::TestWithParam<FractionalCase> {};

// The outer screen shows mutter's monitor at its logical size: the view is about its own
// logical size there, its edges smoothed by mutter's shrinking.
TEST_P(MutterFractionalScale, NothingOfTheDesktopShowsBesideTheView) {
    const FractionalCase& c = GetParam();
    Mutter mutter(c.scale, c.mode);
    ASSERT_TRUE(mutter.Started()) << mutter.WhyNot();
    ASSERT_EQ(mutter.CurrentScale(), c.scale) << mutter.Log();
    ProgramUnderTest program(ORBITVIEW_PATH, mutter.ClientEnvironment());
    QImage output, view;
    QRect place;
    const bool shown = Poll(20000, [&] {
        output = mutter.Grab();
        place = ViewRectOn(output);
        if (place.isEmpty()) return false;
        view = output.copy(place);
        return view.width() > 600 && CentredAndRound(view) && BlackToTheCorners(view) &&
               GreyAlongItsSides(output, place);
    });
    ASSERT_TRUE(shown) << "the view is " << view.width() << "x" << view.height() << ": "
                       << CentredAndRound(view).message() << "; "
                       << GreyAlongItsSides(output, place).message()
                       << "; the program said: " << program.Stderr();
    EXPECT_TRUE(program.Running()) << program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Scales, MutterFractionalScale,
                         ::testing::Values(FractionalCase{"OneAndAQuarter", 1.25, {1500, 1400}},
                                           FractionalCase{"OneAndAHalf", 1.5, {1500, 1200}}),
                         [](const ::testing::TestParamInfo<FractionalCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
