/*
 * Runs a timer beside a test's own threads and, when it fires, writes what the process and its
 * direct children are blocked on before aborting. ReportAHangLater only reads the environment and
 * starts the thread; that thread sleeps, then calls Report, which finds the processes through
 * /proc and takes them one by one. Only the end of the process stops the timer.
 */
#include "testsupport/hang_report.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Copies the stream to its end, since files under /proc report a size of 0; an unreadable file
// gives "".
std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// This process and its children: the children of each of its threads.
std::vector<std::string> ProcessAndChildren() {
    std::vector<std::string> pids{std::to_string(getpid())};
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty loop rather than an
    // exception.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::istringstream children(FileText(task.path() / "children"));
        for (std::string child; children >> child;) pids.push_back(child);
    }
    return pids;
}

void Report(int seconds) {
    std::fprintf(stderr, "\nStill running after %d s: where each thread waits follows.\n", seconds);
    std::fflush(stderr);
    // gdb, a child of this process, may look into it and its children.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const bool gdb = std::system("command -v gdb > /dev/null 2>&1") == 0;
    for (const std::string& pid : ProcessAndChildren()) {
        std::fprintf(stderr, "== process %s: %s\n", pid.c_str(),
                     FileText("/proc/" + pid + "/comm").c_str());
        std::fflush(stderr);
        if (gdb) {
            const std::string command = "gdb -batch -nx -p " + pid +
                                        " -ex 'thread apply all bt' </dev/null 2>&1 | "
                                        "grep -v '^\\[New LWP' >&2";
            if (std::system(command.c_str()) == 0) continue;
        }
        // Reached without gdb or when its command failed; a process that has ended meanwhile adds
        // no lines.
        std::error_code error;
        for (const auto& task :
             std::filesystem::directory_iterator("/proc/" + pid + "/task", error))
            std::fprintf(stderr, "thread %s (%s): waits in %s\n", task.path().filename().c_str(),
                         FileText(task.path() / "comm").c_str(),
                         FileText(task.path() / "wchan").c_str());
    }
    std::abort();
}

}  // namespace

void ReportAHangLater() {
    const char* after =
        std::getenv("ORBITVIEW_HANG_REPORT_AFTER");  // NOLINT(concurrency-mt-unsafe)
    if (after == nullptr) return;
    char* end = nullptr;
    const long seconds = std::strtol(after, &end, 10);
    // The whole value must be a positive number: "90" starts the timer, while "", "90s" and "0"
    // leave it off.
    if (end == after || *end != '\0' || seconds <= 0) return;
    // Detached, so that a test finishing in time need not wait for the sleep; seconds is copied
    // because this function has returned by then.
    std::thread([seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        Report(static_cast<int>(seconds));
    }).detach();
}
