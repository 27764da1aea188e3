#include "palette-generator/palette_util.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/errors.h"
#include "quantizer/pnn_quantizer.h"

namespace palette_generator::PaletteUtil {
namespace {

using platform::Bitmap;
using platform::BitmapLock;
using platform::Color;
using platform::ImageLockMode;
using platform::PixelFormat32bppARGB;

// The smallest side whose square holds total pixels.
std::int64_t SquareSide(std::int64_t total) {
  auto side = static_cast<std::int64_t>(std::sqrt(static_cast<double>(total)));
  while (side * side < total) ++side;
  while (side > 0 && (side - 1) * (side - 1) >= total) --side;
  return side;
}

// Copies every bitmap into the square image, each column by column from the left and top to
// bottom within a column, one bitmap right after the other.
void LayOutColumnByColumn(const std::vector<const Bitmap*>& bitmaps, Bitmap& square) {
  BitmapLock target = square.LockBits(ImageLockMode::WriteOnly, PixelFormat32bppARGB);
  const auto side = static_cast<std::uint64_t>(square.Width());
  std::uint64_t position = 0;
  for (const Bitmap* bitmap : bitmaps) {
    BitmapLock source = bitmap->LockBits(ImageLockMode::ReadOnly, PixelFormat32bppARGB);
    for (int x = 0; x < bitmap->Width(); ++x) {
      const std::uint8_t* from = source.Scan0() + 4 * static_cast<std::size_t>(x);
      for (int y = 0; y < bitmap->Height(); ++y, ++position, from += source.Stride()) {
        std::uint8_t* to = target.Scan0() + (position / side) * static_cast<std::uint64_t>(target.Stride()) +
                           4 * (position % side);
        std::memcpy(to, from, 4);
      }
    }
  }
}

std::vector<Color> QuantizeToPalette(const Bitmap& square) {
  quantizer::PnnQuantizer quantizer;
  std::unique_ptr<Bitmap> result = quantizer.QuantizeImage(square, platform::PixelFormat8bppIndexed, 256, false);
  return result->Palette();
}

}  // namespace

std::vector<Color> GenerateGreyscalePalette() {
  std::vector<Color> palette(256);
  for (int i = 0; i < 256; ++i) {
    const auto grey = static_cast<std::uint8_t>(i);
    palette[i] = platform::MakeArgb(255, grey, grey, grey);
  }
  return palette;
}

void MergePalettes(std::vector<Color>& target, const std::vector<Color>& source) {
  if (target.size() < source.size())
    throw platform::Exception(
        "Cannot merge source palette into target palette. Size of target palette is smaller than source palette.");
  std::copy(source.begin(), source.end(), target.begin());
}

std::vector<Color> GeneratePalette(const std::vector<core::Texture>& textures) {
  std::vector<const Bitmap*> bitmaps;
  bitmaps.reserve(textures.size());
  for (const core::Texture& texture : textures) bitmaps.push_back(texture.Bitmap.get());
  return GeneratePaletteFromBitmaps(bitmaps);
}

std::vector<Color> GeneratePaletteFromBitmaps(const std::vector<const Bitmap*>& bitmaps) {
  std::int64_t total = 0;
  for (const Bitmap* bitmap : bitmaps) total += std::int64_t{bitmap->Width()} * bitmap->Height();
  const std::int64_t side = SquareSide(total);
  if (side > INT32_MAX) throw platform::OutOfMemoryException("Out of memory.");
  Bitmap square(static_cast<int>(side), static_cast<int>(side), PixelFormat32bppARGB);
  LayOutColumnByColumn(bitmaps, square);
  try {
    return QuantizeToPalette(square);
  } catch (const platform::Exception& error) {
    throw platform::Exception("Failed to reduce colors: " + error.StackTrace());
  } catch (const std::bad_alloc&) {
    throw platform::Exception("Failed to reduce colors: out of memory while quantizing.");
  }
}

}  // namespace palette_generator::PaletteUtil
