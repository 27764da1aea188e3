#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "quantizer/pnn_quantizer.h"

namespace quantizer {
namespace {

using platform::Color;
using platform::MakeArgb;

Color Grey(std::uint8_t v) { return MakeArgb(255, v, v, v); }

// The weights a request of more than 32 colours leaves: the luma row, widened.
PnnQuantizer LumaQuantizer() {
  PnnQuantizer quantizer;
  quantizer.RedWeight = PnnQuantizer::YuvCoefficients[0][0];
  quantizer.GreenWeight = PnnQuantizer::YuvCoefficients[0][1];
  quantizer.BlueWeight = PnnQuantizer::YuvCoefficients[0][2];
  quantizer.DitherEnabled = false;
  return quantizer;
}

TEST(NearestColorIndexTest, EqualDistancesGoToTheHighestIndex) {
  PnnQuantizer quantizer = LumaQuantizer();
  const std::vector<Color> palette = {Grey(0),  Grey(9),    0xFF102030, Grey(40),
                                      Grey(50), 0xFF102030, Grey(60)};
  EXPECT_EQ(quantizer.NearestColorIndex(palette, 0xFF102030, 0), 5);
}

TEST(NearestColorIndexTest, AnswersAreCachedUnderThePixelValue) {
  PnnQuantizer quantizer = LumaQuantizer();
  EXPECT_EQ(quantizer.NearestColorIndex(std::vector<Color>{Grey(0), Grey(100)}, Grey(90), 0), 1);
  // A later call with another palette still gets the stored answer.
  EXPECT_EQ(quantizer.NearestColorIndex(std::vector<Color>{Grey(90), Grey(0)}, Grey(90), 1), 1);
  EXPECT_EQ(quantizer.Cache.NearestCount(), 1u);
}

TEST(ColorMatchingTest, TransparentPixelsAreMatchedAsTheTransparentColour) {
  const std::vector<Color> palette = {0xFF000000, 0x00FFFFFF, 0xFF102030};
  for (const Color pixel : {0x00000000u, 0x01000000u, 0x0F000000u}) {
    PnnQuantizer quantizer = LumaQuantizer();
    // Never consulted for a transparent pixel.
    quantizer.Cache.StoreCandidates(pixel, {2, 2, true, true});
    EXPECT_EQ(quantizer.ClosestColorIndex(palette, pixel, 0), 1) << std::hex << pixel;
    EXPECT_TRUE(quantizer.Cache.Find(pixel).nearest()) << std::hex << pixel;
    EXPECT_FALSE(quantizer.Cache.Find(0x00FFFFFF).nearest());
  }
  PnnQuantizer quantizer = LumaQuantizer();
  EXPECT_EQ(quantizer.ClosestColorIndex(palette, 0x10000000, 0), 0);  // alpha 16: own search
  EXPECT_TRUE(quantizer.Cache.Find(0x10000000).candidates());
}

// The palette, then Grey 255 up to 64 entries: an error limit of 256 that the near entries
// alone would not give.
std::vector<Color> WithFarEntries(std::vector<Color> palette) {
  palette.resize(64, Grey(255));
  return palette;
}

struct ClosestCase {
  const char* name;
  std::vector<Color> palette;
  Color pixel;
  MatchCache::Candidates candidates;
  std::uint16_t atEvenPosition;
  std::uint16_t atOddPosition;
};

TEST(ClosestColorIndexTest, CandidateRecordsAndTheirChoice) {
  const ClosestCase cases[] = {
      // Both errors are just above 1 and truncate to 1; the tie alternates by parity, the even
      // position taking the higher index.
      {"near tie alternates", {Grey(0), Grey(2)}, Grey(1), {1, 0, true, true}, 1, 0},
      // At entry 2 red and green alone (about 21286) reach the second error: the scan ends and
      // entry 3, the exact colour, is never examined: the record is (0, 1, 10000, 10000). 10000
      // is not below the limit 16, so the full search decides.
      {"scan ends, far result goes to the full search",
       {Grey(0), Grey(200), Grey(255), Grey(100)},
       Grey(100),
       {1, 0, false, false},
       3,
       3},
      // Record (1, 0, 100, 8100): the gap 8000 exceeds 0.67 * 8100, so the best candidate is
      // taken at both parities; 100 is not below 8.
      {"clear winner, still too far", {Grey(0), Grey(100)}, Grey(90), {1, 1, false, false}, 1, 1},
      // Record (0, 1, 25, 81): the gap 56 is just above 0.67 * 81 = 54.27, a clear winner; the
      // far entries end the scan. Both errors are below 4 * 64, so no full search is made.
      {"clear winner, just",
       WithFarEntries({Grey(0), Grey(14)}),
       Grey(5),
       {0, 0, true, true},
       0,
       0},
      // Record (0, 1, 144, 144): a tie, both near, since 144 is below 4 * 64.
      {"tie of near candidates",
       WithFarEntries({Grey(0), Grey(24)}),
       Grey(12),
       {1, 0, true, true},
       1,
       0},
      // Record (0, 1, 256, 256): not below 4 * 64, so the full search decides the tie.
      {"tie at the error limit",
       WithFarEntries({Grey(0), Grey(32)}),
       Grey(16),
       {1, 0, false, false},
       1,
       1},
      // One entry: record (0, 0, 0, 65535), the second candidate is the best one.
      {"single entry", {Grey(1)}, Grey(1), {0, 0, true, true}, 0, 0},
  };
  for (const ClosestCase& c : cases) {
    PnnQuantizer quantizer = LumaQuantizer();
    EXPECT_EQ(quantizer.ClosestColorIndex(c.palette, c.pixel, 0), c.atEvenPosition) << c.name;
    EXPECT_EQ(quantizer.Cache.Find(c.pixel).candidates(), c.candidates) << c.name;
    // The second call reuses the record and may take the other candidate.
    EXPECT_EQ(quantizer.ClosestColorIndex(c.palette, c.pixel, 7), c.atOddPosition) << c.name;
    EXPECT_EQ(quantizer.Cache.RecordCount(), 1u) << c.name;
  }
}

TEST(ClosestColorIndexTest, IndicesAbove255SurviveBesideEarlierAnswers) {
  std::vector<Color> palette(300, Grey(0));
  palette.back() = Grey(200);
  PnnQuantizer quantizer = LumaQuantizer();
  EXPECT_EQ(quantizer.ClosestColorIndex(palette, Grey(0), 0), 1);
  // Entries 0 and 1 give 40000 each and end the scan at entry 2; far, so the full search finds
  // the last entry.
  EXPECT_EQ(quantizer.ClosestColorIndex(palette, Grey(200), 0), 299);
  EXPECT_EQ(quantizer.Cache.Find(Grey(200)).nearest(), std::optional<std::uint16_t>(299));
  EXPECT_EQ(quantizer.Cache.Find(Grey(0)).candidates(), (MatchCache::Candidates{1, 0, true, true}));
  EXPECT_EQ(quantizer.ClosestColorIndex(palette, Grey(0), 1), 0);
}

TEST(ClosestColorIndexTest, SemiTransparencyAddsTheAlphaTerm) {
  PnnQuantizer quantizer = LumaQuantizer();
  quantizer.HasSemiTransparency = true;
  const std::vector<Color> palette = {0x80646464, 0xFF646464};
  quantizer.ClosestColorIndex(palette, 0xFF646464, 0);
  // 0.3333 * 127^2 = 5375.8 truncates to 5375: record (1, 0, 0, 5375), a clear winner. Without
  // the alpha term both errors would be 0 and the candidates would alternate.
  EXPECT_EQ(quantizer.Cache.Find(0xFF646464).candidates(),
            (MatchCache::Candidates{1, 1, true, true}));
}

TEST(DitherColorIndexTest, DitheringUsesOnlyTheFullSearch) {
  PnnQuantizer quantizer = LumaQuantizer();
  quantizer.DitherEnabled = true;
  EXPECT_EQ(quantizer.DitherColorIndex(std::vector<Color>{Grey(0), Grey(2)}, Grey(1), 0), 1);
  EXPECT_EQ(quantizer.Cache.RecordCount(), 0u);
  EXPECT_EQ(quantizer.Cache.NearestCount(), 1u);

  quantizer.DitherEnabled = false;
  EXPECT_EQ(quantizer.DitherColorIndex(std::vector<Color>{Grey(0), Grey(2)}, Grey(1), 1), 0);
  EXPECT_EQ(quantizer.Cache.RecordCount(), 1u);
}

TEST(ColorMatchingTest, NoiseTableSelectsTheLumaWeightsByPosition) {
  // Entry 0 differs in red by 10, entry 1 in green by 8: with the luma weights red counts less
  // (29.9 against 37.6), with weights of 1.0 green does (64 against 100).
  const std::vector<Color> palette = {MakeArgb(255, 0, 8, 0), MakeArgb(255, 10, 0, 0)};
  const Color pixel = MakeArgb(255, 10, 8, 0);
  auto unitWeights = [] {
    PnnQuantizer quantizer;
    quantizer.RedWeight = quantizer.GreenWeight = quantizer.BlueWeight = 1.0;
    quantizer.AlphaWeight = 1.0;
    return quantizer;
  };
  PnnQuantizer atLumaPosition = unitWeights();   // table entry 0 is -63
  PnnQuantizer atPlainPosition = unitWeights();  // table entry 12 is -101
  PnnQuantizer atLimitPosition = unitWeights();  // table entry 494 is -88, the first of them
  EXPECT_EQ(atLumaPosition.NearestColorIndex(palette, pixel, 0), 0);
  EXPECT_EQ(atPlainPosition.NearestColorIndex(palette, pixel, 12), 1);
  EXPECT_EQ(atLimitPosition.NearestColorIndex(palette, pixel, 494), 1);
  EXPECT_EQ(atPlainPosition.NearestColorIndex(palette, pixel, 4096 + 12), 1);
  // The cached answer stands whatever the later position.
  EXPECT_EQ(atLumaPosition.NearestColorIndex(palette, pixel, 12), 0);
}

TEST(ColorMatchingTest, EmptyPaletteGivesIndexZero) {
  PnnQuantizer quantizer = LumaQuantizer();
  const std::vector<Color> empty;
  EXPECT_EQ(quantizer.ClosestColorIndex(empty, Grey(7), 0), 0);
  // Record (0, 0, 65535, 65535) against the limit 0: neither candidate is near.
  EXPECT_EQ(quantizer.Cache.Find(Grey(7)).candidates(),
            (MatchCache::Candidates{0, 0, false, false}));
  EXPECT_EQ(quantizer.NearestColorIndex(empty, Grey(8), 1), 0);
  EXPECT_EQ(quantizer.Cache.Find(Grey(8)).nearest(), std::optional<std::uint16_t>(0));
  quantizer.DitherEnabled = true;
  EXPECT_EQ(quantizer.DitherColorIndex(empty, Grey(9), 0), 0);
}

}  // namespace
}  // namespace quantizer
