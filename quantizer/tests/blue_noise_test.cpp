/*
 * Checks the blue-noise dithering pass, first the noise amount for a position, then the colours
 * the pass looks up. A RecordingDitherable stands in for the real look-up and records each pixel
 * and position it is asked for, so the tests see the shifted colour itself and not just the index
 * chosen for it.
 */
#include "quantizer/blue_noise.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/errors.h"
#include "quantizer/tests/recording_ditherable.h"

namespace quantizer::BlueNoise {
namespace {

using platform::Color;
using testing::LookUp;
using testing::RecordingDitherable;

struct AmountCase {
  int x;
  int y;
  int tableEntry;
  float amount;
};

TEST(NoiseAmountTest, TableEntryScaledWithTheCheckerboardNudge) {
  // The amounts fit (entry + 0.5) / 127.5, less 1/48 where x + y is even and plus 1/48 where it is
  // odd. At the origin that is -62.5 / 127.5 - 0.0208 = -0.5110.
  const AmountCase cases[] = {
      {0, 0, -63, -0.5110294f},
      {1, 0, 119, 0.9580882f},
      {0, 1, 42, 0.3541667f},
      {1, 1, 12, 0.0772059f},
  };
  for (const AmountCase& c : cases) {
    EXPECT_EQ(NoiseTable[c.y * 64 + c.x], c.tableEntry);
    EXPECT_FLOAT_EQ(NoiseAmount(c.x, c.y, 1.0f), c.amount) << c.x << "," << c.y;
  }
  // Strength scales the whole amount, nudge included.
  EXPECT_FLOAT_EQ(NoiseAmount(0, 0, 0.5f), -0.5110294f / 2);
}

TEST(NoiseAmountTest, TableRepeatsEvery64Pixels) {
  EXPECT_EQ(NoiseAmount(64, 0, 1.0f), NoiseAmount(0, 0, 1.0f));
  EXPECT_EQ(NoiseAmount(0, 64, 1.0f), NoiseAmount(0, 0, 1.0f));
  // 130 is two periods of 64 plus 2. The period is even, so the checkerboard parity repeats too.
  EXPECT_EQ(NoiseAmount(65, 130, 1.0f), NoiseAmount(1, 2, 1.0f));
}

// Runs the pass over one pixel at (x, y) of a wide enough image and returns its look-up.
LookUp LookUpAt(int x, int y, Color pixel, Color current) {
  // The image ends exactly at (x, y), which makes the wanted look-up the last one recorded.
  const int width = x + 1;
  const int height = y + 1;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height), current);
  pixels[static_cast<std::size_t>(y * width + x)] = pixel;
  std::vector<std::uint16_t> indices(pixels.size(), 0);
  RecordingDitherable ditherable;
  Dither(width, height, pixels, std::vector<Color>{current}, ditherable, indices, 1.0f);
  return ditherable.lookUps.back();
}

TEST(BlueNoiseDitherTest, ColourMovesAlongTheLineFromThePaletteColour) {
  struct Case {
    const char* name;
    int x;
    int y;
    Color pixel;
    Color current;
    Color lookedUp;
  };
  // Each component becomes pixel + (pixel - current) * amount, truncated and clamped. At the
  // origin red is 200 + 20 * -0.511 = 189.8, stored as 189 (0xBD), and alpha 0 against 255 gives
  // 130 (0x82).
  const Case cases[] = {
      {"example at the origin", 0, 0, 0xFFC86432, 0xFFB45A28, 0xFFBD5E2C},
      {"equal colours stay", 1, 0, 0xFF336699, 0xFF336699, 0xFF336699},
      {"transparent pixel gains alpha where the amount is negative", 0, 0, 0x00000000, 0xFF000000,
       0x82000000},
      {"transparent pixel keeps alpha 0 where it is positive", 1, 0, 0x00000000, 0xFF000000,
       0x00000000},
      {"components clamp at 255", 1, 0, 0xFFF0F0F0, 0xFF000000, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    const LookUp lookUp = LookUpAt(c.x, c.y, c.pixel, c.current);
    EXPECT_EQ(lookUp.pixel, c.lookedUp) << c.name << std::hex << " got " << lookUp.pixel;
    EXPECT_EQ(lookUp.position, c.x + c.y) << c.name;
  }
}

TEST(BlueNoiseDitherTest, EveryPixelIsLookedUpRowByRowAtPositionXPlusY) {
  const std::vector<Color> palette = {0xFF000000, 0xFF808080, 0xFFFFFFFF};
  const std::vector<std::uint32_t> pixels(6, 0xFF808080);
  std::vector<std::uint16_t> indices(6, 1);
  // Returning an index that depends on the position shows that the answer replaces the starting
  // index 1.
  RecordingDitherable ditherable([](std::uint32_t, std::int32_t position) {
    return static_cast<std::uint16_t>(position % 3);
  });
  Dither(3, 2, pixels, palette, ditherable, indices, 1.0f);
  std::vector<std::uint16_t> positions;
  for (const LookUp& l : ditherable.lookUps) positions.push_back(l.position);
  // The second row starts at 1, so a position is shared along a diagonal and does not identify a
  // pixel.
  EXPECT_EQ(positions, (std::vector<std::uint16_t>{0, 1, 2, 1, 2, 3}));
  EXPECT_EQ(indices, (std::vector<std::uint16_t>{0, 1, 2, 1, 2, 0}));
}

// With no pixels, even an empty palette is accepted, because no index is used to read it.
TEST(BlueNoiseDitherTest, EmptyImageAsksForNothing) {
  std::vector<std::uint16_t> indices = {4, 5};
  RecordingDitherable ditherable;
  const std::vector<std::uint32_t> pixels(2, 0);
  Dither(0, 2, pixels, std::vector<Color>{}, ditherable, indices, 1.0f);
  Dither(2, 0, pixels, std::vector<Color>{}, ditherable, indices, 1.0f);
  EXPECT_TRUE(ditherable.lookUps.empty());
  EXPECT_EQ(indices, (std::vector<std::uint16_t>{4, 5}));
}

TEST(BlueNoiseDitherTest, IndexOutsideThePaletteOrShortArrayIsAnIndexError) {
  RecordingDitherable ditherable;
  const std::vector<std::uint32_t> pixels(2, 0);
  std::vector<std::uint16_t> indices = {0, 1};
  // The second pixel's index 1 lies outside the one-entry palette.
  EXPECT_THROW(Dither(2, 1, pixels, std::vector<Color>{0}, ditherable, indices, 1.0f),
               platform::IndexOutOfRangeException);
  // Both indices are valid here, but the arrays hold two values for three pixels.
  EXPECT_THROW(Dither(3, 1, pixels, std::vector<Color>{0, 0}, ditherable, indices, 1.0f),
               platform::IndexOutOfRangeException);
}

}  // namespace
}  // namespace quantizer::BlueNoise
