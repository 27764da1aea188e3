#include "core/palette_color_lookup.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/model.h"
#include "platform/errors.h"

namespace core {
namespace {

constexpr std::size_t kKeyCount = std::size_t{1} << 24;

std::vector<platform::Color> CheckedCopy(std::span<const platform::Color> palette) {
  if (palette.empty() || palette.size() > CMerlinPalette::EntryCount)
    throw platform::ArgumentException("A palette for colour lookup holds 1 to 256 colours, not " +
                                      std::to_string(palette.size()) + ".");
  return {palette.begin(), palette.end()};
}

constexpr int kAboveAnyDistance = 766;  // 3 * 255 + 1

bool SameRgb(platform::Color a, platform::Color b) { return ((a ^ b) & 0x00FFFFFF) == 0; }

// The values of one channel that a cell spans, both ends included.
struct Bounds {
  int low, high;

  int Nearest(int value) const {
    return value < low ? low - value : value > high ? value - high : 0;
  }
  int Farthest(int value) const { return std::max(std::abs(value - low), std::abs(value - high)); }
};

}  // namespace

PaletteColorLookup::PaletteColorLookup(std::span<const platform::Color> palette)
    : palette_(CheckedCopy(palette)),
      cells_(std::size_t{1} << (3 * kCellBits)),
      known_(kKeyCount / 64),
      answers_(std::make_unique_for_overwrite<std::uint8_t[]>(kKeyCount)) {
  // An exact match is the first entry of that colour: later entries of it are passed over.
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    const platform::Color entry = palette_[i];
    colors_.push_back({platform::RedOf(entry), platform::GreenOf(entry), platform::BlueOf(entry)});
    const std::uint32_t key = Key(colors_[i].red, colors_[i].green, colors_[i].blue);
    if (IsKnown(key)) continue;
    Remember(key, static_cast<std::uint8_t>(i));
    firstOfColor_.push_back(static_cast<std::uint8_t>(i));
  }
}

bool PaletteColorLookup::HasCachedAnswer(std::uint8_t red, std::uint8_t green,
                                         std::uint8_t blue) const {
  const platform::Color color = platform::MakeArgb(0, red, green, blue);
  const bool inPalette = std::any_of(palette_.begin(), palette_.end(),
                                     [&](platform::Color entry) { return SameRgb(entry, color); });
  return !inPalette && IsKnown(Key(red, green, blue));
}

void PaletteColorLookup::Remember(std::uint32_t key, std::uint8_t index) {
  known_[key >> 6] |= std::uint64_t{1} << (key & 63);
  answers_[key] = index;
}

void PaletteColorLookup::GetIndices(std::span<const platform::Color> colors,
                                    std::span<std::uint8_t> indices) {
  // In three passes, so that no test waits for the one before: with a branch per colour on
  // whether its answer is known, every wrongly guessed branch would wait for its cache line.
  unknownPositions_.resize(std::max(unknownPositions_.size(), colors.size()));
  std::size_t unknownCount = 0;
  for (std::size_t i = 0; i < colors.size(); ++i) {
    unknownPositions_[unknownCount] = static_cast<std::uint32_t>(i);
    unknownCount += IsKnown(Key(colors[i])) ? 0 : 1;
  }
  // A colour met twice in the batch is searched once.
  for (std::size_t u = 0; u < unknownCount; ++u) {
    const platform::Color color = colors[unknownPositions_[u]];
    if (!IsKnown(Key(color)))
      FindNearest(platform::RedOf(color), platform::GreenOf(color), platform::BlueOf(color),
                  Key(color));
  }
  for (std::size_t i = 0; i < colors.size(); ++i) indices[i] = answers_[Key(colors[i])];
}

std::uint8_t PaletteColorLookup::FindNearest(std::uint8_t red, std::uint8_t green,
                                             std::uint8_t blue, std::uint32_t key) {
  // The candidates hold every entry at the least distance, so the first of them in index
  // order is the answer that a scan of the whole palette gives.
  int bestDistance = kAboveAnyDistance;
  std::uint8_t bestIndex = 0;
  for (const std::uint8_t index : CandidatesOf(CellOf(red, green, blue))) {
    const Rgb entry = colors_[index];
    const int distance =
        std::abs(entry.red - red) + std::abs(entry.green - green) + std::abs(entry.blue - blue);
    if (distance < bestDistance) {
      bestDistance = distance;
      bestIndex = index;
    }
  }
  Remember(key, bestIndex);
  return bestIndex;
}

std::span<const std::uint8_t> PaletteColorLookup::CandidatesOf(std::uint32_t cell) {
  CandidateRange& range = cells_[cell];
  if (range.count == 0) {
    const auto bounds = [&](int shift) {
      constexpr int kSide = 1 << (8 - kCellBits);
      const int low = static_cast<int>((cell >> shift) & ((1u << kCellBits) - 1)) * kSide;
      return Bounds{low, low + kSide - 1};
    };
    const Bounds red = bounds(2 * kCellBits), green = bounds(kCellBits), blue = bounds(0);
    // No colour of the cell is farther from its nearest entry than this.
    int reach = kAboveAnyDistance;
    for (const std::uint8_t index : firstOfColor_) {
      const Rgb entry = colors_[index];
      reach = std::min(
          reach, red.Farthest(entry.red) + green.Farthest(entry.green) + blue.Farthest(entry.blue));
    }
    range.first = static_cast<std::uint32_t>(candidates_.size());
    for (const std::uint8_t index : firstOfColor_) {
      const Rgb entry = colors_[index];
      if (red.Nearest(entry.red) + green.Nearest(entry.green) + blue.Nearest(entry.blue) <= reach)
        candidates_.push_back(index);
    }
    range.count = static_cast<std::uint32_t>(candidates_.size()) - range.first;
  }
  return {candidates_.data() + range.first, range.count};
}

}  // namespace core
