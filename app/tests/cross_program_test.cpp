// The program built for another architecture, run under qemu user-mode emulation on the
// test's X display, against the x86-64 program of the same tree: the window appears, its first
// frame is the x86-64 one, and the same real drag (XTest) gives the same readouts.
//
//   ORBITVIEW_OTHER_PROGRAM=build-arm64/full/orbitview-under-qemu cross_program_test
//
// ORBITVIEW_OTHER_PROGRAM names a launcher that execs qemu on the other program (so that the
// window's _NET_WM_PID is the launcher's own); scripts/cross-arm64.sh writes it and runs this
// test. The two programs run one after the other, so that neither window covers the other.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/tests/fixtures/program/control_on_screen.h"
#include "app/tests/fixtures/program/program_under_test.h"
#include "app/tests/fixtures/window/picture.h"
#include "testsupport/poll.h"
#include "testsupport/stored_form.h"
#include "testsupport/x_display.h"

// After Qt's headers: Xlib's macros (Status, None, ...) clash with names of Qt's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Under emulation the other program draws a frame in about 100 ms and starts in seconds.
constexpr int EmulatedMilliseconds = 120'000;

const std::string& Caption() { return StoredMainForm().String("Caption"); }

int DifferentPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff)) ++count;
    return count;
}

// Readout text (red, as the titles) in the strip from the left of one stored label to the left
// of another (or the strip's end): the readouts' labels, right of their titles.
bool HasText(const QImage& strip, const char* from, const char* to) {
    const int x0 = static_cast<int>(StoredObject(StoredMainForm(), from).Integer("Left"));
    const int x1 =
        *to ? static_cast<int>(StoredObject(StoredMainForm(), to).Integer("Left")) : strip.width();
    for (int y = 0; y < strip.height(); ++y)
        for (int x = x0; x < x1 && x < strip.width(); ++x) {
            const QRgb c = strip.pixel(x, y);
            if (qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90) return true;
        }
    return false;
}

// What one program shows: the view's first frame, the readout strip before and after a drag
// with the left button on the view.
struct Seen {
    QImage firstFrame, readouts, readoutsAfterDrag;
};

void Watch(const std::string& path, int milliseconds, Seen& seen) {
    Display* display = OpenTestDisplay();
    ASSERT_NE(display, nullptr);
    ProgramUnderTest program(path);
    const unsigned long window = program.WaitForWindow(Caption(), milliseconds);
    ASSERT_NE(window, 0u) << "the main window of " << path
                          << " did not appear; it said: " << program.Stderr();
    // The first frame that shows the scene; nothing moves without input, so it stays.
    ASSERT_TRUE(Poll(milliseconds, [&] {
        seen.firstFrame = ControlOnScreen(display, window, "Panel1");
        return !YellowBox(seen.firstFrame).isEmpty();
    })) << path;
    // The readouts of the first step tick: text right of both titles.
    ASSERT_TRUE(Poll(milliseconds, [&] {
        seen.readouts = ControlOnScreen(display, window, "Panel3");
        return HasText(seen.readouts, "Label4", "Label7") && HasText(seen.readouts, "Label8", "");
    })) << "no readouts";
    // One motion with the left button held: the camera turns once, its readout changes once.
    program.PressButtonAt(window, 300, 200, 1);
    program.MovePointerTo(window, 347, 171);
    program.ReleaseButton(1);
    EXPECT_TRUE(Poll(milliseconds,
                     [&] {
                         seen.readoutsAfterDrag = ControlOnScreen(display, window, "Panel3");
                         return DifferentPixels(seen.readoutsAfterDrag, seen.readouts) != 0;
                     }))
        << "the readouts of " << path << " did not follow the drag";
    program.Close(window);
    EXPECT_EQ(program.WaitForExit(milliseconds), 0);
    XCloseDisplay(display);
}

TEST(CrossProgram, ShowsTheFramesAndReadoutsOfTheX8664Program) {
    const char* other = std::getenv("ORBITVIEW_OTHER_PROGRAM");
    ASSERT_NE(other, nullptr) << "ORBITVIEW_OTHER_PROGRAM names the program under qemu";
    Seen native, emulated;
    ASSERT_NO_FATAL_FAILURE(Watch(ORBITVIEW_PATH, 10'000, native));
    ASSERT_NO_FATAL_FAILURE(Watch(other, EmulatedMilliseconds, emulated));
    EXPECT_TRUE(CentredAndRound(emulated.firstFrame));
    // llvmpipe draws the same on either architecture; a few edge pixels may round apart.
    const int frameDifference = DifferentPixels(native.firstFrame, emulated.firstFrame);
    std::printf("[ compared ] first frame: %d of %d pixels differ\n", frameDifference,
                native.firstFrame.width() * native.firstFrame.height());
    EXPECT_LE(frameDifference, 8);
    // The readouts are text: the same digits give the same pixels, to the last one.
    EXPECT_EQ(DifferentPixels(native.readouts, emulated.readouts), 0);
    EXPECT_EQ(DifferentPixels(native.readoutsAfterDrag, emulated.readoutsAfterDrag), 0);
    if (HasFailure()) {
        native.firstFrame.save("cross_program_native_frame.png");
        emulated.firstFrame.save("cross_program_emulated_frame.png");
        native.readoutsAfterDrag.save("cross_program_native_readouts.png");
        emulated.readoutsAfterDrag.save("cross_program_emulated_readouts.png");
    }
}

}  // namespace
