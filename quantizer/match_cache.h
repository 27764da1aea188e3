// The colour matching's memory of its answers: per pixel value the decision of the
// two-candidate search and the index of the full search, side by side in one small slot. A
// cached answer is never replaced or forgotten until Clear: the first answer made for a value
// serves every later look-up of it.
//
// Indices are kept in one byte while they fit, which is every run with a palette of up to 256
// entries; the first index above 255 moves every entry to a table of two-byte indices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "quantizer/pixel_cache.h"

namespace quantizer {

class MatchCache {
 public:
  // The two-candidate search's decision for one pixel value: the candidate that an even and an
  // odd position take, and whether its error is below the limit (else the full search decides).
  struct Candidates {
    std::uint16_t atEven = 0;
    std::uint16_t atOdd = 0;
    bool evenNear = false;
    bool oddNear = false;
    friend bool operator==(const Candidates&, const Candidates&) = default;
  };
  struct Answers {
    std::optional<Candidates> candidates;
    std::optional<std::uint16_t> nearest;
  };

  // Nothing to do: the segments size themselves by the values met.
  void Reserve(std::size_t /*count*/) {}

  Answers Find(std::uint32_t pixel) const {
    return wide_ ? Unpack(wideTable_.Find(pixel)) : Unpack(narrowTable_.Find(pixel));
  }
  void StoreCandidates(std::uint32_t pixel, const Candidates& candidates) {
    Answers answers = Find(pixel);
    if (!answers.candidates) ++recordCount_;
    answers.candidates = candidates;
    Store(pixel, answers);
  }
  void StoreNearest(std::uint32_t pixel, std::uint16_t index) {
    Answers answers = Find(pixel);
    if (!answers.nearest) ++nearestCount_;
    answers.nearest = index;
    Store(pixel, answers);
  }

  std::size_t RecordCount() const { return recordCount_; }
  std::size_t NearestCount() const { return nearestCount_; }

  // Forgets every answer and gives the memory back.
  void Clear() {
    narrowTable_.clear();
    wideTable_.clear();
    wide_ = false;
    recordCount_ = nearestCount_ = 0;
  }

 private:
  enum Flag : std::uint8_t {
    kHasCandidates = 1,
    kHasNearest = 2,
    kEvenNear = 4,
    kOddNear = 8,
  };
  // No flag set marks a free slot.
  template <typename Index>
  struct Packed {
    Index atEven;
    Index atOdd;
    Index nearest;
    std::uint8_t flags;
    friend bool operator==(const Packed&, const Packed&) = default;
  };

  template <typename Index>
  static Answers Unpack(const Packed<Index>* packed) {
    Answers answers;
    if (packed == nullptr) return answers;
    if (packed->flags & kHasCandidates)
      answers.candidates = Candidates{packed->atEven, packed->atOdd,
                                      (packed->flags & kEvenNear) != 0,
                                      (packed->flags & kOddNear) != 0};
    if (packed->flags & kHasNearest) answers.nearest = packed->nearest;
    return answers;
  }
  template <typename Index>
  static Packed<Index> Pack(const Answers& answers) {
    Packed<Index> packed{};
    if (answers.candidates) {
      packed.atEven = static_cast<Index>(answers.candidates->atEven);
      packed.atOdd = static_cast<Index>(answers.candidates->atOdd);
      packed.flags |= kHasCandidates | (answers.candidates->evenNear ? kEvenNear : 0) |
                      (answers.candidates->oddNear ? kOddNear : 0);
    }
    if (answers.nearest) {
      packed.nearest = static_cast<Index>(*answers.nearest);
      packed.flags |= kHasNearest;
    }
    return packed;
  }

  static bool FitsOneByte(const Answers& answers) {
    return (!answers.candidates ||
            (answers.candidates->atEven <= 255 && answers.candidates->atOdd <= 255)) &&
           (!answers.nearest || *answers.nearest <= 255);
  }

  void Store(std::uint32_t pixel, const Answers& answers) {
    if (!wide_ && !FitsOneByte(answers)) Widen();
    if (wide_)
      wideTable_.Store(pixel, Pack<std::uint16_t>(answers));
    else
      narrowTable_.Store(pixel, Pack<std::uint8_t>(answers));
  }

  void Widen() {
    narrowTable_.ForEach([this](std::uint32_t pixel, const Packed<std::uint8_t>& packed) {
      wideTable_.Store(pixel, Pack<std::uint16_t>(Unpack(&packed)));
    });
    narrowTable_.clear();
    wide_ = true;
  }

  PixelCache<Packed<std::uint8_t>> narrowTable_;
  PixelCache<Packed<std::uint16_t>> wideTable_;
  bool wide_ = false;
  std::size_t recordCount_ = 0;
  std::size_t nearestCount_ = 0;
};

}  // namespace quantizer
