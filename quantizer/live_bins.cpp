/*
 * Copies a linked list of bins into parallel arrays, one slot per bin in list order, and keeps
 * minimum and maximum values over blocks of slots and groups of blocks. Updates and removals find
 * their slot through slotOf_, then refresh just the block and group around it. Removed slots stay
 * behind as holes until they outnumber the live ones, when the arrays are packed and all bounds
 * rebuilt.
 */
#include "quantizer/live_bins.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "quantizer/checked_index.h"

namespace quantizer {

using Pnnbin = PnnQuantizer::Pnnbin;

// At least one bin is taken, so first must be a live position. Next == 0 ends the list.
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
  ComputeAllBounds();
}

void LiveBins::Set(int slot, int position, const Pnnbin& bin) {
  const auto s = static_cast<std::size_t>(slot);
  positions_[s] = position;
  counts_[s] = bin.Count;
  alphas_[s] = bin.Alpha;
  reds_[s] = bin.Red;
  greens_[s] = bin.Green;
  blues_[s] = bin.Blue;
  // One bad value clears the flag for good: nothing sets it back, not even removing that bin.
  for (const float v : {bin.Alpha, bin.Red, bin.Green, bin.Blue, bin.Count})
    if (!std::isfinite(v)) boundsHold_ = false;
  if (!(bin.Count > 0)) boundsHold_ = false;
}

void LiveBins::Update(int position, const Pnnbin& bin) {
  const int slot = SlotOf(position);
  Set(slot, position, bin);
  ComputeBounds(slot / kBlockSize);
}

void LiveBins::Remove(int position) {
  const int slot = SlotOf(position);
  positions_[static_cast<std::size_t>(slot)] = -1;
  slotOf_[static_cast<std::size_t>(position)] = -1;
  // The slot is marked -1 first, so that the recomputed bounds leave it out.
  ComputeBounds(slot / kBlockSize);
  ++removed_;
  // With 10 slots, the fifth removal leaves 5 against 5 and the sixth, 6 against 4, packs them.
  if (removed_ > Slots() - removed_) CloseUp();
}

namespace {

// Widens bounds to hold other as well.
void Include(LiveBins::Bounds& bounds, const LiveBins::Bounds& other) {
  // An empty range holds zeros, which would wrongly pull the minimum down if merged.
  if (!other.any) return;
  if (!bounds.any) {
    bounds = other;
    return;
  }
  bounds.minAlpha = std::min(bounds.minAlpha, other.minAlpha);
  bounds.maxAlpha = std::max(bounds.maxAlpha, other.maxAlpha);
  bounds.minRed = std::min(bounds.minRed, other.minRed);
  bounds.maxRed = std::max(bounds.maxRed, other.maxRed);
  bounds.minGreen = std::min(bounds.minGreen, other.minGreen);
  bounds.maxGreen = std::max(bounds.maxGreen, other.maxGreen);
  bounds.minBlue = std::min(bounds.minBlue, other.minBlue);
  bounds.maxBlue = std::max(bounds.maxBlue, other.maxBlue);
  bounds.minCount = std::min(bounds.minCount, other.minCount);
}

}  // namespace

void LiveBins::ComputeBounds(int block) {
  Bounds bounds{};
  const int end = std::min(Slots(), (block + 1) * kBlockSize);
  for (int slot = block * kBlockSize; slot < end; ++slot) {
    const auto s = static_cast<std::size_t>(slot);
    if (positions_[s] < 0) continue;
    Include(bounds, {alphas_[s], alphas_[s], reds_[s], reds_[s], greens_[s], greens_[s], blues_[s],
                     blues_[s], counts_[s], true});
  }
  blocks_[static_cast<std::size_t>(block)] = bounds;

  const int group = block / kBlocksPerGroup;
  // Built afresh from its blocks, since a removal or update can narrow the range.
  Bounds groupBounds{};
  const int lastBlock = std::min(static_cast<int>(blocks_.size()), (group + 1) * kBlocksPerGroup);
  for (int each = group * kBlocksPerGroup; each < lastBlock; ++each)
    Include(groupBounds, blocks_[static_cast<std::size_t>(each)]);
  groups_[static_cast<std::size_t>(group)] = groupBounds;
}

void LiveBins::CloseUp() {
  std::size_t kept = 0;
  for (std::size_t s = 0; s < positions_.size(); ++s) {
    if (positions_[s] < 0) continue;
    // kept never passes s, so no slot is overwritten before it has been read.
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
  ComputeAllBounds();
}

void LiveBins::ComputeAllBounds() {
  // Rounded up for a partly filled last block: 33 slots give 2 blocks and 1 group.
  blocks_.resize(static_cast<std::size_t>((Slots() + kBlockSize - 1) / kBlockSize));
  groups_.resize(static_cast<std::size_t>((Slots() + kGroupSize - 1) / kGroupSize));
  // A group may take in outdated bounds of later blocks at first; the call for its last block puts
  // it right.
  for (int block = 0; block < static_cast<int>(blocks_.size()); ++block) ComputeBounds(block);
}

}  // namespace quantizer
