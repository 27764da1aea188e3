#include "quantizer/candidate_grid.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "quantizer/color_parts.h"

namespace quantizer {

namespace {

struct Span {
  int low;
  int high;
};

// The least and the greatest difference between value and any component in span.
std::size_t LeastGap(int value, Span span) {
  return static_cast<std::size_t>(std::max({span.low - value, 0, value - span.high}));
}
std::size_t GreatestGap(int value, Span span) {
  return static_cast<std::size_t>(std::max(value - span.low, span.high - value));
}

}  // namespace

CandidateGrid::CandidateGrid(std::span<const Color> palette, const SearchWeights& weights)
    : palette_(palette.begin(), palette.end()), weights_(weights) {
  leastDistances_.resize(palette_.size());
  const double componentWeights[] = {weights.alpha, weights.red, weights.green, weights.blue};
  for (std::size_t c = 0; c < squares_.size(); ++c)
    for (int gap = 0; gap < 256; ++gap)
      squares_[c][static_cast<std::size_t>(gap)] = WeightedSquare(componentWeights[c], gap);
  // The list of the whole palette, for cells where the grid would spare little.
  for (std::size_t i = 0; i < palette_.size(); ++i)
    candidates_.push_back(static_cast<std::uint16_t>(i));
}

std::span<const std::uint16_t> CandidateGrid::CandidatesFor(Color color) {
  std::vector<CellList>& cells = cellsByAlpha_[AlphaOf(color)];
  if (cells.empty()) cells.resize(kCellsPerAxis * kCellsPerAxis * kCellsPerAxis);
  const std::size_t place = static_cast<std::size_t>(
      ((RedOf(color) >> kCellShift) * kCellsPerAxis + (GreenOf(color) >> kCellShift)) *
          kCellsPerAxis +
      (BlueOf(color) >> kCellShift));
  CellList& cell = cells[place];
  if (cell.first == kUnbuilt) BuildCell(cell, color);
  return std::span<const std::uint16_t>(candidates_).subspan(cell.first, cell.count);
}

std::uint16_t CandidateGrid::Nearest(Color color, double limit) {
  // With no negative term a partial sum never exceeds the whole, so testing the whole distance
  // rejects exactly the entries a scan that tests each partial sum rejects.
  double best = limit;
  std::uint16_t chosen = 0;
  for (const std::uint16_t i : CandidatesFor(color)) {
    const double d = WeightedDistance(palette_[i], color, weights_);
    if (d > best) continue;
    best = d;
    chosen = i;
  }
  return chosen;
}

// For a colour c in the cell, an entry's distance lies between its least and its greatest
// distance to the cell. Those are summed, in the order of the distance itself, from the very
// terms the distance adds for the least and the greatest component differences; as every
// rounding is monotone and no term is negative, the computed distance to c lies between the
// computed bounds too. So an entry whose least distance exceeds some entry's greatest distance
// is farther from every colour of the cell than that entry and never nearest, while every entry
// that ties for nearest stays.
void CandidateGrid::BuildCell(CellList& cell, Color color) {
  const auto spanOf = [](int component) {
    const int low = component >> kCellShift << kCellShift;
    return Span{low, low + (1 << kCellShift) - 1};
  };
  const int alpha = AlphaOf(color);
  const Span red = spanOf(RedOf(color));
  const Span green = spanOf(GreenOf(color));
  const Span blue = spanOf(BlueOf(color));
  const auto& [alphaSquares, redSquares, greenSquares, blueSquares] = squares_;

  double leastGreatest = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    const Color e = palette_[i];
    const double alphaTerm = alphaSquares[static_cast<std::size_t>(std::abs(AlphaOf(e) - alpha))];
    double least = alphaTerm;
    least += redSquares[LeastGap(RedOf(e), red)];
    least += greenSquares[LeastGap(GreenOf(e), green)];
    least += blueSquares[LeastGap(BlueOf(e), blue)];
    leastDistances_[i] = least;
    double greatest = alphaTerm;
    greatest += redSquares[GreatestGap(RedOf(e), red)];
    greatest += greenSquares[GreatestGap(GreenOf(e), green)];
    greatest += blueSquares[GreatestGap(BlueOf(e), blue)];
    leastGreatest = std::min(leastGreatest, greatest);
  }

  cell.first = static_cast<std::uint32_t>(candidates_.size());
  for (std::size_t i = 0; i < palette_.size(); ++i)
    if (!(leastDistances_[i] > leastGreatest)) candidates_.push_back(static_cast<std::uint16_t>(i));
  cell.count = static_cast<std::uint32_t>(candidates_.size() - cell.first);
  // Near-equal distances everywhere (as with tiny weights) keep most entries: such a cell takes
  // the whole list and no memory of its own.
  if (cell.count > palette_.size() / 4) {
    candidates_.resize(cell.first);
    cell = {0, static_cast<std::uint32_t>(palette_.size())};
  }
}

}  // namespace quantizer
