// The transparent pixel's entry without the image (palette_only.h).
//
// Why the curve's walk can often be skipped. Call the last fully transparent pixel P, its source
// colour c, the queue length L and the queue's weights w_0 .. w_{L-1}.
//
// 1. Every queued error e has |e| <= L - 1 in each component: the empty starting records are 0;
//    an error left as it is is a whole number below L in magnitude; a compressed one is
//    tanh(...) * (L - 1) in single precision, and |tanh| <= 1 while rounding is monotonic, so
//    it stays within L - 1. This holds whatever the pixels before P did.
// 2. So P's running value of each component is c plus the sum of e_i * w_i, in single
//    precision. Exactly, that sum lies within (L - 1) * W of 0, W being the sum of the weights
//    as the single-precision numbers they are (not taken to be 1). The rounding of the L
//    products and L additions adds at most L * 2^-15 for values below 512: below 0.001 for
//    L <= 25. The corrected component, clamped to 0 .. 255 and truncated, is monotonic in the
//    running value, so it lies between the corrected values of c - D and c + D, with
//    D = (L - 1) * W + 0.001 (CorrectedColorsOf).
// 3. P's curve index is DitherColorIndex of its corrected colour k at P's position, unless the
//    palette is small enough for the per-key decisions and k's alpha may exceed 240: then the
//    first pixel with k's key decides, and the walk runs. Otherwise the answer depends only on k,
//    P's position and what the cache holds for k, and a cached answer was made by the first
//    look-up of k with the weights of its position: the luma ones or the own ones. The cache is
//    empty when the quantization starts (else the walk runs), so k's answer is one of those that
//    the two weight sets give for each search (the two-candidate search and, where it hands
//    over, the full search, each with either set). Gathered over every colour that k can be,
//    they are the entries that P's curve index can be (CollectCurveEntries). A source alpha of 0
//    and a short queue keep every reachable alpha at or below the threshold; those colours all
//    stand for the transparent colour in the full search, so two searches answer for them all.
//    Otherwise each colour of the box is searched, stopping once the entries are too many, unless
//    the box holds more colours than the image holds pixels (then the walk is cheaper).
// 4. The blue-noise pass looks P up once more, as its colour moved by the noise relative to its
//    curve entry, at position x + y. For each entry that step 3 allows, the answer is again one
//    that the cache held for the moved colour or that a first look-up makes: SettledColorIndex
//    tries both weight sets (the cache being empty). When every entry of step 3 leads to one and
//    the same answer, that is P's final entry. (A pixel pushed away from its entry by the noise
//    is often clamped to the same colour from every entry: the curve's own choice then does not
//    matter.)
// Wherever a step fails, the curve walks to P as it always did: its look-ups fill the cache as
// in the full mapping, and the walk ends at P when the blue-noise answer is settled there; else
// it runs to the end and the blue-noise pass looks up the pixels that share P's moved colour.
#include "quantizer/palette_only.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "quantizer/blue_noise.h"
#include "quantizer/checked_index.h"
#include "quantizer/ditherable.h"
#include "quantizer/gilbert_curve.h"
#include "quantizer/mapping.h"
#include "quantizer/matching.h"
#include "quantizer/pnn_quantizer.h"

namespace quantizer {

using platform::Color;

namespace {

enum Component { kAlpha, kRed, kGreen, kBlue };

// Bounds the rounding of a queue's single-precision sum (at most 25 * 2^-15).
constexpr double kRoundingMargin = 0.001;

// The corrected component for a running value: clamped to 0 .. 255, the fraction dropped.
int Corrected(double running) {
  return static_cast<int>(std::floor(std::clamp(running, 0.0, 255.0)));
}

// A colour of the reachable box; every component is a corrected one, so it lies in 0 .. 255.
Color ReachableColor(int a, int r, int g, int b) {
  return platform::MakeArgb(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(r),
                            static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b));
}

}  // namespace

ReachableColors CorrectedColorsOf(std::uint32_t pixel, std::span<const float> weights) {
  double weightSum = 0;
  for (const float w : weights) weightSum += std::fabs(static_cast<double>(w));
  const double reach = static_cast<double>(weights.size() - 1) * weightSum + kRoundingMargin;
  const std::array<int, 4> source = {platform::AlphaOf(pixel), platform::RedOf(pixel),
                                     platform::GreenOf(pixel), platform::BlueOf(pixel)};
  ReachableColors colors{};
  for (std::size_t j = 0; j < 4; ++j) {
    colors.low[j] = Corrected(source[j] - reach);
    colors.high[j] = Corrected(source[j] + reach);
  }
  return colors;
}

std::uint16_t BlueNoiseIndexAt(int width, int height, std::span<const std::uint32_t> pixels,
                               std::span<const Color> palette, Ditherable& ditherable,
                               std::span<const std::uint16_t> indices, float strength,
                               std::int64_t position) {
  const std::int64_t count = static_cast<std::int64_t>(width) * height;
  RequireLength(pixels, count);
  RequireLength(indices, count);
  At(indices, position);  // the position must lie in the image
  const auto movedAt = [&](std::size_t k, int x, int y) {
    return BlueNoise::MovedColor(x, y, pixels[k], At(palette, indices[k]), strength);
  };
  const auto target = static_cast<std::size_t>(position);
  const std::uint32_t wanted =
      movedAt(target, static_cast<int>(position % width), static_cast<int>(position / width));

  // The target itself is the last pixel looked up, so its own look-up gives the answer.
  std::uint16_t index = 0;
  int x = 0;
  int y = 0;
  for (std::size_t k = 0; k <= target; ++k) {
    if (movedAt(k, x, y) == wanted) index = ditherable.DitherColorIndex(palette, wanted, x + y);
    if (++x == width) {
      x = 0;
      ++y;
    }
  }
  return index;
}

namespace {

// Gathers into entries every entry that the curve can give the pixel at position, whatever the
// pixels before it did; false when that cannot be shown cheaply or the entries are too many.
// searched tells whether colours that are not transparent had to be searched.
bool CollectCurveEntries(PnnQuantizer& quantizer, std::span<const std::uint32_t> pixels,
                         std::span<const Color> palette, std::int64_t position,
                         PossibleEntries& entries, bool& searched) {
  searched = false;
  if (quantizer.Cache.RecordCount() != 0 || quantizer.Cache.NearestCount() != 0) return false;
  const auto curvePosition = static_cast<std::int32_t>(position);
  const ReachableColors reach =
      CorrectedColorsOf(At(pixels, position), GilbertCurve::QueueWeights(quantizer.Proportion));
  if (GilbertCurve::DecidesByKey(palette.size(), reach.high[kAlpha])) return false;

  // Every transparent colour is searched as the transparent colour: one stands for all.
  if (reach.low[kAlpha] <= quantizer.AlphaThreshold)
    CollectAnswers(
        quantizer, palette,
        ReachableColor(reach.low[kAlpha], reach.low[kRed], reach.low[kGreen], reach.low[kBlue]),
        curvePosition, entries);
  const int firstVisible = std::max(reach.low[kAlpha], quantizer.AlphaThreshold + 1);
  if (firstVisible > reach.high[kAlpha]) return !entries.Overflowed();

  std::int64_t colors = reach.high[kAlpha] - firstVisible + 1;
  for (const int j : {kRed, kGreen, kBlue}) colors *= reach.high[j] - reach.low[j] + 1;
  if (colors > static_cast<std::int64_t>(pixels.size())) return false;
  searched = true;
  for (int r = reach.low[kRed]; r <= reach.high[kRed]; ++r)
    for (int g = reach.low[kGreen]; g <= reach.high[kGreen]; ++g)
      for (int b = reach.low[kBlue]; b <= reach.high[kBlue]; ++b)
        for (int a = firstVisible; a <= reach.high[kAlpha]; ++a) {
          CollectAnswers(quantizer, palette, ReachableColor(a, r, g, b), curvePosition, entries);
          if (entries.Overflowed()) return false;
        }
  return true;
}

}  // namespace

std::uint16_t MappedIndexAt(PnnQuantizer& quantizer, std::span<const std::uint32_t> pixels,
                            std::span<const Color> palette, int semiTransparentCount, int width,
                            int height, bool dither, std::int64_t position) {
  PrepareMapping(quantizer, pixels, semiTransparentCount, dither);
  const bool blueNoise = RunsBlueNoisePass(palette, dither);
  const int x = static_cast<int>(position % width);
  const int y = static_cast<int>(position / width);
  // The entry is final once the curve's is known: without the blue-noise pass, or when the
  // blue-noise look-up's answer cannot depend on the look-ups still to come.
  const auto finalEntry = [&](std::uint16_t curveEntry) -> std::optional<std::uint16_t> {
    if (!blueNoise) return curveEntry;
    const std::uint32_t moved = BlueNoise::MovedColor(x, y, At(pixels, position),
                                                      At(palette, curveEntry), kBlueNoiseStrength);
    return SettledColorIndex(quantizer, palette, moved, x + y);
  };

  // Whichever entry the curve gives the pixel, the final one is the same.
  PossibleEntries curveEntries;
  bool searched = false;
  if (CollectCurveEntries(quantizer, pixels, palette, position, curveEntries, searched)) {
    std::optional<std::uint16_t> agreed;
    bool agree = true;
    for (const std::uint16_t curveEntry : curveEntries.Entries()) {
      const std::optional<std::uint16_t> entry = finalEntry(curveEntry);
      agree = agree && entry && (!agreed || *agreed == *entry);
      if (!agree) break;
      agreed = entry;
    }
    if (agree && agreed) {
      quantizer.LastPaletteRoute = curveEntries.Entries().size() > 1
                                       ? PaletteOnlyRoute::kSeveralCurveEntries
                                   : searched ? PaletteOnlyRoute::kSearchedReach
                                              : PaletteOnlyRoute::kTransparentReach;
      return *agreed;
    }
  }

  std::optional<std::uint16_t> settled;
  const GilbertCurve::Watch watch{position, [&](std::uint16_t curveEntry) {
                                    settled = finalEntry(curveEntry);
                                    return settled.has_value();
                                  }};
  const std::vector<std::uint16_t> indices =
      GilbertCurve::Dither(width, height, pixels, palette, quantizer, quantizer.Proportion, &watch);
  if (settled) {
    quantizer.LastPaletteRoute = PaletteOnlyRoute::kWalkToPixel;
    return *settled;
  }
  // Otherwise every pixel's curve index: the blue-noise pass moves each pixel relative to it, and
  // the curve's look-ups fix the answers of the colours they meet first.
  quantizer.LastPaletteRoute = PaletteOnlyRoute::kWholeWalk;
  return BlueNoiseIndexAt(width, height, pixels, palette, quantizer, indices, kBlueNoiseStrength,
                          position);
}

}  // namespace quantizer
