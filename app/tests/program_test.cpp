// The viewer as a whole program: started, closed like any desktop window, its exit status.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/fixtures/program/control_on_screen.h"
#include "app/tests/fixtures/program/program_under_test.h"
#include "app/tests/fixtures/window/picture.h"
#include "testsupport/poll.h"
#include "testsupport/stored_form.h"
#include "testsupport/x_display.h"

// After Qt's headers: Xlib's macros (Status, None, ...) clash with names of Qt's.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The main window's title: the caption its stored description gives it.
const std::string& Caption() { return StoredMainForm().String("Caption"); }

TEST(Program, ClosingRightAfterStartEndsItWithStatusZero) {
    ProgramUnderTest program(ORBITVIEW_PATH);
    const unsigned long window = program.WaitForWindow(Caption());
    ASSERT_NE(window, 0u);
    program.Close(window);
    EXPECT_EQ(program.WaitForExit(), 0);
}

// What the screen shows of the program's view panel.
QImage ViewOnScreen(Display* display, unsigned long window) {
    return ControlOnScreen(display, window, "Panel1");
}

// What the view shows once the program has drawn frames into it: a picture with the yellow
// sphere, or the last one looked at when none came within the time.
QImage ShownFrame(Display* display, unsigned long window) {
    QImage view;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        view = ViewOnScreen(display, window);
    } while (YellowBox(view).isEmpty() && std::chrono::steady_clock::now() < end);
    return view;
}

// The program started on the test's display, its main window shown; closed at the end, when
// it must end with status zero.
class ShownProgram : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = OpenTestDisplay();
        ASSERT_NE(display_, nullptr);
        window_ = program_.WaitForWindow(Caption());
        ASSERT_NE(window_, 0u) << "the main window did not appear";
    }
    void TearDown() override {
        if (window_) {
            program_.Close(window_);
            EXPECT_EQ(program_.WaitForExit(), 0);
        }
        if (display_) XCloseDisplay(display_);
    }

    ProgramUnderTest program_{ORBITVIEW_PATH};
    Display* display_ = nullptr;
    unsigned long window_ = 0;
};

// The window carries the program's icon, for the desktop's task bar and window switcher: the
// icon theme's where the program is installed, the one built in where it is not (as here). On
// X11 that is _NET_WM_ICON, sizes of ARGB pixels, each after its width and height; the icon's
// yellow sphere tells it from another.
TEST_F(ShownProgram, TheWindowCarriesTheProgramsIcon) {
    const Atom icon = XInternAtom(display_, "_NET_WM_ICON", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_TRUE(Poll(10000, [&] {
        if (data != nullptr) XFree(data);
        data = nullptr;
        return XGetWindowProperty(display_, window_, icon, 0, 1L << 22, False, XA_CARDINAL, &type,
                                  &format, &count, &after, &data) == Success &&
               count > 2;
    })) << "the window has no icon";
    // Xlib gives format 32 as longs.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    std::vector<int> sizes;
    int yellow = 0;
    for (unsigned long i = 0; i + 2 <= count;) {
        const unsigned long width = values[i], height = values[i + 1];
        i += 2;
        if (width == 0 || height == 0 || width * height > count - i) break;
        sizes.push_back(static_cast<int>(width));
        for (unsigned long p = 0; p < width * height; ++p)
            if (IsYellow(static_cast<QRgb>(values[i + p]))) ++yellow;
        i += width * height;
    }
    XFree(data);
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), 48), sizes.end()) << "no 48 x 48 icon";
    EXPECT_GT(yellow, 0) << "not the program's icon";
}

// The program's own start of the GL driver hands the view a context that has drawn already:
// the first frames on the screen are the scene at the view's size and aspect, as every later
// frame.
TEST_F(ShownProgram, TheFirstFramesShowTheSceneCentredAndRound) {
    EXPECT_TRUE(CentredAndRound(ShownFrame(display_, window_)));
}

TEST(Program, ClosingTheWindowEndsItWithStatusZero) {
    ProgramUnderTest program(ORBITVIEW_PATH);
    const unsigned long window = program.WaitForWindow(Caption());
    ASSERT_NE(window, 0u) << "the main window did not appear";
    Display* display = OpenTestDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_FALSE(YellowBox(ShownFrame(display, window)).isEmpty()) << "no frame was shown";
    XCloseDisplay(display);
    EXPECT_TRUE(program.Running());
    program.Close(window);
    EXPECT_EQ(program.WaitForExit(), 0);
}

// The bytes of the program's mappings of System V shared memory, each one.
std::vector<unsigned long> SharedSegments(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::vector<unsigned long> sizes;
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/SYSV") == std::string::npos) continue;
        unsigned long begin = 0, end = 0;
        char dash = 0;
        std::istringstream(line) >> std::hex >> begin >> dash >> end;
        sizes.push_back(end - begin);
    }
    return sizes;
}

// The window's image lies in shared memory that the program made and the server attached by
// its number: not a private copy that every repaint sends through the connection, nor a
// segment that came over it as a descriptor.
TEST_F(ShownProgram, KeepsTheWindowImageInSharedMemoryOfItsOwn) {
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(display_, window_, &attributes), 0);
    const unsigned long image = 4ul * static_cast<unsigned long>(attributes.width) *
                                static_cast<unsigned long>(attributes.height);
    // Qt 6.8 makes a smaller segment first, before the one of the window's image.
    std::vector<unsigned long> segments;
    const auto holdsTheImage = [&segments, image] {
        return std::any_of(segments.begin(), segments.end(),
                           [image](unsigned long bytes) { return bytes >= image; });
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        segments = SharedSegments(program_.Pid());
    } while (!holdsTheImage() && std::chrono::steady_clock::now() < end);
    ASSERT_FALSE(segments.empty()) << "no System V shared memory in the program";
    EXPECT_TRUE(holdsTheImage()) << "the largest segment has "
                                 << *std::max_element(segments.begin(), segments.end())
                                 << " bytes; the window is " << attributes.width << "x"
                                 << attributes.height;
}

// The environment that a test adds for the program, with a library preloaded into it after
// whatever the test itself runs with (the sanitizer build preloads one of its own).
std::vector<std::string> Preloading(const std::string& library, std::vector<std::string> env = {}) {
    const char* already = std::getenv("LD_PRELOAD");
    env.push_back("LD_PRELOAD=" + (already && *already ? std::string(already) + ":" : "") +
                  library);
    return env;
}

// A view that cannot be set up: one error box, the main window never shown, a failure status.
struct SetUpFailure {
    const char* name;
    std::vector<std::string> env;
    const char* message;
};

class ViewSetUpFailure : public ::testing::TestWithParam<SetUpFailure> {};

TEST_P(ViewSetUpFailure, ShowsOneErrorAndEndsWithAFailureStatus) {
    ProgramUnderTest program(ORBITVIEW_PATH, GetParam().env);
    const unsigned long box = program.WaitForWindow("Error");
    ASSERT_NE(box, 0u) << "no error box; the program said: " << program.Stderr();
    // The frame timer's ticks run under the box: nothing else wakes the program's main thread
    // again and again while the box waits for its button.
    const long shown = program.MainThreadWakeups();
    EXPECT_TRUE(Poll(10000, [&] { return program.MainThreadWakeups() >= shown + 10; }))
        << "the program's main thread was not woken under the box";
    EXPECT_TRUE(program.Running());
    program.PressReturnOn(box);
    EXPECT_EQ(program.WaitForExit(), 1);
    EXPECT_EQ(program.WindowsSeen(), std::vector<std::string>{"Error"})
        << "one box, no main window";
    const std::string said = program.Stderr();
    EXPECT_NE(said.find(std::string("Error: ") + GetParam().message + "\n"), std::string::npos)
        << said;
}

INSTANTIATE_TEST_SUITE_P(
    Program, ViewSetUpFailure,
    ::testing::Values(SetUpFailure{"NoEglImplementation",
                                   {"__EGL_VENDOR_LIBRARY_FILENAMES=/dev/null"},
                                   "ChoosePixelFormat failed"},
                      SetUpFailure{"NoWindowSurface", Preloading(FAIL_WINDOW_SURFACE_LIBRARY),
                                   "SetPixelFormat failed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Program, ClosingTheErrorBoxEndsItLikeItsButton) {
    ProgramUnderTest program(ORBITVIEW_PATH, {"__EGL_VENDOR_LIBRARY_FILENAMES=/dev/null"});
    const unsigned long box = program.WaitForWindow("Error");
    ASSERT_NE(box, 0u);
    program.Close(box);
    EXPECT_EQ(program.WaitForExit(), 1);
    EXPECT_EQ(program.WindowsSeen(), std::vector<std::string>{"Error"});
}

// Closing at any moment ends the program at once with status 0, also in the middle of a drag
// on the view or with a button held down.
struct CloseDuring {
    const char* name;
    const char* control;  // pressed at its stored centre; nullptr: at x, y of the client area
    int x, y, button;
};

class ClosingDuringInput : public ::testing::TestWithParam<CloseDuring> {};

TEST_P(ClosingDuringInput, EndsItWithStatusZero) {
    const CloseDuring& c = GetParam();
    ClientPoint at{c.x, c.y};
    if (c.control) at = StoredCentre(StoredMainForm(), c.control);
    ProgramUnderTest program(ORBITVIEW_PATH);
    const unsigned long window = program.WaitForWindow(Caption());
    ASSERT_NE(window, 0u);
    Display* display = OpenTestDisplay();
    ASSERT_NE(display, nullptr);
    const QImage still = ShownFrame(display, window);
    program.PressButtonAt(window, at.x, at.y, c.button);
    program.MovePointerTo(window, at.x + 40, at.y - 30);
    // The close comes in the middle of the input: once the view shows that it took hold.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool took = false;
    while (!(took = ViewOnScreen(display, window) != still) &&
           std::chrono::steady_clock::now() < end) {
    }
    XCloseDisplay(display);
    EXPECT_TRUE(took) << "the view never showed the input";
    program.Close(window);
    const int status = program.WaitForExit();
    program.ReleaseButton(c.button);
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Program, ClosingDuringInput,
                         ::testing::Values(CloseDuring{"LeftDragOnTheView", nullptr, 300, 200, 1},
                                           CloseDuring{"RightDragOnTheView", nullptr, 300, 200, 3},
                                           CloseDuring{"CameraUpHeld", "Button3", 0, 0, 1},
                                           CloseDuring{"LightCloserHeldWithTheRightButton",
                                                       "Button12", 0, 0, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
