/*
 * Supplies the two parts of a generated palette: a fixed grey ramp, and colours reduced from all
 * given textures after they are joined into one square image. The caller lays the second over the
 * first with the merge, so a short result still leaves a full table.
 */
#include "palette-generator/palette_util.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "palette-generator/square_image.h"
#include "platform/errors.h"
#include "quantizer/pnn_quantizer.h"

namespace palette_generator::PaletteUtil {
namespace {

using platform::Bitmap;
using platform::Color;

std::vector<Color> QuantizeToPalette(const Bitmap& square) {
  quantizer::PnnQuantizer quantizer;
  return quantizer.QuantizePalette(square, platform::PixelFormat8bppIndexed, 256, false);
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
  // Tested before copying, so a refused merge leaves the target unchanged and the copy cannot run
  // past its end. Target entries beyond the source's size keep their colours.
  if (target.size() < source.size())
    throw platform::Exception(
        "Cannot merge source palette into target palette. Size of target palette is smaller than "
        "source palette.");
  std::copy(source.begin(), source.end(), target.begin());
}

std::vector<Color> GeneratePalette(const std::vector<core::Texture>& textures) {
  std::vector<const Bitmap*> bitmaps;
  bitmaps.reserve(textures.size());
  // These pointers are borrowed: the textures keep ownership and need to outlive only this call.
  for (const core::Texture& texture : textures) bitmaps.push_back(texture.Bitmap.get());
  return GeneratePaletteFromBitmaps(bitmaps);
}

std::vector<Color> GeneratePaletteFromBitmaps(const std::vector<const Bitmap*>& bitmaps) {
  // Built outside the try block, so its errors pass through unchanged; only errors of the colour
  // reduction get the new message.
  const std::unique_ptr<Bitmap> square = BuildSquareImage(bitmaps);
  try {
    return QuantizeToPalette(*square);
  } catch (const platform::Exception& error) {
    throw platform::Exception("Failed to reduce colors: " + error.StackTrace());
  } catch (const std::exception& error) {
    // Errors of the standard library carry no stack of their own: their text stands in.
    throw platform::Exception(std::string("Failed to reduce colors: ") + error.what());
  }
}

}  // namespace palette_generator::PaletteUtil
