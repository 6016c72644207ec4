// The viewer without a display, and with a display that goes away while it runs: one clear
// line on the standard error and status 1, never Qt's abort and its core dump, never a
// program that lives on drawing for nobody.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/fixtures/program/program_under_test.h"
#include "testsupport/child.h"
#include "testsupport/poll.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        if (end > begin) lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// Waits for the program to end without looking at any display; its status, or -1.
int WaitForEnd(ProgramUnderTest& program, int milliseconds) {
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (program.Running() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return program.WaitForExit(0);
}

// The names of the abstract sockets that listen in this network namespace, as the kernel
// lists them ("@name").
std::string AbstractSockets() {
    std::string names;
    if (std::FILE* table = std::fopen("/proc/net/unix", "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, table) != nullptr)
            if (const char* at = std::strchr(line, '@')) names += at;
        std::fclose(table);
    }
    return names;
}

// A display number that no X server has taken: no socket or lock file, and no abstract socket
// of that name, which an X server of the host listens on where this runs in a chroot or a
// container with a /tmp of its own; Xlib tries that one first.
std::string UnusedDisplay() {
    const std::string abstract = AbstractSockets();
    for (int n = 900;; ++n) {
        struct stat st;
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (stat(socket.c_str(), &st) != 0 && stat(lock.c_str(), &st) != 0 &&
            abstract.find("@" + socket + "\n") == std::string::npos)
            return ":" + std::to_string(n);
    }
}

// Entries of the program's environment: "NAME" alone takes NAME out of it. No Wayland and no
// platform of the user's choice, so that the program goes the way of a plain X11 session.
std::vector<std::string> X11Session(const std::string& display) {
    return {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
            display.empty() ? "DISPLAY" : "DISPLAY=" + display};
}

TEST(Display, WithoutOneItSaysWhichItTriedAndWhatToDoInOneLineAndEndsWithStatusOne) {
    const std::string unused = UnusedDisplay();
    const struct {
        const char* what;
        std::string display;  // "" for DISPLAY unset
        std::string named;    // what the line must name
    } cases[] = {
        {"DISPLAY unset", "", "DISPLAY is not set"},
        {"DISPLAY names a display that no server runs", unused, "\"" + unused + "\""},
        {"DISPLAY is not a display name", "nowhere", "\"nowhere\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramUnderTest program(ORBITVIEW_PATH, X11Session(c.display));
        EXPECT_EQ(WaitForEnd(program, 10000), 1) << "exit status (134 is Qt's abort)";
        const std::vector<std::string> lines = LinesOf(program.Stderr());
        ASSERT_EQ(lines.size(), 1u) << "the program said:\n" << program.Stderr();
        EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("desktop session"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("set DISPLAY"), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find("Reinstalling"), std::string::npos) << lines[0];
    }
}

// An X server of the test's own, which the test may end. It does not reset when its last
// client leaves, so that the test's looks at it never turn the program away.
class PrivateXServer {
public:
    PrivateXServer() {
        int numberPipe[2];
        if (pipe(numberPipe) != 0) return;
        const pid_t self = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            EndWithParent(self);
            close(numberPipe[0]);
            const std::string fd = std::to_string(numberPipe[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(numberPipe[1]);
        // The number of the display it took, and a newline, once it takes connections.
        std::string number;
        char c;
        while (read(numberPipe[0], &c, 1) == 1 && c != '\n') number += c;
        close(numberPipe[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~PrivateXServer() { End(SIGKILL); }
    const std::string& Display() const { return display_; }

    // True once a top-level window is mapped on it (the program is the only client).
    bool WaitForAWindow(int milliseconds) {
        const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (Clock::now() < end) {
            if (HasMappedWindow()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    void End(int signal) {
        if (pid_ <= 0) return;
        kill(pid_, signal);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    // Over xcb, which, unlike Xlib, never ends the test's process on a connection error.
    bool HasMappedWindow() {
        xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
        bool mapped = false;
        if (!xcb_connection_has_error(c)) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
            if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
                xcb_window_t* children = xcb_query_tree_children(tree);
                for (int i = 0; i < xcb_query_tree_children_length(tree) && !mapped; ++i)
                    if (auto* a = xcb_get_window_attributes_reply(
                            c, xcb_get_window_attributes(c, children[i]), nullptr)) {
                        mapped = a->map_state == XCB_MAP_STATE_VIEWABLE;
                        free(a);
                    }
                free(tree);
            }
        }
        xcb_disconnect(c);
        return mapped;
    }

    pid_t pid_ = -1;
    std::string display_;
};

TEST(Display, ADisplayThatGoesAwaySaysSoInOneLineAndEndsWithStatusOne) {
    const struct {
        const char* what;
        int signal;
    } cases[] = {
        {"the X server crashes", SIGKILL},
        {"the X server is shut down", SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrivateXServer server;
        ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
        ProgramUnderTest program(ORBITVIEW_PATH, X11Session(server.Display()));
        ASSERT_TRUE(server.WaitForAWindow(20000))
            << "the main window did not appear; the program said:\n"
            << program.Stderr();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // frames and ticks running
        ASSERT_TRUE(program.Running());
        const size_t saidBefore = LinesOf(program.Stderr()).size();

        const auto gone = Clock::now();
        server.End(c.signal);
        // Left alone, the program used to live on for 30 s and more; it notices at once and
        // says so within a second or so, and here it has ten. Its end after that is the
        // kernel's taking the process down, which took up to 9 s beside eight busy loops: the
        // end is waited for with a bound that only ends a stuck test.
        EXPECT_TRUE(Poll(10000, [&] {
            return LinesOf(program.Stderr()).size() > saidBefore || !program.Running();
        })) << "the program said nothing within 10 s of the server's end";
        const double said = std::chrono::duration<double>(Clock::now() - gone).count();
        const int status = WaitForEnd(program, 120000);
        const double ended = std::chrono::duration<double>(Clock::now() - gone).count();
        std::printf(
            "[  display ] %s: the program said so %.2f s and ended %.2f s after the "
            "server\n",
            c.what, said, ended);
        EXPECT_EQ(status, 1) << "exit status (-1: still running)";
        const std::vector<std::string> lines = LinesOf(program.Stderr());
        ASSERT_EQ(lines.size(), saidBefore + 1) << "the program said:\n" << program.Stderr();
        EXPECT_NE(lines.back().find("\"" + server.Display() + "\""), std::string::npos)
            << lines.back();
        EXPECT_NE(lines.back().find("lost"), std::string::npos) << lines.back();
    }
}

}  // namespace
