// The quantizer's front end: the stages of one quantization in their order.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "quantizer/bitmap_utilities.h"
#include "quantizer/blue_noise.h"
#include "quantizer/checked_index.h"
#include "quantizer/gilbert_curve.h"
#include "quantizer/pnn_quantizer.h"

namespace quantizer {

using platform::Bitmap;
using platform::Color;
using platform::PixelFormat;

namespace {

constexpr std::size_t kMaxIndexedColors = 256;

// The requested format when it can hold the colours, else the smallest one that can.
PixelFormat ResultFormat(PixelFormat requested, int maxColors, bool hasTransparentPixel) {
  if (PnnQuantizer::IsValidFormat(requested, maxColors)) return requested;
  if (maxColors > static_cast<int>(kMaxIndexedColors))
    return hasTransparentPixel ? platform::PixelFormat16bppARGB1555
                               : platform::PixelFormat16bppRGB565;
  if (maxColors > 16) return platform::PixelFormat8bppIndexed;
  if (maxColors > 2) return platform::PixelFormat4bppIndexed;
  return platform::PixelFormat1bppIndexed;
}

// The result's own palette when it has exactly maxColors entries, else maxColors zero entries.
std::vector<Color> WorkingPalette(const Bitmap& result, int maxColors) {
  if (result.Palette().size() == static_cast<std::size_t>(maxColors)) return result.Palette();
  return std::vector<Color>(static_cast<std::size_t>(maxColors), 0);
}

// Unit weights for few colours, the luma row for more (the alpha weight then stays).
void SetWeights(PnnQuantizer& quantizer, int maxColors) {
  if (maxColors <= 32) {
    quantizer.RedWeight = quantizer.GreenWeight = quantizer.BlueWeight = 1.0;
    quantizer.AlphaWeight = 1.0;
    return;
  }
  const auto& luma = PnnQuantizer::YuvCoefficients[0];
  quantizer.RedWeight = luma[0];
  quantizer.GreenWeight = luma[1];
  quantizer.BlueWeight = luma[2];
}

void SetTwoColourPalette(const PnnQuantizer& quantizer, std::vector<Color>& palette) {
  const bool hasTransparentPixel = quantizer.TransparentPixelIndex >= 0;
  At(palette, 0) = hasTransparentPixel ? quantizer.TransparentColor : platform::Colors::Black;
  At(palette, 1) = hasTransparentPixel ? platform::Colors::Black : platform::Colors::White;
}

// The entry that the last fully transparent pixel was mapped to becomes the transparent colour;
// of two colours, the transparent one is moved to that pixel's entry instead.
void SetTransparentEntry(const PnnQuantizer& quantizer, std::vector<Color>& palette,
                         const std::vector<std::uint16_t>& indices, int colors) {
  if (quantizer.TransparentPixelIndex < 0 || colors > static_cast<int>(kMaxIndexedColors)) return;
  Color& entry = At(palette, At(indices, quantizer.TransparentPixelIndex));
  if (colors > 2)
    entry = quantizer.TransparentColor;
  else if (entry != quantizer.TransparentColor)
    std::swap(At(palette, 0), At(palette, 1));
}

}  // namespace

bool PnnQuantizer::IsValidFormat(PixelFormat pixelFormat, int count) {
  return pixelFormat != 0 &&
         std::pow(2.0, platform::GetPixelFormatSize(pixelFormat)) >= static_cast<double>(count);
}

std::unique_ptr<Bitmap> PnnQuantizer::QuantizeImage(const Bitmap& source, PixelFormat pixelFormat,
                                                    int maxColors, bool dither) {
  if (maxColors < 2)
    throw platform::ArgumentException("Cannot quantize to fewer than 2 colours, asked for " +
                                      std::to_string(maxColors) + ".");
  const int width = source.Width();
  const int height = source.Height();
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
  int semiTransparentCount = 0;
  BitmapUtilities::GrabPixels(source, pixels, semiTransparentCount, TransparentColor,
                              TransparentPixelIndex, AlphaThreshold, maxColors);

  auto result = std::make_unique<Bitmap>(
      width, height, ResultFormat(pixelFormat, maxColors, TransparentPixelIndex >= 0));
  HasSemiTransparency = semiTransparentCount > 0;
  std::vector<Color> palette = WorkingPalette(*result, maxColors);
  SetWeights(*this, maxColors);

  int colors = maxColors;
  if (colors > 2)
    Pnnquan(pixels, palette, colors);
  else
    SetTwoColourPalette(*this, palette);

  const std::vector<std::uint16_t> indices =
      Dither(pixels, palette, semiTransparentCount, width, height, dither);
  SetTransparentEntry(*this, palette, indices, colors);
  Cache.Clear();

  if (colors <= static_cast<int>(kMaxIndexedColors))
    return BitmapUtilities::ProcessImagePixels(std::move(result), palette, indices,
                                               TransparentPixelIndex >= 0);
  return BitmapUtilities::ProcessImagePixels(std::move(result), indices, HasSemiTransparency,
                                             TransparentPixelIndex);
}

std::vector<std::uint16_t> PnnQuantizer::Dither(std::span<const std::uint32_t> pixels,
                                               std::span<const Color> palette,
                                               int semiTransparentCount, int width, int height,
                                               bool dither) {
  DitherEnabled = dither;
  // Images with many semi-transparent pixels diffuse their errors along a longer queue.
  if (!pixels.empty() &&
      static_cast<double>(semiTransparentCount) / static_cast<double>(pixels.size()) > 0.099)
    Proportion *= 0.01;
  // Room for one new colour per pixel up front: the two passes look up their diffused colours,
  // which in practice come to well under one new value per pixel, so the cache does not grow
  // in the middle of a pass.
  Cache.Reserve(pixels.size());
  std::vector<std::uint16_t> indices =
      GilbertCurve::Dither(width, height, pixels, palette, *this, Proportion);
  // Above 256 colours the array holds colour keys, not palette indices, so there is nothing for
  // the blue-noise pass to look up.
  if (!dither && palette.size() <= kMaxIndexedColors)
    BlueNoise::Dither(width, height, pixels, palette, *this, indices, 1.0f);
  return indices;
}

}  // namespace quantizer
