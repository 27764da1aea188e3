/*
 * Copies the linked list of live bins into parallel arrays, one slot per bin in list order, and
 * keeps a range of means and a smallest count for each block of slots. Changing or removing a bin
 * goes through its slot number and recomputes only that block's bounds. Removed slots stay as gaps
 * until they outnumber the live ones; then the arrays are compacted and slot numbers change.
 */
#include "quantizer/live_bins.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "quantizer/checked_index.h"

namespace quantizer {

using Pnnbin = PnnQuantizer::Pnnbin;

LiveBins::LiveBins(std::span<const Pnnbin> bins, int first) : slotOf_(bins.size(), -1) {
  for (int p = first;; p = At(bins, p).Next) {
    const Pnnbin& bin = At(bins, p);
    positions_.push_back(0);
    counts_.push_back(0);
    alphas_.push_back(0);
    reds_.push_back(0);
    greens_.push_back(0);
    blues_.push_back(0);
    Set(Slots() - 1, p, bin);
    slotOf_[static_cast<std::size_t>(p)] = Slots() - 1;
    // A list longer than the table can only be a cycle.
    if (bin.Next == 0 || positions_.size() >= bins.size()) break;
  }
  // Rounds up so that a partly filled last block counts: 33 slots give 64 / 32 = 2 blocks.
  blocks_.resize(static_cast<std::size_t>((Slots() + kBlockSize - 1) / kBlockSize));
  for (int block = 0; block < static_cast<int>(blocks_.size()); ++block) ComputeBounds(block);
}

void LiveBins::Set(int slot, int position, const Pnnbin& bin) {
  const auto s = static_cast<std::size_t>(slot);
  positions_[s] = position;
  counts_[s] = bin.Count;
  alphas_[s] = bin.Alpha;
  reds_[s] = bin.Red;
  greens_[s] = bin.Green;
  blues_[s] = bin.Blue;
  // One bad value clears the flag for the object's lifetime, even if the bin is later updated or
  // removed.
  for (const float v : {bin.Alpha, bin.Red, bin.Green, bin.Blue, bin.Count})
    if (!std::isfinite(v)) boundsHold_ = false;
  if (!(bin.Count > 0)) boundsHold_ = false;
}

void LiveBins::Update(int position, const Pnnbin& bin) {
  const int slot = SlotOf(position);
  Set(slot, position, bin);
  ComputeBounds(slot / kBlockSize);
}

// The position must be live, since a removed one has slot -1. With 10 slots the fifth removal
// leaves the gaps (5 > 5 fails) and the sixth closes up (6 > 4), so slot numbers held across a
// call may go stale.
void LiveBins::Remove(int position) {
  const int slot = SlotOf(position);
  positions_[static_cast<std::size_t>(slot)] = -1;
  slotOf_[static_cast<std::size_t>(position)] = -1;
  ComputeBounds(slot / kBlockSize);
  ++removed_;
  if (removed_ > Slots() - removed_) CloseUp();
}

void LiveBins::ComputeBounds(int block) {
  Bounds bounds{};
  const int end = std::min(Slots(), (block + 1) * kBlockSize);
  for (int slot = block * kBlockSize; slot < end; ++slot) {
    const auto s = static_cast<std::size_t>(slot);
    if (positions_[s] < 0) continue;
    // The first live bin seeds the ranges; starting from the zeros would pull every minimum down
    // to 0.
    if (!bounds.any) {
      bounds = {alphas_[s], alphas_[s], reds_[s], reds_[s], greens_[s], greens_[s],
                blues_[s],  blues_[s],  counts_[s], true};
      continue;
    }
    bounds.minAlpha = std::min(bounds.minAlpha, alphas_[s]);
    bounds.maxAlpha = std::max(bounds.maxAlpha, alphas_[s]);
    bounds.minRed = std::min(bounds.minRed, reds_[s]);
    bounds.maxRed = std::max(bounds.maxRed, reds_[s]);
    bounds.minGreen = std::min(bounds.minGreen, greens_[s]);
    bounds.maxGreen = std::max(bounds.maxGreen, greens_[s]);
    bounds.minBlue = std::min(bounds.minBlue, blues_[s]);
    bounds.maxBlue = std::max(bounds.maxBlue, blues_[s]);
    bounds.minCount = std::min(bounds.minCount, counts_[s]);
  }
  blocks_[static_cast<std::size_t>(block)] = bounds;
}

void LiveBins::CloseUp() {
  std::size_t kept = 0;
  for (std::size_t s = 0; s < positions_.size(); ++s) {
    if (positions_[s] < 0) continue;
    // Copying forward in place is sound because kept never passes s, and it preserves list order.
    positions_[kept] = positions_[s];
    counts_[kept] = counts_[s];
    alphas_[kept] = alphas_[s];
    reds_[kept] = reds_[s];
    greens_[kept] = greens_[s];
    blues_[kept] = blues_[s];
    slotOf_[static_cast<std::size_t>(positions_[kept])] = static_cast<std::int32_t>(kept);
    ++kept;
  }
  for (auto* fields : {&counts_, &alphas_, &reds_, &greens_, &blues_}) fields->resize(kept);
  positions_.resize(kept);
  removed_ = 0;
  blocks_.resize((kept + kBlockSize - 1) / kBlockSize);
  for (int block = 0; block < static_cast<int>(blocks_.size()); ++block) ComputeBounds(block);
}

}  // namespace quantizer
