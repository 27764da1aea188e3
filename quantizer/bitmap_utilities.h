// The work at both ends of a quantization: reading a bitmap into 32-bit ARGB pixel values
// (finding its transparent and semi-transparent pixels), the 16-bit colour keys by which colours
// are binned and looked up, and writing the mapped pixels into the result bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/imaging.h"

namespace quantizer::BitmapUtilities {

// Alpha from which a pixel is opaque; between the alpha threshold and this it is
// semi-transparent.
inline constexpr int OpaqueAlpha = 224;

// The number of 16-bit colour keys (GetARGBIndex), for tables indexed by key.
inline constexpr std::size_t ColorKeyCount = 65536;

// Palettes of up to this many colours map pixels to palette indices; larger ones map them to the
// colour keys of the chosen colours, and their results hold 16- or 32-bit values.
inline constexpr std::size_t MaxIndexedColors = 256;

// Fills pixels (row-major, at least width * height entries) with the source's colours. Afterwards
// transparentPixelIndex is the position of the last pixel of alpha 0 (-1 when there is none) and
// semiTransparentCount the number of pixels above alphaThreshold and below OpaqueAlpha. For more
// than 2 colours, transparentColor becomes the last alpha-0 pixel's colour, and a source whose
// transparent-index property item names palette entry t treats every pixel of that entry's colour
// as alpha 0; for 2 colours or fewer every alpha-0 pixel takes the value of transparentColor.
bool GrabPixels(const platform::Bitmap& source, std::span<std::uint32_t> pixels,
                int& semiTransparentCount, platform::Color& transparentColor,
                int& transparentPixelIndex, std::uint8_t alphaThreshold, int maxColors);

// True when GrabPixels copies the source's values unchanged: a 32-bit ARGB source without a
// transparent-index property item, quantized to more than 2 colours.
bool GrabsUnchanged(const platform::Bitmap& source, int maxColors);

// What GrabPixels reports besides the values, for pixels that it copies unchanged.
void FindTransparency(std::span<const std::uint32_t> pixels, int& semiTransparentCount,
                      platform::Color& transparentColor, int& transparentPixelIndex,
                      std::uint8_t alphaThreshold);

// The ARGB1555 key: alpha 128 or more as bit 15, then the top 5 bits of red, green and blue.
std::int32_t GetARGB1555(std::uint32_t argb);

// ARGB4444 with semi-transparency, else ARGB1555 with transparency, else RGB565.
std::int32_t GetARGBIndex(std::uint32_t argb, bool hasSemiTransparency, bool hasTransparency);

// The palette of an indexed result whose palette was entries: palette copied over its start.
std::vector<platform::Color> IndexedPalette(std::vector<platform::Color> entries,
                                            std::span<const platform::Color> palette);

// Indexed writer: sets the transparent-index property item (entry 0) when hasTransparent, copies
// palette over the start of the result's palette and packs the low 8 bits of every index into the
// result's 1, 4 or 8 bits per pixel.
std::unique_ptr<platform::Bitmap> ProcessImagePixels(std::unique_ptr<platform::Bitmap> result,
                                                     std::span<const platform::Color> palette,
                                                     std::span<const std::uint16_t> indices,
                                                     bool hasTransparent);

// 16-bit and 32-bit writer: stores every value of indices (colour keys) in a bitmap of at least
// 16 bits per pixel, first widening the result to 32-bit ARGB (semi-transparency), ARGB1555
// (a transparent pixel) or RGB565 when its format is below that one. Results of fewer than 16
// bits per pixel come back untouched.
std::unique_ptr<platform::Bitmap> ProcessImagePixels(std::unique_ptr<platform::Bitmap> result,
                                                     std::span<const std::uint16_t> indices,
                                                     bool hasSemiTransparency,
                                                     int transparentPixelIndex);

}  // namespace quantizer::BitmapUtilities
