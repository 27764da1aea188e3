/*
 * Chooses the decoder by the leading bytes of the content, never by a file name, and hands it the
 * caller's size check unchanged.
 */
#include "platform/codecs.h"

#include "platform/errors.h"
#include "platform/jpeg_decoder.h"
#include "platform/png_decoder.h"

namespace platform {

std::unique_ptr<Bitmap> DecodeImage(std::span<const std::uint8_t> bytes, const StatedSizeCheck& checkStatedSize) {
  if (HasPngSignature(bytes)) return DecodePng(bytes, checkStatedSize);
  if (HasJpegSignature(bytes)) return DecodeJpeg(bytes, checkStatedSize);
  throw ArgumentException("Image format is unknown.");
}

}  // namespace platform
