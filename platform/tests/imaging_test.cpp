#include "platform/imaging.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/errors.h"
#include "test-support/bitmaps.h"

namespace platform {
namespace {

Color PixelAt(Bitmap& bitmap, int x, int y) {
  BitmapLock pixels = bitmap.LockBits(ImageLockMode::ReadOnly, PixelFormat32bppARGB);
  const std::uint8_t* p = pixels.Scan0() + y * pixels.Stride() + 4 * x;
  return MakeArgb(p[3], p[2], p[1], p[0]);
}

TEST(BitmapTest, NewBitmapIsZeroedWithTheStrideOfItsFormat) {
  Bitmap argb(3, 2, PixelFormat32bppARGB);
  EXPECT_EQ(argb.Stride(), 12);
  EXPECT_EQ(PixelAt(argb, 2, 1), 0u);
  EXPECT_EQ(Bitmap(3, 1, PixelFormat24bppRGB).Stride(), 12);
  EXPECT_EQ(Bitmap(9, 1, PixelFormat1bppIndexed).Stride(), 4);
}

TEST(BitmapTest, IndexedBitmapsGetAPaletteOfTheirDepth) {
  EXPECT_EQ(Bitmap(1, 1, PixelFormat8bppIndexed).Palette().size(), 256u);
  EXPECT_EQ(Bitmap(1, 1, PixelFormat4bppIndexed).Palette().size(), 16u);
  EXPECT_EQ(Bitmap(1, 1, PixelFormat1bppIndexed).Palette().size(), 2u);
  EXPECT_TRUE(Bitmap(1, 1, PixelFormat32bppARGB).Palette().empty());
}

TEST(BitmapTest, RefusesEmptyAndOversizedBitmaps) {
  EXPECT_THROW(Bitmap(0, 4, PixelFormat32bppARGB), ArgumentException);
  EXPECT_THROW(Bitmap(4, 0, PixelFormat32bppARGB), ArgumentException);
  EXPECT_THROW(Bitmap(0x7FFFFFFF, 1, PixelFormat32bppARGB), OutOfMemoryException);
}

TEST(BitmapTest, PixelFormatSizeIsBitsEightToFifteen) {
  EXPECT_EQ(GetPixelFormatSize(PixelFormat32bppARGB), 32);
  EXPECT_EQ(GetPixelFormatSize(PixelFormat16bppARGB1555), 16);
  EXPECT_EQ(GetPixelFormatSize(PixelFormat4bppIndexed), 4);
  EXPECT_EQ(GetPixelFormatSize(PixelFormat64bppARGB), 64);
}

TEST(BitmapTest, ReadingAnIndexedBitmapAsArgbLooksUpItsPalette) {
  Bitmap indexed(3, 1, PixelFormat4bppIndexed);
  const Color palette[3] = {0xFF010203, 0x80040506, 0x00070809};
  indexed.SetPalette(palette);
  {
    BitmapLock pixels = indexed.LockBits(ImageLockMode::WriteOnly, PixelFormat4bppIndexed);
    pixels.Scan0()[0] = 0x12;
    pixels.Scan0()[1] = 0x00;
  }
  EXPECT_EQ(PixelAt(indexed, 0, 0), 0x80040506u);
  EXPECT_EQ(PixelAt(indexed, 1, 0), 0x00070809u);
  EXPECT_EQ(PixelAt(indexed, 2, 0), 0xFF010203u);
}

TEST(BitmapTest, ASecondLockIsRefused) {
  Bitmap bitmap(1, 1, PixelFormat32bppARGB);
  BitmapLock first = bitmap.LockBits(ImageLockMode::ReadOnly, PixelFormat32bppARGB);
  EXPECT_THROW(bitmap.LockBits(ImageLockMode::ReadOnly, PixelFormat32bppARGB), ImagingException);
}

TEST(BitmapTest, SettingAPropertyItemReplacesOneWithTheSameId) {
  Bitmap bitmap(1, 1, PixelFormat8bppIndexed);
  bitmap.SetPropertyItem({PropertyTagIndexTransparent, PropertyTagTypeByte, {3}});
  bitmap.SetPropertyItem({PropertyTagIndexTransparent, PropertyTagTypeByte, {0}});
  ASSERT_EQ(bitmap.PropertyItems().size(), 1u);
  EXPECT_EQ(bitmap.PropertyItems()[0].Value, std::vector<std::uint8_t>{0});
}

struct BlendCase {
  const char* name;
  Color destination;
  Color source;
  Color expected;
};

class DrawTest : public testing::TestWithParam<BlendCase> {};

TEST_P(DrawTest, BlendsTheSourceOverTheDestination) {
  const BlendCase& c = GetParam();
  Bitmap target(1, 1, PixelFormat32bppARGB);
  Graphics(target).Clear(c.destination);
  Graphics(target).DrawImage(*test_support::MakeArgbBitmap(1, 1, {c.source}), 0, 0, 1, 1);
  EXPECT_EQ(PixelAt(target, 0, 0), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawTest,
    testing::Values(BlendCase{"OpaqueSourceReplaces", 0xFF102030, 0xFFA0B0C0, 0xFFA0B0C0},
                    BlendCase{"ClearSourceKeepsDestination", 0x00FFFFFF, 0x00123456, 0x00FFFFFF},
                    BlendCase{"AnySourceOverClearDestinationIsTheSource", 0x00FFFFFF, 0x01020304,
                              0x01020304},
                    BlendCase{"HalfOverOpaqueMixes", 0xFF000000, 0x80FF0000, 0xFF800000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
