/*
 * Runs PnnQuantizer on tiny bitmaps whose palettes and indices can be worked out by hand, and
 * checks formats, weights, transparency and the number of look-ups. Most tests go through
 * Quantize, which keeps the printed text beside the bitmap, and then read pixels back with
 * RowBytes or Indices. The quantizer leaves results of a run in its public members, which the
 * tests inspect after the call. Each run therefore gets a new quantizer, so no state carries over
 * from one to another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "quantizer/pnn_quantizer.h"
#include "quantizer/tests/counting_quantizer.h"
#include "quantizer/tests/test_bitmaps.h"

namespace quantizer {
namespace {

using platform::Bitmap;
using platform::Color;
using platform::MakeArgb;
using platform::PixelFormat;
using testing::CountingQuantizer;
using testing::MakeArgbBitmap;
using testing::RowBytes;

// Colours that differ in red alone keep distances and means easy to work by hand.
Color Red(std::uint8_t r) { return MakeArgb(255, r, 0, 0); }

struct Quantized {
  std::unique_ptr<Bitmap> bitmap;
  std::string output;
};

// Captures standard output around one QuantizeImage call. The text is returned because some tests
// check the line about the maximum number of colours.
Quantized Quantize(PnnQuantizer& quantizer, const Bitmap& source, PixelFormat format, int maxColors,
                   bool dither = false) {
  ::testing::internal::CaptureStdout();
  Quantized q;
  // The capture must end on the error path too: GoogleTest allows one stdout capture at a time, so
  // one left open would abort the next Quantize call. The exception still reaches the caller.
  try {
    q.bitmap = quantizer.QuantizeImage(source, format, maxColors, dither);
  } catch (...) {
    ::testing::internal::GetCapturedStdout();
    throw;
  }
  q.output = ::testing::internal::GetCapturedStdout();
  return q;
}

// The palette index of every pixel of an 8-bit result, row by row.
std::vector<int> Indices(Bitmap& result) {
  std::vector<int> indices;
  for (int y = 0; y < result.Height(); ++y) {
    const std::vector<std::uint8_t> row = RowBytes(result, y);
    // One byte per pixel at 8 bits, so the first Width bytes are the indices; any padding at the
    // end of the row is left out.
    indices.insert(indices.end(), row.begin(), row.begin() + result.Width());
  }
  return indices;
}

// A format with b bits holds up to 2^b colours. For 1, 8 and 16 bits both the last count that fits
// and the first that doesn't are tried, such as 256 and 257. Format 0 is refused even for one
// colour.
TEST(IsValidFormatTest, BitsPerPixelMustHoldTheColours) {
  struct Case {
    PixelFormat format;
    int count;
    bool valid;
  };
  const Case cases[] = {
      {platform::PixelFormat8bppIndexed, 256, true},
      {platform::PixelFormat8bppIndexed, 257, false},
      {platform::PixelFormat4bppIndexed, 256, false},
      {platform::PixelFormat4bppIndexed, 16, true},
      {platform::PixelFormat8bppIndexed, 16, true},
      {platform::PixelFormat1bppIndexed, 2, true},
      {platform::PixelFormat1bppIndexed, 3, false},
      {platform::PixelFormat16bppRGB565, 65536, true},
      {platform::PixelFormat16bppRGB565, 65537, false},
      {0, 1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PnnQuantizer::IsValidFormat(c.format, c.count), c.valid)
        << std::hex << c.format << std::dec << " " << c.count;
}

// The requested maximum decides, not the image: its four reds would fit in 4 bits, yet a maximum
// of 256 turns a 4-bit request into 8 bits. A request that is larger than needed stands, as with
// 16 colours in 8 bits.
TEST(QuantizeImageTest, FormatThatCannotHoldTheColoursIsReplaced) {
  struct Case {
    const char* name;
    PixelFormat requested;
    int maxColors;
    PixelFormat result;
  };
  const Case cases[] = {
      {"packer's request stands", platform::PixelFormat8bppIndexed, 256,
       platform::PixelFormat8bppIndexed},
      {"4 bits cannot hold 256", platform::PixelFormat4bppIndexed, 256,
       platform::PixelFormat8bppIndexed},
      {"16 colours keep 8 bits", platform::PixelFormat8bppIndexed, 16,
       platform::PixelFormat8bppIndexed},
      {"16 colours in 4 bits", platform::PixelFormat1bppIndexed, 16,
       platform::PixelFormat4bppIndexed},
      {"17 colours in 8 bits", platform::PixelFormat1bppIndexed, 17,
       platform::PixelFormat8bppIndexed},
      {"two colours in 1 bit", platform::PixelFormat1bppIndexed, 2,
       platform::PixelFormat1bppIndexed},
  };
  for (const Case& c : cases) {
    PnnQuantizer quantizer;
    const auto source = MakeArgbBitmap(2, 2, {Red(0), Red(80), Red(160), Red(240)});
    EXPECT_EQ(Quantize(quantizer, *source, c.requested, c.maxColors).bitmap->Format(), c.result)
        << c.name;
  }
}

// 400 colours of distinct RGB565 and ARGB1555 keys, one pixel each, the first with the given
// alpha.
std::vector<Color> ManyColours(std::uint8_t firstAlpha) {
  std::vector<Color> colors;
  // Steps of 8 change the top five bits of a channel, which both key formats keep, so no two
  // colours share a key. Pixel 33 has red 8 and green 8; the last, 399, has red 120 and green 96.
  for (int i = 0; i < 400; ++i)
    colors.push_back(MakeArgb(255, static_cast<std::uint8_t>(i % 32 * 8),
                              static_cast<std::uint8_t>(i / 32 * 8), 0));
  // Swaps the alpha byte of the first colour, black, and keeps its RGB. Alpha 0 makes it the
  // image's one transparent pixel.
  colors[0] = (colors[0] & 0x00FFFFFF) | static_cast<Color>(firstAlpha) << 24;
  return colors;
}

TEST(QuantizeImageTest, MoreThan256ColoursGiveSixteenBitColourKeys) {
  // Without dithering too: the blue-noise pass, which needs palette indices, is left out.
  const std::vector<Color> colors = ManyColours(255);
  PnnQuantizer opaque;
  const Quantized plain =
      Quantize(opaque, *MakeArgbBitmap(20, 20, colors), platform::PixelFormat8bppIndexed, 300);
  ASSERT_EQ(plain.bitmap->Format(), platform::PixelFormat16bppRGB565);
  // Every pixel holds the RGB565 key of one of the palette's colours (the clustering is
  // repeated with the weights the front end gives it), not a palette index.
  PnnQuantizer clustering;
  // Calling Pnnquan directly skips the step in which QuantizeImage sets the weights. 300 colours
  // are above 32, so the luma row is needed; with other weights the clustering could merge
  // differently and the keys wouldn't match.
  clustering.RedWeight = PnnQuantizer::YuvCoefficients[0][0];
  clustering.GreenWeight = PnnQuantizer::YuvCoefficients[0][1];
  clustering.BlueWeight = PnnQuantizer::YuvCoefficients[0][2];
  std::vector<Color> palette(300);
  int count = 300;
  clustering.Pnnquan(std::vector<std::uint32_t>(colors.begin(), colors.end()), palette, count);
  std::set<int> keys;
  for (const Color c : palette) keys.insert(clustering.GetColorIndex(c));
  int largest = 0;
  for (int y = 0; y < 20; ++y) {
    const std::vector<std::uint8_t> row = RowBytes(*plain.bitmap, y);
    for (int x = 0; x < 20; ++x) {
      // The low byte comes first: bytes 0xE0 and 0x07 make the key 0x07E0.
      const int key = row[2 * x] | row[2 * x + 1] << 8;
      EXPECT_EQ(keys.count(key), 1u) << x << "," << y;
      largest = std::max(largest, key);
    }
  }
  // Indices into 300 entries end at 299, so one value of 300 or more proves that the pixels hold
  // colour keys.
  EXPECT_GE(largest, 300);

  PnnQuantizer withTransparentPixel;
  // One transparent pixel is enough to need an alpha bit, which RGB565 lacks.
  EXPECT_EQ(Quantize(withTransparentPixel, *MakeArgbBitmap(20, 20, ManyColours(0)),
                     platform::PixelFormat8bppIndexed, 300)
                .bitmap->Format(),
            platform::PixelFormat16bppARGB1555);
}

// The switch lies between a maximum of 32 and one of 33. The image has four colours both times, so
// the requested maximum decides, not the colours found.
TEST(QuantizeImageTest, WeightsFollowTheNumberOfColours) {
  const auto source = MakeArgbBitmap(2, 2, {Red(0), Red(80), Red(160), Red(240)});
  PnnQuantizer few;
  Quantize(few, *source, platform::PixelFormat8bppIndexed, 32);
  EXPECT_EQ(few.RedWeight, 1.0);
  EXPECT_EQ(few.GreenWeight, 1.0);
  EXPECT_EQ(few.BlueWeight, 1.0);
  EXPECT_EQ(few.AlphaWeight, 1.0);

  PnnQuantizer more;
  Quantize(more, *source, platform::PixelFormat8bppIndexed, 33);
  // These are the float values 0.299, 0.587 and 0.114 widened to double, and the comparison is
  // exact: double constants in their place would fail. The alpha weight is a plain double.
  EXPECT_EQ(more.RedWeight, 0.29899999499320984);
  EXPECT_EQ(more.GreenWeight, 0.5870000123977661);
  EXPECT_EQ(more.BlueWeight, 0.11400000005960464);
  EXPECT_EQ(more.AlphaWeight, 0.3333);
}

TEST(QuantizeImageTest, ExactColoursKeepTheirEntriesAndTheDefaultPaletteFollows) {
  // Three colours, far fewer than 256: one entry each in ascending RGB565 key order (blue, green,
  // red), then the entries of a new 8-bit bitmap. Every pixel equals its entry, so neither pass
  // moves it and each maps to its own colour.
  const Color blue = 0xFF0000FF, green = 0xFF00FF00, red = 0xFFFF0000;
  const auto source = MakeArgbBitmap(4, 2, {red, red, green, blue, blue, green, red, red});
  PnnQuantizer quantizer;
  const Quantized q = Quantize(quantizer, *source, platform::PixelFormat8bppIndexed, 256);
  EXPECT_EQ(q.output, "Maximum number of colors: 3\n");
  // Read from a new bitmap rather than written out, so the 253 entries after the three colours are
  // compared with whatever the platform fills in.
  const std::vector<Color> defaults = Bitmap(1, 1, platform::PixelFormat8bppIndexed).Palette();
  std::vector<Color> expected = defaults;
  expected[0] = blue;
  expected[1] = green;
  expected[2] = red;
  EXPECT_EQ(q.bitmap->Palette(), expected);
  EXPECT_EQ(Indices(*q.bitmap), (std::vector<int>{2, 2, 1, 0, 0, 1, 2, 2}));
  EXPECT_TRUE(q.bitmap->PropertyItems().empty());
  EXPECT_EQ(quantizer.TransparentPixelIndex, -1);
  // Both parts of the cache must be empty once the call returns.
  EXPECT_EQ(quantizer.Cache.RecordCount(), 0u);
  EXPECT_EQ(quantizer.Cache.NearestCount(), 0u);
}

TEST(QuantizeImageTest, LastTransparentPixelGivesTheTransparentEntry) {
  // Both alpha-0 pixels count as the last one's colour, whose ARGB1555 bin (no alpha bit) comes
  // before the opaque ones; its alpha 0 moves it to entry 0 as the transparent colour.
  const Color black = 0xFF000000, white = 0xFFFFFFFF;
  const auto source = MakeArgbBitmap(3, 2, {0x00102030, black, white, white, 0x00405060, black});
  PnnQuantizer quantizer;
  const Quantized q = Quantize(quantizer, *source, platform::PixelFormat8bppIndexed, 256);
  // Pixels count row by row: the second transparent one is at x 1, y 1, so its index is 1 * 3 + 1
  // = 4.
  EXPECT_EQ(quantizer.TransparentPixelIndex, 4);
  EXPECT_EQ(quantizer.TransparentColor, 0x00405060u);
  const std::vector<Color> palette(q.bitmap->Palette().begin(), q.bitmap->Palette().begin() + 3);
  EXPECT_EQ(palette, (std::vector<Color>{0x00405060, black, white}));
  EXPECT_EQ(Indices(*q.bitmap), (std::vector<int>{0, 1, 2, 2, 0, 1}));
  ASSERT_EQ(q.bitmap->PropertyItems().size(), 1u);
  // The item's single byte is the palette index of the transparent entry.
  EXPECT_EQ(q.bitmap->PropertyItems()[0].Value, std::vector<std::uint8_t>{0});
}

TEST(QuantizeImageTest, EquallyCheapPairsMergeEarliestFirst) {
  // Six reds into four colours: 0-8 and 100-108 cost the same and least, 200-250 far more. The
  // earlier pair merges first, then the other; both means are exact halves.
  const auto source =
      MakeArgbBitmap(3, 2, {Red(0), Red(8), Red(100), Red(108), Red(200), Red(250)});
  PnnQuantizer quantizer;
  const Quantized q = Quantize(quantizer, *source, platform::PixelFormat8bppIndexed, 4);
  // Six bins for four colours leave nothing to report; the line appears when there are fewer bins
  // than colours asked for, as with 3 for 256.
  EXPECT_EQ(q.output, "");
  const std::vector<Color> palette(q.bitmap->Palette().begin(), q.bitmap->Palette().begin() + 4);
  EXPECT_EQ(palette, (std::vector<Color>{Red(4), Red(104), Red(200), Red(250)}));
}

// With a maximum of two the palette is fixed and ignores the image: reds 10 and 250 still give
// black and white, and the hole's own RGB 0x123456 becomes 0xFFFFFF.
TEST(QuantizeImageTest, TwoColoursAreBlackAndWhiteOrTransparentAndBlack) {
  PnnQuantizer opaque;
  const Quantized plain = Quantize(opaque, *MakeArgbBitmap(2, 1, {Red(10), Red(250)}),
                                   platform::PixelFormat1bppIndexed, 2);
  EXPECT_EQ(plain.bitmap->Palette(), (std::vector<Color>{0xFF000000, 0xFFFFFFFF}));

  PnnQuantizer transparent;
  const Quantized withHole = Quantize(transparent, *MakeArgbBitmap(2, 1, {0x00123456, Red(250)}),
                                      platform::PixelFormat1bppIndexed, 2);
  EXPECT_EQ(withHole.bitmap->Palette(), (std::vector<Color>{0x00FFFFFF, 0xFF000000}));
  // At 1 bit per pixel the leftmost pixel is the highest bit of the first byte.
  EXPECT_EQ(RowBytes(*withHole.bitmap, 0)[0] & 0x80, 0);  // the hole is entry 0
}

// A quantizer whose matching always answers entry 1.
class EntryOneQuantizer : public PnnQuantizer {
 public:
  std::uint16_t DitherColorIndex(std::span<const Color>, std::uint32_t, std::int32_t) override {
    return 1;
  }
};

// The transparent colour has to stand at the index that the hole's pixel received. With each
// look-up answering 1, the pair from the test above must come out reversed, or the hole would show
// as black.
TEST(QuantizeImageTest, TwoColoursSwapWhenTheHoleIsMappedToEntryOne) {
  EntryOneQuantizer quantizer;
  const Quantized q = Quantize(quantizer, *MakeArgbBitmap(2, 1, {0x00123456, Red(250)}),
                               platform::PixelFormat1bppIndexed, 2);
  EXPECT_EQ(q.bitmap->Palette(), (std::vector<Color>{0xFF000000, 0x00FFFFFF}));
}

// Two colours found under a maximum of 256 keep their own values, unlike a requested maximum of
// two, which gives black and white.
TEST(QuantizeImageTest, TwoBinsTakeTheTwoColourHandling) {
  PnnQuantizer quantizer;
  const Quantized q =
      Quantize(quantizer, *MakeArgbBitmap(2, 2, {Red(10), Red(250), Red(10), Red(250)}),
               platform::PixelFormat8bppIndexed, 256);
  EXPECT_EQ(q.output, "Maximum number of colors: 2\n");
  EXPECT_EQ(q.bitmap->Palette()[0], Red(10));
  EXPECT_EQ(q.bitmap->Palette()[1], Red(250));
  EXPECT_EQ(Indices(*q.bitmap), (std::vector<int>{0, 1, 0, 1}));
}

// 1000 pixels of which the first `semi` have alpha 100.
std::unique_ptr<Bitmap> PartlySemiTransparent(int semi) {
  std::vector<Color> colors(1000, 0xFF000000);
  // Black at alpha 0x64, which is 100, against opaque black: the alphas fall in ARGB4444 steps 6
  // and 15, hence two bins.
  for (int i = 0; i < semi; ++i) colors[static_cast<std::size_t>(i)] = 0x64000000;
  return MakeArgbBitmap(40, 25, colors);
}

// The scaling starts at a tenth of the pixels: 99 of 1000 leave the proportion at 128, while 100
// multiply it by 0.01 to 1.28.
TEST(QuantizeImageTest, ManySemiTransparentPixelsScaleTheProportion) {
  // Two ARGB4444 bins for 256 colours: the clustering leaves 256 / 2.
  PnnQuantizer atLimit;
  Quantize(atLimit, *PartlySemiTransparent(99), platform::PixelFormat8bppIndexed, 256);
  EXPECT_TRUE(atLimit.HasSemiTransparency);
  EXPECT_EQ(atLimit.Proportion, 128.0);

  PnnQuantizer above;
  Quantize(above, *PartlySemiTransparent(100), platform::PixelFormat8bppIndexed, 256);
  EXPECT_EQ(above.Proportion, 128.0 * 0.01);
}

TEST(QuantizeImageTest, BlueNoisePassRunsOnlyWithoutDithering) {
  // 36 palette colours (above 32): every pixel is looked up by the Gilbert-curve pass.
  std::vector<Color> colors;
  // A 6 x 6 grid of red and green in steps of 40, wide enough apart that each colour has a bin of
  // its own and none is merged away.
  for (int i = 0; i < 36; ++i)
    colors.push_back(MakeArgb(255, static_cast<std::uint8_t>(i % 6 * 40),
                              static_cast<std::uint8_t>(i / 6 * 40), 0));
  const auto source = MakeArgbBitmap(6, 6, colors);
  CountingQuantizer dithering;
  Quantize(dithering, *source, platform::PixelFormat8bppIndexed, 256, true);
  EXPECT_EQ(dithering.lookUps, 36);
  EXPECT_TRUE(dithering.DitherEnabled);

  CountingQuantizer plain;
  Quantize(plain, *source, platform::PixelFormat8bppIndexed, 256, false);
  // 36 look-ups by the curve pass and another 36 by the blue-noise pass, one per pixel in each.
  EXPECT_EQ(plain.lookUps, 72);
  EXPECT_FALSE(plain.DitherEnabled);
}

// The count is refused even where the format could hold it: one colour would fit in 1 bit. A
// negative count gives the same exception.
TEST(QuantizeImageTest, FewerThanTwoColoursIsAnArgumentError) {
  PnnQuantizer quantizer;
  const auto source = MakeArgbBitmap(1, 1, {Red(1)});
  EXPECT_THROW(quantizer.QuantizeImage(*source, platform::PixelFormat1bppIndexed, 1, false),
               platform::ArgumentException);
  EXPECT_THROW(quantizer.QuantizeImage(*source, platform::PixelFormat1bppIndexed, -5, false),
               platform::ArgumentException);
}

}  // namespace
}  // namespace quantizer
