/*
 * Builds a mipmap chain by halving the last level until a side falls below 8, averaging 2 x 2
 * blocks of pixels that are read and written as 32-bit ARGB.
 */
#include "core/mipmaps.h"

#include <cstdint>

#include "core/opacity.h"

namespace core::TextureUtil {

MipmapChain CreateMipmaps(const platform::Bitmap& bitmap) {
  // A 64 x 16 bitmap gives 32 x 8 and then 16 x 4, where the loop stops; one that starts with a
  // side below 8 stays alone in its chain.
  MipmapChain chain(bitmap);
  while (chain.Last().Width() >= 8 && chain.Last().Height() >= 8) chain.Append(CreateMipMap(chain.Last()));
  return chain;
}

std::unique_ptr<platform::Bitmap> CreateMipMap(const platform::Bitmap& source) {
  // An odd last column or row is left out: a width of 9 gives 4, read from columns 0 to 7.
  const int width = source.Width() >> 1;
  const int height = source.Height() >> 1;
  auto mip = std::make_unique<platform::Bitmap>(width, height, platform::PixelFormat32bppARGB);
  platform::BitmapLock to = mip->LockBits(platform::ImageLockMode::WriteOnly, platform::PixelFormat32bppARGB);
  platform::BitmapLock from = source.LockBits(platform::ImageLockMode::ReadOnly, platform::PixelFormat32bppARGB);
  const std::size_t fromStride = static_cast<std::size_t>(from.Stride());
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* upperRow = from.Scan0() + static_cast<std::size_t>(2 * y) * fromStride;
    const std::uint8_t* lowerRow = upperRow + fromStride;
    std::uint8_t* out = to.Scan0() + static_cast<std::size_t>(y) * to.Stride();
    for (int x = 0; x < width; ++x, out += 4) {
      const std::uint8_t* block[4] = {upperRow + 8 * x, upperRow + 8 * x + 4, lowerRow + 8 * x,
                                      lowerRow + 8 * x + 4};
      unsigned sums[3] = {0, 0, 0};  // blue, green, red
      unsigned counted = 0;
      for (const std::uint8_t* pixel : block) {
        // Skipped so that the colour hidden in transparent pixels does not bleed into the edges of
        // a shape.
        if (!IsOpaque(pixel[3])) continue;
        for (int c = 0; c < 3; ++c) sums[c] += pixel[c];
        ++counted;
      }
      if (counted == 0) {
        for (int c = 0; c < 4; ++c) out[c] = 0;
        continue;
      }
      // Divides by the opaque pixels alone: two with blue 10 and 13 give 23 / 2 = 11.
      for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(sums[c] / counted);
      out[3] = 255;
    }
  }
  return mip;
}

}  // namespace core::TextureUtil
