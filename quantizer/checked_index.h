// Element access for indices that come from data (palette indices, colour keys, pixel
// positions): a bad index is an error for the caller, never a stray memory access.
#pragma once

#include <cstdint>

#include "platform/errors.h"

namespace quantizer {

template <typename Array>
auto& At(Array& items, std::int64_t index) {
  if (index < 0 || static_cast<std::uint64_t>(index) >= items.size())
    throw platform::IndexOutOfRangeException("Index was outside the bounds of the array.");
  return items[static_cast<std::size_t>(index)];
}

// Checks that an array holds at least the given number of elements.
template <typename Array>
void RequireLength(const Array& items, std::int64_t length) {
  if (length > 0 && static_cast<std::uint64_t>(length) > items.size())
    throw platform::IndexOutOfRangeException("Index was outside the bounds of the array.");
}

}  // namespace quantizer
