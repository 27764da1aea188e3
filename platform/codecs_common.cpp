/*
 * Gives the codecs one form of failure, one size limit applied before allocation, and the grey
 * palette for low bit depths.
 */
#include "platform/codecs_common.h"

#include <limits>
#include <string>

#include "platform/errors.h"

namespace platform {

void ThrowCodecError(std::string_view codec, std::string_view message) {
  ImagingException error("A generic error occurred in GDI+.");
  error.AddDetail(std::string(codec) + ": " + std::string(message));
  throw error;
}

void CheckDecodedSize(std::uint32_t width, std::uint32_t height, PixelFormat format) {
  constexpr std::uint64_t kLimit = std::numeric_limits<std::int32_t>::max();
  // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 *
  // 4 gives 16 bytes.
  const std::uint64_t stride = (std::uint64_t{width} * GetPixelFormatSize(format) + 31) / 32 * 4;
  // Testing the stride first keeps the product of two values below 2^32, which cannot overflow 64
  // bits.
  if (stride <= kLimit && stride * height <= kLimit) return;
  OutOfMemoryException error("Out of memory.");
  error.AddDetail("The image states " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels; decoded they would take more than 2147483647 bytes.");
  throw error;
}

std::unique_ptr<Bitmap> NewDecodedBitmap(std::uint32_t width, std::uint32_t height,
                                         PixelFormat format) {
  CheckDecodedSize(width, height, format);
  return std::make_unique<Bitmap>(static_cast<int>(width), static_cast<int>(height), format);
}

std::vector<Color> GreyscalePalette(int bitDepth) {
  const int count = 1 << bitDepth;
  std::vector<Color> palette;
  palette.reserve(count);
  for (int i = 0; i < count; ++i) {
    // Dividing by count - 1 makes the last entry exactly 255; at 4 bits the greys are 17 apart.
    const auto grey = static_cast<std::uint8_t>(i * 255 / (count - 1));
    palette.push_back(MakeArgb(255, grey, grey, grey));
  }
  return palette;
}

}  // namespace platform
