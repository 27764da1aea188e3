// The colour matching's memory of its answers: per pixel value the candidate record of the
// two-candidate search and the index of the full search, side by side in one slot, so that a
// far result of the first search finds the second one's answer in the same cache line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "quantizer/pixel_cache.h"

namespace quantizer {

class MatchCache {
 public:
  // Best index, second index, best error, second error.
  using Record = std::array<std::uint16_t, 4>;

  // Makes room for count distinct pixel values without growing.
  void Reserve(std::size_t count) { answers_.Reserve(count); }

  const std::uint16_t* FindNearest(std::uint32_t pixel) const {
    const Answers* answers = answers_.Find(pixel);
    return answers != nullptr && answers->hasNearest ? &answers->nearest : nullptr;
  }
  void StoreNearest(std::uint32_t pixel, std::uint16_t index) {
    Answers& answers = answers_[pixel];
    if (!answers.hasNearest) ++nearestCount_;
    answers.hasNearest = true;
    answers.nearest = index;
  }

  // The record stored for pixel, made all zero when there was none; isNew tells which.
  Record& TryEmplaceRecord(std::uint32_t pixel, bool& isNew) {
    Answers& answers = answers_[pixel];
    isNew = !answers.hasRecord;
    if (isNew) ++recordCount_;
    answers.hasRecord = true;
    return answers.record;
  }
  Record& RecordOf(std::uint32_t pixel) {
    bool isNew = false;
    return TryEmplaceRecord(pixel, isNew);
  }
  bool HasRecord(std::uint32_t pixel) const {
    const Answers* answers = answers_.Find(pixel);
    return answers != nullptr && answers->hasRecord;
  }

  std::size_t RecordCount() const { return recordCount_; }
  std::size_t NearestCount() const { return nearestCount_; }

  // Forgets every answer and gives the memory back.
  void Clear() {
    answers_.clear();
    recordCount_ = nearestCount_ = 0;
  }

 private:
  struct Answers {
    Record record;
    std::uint16_t nearest;
    bool hasRecord;
    bool hasNearest;
  };
  static_assert(sizeof(Answers) == 12, "a slot with its key fills 16 bytes");

  PixelCache<Answers> answers_;
  std::size_t recordCount_ = 0;
  std::size_t nearestCount_ = 0;
};

}  // namespace quantizer
