#include "core/texture_export.h"

#include <array>
#include <cstdint>
#include <limits>

#include "core/printable_name.h"
#include "platform/codecs.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace core::TextureUtil {
namespace {

constexpr std::size_t kPaletteColors = 256;

void WritePaletteFile(const CMerlinPalette& palette, const std::string& path) {
  if (palette.Colors.size() < kPaletteColors)
    throw platform::IndexOutOfRangeException("The palette has " + std::to_string(palette.Colors.size()) +
                                             " colours; palette.act holds 256.");
  std::array<std::uint8_t, 3 * kPaletteColors> bytes;
  for (std::size_t i = 0; i < kPaletteColors; ++i) {
    bytes[3 * i] = platform::RedOf(palette.Colors[i]);
    bytes[3 * i + 1] = platform::GreenOf(palette.Colors[i]);
    bytes[3 * i + 2] = platform::BlueOf(palette.Colors[i]);
  }
  platform::ReplacingFileWriter file(path);
  file.Write(bytes);
  file.Commit();
}

// The texture's file name, which must stay inside the folder: no separator, drive colon or
// zero character may come from the name.
std::string PngFileName(const CMerlinTexture& texture) {
  if (texture.Name.find_first_of(std::string_view("/\\:\0", 4)) != std::string::npos)
    throw platform::ArgumentException("The texture name " + PrintableName(texture.Name) +
                                      " is not a plain file name: it must not hold \"/\", \"\\\", \":\" "
                                      "or a zero character.");
  return texture.Name + (texture.IsDecal ? "_D" : "_T") + ".png";
}

// Paints every span pixel into 32-bit ARGB memory (blue, green, red, alpha), taking the index
// bytes in the order the packer stores them: columns from the left, spans from the top.
void PaintSpans(const CMerlinImage& image, const CMerlinPalette& palette, std::uint8_t* pixels,
                std::size_t stride) {
  std::size_t next = 0;
  for (std::int32_t x = 0; x < image.Width; ++x) {
    if (static_cast<std::size_t>(x) >= image.Spans.size())
      throw platform::IndexOutOfRangeException("The image has " + std::to_string(image.Spans.size()) +
                                               " span lists for its " + std::to_string(image.Width) +
                                               " columns.");
    for (const CMerlinPixelSpan& span : image.Spans[x]) {
      for (std::int64_t y = span.Start; y <= span.End; ++y) {
        if (next >= image.Pixels.size())
          throw platform::IndexOutOfRangeException(
              "The image's " + std::to_string(image.Pixels.size()) + " index bytes run out at column " +
              std::to_string(x) + ", row " + std::to_string(y) + ": its spans cover more pixels.");
        const std::uint8_t index = image.Pixels[next++];
        if (index >= palette.Colors.size())
          throw platform::IndexOutOfRangeException("Palette index " + std::to_string(index) +
                                                   " is beyond the palette's " +
                                                   std::to_string(palette.Colors.size()) + " colours.");
        if (y < 0 || y >= image.Height)
          throw platform::IndexOutOfRangeException("Column " + std::to_string(x) + " has a span on row " +
                                                   std::to_string(y) + ", outside the image's " +
                                                   std::to_string(image.Height) + " rows.");
        const platform::Color color = palette.Colors[index];
        std::uint8_t* pixel = pixels + static_cast<std::size_t>(y) * stride + 4 * static_cast<std::size_t>(x);
        pixel[0] = platform::BlueOf(color);
        pixel[1] = platform::GreenOf(color);
        pixel[2] = platform::RedOf(color);
        pixel[3] = 255;
      }
    }
  }
}

}  // namespace

std::unique_ptr<platform::Bitmap> CreateBitmap(const CMerlinImage& image, const CMerlinPalette& palette) {
  // Sides of up to 65535 can state far more pixel memory than an image of this kind needs;
  // such an image is refused before anything is taken. Sides below 1 are the bitmap's to refuse.
  if (image.Width > 0 && image.Height > 0) {
    const std::int64_t bytes = std::int64_t{4} * image.Width * image.Height;
    if (bytes > std::numeric_limits<std::int32_t>::max())
      throw platform::OutOfMemoryException("The " + std::to_string(image.Width) + " x " +
                                           std::to_string(image.Height) + " image is too large to rebuild: its " +
                                           "pixels would take " + std::to_string(bytes) +
                                           " bytes, more than 2147483647.");
  }
  auto bitmap = std::make_unique<platform::Bitmap>(image.Width, image.Height, platform::PixelFormat32bppARGB);
  // Locked in its own format, the new bitmap's zeroed memory is painted in place: a second
  // buffer of the same size would only double the memory that a large image takes.
  platform::BitmapLock pixels = bitmap->LockBits(platform::ImageLockMode::WriteOnly, platform::PixelFormat32bppARGB);
  PaintSpans(image, palette, pixels.Scan0(), static_cast<std::size_t>(pixels.Stride()));
  pixels.Unlock();
  return bitmap;
}

void ExportTexturesToDirectory(const CMerlinTexturePack& pack, const std::string& folder, bool exportPalette) {
  std::string folderPath = platform::GetFullPath(folder);
  if (folderPath.back() != '/') folderPath += '/';
  platform::CreateDirectories(folderPath);
  if (!platform::IsDirectory(folderPath)) {
    platform::IOException error("Path is not of type directory.");
    error.AddDetail("Path: '" + folderPath + "'");
    throw error;
  }

  if (exportPalette) WritePaletteFile(pack.Palette, platform::Combine(folderPath, "palette.act"));

  for (std::size_t i = 0; i < pack.Textures.size(); ++i) {
    const CMerlinTexture& texture = pack.Textures[i];
    if (texture.Images.empty()) continue;  // nothing to show
    try {
      const auto bitmap = CreateBitmap(texture.Images[0], pack.Palette);
      platform::SavePng(*bitmap, platform::Combine(folderPath, PngFileName(texture)));
    } catch (platform::Exception& error) {
      error.AddDetail("While exporting texture " + std::to_string(i) + " " + PrintableName(texture.Name) + ".");
      throw;
    }
  }
}

}  // namespace core::TextureUtil
