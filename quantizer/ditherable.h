// What the two mapping passes (Gilbert curve and blue noise) need from the quantizer.
#pragma once

#include <cstdint>
#include <span>

#include "platform/imaging.h"

namespace quantizer {

class Ditherable {
 public:
  // The 16-bit colour key of a 32-bit ARGB value in the layout of the current image.
  virtual std::int32_t GetColorIndex(std::uint32_t argb) const = 0;
  // The palette index for a colour looked up at a pixel position.
  virtual std::uint16_t DitherColorIndex(std::span<const platform::Color> palette,
                                         std::uint32_t pixel, std::int32_t position) = 0;

 protected:
  ~Ditherable() = default;
};

}  // namespace quantizer
