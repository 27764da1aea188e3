// Loading checked texture files as textures.
#pragma once

#include <string>
#include <vector>

#include "core/texture.h"
#include "core/texture_selection.h"

namespace core::TextureUtil {

// One texture per checked file, in the same order, each taking the bitmap that checking made.
std::vector<Texture> LoadTextures(std::vector<CheckedTextureFile> files);

// The file's image as a 32-bit ARGB bitmap of its size: every pixel as decoded (alpha 255
// for an image without alpha), except that a pixel of alpha 0 is 0, 0, 0, 0.
// Name and decal flag come from the file name.
Texture LoadTexture(const std::string& path);

}  // namespace core::TextureUtil
