/*
 * Runs the curve walk over small images and judges it mainly by the look-ups it makes. A
 * RecordingDitherable answers in the quantizer's place and logs the position and colour of each
 * question, so the log gives both the visiting order and the corrected colours. Palettes of more
 * than 32 entries are used where every pixel has to ask, since smaller ones may reuse a decision.
 * The tests cover the path, an early end through a watch, the error queue's weights and
 * arithmetic, the reuse of decisions and the limits of the inputs.
 */
#include "quantizer/gilbert_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "quantizer/tests/recording_ditherable.h"

namespace quantizer {
namespace {

using platform::Color;
using testing::RecordingDitherable;
using Point = std::pair<int, int>;

// The pixels in the order the walk visits them. A palette of 33 colours makes every pixel ask
// the quantizer, with its row-major position.
std::vector<Point> VisitingOrder(int width, int height) {
  const std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height), 0xFF000000);
  const std::vector<Color> palette(33, 0xFF000000);
  RecordingDitherable ditherable;
  GilbertCurve::Dither(width, height, pixels, palette, ditherable, 1.0);
  // Undoes the row-major numbering: in an image 4 wide, position 5 is column 1 of row 1. Points
  // are (x, y) throughout.
  std::vector<Point> order;
  for (const testing::LookUp& l : ditherable.lookUps)
    order.emplace_back(l.position % width, l.position / width);
  return order;
}

TEST(GilbertCurveTest, SmallRectanglesAreVisitedInCurveOrder) {
  struct Case {
    int width;
    int height;
    std::vector<Point> order;
  };
  // The walk starts at (0, 0), and the two sides are not treated alike: 3 x 2 first steps down and
  // 2 x 3 first steps right, each along its shorter side.
  const Case cases[] = {
      {1, 4, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
      {4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {2, 2, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
      {3, 2, {{0, 0}, {0, 1}, {1, 1}, {2, 1}, {2, 0}, {1, 0}}},
      {2, 3, {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {0, 2}, {0, 1}}},
      {4,
       4,
       {{0, 0},
        {1, 0},
        {1, 1},
        {0, 1},
        {0, 2},
        {0, 3},
        {1, 3},
        {1, 2},
        {2, 2},
        {2, 3},
        {3, 3},
        {3, 2},
        {3, 1},
        {2, 1},
        {2, 0},
        {3, 0}}},
      {3, 3, {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 0}, {2, 0}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VisitingOrder(c.width, c.height), c.order) << c.width << " x " << c.height;
}

// The end is the far corner along the longer side from the start, so 4 x 8 finishes at the bottom
// left, while the squares finish at the top right.
TEST(GilbertCurveTest, WalksEndWhereTheCurveEnds) {
  EXPECT_EQ(VisitingOrder(8, 8).back(), Point(7, 0));
  EXPECT_EQ(VisitingOrder(16, 16).back(), Point(15, 0));
  EXPECT_EQ(VisitingOrder(4, 8).back(), Point(0, 7));
}

// Clearing the lowest set bit leaves nothing: 8 & 7 is 0, but 6 & 5 is 4. Zero would pass too, so
// callers start at 1.
bool IsPowerOfTwo(int v) { return (v & (v - 1)) == 0; }

TEST(GilbertCurveTest, EveryRectangleIsCoveredOnceInNeighbouringSteps) {
  for (int width = 1; width <= 24; ++width) {
    for (int height = 1; height <= 24; ++height) {
      const std::vector<Point> order = VisitingOrder(width, height);
      ASSERT_EQ(order.size(), static_cast<std::size_t>(width * height)) << width << "x" << height;
      // The order has exactly width * height points, so a pixel visited twice would leave another
      // at 0; both lower the count of ones.
      std::vector<int> visits(static_cast<std::size_t>(width * height), 0);
      for (const Point& p : order) ++visits[static_cast<std::size_t>(p.second * width + p.first)];
      EXPECT_EQ(std::count(visits.begin(), visits.end(), 1), width * height)
          << width << "x" << height;
      EXPECT_EQ(order.front(), Point(0, 0));

      int diagonals = 0;
      for (std::size_t i = 1; i < order.size(); ++i) {
        const int dx = std::abs(order[i].first - order[i - 1].first);
        const int dy = std::abs(order[i].second - order[i - 1].second);
        // This has to hold before the sum below means a diagonal: a jump of two columns would also
        // give dx + dy == 2.
        ASSERT_LE(std::max(dx, dy), 1) << width << "x" << height << " step " << i;
        diagonals += dx + dy == 2;
      }
      const int longer = std::max(width, height), shorter = std::min(width, height);
      // One diagonal is allowed only for an odd longer side with an even shorter one: 5 x 4 may
      // have one, 6 x 5 and 4 x 4 none.
      EXPECT_LE(diagonals, longer % 2 == 1 && shorter % 2 == 0 ? 1 : 0) << width << "x" << height;
      if (IsPowerOfTwo(width) && IsPowerOfTwo(height)) {
        EXPECT_EQ(diagonals, 0) << width << "x" << height;
      }
    }
  }
}

// The sweep above sets only an upper limit; these sizes show that the diagonal really occurs, with
// either side as the longer one.
TEST(GilbertCurveTest, SomeOddByEvenWalksTakeOneDiagonalStep) {
  for (const Point& size : {Point(5, 4), Point(4, 5), Point(7, 6), Point(9, 8)}) {
    const std::vector<Point> order = VisitingOrder(size.first, size.second);
    int diagonals = 0;
    for (std::size_t i = 1; i < order.size(); ++i)
      diagonals += std::abs(order[i].first - order[i - 1].first) == 1 &&
                   std::abs(order[i].second - order[i - 1].second) == 1;
    EXPECT_EQ(diagonals, 1) << size.first << " x " << size.second;
  }
}

// The result takes its length from the pixel array even if the walk has nowhere to go: three
// pixels give three zeros.
TEST(GilbertCurveTest, EmptySideVisitsNothing) {
  RecordingDitherable ditherable;
  const std::vector<std::uint32_t> pixels(3, 0);
  EXPECT_EQ(GilbertCurve::Dither(0, 3, pixels, std::vector<Color>(1), ditherable, 1.0),
            std::vector<std::uint16_t>(3, 0));
  EXPECT_EQ(GilbertCurve::Dither(0, 0, {}, std::vector<Color>(1), ditherable, 1.0).size(), 0u);
  EXPECT_TRUE(ditherable.lookUps.empty());
}

TEST(GilbertCurveTest, WatchEndsTheWalkRightAfterItsPixel) {
  // Varied pixels, answered with the look-up's order (modulo the palette): the look-ups tell how
  // far the walk had come. The larger image's watched pixels come after hundreds of others, the
  // last one is the curve's end.
  struct Case {
    int width;
    int height;
    std::int32_t watched;
  };
  for (const Case& c : {Case{8, 8, 19}, Case{40, 30, 700}, Case{40, 30, 257}, Case{40, 30, 39}}) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at " << c.watched);
    const auto size = static_cast<std::size_t>(c.width * c.height);
    std::vector<std::uint32_t> pixels;
    // The mask keeps the product out of the alpha byte: from i = 85 on it no longer fits in 24
    // bits, and the pixels must stay opaque.
    for (std::uint32_t i = 0; i < size; ++i)
      pixels.push_back(0xFF000000u | (i * 0x030507u & 0xFFFFFFu));
    const std::vector<Color> palette(64, 0xFF000000);
    // Each call makes a callable with a counter of its own, so that both walks start answering at
    // 0. The counter is shared by pointer, so copies of one callable go on counting together.
    const auto answerInOrder = [] {
      auto count = std::make_shared<std::uint16_t>(0);
      return [count](std::uint32_t, std::int32_t) {
        return static_cast<std::uint16_t>((*count)++ % 64);
      };
    };
    RecordingDitherable whole(answerInOrder());
    const std::vector<std::uint16_t> full =
        GilbertCurve::Dither(c.width, c.height, pixels, palette, whole, 1.0);
    // The number of look-ups before the watched pixel. If it was never asked, the search gives the
    // length of the log, which the check below rejects.
    const auto order = static_cast<std::size_t>(
        std::find_if(whole.lookUps.begin(), whole.lookUps.end(),
                     [&](const testing::LookUp& l) { return l.position == c.watched; }) -
        whole.lookUps.begin());
    ASSERT_LT(order, size);

    for (const bool ends : {true, false}) {
      std::vector<std::uint16_t> seen;
      // The callback's result decides whether the walk stops; either way it must be called exactly
      // once, with the entry that the unwatched walk gave this pixel.
      const GilbertCurve::Watch watch{c.watched, [&](std::uint16_t entry) {
                                        seen.push_back(entry);
                                        return ends;
                                      }};
      RecordingDitherable watched(answerInOrder());
      const std::vector<std::uint16_t> indices =
          GilbertCurve::Dither(c.width, c.height, pixels, palette, watched, 1.0, &watch);
      ASSERT_EQ(seen, std::vector<std::uint16_t>{full[static_cast<std::size_t>(c.watched)]})
          << ends;
      if (ends) {
        // The watched pixel was the last one asked, the pixels before it are mapped as in the
        // whole walk and everything after it stays unmapped.
        ASSERT_EQ(watched.lookUps.size(), order + 1);
        EXPECT_TRUE(
            std::equal(watched.lookUps.begin(), watched.lookUps.end(), whole.lookUps.begin()));
        std::vector<std::uint16_t> expected(size, 0);
        // The bound is inclusive, because the watched pixel's own index is written before the walk
        // ends.
        for (std::size_t k = 0; k <= order; ++k) {
          const auto position = static_cast<std::size_t>(whole.lookUps[k].position);
          expected[position] = full[position];
        }
        EXPECT_EQ(indices, expected);
      } else {
        EXPECT_EQ(indices, full);
      }
    }
  }
}

// Builds the curve directly instead of calling Dither, which returns only the indices, and reads
// the weights after a run over a single pixel.
std::vector<float> WeightsFor(double weight) {
  RecordingDitherable ditherable;
  const std::vector<std::uint32_t> pixel = {0};
  const std::vector<Color> palette(1);
  std::vector<std::uint16_t> indices(1);
  GilbertCurve curve(1, 1, pixel, palette, indices, ditherable, weight);
  curve.Run();
  return curve.Weights();
}

// Both queue lengths span the same range: the newest weight is about 344 times the oldest, as
// 2.075247^8 and 1.2755278^24 both show. The weights of either queue add up to 1.
TEST(GilbertCurveTest, QueueWeightsFallByAFixedRatioFromTheNewest) {
  const std::vector<float> nine = WeightsFor(1.0);
  const float expected[] = {0.0015083f, 0.0031301f, 0.0064957f, 0.0134803f, 0.0279749f,
                            0.0580548f, 0.120478f,  0.250022f,  0.518856f};
  ASSERT_EQ(nine.size(), 9u);
  for (std::size_t i = 0; i < nine.size(); ++i) EXPECT_NEAR(nine[i], expected[i], 5e-7) << i;
  for (std::size_t i = 1; i + 1 < nine.size(); ++i)
    EXPECT_NEAR(nine[i + 1] / nine[i], 2.0752470f, 1e-5) << i;

  const std::vector<float> twentyFive = WeightsFor(0.0099);
  ASSERT_EQ(twentyFive.size(), 25u);
  EXPECT_NEAR(twentyFive.front(), 0.000629373f, 5e-9);
  EXPECT_NEAR(twentyFive.back(), 0.216504f, 5e-7);
  EXPECT_NEAR(twentyFive[24] / twentyFive[23], 1.2755278f, 1e-5);

  // The long queue is only for weights below 0.01, so the limit itself gets the short one, and so
  // does NaN.
  for (const double weight : {0.01, 1.0, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(WeightsFor(weight).size(), 9u) << weight;
}

// Maps a 2 x 1 image whose first pixel leaves a chosen error, and returns the colour that the
// second pixel is looked up with. All palette entries are black and 33 of them, so that every
// pixel asks the quantizer and every error is the pixel's own colour minus black.
Color SecondLookUp(Color first, Color second) {
  const std::vector<std::uint32_t> pixels = {first, second};
  RecordingDitherable ditherable;
  // The left pixel is visited first, and whichever entry it is given is black, so the answer
  // cannot change the error.
  GilbertCurve::Dither(2, 1, pixels, std::vector<Color>(33, 0xFF000000), ditherable, 1.0);
  EXPECT_EQ(ditherable.lookUps.size(), 2u);
  EXPECT_EQ(ditherable.lookUps[0].pixel, first);  // the first pixel gets no correction
  return ditherable.lookUps[1].pixel;
}

TEST(GilbertCurveTest, ErrorsCorrectTheNextPixelClampedAndTruncated) {
  // The newest error weighs 0.518856.
  struct Case {
    const char* name;
    Color first;
    Color second;
    Color lookedUp;
  };
  // An error of 8 is the last one passed on unchanged, so 9 moves the next pixel less than 8 does:
  // 102 against 104. Rounding instead of truncating would turn 102.52 into 103 and 128.52 into
  // 129.
  const Case cases[] = {
      {"error 8 is kept: 100 + 4.15", 0xFF080000, 0xFF640000, 0xFF680000},
      {"error 9 is squashed to 8 tanh(9 / 255 * 20) = 4.87: 100 + 2.52", 0xFF090000, 0xFF640000,
       0xFF660000},
      {"above 255 clamps", 0xFF080000, 0xFFFC0000, 0xFFFF0000},
      {"fraction is dropped: 128 + 0.52", 0xFF010000, 0xFF800000, 0xFF800000},
      {"green and blue follow", 0xFF000808, 0xFF006464, 0xFF006868},
  };
  for (const Case& c : cases) EXPECT_EQ(SecondLookUp(c.first, c.second), c.lookedUp) << c.name;
}

TEST(GilbertCurveTest, NegativeRunningValuesClampToZero) {
  // A first pixel of alpha 247 against black of alpha 255 leaves the alpha error -8.
  EXPECT_EQ(SecondLookUp(0xF7000000, 0x02000000), 0x00000000u);
}

// Positions mod 2 as answers: the second pixel would get 1 unless a decision is reused.
std::vector<std::uint16_t> MapTwoEqualPixels(Color pixel, std::size_t paletteSize,
                                             std::size_t& lookUps) {
  // The palette repeats the pixel's colour, so the first pixel leaves no error and the second is
  // looked up with the same colour. Answers reach 1, so paletteSize must be at least 2.
  const std::vector<std::uint32_t> pixels = {pixel, pixel};
  RecordingDitherable ditherable([](std::uint32_t, std::int32_t position) {
    return static_cast<std::uint16_t>(position % 2);
  });
  auto indices =
      GilbertCurve::Dither(2, 1, pixels, std::vector<Color>(paletteSize, pixel), ditherable, 1.0);
  lookUps = ditherable.lookUps.size();
  return indices;
}

// Reuse needs both an alpha above 0xF0 and at most 32 colours; the second and third cases each
// miss one condition by one.
TEST(GilbertCurveTest, SmallPalettesDecideNearOpaqueColoursOncePerKey) {
  std::size_t lookUps = 0;
  EXPECT_EQ(MapTwoEqualPixels(0xF1808080, 32, lookUps), (std::vector<std::uint16_t>{0, 0}));
  EXPECT_EQ(lookUps, 1u);
  EXPECT_EQ(MapTwoEqualPixels(0xF0808080, 32, lookUps), (std::vector<std::uint16_t>{0, 1}));
  EXPECT_EQ(lookUps, 2u);
  EXPECT_EQ(MapTwoEqualPixels(0xFF808080, 33, lookUps), (std::vector<std::uint16_t>{0, 1}));
  EXPECT_EQ(lookUps, 2u);
}

TEST(GilbertCurveTest, PalettesAbove256ColoursGiveColourKeys) {
  const std::vector<std::uint32_t> pixels = {0xFF123456};
  RecordingDitherable ditherable([](std::uint32_t, std::int32_t) { return std::uint16_t{5}; });
  std::vector<Color> palette(256, 0xFF000000);
  palette[5] = 0xFF123456;
  EXPECT_EQ(GilbertCurve::Dither(1, 1, pixels, palette, ditherable, 1.0),
            std::vector<std::uint16_t>{5});
  // The 257th entry switches the result from the answered index to the key: 0x12, 0x34 and 0x56
  // shrink to 2, 13 and 10, packed as 0x11AA.
  palette.push_back(0xFF000000);
  EXPECT_EQ(GilbertCurve::Dither(1, 1, pixels, palette, ditherable, 1.0),
            std::vector<std::uint16_t>{0x11AA});  // the stand-in's RGB565 key
}

TEST(GilbertCurveTest, ResultIsAsLongAsThePixelArray) {
  const std::vector<std::uint32_t> pixels(5, 0xFF000000);
  RecordingDitherable ditherable([](std::uint32_t, std::int32_t) { return std::uint16_t{1}; });
  // A 2 x 2 walk reaches four of the five pixels; the fifth keeps its 0.
  EXPECT_EQ(GilbertCurve::Dither(2, 2, pixels, std::vector<Color>(2, 0xFF000000), ditherable, 1.0),
            (std::vector<std::uint16_t>{1, 1, 1, 1, 0}));
}

TEST(GilbertCurveTest, IndexOutsideThePaletteIsAnIndexError) {
  const std::vector<std::uint32_t> pixels(4, 0xFF000000);
  RecordingDitherable ditherable([](std::uint32_t, std::int32_t) { return std::uint16_t{2}; });
  // Index 2 is one past the end of a two-entry palette.
  EXPECT_THROW(GilbertCurve::Dither(2, 2, pixels, std::vector<Color>(2), ditherable, 1.0),
               platform::IndexOutOfRangeException);
  // Here index 2 is valid, but 3 x 2 needs six pixels and the array has four.
  EXPECT_THROW(GilbertCurve::Dither(3, 2, pixels, std::vector<Color>(3), ditherable, 1.0),
               platform::IndexOutOfRangeException);
}

}  // namespace
}  // namespace quantizer
