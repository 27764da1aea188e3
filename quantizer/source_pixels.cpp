#include "quantizer/source_pixels.h"

#include <bit>

#include "quantizer/bitmap_utilities.h"

namespace quantizer {

// A 32-bit ARGB pixel is stored as the bytes blue, green, red, alpha: one ARGB value in memory.
static_assert(std::endian::native == std::endian::little);

SourcePixels::SourcePixels(const platform::Bitmap& source, int maxColors,
                           std::uint8_t alphaThreshold, platform::Color& transparentColor,
                           int& transparentPixelIndex) {
  const auto count =
      static_cast<std::size_t>(source.Width()) * static_cast<std::size_t>(source.Height());
  if (BitmapUtilities::GrabsUnchanged(source, maxColors)) {
    // Rows of 32-bit pixels need no padding, so the locked memory is one run of values.
    lock_.emplace(source.LockBits(platform::ImageLockMode::ReadOnly, platform::PixelFormat32bppARGB));
    values_ = {reinterpret_cast<const std::uint32_t*>(lock_->Scan0()), count};
    BitmapUtilities::FindTransparency(values_, semiTransparentCount_, transparentColor,
                                      transparentPixelIndex, alphaThreshold);
    return;
  }
  copy_.resize(count);
  BitmapUtilities::GrabPixels(source, copy_, semiTransparentCount_, transparentColor,
                              transparentPixelIndex, alphaThreshold, maxColors);
  values_ = copy_;
}

}  // namespace quantizer
