// In-memory bitmaps for the tests, pixel by pixel as 32-bit ARGB values, row by row from the top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/imaging.h"

namespace test_support {

inline std::unique_ptr<platform::Bitmap> MakeArgbBitmap(int width, int height,
                                                        const std::vector<platform::Color>& pixels) {
  auto bitmap = std::make_unique<platform::Bitmap>(width, height, platform::PixelFormat32bppARGB);
  platform::BitmapLock lock = bitmap->LockBits(platform::ImageLockMode::WriteOnly, platform::PixelFormat32bppARGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const platform::Color c = pixels.at(static_cast<std::size_t>(y) * width + x);
      std::uint8_t* p = lock.Scan0() + static_cast<std::size_t>(y) * lock.Stride() + 4 * x;
      p[0] = platform::BlueOf(c);
      p[1] = platform::GreenOf(c);
      p[2] = platform::RedOf(c);
      p[3] = platform::AlphaOf(c);
    }
  return bitmap;
}

inline std::vector<platform::Color> ReadPixels(const platform::Bitmap& bitmap) {
  const platform::BitmapLock lock = bitmap.LockBits(platform::ImageLockMode::ReadOnly, platform::PixelFormat32bppARGB);
  std::vector<platform::Color> pixels;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      const std::uint8_t* p = lock.Scan0() + static_cast<std::size_t>(y) * lock.Stride() + 4 * x;
      pixels.push_back(platform::MakeArgb(p[3], p[2], p[1], p[0]));
    }
  return pixels;
}

}  // namespace test_support
