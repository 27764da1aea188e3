// A stand-in quantizer for the mapping passes: records every look-up and answers with a chosen
// index.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "quantizer/bitmap_utilities.h"
#include "quantizer/ditherable.h"

namespace quantizer::testing {

struct LookUp {
  std::uint32_t pixel;
  std::int32_t position;
  bool operator==(const LookUp&) const = default;
};

class RecordingDitherable final : public Ditherable {
 public:
  // Answers every look-up with index (by default 0).
  explicit RecordingDitherable(std::function<std::uint16_t(std::uint32_t, std::int32_t)> answer =
                                   [](std::uint32_t, std::int32_t) { return std::uint16_t{0}; })
      : answer_(std::move(answer)) {}

  std::int32_t GetColorIndex(std::uint32_t argb) const override {
    return BitmapUtilities::GetARGBIndex(argb, false, false);
  }
  std::uint16_t DitherColorIndex(std::span<const platform::Color>, std::uint32_t pixel,
                                 std::int32_t position) override {
    lookUps.push_back({pixel, position});
    return answer_(pixel, position);
  }

  std::vector<LookUp> lookUps;

 private:
  std::function<std::uint16_t(std::uint32_t, std::int32_t)> answer_;
};

}  // namespace quantizer::testing
