// The viewer as a whole program under a real Wayland compositor (weston on the test's X
// display): a Wayland session without any X display gets a native client that draws, and
// through XWayland a close request ends it with status 0.
#include <gtest/gtest.h>

#include "app/tests/picture.h"

#include <QImage>

#include <glob.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/tests/program_under_test.h"
#include "app/tests/weston.h"
#include "testsupport/child.h"
#include "testsupport/poll.h"
#include "testsupport/stored_form.h"

namespace {

const std::string& Caption() { return StoredMainForm().String("Caption"); }

// Sets an environment variable for the test process while it lives. The test runs no thread
// of its own beside the main one, which alone reads and writes the environment.
// NOLINTBEGIN(concurrency-mt-unsafe)
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};
// NOLINTEND(concurrency-mt-unsafe)

// sway, headless, with one output of 800 x 600 and windows without borders: a compositor that
// changes an output's scale while its clients run (swaymsg), and whose outputs grim reads. sway
// refuses to run as root: run by root, it runs as the unprivileged user "nobody".
class Sway {
public:
    Sway() {
        if (std::system("command -v sway swaymsg grim > /dev/null") != 0) {
            whyNot_ = "sway, swaymsg or grim is not installed (scripts/packages.txt)";
            return;
        }
        char dir[] = "/tmp/sway-test-XXXXXX";
        if (!mkdtemp(dir)) return;
        runtimeDir_ = dir;
        uid_t uid = getuid();
        gid_t gid = getgid();
        if (uid == 0) {
            // The test's process has no thread of its own beside the main one.
            const passwd* nobody = getpwnam("nobody");  // NOLINT(concurrency-mt-unsafe)
            if (nobody == nullptr || chown(dir, nobody->pw_uid, nobody->pw_gid) != 0) {
                whyNot_ = "no unprivileged user to run sway as";
                return;
            }
            uid = nobody->pw_uid;
            gid = nobody->pw_gid;
        }
        const std::string config = runtimeDir_ + "/config";
        std::ofstream(config)
            << "output HEADLESS-1 resolution 800x600\ndefault_border none\nxwayland disable\n";
        chmod(config.c_str(), 0644);
        const pid_t self = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            if (setgroups(0, nullptr) != 0 && getuid() == 0) _exit(126);
            if (setgid(gid) != 0 || setuid(uid) != 0) _exit(126);
            EndWithParent(self);
            // The child of fork has this one thread only.
            // NOLINTBEGIN(concurrency-mt-unsafe)
            setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
            setenv("WLR_BACKENDS", "headless", 1);
            setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
            setenv("WLR_RENDERER", "pixman", 1);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            // NOLINTEND(concurrency-mt-unsafe)
            execlp("sway", "sway", "-c", config.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        started_ = Poll(20000, [&] {
            socket_ = Find("wayland-[0-9]");
            ipc_ = Find("sway-ipc.*.sock");
            return !socket_.empty() && !ipc_.empty();
        });
        if (!started_) whyNot_ = "sway did not start";
    }
    ~Sway() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            if (!Poll(5000, [&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; })) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
        std::error_code ignored;
        if (!runtimeDir_.empty()) std::filesystem::remove_all(runtimeDir_, ignored);
    }
    Sway(const Sway&) = delete;
    Sway& operator=(const Sway&) = delete;

    bool Started() const { return started_; }
    const std::string& WhyNot() const { return whyNot_; }
    const std::string& RuntimeDir() const { return runtimeDir_; }
    std::string Socket() const { return std::filesystem::path(socket_).filename(); }

    // The output's scale set, as a user sets it while the program runs.
    bool SetScale(int scale) const {
        return std::system(
                   ("swaymsg -q -s " + ipc_ + " output HEADLESS-1 scale " + std::to_string(scale))
                       .c_str()) == 0;
    }
    // What the output shows, in its device pixels.
    QImage Grab() const {
        const std::string shot = runtimeDir_ + "/shot.png";
        const std::string command = "XDG_RUNTIME_DIR=" + runtimeDir_ +
                                    " WAYLAND_DISPLAY=" + Socket() + " grim -o HEADLESS-1 " + shot;
        if (std::system(command.c_str()) != 0) return {};
        return QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
    }

private:
    std::string Find(const std::string& pattern) const {
        glob_t found{};
        std::string path;
        // Only the test's main thread looks for files.
        // NOLINTNEXTLINE(concurrency-mt-unsafe)
        if (glob((runtimeDir_ + "/" + pattern).c_str(), 0, nullptr, &found) == 0 &&
            found.gl_pathc > 0)
            path = found.gl_pathv[0];
        globfree(&found);
        return path;
    }

    bool started_ = false;
    pid_t pid_ = -1;
    std::string whyNot_, runtimeDir_, socket_, ipc_;
};

// The output's scale changed while the program runs, and changed back: after each change the
// view fills its place between the status strip and the control panel, at the output's device
// pixels (buffers of the new size at the new buffer scale), centred and round, and the control
// panel shows below it.
TEST(WaylandProgram, UnderSwayTheViewFollowsARunTimeChangeOfTheOutputScale) {
    Sway sway;
    if (!sway.Started()) GTEST_SKIP() << sway.WhyNot();
    ProgramUnderTest program(
        ORBITVIEW_PATH, {"WAYLAND_DISPLAY=" + sway.Socket(), "XDG_RUNTIME_DIR=" + sway.RuntimeDir(),
                         "DISPLAY", "QT_QPA_PLATFORM"});
    for (int scale : {1, 2, 1}) {
        SCOPED_TRACE("output scale " + std::to_string(scale));
        ASSERT_TRUE(sway.SetScale(scale));
        // The window fills the output; the view lies between the status strip (18) and the
        // button strip (167), in logical pixels.
        const int top = 18 * scale, height = 600 - (18 + 167) * scale;
        QImage output, view;
        Poll(20000, [&] {
            output = sway.Grab();
            if (output.size() != QSize(800, 600)) return false;
            view = output.copy(0, top, 800, height);
            return CentredAndRound(view) && BlackToTheCorners(view) &&
                   (output.pixel(4, top + height + 4) & 0xffffff) != 0;
        });
        ASSERT_EQ(output.size(), QSize(800, 600)) << "grim read nothing";
        EXPECT_TRUE(CentredAndRound(view)) << program.Stderr();
        EXPECT_TRUE(BlackToTheCorners(view));
        EXPECT_NE(output.pixel(4, top + height + 4) & 0xffffff, 0u)
            << "the view covers the control panel";
        EXPECT_TRUE(program.Running());
    }
}

TEST(WaylandProgram, AWaylandSessionWithoutAnXDisplayGetsANativeClientThatDraws) {
    // The program opens on the second of two outputs where there is a first one.
    const struct {
        int scale;             // the output's
        int firstOutputScale;  // the first output's beside it; 0: none
    } outputs[] = {{1, 0}, {2, 0}, {2, 1}};
    for (auto [scale, firstOutputScale] : outputs) {
        SCOPED_TRACE("output scale " + std::to_string(scale) + " beside " +
                     std::to_string(firstOutputScale));
        Weston::Options options;
        options.scale = scale;
        options.firstOutputScale = firstOutputScale;
        options.width = OutputSize(scale).width();
        options.height = OutputSize(scale).height();
        Weston weston(options);
        ASSERT_TRUE(weston.Started()) << weston.Log();
        ProgramUnderTest program(ORBITVIEW_PATH, {"WAYLAND_DISPLAY=" + weston.Socket(),
                                                  "XDG_RUNTIME_DIR=" + weston.RuntimeDir(),
                                                  "DISPLAY", "QT_QPA_PLATFORM"});
        // The kiosk shell gives the window the whole output; the view lies between the
        // status strip (18) and the button strip (167), in logical pixels.
        const int viewTop = 18, viewHeight = options.height - 18 - 167;
        // The picture once the window has come up at the output's size.
        const QPointF middle(options.width * scale / 2.0, viewHeight * scale / 2.0);
        QRect sphere;
        for (int attempt = 0; attempt < 100 && program.Running(); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            sphere =
                YellowBox(weston.Grab({0, viewTop}, options.width * scale, viewHeight * scale));
            const QPointF c = QRectF(sphere).center();
            if (!sphere.isEmpty() && std::abs(c.x() - middle.x()) <= 2 &&
                std::abs(c.y() - middle.y()) <= 2)
                break;
        }
        ASSERT_FALSE(sphere.isEmpty()) << "nothing drawn; the program said: " << program.Stderr();
        EXPECT_TRUE(program.Running());
        const QPointF centre = QRectF(sphere).center();
        EXPECT_NEAR(centre.x(), options.width * scale / 2.0, 2.0);
        EXPECT_NEAR(centre.y(), viewHeight * scale / 2.0, 2.0);
        EXPECT_NEAR(sphere.width(), sphere.height(), 2) << "round";
        EXPECT_EQ(program.Stderr().find("failed"), std::string::npos) << program.Stderr();
    }
}

TEST(WaylandProgram, ThroughXWaylandACloseRequestEndsItWithStatusZero) {
    Weston::Options options;
    options.xwayland = true;
    Weston weston(options);
    ASSERT_TRUE(weston.Started()) << weston.Log();
    ScopedEnv display("DISPLAY", weston.XDisplay());  // the test looks at XWayland's windows
    ProgramUnderTest program(
        ORBITVIEW_PATH,
        {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR=" + weston.RuntimeDir(), "QT_QPA_PLATFORM"});
    const unsigned long window = program.WaitForWindow(Caption(), 20000);
    ASSERT_NE(window, 0u) << "the main window did not appear; the program said: "
                          << program.Stderr();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(program.Running());
    program.Close(window);
    EXPECT_EQ(program.WaitForExit(), 0);
}

// A Wayland display that takes no connection and no X display to fall back to: one line that
// says so, and a failure status, before any window. (Without any display the X11 path's own
// check says so: the display tests.)
TEST(WaylandProgram, AnUnusableWaylandDisplayWithoutXSaysSoInOneLineAndEndsWithStatusOne) {
    ProgramUnderTest program(ORBITVIEW_PATH, {"DISPLAY", "WAYLAND_DISPLAY=no-such-compositor",
                                              "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR=/tmp"});
    EXPECT_EQ(program.WaitForExit(), 1);
    EXPECT_EQ(program.Stderr(),
              "orbitview: cannot connect to the Wayland display \"no-such-compositor\", and "
              "there is no X display (DISPLAY) to fall back to.\n");
}

// A Wayland display that cannot be used, with an X display there: the program falls back to
// X11 and runs.
TEST(WaylandProgram, AWaylandDisplayThatCannotBeUsedFallsBackToX11) {
    ProgramUnderTest program(ORBITVIEW_PATH,
                             {"WAYLAND_DISPLAY=no-such-compositor", "QT_QPA_PLATFORM"});
    const unsigned long window = program.WaitForWindow(Caption());
    ASSERT_NE(window, 0u) << "no window on the X display; the program said: " << program.Stderr();
    program.Close(window);
    EXPECT_EQ(program.WaitForExit(), 0);
}

}  // namespace
