// What a texture file's name says: whether it is a texture at all, whether it is a decal,
// and the texture's name. Matching ignores the case of a to z only, under every locale.
#pragma once

#include <string>
#include <string_view>

namespace core::TextureUtil {

// True for a letter, then letters, digits and underscores, then "_T.png" or "_D.png".
bool IsTextureFileName(std::string_view fileName);

// True for a texture file name that ends in "_D.png".
bool IsDecalTextureName(std::string_view fileName);

// The file name without its last six characters ("_T.png" or "_D.png"), a to z upper-cased.
// A name shorter than six characters: ArgumentException.
std::string ExtractTextureName(std::string_view fileName);

}  // namespace core::TextureUtil
