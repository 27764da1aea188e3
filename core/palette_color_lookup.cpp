#include "core/palette_color_lookup.h"

#include <algorithm>
#include <iterator>
#include <cstdlib>
#include <string>

#include "platform/errors.h"

namespace core {
namespace {

constexpr std::size_t kKeyCount = std::size_t{1} << 24;
constexpr std::size_t kMaxPaletteSize = 256;

std::vector<platform::Color> CheckedCopy(std::span<const platform::Color> palette) {
  if (palette.empty() || palette.size() > kMaxPaletteSize)
    throw platform::ArgumentException("A palette for colour lookup holds 1 to 256 colours, not " +
                                      std::to_string(palette.size()) + ".");
  return {palette.begin(), palette.end()};
}

bool SameRgb(platform::Color a, platform::Color b) { return ((a ^ b) & 0x00FFFFFF) == 0; }

}  // namespace

PaletteColorLookup::PaletteColorLookup(std::span<const platform::Color> palette)
    : palette_(CheckedCopy(palette)),
      known_(kKeyCount / 64),
      answers_(std::make_unique_for_overwrite<std::uint8_t[]>(kKeyCount)) {
  // An exact match is the first entry of that colour: later entries of it are passed over.
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    const platform::Color entry = palette_[i];
    const std::uint32_t key = Key(platform::RedOf(entry), platform::GreenOf(entry), platform::BlueOf(entry));
    if (!IsKnown(key)) Remember(key, static_cast<std::uint8_t>(i));
    byGreen_.push_back({platform::RedOf(entry), platform::GreenOf(entry), platform::BlueOf(entry),
                        static_cast<std::uint8_t>(i)});
  }
  std::stable_sort(byGreen_.begin(), byGreen_.end(),
                   [](const Entry& a, const Entry& b) { return a.green < b.green; });
}

bool PaletteColorLookup::HasCachedAnswer(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
  const platform::Color color = platform::MakeArgb(0, red, green, blue);
  const bool inPalette = std::any_of(palette_.begin(), palette_.end(),
                                     [&](platform::Color entry) { return SameRgb(entry, color); });
  return !inPalette && IsKnown(Key(red, green, blue));
}

void PaletteColorLookup::Remember(std::uint32_t key, std::uint8_t index) {
  known_[key >> 6] |= std::uint64_t{1} << (key & 63);
  answers_[key] = index;
}

std::uint8_t PaletteColorLookup::FindNearest(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                             std::uint32_t key) {
  // The answer is the lowest index among the least distances, as a scan in index order finds
  // it. Entries whose green difference alone is above the best distance cannot be nearer.
  int bestDistance = 766;  // above the largest distance, 3 * 255
  std::uint8_t bestIndex = 0;
  const auto consider = [&](const Entry& entry) {
    const int distance = std::abs(entry.red - red) + std::abs(entry.green - green) + std::abs(entry.blue - blue);
    if (distance < bestDistance || (distance == bestDistance && entry.index < bestIndex)) {
      bestDistance = distance;
      bestIndex = entry.index;
    }
  };
  const auto firstAbove = std::upper_bound(byGreen_.begin(), byGreen_.end(), green,
                                           [](std::uint8_t g, const Entry& entry) { return g < entry.green; });
  auto up = firstAbove;
  auto down = firstAbove;
  while (up != byGreen_.end() || down != byGreen_.begin()) {
    if (up != byGreen_.end()) {
      if (up->green - green > bestDistance)
        up = byGreen_.end();
      else
        consider(*up++);
    }
    if (down != byGreen_.begin()) {
      if (green - std::prev(down)->green > bestDistance)
        down = byGreen_.begin();
      else
        consider(*--down);
    }
  }
  Remember(key, bestIndex);
  return bestIndex;
}

}  // namespace core
