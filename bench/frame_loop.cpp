/*
 * Parses a bare loop's options, reads sizes and timer intervals from the stored form, and runs the
 * loop that steps and draws the global SceneState until a time limit, a closed window or a signal.
 * The window system stays outside: RunTimers reaches it only through the caller's two callbacks,
 * one that takes in events and one that sleeps. The caller installs the signal handlers and
 * applies the held keys before RunTimers, then hands the returned counts to ReportRun. Errors in
 * the options or the form end the process at once instead of being returned.
 */
#include "bench/frame_loop.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "bench/command_line.h"
#include "bench/json_line.h"
#include "form/form_text.h"
#include "orbit/number_format.h"
#include "orbit/orbit.h"
#include "orbit/scene_state.h"
#include "render/frame.h"

namespace {

using Clock = std::chrono::steady_clock;

// Of a type that a signal handler may write while the loop reads it. Nothing clears it, so a
// signal that arrives during set-up ends RunTimers before its first tick.
volatile std::sig_atomic_t stopRequested = 0;
void RequestStop(int) { stopRequested = 1; }

using Flag = bool TSceneState::*;
// Pairs a command-line name with a pointer to member, which names a flag without being tied to one
// scene; ApplyHold joins it to SceneState.
struct HoldFlag {
    const char* name;
    Flag flag;
};
// Both the usage text and ApplyHold walk this table, so a new entry is listed and accepted with no
// other change.
constexpr HoldFlag HoldFlags[] = {
    {"camera-up", &TSceneState::CameraUpHeld},     {"camera-down", &TSceneState::CameraDownHeld},
    {"camera-left", &TSceneState::CameraLeftHeld}, {"camera-right", &TSceneState::CameraRightHeld},
    {"camera-in", &TSceneState::CameraZoomInHeld}, {"camera-out", &TSceneState::CameraZoomOutHeld},
    {"light-up", &TSceneState::LightUpHeld},       {"light-down", &TSceneState::LightDownHeld},
    {"light-left", &TSceneState::LightLeftHeld},   {"light-right", &TSceneState::LightRightHeld},
    {"light-in", &TSceneState::LightZoomInHeld},   {"light-out", &TSceneState::LightZoomOutHeld},
};

// A null message, as --help passes, prints the usage alone; the exit status is 2 in that case too.
[[noreturn]] void Usage(const char* program, bool withWindow, const char* message) {
    if (message) std::fprintf(stderr, "%s: %s\n", program, message);
    std::fprintf(stderr,
                 "usage: %s [--seconds S] [--hold NAME[,NAME...]] [--scale F]%s [--verbose] "
                 "[--report FILE]\nhold names:",
                 program, withWindow ? " [--window toplevel|subsurface]" : "");
    for (const HoldFlag& h : HoldFlags) std::fprintf(stderr, " %s", h.name);
    std::fprintf(stderr, "\n");
    std::exit(2);  // NOLINT(concurrency-mt-unsafe): a usage error, before any thread
}

// The readouts as the labels would take them: a text equal to the shown one changes nothing.
struct Readout {
    std::string shown;
    void Show(const float* point) {
        std::string text = PositionText(point[0], point[1], point[2], '.');
        if (text != shown) shown = std::move(text);
    }
};

// The step tick of the main window (Timer2Timer with LookPos and LightPos), labels aside.
void StepTick(TSceneState& state, Readout& camera, Readout& light) {
    ::StepTick(
        state,
        [&](float& e, float a) {
            // Placed first and read afterwards, so that the readout formats the point as this tick
            // leaves it.
            PlaceCamera(state, e, a);
            camera.Show(state.EyePoint);
        },
        [&](float& e, float a) {
            PlaceLight(state, e, a);
            light.Show(state.LightPoint);
        });
}

// The next deadline of a periodic timer as Qt's precise timers keep it: one interval on from
// the last one, or one interval from now when the loop has fallen behind by a whole interval.
Clock::time_point Next(Clock::time_point deadline, Clock::duration interval,
                       Clock::time_point now) {
    deadline += interval;
    // With an interval of 10 ms and a deadline at 100, a tick handled at 103 gives 110, so small
    // delays do not add up. Handled at 125, 110 is already past and the result is 135: missed
    // ticks are dropped, not made up in a burst.
    return deadline < now ? now + interval : deadline;
}

}  // namespace

// The form is parsed on the first call and kept for later ones. An object that is not in the form
// is thrown to the handler below, which prints the reason and exits with 1, so callers need no
// check for it.
long Stored(const char* object, const char* property) {
    try {
        static const FormObject form = ReadFormFile(ORBITVIEW_FORM_FILE);
        if (const FormObject* found = form.Find(object)) return found->Integer(property);
        throw FormDescriptionError(std::string("no ") + object);
    } catch (const FormDescriptionError& e) {
        std::fprintf(stderr, "%s: %s\n", ORBITVIEW_FORM_FILE, e.what());
        std::exit(1);  // NOLINT(concurrency-mt-unsafe): before GL, no thread but main
    }
}

LoopOptions ParseLoopOptions(int argc, char** argv, const char* program, bool withWindow) {
    LoopOptions options;
    const auto seconds = [&](const char* text) {
        if (const auto value = ParseSeconds(text)) return *value;
        Usage(program, withWindow, "the duration is a number of seconds");
    };
    // Read before the arguments, so that --seconds overrides it. An empty variable counts as
    // unset, while a malformed one ends in the usage error.
    if (const char* env = std::getenv("ORBITVIEW_BARE_SECONDS"); env && *env)
        options.seconds = seconds(env);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            options.seconds = seconds(argv[++i]);
        else if (arg == "--hold" && i + 1 < argc)
            options.hold = argv[++i];
        else if (arg == "--scale" && i + 1 < argc) {
            const auto scale = ParseNonNegative(argv[++i]);
            // ParseNonNegative lets zero through, so zero is turned away here.
            if (!scale || *scale <= 0) Usage(program, withWindow, "the scale is a number above 0");
            options.scale = *scale;
        } else if (withWindow && arg == "--window" && i + 1 < argc) {
            options.window = argv[++i];
            if (options.window != "toplevel" && options.window != "subsurface")
                Usage(program, withWindow, "--window takes toplevel or subsurface");
        } else if (arg == "--verbose")
            options.verbose = true;
        else if (arg == "--report" && i + 1 < argc)
            options.report = argv[++i];
        else if (arg == "--help" || arg == "-h")
            Usage(program, withWindow, nullptr);
        else
            Usage(program, withWindow, "unknown argument");
    }
    return options;
}

void StopOnSignals() {
    struct sigaction stop = {};
    stop.sa_handler = RequestStop;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
}

// Sets flags and clears none, so a caller that resets the scene must do so first. For
// "camera-up,light-in" the first pass takes the 9 characters before the comma and leaves
// "light-in"; the second finds no comma, takes all of it and empties the rest. Empty names, as in
// "camera-up,,light-in", are skipped.
void ApplyHold(const char* program, const std::string& names) {
    std::string_view rest = names;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        bool known = false;
        for (const HoldFlag& h : HoldFlags)
            if (name == h.name) {
                SceneState.*h.flag = true;
                known = true;
            }
        if (!known && !name.empty()) Usage(program, false, "unknown hold name");
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
}

// Each pass takes in events, then either sleeps until the nearest deadline or runs the ticks that
// are due. Deadlines count from the caller's start time, not from entry here, so set-up time uses
// up part of the first intervals and of the run's duration.
LoopCounts RunTimers(const LoopOptions& options, Clock::time_point started,
                     const LoopWindow& window) {
    const auto frameInterval = std::chrono::milliseconds(Stored("Timer1", "Interval"));
    const auto stepInterval = std::chrono::milliseconds(Stored("Timer2", "Interval"));
    Clock::time_point nextFrame = started + frameInterval;
    Clock::time_point nextStep = started + stepInterval;
    // A duration of 0 means no time limit: the loop then ends only by a signal or when events()
    // returns false.
    const bool timed = options.seconds > 0;
    const Clock::time_point end = started + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(options.seconds));
    Readout camera;
    Readout light;
    LoopCounts counts;
    while (!stopRequested) {
        // The flag is tested again because a signal may arrive while the events are handled.
        if (!window.events() || stopRequested) break;
        const Clock::time_point now = Clock::now();
        if (timed && now >= end) break;
        Clock::time_point due = nextFrame < nextStep ? nextFrame : nextStep;
        // Without this cap, a run that ends at 5.000 s with its next tick at 5.008 s would sleep
        // past its end.
        if (timed && end < due) due = end;
        if (now < due) {
            // Sleep until the deadline, an event or a signal, whichever comes first.
            const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(due - now);
            // Split into whole seconds and the remainder: 1250000000 ns becomes 1 s and 250000000
            // ns. The wait may return early, so the pass starts over and reads the clock again
            // instead of assuming that a tick is due.
            window.wait({static_cast<time_t>(wait.count() / 1000000000),
                         static_cast<long>(wait.count() % 1000000000)});
            continue;
        }
        // Both due: the step tick first, so the frame shows its result, as with Qt's timers
        // that fall due in the order of their deadlines.
        if (now >= nextStep) {
            StepTick(SceneState, camera, light);
            ++counts.steps;
            nextStep = Next(nextStep, stepInterval, now);
        }
        if (now >= nextFrame) {
            Draw(SceneState);
            ++counts.frames;
            // Uses the time read at the top of the pass, before the step and the drawing; if those
            // overran the new deadline, the next pass finds it due at once.
            nextFrame = Next(nextFrame, frameInterval, now);
        }
    }
    // Still empty if no step tick placed the camera or the light.
    counts.camera = camera.shown;
    counts.light = light.shown;
    return counts;
}

// The verbose line and the report are independent: either, both or neither may be written.
void ReportRun(const char* program, const LoopOptions& options, int pixelFormat,
               const std::string& renderer, const LoopCounts& counts, double seconds) {
    const long pid = static_cast<long>(getpid());
    if (options.verbose)
        std::fprintf(stderr,
                     "%s: pid %ld: %lu frames, %lu step ticks in %.3f s; camera %s, light %s\n",
                     program, pid, counts.frames, counts.steps, seconds, counts.camera.c_str(),
                     counts.light.c_str());
    if (options.report == nullptr) return;
    // Appended with one write, so that the lines of programs that share the file do not mix.
    char numbers[160];
    std::snprintf(numbers, sizeof numbers,
                  "\"frames\": %lu, \"step_ticks\": %lu, \"seconds\": %.3f", counts.frames,
                  counts.steps, seconds);
    const std::string line = "{\"pid\": " + std::to_string(pid) +
                             ", \"pixel_format\": " + std::to_string(pixelFormat) +
                             ", \"gl_renderer\": " + JsonString(renderer) + ", " + numbers +
                             ", \"camera\": " + JsonString(counts.camera) +
                             ", \"light\": " + JsonString(counts.light) + "}\n";
    // O_APPEND moves each write to the file's current end, so earlier runs' lines are kept. A
    // short write counts as a failure, and a failure is only printed: the caller is not told of
    // it.
    const int fd = open(options.report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        std::perror(
            (std::string(program) + ": cannot write the report to " + options.report).c_str());
    if (fd >= 0) close(fd);
}
