// Runs one program for a measurement and ends it the way a user would:
//
//   orbitview_bench_run [--seconds S] [--close wm|term] [--press X,Y | --press-on CONTROL]
//                       [--client WxH | --view-of-client WxH] [--timeout S] [--preload LIBRARY]
//                       [--pid-file FILE] -- PROGRAM [ARGS...]
//
// It starts PROGRAM with $SWAP_COUNTER_START_NS set to the CLOCK_BOOTTIME just before the
// exec (for the swap counter) and, with --preload, LD_PRELOAD set to LIBRARY in the program
// alone (not in this launcher); with --pid-file it writes the program's pid to FILE. It waits
// for the program's top-level window (the mapped child of the root whose _NET_WM_PID is the
// program's), optionally presses and holds mouse button 1 at X,Y in that window (XTest) or at
// the centre of the viewer's CONTROL (Button3, say) as its stored description places it, and
// With --client it resizes that window to a client area of W x H as soon as it appears; with
// --view-of-client to the size that the viewer's view panel takes in a client area of W x H
// (the stored form's client area less what its other panels take), for the bare loop, whose
// window is the view alone. S seconds after the start it closes the program: with a
// WM_DELETE_WINDOW client message as a window manager's close box sends (wm, the default) or with
// SIGTERM (term). A program that has not ended --timeout seconds later (default 10) is killed.
//
// It prints one line, a JSON object: pid, how the program ended (end: closed, sigterm,
// ended-early, no-window, killed-after-timeout or killed-no-window; exit, -1 for a program
// ended by a signal; signal, 0 for none), the time its window took to appear (window_ms, -1 for
// none), its wall time (wall_ms), and its CPU time (cpu_ms) and peak resident size (maxrss_kib)
// as wait4() reports them, a cross-check of the counter's own figures.
#include <X11/Xlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "bench/command_line.h"
#include "testsupport/stored_form.h"
#include "testsupport/x_display.h"
#include "testsupport/x_input.h"

namespace {

long long NowNs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

void SleepMs(long ms) {
    const timespec t{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

[[noreturn]] void Usage(const char* message) {
    if (message) std::fprintf(stderr, "orbitview_bench_run: %s\n", message);
    std::fprintf(
        stderr,
        "usage: orbitview_bench_run [--seconds S] [--close wm|term] [--press X,Y | --press-on "
        "CONTROL] [--client WxH | --view-of-client WxH] [--timeout S] [--preload LIBRARY] "
        "[--pid-file FILE] -- PROGRAM [ARGS...]\n");
    std::exit(2);  // NOLINT(concurrency-mt-unsafe): the tool has no thread but main
}

double Seconds(const char* text) {
    if (const auto seconds = ParseSeconds(text)) return *seconds;
    Usage("expected a number of seconds");
}

struct Size {
    int width = 0, height = 0;
};

Size ParseSize(const char* text) {
    Size size;
    char rest = 0;
    if (std::sscanf(text, "%dx%d%c", &size.width, &size.height, &rest) != 2 || size.width < 1 ||
        size.height < 1)
        Usage("a size is WxH, both at least 1");
    return size;
}

// The view panel's size in a client area of the given size: the panel fills what the form's
// other panels leave of it.
Size ViewOfClient(Size client) {
    try {
        const FormObject& form = StoredMainForm();
        const FormObject& view = StoredObject(form, "Panel1");
        const long width = client.width - (form.Integer("ClientWidth") - view.Integer("Width"));
        const long height = client.height - (form.Integer("ClientHeight") - view.Integer("Height"));
        if (width < 1 || height < 1) Usage("--view-of-client: the client area leaves no view");
        return {static_cast<int>(width), static_cast<int>(height)};
    } catch (const FormDescriptionError& e) {
        Usage(e.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 5;
    double timeout = 10;
    bool closeByWindow = true;
    bool press = false;
    int pressX = 0, pressY = 0;
    const char* preload = nullptr;
    const char* pidFile = nullptr;
    std::optional<Size> resize;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string_view arg = argv[first];
        if (arg == "--") {
            ++first;
            break;
        }
        if (arg == "--seconds" && first + 1 < argc) {
            seconds = Seconds(argv[++first]);
        } else if (arg == "--timeout" && first + 1 < argc) {
            timeout = Seconds(argv[++first]);
        } else if (arg == "--close" && first + 1 < argc) {
            const std::string_view how = argv[++first];
            if (how != "wm" && how != "term") Usage("--close takes wm or term");
            closeByWindow = how == "wm";
        } else if (arg == "--preload" && first + 1 < argc) {
            preload = argv[++first];
        } else if (arg == "--pid-file" && first + 1 < argc) {
            pidFile = argv[++first];
        } else if (arg == "--press" && first + 1 < argc) {
            if (std::sscanf(argv[++first], "%d,%d", &pressX, &pressY) != 2)
                Usage("--press takes X,Y");
            press = true;
        } else if (arg == "--client" && first + 1 < argc) {
            resize = ParseSize(argv[++first]);
        } else if (arg == "--view-of-client" && first + 1 < argc) {
            resize = ViewOfClient(ParseSize(argv[++first]));
        } else if (arg == "--press-on" && first + 1 < argc) {
            try {
                const ClientPoint centre = StoredCentre(StoredMainForm(), argv[++first]);
                pressX = centre.x;
                pressY = centre.y;
            } catch (const FormDescriptionError& e) {
                Usage(e.what());
            }
            press = true;
        } else {
            Usage("unknown argument");
        }
    }
    if (first >= argc) Usage("no program");

    Display* display = OpenTestDisplay();
    if (!display) {
        std::fprintf(stderr, "orbitview_bench_run: cannot open the X display\n");
        return 1;
    }
    IgnoreXErrors();  // the window may go away between two requests

    const long long spawnNs = NowNs(CLOCK_BOOTTIME);
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("orbitview_bench_run: fork");
        return 1;
    }
    if (pid == 0) {
        // The child of a tool without threads of its own: only this one.
        // NOLINTBEGIN(concurrency-mt-unsafe)
        close(ConnectionNumber(display));
        if (preload) setenv("LD_PRELOAD", preload, 1);
        const std::string start = std::to_string(NowNs(CLOCK_BOOTTIME));
        setenv("SWAP_COUNTER_START_NS", start.c_str(), 1);
        execvp(argv[first], argv + first);
        std::fprintf(stderr, "orbitview_bench_run: cannot run %s: %s\n", argv[first],
                     std::strerror(errno));
        // NOLINTEND(concurrency-mt-unsafe)
        _exit(127);
    }

    if (pidFile) {
        if (std::FILE* f = std::fopen(pidFile, "w")) {
            std::fprintf(f, "%d\n", static_cast<int>(pid));
            std::fclose(f);
        }
    }

    const long long closeAt = spawnNs + static_cast<long long>(seconds * 1e9);
    Window window = 0;
    double windowMs = -1;
    int status = 0;
    rusage usage{};
    bool ended = false;
    std::optional<XInput> input;  // while the press is held
    bool closeSent = false;
    const char* how = "closed";

    // Until it is time to close: find the window, press, and watch for an early end.
    while (NowNs(CLOCK_BOOTTIME) < closeAt) {
        if (wait4(pid, &status, WNOHANG, &usage) == pid) {
            ended = true;
            how = "ended-early";
            break;
        }
        if (window == 0) {
            const std::vector<unsigned long> windows = TopLevelWindowsOf(display, pid);
            if (!windows.empty()) window = windows.front();
            if (window != 0) windowMs = static_cast<double>(NowNs(CLOCK_BOOTTIME) - spawnNs) / 1e6;
            if (window != 0 && resize) {
                XResizeWindow(display, window, static_cast<unsigned>(resize->width),
                              static_cast<unsigned>(resize->height));
                XFlush(display);
            }
        } else if (press && !input) {
            // A moment for the toolkit to take its first events before the press.
            SleepMs(200);
            input.emplace();
            const XInput::Geometry at = input->WindowGeometry(window);
            input->MoveTo(at.x + pressX, at.y + pressY);
            input->Press(XInput::Left);
        }
        SleepMs(window == 0 ? 2 : 10);
    }

    if (!ended) {
        if (closeByWindow && window != 0) {
            RequestClose(display, window);
            closeSent = true;
        } else if (!closeByWindow) {
            kill(pid, SIGTERM);
            how = "sigterm";
            closeSent = true;
        } else {
            how = "no-window";
        }
        const long long killAt = NowNs(CLOCK_BOOTTIME) + static_cast<long long>(timeout * 1e9);
        while (!ended) {
            if (wait4(pid, &status, WNOHANG, &usage) == pid) {
                ended = true;
                break;
            }
            if (!closeSent || NowNs(CLOCK_BOOTTIME) >= killAt) {
                kill(pid, SIGKILL);
                wait4(pid, &status, 0, &usage);
                ended = true;
                how = closeSent ? "killed-after-timeout" : "killed-no-window";
                break;
            }
            SleepMs(2);
        }
    }
    const double wallMs = static_cast<double>(NowNs(CLOCK_BOOTTIME) - spawnNs) / 1e6;
    if (input) input->Release(XInput::Left);
    input.reset();
    XCloseDisplay(display);

    const double cpuMs = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    std::printf(
        "{\"pid\": %d, \"end\": \"%s\", \"exit\": %d, \"signal\": %d, \"window_ms\": %.1f, "
        "\"wall_ms\": %.1f, \"cpu_ms\": %.1f, \"maxrss_kib\": %ld}\n",
        static_cast<int>(pid), how, code, signal, windowMs, wallMs, cpuMs, usage.ru_maxrss);
    return code == 0 && signal == 0 ? 0 : 1;
}
