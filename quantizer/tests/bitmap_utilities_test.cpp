/*
 * Checks how pixels enter and leave a quantization: the colour keys, the grab of a source into
 * ARGB values, and the writing of palette indices or 16-bit values into a result bitmap. Grab
 * tests build a tiny bitmap, pass it through one helper with a fixed alpha threshold of 15 and
 * compare what comes out. Writer tests give up ownership of a bitmap to ProcessImagePixels and
 * look at the raw row bytes of the bitmap returned, which need not be the one handed in.
 */
#include "quantizer/bitmap_utilities.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/errors.h"
#include "quantizer/tests/test_bitmaps.h"

namespace quantizer::BitmapUtilities {
namespace {

using platform::Bitmap;
using platform::Color;
using testing::FillBytes;
using testing::MakeArgbBitmap;
using testing::RowBytes;

struct KeyCase {
  const char* name;
  Color color;
  bool semiTransparency;
  bool transparency;
  std::int32_t key;
};

TEST(ColorKeyTest, KeysKeepTheTopBitsOfEachComponent) {
  // 0xFF123456 has the components 0x12, 0x34 and 0x56. Four bits of each give F, 1, 3, 5; the 1555
  // layout keeps 2, 6 and 10 below a set alpha bit, so 0x8000 + 0x800 + 0xC0 + 0xA = 0x88CA; 565
  // keeps 2, 13 and 10, so 0x1000 + 0x1A0 + 0xA = 0x11AA.
  const KeyCase cases[] = {
      {"argb4444", 0xFF123456, true, false, 0xF135},
      {"argb4444 wins over transparency", 0xFF123456, true, true, 0xF135},
      {"argb1555", 0xFF123456, false, true, 0x88CA},
      {"rgb565", 0xFF123456, false, false, 0x11AA},
      {"alpha 127 clears the alpha bit", 0x7F808080, false, true, 0x4210},
      {"alpha 128 sets the alpha bit", 0x80808080, false, true, 0xC210},
      {"rgb565 ignores alpha", 0x00FFFFFF, false, false, 0xFFFF},
  };
  for (const KeyCase& c : cases)
    EXPECT_EQ(GetARGBIndex(c.color, c.semiTransparency, c.transparency), c.key) << c.name;
  // The direct call must agree with the key GetARGBIndex picks for transparency without
  // semi-transparency.
  EXPECT_EQ(GetARGB1555(0xFF123456), 0x88CA);
}

// The count starts at -1 and the index at 5, values no test expects back, so a grab that failed to
// set them, or that counted on from the old value, would show up.
struct GrabResult {
  std::vector<std::uint32_t> pixels;
  int semiTransparentCount = -1;
  Color transparentColor = platform::Colors::Transparent;
  int transparentPixelIndex = 5;
};

GrabResult Grab(const Bitmap& source, int maxColors) {
  GrabResult r;
  r.pixels.assign(static_cast<std::size_t>(source.Width() * source.Height()), 0);
  // A failed expectation does not stop the helper, so the caller still gets a result to compare.
  EXPECT_TRUE(GrabPixels(source, r.pixels, r.semiTransparentCount, r.transparentColor,
                         r.transparentPixelIndex, 15, maxColors));
  return r;
}

TEST(GrabPixelsTest, AlphaDecidesThePixelClass) {
  // Alpha 1 to 15 is nearly transparent (not counted), 16 to 223 semi-transparent, 224 opaque.
  const std::vector<Color> colors = {0x01102030, 0x0F102030, 0x10102030,
                                     0xDF102030, 0xE0102030, 0xFF102030};
  const GrabResult r = Grab(*MakeArgbBitmap(6, 1, colors), 256);
  // Even the nearly transparent pixels are stored with their own alpha and colour.
  EXPECT_EQ(r.pixels, std::vector<std::uint32_t>(colors.begin(), colors.end()));
  // The two counted are alpha 0x10 and 0xDF, the two ends of the semi-transparent range; their
  // neighbours 0x0F and 0xE0 fall outside it.
  EXPECT_EQ(r.semiTransparentCount, 2);
  // Only alpha 0 gives an index: alpha 1 is not enough, and the starting 5 is replaced by -1.
  EXPECT_EQ(r.transparentPixelIndex, -1);
  EXPECT_EQ(r.transparentColor, platform::Colors::Transparent);
}

// Pixels 1 and 3 both have alpha 0, and the later one decides the index and colour. Pixel 1 still
// keeps its own 0x00112233 in the array.
TEST(GrabPixelsTest, LastFullyTransparentPixelGivesIndexAndColour) {
  const std::vector<Color> colors = {0xFF000000, 0x00112233, 0xFF000000, 0x00445566};
  const GrabResult r = Grab(*MakeArgbBitmap(2, 2, colors), 256);
  EXPECT_EQ(r.transparentPixelIndex, 3);
  EXPECT_EQ(r.transparentColor, 0x00445566u);
  EXPECT_EQ(r.pixels, std::vector<std::uint32_t>(colors.begin(), colors.end()));
  EXPECT_EQ(r.semiTransparentCount, 0);
}

// With a limit of two colours the pixel's own 0x00112233 is not adopted. The index is still set,
// but the held colour stays as passed in and 0x00FFFFFF is stored in place of the pixel.
TEST(GrabPixelsTest, TwoColoursStoreTransparentPixelsAsTheHeldColour) {
  const GrabResult r = Grab(*MakeArgbBitmap(2, 1, {0x00112233, 0xFF000000}), 2);
  EXPECT_EQ(r.transparentPixelIndex, 0);
  EXPECT_EQ(r.transparentColor, platform::Colors::Transparent);
  EXPECT_EQ(r.pixels, (std::vector<std::uint32_t>{0x00FFFFFF, 0xFF000000}));
}

// An indexed source whose transparent-index item names entry 5, with pixels of entries 5, 1, 5.
std::unique_ptr<Bitmap> IndexedSourceWithTransparentEntry(std::vector<std::uint8_t> itemValue) {
  auto source = std::make_unique<Bitmap>(3, 1, platform::PixelFormat8bppIndexed);
  // The palette is edited as a local vector, so it has to be set back to take effect.
  std::vector<Color> palette = source->Palette();
  palette[5] = 0xFF112233;
  source->SetPalette(palette);
  source->SetPropertyItem(
      {platform::PropertyTagIndexTransparent, platform::PropertyTagTypeByte, std::move(itemValue)});
  // The lock is a local, so it ends with this function and the caller can lock the bitmap again to
  // read it.
  platform::BitmapLock lock =
      source->LockBits(platform::ImageLockMode::WriteOnly, platform::PixelFormat8bppIndexed);
  lock.Scan0()[0] = 5;
  lock.Scan0()[1] = 1;
  lock.Scan0()[2] = 5;
  return source;
}

TEST(GrabPixelsTest, TransparentPaletteEntryMakesItsColourTransparent) {
  const auto source = IndexedSourceWithTransparentEntry({5});
  const GrabResult r = Grab(*source, 256);
  // Entry 5 loses its alpha, turning 0xFF112233 into 0x00112233, while entry 1 keeps its default
  // opaque colour. The last transparent pixel is then number 2.
  EXPECT_EQ(r.pixels, (std::vector<std::uint32_t>{0x00112233, 0xFF800000, 0x00112233}));
  EXPECT_EQ(r.transparentPixelIndex, 2);
  EXPECT_EQ(r.transparentColor, 0x00112233u);

  // For two colours the property items are not read at all.
  const GrabResult two = Grab(*source, 2);
  EXPECT_EQ(two.pixels, (std::vector<std::uint32_t>{0xFF112233, 0xFF800000, 0xFF112233}));
  EXPECT_EQ(two.transparentPixelIndex, -1);
}

TEST(GrabPixelsTest, BadTransparentItemOrShortArrayIsAnIndexError) {
  GrabResult r;
  // An empty item value holds no byte to name an entry, which is reported as an error and not
  // taken as "no transparency".
  EXPECT_THROW(Grab(*IndexedSourceWithTransparentEntry({}), 256),
               platform::IndexOutOfRangeException);
  // A 4-bit palette has entries 0 to 15, so 16 is the first index beyond it.
  auto beyondPalette = std::make_unique<Bitmap>(1, 1, platform::PixelFormat4bppIndexed);
  beyondPalette->SetPropertyItem(
      {platform::PropertyTagIndexTransparent, platform::PropertyTagTypeByte, {16}});
  EXPECT_THROW(Grab(*beyondPalette, 256), platform::IndexOutOfRangeException);

  // Grab sizes its array to the image, so this case calls GrabPixels directly, with 3 places for 4
  // pixels.
  std::vector<std::uint32_t> shortArray(3);
  EXPECT_THROW(GrabPixels(*MakeArgbBitmap(2, 2, {0, 0, 0, 0}), shortArray, r.semiTransparentCount,
                          r.transparentColor, r.transparentPixelIndex, 15, 256),
               platform::IndexOutOfRangeException);
}

TEST(IndexedWriterTest, FourBitsPackTwoPixelsPerByte) {
  auto result = std::make_unique<Bitmap>(3, 1, platform::PixelFormat4bppIndexed);
  // Filling with ones shows which bits the writer leaves alone; on a zeroed row, an untouched
  // nibble would look the same as a cleared one.
  FillBytes(*result, 0xFF);
  result = ProcessImagePixels(std::move(result), std::vector<Color>{},
                              std::vector<std::uint16_t>{1, 2, 3}, false);
  const std::vector<std::uint8_t> row = RowBytes(*result, 0);
  EXPECT_EQ(row[0], 0x12);  // first index * 16 + second index
  EXPECT_EQ(row[1], 0x3F);  // third index * 16 + the old low nibble
}

TEST(IndexedWriterTest, OneBitSetsTheBitOfEveryNonZeroIndex) {
  auto result = std::make_unique<Bitmap>(10, 1, platform::PixelFormat1bppIndexed);
  // Starting from ones proves that index 0 clears its bit and is not merely skipped.
  FillBytes(*result, 0xFF);
  result = ProcessImagePixels(std::move(result), std::vector<Color>{},
                              std::vector<std::uint16_t>{0, 1, 2, 0, 255, 0, 0, 0, 1, 0}, false);
  const std::vector<std::uint8_t> row = RowBytes(*result, 0);
  EXPECT_EQ(row[0], 0x68);  // 0110 1000, leftmost pixel in the top bit
  EXPECT_EQ(row[1], 0xBF);  // pixel 8 set, pixel 9 cleared, the rest untouched
}

TEST(IndexedWriterTest, EightBitsTakeTheLowByteAndThePaletteCoversTheStart) {
  auto result = std::make_unique<Bitmap>(2, 2, platform::PixelFormat8bppIndexed);
  // Read before the bitmap is moved away, to compare with the entry that the two-colour palette
  // does not reach.
  const Color fourth = result->Palette()[3];
  result = ProcessImagePixels(std::move(result), std::vector<Color>{0xFF010203, 0x00000000},
                              std::vector<std::uint16_t>{0x1FF, 1, 7, 0}, true);
  // Index 0x1FF does not fit in a byte and is cut to 0xFF without an error.
  EXPECT_EQ(RowBytes(*result, 0)[0], 0xFF);
  EXPECT_EQ(RowBytes(*result, 0)[1], 1);
  EXPECT_EQ(RowBytes(*result, 1)[0], 7);
  ASSERT_EQ(result->Palette().size(), 256u);
  EXPECT_EQ(result->Palette()[0], 0xFF010203u);
  EXPECT_EQ(result->Palette()[1], 0x00000000u);
  EXPECT_EQ(result->Palette()[3], fourth);
  // The final argument true adds a single property item, whose one byte names entry 0 as
  // transparent.
  ASSERT_EQ(result->PropertyItems().size(), 1u);
  EXPECT_EQ(result->PropertyItems()[0].Id, platform::PropertyTagIndexTransparent);
  EXPECT_EQ(result->PropertyItems()[0].Type, platform::PropertyTagTypeByte);
  EXPECT_EQ(result->PropertyItems()[0].Value, std::vector<std::uint8_t>{0});
}

TEST(IndexedWriterTest, NoTransparentPixelSetsNoPropertyItem) {
  auto result =
      ProcessImagePixels(std::make_unique<Bitmap>(1, 1, platform::PixelFormat8bppIndexed),
                         std::vector<Color>{0xFF000000}, std::vector<std::uint16_t>{0}, false);
  EXPECT_TRUE(result->PropertyItems().empty());
}

TEST(IndexedWriterTest, PaletteLongerThanTheResultsIsAnIndexError) {
  // A 1-bit bitmap has two palette entries, one too few for three colours.
  EXPECT_THROW(ProcessImagePixels(std::make_unique<Bitmap>(1, 1, platform::PixelFormat1bppIndexed),
                                  std::vector<Color>(3), std::vector<std::uint16_t>{0}, false),
               platform::IndexOutOfRangeException);
  // Here the palette fits, but one index is given for two pixels, so the index array is what
  // fails.
  EXPECT_THROW(ProcessImagePixels(std::make_unique<Bitmap>(2, 1, platform::PixelFormat8bppIndexed),
                                  std::vector<Color>(2), std::vector<std::uint16_t>{0}, false),
               platform::IndexOutOfRangeException);
}

struct WiderCase {
  const char* name;
  platform::PixelFormat given;
  bool semiTransparency;
  int transparentPixelIndex;
  platform::PixelFormat written;
};

TEST(KeyWriterTest, ResultIsWidenedWhenItsFormatIsBelowTheNeededOne) {
  // Semi-transparency needs 32 bits, otherwise a transparent pixel index of 0 or more needs
  // ARGB1555, and with neither RGB565 is enough. A bitmap already at the needed format is kept,
  // while RGB555 is still replaced by RGB565.
  const WiderCase cases[] = {
      {"rgb565 with a transparent pixel", platform::PixelFormat16bppRGB565, false, 0,
       platform::PixelFormat16bppARGB1555},
      {"rgb565 with semi-transparency", platform::PixelFormat16bppRGB565, true, -1,
       platform::PixelFormat32bppARGB},
      {"argb1555 with a transparent pixel", platform::PixelFormat16bppARGB1555, false, 0,
       platform::PixelFormat16bppARGB1555},
      {"rgb565 plain", platform::PixelFormat16bppRGB565, false, -1,
       platform::PixelFormat16bppRGB565},
      {"rgb555 plain", platform::PixelFormat16bppRGB555, false, -1,
       platform::PixelFormat16bppRGB565},
      {"argb32 with semi-transparency", platform::PixelFormat32bppARGB, true, 0,
       platform::PixelFormat32bppARGB},
  };
  for (const WiderCase& c : cases) {
    auto given = std::make_unique<Bitmap>(2, 1, c.given);
    // Taken before the move empties the pointer, to tell a returned bitmap from a replacement.
    const Bitmap* givenAddress = given.get();
    auto result = ProcessImagePixels(std::move(given), std::vector<std::uint16_t>{0x3344, 0x5566},
                                     c.semiTransparency, c.transparentPixelIndex);
    EXPECT_EQ(result->Format(), c.written) << c.name;
    EXPECT_EQ(result.get() == givenAddress, c.given == c.written) << c.name;
    EXPECT_EQ(result->Width(), 2) << c.name;
  }
}

TEST(KeyWriterTest, ValuesAreStoredLeastSignificantByteFirst) {
  const std::vector<std::uint16_t> values = {0x3344, 0x5566};
  auto wide = ProcessImagePixels(std::make_unique<Bitmap>(2, 1, platform::PixelFormat32bppARGB),
                                 values, false, -1);
  // Each 16-bit value fills the low two bytes of its 4-byte pixel, and the upper two end up zero.
  EXPECT_EQ(RowBytes(*wide, 0), (std::vector<std::uint8_t>{0x44, 0x33, 0, 0, 0x66, 0x55, 0, 0}));
  auto narrow = ProcessImagePixels(std::make_unique<Bitmap>(2, 1, platform::PixelFormat16bppRGB565),
                                   values, false, -1);
  EXPECT_EQ(RowBytes(*narrow, 0), (std::vector<std::uint8_t>{0x44, 0x33, 0x66, 0x55}));
  auto other = ProcessImagePixels(std::make_unique<Bitmap>(2, 1, platform::PixelFormat24bppRGB),
                                  values, false, -1);
  // Two 3-byte pixels take 6 bytes, and the row is padded to 8.
  EXPECT_EQ(RowBytes(*other, 0), (std::vector<std::uint8_t>{0x44, 0x66, 0, 0, 0, 0, 0, 0}));
}

// The arguments ask for semi-transparency and name a transparent pixel, yet an indexed format is
// neither widened nor written: the first byte is still 0, not 7.
TEST(KeyWriterTest, IndexedResultComesBackUntouched) {
  auto given = std::make_unique<Bitmap>(2, 1, platform::PixelFormat8bppIndexed);
  const Bitmap* givenAddress = given.get();
  auto result = ProcessImagePixels(std::move(given), std::vector<std::uint16_t>{7, 7}, true, 0);
  EXPECT_EQ(result.get(), givenAddress);
  EXPECT_EQ(RowBytes(*result, 0)[0], 0);
}

}  // namespace
}  // namespace quantizer::BitmapUtilities
