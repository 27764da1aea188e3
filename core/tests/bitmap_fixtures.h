// Bitmap helpers of the core tests, beside the shared ones of test-support/bitmaps.h.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/imaging.h"
#include "test-support/bitmaps.h"

namespace core::testing {

using test_support::MakeArgbBitmap;
using test_support::ReadPixels;

inline std::unique_ptr<platform::Bitmap> MakeFilledBitmap(int width, int height,
                                                          platform::Color color) {
  return MakeArgbBitmap(
      width, height, std::vector<platform::Color>(static_cast<std::size_t>(width) * height, color));
}

// Entry i has alpha 255 and red, green and blue i.
inline std::vector<platform::Color> GreyscalePalette() {
  std::vector<platform::Color> palette;
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    palette.push_back(platform::MakeArgb(255, v, v, v));
  }
  return palette;
}

}  // namespace core::testing
