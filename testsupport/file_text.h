// Reading what a test's child wrote into a file: a compositor's log, the program's standard
// error, a client's output.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

// The whole text of the file; "" where it cannot be read.
inline std::string FileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
