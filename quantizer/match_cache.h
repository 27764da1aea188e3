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
  enum Flag : std::uint8_t {
    kHasCandidates = 1,
    kHasNearest = 2,
    kEvenNear = 4,
    kOddNear = 8,
  };
  // The answers for one pixel value as a slot holds them; no flag set marks a free slot. The
  // slot merges the quantizer's two caches: atEven, atOdd and the flags kHasCandidates,
  // kEvenNear and kOddNear are its ClosestCache entry (the two-candidate search's decision,
  // Answers::candidates), nearest and kHasNearest its NearestCache entry (the full search's
  // answer, Answers::nearest).
  template <typename Index>
  struct Packed {
    Index atEven;
    Index atOdd;
    Index nearest;
    std::uint8_t flags;
    friend bool operator==(const Packed&, const Packed&) = default;
  };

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

  // What is known of one pixel value. Small enough to come back in a register.
  class Answers {
   public:
    std::optional<Candidates> candidates() const {
      if (!(packed_.flags & kHasCandidates)) return std::nullopt;
      return Candidates{packed_.atEven, packed_.atOdd, (packed_.flags & kEvenNear) != 0,
                        (packed_.flags & kOddNear) != 0};
    }
    std::optional<std::uint16_t> nearest() const {
      if (!(packed_.flags & kHasNearest)) return std::nullopt;
      return packed_.nearest;
    }

   private:
    friend class MatchCache;
    Packed<std::uint16_t> packed_{};
  };

  Answers Find(std::uint32_t pixel) const {
    Answers answers;
    if (wide_) {
      if (const Packed<std::uint16_t>* packed = wideTable_.Find(pixel)) answers.packed_ = *packed;
    } else if (const Packed<std::uint8_t>* packed = narrowTable_.Find(pixel)) {
      answers.packed_ = Convert<std::uint16_t>(*packed);
    }
    return answers;
  }
  void StoreCandidates(std::uint32_t pixel, const Candidates& candidates) {
    if (!wide_ && (candidates.atEven > 255 || candidates.atOdd > 255)) Widen();
    Update(pixel, [&](auto& packed) {
      using Index = decltype(packed.atEven);
      if (!(packed.flags & kHasCandidates)) ++recordCount_;
      packed.atEven = static_cast<Index>(candidates.atEven);
      packed.atOdd = static_cast<Index>(candidates.atOdd);
      packed.flags = static_cast<std::uint8_t>((packed.flags & kHasNearest) | kHasCandidates |
                                               (candidates.evenNear ? kEvenNear : 0) |
                                               (candidates.oddNear ? kOddNear : 0));
    });
  }
  void StoreNearest(std::uint32_t pixel, std::uint16_t index) {
    if (!wide_ && index > 255) Widen();
    Update(pixel, [&](auto& packed) {
      if (!(packed.flags & kHasNearest)) ++nearestCount_;
      packed.nearest = static_cast<decltype(packed.nearest)>(index);
      packed.flags |= kHasNearest;
    });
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
  template <typename To, typename From>
  static Packed<To> Convert(const Packed<From>& packed) {
    return {static_cast<To>(packed.atEven), static_cast<To>(packed.atOdd),
            static_cast<To>(packed.nearest), packed.flags};
  }

  // Every answer fits the narrow table until the first index above 255 is stored.
  template <typename Change>
  void Update(std::uint32_t pixel, Change change) {
    if (wide_)
      wideTable_.Update(pixel, change);
    else
      narrowTable_.Update(pixel, change);
  }

  void Widen() {
    narrowTable_.ForEach([this](std::uint32_t pixel, const Packed<std::uint8_t>& packed) {
      wideTable_.Store(pixel, Convert<std::uint16_t>(packed));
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
