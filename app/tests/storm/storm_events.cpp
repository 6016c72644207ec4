/*
 * Turns a seed into a repeatable list of input events, and turns events into text and back.
 * MakeStorm draws a kind by weight and then its arguments, keeping track of the window size as its
 * own resizes change it. ReadScript parses what Event::Text writes, so lines of a log can be
 * replayed as a script. Text and ReadScript share the key names, while the arguments' meaning
 * depends on the event's kind throughout.
 */
#include "app/tests/storm/storm_events.h"

#include <array>
#include <cstdio>
#include <random>

namespace storm {

// Indexed by Kind, so the order must follow the enum.
const char* const KindNames[KindCount] = {"move",   "press",   "release", "wheel", "key down",
                                          "key up", "key tap", "resize",  "pause"};
// Indexed by Key. Text prints these and KeyNamed looks them up, so a name must stay a single word
// of at most 15 characters to be read back.
const char* const KeyNames[KeyCount] = {"Shift", "Ctrl", "Tab", "Space", "Return"};

std::string Event::Text() const {
    char text[64];
    switch (kind) {
        case Move: std::snprintf(text, sizeof text, "move to %d,%d", a, b); break;
        case Press: std::snprintf(text, sizeof text, "press button %d", a); break;
        case Release: std::snprintf(text, sizeof text, "release button %d", a); break;
        case Wheel: std::snprintf(text, sizeof text, "wheel notch (button %d)", a); break;
        case KeyDown: std::snprintf(text, sizeof text, "down %s", KeyNames[a]); break;
        case KeyUp: std::snprintf(text, sizeof text, "up %s", KeyNames[a]); break;
        case KeyTap: std::snprintf(text, sizeof text, "tap %s", KeyNames[a]); break;
        case Resize: std::snprintf(text, sizeof text, "resize to %dx%d", a, b); break;
        default: std::snprintf(text, sizeof text, "pause %d ms", a); break;
    }
    return text;
}

// The width and height parameters serve as the running window size. Kinds use up different numbers
// of random draws, so changing a weight or a range also changes the events that follow for the
// same seed.
std::vector<Event> MakeStorm(std::uint32_t seed, int count, int width, int height) {
    std::mt19937 random(seed);
    auto number = [&random](int lowest, int highest) {
        return std::uniform_int_distribution<int>(lowest, highest)(random);
    };
    // Out of 1000: moves, presses, releases, wheel notches, modifier downs and ups, key taps,
    // resizes. No pauses: the storm's own pace sets the time between events.
    constexpr std::array<int, KindCount> Weights = {455, 120, 120, 120, 50, 50, 70, 15, 0};
    // The weights stand in the order of Kind and add up to 1000. Pause has weight 0 and is not
    // drawn.
    std::discrete_distribution<int> kindOf(Weights.begin(), Weights.end());

    std::vector<Event> events;
    events.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Event e{static_cast<Kind>(kindOf(random))};
        switch (e.kind) {
            case Move:
                e.a = number(-60, width + 60);
                e.b = number(-60, height + 60);
                break;
            case Press:
            // Drawn without regard to what is already down, so a release may come with no press
            // before it.
            case Release: e.a = number(1, 3); break;
            case Wheel: e.a = number(4, 7); break;
            case KeyDown:
            // Relies on Shift and Control being neighbours in Key, as the taps below rely on Tab
            // to Return being contiguous.
            case KeyUp: e.a = number(Shift, Control); break;
            case KeyTap: e.a = number(Tab, Return); break;
            case Resize:
                // Ten equal chances: one each for 1x1, tiny, narrow, flat and the largest size,
                // three for middling sizes and two for large ones.
                switch (number(0, 9)) {
                    case 0: e.a = e.b = 1; break;
                    case 1: e.a = number(1, 40), e.b = number(1, 40); break;
                    case 2: e.a = number(1, 4), e.b = number(200, 1200); break;
                    case 3: e.a = number(200, 1500), e.b = number(1, 4); break;
                    case 4:
                    case 5:
                    case 6: e.a = number(100, 900), e.b = number(100, 800); break;
                    case 7: e.a = 1500, e.b = 1200; break;
                    default: e.a = number(900, 1500), e.b = number(700, 1200); break;
                }
                // Later moves are drawn for the new size: after a resize to 1x1, x and y run from
                // -60 to 61.
                width = e.a;
                height = e.b;
                break;
            default: break;
        }
        events.push_back(e);
    }
    return events;
}

namespace {

// Matches the exact spelling, case included, and leaves key alone when there is no match.
bool KeyNamed(const char* word, int& key) {
    for (int k = 0; k < KeyCount; ++k)
        if (std::string(word) == KeyNames[k]) return key = k, true;
    return false;
}

}  // namespace

// Appends to events without clearing it, so on failure the items read before the bad one remain
// there. An empty script succeeds and adds nothing.
bool ReadScript(const std::string& script, std::vector<Event>& events, std::string& bad) {
    size_t begin = 0;
    while (begin <= script.size()) {
        size_t end = script.find(';', begin);
        if (end == std::string::npos) end = script.size();
        std::string item = script.substr(begin, end - begin);
        // Steps past the separator. After the last item begin is size + 1, which ends the loop.
        begin = end + 1;
        item.erase(0, item.find_first_not_of(" \t\n"));
        item.erase(item.find_last_not_of(" \t\n") + 1);
        if (item.empty()) continue;
        Event e;
        char word[16] = {};
        // Set by %n only when the whole pattern matched. For "wheel notch (button 4" sscanf still
        // returns 1 but this stays 0, so the check on the rest of the item rejects it.
        int consumed = 0;
        bool ok = false;
        const char* s = item.c_str();
        if (std::sscanf(s, "move to %d,%d%n", &e.a, &e.b, &consumed) == 2 ||
            std::sscanf(s, "move %d,%d%n", &e.a, &e.b, &consumed) == 2)
            e.kind = Move, ok = true;
        else if (std::sscanf(s, "press button %d%n", &e.a, &consumed) == 1 ||
                 std::sscanf(s, "press %d%n", &e.a, &consumed) == 1)
            e.kind = Press, ok = e.a >= 1 && e.a <= 3;
        else if (std::sscanf(s, "release button %d%n", &e.a, &consumed) == 1 ||
                 std::sscanf(s, "release %d%n", &e.a, &consumed) == 1)
            e.kind = Release, ok = e.a >= 1 && e.a <= 3;
        else if (std::sscanf(s, "wheel notch (button %d)%n", &e.a, &consumed) == 1 ||
                 std::sscanf(s, "wheel %d%n", &e.a, &consumed) == 1)
            e.kind = Wheel, ok = e.a >= 4 && e.a <= 7;
        else if (std::sscanf(s, "down %15s%n", word, &consumed) == 1)
            e.kind = KeyDown, ok = KeyNamed(word, e.a) && e.a <= Control;
        else if (std::sscanf(s, "up %15s%n", word, &consumed) == 1)
            e.kind = KeyUp, ok = KeyNamed(word, e.a) && e.a <= Control;
        else if (std::sscanf(s, "tap %15s%n", word, &consumed) == 1)
            e.kind = KeyTap, ok = KeyNamed(word, e.a) && e.a >= Tab;
        else if (std::sscanf(s, "resize to %dx%d%n", &e.a, &e.b, &consumed) == 2 ||
                 std::sscanf(s, "resize %dx%d%n", &e.a, &e.b, &consumed) == 2)
            e.kind = Resize, ok = e.a >= 1 && e.b >= 1;
        else if (std::sscanf(s, "pause %d%n", &e.a, &consumed) == 1)
            e.kind = Pause, ok = e.a >= 0;
        // What follows the matched part may hold only blanks and the letters of "ms": "pause 50
        // ms" leaves " ms" and passes, "press 1 2" leaves " 2" and fails.
        if (!ok ||
            item.find_first_not_of(" ms", static_cast<size_t>(consumed)) != std::string::npos) {
            bad = item;
            return false;
        }
        events.push_back(e);
    }
    return true;
}

}  // namespace storm
