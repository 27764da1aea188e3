// In-memory bitmaps for the tests, pixel by pixel as 32-bit ARGB values, row by row from the top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/imaging.h"

namespace test_support {

inline std::unique_ptr<platform::Bitmap> MakeArgbBitmap(
    int width, int height, const std::vector<platform::Color>& pixels) {
  auto bitmap = std::make_unique<platform::Bitmap>(width, height, platform::PixelFormat32bppARGB);
  platform::BitmapLock lock =
      bitmap->LockBits(platform::ImageLockMode::WriteOnly, platform::PixelFormat32bppARGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      lock.ColorRow(y)[static_cast<std::size_t>(x)] =
          pixels.at(static_cast<std::size_t>(y) * width + x);
  return bitmap;
}

inline std::vector<platform::Color> ReadPixels(const platform::Bitmap& bitmap) {
  const platform::BitmapLock lock =
      bitmap.LockBits(platform::ImageLockMode::ReadOnly, platform::PixelFormat32bppARGB);
  return {lock.ColorRows().begin(), lock.ColorRows().end()};
}

}  // namespace test_support
