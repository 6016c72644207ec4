// What the bare loops share, on X11 (bare_loop.cpp) and on Wayland (bare_wayland.cpp): their
// command line, the view panel's stored size and the two timers' intervals, the step tick's
// work without the labels, the timed loop itself and the --report line.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <string>

// A number of the viewer's stored form description (app/Unit1.dfm); the tool ends with a
// message when the description does not give it.
long Stored(const char* object, const char* property);

struct LoopOptions {
    double seconds = 0;
    std::string hold;
    double scale = 1;
    bool verbose = false;
    const char* report = nullptr;
    // Wayland: "toplevel" (the view is the window's surface) or "subsurface" (the view is a
    // subsurface of a window surface of the form's client area, as the viewer has it).
    std::string window = "toplevel";
};

// The options of a loop called program; withWindow: --window is one of them. Ends with a usage
// message for anything else.
LoopOptions ParseLoopOptions(int argc, char** argv, const char* program, bool withWindow);

// SIGTERM and SIGINT ask the loop to stop, so that it returns from main.
void StopOnSignals();

// What a run did.
struct LoopCounts {
    unsigned long frames = 0;
    unsigned long steps = 0;
    std::string camera, light;  // the readouts' last texts
};

// The window system's side of the loop: events() takes in what has come (false once the window
// is closed), wait(timeout) waits for more, the timeout or a signal, whichever comes first.
struct LoopWindow {
    std::function<bool()> events;
    std::function<void(const timespec& timeout)> wait;
};

// The viewer's two timers, started at started as its form is loaded: the step tick (the step
// rows, the elevation clamp, the orbit to the point and the readout text, but no label) every
// Timer2 interval and a frame (render's Draw) every Timer1 interval, until the time of the
// options is up, a signal asks to stop or the window is closed. The scene state is set up with
// the options' hold flags already.
LoopCounts RunTimers(const LoopOptions& options, std::chrono::steady_clock::time_point started,
                     const LoopWindow& window);

// Tells the counts on standard error with --verbose, and appends the --report line.
void ReportRun(const char* program, const LoopOptions& options, int pixelFormat,
               const std::string& renderer, const LoopCounts& counts, double seconds);

// The hold flags of the options set in the scene state (ends with a usage message for an
// unknown name).
void ApplyHold(const char* program, const std::string& names);
