#include "quantizer/clustering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "quantizer/bitmap_utilities.h"

namespace quantizer {
namespace {

using platform::Color;
using platform::MakeArgb;
using Pnnbin = PnnQuantizer::Pnnbin;

Color Red(std::uint8_t r) { return MakeArgb(255, r, 0, 0); }

// The weights a request of more than 32 colours leaves: the luma row, widened.
PnnQuantizer LumaQuantizer() {
  PnnQuantizer quantizer;
  quantizer.RedWeight = PnnQuantizer::YuvCoefficients[0][0];
  quantizer.GreenWeight = PnnQuantizer::YuvCoefficients[0][1];
  quantizer.BlueWeight = PnnQuantizer::YuvCoefficients[0][2];
  return quantizer;
}

struct Clustered {
  std::vector<Color> palette;
  int count;
  std::string output;
};

// Clusters into a palette array of `count` entries, as the front end hands it over.
Clustered Cluster(PnnQuantizer& quantizer, const std::vector<std::uint32_t>& pixels, int count) {
  Clustered result{std::vector<Color>(static_cast<std::size_t>(count)), count, {}};
  ::testing::internal::CaptureStdout();
  quantizer.Pnnquan(pixels, result.palette, result.count);
  result.output = ::testing::internal::GetCapturedStdout();
  return result;
}

struct QuanFnCase {
  const char* name;
  int count;
  std::int16_t rate;
  float input;
  float output;
};

TEST(GetQuanFnTest, RateAndCountChooseTheWeighting) {
  const QuanFnCase cases[] = {
      {"truncated square root, 3 pixels", 16, 1, 3, 1},
      {"truncated square root, 4 pixels", 63, 1, 4, 2},
      {"square root from 64 colours", 64, 1, 2, 1.4142135f},
      {"square root for 256 colours", 256, 1, 9, 3},
      {"truncated cube root, 7 pixels", 15, -1, 7, 1},
      {"truncated cube root, 9 pixels", 3, -1, 9, 2},
      {"cube root is exact on cubes", 3, -1, 8, 2},
      {"rate 0 keeps the count", 256, 0, 7, 7},
      {"rate 0 below 16 colours", 3, 0, 9, 9},
  };
  PnnQuantizer quantizer;
  for (const QuanFnCase& c : cases)
    EXPECT_EQ(quantizer.GetQuanFn(c.count, c.rate)(c.input), c.output) << c.name;
  // A cube root through a power of 1/3 would truncate 64 to 3; every cube must give its root.
  const auto cubeRoot = quantizer.GetQuanFn(10, -1);
  for (int root = 1; root <= 256; ++root)
    ASSERT_EQ(cubeRoot(static_cast<float>(root * root * root)), root) << root;
}

// Bins linked in position order, each with its mean red and count.
std::vector<Pnnbin> LinkedBins(const std::vector<std::pair<float, float>>& redAndCount) {
  std::vector<Pnnbin> bins(redAndCount.size());
  for (std::size_t p = 0; p < bins.size(); ++p) {
    bins[p].Red = redAndCount[p].first;
    bins[p].Alpha = 255;
    bins[p].Count = redAndCount[p].second;
    if (p + 1 < bins.size()) bins[p].Next = static_cast<int>(p + 1);
    if (p > 0) bins[p].Previous = static_cast<int>(p - 1);
  }
  return bins;
}

TEST(FindNnTest, EqualCostsKeepTheNearerCandidate) {
  PnnQuantizer quantizer = LumaQuantizer();
  std::vector<Pnnbin> bins = LinkedBins({{50, 1}, {40, 1}, {60, 1}});
  quantizer.Find_nn(bins, 0);
  EXPECT_EQ(bins[0].Nearest, 1);
}

TEST(FindNnTest, PairWeightAloneCanPassOverACandidate) {
  PnnQuantizer quantizer = LumaQuantizer();
  // The second candidate has the same colour (cost 0) but a pair weight near 1, above the first
  // candidate's whole cost.
  std::vector<Pnnbin> bins = LinkedBins({{50, 1}, {51, 1}, {50, 1000000}});
  quantizer.Find_nn(bins, 0);
  EXPECT_EQ(bins[0].Nearest, 1);
  EXPECT_LT(bins[0].Error, 1.0f);
}

TEST(FindNnTest, LastLiveBinHasNoPartner) {
  PnnQuantizer quantizer = LumaQuantizer();
  std::vector<Pnnbin> bins = LinkedBins({{50, 1}, {60, 1}});
  bins[1].Nearest = 7;
  quantizer.Find_nn(bins, 1);
  EXPECT_EQ(bins[1].Nearest, 0);
  EXPECT_EQ(bins[1].Error, std::numeric_limits<float>::infinity());
}

TEST(FindNnTest, NoiseAndGreenWeightChooseTheYuvRows) {
  // One red difference of 10 between two one-pixel bins: pair weight 0.5.
  const double w = 0.5;
  const auto& yuv = PnnQuantizer::YuvCoefficients;
  auto rowTerm = [&](int row) {
    const double product = static_cast<double>(yuv[row][0] * 10.0f);
    return 0.5 * w * (product * product);
  };
  const double plain = 0.5 * w * static_cast<double>(yuv[0][0]) * 100;
  struct Case {
    const char* name;
    int position;
    double greenWeight;
    bool semiTransparency;
    double cost;
  };
  const Case cases[] = {
      {"noise above -88: chroma rows", 0, yuv[0][1], false, plain + rowTerm(1) + rowTerm(2)},
      {"noise at -101: all rows", 12, yuv[0][1], false,
       plain + rowTerm(0) + rowTerm(1) + rowTerm(2)},
      {"noise at -88 (the first at 494): all rows", 494, yuv[0][1], false,
       plain + rowTerm(0) + rowTerm(1) + rowTerm(2)},
      {"green weight below the luma one: no rows", 1, 0.587, false, plain},
      {"semi-transparency: chroma rows", 12, yuv[0][1], true, plain + rowTerm(1) + rowTerm(2)},
  };
  for (const Case& c : cases) {
    PnnQuantizer quantizer = LumaQuantizer();
    quantizer.GreenWeight = c.greenWeight;
    quantizer.HasSemiTransparency = c.semiTransparency;
    std::vector<Pnnbin> bins(static_cast<std::size_t>(c.position) + 2);
    Pnnbin& bin = bins[static_cast<std::size_t>(c.position)];
    Pnnbin& next = bins.back();
    bin.Count = next.Count = 1;
    bin.Alpha = next.Alpha = 255;
    next.Red = 10;
    bin.Next = c.position + 1;
    quantizer.Find_nn(bins, c.position);
    EXPECT_EQ(bin.Nearest, c.position + 1) << c.name;
    EXPECT_EQ(bin.Error, static_cast<float>(c.cost)) << c.name;
  }
}

// The partner search it stands for: every later live bin in list order, the cost summed term by
// term (no semi-transparency, chroma rows only, as for positions 0 to 11).
int PartnerByFullWalk(const PnnQuantizer& q, const std::vector<Pnnbin>& bins, int position) {
  const Pnnbin& b = bins[static_cast<std::size_t>(position)];
  const auto& yuv = PnnQuantizer::YuvCoefficients;
  auto sq = [](float v) { return static_cast<double>(v) * v; };
  double best = 1e100;
  int partner = 0;
  for (int i = b.Next; i != 0; i = bins[static_cast<std::size_t>(i)].Next) {
    const Pnnbin& c = bins[static_cast<std::size_t>(i)];
    const double w = static_cast<double>(b.Count * c.Count / (b.Count + c.Count));
    if (w >= best) continue;
    const float dr = c.Red - b.Red, dg = c.Green - b.Green, db = c.Blue - b.Blue;
    const double plain = (1 - q.MixRatio) * w, mixed = q.MixRatio * w;
    double cost = plain * q.RedWeight * sq(dr);
    cost += plain * q.GreenWeight * sq(dg);
    cost += plain * q.BlueWeight * sq(db);
    for (int row = 1; row < 3; ++row) {
      cost += mixed * sq(yuv[row][0] * dr);
      cost += mixed * sq(yuv[row][1] * dg);
      cost += mixed * sq(yuv[row][2] * db);
    }
    if (cost < best) {
      best = cost;
      partner = i;
    }
  }
  return partner;
}

TEST(FindNnTest, PassingOverFarBlocksKeepsThePartner) {
  // Several hundred or thousand bins, red rising with the position as with real colour keys,
  // some taken out of the list, and counts from 1 to large: many whole blocks (and, with
  // thousands, whole groups of blocks) are out of reach, some are not.
  for (const int binCount : {400, 3000}) {
    std::mt19937 random(11);
    std::vector<std::pair<float, float>> redAndCount;
    for (int p = 0; p < binCount; ++p)
      redAndCount.push_back({static_cast<float>(p / 2) + static_cast<float>(random() % 3000) / 100,
                             static_cast<float>(1 + random() % (p % 7 == 0 ? 5000 : 20))});
    std::vector<Pnnbin> bins = LinkedBins(redAndCount);
    for (std::size_t p = 0; p < bins.size(); ++p) {
      bins[p].Green = static_cast<float>(random() % 256);
      bins[p].Blue = static_cast<float>(random() % 256);
    }
    for (int p = 5; p + 1 < binCount; p += 9) {  // unlink every ninth bin
      bins[static_cast<std::size_t>(p - 1)].Next = p + 1;
      bins[static_cast<std::size_t>(p + 1)].Previous = p - 1;
    }
    for (const double weight : {1.0, static_cast<double>(PnnQuantizer::YuvCoefficients[0][1])}) {
      PnnQuantizer quantizer = LumaQuantizer();
      quantizer.RedWeight = quantizer.GreenWeight = quantizer.BlueWeight = weight;
      for (int position = 0; position < 12; ++position) {  // noise entries above -88
        if (position == 5) continue;
        quantizer.Find_nn(bins, position);
        EXPECT_EQ(bins[static_cast<std::size_t>(position)].Nearest,
                  PartnerByFullWalk(quantizer, bins, position))
            << binCount << " bins, position " << position << ", weight " << weight;
      }
    }
  }
}

TEST(FindNnTest, ABlockFarOnlyInPartIsStillSearched) {
  // Bin 0 at red 0; the first block at red 10, the second block at red 9.9 (just nearer, so its
  // least cost is just below the best one found), then far blocks at red 200.
  std::vector<std::pair<float, float>> redAndCount = {{0, 1}};
  for (int p = 1; p < 200; ++p) redAndCount.push_back({p < 32 ? 10.0f : p < 64 ? 9.9f : 200.0f, 1});
  std::vector<Pnnbin> bins = LinkedBins(redAndCount);
  PnnQuantizer quantizer = LumaQuantizer();
  quantizer.Find_nn(bins, 0);
  EXPECT_EQ(bins[0].Nearest, 32);
}

TEST(FindNnTest, AGroupFarOnlyInItsLastBinIsStillSearched) {
  // Bin 0 at red 0; the first group of blocks at red 10; the second group far but for its very
  // last bin at red 9.9; a third group far.
  const int groupSize = 1024;
  std::vector<std::pair<float, float>> redAndCount = {{0, 1}};
  for (int p = 1; p < 3 * groupSize; ++p)
    redAndCount.push_back({p < groupSize ? 10.0f : p == 2 * groupSize - 1 ? 9.9f : 200.0f, 1});
  std::vector<Pnnbin> bins = LinkedBins(redAndCount);
  PnnQuantizer quantizer = LumaQuantizer();
  quantizer.Find_nn(bins, 0);
  EXPECT_EQ(bins[0].Nearest, 2 * groupSize - 1);
}

TEST(PnnquanTest, OneColourGivesAOneEntryPalette) {
  PnnQuantizer quantizer = LumaQuantizer();
  const Clustered r = Cluster(quantizer, std::vector<std::uint32_t>(10, 0xFF336699), 256);
  EXPECT_EQ(r.palette, std::vector<Color>{0xFF336699});
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.output, "Maximum number of colors: 1\n");
}

TEST(PnnquanTest, FewerBinsThanColoursGiveOneEntryPerBinInKeyOrder) {
  std::vector<std::uint32_t> pixels;
  for (int i = 0; i < 200; ++i)
    pixels.push_back(MakeArgb(255, static_cast<std::uint8_t>(i % 20 * 8),
                              static_cast<std::uint8_t>(i / 20 * 8), 0));
  std::vector<std::uint32_t> byKey = pixels;
  std::sort(byKey.begin(), byKey.end(), [](std::uint32_t a, std::uint32_t b) {
    return BitmapUtilities::GetARGBIndex(a, false, false) <
           BitmapUtilities::GetARGBIndex(b, false, false);
  });
  std::reverse(pixels.begin(), pixels.end());
  PnnQuantizer quantizer = LumaQuantizer();
  const Clustered r = Cluster(quantizer, pixels, 256);
  EXPECT_EQ(r.palette, std::vector<Color>(byKey.begin(), byKey.end()));
  EXPECT_EQ(r.count, 200);
  EXPECT_EQ(r.output, "Maximum number of colors: 200\n");
  EXPECT_EQ(quantizer.Proportion, 256.0 / 200);
}

TEST(PnnquanTest, AsManyBinsAsColoursMergesNothingAndKeepsThePaletteArray) {
  PnnQuantizer quantizer = LumaQuantizer();
  std::vector<Color> palette(3);
  const Color* array = palette.data();
  int count = 3;
  ::testing::internal::CaptureStdout();
  quantizer.Pnnquan(std::vector<std::uint32_t>{Red(200), Red(0), Red(100), Red(0)}, palette, count);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(palette.data(), array);
  EXPECT_EQ(palette, (std::vector<Color>{Red(0), Red(100), Red(200)}));
  EXPECT_EQ(count, 3);
}

// Distinct RGB565 keys, one pixel each.
std::vector<std::uint32_t> DistinctColours(int n) {
  std::vector<std::uint32_t> pixels;
  for (int i = 0; i < n; ++i)
    pixels.push_back(MakeArgb(255, static_cast<std::uint8_t>(i % 32 * 8),
                              static_cast<std::uint8_t>(i / 32 % 64 * 4),
                              static_cast<std::uint8_t>(i / 2048 * 8)));
  return pixels;
}

TEST(PnnquanTest, MoreThan6400BinsFor256ColoursSwitchToUnitWeights) {
  PnnQuantizer at6400 = LumaQuantizer();
  const Clustered kept = Cluster(at6400, DistinctColours(6400), 256);
  EXPECT_EQ(kept.count, 256);
  EXPECT_EQ(kept.output, "");
  EXPECT_EQ(at6400.Proportion, 0.04);
  EXPECT_EQ(at6400.RedWeight, static_cast<double>(PnnQuantizer::YuvCoefficients[0][0]));
  EXPECT_EQ(at6400.AlphaWeight, 0.3333);

  PnnQuantizer at6401 = LumaQuantizer();
  const Clustered unit = Cluster(at6401, DistinctColours(6401), 256);
  EXPECT_EQ(unit.count, 256);
  EXPECT_EQ(at6401.RedWeight, 1.0);
  EXPECT_EQ(at6401.GreenWeight, 1.0);
  EXPECT_EQ(at6401.BlueWeight, 1.0);
  EXPECT_EQ(at6401.AlphaWeight, 1.0);
}

TEST(PnnquanTest, MergedMeansRoundTheirWeightedSumHalvesToEven) {
  // Three colours from four bins: the two low reds merge, the far ones stay. Below 16 colours the
  // counts are truncated cube roots (2 pixels weigh 1, 8 pixels weigh 2).
  struct Case {
    const char* name;
    std::vector<std::uint32_t> lowPixels;
    std::uint8_t mergedRed;
  };
  const Case cases[] = {
      // 1 * 0.5 + 2 * 10 = 20.5 rounds to 20, over 3 gives 6.67, so red 6 (not 7).
      {"sum 20.5",
       {Red(0), Red(1), Red(10), Red(10), Red(10), Red(10), Red(10), Red(10), Red(10), Red(10)},
       6},
      // 1 * 1.5 + 1 * 20 = 21.5 rounds to 22, over 2 gives 11 (not 10).
      {"sum 21.5", {Red(1), Red(2), Red(20)}, 11},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> pixels = c.lowPixels;
    pixels.push_back(Red(200));
    pixels.push_back(Red(250));
    PnnQuantizer quantizer = LumaQuantizer();
    const Clustered r = Cluster(quantizer, pixels, 3);
    EXPECT_EQ(r.palette, (std::vector<Color>{Red(c.mergedRed), Red(200), Red(250)})) << c.name;
  }
}

TEST(PnnquanTest, PaletteTruncatesColourAndRoundsAlphaHalvesToEven) {
  PnnQuantizer quantizer = LumaQuantizer();
  quantizer.HasSemiTransparency = true;
  std::vector<std::uint32_t> pixels = {0x78000000, 0x79000000,   // alpha mean 120.5
                                       0x89000000, 0x8A000000};  // alpha mean 137.5
  for (int i = 0; i < 9; ++i) pixels.push_back(Red(120));
  pixels.push_back(Red(119));  // red mean 119.9
  const Clustered r = Cluster(quantizer, pixels, 3);
  EXPECT_EQ(r.palette, (std::vector<Color>{0x78000000, 0x8A000000, Red(119)}));
}

TEST(PnnquanTest, FullyTransparentEntryTakesEntryZerosPlace) {
  PnnQuantizer quantizer = LumaQuantizer();
  quantizer.TransparentPixelIndex = 2;
  quantizer.TransparentColor = 0x00AABBCC;
  // ARGB1555 keys: the alpha-100 black comes first, the transparent bin (the alpha-0 pixel and
  // the alpha-5 one counted as the transparent colour) second, white last.
  const Clustered r = Cluster(quantizer, {0x64000000, 0x05123456, 0x00AABBCC, 0xFFFFFFFF}, 64);
  EXPECT_EQ(r.palette, (std::vector<Color>{0x00AABBCC, 0x64000000, 0xFFFFFFFF}));
  EXPECT_EQ(r.count, 3);
}

TEST(PnnquanTest, NearlyTransparentPixelsWithoutTransparencyCountAsOpaqueWhite) {
  PnnQuantizer quantizer = LumaQuantizer();
  const Clustered r = Cluster(quantizer, {0x05102030, 0xFFFFFFFF, 0xFF000000}, 64);
  EXPECT_EQ(r.palette, (std::vector<Color>{0xFF000000, 0xFFFFFFFF}));
  EXPECT_EQ(r.output, "Maximum number of colors: 2\n");
}

TEST(PnnquanTest, EqualErrorsMergeTheEarliestPairFirst) {
  // Four equally spaced reds: every neighbour pair costs the same. The first bin's entry stays on
  // top of the heap and its nearer candidate is its partner, so bins 0 and 1 merge.
  PnnQuantizer quantizer = LumaQuantizer();
  const Clustered r = Cluster(quantizer, {Red(0), Red(40), Red(80), Red(120)}, 3);
  EXPECT_EQ(r.palette, (std::vector<Color>{Red(20), Red(80), Red(120)}));
}

}  // namespace
}  // namespace quantizer
