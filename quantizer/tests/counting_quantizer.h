// A quantizer that counts the look-ups of its mapping passes and otherwise answers as its own.
#pragma once

#include <cstdint>
#include <span>

#include "quantizer/pnn_quantizer.h"

namespace quantizer::testing {

class CountingQuantizer : public PnnQuantizer {
 public:
  std::uint16_t DitherColorIndex(std::span<const platform::Color> palette, std::uint32_t pixel,
                                 std::int32_t position) override {
    ++lookUps;
    return PnnQuantizer::DitherColorIndex(palette, pixel, position);
  }
  int lookUps = 0;
};

}  // namespace quantizer::testing
