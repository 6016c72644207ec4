#include "app/tests/mutter.h"

#include <QRect>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "testsupport/poll.h"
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

// Whether this mutter runs nested on an X display (mutter 48 and earlier; mutter 51 has
// --headless, --virtual-monitor and --devkit instead).
bool HasANestedMode() {
    return std::system("mutter --help 2>/dev/null | grep -q -e '--nested'") == 0;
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
    std::vector<std::string> environment;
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
    if (!HasANestedMode()) {
        started_ = StartTheViewer(mode, environment) && (scale == 1 || SetScale(scale));
        if (!started_ && whyNot_.empty())
            whyNot_ = "mutter did not take the scale " + scales.str() + ":\n" + Log();
        return;
    }
    environment.insert(
        environment.end(),
        {"MUTTER_DEBUG_NUM_DUMMY_MONITORS=1", "MUTTER_DEBUG_DUMMY_MONITOR_SCALES=" + scales.str(),
         "MUTTER_DEBUG_DUMMY_MODE_SPECS=" + std::to_string(mode.width()) + "x" +
             std::to_string(mode.height())});
    compositor_ = Spawn(
        {"mutter", "--nested", "--wayland", "--no-x11", std::string("--wayland-display=") + Socket},
        logPath_, false, environment);
    // mutter's window on the outer screen is named after it.
    started_ = WaitUntilShown("mutter");
    if (!started_) whyNot_ = "mutter did not come up:\n" + Log();
}

Mutter::~Mutter() {
    Stop(sessionManager_);
    Stop(pipewire_);
}

bool Mutter::StartTheViewer(QSize mode, const std::vector<std::string>& environment) {
    if (std::system("command -v pipewire wireplumber > /dev/null") != 0 ||
        !std::filesystem::exists("/usr/libexec/mutter-devkit")) {
        whyNot_ =
            "mutter 51 is shown through its development kit's viewer, which needs "
            "mutter-dev-bin, pipewire and wireplumber (scripts/packages.txt)";
        return false;
    }
    // The viewer takes the monitor's picture as a screen cast over PipeWire, whose streams the
    // session manager links.
    pipewire_ = Spawn({"pipewire"}, dir_ + "/pipewire.log");
    if (!Poll(10000, [&] { return std::filesystem::exists(dir_ + "/runtime/pipewire-0"); })) {
        whyNot_ = "PipeWire did not start";
        return false;
    }
    sessionManager_ = Spawn({"wireplumber"}, dir_ + "/wireplumber.log");
    // The viewer's window, the monitor's picture with a header bar above it, on a screen
    // larger than it.
    if (!UseAnOuterScreenOfItsOwn(mode + QSize(200, 200))) {
        whyNot_ = "no virtual X screen for mutter's viewer";
        return false;
    }
    const std::string size = std::to_string(mode.width()) + "x" + std::to_string(mode.height());
    // The viewer makes the monitor, of that size.
    compositor_ = Spawn({"mutter", "--devkit", "--devkit-args=--monitor-size=" + size, "--wayland",
                         "--no-x11", std::string("--wayland-display=") + Socket},
                        logPath_, false, environment);
    // Its window comes up small, then takes the monitor's size and its frame.
    if (!WaitUntilShown("Mutter Development Kit", mode)) {
        whyNot_ = "mutter's viewer did not come up:\n" + Log();
        return false;
    }
    // The viewer's window: a header bar above the monitor's picture, a border as wide on its
    // other three sides.
    const QSize window = ShownSize();
    const int border = (window.width() - mode.width()) / 2;
    const QRect picture(border, window.height() - border - mode.height(), mode.width(),
                        mode.height());
    if (border < 0 || picture.top() < 0 || !ShowPictureAtTheTopLeft(picture)) {
        whyNot_ = "mutter's viewer is " + std::to_string(window.width()) + "x" +
                  std::to_string(window.height()) + " for a monitor of " + size;
        return false;
    }
    return true;
}

bool Mutter::SetScale(double scale) {
    // The configuration's serial, the monitor's connector and its current mode, from its state:
    // "(uint32 1, [(('LVDS1', ...), [('1500x1400@60.000', ...".
    std::string state;
    if (!RunClient(DisplayConfigCall("GetCurrentState"), &state)) return false;
    std::smatch serial, connector, mode;
    if (!std::regex_search(state, serial, std::regex(R"(^\(uint32 (\d+),)")) ||
        !std::regex_search(state, connector, std::regex(R"(\[\(\('([^']+)')")) ||
        !std::regex_search(state, mode, std::regex(R"(\('(\d+x\d+@[0-9.]+)')")))
        return false;
    std::ostringstream monitors;
    monitors << "[(0, 0, " << std::fixed << scale << ", 0, true, [('" << connector[1].str()
             << "', '" << mode[1].str() << "', @a{sv} {})])]";
    std::vector<std::string> apply = DisplayConfigCall("ApplyMonitorsConfig");
    // Method 1: for now, not stored.
    apply.insert(apply.end(), {serial[1].str(), "1", monitors.str(), "@a{sv} {}"});
    return RunClient(apply);
}

double Mutter::CurrentScale() const {
    // The logical monitors after the monitors: "], [(0, 0, 1.25, uint32 0, true, [...".
    std::string state;
    if (!RunClient(DisplayConfigCall("GetCurrentState"), &state)) return 0;
    std::smatch logical;
    if (!std::regex_search(state, logical,
                           std::regex(R"(\], \[\(-?\d+, -?\d+, ([0-9.]+), uint32 )")))
        return 0;
    return std::stod(logical[1]);
}
