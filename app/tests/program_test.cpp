// The viewer as a whole program: started, closed like any desktop window, its exit status.
#include <gtest/gtest.h>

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

}  // namespace
