/*
 * Builds a texture's mipmap chain by repeatedly halving its last level, so each level is computed
 * from the one before it and not from the full-size bitmap.
 */
#include "core/mipmaps.h"

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/opacity.h"

namespace core::TextureUtil {

MipmapChain CreateMipmaps(const platform::Bitmap& bitmap) {
  MipmapChain chain(bitmap);
  // Both sides must be at least 8 to go on, so no side made here drops below 4. A 64 x 16 bitmap
  // gives 32 x 8 and then 16 x 4, where the loop stops.
  while (chain.Last().Width() >= 8 && chain.Last().Height() >= 8)
    chain.Append(CreateMipMap(chain.Last()));
  return chain;
}

std::unique_ptr<platform::Bitmap> CreateMipMap(const platform::Bitmap& source) {
  // The shift drops an odd last column or row: a width of 9 gives 4, and source column 8 is not
  // read.
  const int width = source.Width() >> 1;
  const int height = source.Height() >> 1;
  auto mip = std::make_unique<platform::Bitmap>(width, height, platform::PixelFormat32bppARGB);
  platform::BitmapLock to =
      mip->LockBits(platform::ImageLockMode::WriteOnly, platform::PixelFormat32bppARGB);
  platform::BitmapLock from =
      source.LockBits(platform::ImageLockMode::ReadOnly, platform::PixelFormat32bppARGB);
  for (int y = 0; y < height; ++y) {
    const std::span<const platform::Color> upperRow = from.ColorRow(2 * y);
    const std::span<const platform::Color> lowerRow = from.ColorRow(2 * y + 1);
    const std::span<platform::Color> out = to.ColorRow(y);
    for (std::size_t x = 0; x < out.size(); ++x) {
      const platform::Color block[4] = {upperRow[2 * x], upperRow[2 * x + 1], lowerRow[2 * x],
                                        lowerRow[2 * x + 1]};
      unsigned red = 0, green = 0, blue = 0;
      unsigned counted = 0;
      for (const platform::Color pixel : block) {
        // Skipped pixels also stay out of the divisor: opaque reds 10, 20 and 31 beside one
        // transparent pixel give 61 / 3 = 20.
        if (!IsOpaque(platform::AlphaOf(pixel))) continue;
        red += platform::RedOf(pixel);
        green += platform::GreenOf(pixel);
        blue += platform::BlueOf(pixel);
        ++counted;
      }
      // The zero case also avoids a division by zero.
      out[x] = counted == 0 ? 0
                            : platform::MakeArgb(255, static_cast<std::uint8_t>(red / counted),
                                                 static_cast<std::uint8_t>(green / counted),
                                                 static_cast<std::uint8_t>(blue / counted));
    }
  }
  return mip;
}

}  // namespace core::TextureUtil
