// A real Wayland compositor for tests: sway, headless, with one output (800 x 600 unless asked
// otherwise) and windows without borders, which changes an output's scale and a window's size
// while its clients run (swaymsg) and whose output grim reads.
#pragma once

#include <sys/types.h>

#include <QImage>

#include <string>

// sway refuses to run as root: run by root, it runs as the unprivileged user "nobody".
class Sway {
public:
    explicit Sway(int outputWidth = 800, int outputHeight = 600);
    ~Sway();
    Sway(const Sway&) = delete;
    Sway& operator=(const Sway&) = delete;

    bool Started() const { return started_; }
    const std::string& WhyNot() const { return whyNot_; }
    const std::string& RuntimeDir() const { return runtimeDir_; }
    std::string Socket() const;

    // The output's scale set, as a user sets it while the program runs.
    bool SetScale(int scale) const;
    // The program's window made floating at that size, as a user or a tiling layout makes it.
    bool ResizeWindowOf(pid_t pid, int width, int height) const;
    // What the output shows, in its device pixels.
    QImage Grab() const;

private:
    std::string Find(const std::string& pattern) const;
    bool Message(const std::string& command) const;

    int outputWidth_, outputHeight_;
    bool started_ = false;
    pid_t pid_ = -1;
    std::string whyNot_, runtimeDir_, socket_, ipc_;
};
