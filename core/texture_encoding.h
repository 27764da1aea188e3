// Turns loaded textures into texture records: a mipmap chain per texture, and for every
// level the palette index of each opaque pixel with the runs of opaque pixels per column.
#pragma once

#include <vector>

#include "core/model.h"
#include "core/palette_color_lookup.h"
#include "core/texture.h"
#include "core/texture_events.h"
#include "platform/imaging.h"

namespace core::TextureUtil {

// One record per texture, in the given order; raises ProcessTextures, then ProcessTexture
// before each texture.
std::vector<CMerlinTexture> CreateTextures(const std::vector<Texture>& textures,
                                           PaletteColorLookup& lookup);

CMerlinTexture CreateTexture(const Texture& texture, PaletteColorLookup& lookup);

// Spans and indices of one level: columns from the left, each from the top.
CMerlinImage CreateImage(const platform::Bitmap& bitmap, PaletteColorLookup& lookup);

}  // namespace core::TextureUtil
