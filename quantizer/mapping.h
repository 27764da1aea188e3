// The set-up of the two mapping passes (gilbert_curve.h, then blue_noise.h), shared by
// PnnQuantizer::Dither, which runs them in full, and the palette-only route (palette_only.h),
// which runs as little of them as it can.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "quantizer/bitmap_utilities.h"
#include "quantizer/pnn_quantizer.h"

namespace quantizer {

inline constexpr float kBlueNoiseStrength = 1.0f;

// Sets up the matching for the passes over pixels.
inline void PrepareMapping(PnnQuantizer& quantizer, std::span<const std::uint32_t> pixels,
                           int semiTransparentCount, bool dither) {
  quantizer.DitherEnabled = dither;
  // Images with many semi-transparent pixels diffuse their errors along a longer queue.
  if (!pixels.empty() &&
      static_cast<double>(semiTransparentCount) / static_cast<double>(pixels.size()) > 0.099)
    quantizer.Proportion *= 0.01;
}

// Above 256 colours the indices are colour keys, not palette indices, so there is nothing for the
// blue-noise pass to look up.
inline bool RunsBlueNoisePass(std::span<const platform::Color> palette, bool dither) {
  return !dither && palette.size() <= BitmapUtilities::MaxIndexedColors;
}

}  // namespace quantizer
