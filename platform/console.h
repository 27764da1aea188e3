// The programs' console: lines on standard output.
#pragma once

#include <string_view>

namespace platform {

// Writes the text and a line break to standard output and flushes them at once, so that a
// pipe or a file shows each line as soon as it is written, also of a run that is killed.
// A failed write (a full disk, a closed output): IOException.
void WriteLine(std::string_view text = {});

}  // namespace platform
