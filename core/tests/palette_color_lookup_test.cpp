#include "core/palette_color_lookup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "bitmap_fixtures.h"
#include "platform/errors.h"

namespace core {
namespace {

using platform::Color;
using platform::MakeArgb;

struct Rgb {
  std::uint8_t red, green, blue;
};

struct GreyCase {
  Rgb color;
  std::uint8_t index;
};

class GreyscaleLookup : public ::testing::TestWithParam<GreyCase> {};

TEST_P(GreyscaleLookup, NearestByCityBlockDistanceLowestIndexOnTies) {
  const GreyCase& c = GetParam();
  PaletteColorLookup lookup(testing::GreyscalePalette());
  EXPECT_EQ(lookup.GetIndex(c.color.red, c.color.green, c.color.blue), c.index);
}

INSTANTIATE_TEST_SUITE_P(Examples, GreyscaleLookup,
                         ::testing::Values(GreyCase{{10, 20, 30}, 20},    // distance 20
                                           GreyCase{{200, 100, 0}, 100},  // distance 200
                                           GreyCase{{0, 0, 255}, 0},      // distance 255
                                           GreyCase{{255, 0, 0}, 0}, GreyCase{{128, 128, 128}, 128},
                                           GreyCase{{255, 255, 254},
                                                    255},  // the last index is reachable
                                           GreyCase{{0, 0, 1}, 0}));

TEST(PaletteColorLookup, EqualDistancesGoToTheLowerIndexWhicheverEntryItHolds) {
  const Color two = MakeArgb(255, 2, 0, 0), zero = MakeArgb(255, 0, 0, 0);
  PaletteColorLookup lookup({{two, zero}});
  EXPECT_EQ(lookup.GetIndex(1, 0, 0), 0);
  PaletteColorLookup swapped({{zero, two}});
  EXPECT_EQ(swapped.GetIndex(1, 0, 0), 0);
}

TEST(PaletteColorLookup, ExactMatchesGiveTheFirstEntryOfTheColourAndAreNeverCached) {
  // Entries 1 and 3 differ only in alpha; the alpha 0 one competes like any other.
  const std::vector<Color> palette = {MakeArgb(255, 50, 50, 50), MakeArgb(0, 9, 9, 9),
                                      MakeArgb(255, 0, 0, 0), MakeArgb(255, 9, 9, 9)};
  PaletteColorLookup lookup(palette);
  for (int repeat = 0; repeat < 2; ++repeat) {
    EXPECT_EQ(lookup.GetIndex(9, 9, 9), 1);
    EXPECT_FALSE(lookup.HasCachedAnswer(9, 9, 9));
  }
  EXPECT_EQ(lookup.GetIndex(10, 9, 9), 1);
}

TEST(PaletteColorLookup, SearchedAnswersAreCachedAndRepeatedUnchanged) {
  PaletteColorLookup lookup(testing::GreyscalePalette());
  EXPECT_FALSE(lookup.HasCachedAnswer(10, 20, 30));
  EXPECT_EQ(lookup.GetIndex(10, 20, 30), 20);
  EXPECT_TRUE(lookup.HasCachedAnswer(10, 20, 30));
  EXPECT_EQ(lookup.GetIndex(10, 20, 30), 20);
  EXPECT_FALSE(lookup.HasCachedAnswer(30, 20, 10));
}

TEST(PaletteColorLookup, TheKeyKeepsTheChannelsApart) {
  // Each unit colour has its own nearest entry; a key that mixed channels would hand one
  // colour's cached answer to another.
  const std::vector<Color> palette = {MakeArgb(255, 3, 0, 0), MakeArgb(255, 0, 3, 0),
                                      MakeArgb(255, 0, 0, 3)};
  PaletteColorLookup lookup(palette);
  for (int repeat = 0; repeat < 2; ++repeat) {
    EXPECT_EQ(lookup.GetIndex(1, 0, 0), 0);
    EXPECT_EQ(lookup.GetIndex(0, 1, 0), 1);
    EXPECT_EQ(lookup.GetIndex(0, 0, 1), 2);
  }
}

// The nearest entry by a plain scan over the palette.
std::uint8_t NearestByScan(const std::vector<Color>& palette, Rgb c) {
  int best = 1 << 30;
  std::uint8_t index = 0;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const int d = std::abs(platform::RedOf(palette[i]) - c.red) +
                  std::abs(platform::GreenOf(palette[i]) - c.green) +
                  std::abs(platform::BlueOf(palette[i]) - c.blue);
    if (d < best) {
      best = d;
      index = static_cast<std::uint8_t>(i);
    }
  }
  return index;
}

TEST(PaletteColorLookup, AnswersDoNotDependOnEarlierQuestions) {
  // A coarse random palette with repeated colours, so that ties and exact matches are common.
  std::mt19937 random(7);
  auto coarse = [&] { return static_cast<std::uint8_t>(random() % 8 * 32); };
  std::vector<Color> palette;
  for (int i = 0; i < 256; ++i)
    palette.push_back(MakeArgb(static_cast<std::uint8_t>(random()), coarse(), coarse(), coarse()));
  std::vector<Rgb> colors;
  for (int i = 0; i < 3000; ++i) {
    const bool near = i % 2 == 0;
    colors.push_back(near ? Rgb{coarse(), coarse(), coarse()}
                          : Rgb{static_cast<std::uint8_t>(random()),
                                static_cast<std::uint8_t>(random()),
                                static_cast<std::uint8_t>(random())});
  }

  PaletteColorLookup forward(palette), backward(palette);
  for (const Rgb& c : colors)
    ASSERT_EQ(forward.GetIndex(c.red, c.green, c.blue), NearestByScan(palette, c));
  for (auto c = colors.rbegin(); c != colors.rend(); ++c) {
    ASSERT_EQ(backward.GetIndex(c->red, c->green, c->blue), NearestByScan(palette, *c));
    ASSERT_EQ(forward.GetIndex(c->red, c->green, c->blue), NearestByScan(palette, *c));
  }
}

// Palettes whose nearest entries lie far apart or close together, so that the search's
// candidates per region of colours are few in some places and many in others.
std::vector<Color> RandomPalette(std::mt19937& random, std::size_t size, unsigned spread) {
  std::vector<Color> palette;
  for (std::size_t i = 0; i < size; ++i)
    palette.push_back(MakeArgb(255, static_cast<std::uint8_t>(random() % spread),
                               static_cast<std::uint8_t>(random() % spread),
                               static_cast<std::uint8_t>(255 - random() % spread)));
  return palette;
}

TEST(PaletteColorLookup, ColoursOnEitherSideOfEveryRegionBorderFindTheScansAnswer) {
  // Every combination of the values on both sides of each multiple of 16 and of 8, and the
  // ends: the colours where a search confined to the wrong region would show.
  std::vector<std::uint8_t> values;
  for (int v = 0; v < 256; v += 8) {
    values.push_back(static_cast<std::uint8_t>(v));
    values.push_back(static_cast<std::uint8_t>(v + 7));
  }
  std::mt19937 random(11);
  std::vector<std::vector<Color>> palettes = {
      RandomPalette(random, 256, 256), RandomPalette(random, 256, 40),
      RandomPalette(random, 3, 256), testing::GreyscalePalette()};
  palettes[1][200] = palettes[1][100];  // a repeated colour: only its first entry can be the answer
  for (const std::vector<Color>& palette : palettes) {
    PaletteColorLookup lookup(palette);
    for (const std::uint8_t red : values)
      for (const std::uint8_t green : values)
        for (const std::uint8_t blue : values)
          ASSERT_EQ(lookup.GetIndex(red, green, blue), NearestByScan(palette, {red, green, blue}))
              << int{red} << ", " << int{green} << ", " << int{blue} << " with " << palette.size()
              << " entries";
  }
}

TEST(PaletteColorLookup, ABatchGetsWhatOneCallPerColourGets) {
  std::mt19937 random(5);
  const std::vector<Color> palette = RandomPalette(random, 256, 128);
  // Colours met twice within the batch, palette colours, and alphas that must not matter.
  std::vector<Color> colors;
  for (int i = 0; i < 2000; ++i) colors.push_back(static_cast<Color>(random()));
  for (int i = 0; i < 100; ++i)
    colors.push_back(colors[static_cast<std::size_t>(i) * 7] ^ 0xFF000000);
  for (int i = 0; i < 50; ++i) colors.push_back(palette[static_cast<std::size_t>(i)] & 0x00FFFFFF);

  PaletteColorLookup batch(palette);
  std::vector<std::uint8_t> indices(colors.size() + 1, 0xEE);
  batch.GetIndices(std::span(colors).first(1000), indices);
  batch.GetIndices(std::span(colors).subspan(1000), std::span(indices).subspan(1000));

  for (std::size_t i = 0; i < colors.size(); ++i) {
    const Rgb rgb{platform::RedOf(colors[i]), platform::GreenOf(colors[i]),
                  platform::BlueOf(colors[i])};
    ASSERT_EQ(indices[i], NearestByScan(palette, rgb)) << "colour " << i;
    const bool inPalette = i >= 2100;
    EXPECT_EQ(batch.HasCachedAnswer(rgb.red, rgb.green, rgb.blue), !inPalette) << "colour " << i;
  }
  EXPECT_EQ(indices.back(), 0xEE) << "nothing written past the batch";
}

TEST(PaletteColorLookup, PalettesThatNoByteIndexCoversAreRefused) {
  EXPECT_THROW(PaletteColorLookup(std::vector<Color>{}), platform::ArgumentException);
  EXPECT_THROW(PaletteColorLookup(std::vector<Color>(257, platform::Colors::Black)),
               platform::ArgumentException);
  PaletteColorLookup single(std::vector<Color>{platform::Colors::White});
  EXPECT_EQ(single.GetIndex(1, 2, 3), 0);
}

}  // namespace
}  // namespace core
