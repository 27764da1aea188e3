#include "core/texture_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/codecs.h"
#include "platform/files.h"

namespace core {
namespace {

// The file's bytes once its first ones show a known image format. The rest is read by the
// size the file has when opened: a file that grows meanwhile is read no further.
std::vector<std::uint8_t> ReadImageFile(const std::string& path) {
  platform::FileReader reader(path);
  const std::size_t size = reader.Size();
  std::vector<std::uint8_t> bytes(std::min(size, platform::kImageSignatureSize));
  std::size_t got = reader.Read(bytes.data(), bytes.size());
  platform::CheckImageSignature(std::span(bytes.data(), got));
  bytes.resize(size);
  got += reader.Read(bytes.data() + got, size - got);
  bytes.resize(got);  // a file cut short meanwhile
  return bytes;
}

}  // namespace

std::unique_ptr<platform::Bitmap> DecodeTextureFile(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadImageFile(path);
  // A few hundred bytes can state and fill an image of gigabytes (an arithmetic-coded JPEG
  // decodes the zeros after its data as more pixels), and no texture is that large.
  return platform::DecodeImage(bytes, [](std::uint32_t width, std::uint32_t height) {
    constexpr std::uint32_t kLargestSide = 4096;
    if (width > kLargestSide || height > kLargestSide)
      throw platform::IOException(kTextureSizeMessage);
  });
}

std::unique_ptr<platform::Bitmap> ToTextureBitmap(const platform::Bitmap& image) {
  // One pass gives what loading's two drawings give, because drawing onto a pixel of alpha 0
  // copies a source pixel of alpha above 0 and leaves the destination where the source's is 0.
  auto bitmap = std::make_unique<platform::Bitmap>(image.Width(), image.Height(),
                                                   platform::PixelFormat32bppARGB);
  const platform::BitmapLock from =
      image.LockBits(platform::ImageLockMode::ReadOnly, platform::PixelFormat32bppARGB);
  const platform::BitmapLock to =
      bitmap->LockBits(platform::ImageLockMode::WriteOnly, platform::PixelFormat32bppARGB);
  for (int y = 0; y < image.Height(); ++y) {
    const std::span<const platform::Color> in = from.ColorRow(y);
    const std::span<platform::Color> out = to.ColorRow(y);
    for (std::size_t x = 0; x < in.size(); ++x)
      if (platform::AlphaOf(in[x]) != 0) out[x] = in[x];  // a new bitmap is 0 everywhere
  }
  return bitmap;
}

}  // namespace core
