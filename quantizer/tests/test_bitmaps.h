// Small helpers for building and reading the bitmaps of the quantizer's tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/imaging.h"

namespace quantizer::testing {

// A 32-bit ARGB bitmap holding the given colours row by row.
inline std::unique_ptr<platform::Bitmap> MakeArgbBitmap(int width, int height,
                                                        const std::vector<platform::Color>& colors) {
  auto bitmap = std::make_unique<platform::Bitmap>(width, height, platform::PixelFormat32bppARGB);
  platform::BitmapLock lock =
      bitmap->LockBits(platform::ImageLockMode::WriteOnly, platform::PixelFormat32bppARGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const platform::Color c = colors.at(static_cast<std::size_t>(y * width + x));
      std::uint8_t* p = lock.Scan0() + y * lock.Stride() + 4 * x;
      p[0] = platform::BlueOf(c);
      p[1] = platform::GreenOf(c);
      p[2] = platform::RedOf(c);
      p[3] = platform::AlphaOf(c);
    }
  return bitmap;
}

// The bytes of one row of a bitmap in its own format.
inline std::vector<std::uint8_t> RowBytes(platform::Bitmap& bitmap, int y) {
  platform::BitmapLock lock = bitmap.LockBits(platform::ImageLockMode::ReadOnly, bitmap.Format());
  const std::uint8_t* row = lock.Scan0() + y * lock.Stride();
  return {row, row + lock.Stride()};
}

// Overwrites every byte of a bitmap's own pixel memory.
inline void FillBytes(platform::Bitmap& bitmap, std::uint8_t value) {
  platform::BitmapLock lock = bitmap.LockBits(platform::ImageLockMode::WriteOnly, bitmap.Format());
  std::memset(lock.Scan0(), value, lock.Size());
}

}  // namespace quantizer::testing
