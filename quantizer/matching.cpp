// Colour matching: turning a 32-bit colour into an index of the quantizer's palette.
#include "quantizer/matching.h"

#include <array>
#include <cstddef>
#include <optional>

#include "quantizer/blue_noise.h"
#include "quantizer/color_parts.h"
#include "quantizer/pnn_quantizer.h"

namespace quantizer {

namespace {

// The two-candidate search's record: best index, second index, best error, second error.
using Record = std::array<std::uint16_t, 4>;
enum RecordSlot { kBestIndex, kSecondIndex, kBestError, kSecondError };
constexpr std::uint16_t kNoError = 65535;

SearchWeights LumaWeights(const PnnQuantizer& quantizer) {
  const auto& luma = PnnQuantizer::YuvCoefficients[0];
  return {quantizer.AlphaWeight, luma[0], luma[1], luma[2]};
}

SearchWeights OwnWeights(const PnnQuantizer& quantizer) {
  return {quantizer.AlphaWeight, quantizer.RedWeight, quantizer.GreenWeight, quantizer.BlueWeight};
}

// The weights for a look-up at this position: the noise table switches the red, green and blue
// weights of about 84 % of the positions to the luma ones.
SearchWeights WeightsAt(const PnnQuantizer& quantizer, std::int32_t position) {
  if (BlueNoise::NoiseAboveLumaLimit(position)) return LumaWeights(quantizer);
  return OwnWeights(quantizer);
}

bool IsOdd(std::int32_t position) { return (static_cast<std::uint32_t>(position) & 1u) != 0; }

// The best two entries for pixel: a scan in index order that ends at the first entry whose
// partial sum of red, green and blue reaches the second error.
Record SearchCandidates(std::span<const Color> palette, std::uint32_t pixel,
                        const SearchWeights& weights, bool withAlpha) {
  Record record = {0, 0, kNoError, kNoError};
  // A wide counter: a 16-bit one would never end on a palette of 65536 entries.
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const Color entry = palette[i];
    // An entry whose partial sum reaches the second error ends the whole scan, not only this
    // entry's test.
    double e = WeightedSquare(weights.red, RedOf(pixel) - RedOf(entry));
    if (e >= record[kSecondError]) break;
    e += WeightedSquare(weights.green, GreenOf(pixel) - GreenOf(entry));
    if (e >= record[kSecondError]) break;
    e += WeightedSquare(weights.blue, BlueOf(pixel) - BlueOf(entry));
    if (e >= record[kSecondError]) break;
    if (withAlpha) e += WeightedSquare(weights.alpha, AlphaOf(pixel) - AlphaOf(entry));

    // Errors are kept as whole numbers; later comparisons see the truncated values.
    if (e < record[kBestError]) {
      record[kSecondIndex] = record[kBestIndex];
      record[kSecondError] = record[kBestError];
      record[kBestIndex] = static_cast<std::uint16_t>(i);
      record[kBestError] = static_cast<std::uint16_t>(e);
    } else if (e < record[kSecondError]) {
      record[kSecondIndex] = static_cast<std::uint16_t>(i);
      record[kSecondError] = static_cast<std::uint16_t>(e);
    }
  }
  if (record[kSecondError] == kNoError) record[kSecondIndex] = record[kBestIndex];
  return record;
}

// What every later look-up of the record's pixel value takes at an even and at an odd position.
// The error limit follows the palette's length, and the palette stays the same for every look-up
// until the cache is cleared, so the decisions can be made once, with the record.
MatchCache::Candidates Decide(const Record& record, std::size_t paletteSize) {
  const std::size_t errorLimit = 4 * paletteSize;
  const int gap = record[kSecondError] - record[kBestError];
  int evenSlot = 0;
  int oddSlot = 0;
  // Candidates about equally near alternate by parity: an even position takes the one with the
  // higher palette index, an odd position the lower one.
  if (!(static_cast<double>(gap) > 0.67 * record[kSecondError])) {
    evenSlot = record[kBestIndex] > record[kSecondIndex] ? 0 : 1;
    oddSlot = 1 - evenSlot;
  }
  return {record[kBestIndex + evenSlot], record[kBestIndex + oddSlot],
          record[kBestError + evenSlot] < errorLimit, record[kBestError + oddSlot] < errorLimit};
}

// The full search for pixel with the given weights, a transparent pixel standing for
// TransparentColor.
std::uint16_t SearchNearest(PnnQuantizer& quantizer, std::span<const Color> palette,
                            std::uint32_t pixel, const SearchWeights& weights) {
  const Color color =
      AlphaOf(pixel) <= quantizer.AlphaThreshold ? quantizer.TransparentColor : pixel;
  return quantizer.NearestSearch.Nearest(palette, color, weights);
}

// The two-candidate search's decision for pixel with the given weights.
MatchCache::Candidates DecideCandidates(const PnnQuantizer& quantizer,
                                        std::span<const Color> palette, std::uint32_t pixel,
                                        const SearchWeights& weights) {
  return Decide(SearchCandidates(palette, pixel, weights, quantizer.HasSemiTransparency),
                palette.size());
}

}  // namespace

std::uint16_t PnnQuantizer::NearestColorIndex(std::span<const Color> palette, std::uint32_t pixel,
                                              std::int32_t position) {
  if (const std::optional<std::uint16_t> cached = Cache.Find(pixel).nearest()) return *cached;

  const std::uint16_t chosen = SearchNearest(*this, palette, pixel, WeightsAt(*this, position));
  Cache.StoreNearest(pixel, chosen);
  return chosen;
}

std::uint16_t PnnQuantizer::ClosestColorIndex(std::span<const Color> palette, std::uint32_t pixel,
                                              std::int32_t position) {
  if (AlphaOf(pixel) <= AlphaThreshold) return NearestColorIndex(palette, pixel, position);

  std::optional<MatchCache::Candidates> candidates = Cache.Find(pixel).candidates();
  if (!candidates) {
    candidates = DecideCandidates(*this, palette, pixel, WeightsAt(*this, position));
    Cache.StoreCandidates(pixel, *candidates);
  }
  const bool odd = IsOdd(position);
  if (odd ? candidates->oddNear : candidates->evenNear)
    return odd ? candidates->atOdd : candidates->atEven;
  return NearestColorIndex(palette, pixel, position);
}

std::uint16_t PnnQuantizer::DitherColorIndex(std::span<const Color> palette, std::uint32_t pixel,
                                             std::int32_t position) {
  return DitherEnabled ? NearestColorIndex(palette, pixel, position)
                       : ClosestColorIndex(palette, pixel, position);
}

void CollectAnswers(PnnQuantizer& quantizer, std::span<const Color> palette, std::uint32_t pixel,
                    std::int32_t position, PossibleEntries& entries) {
  // An answer not cached yet will be made with the weights of whichever position asks first:
  // take both weight sets that a position can have.
  const auto cached = quantizer.Cache.Find(pixel);
  const std::optional<std::uint16_t> cachedNearest = cached.nearest();
  const std::optional<MatchCache::Candidates> cachedCandidates = cached.candidates();
  const std::array<SearchWeights, 2> weightSets = {LumaWeights(quantizer), OwnWeights(quantizer)};
  const auto takeNearest = [&] {
    if (cachedNearest) return entries.Add(*cachedNearest);
    for (const SearchWeights& weights : weightSets)
      entries.Add(SearchNearest(quantizer, palette, pixel, weights));
  };

  if (quantizer.DitherEnabled || AlphaOf(pixel) <= quantizer.AlphaThreshold) return takeNearest();
  const bool odd = IsOdd(position);
  const auto takeCandidates = [&](const MatchCache::Candidates& candidates) {
    if (odd ? candidates.oddNear : candidates.evenNear)
      entries.Add(odd ? candidates.atOdd : candidates.atEven);
    else
      takeNearest();
  };
  if (cachedCandidates) return takeCandidates(*cachedCandidates);
  for (const SearchWeights& weights : weightSets)
    takeCandidates(DecideCandidates(quantizer, palette, pixel, weights));
}

std::optional<std::uint16_t> SettledColorIndex(PnnQuantizer& quantizer,
                                               std::span<const Color> palette, std::uint32_t pixel,
                                               std::int32_t position) {
  PossibleEntries entries;
  CollectAnswers(quantizer, palette, pixel, position, entries);
  if (entries.Overflowed() || entries.Entries().size() != 1) return std::nullopt;
  return entries.Entries()[0];
}

}  // namespace quantizer
