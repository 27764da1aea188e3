#include "platform/codecs_common.h"

#include <string>

#include "platform/errors.h"

namespace platform {

void ThrowCodecError(std::string_view codec, std::string_view message) {
  ImagingException error("A generic error occurred in GDI+.");
  error.AddDetail(std::string(codec) + ": " + std::string(message));
  throw error;
}

std::vector<Color> GreyscalePalette(int bitDepth) {
  const int count = 1 << bitDepth;
  std::vector<Color> palette;
  palette.reserve(count);
  for (int i = 0; i < count; ++i) {
    const auto grey = static_cast<std::uint8_t>(i * 255 / (count - 1));
    palette.push_back(MakeArgb(255, grey, grey, grey));
  }
  return palette;
}

}  // namespace platform
