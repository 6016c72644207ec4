#include "app/tests/kwin.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testsupport/x_display.h"

KWin::KWin(double scale, QSize logicalSize) : NestedCompositor("kwin", "wayland-kwin-test") {
    if (!Ready()) return;
    // kwin's window on the outer screen: the output in device pixels.
    whyNot_ = ScreenTooSmallFor(qRound(logicalSize.width() * scale),
                                qRound(logicalSize.height() * scale), "kwin's window");
    if (!whyNot_.empty()) return;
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

bool KWin::ResizeWindows(QSize frame) {
    const std::string name = "resize" + std::to_string(++scripts_);
    const std::string script = dir_ + "/" + name + ".js";
    // kwin 6 lists its windows with windowList(), kwin 5.27 with clientList().
    std::ofstream(script) << "const windows = workspace.windowList ? workspace.windowList()"
                             " : workspace.clientList();\n"
                             "for (const w of windows) {\n"
                             "    if (!w.normalWindow) continue;\n"
                             "    const g = w.frameGeometry;\n"
                             "    w.frameGeometry = {x: g.x, y: g.y, width: "
                          << frame.width() << ", height: " << frame.height() << "};\n}\n";
    const std::vector<std::string> scripting = {"gdbus",        "call", "--session",  "-d",
                                                "org.kde.KWin", "-o",   "/Scripting", "-m"};
    std::vector<std::string> load = scripting, start = scripting;
    load.insert(load.end(), {"org.kde.kwin.Scripting.loadScript", script, name});
    start.emplace_back("org.kde.kwin.Scripting.start");
    return RunClient(load) && RunClient(start);
}
