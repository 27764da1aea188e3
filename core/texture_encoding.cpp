#include "core/texture_encoding.h"

#include <cstddef>
#include <cstdint>

#include "core/mipmaps.h"
#include "core/opacity.h"
#include "platform/errors.h"

namespace core::TextureUtil {

std::vector<CMerlinTexture> CreateTextures(const std::vector<Texture>& textures, PaletteColorLookup& lookup) {
  const auto count = static_cast<std::int32_t>(textures.size());
  if (ProcessTextures.HasHandlers()) ProcessTextures.Raise(nullptr, ProcessTexturesEventArgs{count});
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
  CMerlinImage image{{}, {}, width, height};
  // Room for every pixel, trimmed once at the end.
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::size_t count = 0;
  image.Spans.resize(static_cast<std::size_t>(width));

  {
    const platform::BitmapLock pixels =
        bitmap.LockBits(platform::ImageLockMode::ReadOnly, platform::PixelFormat32bppARGB);
    const std::size_t stride = static_cast<std::size_t>(pixels.Stride());
    for (int x = 0; x < width; ++x) {
      std::vector<CMerlinPixelSpan>& spans = image.Spans[static_cast<std::size_t>(x)];
      const std::uint8_t* column = pixels.Scan0() + 4 * static_cast<std::size_t>(x);
      bool previousOpaque = false;
      std::int32_t start = 0;
      // Row `height` is a transparent row below the last one, so that every run is closed.
      for (int y = 0; y <= height; ++y) {
        const std::uint8_t* pixel = y < height ? column + static_cast<std::size_t>(y) * stride : nullptr;
        const bool opaque = pixel != nullptr && IsOpaque(pixel[3]);  // blue, green, red, alpha
        if (opaque) indices[count++] = lookup.GetIndex(pixel[2], pixel[1], pixel[0]);
        if (opaque && !previousOpaque) start = y;
        if (!opaque && previousOpaque) spans.push_back({start, y - 1});
        previousOpaque = opaque;
      }
    }
  }
  image.Pixels.assign(indices.begin(), indices.begin() + static_cast<std::ptrdiff_t>(count));
  return image;
}

}  // namespace core::TextureUtil
