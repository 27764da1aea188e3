// Test helpers for the texture pack model: images drawn as text, a recognisable palette, and
// a field-by-field comparison of two packs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/model.h"
#include "platform/imaging.h"

namespace zarvo_tests {

// An image drawn row by row from the top: '.' is a transparent pixel, any other character an
// opaque one whose palette index is the character's code. Spans and index bytes follow the
// packer's order: columns from the left, each from the top.
inline core::CMerlinImage ImageFromRows(const std::vector<std::string>& rows) {
  core::CMerlinImage image;
  image.Height = static_cast<std::int32_t>(rows.size());
  image.Width = rows.empty() ? 0 : static_cast<std::int32_t>(rows[0].size());
  for (int x = 0; x < image.Width; ++x) {
    auto& column = image.Spans.emplace_back();
    for (int y = 0; y < image.Height; ++y) {
      const char c = rows[y][x];
      if (c == '.') continue;
      image.Pixels.push_back(static_cast<std::uint8_t>(c));
      if (!column.empty() && column.back().End == y - 1)
        column.back().End = y;
      else
        column.push_back({y, y});
    }
  }
  return image;
}

inline core::CMerlinImage TransparentImage(int width, int height) {
  return ImageFromRows(std::vector<std::string>(height, std::string(width, '.')));
}

// Entry i is red i, green 255 - i, blue i / 2 (as in TexBytes::Palette), with the alpha given.
inline core::CMerlinPalette TestPalette(std::uint8_t alpha = 255) {
  core::CMerlinPalette palette;
  for (int i = 0; i < 256; ++i)
    palette.Colors.push_back(platform::MakeArgb(alpha, static_cast<std::uint8_t>(i),
                                                static_cast<std::uint8_t>(255 - i),
                                                static_cast<std::uint8_t>(i / 2)));
  return palette;
}

inline core::CMerlinTexture MakeTexture(std::string name, bool isDecal,
                                        std::vector<core::CMerlinImage> images) {
  return core::CMerlinTexture{std::move(name), std::move(images), isDecal};
}

inline void ExpectSameImage(const core::CMerlinImage& actual, const core::CMerlinImage& expected) {
  EXPECT_EQ(actual.Width, expected.Width);
  EXPECT_EQ(actual.Height, expected.Height);
  EXPECT_EQ(actual.Pixels, expected.Pixels);
  ASSERT_EQ(actual.Spans.size(), expected.Spans.size());
  for (std::size_t x = 0; x < expected.Spans.size(); ++x) {
    SCOPED_TRACE("column " + std::to_string(x));
    ASSERT_EQ(actual.Spans[x].size(), expected.Spans[x].size());
    for (std::size_t s = 0; s < expected.Spans[x].size(); ++s) {
      EXPECT_EQ(actual.Spans[x][s].Start, expected.Spans[x][s].Start);
      EXPECT_EQ(actual.Spans[x][s].End, expected.Spans[x][s].End);
    }
  }
}

inline void ExpectSamePack(const core::CMerlinTexturePack& actual,
                           const core::CMerlinTexturePack& expected) {
  EXPECT_EQ(actual.Palette.Colors, expected.Palette.Colors);
  ASSERT_EQ(actual.Textures.size(), expected.Textures.size());
  for (std::size_t t = 0; t < expected.Textures.size(); ++t) {
    SCOPED_TRACE("texture " + std::to_string(t));
    EXPECT_EQ(actual.Textures[t].Name, expected.Textures[t].Name);
    EXPECT_EQ(actual.Textures[t].IsDecal, expected.Textures[t].IsDecal);
    ASSERT_EQ(actual.Textures[t].Images.size(), expected.Textures[t].Images.size());
    for (std::size_t level = 0; level < expected.Textures[t].Images.size(); ++level) {
      SCOPED_TRACE("level " + std::to_string(level));
      ExpectSameImage(actual.Textures[t].Images[level], expected.Textures[t].Images[level]);
    }
  }
}

}  // namespace zarvo_tests
