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

  // GetIndex of every colour (alpha plays no part), index i for colour i; indices holds at
  // least as many as colors. Faster than one call per colour on long runs.
  void GetIndices(std::span<const platform::Color> colors, std::span<std::uint8_t> indices);

  // Whether the cache holds an answer worked out by a search. Colours of the palette itself
  // never are: their index is known from the start.
  bool HasCachedAnswer(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const;

 private:
  static std::uint32_t Key(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue;
  }
  // The same key: red, green and blue lie in those bits of an ARGB value.
  static std::uint32_t Key(platform::Color color) { return color & 0x00FFFFFF; }
  bool IsKnown(std::uint32_t key) const { return (known_[key >> 6] >> (key & 63)) & 1; }
  void Remember(std::uint32_t key, std::uint8_t index);

  // Finds the answer among the candidates of the colour's cell and caches it.
  std::uint8_t FindNearest(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                           std::uint32_t key);

  // The RGB cube is cut into cubic cells, 16 values a side (the top 4 bits of each channel
  // name the cell). A cell's candidates are the entries that can be nearest to some colour in
  // it: those whose least distance to the cell is within the least of the entries' greatest
  // distances to it. Found on the first search in the cell.
  static constexpr int kCellBits = 4;
  static std::uint32_t CellOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    constexpr int drop = 8 - kCellBits;
    return (std::uint32_t{red} >> drop << (2 * kCellBits)) |
           (std::uint32_t{green} >> drop << kCellBits) | (std::uint32_t{blue} >> drop);
  }
  std::span<const std::uint8_t> CandidatesOf(std::uint32_t cell);

  // An entry's colour; the position in the list is its index.
  struct Rgb {
    std::uint8_t red, green, blue;
  };
  struct CandidateRange {
    std::uint32_t first = 0;
    std::uint32_t count = 0;  // every cell has a candidate, so 0 means not found yet
  };

  // The lookup's Palette: the colours searched, in index order.
  std::vector<platform::Color> palette_;
  std::vector<Rgb> colors_;
  // The entries that can win at all: the first of each colour, in index order, since an
  // equal distance goes to the lower index.
  std::vector<std::uint8_t> firstOfColor_;
  std::vector<CandidateRange> cells_;
  // Every found cell's candidates as entry indices, in index order.
  std::vector<std::uint8_t> candidates_;
  // GetIndices' positions of colours not known yet; kept to spare an allocation per call.
  std::vector<std::uint32_t> unknownPositions_;
  // The lookup's Cache, as a direct table over the 24-bit key: a bit per colour that says
  // whether its index is known (known_), and the index itself (answers_). Palette colours hold
  // their first entry's index from the start; every other colour is cached once searched. The
  // index table is left uninitialised, so only the pages that a run uses are ever taken.
  std::vector<std::uint64_t> known_;
  std::unique_ptr<std::uint8_t[]> answers_;
};

}  // namespace core
