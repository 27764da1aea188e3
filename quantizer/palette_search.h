// The full weighted palette search of colour matching, made to look at few entries: a grid of
// candidates per weight set narrows each search to the entries that can be nearest. It gives
// exactly the answer of ScanInIndexOrder, the plain scan of every entry, for every weight set.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/imaging.h"
#include "quantizer/candidate_grid.h"

namespace quantizer {

// The index of the entry nearest to color by a scan of every entry in index order. The distance
// is summed in double precision in the order alpha, red, green, blue, each term a weight times a
// squared component difference, and an entry is rejected as soon as a partial sum is above the
// best distance so far: equal distances go to the later entry, and with negative or NaN weights
// the answer is the scan's, not that of the full sums. The best distance starts at 2147483647, so
// no entry above it is taken; 0 when none is taken.
std::uint16_t ScanInIndexOrder(std::span<const platform::Color> palette, platform::Color color,
                               const SearchWeights& weights);

class PaletteSearch {
 public:
  // ScanInIndexOrder(palette, color, weights), by way of a grid where one can serve.
  std::uint16_t Nearest(std::span<const platform::Color> palette, platform::Color color,
                        const SearchWeights& weights);

 private:
  // The grid for the weights over the palette, made anew when the palette has changed; none for
  // weights or palettes it cannot serve.
  CandidateGrid* GridFor(std::span<const platform::Color> palette, const SearchWeights& weights);

  // The matching alternates between two weight sets, so the grids of the last two are kept.
  static constexpr std::size_t kKeptGrids = 2;

  std::vector<platform::Color> palette_;
  std::vector<CandidateGrid> grids_;
  std::size_t lastUsed_ = 0;
};

}  // namespace quantizer
