/*
 * Keys a colour by the current image's transparency state.
 */
#include "quantizer/pnn_quantizer.h"

#include "quantizer/bitmap_utilities.h"

namespace quantizer {

std::int32_t PnnQuantizer::GetColorIndex(std::uint32_t argb) const {
  // Position 0 is a valid transparent pixel, hence >=.
  return BitmapUtilities::GetARGBIndex(argb, HasSemiTransparency, TransparentPixelIndex >= 0);
}

}  // namespace quantizer
