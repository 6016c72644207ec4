// Reading the command lines of the measurement tools.
#pragma once

#include <cstdlib>
#include <optional>

// A duration in seconds: a whole word that strtod reads as a number of zero or more; nothing
// for anything else (an empty word, trailing characters, a negative number, NaN).
inline std::optional<double> ParseSeconds(const char* text) {
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(seconds >= 0)) return std::nullopt;
    return seconds;
}
