// The viewer under GNOME's compositor (mutter nested on the test's X display) through a change
// of its monitor's scale while it runs, as GNOME's display settings make it: mutter leaves the
// window's surfaces, tells the output's new scale and enters them again on the same output,
// with no configure. The whole window is then drawn anew at the new device pixels.
#include <QImage>
#include <QRect>

#include <string>

#include "app/tests/mutter.h"
#include "app/tests/picture.h"
#include "app/tests/program_under_test.h"
#include "testsupport/poll.h"

namespace {

// Nothing of what lies under the window shows beside the view: the pixels beside its sides,
// all along them, are the window's frame, as beside the status strip above it.
::testing::AssertionResult FramedAlongItsSides(const QImage& output, const QRect& view) {
    if (view.left() < 1 || view.right() + 1 >= output.width() || view.top() < 1)
        return ::testing::AssertionFailure() << "the view reaches the edge of the output";
    for (int x : {view.left() - 1, view.right() + 1}) {
        const QRgb frame = output.pixel(x, view.top() - 1);
        for (int y = view.top(); y <= view.bottom(); ++y)
            if (output.pixel(x, y) != frame)
                return ::testing::AssertionFailure()
                       << "beside the view at " << x << "," << y << ": " << std::hex
                       << (output.pixel(x, y) & 0xffffff) << " instead of the frame's "
                       << (frame & 0xffffff);
    }
    return ::testing::AssertionSuccess();
}

TEST(MutterScaleChange, TheWholeWindowIsDrawnAnewAtTheMonitorsNewScale) {
    // At scale 2 the monitor of 1500 x 1400 device pixels still holds the whole window and
    // the title bar that Qt draws for it (mutter then maximises a window made anew, as it does
    // any new window nearly as large as the monitor).
    Mutter mutter(1, {1500, 1400});
    ASSERT_TRUE(mutter.Started()) << mutter.WhyNot();
    ProgramUnderTest program(ORBITVIEW_PATH, mutter.ClientEnvironment());
    for (int scale : {1, 2}) {
        SCOPED_TRACE("monitor scale " + std::to_string(scale));
        if (scale != 1) {
            ASSERT_TRUE(mutter.SetScale(scale)) << mutter.Log();
        }
        QImage output, view;
        QRect place;
        int fewest = 0;
        const bool drawn = Poll(20000, [&] {
            output = mutter.Grab();
            place = ViewRectOn(output);
            if (place.isEmpty()) return false;
            view = output.copy(place);
            // The top of the control panel, below the view: its titles and the first buttons.
            const QRect panel =
                QRect(place.left(), place.bottom() + 1, place.width(), 100 * scale) & output.rect();
            fewest = FewestBlocksOfTwoColours(output, panel);
            return view.width() >= 657 * scale && CentredAndRound(view) &&
                   BlackToTheCorners(view) && FramedAlongItsSides(output, place) &&
                   (scale == 1 || fewest > 100);
        });
        ASSERT_TRUE(drawn) << "the view is " << view.width() << "x" << view.height() << ": "
                           << CentredAndRound(view).message() << "; "
                           << FramedAlongItsSides(output, place).message()
                           << "; the control panel has " << fewest
                           << " blocks of two colours at its sparsest grid; the program said: "
                           << program.Stderr();
        EXPECT_TRUE(program.Running()) << program.Stderr();
    }
}

}  // namespace
