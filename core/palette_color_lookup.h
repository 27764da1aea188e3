// Finds the palette entry nearest to a colour: the least sum of the absolute differences of
// red, green and blue, the lowest index among equals. Alpha plays no part.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/imaging.h"

namespace core {

class PaletteColorLookup {
 public:
  // Keeps its own copy of the palette. More than 256 colours, or none: ArgumentException,
  // since an index is one byte and must name an entry.
  explicit PaletteColorLookup(std::span<const platform::Color> palette);

  // The answer depends only on the colour and the palette, never on earlier questions.
  std::uint8_t GetIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const std::uint32_t key = Key(red, green, blue);
    if (IsKnown(key)) return answers_[key];
    return FindNearest(red, green, blue, key);
  }

  // Whether the cache holds an answer worked out by a search. Colours of the palette itself
  // never are: their index is known from the start.
  bool HasCachedAnswer(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const;

 private:
  static std::uint32_t Key(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue;
  }
  bool IsKnown(std::uint32_t key) const { return (known_[key >> 6] >> (key & 63)) & 1; }
  void Remember(std::uint32_t key, std::uint8_t index);

  // Searches the whole palette and caches the answer.
  std::uint8_t FindNearest(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint32_t key);

  // An entry of the palette with its index, in the order of the search.
  struct Entry {
    std::uint8_t red, green, blue, index;
  };

  std::vector<platform::Color> palette_;
  // The palette ordered by green, then by index: the search walks outwards from the asked
  // green and stops on a side once the green difference alone exceeds the best distance.
  std::vector<Entry> byGreen_;
  // A direct table over the 24-bit key: a bit per colour that says whether its index is
  // known, and the index itself. Palette colours hold their first entry's index from the
  // start; every other colour is cached once searched. The index table is left
  // uninitialised, so only the pages that a run uses are ever taken.
  std::vector<std::uint64_t> known_;
  std::unique_ptr<std::uint8_t[]> answers_;
};

}  // namespace core
