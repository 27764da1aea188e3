#include "quantizer/palette_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace quantizer {
namespace {

using platform::Color;

// The search it stands for: every entry in index order, rejected as soon as a partial sum is
// above the best distance, so ties go to the later entry.
std::uint16_t ScanInIndexOrder(const std::vector<Color>& palette, Color color,
                               const SearchWeights& w) {
  double best = 2147483647.0;
  std::uint16_t chosen = 0;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const Color e = palette[i];
    double d = WeightedSquare(w.alpha, platform::AlphaOf(e) - platform::AlphaOf(color));
    if (d > best) continue;
    d += WeightedSquare(w.red, platform::RedOf(e) - platform::RedOf(color));
    if (d > best) continue;
    d += WeightedSquare(w.green, platform::GreenOf(e) - platform::GreenOf(color));
    if (d > best) continue;
    d += WeightedSquare(w.blue, platform::BlueOf(e) - platform::BlueOf(color));
    if (d > best) continue;
    best = d;
    chosen = static_cast<std::uint16_t>(i);
  }
  return chosen;
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct WeightCase {
  const char* name;
  SearchWeights weights;
};

const WeightCase kWeightCases[] = {
    {"luma", {0.3333, 0.299f, 0.587f, 0.114f}},
    {"unit: many equal distances", {1, 1, 1, 1}},
    {"luma with unit alpha", {1, 0.299f, 0.587f, 0.114f}},
    {"alpha ignored", {0, 1, 1, 1}},
    {"all zero: every entry ties", {0, 0, 0, 0}},
    {"subnormal", {4.9e-324, 1e-310, 4.9e-324, 0}},
    {"large: some colours have no entry below the limit", {1e4, 1e4, 1e4, 1e4}},
    {"overflowing terms", {1e305, 1e305, 1, 1e305}},
    {"negative", {0.3333, 0.299, -0.5, 0.114}},
    {"not a number", {1, std::nan(""), 1, 1}},
    {"infinite", {1, 1, kInfinity, 1}},
};

// A palette with repeated entries, entries differing in one step and alpha 0 entries.
std::vector<Color> RandomPalette(std::mt19937& random, int round) {
  std::vector<Color> palette(1 + random() % 300);
  for (Color& c : palette) {
    const Color alpha = random() % 4 == 0 ? random() & 0xFF000000u : 0xFF000000u;
    c = alpha | ((random() & 0x00E0E0E0u) >> (round % 3));
  }
  for (int i = 0; i < 5; ++i)
    palette[random() % palette.size()] = palette[random() % palette.size()];
  return palette;
}

// Random colours, colours next to entries (many searches in the cells around entries), colours
// at the corners of 16-wide cells and colours of a few alpha values.
Color RandomColor(std::mt19937& random, const std::vector<Color>& palette) {
  switch (random() % 4) {
    case 0:
      return random();
    case 1:
      return palette[random() % palette.size()] ^ (random() & 0x03070707u);
    case 2:
      return (random() & 0xFFF0F0F0u) | (random() & 0x000F0F0Fu ? 0x000F0F0Fu : 0);
    default:
      return (random() % 2 ? 0xFF000000u : 0xF8000000u) | (random() & 0x00FFFFFFu);
  }
}

TEST(PaletteSearchTest, GivesTheAnswerOfTheScanInIndexOrder) {
  for (const WeightCase& c : kWeightCases) {
    std::mt19937 random(7);
    PaletteSearch search;
    for (int round = 0; round < 12; ++round) {
      // The palette changes each round, sometimes only in one entry.
      std::vector<Color> palette = RandomPalette(random, round);
      for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 1500; ++i) {
          const Color color = RandomColor(random, palette);
          ASSERT_EQ(search.Nearest(palette, color, c.weights),
                    ScanInIndexOrder(palette, color, c.weights))
              << c.name << ", round " << round << ", colour " << std::hex << color;
        }
        palette[random() % palette.size()] ^= 0x00010000u;
      }
    }
  }
}

TEST(PaletteSearchTest, AlternatingWeightSetsKeepTheirOwnAnswers) {
  // The matching switches weights from one search to the next; a third set displaces a kept one.
  const SearchWeights sets[] = {{1, 0.299f, 0.587f, 0.114f}, {1, 1, 1, 1}, {2, 0.5, 3, 0.25}};
  std::mt19937 random(11);
  const std::vector<Color> palette = RandomPalette(random, 1);
  PaletteSearch search;
  for (int i = 0; i < 20000; ++i) {
    const SearchWeights& weights = sets[random() % (i < 10000 ? 2 : 3)];
    const Color color = RandomColor(random, palette);
    ASSERT_EQ(search.Nearest(palette, color, weights), ScanInIndexOrder(palette, color, weights))
        << "search " << i << ", colour " << std::hex << color;
  }
}

TEST(PaletteSearchTest, PalettesOfTheLargestSizesGiveTheScansAnswer) {
  // 65536 entries still fit 16-bit indices; one more is searched by the plain scan, whose index
  // wraps as the 16-bit result does.
  std::mt19937 random(3);
  for (const std::size_t size : {65536u, 65537u}) {
    std::vector<Color> palette(size);
    for (Color& c : palette) c = random() | 0xFE000000u;
    PaletteSearch search;
    for (int i = 0; i < 20; ++i) {
      const Color color = random();
      ASSERT_EQ(search.Nearest(palette, color, {1, 1, 1, 1}),
                ScanInIndexOrder(palette, color, {1, 1, 1, 1}))
          << size << " entries, colour " << std::hex << color;
    }
  }
}

TEST(PaletteSearchTest, NearestAmongExactTiesIsTheHighestIndex) {
  PaletteSearch search;
  // 0x...0F is as far from 0x...10 as 0x...11 is; the duplicate at 3 is the latest of them.
  const std::vector<Color> palette = {0xFF10100F, 0xFF101011, 0xFF101011, 0xFF10100F, 0xFF808080};
  EXPECT_EQ(search.Nearest(palette, 0xFF101010, {1, 1, 1, 1}), 3);
  EXPECT_EQ(search.Nearest(palette, 0xFF101012, {1, 1, 1, 1}), 2);
  // A tie at the corner of the colour's cell between the entry at the opposite corner and one
  // outside the cell; far entries keep the list short.
  const std::vector<Color> edge = {0xFF000000, 0xFF1E1E1E, 0xFFFFFFFF, 0xFF00FFFF,
                                   0xFFFF00FF, 0xFFFFFF00, 0x00000000, 0x00FFFFFF};
  EXPECT_EQ(search.Nearest(edge, 0xFF0F0F0F, {1, 1, 1, 1}), 1);
}

TEST(PaletteSearchTest, NoEntryBelowTheLimitGivesZero) {
  PaletteSearch search;
  EXPECT_EQ(search.Nearest({}, 0xFF102030, {1, 1, 1, 1}), 0);
  const std::vector<Color> palette = {0xFF000000, 0xFFFFFFFF};
  // 1e5 * 255^2 is above 2147483647 for both entries.
  EXPECT_EQ(search.Nearest(palette, 0xFFFFFF00, {1e5, 1e5, 1e5, 1e5}), 0);
  EXPECT_EQ(search.Nearest(palette, 0xFFFFFF00, {1, 1, 1, 1}), 1);
}

}  // namespace
}  // namespace quantizer
