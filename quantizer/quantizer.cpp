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
#include "quantizer/mapping.h"
#include "quantizer/pnn_quantizer.h"
#include "quantizer/source_pixels.h"

namespace quantizer {

using platform::Bitmap;
using platform::Color;
using platform::PixelFormat;

namespace {

constexpr int kMaxIndexedColors = static_cast<int>(BitmapUtilities::MaxIndexedColors);

// The requested format when it can hold the colours, else the smallest one that can.
PixelFormat ResultFormat(PixelFormat requested, int maxColors, bool hasTransparentPixel) {
  if (PnnQuantizer::IsValidFormat(requested, maxColors)) return requested;
  if (maxColors > kMaxIndexedColors)
    return hasTransparentPixel ? platform::PixelFormat16bppARGB1555
                               : platform::PixelFormat16bppRGB565;
  if (maxColors > 16) return platform::PixelFormat8bppIndexed;
  if (maxColors > 2) return platform::PixelFormat4bppIndexed;
  return platform::PixelFormat1bppIndexed;
}

// The result format's own palette when it has exactly maxColors entries, else maxColors zero
// entries.
std::vector<Color> WorkingPalette(PixelFormat format, int maxColors) {
  std::vector<Color> palette = platform::DefaultPalette(format);
  if (palette.size() == static_cast<std::size_t>(maxColors)) return palette;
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

void RequireColors(int maxColors) {
  if (maxColors < 2)
    throw platform::ArgumentException("Cannot quantize to fewer than 2 colours, asked for " +
                                      std::to_string(maxColors) + ".");
}

// What both quantizations start from: the source's pixels and the result's format.
struct Source {
  SourcePixels pixels;
  PixelFormat format;
};

// Reads the source, which sets the quantizer's transparent pixel and colour, and then chooses
// the format from them: the members are made in their order.
Source ReadSource(PnnQuantizer& quantizer, const Bitmap& source, PixelFormat requested,
                  int maxColors) {
  RequireColors(maxColors);
  return {SourcePixels(source, maxColors, quantizer.AlphaThreshold, quantizer.TransparentColor,
                       quantizer.TransparentPixelIndex),
          ResultFormat(requested, maxColors, quantizer.TransparentPixelIndex >= 0)};
}

// Whether the index of the last fully transparent pixel decides an entry of the palette.
bool HasTransparentEntry(const PnnQuantizer& quantizer, int colors) {
  return quantizer.TransparentPixelIndex >= 0 && colors <= kMaxIndexedColors;
}

// The entry that the last fully transparent pixel was mapped to becomes the transparent colour;
// of two colours, the transparent one is moved to that pixel's entry instead.
void SetTransparentEntry(const PnnQuantizer& quantizer, std::vector<Color>& palette,
                         std::uint16_t transparentPixelEntry, int colors) {
  Color& entry = At(palette, transparentPixelEntry);
  if (colors > 2)
    entry = quantizer.TransparentColor;
  else if (entry != quantizer.TransparentColor)
    std::swap(At(palette, 0), At(palette, 1));
}

// Fills palette with the clustered colours for a result of the format and returns their number.
int ClusterColors(PnnQuantizer& quantizer, const SourcePixels& pixels, PixelFormat format,
                  int maxColors, std::vector<Color>& palette) {
  quantizer.HasSemiTransparency = pixels.SemiTransparentCount() > 0;
  palette = WorkingPalette(format, maxColors);
  SetWeights(quantizer, maxColors);
  int colors = maxColors;
  if (colors > 2)
    quantizer.Pnnquan(pixels.Values(), palette, colors);
  else
    SetTwoColourPalette(quantizer, palette);
  return colors;
}

// A subclass's own matching can answer anything: both passes run in full through it.
std::uint16_t WholeDitherIndexAt(PnnQuantizer& quantizer, const SourcePixels& pixels,
                                 std::span<const Color> palette, const Bitmap& source,
                                 bool dither) {
  quantizer.LastPaletteRoute = PaletteOnlyRoute::kWholeDither;
  const std::vector<std::uint16_t> indices =
      quantizer.Dither(pixels.Values(), palette, pixels.SemiTransparentCount(), source.Width(),
                       source.Height(), dither);
  return At(indices, quantizer.TransparentPixelIndex);
}

}  // namespace

bool PnnQuantizer::IsValidFormat(PixelFormat pixelFormat, int count) {
  return pixelFormat != 0 &&
         std::pow(2.0, platform::GetPixelFormatSize(pixelFormat)) >= static_cast<double>(count);
}

std::unique_ptr<Bitmap> PnnQuantizer::QuantizeImage(const Bitmap& source, PixelFormat pixelFormat,
                                                    int maxColors, bool dither) {
  const Source read = ReadSource(*this, source, pixelFormat, maxColors);
  const SourcePixels& pixels = read.pixels;
  auto result = std::make_unique<Bitmap>(source.Width(), source.Height(), read.format);
  std::vector<Color> palette;
  const int colors = ClusterColors(*this, pixels, read.format, maxColors, palette);

  const std::vector<std::uint16_t> indices =
      Dither(pixels.Values(), palette, pixels.SemiTransparentCount(), source.Width(),
             source.Height(), dither);
  if (HasTransparentEntry(*this, colors))
    SetTransparentEntry(*this, palette, At(indices, TransparentPixelIndex), colors);
  Cache.Clear();

  if (colors <= kMaxIndexedColors)
    return BitmapUtilities::ProcessImagePixels(std::move(result), palette, indices,
                                               TransparentPixelIndex >= 0);
  return BitmapUtilities::ProcessImagePixels(std::move(result), indices, HasSemiTransparency,
                                             TransparentPixelIndex);
}

std::vector<Color> PnnQuantizer::QuantizePalette(const Bitmap& source, PixelFormat pixelFormat,
                                                 int maxColors, bool dither) {
  const Source read = ReadSource(*this, source, pixelFormat, maxColors);
  const SourcePixels& pixels = read.pixels;
  std::vector<Color> palette;
  const int colors = ClusterColors(*this, pixels, read.format, maxColors, palette);

  LastPaletteRoute = PaletteOnlyRoute::kNothingMapped;
  if (HasTransparentEntry(*this, colors)) {
    const std::uint16_t entry =
        MatchingIsOwn()
            ? MappedIndexAt(*this, pixels.Values(), palette, pixels.SemiTransparentCount(),
                            source.Width(), source.Height(), dither, TransparentPixelIndex)
            : WholeDitherIndexAt(*this, pixels, palette, source, dither);
    SetTransparentEntry(*this, palette, entry, colors);
    Cache.Clear();
  }
  // Results of more than 256 colours hold 16- or 32-bit values and no palette.
  if (colors > kMaxIndexedColors) return platform::DefaultPalette(read.format);
  return BitmapUtilities::IndexedPalette(platform::DefaultPalette(read.format), palette);
}

std::vector<std::uint16_t> PnnQuantizer::Dither(std::span<const std::uint32_t> pixels,
                                                std::span<const Color> palette,
                                                int semiTransparentCount, int width, int height,
                                                bool dither) {
  PrepareMapping(*this, pixels, semiTransparentCount, dither);
  std::vector<std::uint16_t> indices =
      GilbertCurve::Dither(width, height, pixels, palette, *this, Proportion);
  if (RunsBlueNoisePass(palette, dither))
    BlueNoise::Dither(width, height, pixels, palette, *this, indices, kBlueNoiseStrength);
  return indices;
}

}  // namespace quantizer
