#include "core/texture_export.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "core/palette_file.h"
#include "core/printable_name.h"
#include "platform/codecs.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace core::TextureUtil {
namespace {

// The texture's file name, which must stay inside the folder: no separator, drive colon or
// zero character may come from the name.
std::string PngFileName(const CMerlinTexture& texture) {
  if (texture.Name.find_first_of(std::string_view("/\\:\0", 4)) != std::string::npos)
    throw platform::ArgumentException(
        "The texture name " + PrintableName(texture.Name) +
        " is not a plain file name: it must not hold \"/\", \"\\\", \":\" "
        "or a zero character.");
  return texture.Name + (texture.IsDecal ? "_D" : "_T") + ".png";
}

// 32-bit ARGB pixel memory being painted from an image's spans, with the image's checks.
class SpanPainter {
 public:
  // pixels: the image's rows, one after another.
  SpanPainter(const CMerlinImage& image, const CMerlinPalette& palette,
              std::span<platform::Color> pixels)
      : image_(image),
        palette_(palette),
        pixels_(pixels.data()),
        width_(static_cast<std::size_t>(image.Width)) {
    // Every colour as it is painted, with alpha 255.
    for (std::size_t i = 0; i < std::min(palette.Colors.size(), stored_.size()); ++i)
      stored_[i] = palette.Colors[i] | 0xFF000000u;
  }

  // Paints every span pixel, taking the index bytes in the order the packer stores them: columns
  // from the left, spans from the top.
  void PaintAll() {
    for (std::int32_t x = 0; x < image_.Width; ++x) {
      if (static_cast<std::size_t>(x) >= image_.Spans.size())
        throw platform::IndexOutOfRangeException(
            "The image has " + std::to_string(image_.Spans.size()) + " span lists for its " +
            std::to_string(image_.Width) + " columns.");
      for (const CMerlinPixelSpan& span : image_.Spans[x]) {
        if (IsSound(span))
          PaintSound(x, span);
        else
          PaintChecked(x, span);
      }
    }
  }

 private:
  // A span that lies inside the image, has its index bytes and names only palette entries.
  bool IsSound(const CMerlinPixelSpan& span) const {
    if (span.Start < 0 || span.End >= image_.Height || span.End < span.Start) return false;
    const auto count = static_cast<std::size_t>(span.End - span.Start + 1);
    if (count > image_.Pixels.size() - next_) return false;
    if (palette_.Colors.size() >= stored_.size()) return true;  // every byte names an entry
    return std::all_of(image_.Pixels.begin() + static_cast<std::ptrdiff_t>(next_),
                       image_.Pixels.begin() + static_cast<std::ptrdiff_t>(next_ + count),
                       [&](std::uint8_t index) { return index < palette_.Colors.size(); });
  }

  void PaintSound(std::int32_t x, const CMerlinPixelSpan& span) {
    platform::Color* pixel = PixelAt(x, span.Start);
    for (std::int64_t y = span.Start; y <= span.End; ++y, pixel += width_)
      *pixel = stored_[image_.Pixels[next_++]];
  }

  // Pixel by pixel, so that the first fault of the span is the one reported.
  void PaintChecked(std::int32_t x, const CMerlinPixelSpan& span) {
    for (std::int64_t y = span.Start; y <= span.End; ++y) {
      if (next_ >= image_.Pixels.size())
        throw platform::IndexOutOfRangeException(
            "The image's " + std::to_string(image_.Pixels.size()) +
            " index bytes run out at column " + std::to_string(x) + ", row " + std::to_string(y) +
            ": its spans cover more pixels.");
      const std::uint8_t index = image_.Pixels[next_++];
      if (index >= palette_.Colors.size())
        throw platform::IndexOutOfRangeException(
            "Palette index " + std::to_string(index) + " is beyond the palette's " +
            std::to_string(palette_.Colors.size()) + " colours.");
      if (y < 0 || y >= image_.Height)
        throw platform::IndexOutOfRangeException(
            "Column " + std::to_string(x) + " has a span on row " + std::to_string(y) +
            ", outside the image's " + std::to_string(image_.Height) + " rows.");
      *PixelAt(x, y) = stored_[index];
    }
  }

  platform::Color* PixelAt(std::int32_t x, std::int64_t y) const {
    return pixels_ + static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x);
  }

  const CMerlinImage& image_;
  const CMerlinPalette& palette_;
  platform::Color* pixels_;
  std::size_t width_;
  std::array<platform::Color, CMerlinPalette::EntryCount> stored_{};
  std::size_t next_ = 0;
};

}  // namespace

std::unique_ptr<platform::Bitmap> CreateBitmap(const CMerlinImage& image,
                                               const CMerlinPalette& palette) {
  // Sides of up to 65535 can state far more pixel memory than an image of this kind needs;
  // such an image is refused before anything is taken. Sides below 1 are the bitmap's to refuse.
  if (image.Width > 0 && image.Height > 0) {
    const std::int64_t bytes = std::int64_t{4} * image.Width * image.Height;
    if (bytes > std::numeric_limits<std::int32_t>::max())
      throw platform::OutOfMemoryException(
          "The " + std::to_string(image.Width) + " x " + std::to_string(image.Height) +
          " image is too large to rebuild: its " + "pixels would take " + std::to_string(bytes) +
          " bytes, more than 2147483647.");
  }
  auto bitmap =
      std::make_unique<platform::Bitmap>(image.Width, image.Height, platform::PixelFormat32bppARGB);
  // Locked in its own format, the new bitmap's zeroed memory is painted in place: a second
  // buffer of the same size would only double the memory that a large image takes.
  platform::BitmapLock pixels =
      bitmap->LockBits(platform::ImageLockMode::WriteOnly, platform::PixelFormat32bppARGB);
  SpanPainter(image, palette, pixels.ColorRows()).PaintAll();
  pixels.Unlock();
  return bitmap;
}

void ExportTexturesToDirectory(const CMerlinTexturePack& pack, const std::string& folder,
                               bool exportPalette) {
  std::string folderPath = platform::GetFullPath(folder);
  if (folderPath.back() != '/') folderPath += '/';
  platform::CreateDirectories(folderPath);
  if (!platform::IsDirectory(folderPath)) {
    platform::IOException error("Path is not of type directory.");
    error.AddDetail("Path: '" + folderPath + "'");
    throw error;
  }

  if (exportPalette) SavePalette(pack.Palette, PaletteFilePath(folderPath));

  for (std::size_t i = 0; i < pack.Textures.size(); ++i) {
    const CMerlinTexture& texture = pack.Textures[i];
    if (texture.Images.empty()) continue;  // nothing to show
    try {
      const auto bitmap = CreateBitmap(texture.Images[0], pack.Palette);
      platform::SavePng(*bitmap, platform::Combine(folderPath, PngFileName(texture)));
    } catch (platform::Exception& error) {
      error.AddDetail("While exporting texture " + std::to_string(i) + " " +
                      PrintableName(texture.Name) + ".");
      throw;
    }
  }
}

}  // namespace core::TextureUtil
