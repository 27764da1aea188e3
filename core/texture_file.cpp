#include "core/texture_file.h"

#include "platform/codecs.h"
#include "platform/files.h"

namespace core {

std::unique_ptr<platform::Bitmap> DecodeTextureFile(const std::string& path) {
  const std::vector<std::uint8_t> bytes = platform::ReadAllBytes(path);
  return platform::DecodeImage(bytes);
}

std::unique_ptr<platform::Bitmap> CopyOntoTransparent(const platform::Bitmap& image) {
  auto copy = std::make_unique<platform::Bitmap>(image.Width(), image.Height(), platform::PixelFormat32bppARGB);
  platform::Graphics surface(*copy);
  surface.Clear(platform::Colors::Transparent);
  surface.DrawImage(image, 0, 0, image.Width(), image.Height());
  return copy;
}

}  // namespace core
