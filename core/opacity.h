#pragma once

#include <cstdint>

namespace core {

// One rule for every step: a pixel is opaque from alpha 128 up. Only opaque pixels feed a
// mipmap level and get a palette index.
constexpr bool IsOpaque(std::uint8_t alpha) { return alpha >= 128; }

}  // namespace core
