// The full weighted palette search for one palette and weight set, over a grid of the colour
// space that gives each search few entries to look at. Colours are grouped into cells of
// 16 x 16 x 16 red, green and blue values and one alpha value; each cell keeps, in index order,
// the entries that can be nearest to some colour in it. A cell's list is made the first time a
// colour falls into it, so a search that asks for few colours pays for few cells.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/imaging.h"

namespace quantizer {

struct SearchWeights {
  double alpha;
  double red;
  double green;
  double blue;

  bool operator==(const SearchWeights&) const = default;
};

// The weighted square of one component difference, in double precision, as every distance of
// colour matching sums it.
inline double WeightedSquare(double weight, int difference) {
  const double d = static_cast<double>(difference);
  return weight * (d * d);
}

// The distance of entry to color: the four weighted squares summed in the order alpha, red,
// green, blue.
inline double WeightedDistance(platform::Color entry, platform::Color color,
                               const SearchWeights& w) {
  double d = WeightedSquare(w.alpha, platform::AlphaOf(entry) - platform::AlphaOf(color));
  d += WeightedSquare(w.red, platform::RedOf(entry) - platform::RedOf(color));
  d += WeightedSquare(w.green, platform::GreenOf(entry) - platform::GreenOf(color));
  return d + WeightedSquare(w.blue, platform::BlueOf(entry) - platform::BlueOf(color));
}

class CandidateGrid {
 public:
  // The weights must be finite and not negative, and the palette at most 65536 entries long.
  CandidateGrid(std::span<const platform::Color> palette, const SearchWeights& weights);

  const SearchWeights& Weights() const { return weights_; }

  // The entries, in ascending index order, among which every entry nearest to color is found.
  std::span<const std::uint16_t> CandidatesFor(platform::Color color);

  // The highest index among the candidates at the smallest distance to color, when that is not
  // above limit; otherwise 0.
  std::uint16_t Nearest(platform::Color color, double limit);

 private:
  static constexpr int kCellShift = 4;
  static constexpr int kCellsPerAxis = 256 >> kCellShift;
  static constexpr std::uint32_t kUnbuilt = UINT32_MAX;

  struct CellList {
    std::uint32_t first = kUnbuilt;  // into candidates_
    std::uint32_t count = 0;
  };

  void BuildCell(CellList& cell, platform::Color color);

  std::vector<platform::Color> palette_;
  SearchWeights weights_;
  // squares_[c][gap]: the weighted square of a difference of gap in component c (alpha, red,
  // green, blue), the very value the distance adds.
  std::array<std::array<double, 256>, 4> squares_;
  // The cells of each alpha value, made when a colour of that alpha is first asked for.
  std::array<std::vector<CellList>, 256> cellsByAlpha_;
  std::vector<std::uint16_t> candidates_;
  // Each entry's least distance to the cell being built, kept to spare allocations.
  std::vector<double> leastDistances_;
};

}  // namespace quantizer
