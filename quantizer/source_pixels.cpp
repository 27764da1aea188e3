/*
 * Offers one view over a source's pixels, whether they lie in the locked bitmap or in an owned
 * copy. Both paths end by pointing the view at their storage, after filling the same transparency
 * outputs.
 */
#include "quantizer/source_pixels.h"

#include "quantizer/bitmap_utilities.h"

namespace quantizer {

SourcePixels::SourcePixels(const platform::Bitmap& source, int maxColors,
                           std::uint8_t alphaThreshold, platform::Color& transparentColor,
                           int& transparentPixelIndex) {
  const auto count =
      static_cast<std::size_t>(source.Width()) * static_cast<std::size_t>(source.Height());
  if (BitmapUtilities::GrabsUnchanged(source, maxColors)) {
    lock_.emplace(
        source.LockBits(platform::ImageLockMode::ReadOnly, platform::PixelFormat32bppARGB));
    values_ = lock_->ColorRows();
    BitmapUtilities::FindTransparency(values_, semiTransparentCount_, transparentColor,
                                      transparentPixelIndex, alphaThreshold);
    return;
  }
  // GrabPixels throws when its array is shorter than the image, so the copy gets its full size
  // first.
  copy_.resize(count);
  BitmapUtilities::GrabPixels(source, copy_, semiTransparentCount_, transparentColor,
                              transparentPixelIndex, alphaThreshold, maxColors);
  values_ = copy_;
}

}  // namespace quantizer
