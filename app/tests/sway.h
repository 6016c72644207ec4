// A real Wayland compositor for tests: sway, headless, with one output of 800 x 600 and windows
// without borders, which changes an output's scale while its clients run (swaymsg) and whose
// output grim reads.
#pragma once

#include <sys/types.h>

#include <QImage>

#include <string>

// sway refuses to run as root: run by root, it runs as the unprivileged user "nobody".
class Sway {
public:
    Sway();
    ~Sway();
    Sway(const Sway&) = delete;
    Sway& operator=(const Sway&) = delete;

    bool Started() const { return started_; }
    const std::string& WhyNot() const { return whyNot_; }
    const std::string& RuntimeDir() const { return runtimeDir_; }
    std::string Socket() const;

    // The output's scale set, as a user sets it while the program runs.
    bool SetScale(int scale) const;
    // What the output shows, in its device pixels.
    QImage Grab() const;

private:
    std::string Find(const std::string& pattern) const;

    bool started_ = false;
    pid_t pid_ = -1;
    std::string whyNot_, runtimeDir_, socket_, ipc_;
};
