// Reading and writing image files: PNG through libpng, JPEG (decode only) through
// libjpeg-turbo. Colour-management chunks are never applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/imaging.h"

namespace platform {

// Called with the width and height that an image's header states, once the header is read
// and before any pixel memory is taken; an error it raises refuses the image undecoded.
using StatedSizeCheck = std::function<void(std::uint32_t width, std::uint32_t height)>;

// How many of a file's first bytes tell its image format.
inline constexpr std::size_t kImageSignatureSize = 8;

// Refuses content whose first bytes (at least kImageSignatureSize of them, where the file
// has as many) begin no known image format: ArgumentException "Image format is unknown.".
void CheckImageSignature(std::span<const std::uint8_t> firstBytes);

// Decodes a whole image held in memory, recognising the format from its content, and
// validates all of its data. Content of another format: ArgumentException "Image format is
// unknown."; damaged data: ImagingException; an image whose pixels would take more than
// 2^31 - 1 bytes: OutOfMemoryException "Out of memory.", before any pixel memory is taken.
std::unique_ptr<Bitmap> DecodeImage(std::span<const std::uint8_t> bytes,
                                    const StatedSizeCheck& checkStatedSize = {});

// Saves the bitmap as a PNG file that keeps every pixel's alpha. An existing file at the
// path is replaced only once the new one is complete.
void SavePng(const Bitmap& bitmap, const std::string& path);

}  // namespace platform
