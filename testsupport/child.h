// For the child of a fork that a test or tool starts (a compositor, an X server, the program):
// it is ended with the process that started it, or stopped by it.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/poll.h"

// Called in the child before exec, after any change of user (which clears it); parent is the
// starting process's pid, taken before the fork. However the parent ends (a crash, the kill of
// a test's timeout), the child is killed with it, so that no compositor or server outlives its
// test and covers the next test's screen.
inline void EndWithParent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(126);  // the parent was already gone
}

// A folder of a test's own, removed where the test's process ends through quick_exit (the
// Wayland tests' programs: gui_test_support.h, RunInTheApplication), which runs no destructor;
// a normal end removes it in its owner's destructor as before. The test's main thread alone
// calls it.
inline void RemoveAtQuickExit(const std::string& folder) {
    static std::vector<std::string> folders;
    if (folders.empty())
        std::at_quick_exit([] {
            std::error_code ignored;
            for (const std::string& f : folders) std::filesystem::remove_all(f, ignored);
        });
    folders.push_back(folder);
}

// Ends a child that the caller started and has not reaped (a compositor, a server, its bus): asks
// it to end (SIGTERM), kills it where it has not ended within 5 seconds, and reaps it. pid is -1
// after; nothing is done where it is not above 0.
inline void StopChild(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (!Poll(5000, [&] { return waitpid(pid, nullptr, WNOHANG) == pid; })) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}
