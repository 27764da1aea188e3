/*
 * Picks a decoder by the content's leading bytes, trying PNG first, and hands the caller's size
 * check on to it.
 */
#include "platform/codecs.h"

#include "platform/errors.h"
#include "platform/jpeg_decoder.h"
#include "platform/png_decoder.h"

namespace platform {

void CheckImageSignature(std::span<const std::uint8_t> firstBytes) {
  if (!HasPngSignature(firstBytes) && !HasJpegSignature(firstBytes))
    throw ArgumentException("Image format is unknown.");
}

std::unique_ptr<Bitmap> DecodeImage(std::span<const std::uint8_t> bytes,
                                    const StatedSizeCheck& checkStatedSize) {
  if (HasPngSignature(bytes)) return DecodePng(bytes, checkStatedSize);
  // PNG is already ruled out here, so only a JPEG signature gets past this call to DecodeJpeg.
  CheckImageSignature(bytes);
  return DecodeJpeg(bytes, checkStatedSize);
}

}  // namespace platform
