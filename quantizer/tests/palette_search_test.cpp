#include "quantizer/palette_search.h"

#include <gtest/gtest.h>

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

TEST(PaletteSearchTest, GivesTheAnswerOfTheScanInIndexOrder) {
  const SearchWeights weightSets[] = {
      {0.3333, 0.299f, 0.587f, 0.114f},  // luma
      {1, 1, 1, 1},                      // unit: many equal distances
      {0.3333, 0.299, -0.5, 0.114},      // a negative weight: only the full scan is exact
  };
  std::mt19937 random(7);
  for (const SearchWeights& weights : weightSets) {
    PaletteSearch search;
    for (int round = 0; round < 20; ++round) {
      // Coarse components make ties and repeated entries common; the palette changes each round.
      std::vector<Color> palette(1 + random() % 300);
      for (Color& c : palette) c = (random() & 0xFF000000u) | ((random() & 0x00E0E0E0u) >> (round % 3));
      for (int i = 0; i < 200; ++i) {
        const Color color = random();
        ASSERT_EQ(search.Nearest(palette, color, weights), ScanInIndexOrder(palette, color, weights))
            << "round " << round << " colour " << std::hex << color;
      }
    }
  }
}

TEST(PaletteSearchTest, EmptyPaletteGivesZero) {
  PaletteSearch search;
  EXPECT_EQ(search.Nearest({}, 0xFF102030, {1, 1, 1, 1}), 0);
}

}  // namespace
}  // namespace quantizer
