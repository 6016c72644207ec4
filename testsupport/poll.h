// Waiting, in tests and tools, for something outside the process: a file, a window, a child's
// end.
#pragma once

#include <chrono>
#include <thread>

// Checks the condition every 20 ms until it holds or the time is up; true if it holds.
template <class Condition>
bool Poll(int milliseconds, Condition condition) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
