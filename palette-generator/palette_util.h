// Building the packer's palette: the greyscale base, merging, and generation of a palette
// from the colours of all textures through the colour quantizer.
#pragma once

#include <vector>

#include "core/texture.h"
#include "platform/imaging.h"

namespace palette_generator::PaletteUtil {

// Entry i is opaque grey i.
std::vector<platform::Color> GenerateGreyscalePalette();

// Copies source over the start of target; target's later entries keep their values. A target
// shorter than source: platform::Exception, with target untouched.
void MergePalettes(std::vector<platform::Color>& target,
                   const std::vector<platform::Color>& source);

// The palette generated from the bitmaps of all textures, in list order.
std::vector<platform::Color> GeneratePalette(const std::vector<core::Texture>& textures);

// Lays every pixel of every bitmap into one square image, column by column per bitmap, and
// returns every palette entry of the quantizer's 256-colour result for that image.
std::vector<platform::Color> GeneratePaletteFromBitmaps(
    const std::vector<const platform::Bitmap*>& bitmaps);

}  // namespace palette_generator::PaletteUtil
