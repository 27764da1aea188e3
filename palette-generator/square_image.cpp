/*
 * Flattens the pixels of several bitmaps into one square bitmap. The pixel total fixes the side,
 * then one running position carries on from bitmap to bitmap during the copy. That copy tests no
 * bounds: it relies on side * side covering a total counted from the same list.
 */
#include "palette-generator/square_image.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/errors.h"

namespace palette_generator {
namespace {

using platform::Bitmap;
using platform::BitmapLock;
using platform::ImageLockMode;
using platform::PixelFormat32bppARGB;

// The smallest side whose square holds total pixels.
std::int64_t SquareSide(std::int64_t total) {
  // The root is cut to an integer and may be rounded, so the loops settle it exactly: a total of
  // 10 starts at 3 and rises to 4, because 9 is less than 10.
  auto side = static_cast<std::int64_t>(std::sqrt(static_cast<double>(total)));
  while (side * side < total) ++side;
  while (side > 0 && (side - 1) * (side - 1) >= total) --side;
  return side;
}

void LayOutColumnByColumn(const std::vector<const Bitmap*>& bitmaps, Bitmap& square) {
  BitmapLock target = square.LockBits(ImageLockMode::WriteOnly, PixelFormat32bppARGB);
  const auto side = static_cast<std::uint64_t>(square.Width());
  std::uint64_t position = 0;
  for (const Bitmap* bitmap : bitmaps) {
    BitmapLock source = bitmap->LockBits(ImageLockMode::ReadOnly, PixelFormat32bppARGB);
    for (int x = 0; x < bitmap->Width(); ++x) {
      const std::uint8_t* from = source.Scan0() + 4 * static_cast<std::size_t>(x);
      for (int y = 0; y < bitmap->Height(); ++y, ++position, from += source.Stride()) {
        // With a side of 4, position 6 lands in row 1, column 2: one stride plus 8 bytes.
        std::uint8_t* to = target.Scan0() + (position / side) * static_cast<std::uint64_t>(target.Stride()) +
                           4 * (position % side);
        std::memcpy(to, from, 4);
      }
    }
  }
}

}  // namespace

std::unique_ptr<Bitmap> BuildSquareImage(const std::vector<const Bitmap*>& bitmaps) {
  std::int64_t total = 0;
  // Widened before multiplying, because the product of two int sides may not fit an int.
  for (const Bitmap* bitmap : bitmaps) total += std::int64_t{bitmap->Width()} * bitmap->Height();
  const std::int64_t side = SquareSide(total);
  // Tested before the casts below, which would otherwise change a side that int can't hold.
  if (side > INT32_MAX) throw platform::OutOfMemoryException("Out of memory.");
  auto square = std::make_unique<Bitmap>(static_cast<int>(side), static_cast<int>(side), PixelFormat32bppARGB);
  LayOutColumnByColumn(bitmaps, *square);
  return square;
}

}  // namespace palette_generator
