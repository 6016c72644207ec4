// A stand-in for the rendering code, linked into window tests in its place: it records the
// calls of the set-up, teardown, resizes and frames, and can fail the pixel-format steps.
#pragma once

#include <string>
#include <vector>

struct FakeRender {
    bool failChoose = false;
    bool failSet = false;
    bool failContext = false;
    std::vector<std::string> calls;  // "GetDC", "ApplyViewport 320x200", "Draw", ...
    int draws = 0;
    int liveDCs = 0;

    void Reset() { *this = FakeRender{}; }
    // The calls whose text starts with the given prefix.
    std::vector<std::string> Calls(const std::string& prefix) const;
};

extern FakeRender fakeRender;
