/*
 * Packs the pixels of several bitmaps into one square 32-bit image. The pixel total fixes the
 * side, the square is allocated, and one running position then carries the copy from each bitmap
 * to the next, so the order of the list decides where a pixel lands.
 */
#include "palette-generator/square_image.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/errors.h"

namespace palette_generator {
namespace {

using platform::Bitmap;
using platform::BitmapLock;
using platform::ImageLockMode;
using platform::PixelFormat32bppARGB;

// The smallest side whose square holds total pixels.
std::int64_t SquareSide(std::int64_t total) {
  // The root is computed in floating point and cut to an integer, so the two loops settle it
  // exactly: 32 pixels give 5, raised to 6 because 25 < 32.
  auto side = static_cast<std::int64_t>(std::sqrt(static_cast<double>(total)));
  while (side * side < total) ++side;
  while (side > 0 && (side - 1) * (side - 1) >= total) --side;
  return side;
}

void LayOutColumnByColumn(const std::vector<const Bitmap*>& bitmaps, Bitmap& square) {
  BitmapLock target = square.LockBits(ImageLockMode::WriteOnly, PixelFormat32bppARGB);
  // Each bitmap, column by column, fills the next pixels of the square in row order.
  const std::span<platform::Color> to = target.ColorRows();
  std::size_t position = 0;
  for (const Bitmap* bitmap : bitmaps) {
    BitmapLock source = bitmap->LockBits(ImageLockMode::ReadOnly, PixelFormat32bppARGB);
    const std::span<const platform::Color> from = source.ColorRows();
    const auto width = static_cast<std::size_t>(bitmap->Width());
    // The source is indexed row by row, so stepping by width walks down one column: in a 4 x 4
    // bitmap, x = 1 reads 1, 5, 9 and 13.
    for (std::size_t x = 0; x < width; ++x)
      for (std::size_t at = x; at < from.size(); at += width, ++position) to[position] = from[at];
  }
}

}  // namespace

std::unique_ptr<Bitmap> BuildSquareImage(const std::vector<const Bitmap*>& bitmaps) {
  std::int64_t total = 0;
  for (const Bitmap* bitmap : bitmaps) total += std::int64_t{bitmap->Width()} * bitmap->Height();
  const std::int64_t side = SquareSide(total);
  if (side > INT32_MAX) throw platform::OutOfMemoryException("Out of memory.");
  auto square = std::make_unique<Bitmap>(static_cast<int>(side), static_cast<int>(side),
                                         PixelFormat32bppARGB);
  LayOutColumnByColumn(bitmaps, *square);
  return square;
}

}  // namespace palette_generator
