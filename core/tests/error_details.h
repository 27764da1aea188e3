#pragma once

#include <algorithm>
#include <string>

#include "platform/errors.h"

namespace core::testing {

// Whether the error report names the file on a line of its own.
inline bool NamesFile(const platform::Exception& error, const std::string& path) {
  const auto& details = error.Details();
  return std::find(details.begin(), details.end(), "File: " + path) != details.end();
}

}  // namespace core::testing
