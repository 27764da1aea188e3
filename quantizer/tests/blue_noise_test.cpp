/*
 * Checks the noise amount, the dither pass built on it and MappedIndexAt, which gives the pass's
 * result for one position. The pass moves each pixel's colour relative to its current palette
 * colour by the noise amount, asks the ditherable for an entry and stores the answer as the new
 * index. RecordingDitherable notes each look-up and can answer through a given function, so the
 * tests see the moved colours, the positions and their order. MappedIndexAt is compared with a
 * full pass whose answers depend on earlier pixels.
 */
#include "quantizer/blue_noise.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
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

// The amounts fit (entry + 0.5) / 127.5, less about 0.0208 where x + y is even and plus the same
// where it is odd. For entry -63 at the origin: -62.5 / 127.5 = -0.4902, less 0.0208 gives
// -0.5110.
TEST(NoiseAmountTest, TableEntryScaledWithTheCheckerboardNudge) {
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
  // The strength scales the nudge along with the table entry, so half the strength gives exactly
  // half the amount.
  EXPECT_FLOAT_EQ(NoiseAmount(0, 0, 0.5f), -0.5110294f / 2);
}

// 65 and 130 wrap to 1 and 2. The checkerboard repeats as well, since 64 is even.
TEST(NoiseAmountTest, TableRepeatsEvery64Pixels) {
  EXPECT_EQ(NoiseAmount(64, 0, 1.0f), NoiseAmount(0, 0, 1.0f));
  EXPECT_EQ(NoiseAmount(0, 64, 1.0f), NoiseAmount(0, 0, 1.0f));
  EXPECT_EQ(NoiseAmount(65, 130, 1.0f), NoiseAmount(1, 2, 1.0f));
}

// Runs the pass over one pixel at (x, y) of a wide enough image and returns its look-up.
LookUp LookUpAt(int x, int y, Color pixel, Color current) {
  const int width = x + 1;
  const int height = y + 1;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height), current);
  pixels[static_cast<std::size_t>(y * width + x)] = pixel;
  std::vector<std::uint16_t> indices(pixels.size(), 0);
  RecordingDitherable ditherable;
  Dither(width, height, pixels, std::vector<Color>{current}, ditherable, indices, 1.0f);
  return ditherable.lookUps.back();
}

// Each component becomes pixel + amount * (pixel - current), truncated and clamped to 0 to 255. In
// the first case red is 200 - 0.511 * 20 = 189.8, so 189 (0xBD). Alpha moves too: 0 + 0.511 * 255
// = 130.3 gives 0x82, while a positive amount would take it below 0, so it stays 0.
TEST(BlueNoiseDitherTest, ColourMovesAlongTheLineFromThePaletteColour) {
  struct Case {
    const char* name;
    int x;
    int y;
    Color pixel;
    Color current;
    Color lookedUp;
  };
  const Case cases[] = {
      {"example at the origin", 0, 0, 0xFFC86432, 0xFFB45A28, 0xFFBD5E2C},
      {"equal colours stay", 1, 0, 0xFF336699, 0xFF336699, 0xFF336699},
      {"transparent pixel gains alpha where the amount is negative", 0, 0, 0x00000000,
       0xFF000000, 0x82000000},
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

// The answer is the position modulo 3, so the last pixel, at position 3, gets entry 0. Each answer
// replaces the starting index 1.
TEST(BlueNoiseDitherTest, EveryPixelIsLookedUpRowByRowAtPositionXPlusY) {
  const std::vector<Color> palette = {0xFF000000, 0xFF808080, 0xFFFFFFFF};
  const std::vector<std::uint32_t> pixels(6, 0xFF808080);
  std::vector<std::uint16_t> indices(6, 1);
  RecordingDitherable ditherable([](std::uint32_t, std::int32_t position) {
    return static_cast<std::uint16_t>(position % 3);
  });
  Dither(3, 2, pixels, palette, ditherable, indices, 1.0f);
  std::vector<std::uint16_t> positions;
  for (const LookUp& l : ditherable.lookUps) positions.push_back(l.position);
  EXPECT_EQ(positions, (std::vector<std::uint16_t>{0, 1, 2, 1, 2, 3}));
  EXPECT_EQ(indices, (std::vector<std::uint16_t>{0, 1, 2, 1, 2, 0}));
}

// The palette is empty and the indices 4 and 5 lie outside it, yet nothing fails, because no pixel
// is visited.
TEST(BlueNoiseDitherTest, EmptyImageAsksForNothing) {
  std::vector<std::uint16_t> indices = {4, 5};
  RecordingDitherable ditherable;
  const std::vector<std::uint32_t> pixels(2, 0);
  Dither(0, 2, pixels, std::vector<Color>{}, ditherable, indices, 1.0f);
  Dither(2, 0, pixels, std::vector<Color>{}, ditherable, indices, 1.0f);
  EXPECT_TRUE(ditherable.lookUps.empty());
  EXPECT_EQ(indices, (std::vector<std::uint16_t>{4, 5}));
}

// First the index 1 meets a one-entry palette, then three pixels meet arrays of two.
TEST(BlueNoiseDitherTest, IndexOutsideThePaletteOrShortArrayIsAnIndexError) {
  RecordingDitherable ditherable;
  const std::vector<std::uint32_t> pixels(2, 0);
  std::vector<std::uint16_t> indices = {0, 1};
  EXPECT_THROW(Dither(2, 1, pixels, std::vector<Color>{0}, ditherable, indices, 1.0f),
               platform::IndexOutOfRangeException);
  EXPECT_THROW(Dither(3, 1, pixels, std::vector<Color>{0, 0}, ditherable, indices, 1.0f),
               platform::IndexOutOfRangeException);
}

// Answers a colour with an entry chosen by the position that asked for it first, as the
// quantizer's matching remembers its first answer.
std::function<std::uint16_t(std::uint32_t, std::int32_t)> FirstAnswerMemo() {
  // Shared, because a std::function may be copied and each copy must see the same answers.
  auto firstAnswers = std::make_shared<std::map<std::uint32_t, std::uint16_t>>();
  return [firstAnswers](std::uint32_t pixel, std::int32_t position) {
    // try_emplace leaves an existing entry alone, so a later position with the same colour gets
    // the first one's answer.
    return firstAnswers->try_emplace(pixel, static_cast<std::uint16_t>(position % 3)).first->second;
  };
}

TEST(BlueNoiseMappedIndexAtTest, MatchesThePassWhereEarlierPixelsFixedTheAnswer) {
  // Pixels repeating every 64 columns and rows meet the same noise, so many share a moved
  // colour, and the first of them decides the answer of all.
  const int width = 70;
  // Both sides exceed 64, so columns 64 to 69 and rows 64 to 66 repeat the noise of the first
  // ones.
  const int height = 67;
  const std::vector<Color> palette = {0xFF000000, 0xFF808080, 0xFFFFFFFF};
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint16_t> start;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Pixel and starting index depend on x and y modulo 64 too, so repeated places get the same
      // moved colour. Their positions differ by 64, which is 1 modulo 3, so without the memo their
      // answers would differ.
      pixels.push_back((x % 64 + y % 64) % 5 == 0 ? 0xFF406080u : 0xFF20A0C0u);
      start.push_back(static_cast<std::uint16_t>((x % 64) % 2));
    }
  RecordingDitherable whole(FirstAnswerMemo());
  std::vector<std::uint16_t> mapped = start;
  Dither(width, height, pixels, palette, whole, mapped, 1.0f);

  // Position 64 is (64, 0) and repeats the origin: its own answer would be 64 % 3 = 1, but the
  // memo holds 0. The others are the origin itself, (3, 64), the last pixel and (64, 66).
  for (std::int64_t position : {std::int64_t{0}, std::int64_t{64}, std::int64_t{width * 64 + 3},
                                std::int64_t{width * height - 1}, std::int64_t{width * 66 + 64}}) {
    // A new memo for each position, so that no answer is left over from the whole pass or an
    // earlier target.
    RecordingDitherable single(FirstAnswerMemo());
    EXPECT_EQ(MappedIndexAt(width, height, pixels, palette, single, start, 1.0f, position),
              mapped[static_cast<std::size_t>(position)])
        << position;
    // Only the pixels sharing the target's moved colour are asked.
    for (const LookUp& lookUp : single.lookUps) EXPECT_EQ(lookUp.pixel, single.lookUps.back().pixel);
  }
}

TEST(BlueNoiseMappedIndexAtTest, PositionOutsideTheImageIsAnIndexError) {
  RecordingDitherable ditherable;
  const std::vector<std::uint32_t> pixels(4, 0);
  const std::vector<std::uint16_t> indices(4, 0);
  for (std::int64_t position : {std::int64_t{-1}, std::int64_t{4}})
    EXPECT_THROW(MappedIndexAt(2, 2, pixels, std::vector<Color>{0}, ditherable, indices, 1.0f,
                               position),
                 platform::IndexOutOfRangeException);
}

}  // namespace
}  // namespace quantizer::BlueNoise
