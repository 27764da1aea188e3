#include "platform/codecs.h"

#include "platform/errors.h"
#include "platform/jpeg_decoder.h"
#include "platform/png_decoder.h"

namespace platform {

std::unique_ptr<Bitmap> DecodeImage(std::span<const std::uint8_t> bytes) {
  if (HasPngSignature(bytes)) return DecodePng(bytes);
  if (HasJpegSignature(bytes)) return DecodeJpeg(bytes);
  throw ArgumentException("Image format is unknown.");
}

}  // namespace platform
