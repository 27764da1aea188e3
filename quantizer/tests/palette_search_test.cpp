#include "quantizer/palette_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace quantizer {
namespace {

using platform::Color;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct ScanCase {
  const char* name;
  std::vector<Color> palette;
  Color color;
  SearchWeights weights;
  std::uint16_t expected;
};

// Worked by hand; the grid must agree with each.
const ScanCase kScanCases[] = {
    // Red 10 costs 100, blue 12 costs 144; weighed as luma, 29.9 against 16.4.
    {"unit weights", {0xFF0A0000, 0xFF00000C}, 0xFF000000, {1, 1, 1, 1}, 0},
    {"luma weights", {0xFF0A0000, 0xFF00000C}, 0xFF000000, {1, 0.299f, 0.587f, 0.114f}, 1},
    {"a tie goes to the later entry",
     {0xFF000001, 0xFF000100, 0xFF000300},
     0xFF000000,
     {1, 1, 1, 1},
     1},
    // Alpha 2 costs four times the limit, alpha 1 exactly the limit.
    {"a distance equal to the limit is taken",
     {0x02000000, 0x01000000},
     0x00000000,
     {2147483647, 1, 1, 1},
     1},
    {"a distance above the limit is not", {0x01000000}, 0x00000000, {2147483648.0, 1, 1, 1}, 0},
    // The second entry's alpha term 1 is above the best 0 and rejects it, although its red term
    // -4 would make its full sum -3.
    {"a partial sum above the best rejects",
     {0xFF000000, 0xFE020000},
     0xFF000000,
     {1, -1, 0, 0},
     0},
    // A NaN sum is never above the best, nor is anything above a NaN best: the last entry wins.
    {"a NaN weight takes every entry",
     {0xFF000000, 0xFFFFFFFF, 0xFF808080},
     0xFF000000,
     {1, kNaN, 1, 1},
     2},
};

TEST(ScanInIndexOrderTest, GivesTheHandWorkedAnswers) {
  for (const ScanCase& c : kScanCases) {
    EXPECT_EQ(ScanInIndexOrder(c.palette, c.color, c.weights), c.expected) << c.name;
    EXPECT_EQ(PaletteSearch().Nearest(c.palette, c.color, c.weights), c.expected) << c.name;
  }
}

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
