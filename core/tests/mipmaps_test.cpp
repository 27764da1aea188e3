/*
 * Checks the halving of a bitmap, one target pixel per 2 x 2 block, and the chain of levels built
 * by repeating it. Source pixels of alpha 128 or more count as opaque, and only they enter the
 * average, which comes out with alpha 255; a block without any becomes 0. The bitmaps are built
 * from pixel lists in row order and the results read back the same way, so the expected values are
 * plain lists too.
 */
#include "core/mipmaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "bitmap_fixtures.h"

namespace core {
namespace {

using platform::Color;
using platform::MakeArgb;

// One 2 x 2 source and the single pixel it must shrink to. The name becomes part of the test's
// name, so it holds only letters and digits and is not repeated within the suite.
struct BlockCase {
  const char* name;
  std::vector<Color> block;  // (0, 0), (1, 0), (0, 1), (1, 1)
  Color expected;
};

class MipBlock : public ::testing::TestWithParam<BlockCase> {};

TEST_P(MipBlock, AveragesOnlyOpaquePixelsWithTheFractionDropped) {
  const BlockCase& c = GetParam();
  const auto mip = TextureUtil::CreateMipMap(*testing::MakeArgbBitmap(2, 2, c.block));
  ASSERT_EQ(mip->Format(), platform::PixelFormat32bppARGB);
  EXPECT_EQ(testing::ReadPixels(*mip), std::vector<Color>{c.expected});
}

// Expected values are whole-number quotients per channel. Two opaque reds of 255 and 0 give 255 /
// 2 = 127, and three give 510 / 3 = 170. In the case of four, red is 7 / 4 = 1, green 31 / 4 = 7
// and blue 807 / 4 = 201. Pixels below alpha 128 carry other colours, so counting one by mistake
// would change the result.
INSTANTIATE_TEST_SUITE_P(
    Examples, MipBlock,
    ::testing::Values(
        BlockCase{"OneOpaqueGivesItsColourWithFullAlpha",
                  {MakeArgb(0, 90, 90, 90), MakeArgb(200, 10, 20, 30), MakeArgb(0, 1, 2, 3), 0},
                  MakeArgb(255, 10, 20, 30)},
        BlockCase{"TwoOpaque",
                  {MakeArgb(255, 255, 0, 0), MakeArgb(255, 0, 0, 0), MakeArgb(0, 255, 255, 255), 0},
                  MakeArgb(255, 127, 0, 0)},
        BlockCase{"ThreeOpaque",
                  {MakeArgb(255, 255, 0, 0), MakeArgb(255, 255, 0, 0), MakeArgb(255, 0, 0, 0), 0},
                  MakeArgb(255, 170, 0, 0)},
        BlockCase{"FourOpaqueEachChannelOnItsOwn",
                  {MakeArgb(130, 1, 7, 200), MakeArgb(255, 2, 7, 201), MakeArgb(140, 2, 8, 202),
                   MakeArgb(128, 2, 9, 204)},
                  MakeArgb(255, 1, 7, 201)},
        BlockCase{"Alpha127IsLeftOut",
                  {MakeArgb(128, 100, 0, 0), MakeArgb(127, 200, 200, 200), 0, 0},
                  MakeArgb(255, 100, 0, 0)},
        BlockCase{"NoOpaquePixelGivesZeroWhateverTheColours",
                  {MakeArgb(127, 255, 255, 255), MakeArgb(1, 9, 9, 9),
                   platform::Colors::Transparent, MakeArgb(100, 5, 5, 5)},
                  0}),
    [](const auto& info) { return info.param.name; });

TEST(CreateMipMap, EverySumOfOneToFourOpaquePixelsIsDividedExactly) {
  // One block per count of opaque pixels n and per sum s of their red from 0 to 255 n, the
  // sum shared out among them; green and blue hold the same sum, mirrored.
  struct Block {
    int n, sum;
  };
  std::vector<Block> blocks;
  for (int n = 1; n <= 4; ++n)
    for (int sum = 0; sum <= 255 * n; ++sum) blocks.push_back({n, sum});
  // The blocks lie side by side in a bitmap two rows high. There are 256 + 511 + 766 + 1021 = 2554
  // of them, which makes it 5108 pixels wide, and block b becomes pixel b of the result.
  const int width = 2 * static_cast<int>(blocks.size());
  // Positions that a block does not fill stay white with alpha 127, just under the opaque limit,
  // so one that was counted would raise the mean.
  std::vector<Color> pixels(static_cast<std::size_t>(2 * width), MakeArgb(127, 255, 255, 255));
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    // Each pixel takes as much of the sum as a byte can hold and leaves the rest to the next: a
    // sum of 300 over three pixels becomes 255, 45 and 0. Their blues are then 0, 210 and 255,
    // which add up to 765 - 300 = 465.
    int left = blocks[b].sum;
    for (int p = 0; p < blocks[b].n; ++p) {
      const auto red = static_cast<std::uint8_t>(std::min(left, 255));
      left -= red;
      const std::size_t x = 2 * b + static_cast<std::size_t>(p % 2);
      const std::size_t y = static_cast<std::size_t>(p / 2);
      pixels[y * static_cast<std::size_t>(width) + x] =
          MakeArgb(128, red, red, static_cast<std::uint8_t>(255 - red));
    }
  }

  const std::vector<Color> mip =
      testing::ReadPixels(*TextureUtil::CreateMipMap(*testing::MakeArgbBitmap(width, 2, pixels)));

  ASSERT_EQ(mip.size(), blocks.size());
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const auto mean = static_cast<std::uint8_t>(blocks[b].sum / blocks[b].n);
    // Blue is divided on its own rather than taken as 255 - mean, since both quotients drop their
    // fraction: for two pixels with sum 1 the mean is 0, but blue is 509 / 2 = 254.
    const auto mirrored =
        static_cast<std::uint8_t>((255 * blocks[b].n - blocks[b].sum) / blocks[b].n);
    ASSERT_EQ(mip[b], MakeArgb(255, mean, mean, mirrored))
        << blocks[b].n << " pixels, sum " << blocks[b].sum;
  }
}

// Each block has a single colour, so averaging cannot hide a misplaced one. The sides differ in
// length, so mixing up rows and columns would show as well.
TEST(CreateMipMap, EachBlockLandsAtItsOwnPositionAndTheSourceStaysAsItWas) {
  // 8 x 4 source: block (bx, by) is filled with red bx and green by.
  std::vector<Color> pixels;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      pixels.push_back(
          MakeArgb(255, static_cast<std::uint8_t>(x / 2), static_cast<std::uint8_t>(y / 2), 7));
  const auto source = testing::MakeArgbBitmap(8, 4, pixels);

  const auto mip = TextureUtil::CreateMipMap(*source);

  ASSERT_EQ(mip->Width(), 4);
  ASSERT_EQ(mip->Height(), 2);
  std::vector<Color> expected;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      expected.push_back(
          MakeArgb(255, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7));
  EXPECT_EQ(testing::ReadPixels(*mip), expected);
  EXPECT_EQ(testing::ReadPixels(*source), pixels);
}

// A bitmap's size and the sizes expected of its whole chain, level 0 included, so a bitmap too
// small to halve still lists itself.
struct ChainCase {
  int width, height;
  std::vector<std::pair<int, int>> levels;
};

class MipmapChainSizes : public ::testing::TestWithParam<ChainCase> {};

// Halving needs both sides to be at least 8: 16 x 8 gives 8 x 4 and stops there because of the
// height, while 4096 x 4 is not halved at all.
TEST_P(MipmapChainSizes, HalveUntilASideIsBelowEight) {
  const ChainCase& c = GetParam();
  const auto bitmap =
      std::make_unique<platform::Bitmap>(c.width, c.height, platform::PixelFormat32bppARGB);
  const MipmapChain chain = TextureUtil::CreateMipmaps(*bitmap);
  // An assertion that ends the test, because the loop below indexes the expected levels by the
  // chain's size.
  ASSERT_EQ(chain.Size(), c.levels.size());
  // Compares addresses, not pixels: the chain refers to the caller's bitmap for level 0, so that
  // bitmap has to outlive it.
  EXPECT_EQ(&chain[0], bitmap.get()) << "level 0 is the bitmap itself";
  for (std::size_t level = 0; level < chain.Size(); ++level) {
    EXPECT_EQ(chain[level].Width(), c.levels[level].first) << "level " << level;
    EXPECT_EQ(chain[level].Height(), c.levels[level].second) << "level " << level;
    EXPECT_EQ(chain[level].Format(), platform::PixelFormat32bppARGB);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MipmapChainSizes,
    ::testing::Values(ChainCase{4, 4, {{4, 4}}}, ChainCase{8, 4, {{8, 4}}},
                      ChainCase{4, 8, {{4, 8}}}, ChainCase{4096, 4, {{4096, 4}}},
                      ChainCase{8, 8, {{8, 8}, {4, 4}}}, ChainCase{16, 8, {{16, 8}, {8, 4}}},
                      ChainCase{64, 8, {{64, 8}, {32, 4}}},
                      ChainCase{16, 16, {{16, 16}, {8, 8}, {4, 4}}},
                      ChainCase{256, 64, {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}}},
                      ChainCase{4096,
                                4096,
                                {{4096, 4096},
                                 {2048, 2048},
                                 {1024, 1024},
                                 {512, 512},
                                 {256, 256},
                                 {128, 128},
                                 {64, 64},
                                 {32, 32},
                                 {16, 16},
                                 {8, 8},
                                 {4, 4}}}));

TEST(CreateMipmaps, LevelsAboveZeroHoldOnlyFullyOpaqueOrZeroPixels) {
  // Alternating alpha 0 and alpha 128 columns: every block has two opaque pixels at level 1.
  std::vector<Color> pixels;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      pixels.push_back(x % 2 ? MakeArgb(128, 40, 50, 61) : MakeArgb(0, 255, 255, 255));
  // One block with no opaque pixel at all.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      pixels[static_cast<std::size_t>(y * 16 + x + 2)] = MakeArgb(127, 9, 9, 9);
  const auto bitmap = testing::MakeArgbBitmap(16, 16, pixels);

  const MipmapChain chain = TextureUtil::CreateMipmaps(*bitmap);

  ASSERT_EQ(chain.Size(), 3u);
  // The two opaque pixels of a block are alike, so their mean is the same colour, now with alpha
  // 255. The block at columns 2 and 3 of the top two rows has none and becomes pixel 1.
  std::vector<Color> level1(64, MakeArgb(255, 40, 50, 61));
  level1[1] = 0;
  EXPECT_EQ(testing::ReadPixels(chain[1]), level1);
  // The zero pixel of level 1 is left out in turn: the first block averages its other three, 120 /
  // 3 = 40 for red, where counting it would give 120 / 4 = 30.
  std::vector<Color> level2(16, MakeArgb(255, 40, 50, 61));
  EXPECT_EQ(testing::ReadPixels(chain[2]), level2);
}

}  // namespace
}  // namespace core
