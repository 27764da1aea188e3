// PNG decoding through libpng.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/codecs.h"
#include "platform/imaging.h"

namespace platform {

// True when the bytes open with the eight-byte PNG signature.
bool HasPngSignature(std::span<const std::uint8_t> bytes);

// Decodes and validates a whole PNG file (see DecodeImage in codecs.h for the errors).
// Palette images and greyscale of up to 8 bits become PixelFormat8bppIndexed; 8-bit colour
// becomes 24bppRGB, or 32bppARGB when it has alpha or a transparent colour; 16-bit images
// become 48bppRGB or 64bppARGB.
std::unique_ptr<Bitmap> DecodePng(std::span<const std::uint8_t> bytes,
                                  const StatedSizeCheck& checkStatedSize);

}  // namespace platform
