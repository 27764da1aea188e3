// The source image's pixels as a quantization reads them. Most sources are already 32-bit ARGB
// with nothing to convert: their own memory is read in place, which spares a copy of the whole
// image (4 bytes a pixel) for as long as the quantization runs. Any other source is grabbed into
// a copy.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/imaging.h"

namespace quantizer {

class SourcePixels {
 public:
  // Reads source as BitmapUtilities::GrabPixels does, setting transparentColor and
  // transparentPixelIndex the same way. The source stays locked for reading while this lives.
  SourcePixels(const platform::Bitmap& source, int maxColors, std::uint8_t alphaThreshold,
               platform::Color& transparentColor, int& transparentPixelIndex);
  // Values() may point into the object itself.
  SourcePixels(const SourcePixels&) = delete;
  SourcePixels& operator=(const SourcePixels&) = delete;

  // Row-major ARGB values, width * height of them.
  std::span<const std::uint32_t> Values() const { return values_; }
  int SemiTransparentCount() const { return semiTransparentCount_; }

 private:
  std::optional<platform::BitmapLock> lock_;
  std::vector<std::uint32_t> copy_;
  std::span<const std::uint32_t> values_;
  int semiTransparentCount_ = 0;
};

}  // namespace quantizer
