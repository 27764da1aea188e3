/*
 * Answers nearest-entry queries through a cached candidate grid, or through a plain scan when no
 * grid can serve. Each query first compares the palette with the kept copy, since the grids hold
 * only for that copy, then picks or builds the grid for its weights. Both ways start from the same
 * distance limit.
 */
#include "quantizer/palette_search.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace quantizer {

using platform::Color;

namespace {

constexpr double kNoDistance = 2147483647.0;
// Beyond this many entries the index would not fit the 16-bit candidate lists.
constexpr std::size_t kGridPaletteLimit = 65536;

// The grid's bounds need every term to grow with its difference and never be NaN.
bool GridCanServe(const SearchWeights& w) {
  // Infinity is refused too: times a zero difference it gives NaN.
  for (const double weight : {w.alpha, w.red, w.green, w.blue})
    if (!std::isfinite(weight) || weight < 0) return false;
  return true;
}

}  // namespace

std::uint16_t ScanInIndexOrder(std::span<const Color> palette, Color color,
                               const SearchWeights& w) {
  double best = kNoDistance;
  std::uint16_t chosen = 0;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const Color e = palette[i];
    double d = WeightedSquare(w.alpha, platform::AlphaOf(e) - platform::AlphaOf(color));
    // Strict, so an equal distance passes and the later entry wins. Once best is NaN no comparison
    // rejects, and the last entry is returned.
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

// The pointer holds only until the next call, which may clear, reallocate or overwrite grids_.
CandidateGrid* PaletteSearch::GridFor(std::span<const Color> palette,
                                      const SearchWeights& weights) {
  // Compares contents, so a palette edited in place is noticed.
  if (!std::equal(palette.begin(), palette.end(), palette_.begin(), palette_.end())) {
    palette_.assign(palette.begin(), palette.end());
    grids_.clear();
  }
  for (std::size_t i = 0; i < grids_.size(); ++i) {
    if (grids_[i].Weights() == weights) {
      lastUsed_ = i;
      return &grids_[i];
    }
  }
  if (!GridCanServe(weights)) return nullptr;
  if (grids_.size() < kKeptGrids) {
    lastUsed_ = grids_.size();
    return &grids_.emplace_back(palette_, weights);
  }
  // The grid not used last gives way.
  lastUsed_ = (lastUsed_ + 1) % kKeptGrids;
  // With lastUsed_ 0, slot 1 is replaced, and the next miss replaces slot 0.
  grids_[lastUsed_] = CandidateGrid(palette_, weights);
  return &grids_[lastUsed_];
}

std::uint16_t PaletteSearch::Nearest(std::span<const Color> palette, Color color,
                                     const SearchWeights& weights) {
  // An oversized palette skips GridFor, leaving the kept copy and grids untouched.
  CandidateGrid* grid = palette.size() <= kGridPaletteLimit ? GridFor(palette, weights) : nullptr;
  return grid ? grid->Nearest(color, kNoDistance) : ScanInIndexOrder(palette, color, weights);
}

}  // namespace quantizer
