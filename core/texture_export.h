// Turning a texture pack back into files: palette.act and a PNG of every texture's level 0.
#pragma once

#include <memory>
#include <string>

#include "core/model.h"
#include "platform/imaging.h"

namespace core::TextureUtil {

// Writes the pack into the folder, creating it when needed: palette.act (when exportPalette
// is true) and "<name>_T.png" or "<name>_D.png" for every texture that has an image. Each
// file replaces an existing one only once it is complete. A texture name that is not a plain
// file name (holding "/", "\", ":" or a zero character) is an ArgumentException before that
// texture's file is written; files written before an error stay.
void ExportTexturesToDirectory(const CMerlinTexturePack& pack, const std::string& folder,
                               bool exportPalette);

// Rebuilds an image as a 32-bit ARGB bitmap: every pixel inside a span gets its palette
// colour with alpha 255, every other pixel stays 0. Spans and index bytes that do not fit the
// image raise IndexOutOfRangeException; nothing outside the bitmap is ever written. An image
// whose pixels would take more than 2^31 - 1 bytes raises OutOfMemoryException before any
// pixel memory is taken.
std::unique_ptr<platform::Bitmap> CreateBitmap(const CMerlinImage& image,
                                               const CMerlinPalette& palette);

}  // namespace core::TextureUtil
