// Pairwise-nearest-neighbour clustering: colours are binned by a 16-bit key, and the pair of
// bins whose merge costs least is merged again and again until the requested number is left.
// Bin fields are single precision and costs double, in a fixed order: the palettes depend on it.
#include "quantizer/clustering.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "platform/console.h"
#include "platform/errors.h"
#include "quantizer/bitmap_utilities.h"
#include "quantizer/blue_noise.h"
#include "quantizer/checked_index.h"
#include "quantizer/color_parts.h"
#include "quantizer/live_bins.h"

namespace quantizer {

using Pnnbin = PnnQuantizer::Pnnbin;

namespace {

float Identity(float x) { return x; }
float SquareRoot(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
float TruncatedSquareRoot(float x) {
  return static_cast<float>(static_cast<int>(std::sqrt(static_cast<double>(x))));
}
// The whole part of the true cube root. std::cbrt can land just below an exact root (3375 gives
// 14.999...), so the estimate is corrected against the cubes around it; counts are positive.
float TruncatedCubeRoot(float x) {
  const double value = x;
  if (!(value > 0)) return static_cast<float>(static_cast<int>(std::cbrt(value)));
  auto cube = [](double r) { return r * r * r; };
  double root = std::trunc(std::cbrt(value));
  while (cube(root + 1) <= value) ++root;
  while (cube(root) > value) --root;
  return static_cast<float>(root);
}

double Square(float v) { return static_cast<double>(v) * static_cast<double>(v); }

// A colour bin while the pixels are counted: only the sums, so that the table the counting
// touches at random is less than half the size of one of whole bins.
struct BinSums {
  float alpha = 0;
  float red = 0;
  float green = 0;
  float blue = 0;
  float count = 0;
};

// The occupied bins in ascending key order, each holding its means and count.
std::vector<Pnnbin> CompactBins(const std::vector<BinSums>& sums) {
  std::vector<Pnnbin> bins;
  bins.reserve(static_cast<std::size_t>(
      std::count_if(sums.begin(), sums.end(), [](const BinSums& sum) { return sum.count != 0; })));
  for (const BinSums& sum : sums) {
    if (sum.count == 0) continue;
    const float reciprocal = 1.0f / sum.count;
    Pnnbin& bin = bins.emplace_back();
    bin.Alpha = sum.alpha * reciprocal;
    bin.Red = sum.red * reciprocal;
    bin.Green = sum.green * reciprocal;
    bin.Blue = sum.blue * reciprocal;
    bin.Count = sum.count;
  }
  return bins;
}

// The min-heap of bin positions on their Error; heap[0] holds the number of entries.
class MergeHeap {
 public:
  MergeHeap(const std::vector<Pnnbin>& bins, int capacity)
      : bins_(bins), heap_(static_cast<std::size_t>(capacity) + 1, 0) {}

  int Top() const { return heap_[1]; }

  // Appends a position and moves it up past parents of strictly greater error.
  void Push(int position) {
    const float error = ErrorOf(position);
    int at = ++heap_[0];
    for (; at > 1; at /= 2) {
      const int parent = heap_[static_cast<std::size_t>(at / 2)];
      if (ErrorOf(parent) <= error) break;
      heap_[static_cast<std::size_t>(at)] = parent;
    }
    heap_[static_cast<std::size_t>(at)] = position;
  }

  // Drops the top entry: the last one takes its place and sinks.
  void RemoveTop() {
    heap_[1] = heap_[static_cast<std::size_t>(heap_[0]--)];
    SinkTop();
  }

  // Lets the top entry sink below children of strictly smaller error; of two children of equal
  // error the first is taken.
  void SinkTop() {
    const int position = heap_[1];
    const float error = ErrorOf(position);
    const int count = heap_[0];
    int at = 1;
    for (int child = 2; child <= count; child = 2 * at) {
      if (child < count && ErrorOf(Entry(child)) > ErrorOf(Entry(child + 1))) ++child;
      if (ErrorOf(Entry(child)) >= error) break;
      heap_[static_cast<std::size_t>(at)] = Entry(child);
      at = child;
    }
    heap_[static_cast<std::size_t>(at)] = position;
  }

 private:
  int Entry(int element) const { return heap_[static_cast<std::size_t>(element)]; }
  float ErrorOf(int position) const { return bins_[static_cast<std::size_t>(position)].Error; }

  const std::vector<Pnnbin>& bins_;
  std::vector<int> heap_;
};

// One merged mean: the count-weighted sum, rounded halves-to-even in double precision, over the
// summed counts.
float MergedMean(float count1, float mean1, float count2, float mean2, float reciprocal) {
  const float sum = count1 * mean1 + count2 * mean2;
  return static_cast<float>(std::nearbyint(static_cast<double>(sum))) * reciprocal;
}

// Merges the bin at position `from` into `into` and takes it out of the live list.
void MergeInto(std::vector<Pnnbin>& bins, Pnnbin& into, int from, int merges) {
  Pnnbin& other = bins[static_cast<std::size_t>(from)];
  const float reciprocal = 1.0f / (into.Count + other.Count);
  into.Alpha = MergedMean(into.Count, into.Alpha, other.Count, other.Alpha, reciprocal);
  into.Red = MergedMean(into.Count, into.Red, other.Count, other.Red, reciprocal);
  into.Green = MergedMean(into.Count, into.Green, other.Count, other.Green, reciprocal);
  into.Blue = MergedMean(into.Count, into.Blue, other.Count, other.Blue, reciprocal);
  into.Count += other.Count;
  into.MergeStamp = merges;

  bins[static_cast<std::size_t>(other.Previous)].Next = other.Next;
  if (other.Next != 0) bins[static_cast<std::size_t>(other.Next)].Previous = other.Previous;
  other.MergeStamp = Pnnbin::MergedAway;
}

std::uint8_t TruncatedComponent(float mean) {
  return static_cast<std::uint8_t>(std::clamp(mean, 0.0f, 255.0f));
}

std::uint8_t RoundedComponent(float mean) {
  return static_cast<std::uint8_t>(std::clamp(std::nearbyint(mean), 0.0f, 255.0f));
}

// What the merge cost of a pair is weighed by.
struct CostWeights {
  double alpha, red, green, blue;
  double mix;
  bool withAlpha;
  // The first row of the YUV table that enters; 3 for none.
  int startRow;
};

// The merge cost of a pair of pair weight w whose means differ by the d values, summed term by
// term in a fixed order; it returns as soon as the sum reaches stopAt.
double MergeCost(const CostWeights& weights, double w, float dAlpha, float dRed, float dGreen,
                 float dBlue, double stopAt) {
  const double plain = (1 - weights.mix) * w;
  const double mixed = weights.mix * w;
  double cost = 0;
  if (weights.withAlpha) {
    cost += plain * weights.alpha * Square(dAlpha);
    if (cost >= stopAt) return cost;
  }
  cost += plain * weights.red * Square(dRed);
  if (cost >= stopAt) return cost;
  cost += plain * weights.green * Square(dGreen);
  if (cost >= stopAt) return cost;
  cost += plain * weights.blue * Square(dBlue);
  if (cost >= stopAt) return cost;
  for (int row = weights.startRow; row < 3; ++row) {
    const auto& yuv = PnnQuantizer::YuvCoefficients[static_cast<std::size_t>(row)];
    cost += mixed * Square(yuv[0] * dRed);
    if (cost >= stopAt) return cost;
    cost += mixed * Square(yuv[1] * dGreen);
    if (cost >= stopAt) return cost;
    cost += mixed * Square(yuv[2] * dBlue);
    if (cost >= stopAt) return cost;
  }
  return cost;
}

float PairWeight(float count1, float count2) { return count1 * count2 / (count1 + count2); }

// The least distance from value to the range [low, high], rounded as the differences of the
// means are, so that it is never above the size of any difference from a value in the range.
float Gap(float value, float low, float high) {
  if (low > value) return low - value;
  if (high < value) return value - high;
  return 0;
}

// Block bounds may stand in for the bins within only while every term grows with the pair
// weight and the differences, never negative and never NaN.
bool CostGrowsWithDifferences(const CostWeights& w) {
  for (const double weight : {w.alpha, w.red, w.green, w.blue})
    if (!(weight >= 0) || !std::isfinite(weight)) return false;
  return w.mix >= 0 && w.mix <= 1;
}

// True when no bin of the block can cost less than bestCost as bin's partner. The cost is
// weighed from below: the smallest pair weight (less a margin for its rounding, since the
// rounded pair weight need not grow with the count in every last bit) and the least
// differences.
bool OutOfReach(const LiveBins::Bounds& block, const Pnnbin& bin, const CostWeights& weights,
                double bestCost) {
  if (!block.any) return true;
  const double leastWeight =
      static_cast<double>(PairWeight(bin.Count, block.minCount)) * (1 - 1e-6);
  const double leastCost = MergeCost(
      weights, leastWeight, Gap(bin.Alpha, block.minAlpha, block.maxAlpha),
      Gap(bin.Red, block.minRed, block.maxRed), Gap(bin.Green, block.minGreen, block.maxGreen),
      Gap(bin.Blue, block.minBlue, block.maxBlue), bestCost);
  return leastCost >= bestCost;
}

// Find_nn over the live bins as laid out for the search; bin is the one at position.
void FindPartner(const PnnQuantizer& quantizer, const LiveBins& live, Pnnbin& bin, int position) {
  // Rows of the YUV table that enter the cost: all three for bins whose noise entry is low,
  // else the chroma rows, or none while the green weight is below the luma one.
  int startRow = 0;
  if (BlueNoise::NoiseAboveLumaLimit(position))
    startRow =
        static_cast<double>(PnnQuantizer::YuvCoefficients[0][1]) > quantizer.GreenWeight ? 3 : 1;
  if (quantizer.HasSemiTransparency) startRow = 1;
  const CostWeights weights{quantizer.AlphaWeight,
                            quantizer.RedWeight,
                            quantizer.GreenWeight,
                            quantizer.BlueWeight,
                            quantizer.MixRatio,
                            quantizer.HasSemiTransparency,
                            startRow};
  const bool byBlocks = live.BoundsHold() && CostGrowsWithDifferences(weights);

  const auto positions = live.Positions();
  const auto counts = live.Counts();
  const auto alphas = live.Alphas();
  const auto reds = live.Reds();
  const auto greens = live.Greens();
  const auto blues = live.Blues();
  double bestCost = 1e100;
  int partner = 0;
  const int slots = live.Slots();
  for (int slot = live.SlotOf(position) + 1; slot < slots;) {
    // Skipping a group or block whose every bin would be passed over leaves the search as it
    // was: the best cost only falls as the search goes on.
    if (byBlocks && slot % LiveBins::kGroupSize == 0 &&
        OutOfReach(live.GroupBounds(slot / LiveBins::kGroupSize), bin, weights, bestCost)) {
      slot = std::min(slots, slot + LiveBins::kGroupSize);
      continue;
    }
    const int blockEnd = std::min(slots, (slot / LiveBins::kBlockSize + 1) * LiveBins::kBlockSize);
    if (byBlocks && slot % LiveBins::kBlockSize == 0 &&
        OutOfReach(live.BlockBounds(slot / LiveBins::kBlockSize), bin, weights, bestCost)) {
      slot = blockEnd;
      continue;
    }
    for (; slot < blockEnd; ++slot) {
      const auto s = static_cast<std::size_t>(slot);
      if (positions[s] < 0) continue;
      const double pairWeight = static_cast<double>(PairWeight(bin.Count, counts[s]));
      // Passed over on the pair weight alone, even where its full cost would be lower.
      if (pairWeight >= bestCost) continue;
      const double cost = MergeCost(weights, pairWeight, alphas[s] - bin.Alpha, reds[s] - bin.Red,
                                    greens[s] - bin.Green, blues[s] - bin.Blue, bestCost);
      if (!(cost < bestCost)) continue;
      bestCost = cost;
      partner = positions[s];
    }
  }
  // The last live bin has no candidate: infinite error, and it is merged only as a partner.
  bin.Error = partner == 0 ? std::numeric_limits<float>::infinity() : static_cast<float>(bestCost);
  bin.Nearest = partner;
}

}  // namespace

PnnQuantizer::QuanFn PnnQuantizer::GetQuanFn(int count, std::int16_t rate) {
  if (rate > 0) return count < 64 ? &TruncatedSquareRoot : &SquareRoot;
  if (rate < 0) return &TruncatedCubeRoot;
  return &Identity;
}

void PnnQuantizer::Pnnquan(std::span<const std::uint32_t> pixels, std::vector<Color>& palette,
                           int& count) {
  if (pixels.empty()) throw platform::ArgumentException("The image to quantize has no pixels.");
  const bool hasTransparency = TransparentPixelIndex >= 0;

  // Counting: transparent pixels all count as the transparent colour.
  std::vector<BinSums> sums(BitmapUtilities::ColorKeyCount);
  for (const std::uint32_t pixel : pixels) {
    const Color color = AlphaOf(pixel) <= AlphaThreshold ? TransparentColor : pixel;
    const std::int32_t key =
        BitmapUtilities::GetARGBIndex(color, HasSemiTransparency, count < 64 || hasTransparency);
    BinSums& sum = sums[static_cast<std::size_t>(key)];
    sum.alpha += static_cast<float>(AlphaOf(color));
    sum.red += static_cast<float>(RedOf(color));
    sum.green += static_cast<float>(GreenOf(color));
    sum.blue += static_cast<float>(BlueOf(color));
    sum.count += 1.0f;
  }
  std::vector<Pnnbin> bins = CompactBins(sums);
  std::vector<BinSums>().swap(sums);
  const int occupied = static_cast<int>(bins.size());

  // The weighting of counts, and for far more bins than colours plain unit weights.
  std::int16_t rate = count < 16 ? -1 : 1;
  Proportion = static_cast<double>(count) / occupied;
  if (Proportion > 0.003 && Proportion < 0.005) rate = 0;
  if (Proportion < 0.04 && GreenWeight < 1.0 &&
      GreenWeight >= static_cast<double>(YuvCoefficients[0][1])) {
    RedWeight = GreenWeight = BlueWeight = AlphaWeight = 1.0;
    if (count >= 64) rate = 0;
  }
  const QuanFn quanFn = GetQuanFn(count, rate);

  for (int p = 0; p + 1 < occupied; ++p) {
    bins[static_cast<std::size_t>(p)].Next = p + 1;
    bins[static_cast<std::size_t>(p) + 1].Previous = p;
  }
  for (int p = 0; p < occupied; ++p) {
    Pnnbin& bin = bins[static_cast<std::size_t>(p)];
    bin.Count = quanFn(bin.Count);
  }

  LiveBins live(std::span<const Pnnbin>(bins.data(), static_cast<std::size_t>(occupied)), 0);
  MergeHeap heap(bins, occupied);
  for (int p = 0; p < occupied; ++p) {
    FindPartner(*this, live, bins[static_cast<std::size_t>(p)], p);
    heap.Push(p);
  }

  // A merge leaves the heap alone; the stamps mark entries gone stale, which are searched again
  // (or dropped, for bins merged away) only when they reach the top.
  for (int merges = 0; merges < occupied - count;) {
    const int top = heap.Top();
    Pnnbin& bin = bins[static_cast<std::size_t>(top)];
    const Pnnbin& partner = bins[static_cast<std::size_t>(bin.Nearest)];
    if (bin.SearchStamp >= bin.MergeStamp && partner.MergeStamp <= bin.SearchStamp) {
      const int merged = bin.Nearest;
      MergeInto(bins, bin, merged, ++merges);
      live.Update(top, bin);
      live.Remove(merged);
    } else if (bin.MergeStamp == Pnnbin::MergedAway) {
      heap.RemoveTop();
    } else {
      FindPartner(*this, live, bin, top);
      bin.SearchStamp = merges;
      heap.SinkTop();
    }
  }

  if (occupied < count) palette = std::vector<Color>(static_cast<std::size_t>(occupied));

  // The live bins in list order give the entries; a fully transparent one hands entry 0 its
  // place and takes entry 0 for the transparent colour.
  const bool roundAlpha = HasSemiTransparency || hasTransparency;
  int written = 0;
  for (int p = 0;; p = bins[static_cast<std::size_t>(p)].Next) {
    const Pnnbin& bin = bins[static_cast<std::size_t>(p)];
    const std::uint8_t alpha = roundAlpha ? RoundedComponent(bin.Alpha) : 255;
    Color& entry = At(palette, written);
    entry = platform::MakeArgb(alpha, TruncatedComponent(bin.Red), TruncatedComponent(bin.Green),
                               TruncatedComponent(bin.Blue));
    if (hasTransparency && alpha == 0) {
      entry = palette[0];
      palette[0] = TransparentColor;
    }
    ++written;
    if (bin.Next == 0) break;
  }

  if (written < count) {
    count = written;
    platform::WriteLine("Maximum number of colors: " + std::to_string(palette.size()));
  }
}

void PnnQuantizer::Find_nn(std::span<Pnnbin> bins, int position) const {
  FindPartner(*this, LiveBins(bins, position), At(bins, position), position);
}

}  // namespace quantizer
