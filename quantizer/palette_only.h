// The palette of a quantization without its image. Of the mapping passes only one answer reaches
// the palette: the final entry of the last fully transparent pixel, which becomes the
// transparent colour. This unit finds that entry with as little mapping as can be shown to give
// the same answer as both passes in full; the argument is in palette_only.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/imaging.h"

namespace quantizer {

class Ditherable;
class PnnQuantizer;

// How PnnQuantizer::QuantizePalette found the transparent pixel's entry, from the least mapping
// to the most.
enum class PaletteOnlyRoute : std::uint8_t {
  // No entry to find: no fully transparent pixel, or more than 256 colours.
  kNothingMapped,
  // No pixel walked: every corrected colour that the curve can give the pixel is transparent,
  // they all get the same entry from either weight set, and so does the pixel's blue-noise
  // look-up from that entry.
  kTransparentReach,
  // No pixel walked: as above, with every reachable colour that is not transparent searched.
  kSearchedReach,
  // No pixel walked: the curve can give the pixel one of several entries, and the blue-noise
  // look-up from each gives the same final one.
  kSeveralCurveEntries,
  // The curve walked up to the pixel, where the blue-noise answer was settled.
  kWalkToPixel,
  // The whole curve, then the blue-noise look-ups of the pixels sharing the pixel's moved colour.
  kWholeWalk,
  // Both passes in full, through a subclass's own matching.
  kWholeDither,
};

// A few palette entries without repeats, for the answers that look-ups can give; taking one
// more than it can hold marks it overflowed.
class PossibleEntries {
 public:
  static constexpr std::size_t kCapacity = 8;

  void Add(std::uint16_t entry) {
    for (std::size_t i = 0; i < size_; ++i)
      if (entries_[i] == entry) return;
    if (size_ == kCapacity) {
      overflowed_ = true;
      return;
    }
    entries_[size_++] = entry;
  }
  bool Overflowed() const { return overflowed_; }
  std::span<const std::uint16_t> Entries() const { return {entries_.data(), size_}; }

 private:
  std::array<std::uint16_t, kCapacity> entries_{};
  std::size_t size_ = 0;
  bool overflowed_ = false;
};

// The corrected colours that the curve can give a pixel, whatever errors are queued before it:
// per component (alpha, red, green, blue) the lowest and highest value, both included.
struct ReachableColors {
  std::array<int, 4> low;
  std::array<int, 4> high;
};

// The reachable colours of pixel under a queue with these weights (GilbertCurve::QueueWeights).
ReachableColors CorrectedColorsOf(std::uint32_t pixel, std::span<const float> weights);

// The index that the blue-noise pass gives the pixel at the row-major position, when indices
// holds every pixel's entry from the curve: only the pixels up to it whose moved colour equals its
// own are looked up. That is exact for a ditherable whose answer for a colour depends on nothing
// but the colour, the asking position and the earlier look-ups of that same colour, as the
// quantizer's own matching does.
std::uint16_t BlueNoiseIndexAt(int width, int height, std::span<const std::uint32_t> pixels,
                               std::span<const platform::Color> palette, Ditherable& ditherable,
                               std::span<const std::uint16_t> indices, float strength,
                               std::int64_t position);

// The entry that quantizer.Dither gives the pixel at position, with as little mapping as is sound;
// sets quantizer.LastPaletteRoute. Only for the quantizer's own matching (MatchingIsOwn), whose
// answers it foresees.
std::uint16_t MappedIndexAt(PnnQuantizer& quantizer, std::span<const std::uint32_t> pixels,
                            std::span<const platform::Color> palette, int semiTransparentCount,
                            int width, int height, bool dither, std::int64_t position);

}  // namespace quantizer
