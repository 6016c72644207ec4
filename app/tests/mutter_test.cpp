// The viewer under GNOME's compositor (mutter nested on the test's X display) through a change
// of its monitor's scale while it runs, as GNOME's display settings make it: mutter leaves the
// window's surfaces, tells the output's new scale and enters them again on the same output,
// with no configure. The whole window is then drawn anew at the new device pixels.
#include "app/tests/mutter.h"
#include "app/tests/scale_change.h"

namespace {

TEST(MutterScaleChange, TheWholeWindowIsDrawnAnewAtTheMonitorsNewScale) {
    // At scale 2 the monitor of 1500 x 1400 device pixels still holds the whole window and
    // the title bar that Qt draws for it (mutter then maximises a window made anew, as it does
    // any new window nearly as large as the monitor).
    Mutter mutter(1, {1500, 1400});
    ASSERT_TRUE(mutter.Started()) << mutter.WhyNot();
    ExpectTheWholeWindowDrawnAnewAtEachScale(mutter, {.viewWidth = 657, .framed = true});
}

}  // namespace
