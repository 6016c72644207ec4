// The viewer as a whole program: started, closed like any desktop window, its exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "app/tests/program_under_test.h"

namespace {

const char* const kCaption = "Сбылась мечта идиота (:";

TEST(Program, ClosingTheWindowEndsItWithStatusZero) {
    ProgramUnderTest program(ORBITVIEW_PATH);
    const unsigned long window = program.WaitForWindow(kCaption);
    ASSERT_NE(window, 0u) << "the main window did not appear";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few frames and ticks
    EXPECT_TRUE(program.Running());
    program.Close(window);
    EXPECT_EQ(program.WaitForExit(), 0);
}

TEST(Program, ClosingRightAfterStartEndsItWithStatusZero) {
    ProgramUnderTest program(ORBITVIEW_PATH);
    const unsigned long window = program.WaitForWindow(kCaption);
    ASSERT_NE(window, 0u);
    program.Close(window);
    EXPECT_EQ(program.WaitForExit(), 0);
}

// The environment that a test adds for the program, with a library preloaded into it after
// whatever the test itself runs with (the sanitizer build preloads one of its own).
std::vector<std::string> Preloading(const std::string& library, std::vector<std::string> env = {}) {
    const char* already = std::getenv("LD_PRELOAD");
    env.push_back("LD_PRELOAD=" + (already && *already ? std::string(already) + ":" : "") + library);
    return env;
}

// A view that cannot be set up: one error box, the main window never shown, a failure status.
TEST(Program, AViewThatCannotBeSetUpShowsOneErrorAndEndsWithAFailureStatus) {
    const struct {
        const char* what;
        std::vector<std::string> env;
        const char* message;
    } cases[] = {
        {"no EGL implementation", {"__EGL_VENDOR_LIBRARY_FILENAMES=/dev/null"}, "ChoosePixelFormat failed"},
        {"no window surface", Preloading(FAIL_WINDOW_SURFACE_LIBRARY), "SetPixelFormat failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramUnderTest program(ORBITVIEW_PATH, c.env);
        const unsigned long box = program.WaitForWindow("Error");
        ASSERT_NE(box, 0u) << "no error box; the program said: " << program.Stderr();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // ticks run under the box
        EXPECT_TRUE(program.Running());
        program.PressReturnOn(box);
        EXPECT_EQ(program.WaitForExit(), 1);
        EXPECT_EQ(program.WindowsSeen(), std::vector<std::string>{"Error"}) << "one box, no main window";
        const std::string said = program.Stderr();
        EXPECT_NE(said.find(std::string("Error: ") + c.message + "\n"), std::string::npos) << said;
    }
}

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
TEST(Program, ClosingInTheMiddleOfADragOrAHoldEndsItWithStatusZero) {
    const struct {
        const char* what;
        int x, y, button;
    } cases[] = {
        {"left drag on the view", 300, 200, 1},
        {"right drag on the view", 300, 200, 3},
        {"camera Up held", 88 + 25, 480 + 37 + 25, 1},
        {"light + held with the right button", 508 + 25, 480 + 39 + 25, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramUnderTest program(ORBITVIEW_PATH);
        const unsigned long window = program.WaitForWindow(kCaption);
        ASSERT_NE(window, 0u);
        program.PressButtonAt(window, c.x, c.y, c.button);
        program.MovePointerTo(window, c.x + 40, c.y - 30);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        program.Close(window);
        const int status = program.WaitForExit();
        program.ReleaseButton(c.button);
        EXPECT_EQ(status, 0);
    }
}

}  // namespace
