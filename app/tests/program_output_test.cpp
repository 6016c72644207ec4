// The program's own failure lines told apart from what the libraries under it write on the same
// standard error: the program tests look for the former only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/fixtures/program/program_under_test.h"

namespace {

TEST(ProgramErrorLines, AreTheProgramsOwnWhateverTheDriverSaysBesideThem) {
    // What Mesa 26 writes on a start under weston where neither a GPU nor Vulkan is there,
    // before it draws with llvmpipe, and on every start on a virtual X screen.
    const std::string mesa =
        "MESA-EGL: warning: DRI3 error: Could not get DRI3 device\n"
        "MESA-EGL: warning: Ensure your X server supports DRI3 to get accelerated rendering\n"
        "MESA-EGL: warning: failed to get driver name for fd -1\n"
        "MESA-EGL: warning: MESA-LOADER: failed to retrieve device information\n"
        "MESA: error: ZINK: vkCreateInstance failed (VK_ERROR_INCOMPATIBLE_DRIVER)\n"
        "MESA-EGL: warning: egl: failed to create dri2 screen\n";
    const std::string box = "Error: SetPixelFormat failed";
    const std::string display =
        "orbitview: cannot connect to the Wayland display \"wl-0\", and there is no X display "
        "(DISPLAY) to fall back to.";
    const struct {
        const char* what;
        std::string said;
        std::vector<std::string> own;
    } cases[] = {
        {"Mesa's notes alone", mesa, {}},
        {"nothing", "", {}},
        {"the error box's line after Mesa's", mesa + box + "\n", {box}},
        {"the display's line, the last without a line end", display, {display}},
        {"a line that only mentions an error further on", "qt.qpa: Error: none\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ProgramErrorLines(c.said), c.own);
    }
}

}  // namespace
