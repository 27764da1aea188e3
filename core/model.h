// The texture pack model: what one TEX file holds. Plain data; whoever makes an object sets
// every field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/imaging.h"

namespace core {

// One run of opaque pixels in one column, rows inclusive, in its own mipmap level's rows.
struct CMerlinPixelSpan {
  std::int32_t Start;
  std::int32_t End;
};

// One mipmap level.
struct CMerlinImage {
  // The palette index of every opaque pixel, column by column from the left, top to bottom.
  std::vector<std::uint8_t> Pixels;
  // One list per column, x = 0 to Width - 1, each column's runs from the top.
  std::vector<std::vector<CMerlinPixelSpan>> Spans;
  std::int32_t Width;
  std::int32_t Height;
};

struct CMerlinTexture {
  std::string Name;
  // Index = mipmap level; level 0 is the full-size image.
  std::vector<CMerlinImage> Images;
  bool IsDecal;
};

struct CMerlinPalette {
  // A pack's palette always has this many entries, and so do the TEX file and palette.act.
  static constexpr std::size_t EntryCount = 256;

  // Entry i is palette index i.
  std::vector<platform::Color> Colors;
};

struct CMerlinTexturePack {
  std::vector<CMerlinTexture> Textures;
  CMerlinPalette Palette;
};

}  // namespace core
