#include "core/texture_loading.h"

#include "core/texture_file.h"
#include "core/texture_name.h"
#include "platform/files.h"

namespace core::TextureUtil {

std::vector<Texture> LoadTextures(const std::vector<std::string>& paths) {
  std::vector<Texture> textures;
  textures.reserve(paths.size());
  for (const std::string& path : paths) textures.push_back(LoadTexture(path));
  return textures;
}

Texture LoadTexture(const std::string& path) {
  return NamingFileOnError(path, [&] {
    // Both drawings land on pixels of alpha 0: a source pixel of alpha above 0 replaces the
    // destination, one of alpha 0 leaves it. The first gives the decoded image in 32-bit
    // ARGB over Transparent; the second turns every pixel of alpha 0 into 0, 0, 0, 0.
    const std::unique_ptr<platform::Bitmap> copy = CopyOntoTransparent(*DecodeTextureFile(path));
    const std::string fileName = platform::GetFileName(path);
    Texture texture;
    texture.Name = ExtractTextureName(fileName);
    texture.IsDecal = IsDecalTextureName(fileName);
    texture.Bitmap = std::make_unique<platform::Bitmap>(copy->Width(), copy->Height(), platform::PixelFormat32bppARGB);
    platform::Graphics(*texture.Bitmap).DrawImage(*copy, 0, 0);
    return texture;
  });
}

}  // namespace core::TextureUtil
