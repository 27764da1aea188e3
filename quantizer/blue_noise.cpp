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
  const float v = static_cast<float>(pixel) + static_cast<float>(pixel - current) * amount;
  return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace

// The checkerboard nudge keeps flat areas from all rounding the same way.
float NoiseAmount(int x, int y, float strength) {
  const int n = NoiseTable[static_cast<std::size_t>((y & 63) * 64 + (x & 63))];
  float a = (static_cast<float>(n) + 0.5f) / 127.5f;
  a += (static_cast<float>((x + y) & 1) - 0.5f) * 0.33333334f * 0.125f;
  return a * strength;
}

void Dither(int width, int height, std::span<const std::uint32_t> pixels,
            std::span<const Color> palette, Ditherable& ditherable,
            std::span<std::uint16_t> indices, float strength) {
  if (width <= 0 || height <= 0) return;
  const std::int64_t count = static_cast<std::int64_t>(width) * height;
  RequireLength(pixels, count);
  RequireLength(indices, count);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t k = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x;
      const std::uint32_t p = pixels[k];
      const Color c = At(palette, indices[k]);
      const float a = NoiseAmount(x, y, strength);
      const std::uint32_t moved = Shift(platform::AlphaOf(p), platform::AlphaOf(c), a) << 24 |
                                  Shift(platform::RedOf(p), platform::RedOf(c), a) << 16 |
                                  Shift(platform::GreenOf(p), platform::GreenOf(c), a) << 8 |
                                  Shift(platform::BlueOf(p), platform::BlueOf(c), a);
      indices[k] = ditherable.DitherColorIndex(palette, moved, x + y);
    }
  }
}

}  // namespace quantizer::BlueNoise
