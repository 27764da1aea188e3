/*
 * Sends all console text through WriteLine, so the banner and usage lines are flushed and checked
 * for failure one by one.
 */
#include "platform/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/errors.h"

namespace platform {

void WriteLine(std::string_view text) {
  // Cleared so that a failure which sets no errno is not explained by an older error.
  errno = 0;
  const bool written =
      (text.empty() || std::fwrite(text.data(), 1, text.size(), stdout) == text.size()) &&
      std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
  if (written) return;
  // Saved before the calls that follow can change it.
  const int error = errno;
  // The stream keeps its error, and the bytes it could not write, for the next line.
  std::clearerr(stdout);
  throw IOException("Cannot write to standard output: " +
                    std::string(error != 0 ? std::strerror(error) : "the write failed") + ".");
}

void WriteBanner(std::string_view title) {
  const std::string line = " Zarvo! " + std::string(title) + " ";
  WriteLine();
  WriteLine(line);
  // The rule counts the surrounding spaces too: a six-letter title gives 8 + 6 + 1 = 15 dashes.
  WriteLine(std::string(line.size(), '-'));
  WriteLine();
}

void WriteUsage(std::string_view usage, std::string_view example) {
  for (const std::string_view text :
       {std::string_view("Invalid program arguments."), usage, example}) {
    WriteLine(text);
    WriteLine();
  }
}

}  // namespace platform
