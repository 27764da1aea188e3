/*
 * Builds the quoted form of a name byte by byte, from its first 64 bytes at most.
 */
#include "core/printable_name.h"

#include <cstdio>

namespace core {

std::string PrintableName(std::string_view name) {
  constexpr std::size_t kShownLength = 64;
  std::string text = "'";
  for (const char c : name.substr(0, kShownLength)) {
    // Unsigned, since a negative char would pass the < 0x20 test and be escaped.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    } else {
      text += c;
    }
  }
  text += name.size() > kShownLength ? "...'" : "'";
  return text;
}

}  // namespace core
