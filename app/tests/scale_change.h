// The program under a nested compositor (kwin, mutter) through a change of its output's scale
// from 1 to 2 and back while it runs, read off the outer screen after each: the view at its new
// size, centred and round, black to its corners, and the control panel below it drawn at the new
// device pixels, not the picture of the old scale magnified (a grid of 2 x 2 blocks of one
// colour); where asked, the window's frame beside the view's sides, nothing of what lies under
// the window. The window keeps its size through the change (the view as many logical pixels at
// each scale: not maximised by the compositor, which may take a window made anew for a new one).
#pragma once

#include <QImage>
#include <QRect>

#include <algorithm>
#include <string>

#include "app/tests/nested_compositor.h"
#include "app/tests/picture.h"
#include "app/tests/program_under_test.h"
#include "testsupport/poll.h"

// Nothing of what lies under the window shows beside the view: the pixels beside its sides,
// all along them, are the window's frame, as beside the status strip above it.
inline ::testing::AssertionResult FramedAlongItsSides(const QImage& output, const QRect& view) {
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

// Nothing of what lies under the window shows beside the view where the compositor scales the
// window's buffers by a fraction: the two columns beside each of its sides, all along them, are
// grey, the window's frame blended with the view's black as the compositor smooths the edge,
// never tinted by the (blue) desktop.
inline ::testing::AssertionResult GreyAlongItsSides(const QImage& output, const QRect& view) {
    if (view.left() < 2 || view.right() + 2 >= output.width())
        return ::testing::AssertionFailure() << "the view reaches the edge of the output";
    for (int x : {view.left() - 2, view.left() - 1, view.right() + 1, view.right() + 2})
        for (int y = view.top(); y <= view.bottom(); ++y) {
            const QRgb c = output.pixel(x, y);
            const int spread =
                std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)});
            if (spread > 4)
                return ::testing::AssertionFailure()
                       << "beside the view at " << x << "," << y << ": " << std::hex
                       << (c & 0xffffff) << ", not grey";
        }
    return ::testing::AssertionSuccess();
}

struct ScaleChangeChecks {
    int viewWidth;  // the fewest logical pixels that the view is wide
    bool framed;    // FramedAlongItsSides
};

inline void ExpectTheWholeWindowDrawnAnewAtEachScale(NestedCompositor& compositor,
                                                     const ScaleChangeChecks& checks) {
    ProgramUnderTest program(ORBITVIEW_PATH, compositor.ClientEnvironment());
    QSize logical;  // the view's size at the start, at scale 1
    bool first = true;
    for (int scale : {1, 2, 1}) {
        SCOPED_TRACE("output scale " + std::to_string(scale));
        if (!first) {
            ASSERT_TRUE(compositor.SetScale(scale)) << compositor.Log();
        }
        QImage output, view;
        QRect place;
        int fewest = 0;
        const bool drawn = Poll(20000, [&] {
            output = compositor.Grab();
            place = ViewRectOn(output);
            if (place.isEmpty()) return false;
            view = output.copy(place);
            // The top of the control panel, below the view: its titles and the first buttons.
            const QRect panel =
                QRect(place.left(), place.bottom() + 1, place.width(), 100 * scale) & output.rect();
            fewest = FewestBlocksOfTwoColours(output, panel);
            return view.width() >= checks.viewWidth * scale &&
                   (first || place.size() == logical * scale) && CentredAndRound(view) &&
                   BlackToTheCorners(view) &&
                   (!checks.framed || FramedAlongItsSides(output, place)) &&
                   (scale == 1 || fewest > 100);
        });
        ASSERT_TRUE(drawn) << "the view is " << view.width() << "x" << view.height()
                           << " (at the start: " << logical.width() << "x" << logical.height()
                           << "; the window keeps its size): " << CentredAndRound(view).message()
                           << "; "
                           << (checks.framed ? FramedAlongItsSides(output, place).message() : "")
                           << "; the control panel has " << fewest
                           << " blocks of two colours at its sparsest grid; the program said: "
                           << program.Stderr();
        if (first) logical = place.size();
        first = false;
        EXPECT_TRUE(program.Running()) << program.Stderr();
    }
}
