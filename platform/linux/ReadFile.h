#pragma once

#include <string>

namespace platform {

// Reads a whole file, /proc files included (their size reads as 0, so this
// reads until the end rather than trusting the size). Answers false with the
// errno value in `error` when the file cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& contents, int& error);

} // namespace platform
