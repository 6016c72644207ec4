/*
 * Runs a program as a child process with its standard error in a temporary file, and watches and
 * drives its windows over the test's X connection. The waiting methods poll: each round lists the
 * child's top-level windows, which also records new ones in seen_, and asks Running() whether the
 * child has ended. Running() reaps the child once and keeps the result in status_, which later
 * calls and the destructor rely on.
 */
#include "app/tests/program_under_test.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>

#include "testsupport/child.h"
#include "testsupport/poll.h"

std::vector<std::string> ProgramErrorLines(const std::string& said) {
    // The error box's caption and the program's name, as MessageBox (app/toolkit/message_box.cpp)
    // and the display checks (app/platform/) begin their lines.
    static constexpr std::string_view own[] = {"Error: ", "orbitview: "};
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < said.size()) {
        size_t end = said.find('\n', begin);
        if (end == std::string::npos) end = said.size();
        const std::string_view line(said.data() + begin, end - begin);
        // The prefix must open the line, so "qt.qpa: Error: none" does not count.
        for (std::string_view start : own)
            if (line.substr(0, start.size()) == start) lines.emplace_back(line);
        // After a last line without a line end this is one past the size, which still ends the
        // loop.
        begin = end + 1;
    }
    return lines;
}

ProgramUnderTest::ProgramUnderTest(const std::string& path, const std::vector<std::string>& env)
    : display_(OpenTestDisplay()) {
    if (!display_)
        throw std::runtime_error("cannot open the X display: " +
                                 std::generic_category().message(errno));
    IgnoreXErrors();  // the program's windows come and go while the test looks at them
    char path_template[] = "/tmp/program-stderr-XXXXXX";
    const int err = mkstemp(path_template);
    if (err < 0) throw std::runtime_error("no file for the program's standard error");
    stderrPath_ = path_template;
    // Taken before the fork, since getpid() in the child would give the child's own number.
    const pid_t self = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        EndWithParent(self);
        dup2(err, 2);
        // The child of fork has this one thread only.
        for (const std::string& e : env)
            putenv(strdup(e.c_str()));  // NOLINT(concurrency-mt-unsafe)
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails; WaitForExit then gives 127. _exit skips the exit handlers
        // and stream buffers copied from the test process.
        _exit(127);
    }
    close(err);
}

ProgramUnderTest::~ProgramUnderTest() {
    if (Running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    XCloseDisplay(display_);
    unlink(stderrPath_.c_str());
}

std::vector<std::string> ProgramUnderTest::WindowsSeen() const {
    std::vector<std::string> titles;
    titles.reserve(seen_.size());
    for (const auto& [window, title] : seen_) titles.push_back(title);
    return titles;
}

std::string ProgramUnderTest::Stderr() const {
    std::ifstream in(stderrPath_);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The main thread's id equals the process id, hence the path. The count grows when the thread
// blocks and gives up the processor, so callers compare two readings; -1 means that it could not
// be read.
long ProgramUnderTest::MainThreadWakeups() const {
    const std::string pid = std::to_string(pid_);
    std::ifstream status("/proc/" + pid + "/task/" + pid + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

bool ProgramUnderTest::Running() {
    if (status_ != -1) return false;
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // A death by signal is told apart from an ordinary status: SIGKILL, 9, gives 137.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

int ProgramUnderTest::WaitForExit(int milliseconds) {
    Poll(milliseconds, [&] {
        // Keeps seen_ up to date during the wait, so that a window shown just before the end can
        // still be noted. On a timeout the result is -1.
        Windows();
        return !Running();
    });
    return status_;
}

std::vector<unsigned long> ProgramUnderTest::Windows() {
    std::vector<unsigned long> found = TopLevelWindowsOf(display_, pid_);
    for (unsigned long w : found)
        if (!seen_.count(w)) seen_[w] = TextOf(w);
    return found;
}

std::string ProgramUnderTest::TextOf(unsigned long window) { return WindowTitle(display_, window); }

unsigned long ProgramUnderTest::WaitForWindow(const std::string& title, int milliseconds) {
    unsigned long window = 0;
    Poll(milliseconds, [&] {
        // Titles are read afresh, not taken from seen_, which keeps the title at first sight: a
        // window titled later still matches. The wait stops early, with 0, if the program ends
        // first.
        for (unsigned long w : Windows())
            if (TextOf(w) == title) window = w;
        return window != 0 || !Running();
    });
    return window;
}

void ProgramUnderTest::Close(unsigned long window) { input_.RequestClose(window); }

void ProgramUnderTest::MovePointerTo(unsigned long window, int x, int y) {
    const XInput::Geometry g = input_.WindowGeometry(window);
    input_.MoveTo(g.x + x, g.y + y);
}

void ProgramUnderTest::PressButtonAt(unsigned long window, int x, int y, int button) {
    MovePointerTo(window, x, y);
    input_.SetButton(button, true);
}

void ProgramUnderTest::ReleaseButton(int button) { input_.SetButton(button, false); }

void ProgramUnderTest::PressReturnOn(unsigned long window) {
    const XInput::Geometry g = input_.WindowGeometry(window);
    MovePointerTo(window, g.width / 2, g.height / 2);
    input_.TapOn(window, XInput::Return);
}
