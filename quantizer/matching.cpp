// Colour matching: turning a 32-bit colour into an index of the quantizer's palette.
#include <cstddef>

#include "quantizer/blue_noise.h"
#include "quantizer/pnn_quantizer.h"

namespace quantizer {

using platform::AlphaOf;
using platform::BlueOf;
using platform::Color;
using platform::GreenOf;
using platform::RedOf;

namespace {

// Noise entries above this switch a look-up to the luma weights.
constexpr int kLumaNoiseLimit = -88;

// Fields of a candidate record.
enum RecordSlot { kBestIndex, kSecondIndex, kBestError, kSecondError };
constexpr std::uint16_t kNoError = 65535;

// The weights for a look-up at this position: the noise table switches the red, green and blue
// weights of about 84 % of the positions to the luma ones.
SearchWeights WeightsAt(const PnnQuantizer& quantizer, std::int32_t position) {
  if (BlueNoise::NoiseTable[static_cast<std::size_t>(position & 4095)] > kLumaNoiseLimit) {
    const auto& luma = PnnQuantizer::YuvCoefficients[0];
    return {quantizer.AlphaWeight, luma[0], luma[1], luma[2]};
  }
  return {quantizer.AlphaWeight, quantizer.RedWeight, quantizer.GreenWeight, quantizer.BlueWeight};
}

}  // namespace

std::uint16_t PnnQuantizer::NearestColorIndex(std::span<const Color> palette, std::uint32_t pixel,
                                              std::int32_t position) {
  if (const std::uint16_t* cached = Cache.FindNearest(pixel)) return *cached;

  const Color color = AlphaOf(pixel) <= AlphaThreshold ? TransparentColor : pixel;
  const std::uint16_t chosen = nearestSearch_.Nearest(palette, color, WeightsAt(*this, position));
  Cache.StoreNearest(pixel, chosen);
  return chosen;
}

std::uint16_t PnnQuantizer::ClosestColorIndex(std::span<const Color> palette, std::uint32_t pixel,
                                              std::int32_t position) {
  if (AlphaOf(pixel) <= AlphaThreshold) return NearestColorIndex(palette, pixel, position);

  bool isNew = false;
  MatchCache::Record& record = Cache.TryEmplaceRecord(pixel, isNew);
  if (isNew) {
    record = {0, 0, kNoError, kNoError};
    const SearchWeights weights = WeightsAt(*this, position);
    // A wide counter: a 16-bit one would never end on a palette of 65536 entries.
    for (std::size_t i = 0; i < palette.size(); ++i) {
      const Color entry = palette[i];
      // An entry whose partial sum reaches the second error ends the whole scan, not only
      // this entry's test.
      double e = WeightedSquare(weights.red, RedOf(pixel) - RedOf(entry));
      if (e >= record[kSecondError]) break;
      e += WeightedSquare(weights.green, GreenOf(pixel) - GreenOf(entry));
      if (e >= record[kSecondError]) break;
      e += WeightedSquare(weights.blue, BlueOf(pixel) - BlueOf(entry));
      if (e >= record[kSecondError]) break;
      if (HasSemiTransparency) e += WeightedSquare(weights.alpha, AlphaOf(pixel) - AlphaOf(entry));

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
  }

  const std::size_t errorLimit = 4 * palette.size();
  const int gap = record[kSecondError] - record[kBestError];
  int slot = 0;
  // Candidates about equally near alternate by parity: an even position takes the one with the
  // higher palette index, an odd position the lower one.
  if (!(static_cast<double>(gap) > 0.67 * record[kSecondError])) {
    const auto parity = static_cast<std::uint32_t>(position);
    slot = static_cast<int>(record[kBestIndex] > record[kSecondIndex] ? parity & 1u
                                                                      : (parity + 1u) & 1u);
  }
  if (record[kBestError + slot] < errorLimit) return record[kBestIndex + slot];
  return NearestColorIndex(palette, pixel, position);
}

std::uint16_t PnnQuantizer::DitherColorIndex(std::span<const Color> palette, std::uint32_t pixel,
                                             std::int32_t position) {
  return DitherEnabled ? NearestColorIndex(palette, pixel, position)
                       : ClosestColorIndex(palette, pixel, position);
}

}  // namespace quantizer
