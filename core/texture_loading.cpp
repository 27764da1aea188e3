/*
 * Turns checked paths into complete textures, one after another. The first file that fails ends
 * the whole load, so callers get either the full list or an error.
 */
#include "core/texture_loading.h"

#include <memory>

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
    const std::unique_ptr<platform::Bitmap> decoded = DecodeTextureFile(path);
    const std::string fileName = platform::GetFileName(path);
    Texture texture;
    // From "wall_D.png" come the name WALL and a true decal flag.
    texture.Name = ExtractTextureName(fileName);
    texture.IsDecal = IsDecalTextureName(fileName);
    texture.Bitmap = ToTextureBitmap(*decoded);
    return texture;
  });
}

}  // namespace core::TextureUtil
