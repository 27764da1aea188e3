/*
 * Checks CandidateGrid, which narrows a palette to the entries worth comparing with a colour. One
 * test compares it with a full scan to show that no nearest entry is lost, the other shows that
 * distant entries are left out.
 */
#include "quantizer/candidate_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace quantizer {
namespace {

using platform::Color;

TEST(CandidateGridTest, EveryEntryAtTheSmallestDistanceIsACandidate) {
  const SearchWeights weightSets[] = {{1, 0.299f, 0.587f, 0.114f}, {1, 1, 1, 1}};
  std::mt19937 random(5);
  for (const SearchWeights& weights : weightSets) {
    // Coarse components: many entries share a distance to a colour.
    std::vector<Color> palette(256);
    // Three components of four levels and two alphas allow 128 colours, so 256 entries must
    // contain duplicates, and each duplicate has to be a candidate.
    for (Color& c : palette)
      c = (random() % 3 == 0 ? 0x80000000u : 0xFF000000u) | (random() & 0x00C0C0C0u);
    CandidateGrid grid(palette, weights);
    for (int i = 0; i < 20000; ++i) {
      const Color color = random() % 2 ? random() : 0xFF000000u | random();
      double smallest = WeightedDistance(palette[0], color, weights);
      for (const Color e : palette)
        smallest = std::min(smallest, WeightedDistance(e, color, weights));

      const std::span<const std::uint16_t> candidates = grid.CandidatesFor(color);
      // The binary search below needs ascending entry numbers.
      ASSERT_TRUE(std::is_sorted(candidates.begin(), candidates.end()));
      for (std::size_t e = 0; e < palette.size(); ++e) {
        // Exact comparison holds, as the same function gets the same arguments as in the scan.
        if (WeightedDistance(palette[e], color, weights) != smallest) continue;
        ASSERT_TRUE(std::binary_search(candidates.begin(), candidates.end(), e))
            << "entry " << e << ", colour " << std::hex << color;
      }
    }
  }
}

// Entry i is grey 8 * i. The cell from 128 to 143 has its nearest entries among 16, 17 and 18, so
// the limits 14 and 19 leave some slack.
TEST(CandidateGridTest, FarEntriesAreNoCandidates) {
  // A grey ramp in steps of 8: a cell 16 values wide needs only the entries around it.
  std::vector<Color> palette;
  for (int v = 0; v < 256; v += 8) palette.push_back(platform::MakeArgb(255, v, v, v));
  CandidateGrid grid(palette, {1, 1, 1, 1});
  const std::span<const std::uint16_t> candidates = grid.CandidatesFor(0xFF808080);
  ASSERT_FALSE(candidates.empty());
  EXPECT_GE(candidates.front(), 14);
  EXPECT_LE(candidates.back(), 19);
}

}  // namespace
}  // namespace quantizer
