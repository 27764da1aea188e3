#include "core/texture_file.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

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

std::unique_ptr<platform::Bitmap> ToTextureBitmap(const platform::Bitmap& image) {
  // In one pass, the pixels that drawing the image over Transparent and that copy over a new
  // bitmap give: drawn onto alpha 0, a pixel of alpha above 0 replaces the destination and
  // one of alpha 0 leaves it.
  auto bitmap = std::make_unique<platform::Bitmap>(image.Width(), image.Height(), platform::PixelFormat32bppARGB);
  const platform::BitmapLock from = image.LockBits(platform::ImageLockMode::ReadOnly, platform::PixelFormat32bppARGB);
  const platform::BitmapLock to = bitmap->LockBits(platform::ImageLockMode::WriteOnly, platform::PixelFormat32bppARGB);
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint8_t* in = from.Scan0() + static_cast<std::size_t>(y) * from.Stride();
    std::uint8_t* out = to.Scan0() + static_cast<std::size_t>(y) * to.Stride();
    for (int x = 0; x < image.Width(); ++x, in += 4, out += 4)  // blue, green, red, alpha
      if (in[3] != 0) std::memcpy(out, in, 4);  // a new bitmap is 0 everywhere
  }
  return bitmap;
}

}  // namespace core
