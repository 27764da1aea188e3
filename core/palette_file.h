// The palette file "palette.act": 256 entries of red, green and blue, 768 bytes, no header.
#pragma once

#include <string>
#include <vector>

#include "core/model.h"
#include "platform/imaging.h"

namespace core::TextureUtil {

// The folder's palette.act.
std::string PaletteFilePath(const std::string& folder);

// The 256 colours of the folder's palette.act, each with alpha 255; bytes after the 768th
// are not read. A shorter file: EndOfStreamException naming the file.
std::vector<platform::Color> LoadPalette(const std::string& folder);

// Writes the palette's 256 entries to path as a palette file (alpha is not stored), replacing
// an existing file only once the new one is complete. A palette of fewer entries:
// IndexOutOfRangeException before anything is written.
void SavePalette(const CMerlinPalette& palette, const std::string& path);

}  // namespace core::TextureUtil
