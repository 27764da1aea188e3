#include "core/texture_encoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/mipmaps.h"
#include "core/opacity.h"
#include "platform/errors.h"

namespace core::TextureUtil {
namespace {

// The runs of opaque pixels of one column, as its rows come in from the top.
struct ColumnRuns {
  bool previousOpaque = false;
  std::int32_t start = 0;
  std::size_t opaqueCount = 0;

  void Add(int y, bool opaque, std::vector<CMerlinPixelSpan>& spans) {
    if (opaque && !previousOpaque) start = y;
    if (!opaque && previousOpaque) spans.push_back({start, y - 1});
    previousOpaque = opaque;
    if (opaque) ++opaqueCount;
  }
};

}  // namespace

std::vector<CMerlinTexture> CreateTextures(const std::vector<Texture>& textures,
                                           PaletteColorLookup& lookup) {
  const auto count = static_cast<std::int32_t>(textures.size());
  if (ProcessTextures.HasHandlers())
    ProcessTextures.Raise(nullptr, ProcessTexturesEventArgs{count});
  std::vector<CMerlinTexture> records;
  records.reserve(textures.size());
  for (std::int32_t i = 0; i < count; ++i) {
    const Texture& texture = textures[static_cast<std::size_t>(i)];
    if (ProcessTexture.HasHandlers())
      ProcessTexture.Raise(nullptr, ProcessTextureEventArgs{texture.Name, count, i});
    records.push_back(CreateTexture(texture, lookup));
  }
  return records;
}

CMerlinTexture CreateTexture(const Texture& texture, PaletteColorLookup& lookup) {
  if (!texture.Bitmap) throw platform::ArgumentNullException("texture.Bitmap");
  CMerlinTexture record{texture.Name, {}, texture.IsDecal};
  // The whole chain exists before its first level is encoded.
  const MipmapChain chain = CreateMipmaps(*texture.Bitmap);
  record.Images.reserve(chain.Size());
  for (std::size_t level = 0; level < chain.Size(); ++level)
    record.Images.push_back(CreateImage(chain[level], lookup));
  return record;
}

CMerlinImage CreateImage(const platform::Bitmap& bitmap, PaletteColorLookup& lookup) {
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  const auto rows = static_cast<std::size_t>(height);
  CMerlinImage image{{}, {}, width, height};
  // Room for every pixel, trimmed once at the end.
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * rows);
  std::size_t count = 0;
  image.Spans.resize(static_cast<std::size_t>(width));

  // The columns are taken in strips, row by row across a strip: a strip's row is a run of
  // memory that the hardware fetches ahead, where a walk down one column would take a new
  // cache line and page at every pixel. Each column's opaque colours gather in its own part
  // of the strip buffer and are looked up together.
  constexpr int kStripWidth = 256;
  std::vector<platform::Color> stripColors(static_cast<std::size_t>(std::min(kStripWidth, width)) *
                                           rows);
  const platform::BitmapLock pixels =
      bitmap.LockBits(platform::ImageLockMode::ReadOnly, platform::PixelFormat32bppARGB);
  for (int left = 0; left < width; left += kStripWidth) {
    const int columns = std::min(kStripWidth, width - left);
    std::vector<CMerlinPixelSpan>* spans = &image.Spans[static_cast<std::size_t>(left)];
    ColumnRuns runs[kStripWidth];
    for (int y = 0; y < height; ++y) {
      const platform::Color* pixel = pixels.ColorRow(y).data() + left;
      for (int c = 0; c < columns; ++c, ++pixel) {
        const bool opaque = IsOpaque(platform::AlphaOf(*pixel));
        if (opaque) stripColors[c * rows + runs[c].opaqueCount] = *pixel;
        runs[c].Add(y, opaque, spans[c]);
      }
    }
    for (int c = 0; c < columns; ++c) {
      // Row `height` is a transparent row below the last one, so that every run is closed.
      runs[c].Add(height, false, spans[c]);
      const std::span<const platform::Color> colors(stripColors.data() + c * rows,
                                                    runs[c].opaqueCount);
      lookup.GetIndices(colors, std::span(indices).subspan(count, colors.size()));
      count += colors.size();
    }
  }
  image.Pixels.assign(indices.begin(), indices.begin() + static_cast<std::ptrdiff_t>(count));
  return image;
}

}  // namespace core::TextureUtil
