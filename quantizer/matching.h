// What the colour matching (matching.cpp) can answer, for the stages that foresee its answers
// instead of asking. The look-ups themselves are the quantizer's NearestColorIndex,
// ClosestColorIndex and DitherColorIndex.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/imaging.h"
#include "quantizer/palette_only.h"

namespace quantizer {

class PnnQuantizer;

// Gathers into entries what quantizer.DitherColorIndex can answer for pixel at position, now or
// after any other look-ups: the cached answers, and for what is not cached, those of both weight
// sets that the positions asking first can have. Asks nothing of the cache beyond reading it.
void CollectAnswers(PnnQuantizer& quantizer, std::span<const platform::Color> palette,
                    std::uint32_t pixel, std::int32_t position, PossibleEntries& entries);

// The one answer that CollectAnswers finds, or nothing when there are more.
std::optional<std::uint16_t> SettledColorIndex(PnnQuantizer& quantizer,
                                               std::span<const platform::Color> palette,
                                               std::uint32_t pixel, std::int32_t position);

}  // namespace quantizer
