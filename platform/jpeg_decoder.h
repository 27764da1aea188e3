// JPEG decoding through libjpeg-turbo.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/codecs.h"
#include "platform/imaging.h"

namespace platform {

// True when the bytes open with a JPEG start-of-image marker followed by another marker.
bool HasJpegSignature(std::span<const std::uint8_t> bytes);

// Decodes and validates a whole JPEG file (see DecodeImage in codecs.h for the errors):
// colour becomes PixelFormat24bppRGB, greyscale PixelFormat8bppIndexed with a greyscale
// palette. Colour spaces that libjpeg cannot turn into RGB (CMYK, YCCK) are refused.
std::unique_ptr<Bitmap> DecodeJpeg(std::span<const std::uint8_t> bytes,
                                   const StatedSizeCheck& checkStatedSize);

}  // namespace platform
