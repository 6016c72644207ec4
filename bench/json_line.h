// Writing the one-line JSON objects that the measurement tools report in.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// text as a JSON string, quotes included, in ASCII: a byte outside printable ASCII as \u00XX,
// so that a line is valid JSON whatever a driver or the locale puts into the text.
inline std::string JsonString(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}
