// The programs' console: lines on standard output.
#pragma once

#include <string_view>

namespace platform {

// Writes the text and a line break to standard output and flushes them at once, so that a
// pipe or a file shows each line as soon as it is written, also of a run that is killed.
// A failed write (a full disk, a closed output): IOException.
void WriteLine(std::string_view text = {});

// The banner both programs open with: a blank line, " Zarvo! <title> ", a rule of dashes as
// long as that line, and a blank line.
void WriteBanner(std::string_view title);

// What a program prints for wrong arguments: "Invalid program arguments.", then the usage line
// and the example, each line followed by a blank one.
void WriteUsage(std::string_view usage, std::string_view example);

}  // namespace platform
