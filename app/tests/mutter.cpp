#include "app/tests/mutter.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "testsupport/x_display.h"

namespace {

constexpr char Socket[] = "wayland-mutter-test";

// gdbus on mutter's display configuration.
std::vector<std::string> DisplayConfigCall(const std::string& method) {
    return {"gdbus",
            "call",
            "--session",
            "--dest",
            "org.gnome.Mutter.DisplayConfig",
            "--object-path",
            "/org/gnome/Mutter/DisplayConfig",
            "--method",
            "org.gnome.Mutter.DisplayConfig." + method};
}

}  // namespace

Mutter::Mutter(double scale, QSize mode) : NestedCompositor("mutter", Socket) {
    if (!Ready()) return;
    // mutter's window on the outer screen: the monitor's mode, or its logical size where mutter
    // shrinks what it draws at a fractional scale.
    const bool fractional = scale != std::floor(scale);
    whyNot_ = ScreenTooSmallFor(fractional ? qRound(mode.width() / scale) : mode.width(),
                                fractional ? qRound(mode.height() / scale) : mode.height(),
                                "mutter's window");
    if (!whyNot_.empty()) return;
    if (std::system("command -v mutter gdbus > /dev/null") != 0) {
        whyNot_ = "mutter or gdbus is not installed (scripts/packages.txt)";
        return;
    }
    std::ostringstream scales;
    scales << scale;
    std::vector<std::string> environment = {
        "MUTTER_DEBUG_NUM_DUMMY_MONITORS=1", "MUTTER_DEBUG_DUMMY_MONITOR_SCALES=" + scales.str(),
        "MUTTER_DEBUG_DUMMY_MODE_SPECS=" + std::to_string(mode.width()) + "x" +
            std::to_string(mode.height())};
    if (fractional) {
        // The setting as gsettings writes it with its keyfile backend, in mutter's own
        // configuration folder.
        const std::string settings = dir_ + "/config/glib-2.0/settings";
        std::error_code error;
        std::filesystem::create_directories(settings, error);
        std::ofstream(settings + "/keyfile")
            << "[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n";
        environment.emplace_back("GSETTINGS_BACKEND=keyfile");
    }
    compositor_ = Spawn(
        {"mutter", "--nested", "--wayland", "--no-x11", std::string("--wayland-display=") + Socket},
        logPath_, false, environment);
    // mutter's window on the outer screen is named after it.
    started_ = WaitUntilShown("mutter");
    if (!started_) whyNot_ = "mutter did not come up:\n" + Log();
}

bool Mutter::SetScale(double scale) {
    // The configuration's serial and the monitor's current mode, from its state:
    // "(uint32 1, [(('LVDS1', ...), [('1500x1400@60.000', ...".
    std::string state;
    if (!RunClient(DisplayConfigCall("GetCurrentState"), &state)) return false;
    std::smatch serial, mode;
    if (!std::regex_search(state, serial, std::regex(R"(^\(uint32 (\d+),)")) ||
        !std::regex_search(state, mode, std::regex(R"(\('(\d+x\d+@[0-9.]+)')")))
        return false;
    std::ostringstream monitors;
    monitors << "[(0, 0, " << std::fixed << scale << ", 0, true, [('LVDS1', '" << mode[1].str()
             << "', @a{sv} {})])]";
    std::vector<std::string> apply = DisplayConfigCall("ApplyMonitorsConfig");
    // Method 1: for now, not stored.
    apply.insert(apply.end(), {serial[1].str(), "1", monitors.str(), "@a{sv} {}"});
    return RunClient(apply);
}
