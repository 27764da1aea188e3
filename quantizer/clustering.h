// The bin record of the pairwise-nearest-neighbour clustering.
#pragma once

#include <cstdint>

#include "quantizer/pnn_quantizer.h"

namespace quantizer {

// Positions index the compacted bin table (occupied bins in ascending colour-key order).
struct PnnQuantizer::Pnnbin {
  // Sums of the components while counting, means afterwards.
  float Alpha = 0;
  float Red = 0;
  float Green = 0;
  float Blue = 0;
  // Pixel count, then its weight through the QuanFn, then the sum over merged bins.
  float Count = 0;
  // Cheapest later partner; 0 when no live bin follows.
  std::int32_t Nearest = 0;
  // Live list links; Next is 0 for the last live bin.
  std::int32_t Next = 0;
  std::int32_t Previous = 0;
  // Merges done when this bin's partner was last searched.
  std::int32_t SearchStamp = 0;
  // Merges done right after the last merge into this bin; MergedAway once merged into another.
  std::int32_t MergeStamp = 0;
  // Cost of merging with Nearest.
  float Error = 0;

  static constexpr std::int32_t MergedAway = 0xFFFF;
};

}  // namespace quantizer
