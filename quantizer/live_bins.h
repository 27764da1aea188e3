// The live bins of the clustering laid out for the partner search: the fields it reads as arrays
// in position order, in blocks that know the range of their means and their smallest count, so
// that a whole block too far from a bin can be passed over at once, and in groups of blocks
// that know the same of all their blocks, to pass over many blocks at once.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quantizer/clustering.h"

namespace quantizer {

class LiveBins {
 public:
  static constexpr int kBlockSize = 32;
  static constexpr int kBlocksPerGroup = 32;
  static constexpr int kGroupSize = kBlockSize * kBlocksPerGroup;

  // What every live bin of one block lies within.
  struct Bounds {
    float minAlpha, maxAlpha;
    float minRed, maxRed;
    float minGreen, maxGreen;
    float minBlue, maxBlue;
    float minCount;
    // False for a block without a live bin.
    bool any;
  };

  // The bins of the live list from position first on, following Next to its end.
  LiveBins(std::span<const PnnQuantizer::Pnnbin> bins, int first);

  // The slot of a live bin; bins after it in the list are in the slots after it.
  int SlotOf(int position) const { return slotOf_[static_cast<std::size_t>(position)]; }
  // Takes over the new means and count of a live bin.
  void Update(int position, const PnnQuantizer::Pnnbin& bin);
  // Takes a bin out; its slot stays, with position -1, until the arrays are next closed up.
  void Remove(int position);

  int Slots() const { return static_cast<int>(positions_.size()); }
  // True when every bound holds for the means and counts (all finite, counts above 0).
  bool BoundsHold() const { return boundsHold_; }
  const Bounds& BlockBounds(int block) const { return blocks_[static_cast<std::size_t>(block)]; }
  const Bounds& GroupBounds(int group) const { return groups_[static_cast<std::size_t>(group)]; }

  std::span<const std::int32_t> Positions() const { return positions_; }
  std::span<const float> Counts() const { return counts_; }
  std::span<const float> Alphas() const { return alphas_; }
  std::span<const float> Reds() const { return reds_; }
  std::span<const float> Greens() const { return greens_; }
  std::span<const float> Blues() const { return blues_; }

 private:
  void Set(int slot, int position, const PnnQuantizer::Pnnbin& bin);
  // The bounds of a block, then of its group.
  void ComputeBounds(int block);
  // The bounds of every block and group.
  void ComputeAllBounds();
  // Drops the removed slots and renumbers the rest.
  void CloseUp();

  std::vector<std::int32_t> positions_;
  std::vector<float> counts_, alphas_, reds_, greens_, blues_;
  std::vector<Bounds> blocks_;
  std::vector<Bounds> groups_;
  std::vector<std::int32_t> slotOf_;
  int removed_ = 0;
  bool boundsHold_ = true;
};

}  // namespace quantizer
