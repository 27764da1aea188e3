/*
 * Checks the pixel access, palettes, size limits, property items and drawing of Bitmap. The tests
 * reach raw pixels through a BitmapLock, which LockBits gives for a chosen format. A bitmap allows
 * one lock at a time, so a writing lock sits in an inner scope that ends before the pixels are
 * read back. A lock in the bitmap's own format shows the stored bytes, while a 32 bit ARGB lock on
 * a 24 bit or indexed bitmap shows converted colours.
 */
#include "platform/imaging.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/errors.h"
#include "test-support/bitmaps.h"

namespace platform {
namespace {

// Locks the whole bitmap to read one colour, converted to ARGB if need be, and releases the lock
// on return. The caller must hold no lock on the bitmap, because a second one is refused.
Color PixelAt(Bitmap& bitmap, int x, int y) {
  BitmapLock pixels = bitmap.LockBits(ImageLockMode::ReadOnly, PixelFormat32bppARGB);
  return pixels.ColorRow(y)[static_cast<std::size_t>(x)];
}

// A 2 x 3 drawing whose rows and channels all differ, so that a wrong row, column or byte order
// shows.
constexpr Color kDrawn[3][2] = {
    {0xFF102030, 0x80405060},
    {0x00708090, 0x01A0B0C0},
    {0x7FD0E0F0, 0xFE0A0B0C},
};

TEST(BitmapLockTest, ColorRowsOfTheOwnFormatAreTheBytesBlueGreenRedAlpha) {
  Bitmap bitmap(2, 3, PixelFormat32bppARGB);
  {
    BitmapLock pixels = bitmap.LockBits(ImageLockMode::WriteOnly, PixelFormat32bppARGB);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 2; ++x) pixels.ColorRow(y)[static_cast<std::size_t>(x)] = kDrawn[y][x];
  }
  const BitmapLock pixels = bitmap.LockBits(ImageLockMode::ReadOnly, PixelFormat32bppARGB);
  for (int y = 0; y < 3; ++y) {
    ASSERT_EQ(pixels.ColorRow(y).size(), 2u);
    for (int x = 0; x < 2; ++x) {
      const Color c = kDrawn[y][x];
      // A pixel takes 4 bytes with the lowest byte of the colour first, so 0xFF102030 is stored as
      // 30 20 10 FF.
      const std::uint8_t* p = pixels.Row(y) + 4 * x;
      EXPECT_EQ(std::vector<std::uint8_t>(p, p + 4),
                (std::vector<std::uint8_t>{BlueOf(c), GreenOf(c), RedOf(c), AlphaOf(c)}))
          << "x " << x << ", y " << y;
    }
  }
  // ColorRows runs through all rows from the top without a gap: a row of 2 pixels is 8 bytes and
  // needs no padding.
  EXPECT_EQ(std::vector<Color>(pixels.ColorRows().begin(), pixels.ColorRows().end()),
            (std::vector<Color>{kDrawn[0][0], kDrawn[0][1], kDrawn[1][0], kDrawn[1][1],
                                kDrawn[2][0], kDrawn[2][1]}));
}

TEST(BitmapLockTest, ColorRowsReadAConvertedCopyAndRefuseOtherFormats) {
  Bitmap bitmap(2, 3, PixelFormat24bppRGB);  // 6 bytes of pixels and 2 of padding a row
  {
    BitmapLock pixels = bitmap.LockBits(ImageLockMode::WriteOnly, PixelFormat24bppRGB);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 2; ++x) {
        std::uint8_t* p = pixels.Row(y) + 3 * x;
        p[0] = BlueOf(kDrawn[y][x]);
        p[1] = GreenOf(kDrawn[y][x]);
        p[2] = RedOf(kDrawn[y][x]);
      }
    // A 24 bit pixel has no four bytes to view as a Color, so the typed rows are refused and only
    // Row gives access.
    EXPECT_THROW(pixels.ColorRow(0), ImagingException);
  }
  // The format has no alpha, so the converted copy is opaque throughout: 0x00708090 comes back as
  // 0xFF708090.
  const BitmapLock pixels = bitmap.LockBits(ImageLockMode::ReadOnly, PixelFormat32bppARGB);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ(pixels.ColorRow(y)[static_cast<std::size_t>(x)], kDrawn[y][x] | 0xFF000000)
          << "x " << x << ", y " << y;
  // 2 x 3 colours; the padding of the 24 bit rows does not show up in the copy.
  EXPECT_EQ(pixels.ColorRows().size(), 6u);
}

TEST(BitmapTest, NewBitmapIsZeroedWithTheStrideOfItsFormat) {
  Bitmap argb(3, 2, PixelFormat32bppARGB);
  EXPECT_EQ(argb.Stride(), 12);
  EXPECT_EQ(PixelAt(argb, 2, 1), 0u);
  // Rows are padded to a multiple of 4 bytes: 3 pixels of 3 bytes make 9, rounded up to 12, and 9
  // pixels of one bit make 2 bytes, rounded up to 4.
  EXPECT_EQ(Bitmap(3, 1, PixelFormat24bppRGB).Stride(), 12);
  EXPECT_EQ(Bitmap(9, 1, PixelFormat1bppIndexed).Stride(), 4);
}

// The palette has 2 to the power of the depth entries from the start, whatever the bitmap's size,
// and formats that store colours directly have none.
TEST(BitmapTest, IndexedBitmapsGetAPaletteOfTheirDepth) {
  EXPECT_EQ(Bitmap(1, 1, PixelFormat8bppIndexed).Palette().size(), 256u);
  EXPECT_EQ(Bitmap(1, 1, PixelFormat4bppIndexed).Palette().size(), 16u);
  EXPECT_EQ(Bitmap(1, 1, PixelFormat1bppIndexed).Palette().size(), 2u);
  EXPECT_TRUE(Bitmap(1, 1, PixelFormat32bppARGB).Palette().empty());
}

TEST(BitmapTest, RefusesEmptyAndOversizedBitmaps) {
  EXPECT_THROW(Bitmap(0, 4, PixelFormat32bppARGB), ArgumentException);
  EXPECT_THROW(Bitmap(4, 0, PixelFormat32bppARGB), ArgumentException);
  // One row would take 2147483647 * 4 = 8589934588 bytes, more than a 32 bit int holds, so the
  // size has to be refused before it wraps to a small one.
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
    // The high four bits are the left pixel: 0x12 gives pixel 0 entry 1 and pixel 1 entry 2. Pixel
    // 2 takes the high half of the next byte, entry 0, and the low half lies beyond the width of
    // 3.
    pixels.Scan0()[0] = 0x12;
    pixels.Scan0()[1] = 0x00;
  }
  EXPECT_EQ(PixelAt(indexed, 0, 0), 0x80040506u);
  EXPECT_EQ(PixelAt(indexed, 1, 0), 0x00070809u);
  EXPECT_EQ(PixelAt(indexed, 2, 0), 0xFF010203u);
}

TEST(BitmapTest, ASecondLockIsRefused) {
  Bitmap bitmap(1, 1, PixelFormat32bppARGB);
  // The lock has to be held in a variable, since a temporary would release it before the second
  // call. Two locks that only read exclude each other as well.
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
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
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

// A half covering source mixes by its alpha: red 0xFF at 0x80 over opaque black gives red 0x80,
// and the result stays opaque. Over a clear destination the source must come through exactly; at
// alpha 1, a detour through premultiplied colours would round 02 03 04 away.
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
