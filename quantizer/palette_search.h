// The full weighted palette search of colour matching, made to look at few entries: a grid of
// candidates per weight set narrows each search to the entries that can be nearest. It gives
// exactly the answer of a plain scan of every entry in index order (the smallest distance, ties
// to the highest index) for every weight set.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/imaging.h"
#include "quantizer/candidate_grid.h"

namespace quantizer {

class PaletteSearch {
 public:
  // The index of the entry nearest to color: distances are the sums, in double precision and in
  // the order alpha, red, green, blue, of each weight times its squared component difference.
  // Entries from a distance of 2147483647 on are never taken; 0 when none is nearer.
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
