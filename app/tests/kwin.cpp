#include "app/tests/kwin.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

KWin::KWin(double scale, QSize logicalSize) : NestedCompositor("kwin", "wayland-kwin-test") {
    if (!Ready()) return;
    if (std::system("command -v kwin_wayland > /dev/null") != 0) {
        whyNot_ = "kwin_wayland is not installed (scripts/packages.txt)";
        return;
    }
    // The installed binary carries file capabilities, which a container may refuse to honour
    // at exec; a copy has none.
    const std::string binary = dir_ + "/kwin_wayland";
    std::error_code error;
    std::filesystem::copy_file("/usr/bin/kwin_wayland", binary, error);
    if (error) {
        whyNot_ = "kwin_wayland could not be copied: " + error.message();
        return;
    }
    // "kwin 5.27.5"; the version stays 0.0 where the line says otherwise.
    if (FILE* version = popen("kwin_wayland --version 2>/dev/null", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, version) != nullptr)
            // NOLINTNEXTLINE(bugprone-unchecked-string-to-number-conversion)
            std::sscanf(line, "kwin %d.%d", &major_, &minor_);
        pclose(version);
    }
    std::ostringstream scaleText;
    scaleText << scale;
    // kwin 5.27 gives the output in its window --scale and makes the window that many times
    // larger; kwin 6 gives its clients scale 1 whatever --scale says, keeps its window at the
    // size given and takes the output's scale through its output management, as
    // kscreen-doctor (libkscreen-bin) sets it.
    const bool scaledLater = major_ >= 6;
    const QSize window = scaledLater ? QSize(qRound(logicalSize.width() * scale),
                                             qRound(logicalSize.height() * scale))
                                     : logicalSize;
    const char* outer = std::getenv("DISPLAY");  // NOLINT(concurrency-mt-unsafe)
    compositor_ = Spawn(
        {binary, "--x11-display", outer ? outer : "", "--socket", "wayland-kwin-test", "--width",
         std::to_string(window.width()), "--height", std::to_string(window.height()), "--scale",
         scaledLater ? std::string("1") : scaleText.str(), "--no-lockscreen",
         "--no-global-shortcuts", "--no-kactivities"},
        logPath_);
    // kwin's window by the title its X11 backend gives it: "KDE Wayland Compositor (SOCKET) -
    // Press right control key to grab input" (kwin 5.27), without the socket's name from kwin
    // 6 on (one kwin at a time: the tests take turns on the display).
    started_ = WaitUntilShown("KDE Wayland Compositor");
    if (started_ && scaledLater) started_ = SetScale(scale);
    if (!started_) whyNot_ = "kwin did not come up at its scale:\n" + Log();
}

bool KWin::SetScale(double scale) {
    std::ostringstream scaleText;
    scaleText << scale;
    // kscreen-doctor ends once kwin has applied the configuration.
    return RunClient({"kscreen-doctor", "output.X11-0.scale." + scaleText.str()});
}
