/*
 * One helper names a texture after its file and gives it a bitmap; the batch loader passes on
 * bitmaps that checking already made, while the single loader decodes the file itself.
 */
#include "core/texture_loading.h"

#include <memory>

#include "core/texture_file.h"
#include "core/texture_name.h"
#include "platform/files.h"

namespace core::TextureUtil {
namespace {

Texture NamedTexture(const std::string& path, std::unique_ptr<platform::Bitmap> bitmap) {
  const std::string fileName = platform::GetFileName(path);
  Texture texture;
  texture.Name = ExtractTextureName(fileName);
  texture.IsDecal = IsDecalTextureName(fileName);
  texture.Bitmap = std::move(bitmap);
  return texture;
}

}  // namespace

std::vector<Texture> LoadTextures(std::vector<CheckedTextureFile> files) {
  std::vector<Texture> textures;
  textures.reserve(files.size());
  // A non-const reference, because each bitmap is moved out and its entry is left holding a null
  // pointer.
  for (CheckedTextureFile& file : files)
    textures.push_back(NamedTexture(file.Path, std::move(file.Bitmap)));
  return textures;
}

Texture LoadTexture(const std::string& path) {
  return NamingFileOnError(
      path, [&] { return NamedTexture(path, ToTextureBitmap(*DecodeTextureFile(path))); });
}

}  // namespace core::TextureUtil
