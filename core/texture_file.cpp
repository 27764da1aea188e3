#include "core/texture_file.h"

#include "platform/codecs.h"
#include "platform/files.h"

namespace core {

std::unique_ptr<platform::Bitmap> DecodeTextureFile(const std::string& path) {
  const std::vector<std::uint8_t> bytes = platform::ReadAllBytes(path);
  // A few hundred bytes can state and fill an image of gigabytes (an arithmetic-coded JPEG
  // decodes the zeros after its data as more pixels), and no texture is that large.
  return platform::DecodeImage(bytes, [](std::uint32_t width, std::uint32_t height) {
    constexpr std::uint32_t kLargestSide = 4096;
    if (width > kLargestSide || height > kLargestSide) throw platform::IOException(kTextureSizeMessage);
  });
}

std::unique_ptr<platform::Bitmap> CopyOntoTransparent(const platform::Bitmap& image) {
  auto copy = std::make_unique<platform::Bitmap>(image.Width(), image.Height(), platform::PixelFormat32bppARGB);
  platform::Graphics surface(*copy);
  surface.Clear(platform::Colors::Transparent);
  surface.DrawImage(image, 0, 0, image.Width(), image.Height());
  return copy;
}

}  // namespace core
