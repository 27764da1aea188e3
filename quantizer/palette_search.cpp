#include "quantizer/palette_search.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace quantizer {

using platform::AlphaOf;
using platform::BlueOf;
using platform::Color;
using platform::GreenOf;
using platform::RedOf;

namespace {

constexpr double kNoDistance = 2147483647.0;
// Beyond this many entries the index would not fit the 16-bit result.
constexpr std::size_t kOrderedPaletteLimit = 65536;

// Stopping a side early needs every term to grow with its difference and never be NaN.
bool CanStopEarly(const SearchWeights& w) {
  for (const double weight : {w.alpha, w.red, w.green, w.blue})
    if (!std::isfinite(weight) || weight < 0) return false;
  return true;
}

// The distance of entry to color, or a value above best as soon as a partial sum exceeds it.
double Distance(Color entry, Color color, const SearchWeights& w, double best) {
  double d = WeightedSquare(w.alpha, AlphaOf(entry) - AlphaOf(color));
  if (d > best) return d;
  d += WeightedSquare(w.red, RedOf(entry) - RedOf(color));
  if (d > best) return d;
  d += WeightedSquare(w.green, GreenOf(entry) - GreenOf(color));
  if (d > best) return d;
  return d + WeightedSquare(w.blue, BlueOf(entry) - BlueOf(color));
}

// Every entry in index order; only a strictly greater sum rejects one, so equal distances go to
// the later entry.
std::uint16_t ScanAll(std::span<const Color> palette, Color color, const SearchWeights& weights) {
  double best = kNoDistance;
  std::uint16_t chosen = 0;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const double d = Distance(palette[i], color, weights, best);
    if (d > best) continue;
    best = d;
    chosen = static_cast<std::uint16_t>(i);
  }
  return chosen;
}

}  // namespace

void PaletteSearch::Prepare(std::span<const Color> palette) {
  if (std::equal(palette.begin(), palette.end(), palette_.begin(), palette_.end())) return;
  palette_.assign(palette.begin(), palette.end());
  byGreen_.clear();
  for (std::size_t i = 0; i < palette.size(); ++i)
    byGreen_.push_back({palette[i], static_cast<std::uint16_t>(i)});
  std::stable_sort(byGreen_.begin(), byGreen_.end(), [](const Entry& a, const Entry& b) {
    return GreenOf(a.color) < GreenOf(b.color);
  });
  std::size_t place = 0;
  for (std::size_t green = 0; green < firstWithGreen_.size(); ++green) {
    while (place < byGreen_.size() && GreenOf(byGreen_[place].color) < green) ++place;
    firstWithGreen_[green] = static_cast<std::uint16_t>(place);
  }
}

std::uint16_t PaletteSearch::Nearest(std::span<const Color> palette, Color color,
                                     const SearchWeights& weights) {
  if (palette.size() > kOrderedPaletteLimit || !CanStopEarly(weights))
    return ScanAll(palette, color, weights);
  Prepare(palette);

  // The result of the scan in index order is the highest index among the smallest distances
  // (when that is not above kNoDistance), so entries may be visited in any order.
  double best = kNoDistance;
  std::uint16_t chosen = 0;
  const int green = GreenOf(color);
  std::size_t up = firstWithGreen_[static_cast<std::size_t>(green)];
  std::size_t down = up;  // the next entry below is byGreen_[down - 1]
  bool upOpen = up < byGreen_.size();
  bool downOpen = down > 0;
  while (upOpen || downOpen) {
    const int upGap = upOpen ? GreenOf(byGreen_[up].color) - green : 256;
    const int downGap = downOpen ? green - GreenOf(byGreen_[down - 1].color) : 256;
    const bool goUp = upGap <= downGap;
    // Every distance holds its green term, which only grows further out on this side.
    if (WeightedSquare(weights.green, goUp ? upGap : downGap) > best) {
      (goUp ? upOpen : downOpen) = false;
      continue;
    }
    const Entry& entry = goUp ? byGreen_[up++] : byGreen_[--down];
    if (goUp)
      upOpen = up < byGreen_.size();
    else
      downOpen = down > 0;
    const double d = Distance(entry.color, color, weights, best);
    if (d < best || (d == best && entry.index >= chosen)) {
      best = d;
      chosen = entry.index;
    }
  }
  return chosen;
}

}  // namespace quantizer
