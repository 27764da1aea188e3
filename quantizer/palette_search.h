// The full weighted palette search of colour matching, made to look at few entries: the palette
// is kept ordered by green and searched outwards from the colour's green, and a side stops as
// soon as its green term alone exceeds the best distance found, since no entry further out can
// come closer. It gives exactly the answer of a plain scan of every entry in index order (the
// smallest distance, ties to the highest index) for every weight set it accepts.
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
};

// The weighted square of one component difference, in double precision, as every distance of
// colour matching sums it.
inline double WeightedSquare(double weight, int difference) {
  const double d = static_cast<double>(difference);
  return weight * (d * d);
}

class PaletteSearch {
 public:
  // The index of the entry nearest to color: distances are the sums, in double precision and in
  // the order alpha, red, green, blue, of each weight times its squared component difference.
  // Entries from a distance of 2147483647 on are never taken; 0 when none is nearer.
  std::uint16_t Nearest(std::span<const platform::Color> palette, platform::Color color,
                        const SearchWeights& weights);

 private:
  struct Entry {
    platform::Color color;
    std::uint16_t index;
  };

  // Orders the palette anew unless it is the one ordered last.
  void Prepare(std::span<const platform::Color> palette);

  std::vector<platform::Color> palette_;
  // The entries by ascending green, equal greens by ascending index.
  std::vector<Entry> byGreen_;
  // firstWithGreen_[g]: the first place in byGreen_ whose green is g or more.
  std::array<std::uint16_t, 257> firstWithGreen_{};
};

}  // namespace quantizer
