// The events of an input storm: what kinds there are, how a seed turns into a sequence of
// them, and the text form that the storm's log prints and its script replays. No X, no Qt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace storm {

enum Kind : std::uint8_t {
    Move,
    Press,
    Release,
    Wheel,
    KeyDown,
    KeyUp,
    KeyTap,
    Resize,
    Pause,
    KindCount
};
extern const char* const KindNames[KindCount];

// The keys a storm sends. Shift and Ctrl go down and up on their own, so that they are held
// across mouse events in any order; Tab, Space and Return are tapped.
enum Key : std::uint8_t { Shift, Control, Tab, Space, Return, KeyCount };
extern const char* const KeyNames[KeyCount];

struct Event {
    Kind kind = Pause;
    int a = 0;  // move: x in the window; press, release, wheel: the X button; keys: a Key;
                // resize: width; pause: milliseconds
    int b = 0;  // move: y in the window; resize: height

    std::string Text() const;
};

// The top-level window is at the screen's top-left and starts at width x height; the moves
// reach 60 pixels beyond the size the storm itself last gave it. Out of 1000 events about 15
// are resizes, from 1x1 up to 1500x1200.
std::vector<Event> MakeStorm(std::uint32_t seed, int count, int width, int height);

// Reads events in the form Event::Text() writes them (or the short forms "move 4,5",
// "press 1", "wheel 6", "down Shift", "resize 1x1", "pause 50"), separated by ';'. False,
// with the text that could not be read, on anything else.
bool ReadScript(const std::string& script, std::vector<Event>& events, std::string& bad);

}  // namespace storm
