// Reading the command lines of the measurement tools.
#pragma once

#include <cstdlib>
#include <optional>

// A number of zero or more: a whole word that strtod reads; nothing for anything else (an empty
// word, trailing characters, a negative number, NaN).
inline std::optional<double> ParseNonNegative(const char* text) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value >= 0)) return std::nullopt;
    return value;
}

// A duration in seconds.
inline std::optional<double> ParseSeconds(const char* text) { return ParseNonNegative(text); }
