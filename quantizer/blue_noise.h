// The blue-noise pass: the last look-up of every pixel, with its colour pushed along the line
// from its current palette colour through itself by an amount taken from a 64 x 64 blue-noise
// table, so that pixels between palette colours spread over the neighbouring entries in a
// fine, even pattern. The same table also steers the colour weights of the matching and the
// clustering.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/imaging.h"

namespace quantizer {

class Ditherable;

namespace BlueNoise {

// 64 x 64 signed values stored row by row; the entry for pixel (x, y) is at
// (y mod 64) * 64 + (x mod 64). Generated data (tools/), never written.
extern const std::array<std::int8_t, 4096> NoiseTable;

// The table's split of look-up and bin positions: true for the about 84 % whose entry at
// position & 4095 is above -88. The matching weighs those look-ups by the luma row; the
// clustering leaves the luma row out of those bins' merge costs.
inline bool NoiseAboveLumaLimit(std::int32_t position) {
  return NoiseTable[static_cast<std::size_t>(position & 4095)] > -88;
}

// The amount by which pixel (x, y) is moved: the table entry scaled to -1 .. 1, plus -1/48 where
// x + y is even and +1/48 where it is odd, times strength; single precision.
float NoiseAmount(int x, int y, float strength);

// The colour that pixel (x, y), currently mapped to the palette colour current, is looked up as.
std::uint32_t MovedColor(int x, int y, std::uint32_t pixel, platform::Color current,
                         float strength);

// Looks every pixel up again through ditherable.DitherColorIndex, with position x + y, and
// rewrites indices in place. pixels and indices hold width * height row-major entries and every
// index must name an entry of palette.
void Dither(int width, int height, std::span<const std::uint32_t> pixels,
            std::span<const platform::Color> palette, Ditherable& ditherable,
            std::span<std::uint16_t> indices, float strength);

}  // namespace BlueNoise
}  // namespace quantizer
