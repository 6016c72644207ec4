/*
 * Runs a private headless sway in a temporary directory and drives it through command-line tools.
 * The constructor writes a configuration, forks sway and waits for its two sockets; their paths
 * then serve the later calls, the IPC one for commands and the Wayland one for screenshots.
 * Callers check Started before relying on either. The destructor stops the process before deleting
 * the directory.
 */
#include "app/tests/sway.h"

#include <glob.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "testsupport/child.h"
#include "testsupport/poll.h"

Sway::Sway(int outputWidth, int outputHeight)
    : outputWidth_(outputWidth), outputHeight_(outputHeight) {
    if (std::system("command -v sway swaymsg grim > /dev/null") != 0) {
        whyNot_ = "sway, swaymsg or grim is not installed (scripts/packages.txt)";
        return;
    }
    char dir[] = "/tmp/sway-test-XXXXXX";
    if (!mkdtemp(dir)) return;
    runtimeDir_ = dir;
    RemoveAtQuickExit(runtimeDir_);
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (uid == 0) {
        // The test's process has no thread of its own beside the main one.
        const passwd* nobody = getpwnam("nobody");  // NOLINT(concurrency-mt-unsafe)
        // mkdtemp makes the directory accessible to its owner alone, so it must change hands
        // before sway can create sockets in it.
        if (nobody == nullptr || chown(dir, nobody->pw_uid, nobody->pw_gid) != 0) {
            whyNot_ = "no unprivileged user to run sway as";
            return;
        }
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    const std::string config = runtimeDir_ + "/config";
    std::ofstream(config) << "output HEADLESS-1 resolution " << outputWidth_ << "x" << outputHeight_
                          << "\ndefault_border none\ndefault_floating_border none\n"
                             "xwayland disable\n";
    chmod(config.c_str(), 0644);
    // Taken before the fork, because getpid in the child would return the child's own id.
    const pid_t self = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // Groups go first and the user id last, since after setuid the process may no longer
        // change its groups. An ordinary user's setgroups fails, which is tolerated.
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
        // The pattern matches the whole name, so "wayland-1" is found but "wayland-1.lock" is not.
        socket_ = Find("wayland-[0-9]");
        ipc_ = Find("sway-ipc.*.sock");
        return !socket_.empty() && !ipc_.empty();
    });
    if (!started_) whyNot_ = "sway did not start";
}

Sway::~Sway() {
    // pid_ stays -1 if no child was started, and kill(-1) would signal every process the user may
    // signal.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // With WNOHANG, waitpid returns 0 while sway still runs and its pid once it has been
        // reaped.
        if (!Poll(5000, [&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; })) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::error_code ignored;
    if (!runtimeDir_.empty()) std::filesystem::remove_all(runtimeDir_, ignored);
}

std::string Sway::Socket() const { return std::filesystem::path(socket_).filename(); }

// The single quotes keep the shell from interpreting brackets and spaces, so a command must not
// contain a single quote.
bool Sway::Message(const std::string& command) const {
    return std::system(("swaymsg -q -s " + ipc_ + " '" + command + "'").c_str()) == 0;
}

bool Sway::SetScale(int scale) const {
    return Message("output HEADLESS-1 scale " + std::to_string(scale));
}

// For pid 42 at 640 x 480 this sends "[pid=42] floating enable, resize set 640 480"; the comma
// keeps the criteria for both commands.
bool Sway::ResizeWindowOf(pid_t pid, int width, int height) const {
    return Message("[pid=" + std::to_string(pid) + "] floating enable, resize set " +
                   std::to_string(width) + " " + std::to_string(height));
}

QImage Sway::Grab() const {
    const std::string shot = runtimeDir_ + "/shot.png";
    const std::string command = "XDG_RUNTIME_DIR=" + runtimeDir_ + " WAYLAND_DISPLAY=" + Socket() +
                                " grim -o HEADLESS-1 " + shot;
    if (std::system(command.c_str()) != 0) return {};
    return QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
}

// Returns the first match in glob's sorted order, or an empty string, which the constructor's poll
// takes as not there yet.
std::string Sway::Find(const std::string& pattern) const {
    glob_t found{};
    std::string path;
    // Only the test's main thread looks for files.
    // NOLINTNEXTLINE(concurrency-mt-unsafe)
    if (glob((runtimeDir_ + "/" + pattern).c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0)
        path = found.gl_pathv[0];
    globfree(&found);
    return path;
}
