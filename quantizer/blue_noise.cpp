/*
 * Recomputes each pixel's palette index after a noise-driven shift of its colour. Dither takes the
 * pixel and its current palette colour, MovedColor shifts all four components by one shared
 * NoiseAmount, and the Ditherable picks the new index.
 */
#include "quantizer/blue_noise.h"

#include <algorithm>
#include <cstddef>

#include "quantizer/checked_index.h"
#include "quantizer/ditherable.h"

namespace quantizer::BlueNoise {

using platform::Color;

namespace {

// Moves one component from the palette colour's side through the pixel's by the amount.
std::uint32_t Shift(std::uint8_t pixel, std::uint8_t current, float amount) {
  // With pixel 100 and current 120, an amount of 0.5 gives 90 and -0.5 gives 110. Clamping must
  // precede the conversion: a negative float has no defined unsigned value, and one above 255
  // would spill into the next component.
  const float v = static_cast<float>(pixel) + static_cast<float>(pixel - current) * amount;
  return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f));
}

void RequireImage(int width, int height, std::span<const std::uint32_t> pixels,
                  std::span<const std::uint16_t> indices) {
  const std::int64_t count = static_cast<std::int64_t>(width) * height;
  RequireLength(pixels, count);
  RequireLength(indices, count);
}

}  // namespace

// The checkerboard nudge keeps flat areas from all rounding the same way.
float NoiseAmount(int x, int y, float strength) {
  // Masking repeats the table every 64 pixels: (70, 2) reads entry 2 * 64 + 6 = 134. Adding 0.5
  // below makes the range symmetric, -128 giving -1 and 127 giving 1.
  const int n = NoiseTable[static_cast<std::size_t>((y & 63) * 64 + (x & 63))];
  float a = (static_cast<float>(n) + 0.5f) / 127.5f;
  a += (static_cast<float>((x + y) & 1) - 0.5f) * 0.33333334f * 0.125f;
  return a * strength;
}

std::uint32_t MovedColor(int x, int y, std::uint32_t pixel, Color current, float strength) {
  const float a = NoiseAmount(x, y, strength);
  return Shift(platform::AlphaOf(pixel), platform::AlphaOf(current), a) << 24 |
         Shift(platform::RedOf(pixel), platform::RedOf(current), a) << 16 |
         Shift(platform::GreenOf(pixel), platform::GreenOf(current), a) << 8 |
         Shift(platform::BlueOf(pixel), platform::BlueOf(current), a);
}

void Dither(int width, int height, std::span<const std::uint32_t> pixels,
            std::span<const Color> palette, Ditherable& ditherable,
            std::span<std::uint16_t> indices, float strength) {
  if (width <= 0 || height <= 0) return;
  RequireImage(width, height, pixels, indices);
  std::size_t k = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, ++k) {
      // The old index is read here before the next line overwrites it, which is what allows
      // working in place.
      const std::uint32_t moved = MovedColor(x, y, pixels[k], At(palette, indices[k]), strength);
      indices[k] = ditherable.DitherColorIndex(palette, moved, x + y);
    }
  }
}

}  // namespace quantizer::BlueNoise
