/*
 * Checks the greyscale base, the merge rules, the square layout and palette generation from
 * bitmaps. The layout tests paint each pixel with its own origin, build the square, and compare it
 * both at hand-written landings and with a full image that the test lays out itself. The failure
 * tests pin the error's message, and the last test pins the console output along with the palette.
 */
#include "palette-generator/palette_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "palette-generator/square_image.h"
#include "platform/errors.h"
#include "platform/imaging.h"
#include "test-support/bitmaps.h"

namespace palette_generator {
namespace {

using platform::Bitmap;
using platform::BitmapLock;
using platform::Color;
using platform::ImageLockMode;
using platform::MakeArgb;
using platform::PixelFormat32bppARGB;

// The colour is returned by value, so it stays usable after the lock object is gone.
Color PixelAt(const Bitmap& bitmap, int x, int y) {
  BitmapLock lock = bitmap.LockBits(ImageLockMode::ReadOnly, PixelFormat32bppARGB);
  return lock.ColorRow(y)[static_cast<std::size_t>(x)];
}

// Every pixel tells where it came from: red is the bitmap's number, green x, blue y. Alpha
// runs through low values too, with colour kept, to show that nothing is premultiplied.
std::unique_ptr<Bitmap> MarkedBitmap(int number, int width, int height) {
  // Red is number + 1, so even pixel (0, 0) of bitmap 0, whose alpha is 0, differs from the (0, 0,
  // 0, 0) of an unfilled position. Alpha wraps at 256: x = 7, y = 0 gives 259, stored as 3.
  auto bitmap = std::make_unique<Bitmap>(width, height, PixelFormat32bppARGB);
  BitmapLock lock = bitmap->LockBits(ImageLockMode::WriteOnly, PixelFormat32bppARGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      lock.ColorRow(y)[static_cast<std::size_t>(x)] = MakeArgb(
          static_cast<std::uint8_t>((x * 37 + y * 11) % 256), static_cast<std::uint8_t>(number + 1),
          static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
  return bitmap;
}

// Repeats the formula of MarkedBitmap without needing the bitmap. The two must change together, or
// the layout tests expect colours that were never painted.
Color Marked(int number, int x, int y) {
  return MakeArgb(static_cast<std::uint8_t>((x * 37 + y * 11) % 256),
                  static_cast<std::uint8_t>(number + 1), static_cast<std::uint8_t>(x),
                  static_cast<std::uint8_t>(y));
}

TEST(GreyscalePaletteTest, EntryIIsOpaqueGreyI) {
  const std::vector<Color> palette = PaletteUtil::GenerateGreyscalePalette();
  ASSERT_EQ(palette.size(), 256u);
  EXPECT_EQ(palette[0], MakeArgb(255, 0, 0, 0));
  EXPECT_EQ(palette[128], MakeArgb(255, 128, 128, 128));
  EXPECT_EQ(palette[255], MakeArgb(255, 255, 255, 255));
  for (int i = 0; i < 256; ++i) {
    const auto grey = static_cast<std::uint8_t>(i);
    EXPECT_EQ(palette[i], MakeArgb(255, grey, grey, grey)) << "entry " << i;
  }
}

// Red counts the entries and wraps after 255, so entry 256 repeats entry 0. Green 7 and blue 9
// differ, so none of these colours is a grey of the base palette.
std::vector<Color> Colors(int count, std::uint8_t alpha) {
  std::vector<Color> colors;
  for (int i = 0; i < count; ++i)
    colors.push_back(MakeArgb(alpha, static_cast<std::uint8_t>(i), 7, 9));
  return colors;
}

TEST(MergePalettesTest, ShortSourceReplacesTheStartWithAlphaAndKeepsTheRest) {
  std::vector<Color> target = PaletteUtil::GenerateGreyscalePalette();
  const std::vector<Color> source = {MakeArgb(0, 1, 2, 3), MakeArgb(17, 4, 5, 6),
                                     MakeArgb(255, 7, 8, 9)};
  PaletteUtil::MergePalettes(target, source);
  // Starting from a fresh greyscale palette makes entries 3 to 255 part of the comparison, while
  // alphas 0 and 17 must arrive as they were.
  std::vector<Color> expected = PaletteUtil::GenerateGreyscalePalette();
  std::copy(source.begin(), source.end(), expected.begin());
  EXPECT_EQ(target, expected);
}

// Equal length is the largest source still accepted. Alpha 40 against the base's 255 means an
// entry left alone would show up as a difference.
TEST(MergePalettesTest, SourceOfEqualLengthReplacesEverything) {
  std::vector<Color> target = PaletteUtil::GenerateGreyscalePalette();
  const std::vector<Color> source = Colors(256, 40);
  PaletteUtil::MergePalettes(target, source);
  EXPECT_EQ(target, source);
}

// One entry too many is the smallest excess. The comparison after the catch shows that the refusal
// left no entry changed.
TEST(MergePalettesTest, LongerSourceIsRefusedAndTheTargetKeptAsItWas) {
  std::vector<Color> target = PaletteUtil::GenerateGreyscalePalette();
  try {
    PaletteUtil::MergePalettes(target, Colors(257, 255));
    FAIL() << "a 257-entry source was merged";
  } catch (const platform::Exception& error) {
    EXPECT_EQ(error.Kind(), "System.Exception");
    EXPECT_EQ(error.Message(),
              "Cannot merge source palette into target palette. Size of target palette is smaller "
              "than source palette.");
  }
  EXPECT_EQ(target, PaletteUtil::GenerateGreyscalePalette());
}

struct Size {
  int width;
  int height;
};

struct LayoutCase {
  const char* label;
  std::vector<Size> sizes;
  // Written by hand, not computed: two 4 x 4 bitmaps have 32 pixels, which 5 x 5 cannot hold, so
  // the side is 6.
  int side;
  // Known landing places: bitmap number, its pixel (x, y), the square's column and row.
  std::vector<std::vector<int>> landings;
};
// GoogleTest finds this function by argument-dependent lookup and prints the label where it would
// otherwise dump the struct's bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.label; }

class SquareLayoutTest : public testing::TestWithParam<LayoutCase> {};

// Pixel (x, y) of a bitmap of height H after P pixels of earlier bitmaps lands at position
// P + x * H + y; positions from the total on stay (0, 0, 0, 0).
TEST_P(SquareLayoutTest, LaysEveryBitmapColumnByColumnAfterThePreviousOne) {
  const LayoutCase& c = GetParam();
  // Owns the bitmaps while the second vector holds plain pointers to them. Growth of this vector
  // moves the owners but not the bitmaps, so pointers taken earlier stay valid.
  std::vector<std::unique_ptr<Bitmap>> owned;
  std::vector<const Bitmap*> bitmaps;
  for (std::size_t i = 0; i < c.sizes.size(); ++i) {
    owned.push_back(MarkedBitmap(static_cast<int>(i), c.sizes[i].width, c.sizes[i].height));
    bitmaps.push_back(owned.back().get());
  }
  const std::unique_ptr<Bitmap> square = BuildSquareImage(bitmaps);
  // These are assertions that stop the test, because the loops below read every position up to
  // c.side and would leave a smaller square.
  ASSERT_EQ(square->Width(), c.side);
  ASSERT_EQ(square->Height(), c.side);
  EXPECT_EQ(square->Format(), PixelFormat32bppARGB);

  // The landings are checked apart from the full comparison, so a mistake shared by the loops
  // below and the layout code would still be noticed.
  for (const auto& landing : c.landings)
    EXPECT_EQ(PixelAt(*square, landing[3], landing[4]), Marked(landing[0], landing[1], landing[2]))
        << "bitmap " << landing[0] << " pixel (" << landing[1] << ", " << landing[2] << ")";

  // Zero-filled to the whole square, so positions after the last pixel are compared too and must
  // be (0, 0, 0, 0).
  std::vector<Color> expected(static_cast<std::size_t>(c.side) * c.side, 0);
  std::size_t position = 0;
  for (std::size_t i = 0; i < c.sizes.size(); ++i)
    for (int x = 0; x < c.sizes[i].width; ++x)
      for (int y = 0; y < c.sizes[i].height; ++y)
        expected[position++] = Marked(static_cast<int>(i), x, y);
  for (int row = 0; row < c.side; ++row)
    for (int column = 0; column < c.side; ++column)
      EXPECT_EQ(PixelAt(*square, column, row),
                expected[static_cast<std::size_t>(row) * c.side + column])
          << "column " << column << ", row " << row;
}

// In the last case 16 + 512 = 528 pixels need side 23, as 22 x 22 is 484, and one position of the
// 529 is left over. The final pixel (63, 7) of the wide bitmap lands at 16 + 63 * 8 + 7 = 527,
// which is column 21 of row 22.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SquareLayoutTest,
    testing::Values(
        // A single square bitmap lies transposed.
        LayoutCase{"One4x4", {{4, 4}}, 4, {{0, 1, 2, 2, 1}, {0, 3, 0, 0, 3}, {0, 0, 3, 3, 0}}},
        // The second begins at position 16: column 4 of row 2; row 5 ends in four unfilled
        // positions.
        LayoutCase{
            "Two4x4", {{4, 4}, {4, 4}}, 6, {{0, 1, 2, 0, 1}, {1, 0, 0, 4, 2}, {1, 3, 3, 1, 5}}},
        LayoutCase{"Three4x4", {{4, 4}, {4, 4}, {4, 4}}, 7, {{2, 0, 0, 4, 4}, {2, 3, 3, 5, 6}}},
        // The 64 x 8 one begins at position 16, column 16 of row 0, and wraps row by row.
        LayoutCase{"Small4x4ThenWide64x8",
                   {{4, 4}, {64, 8}},
                   23,
                   {{1, 0, 0, 16, 0}, {1, 0, 7, 0, 1}, {1, 63, 7, 21, 22}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SquareImageTest, NoBitmapIsAnInvalidParameter) {
  try {
    BuildSquareImage({});
    FAIL() << "a square image of no pixels was made";
  } catch (const platform::ArgumentException& error) {
    EXPECT_EQ(error.Message(), "Parameter is not valid.");
  }
}

// The message is compared whole, so text put before or after it on the way out would fail the
// test.
TEST(GeneratePaletteTest, NoTextureFailsBeforeTheQuantizerWithoutTheReduceColorsPrefix) {
  try {
    PaletteUtil::GeneratePaletteFromBitmaps({});
    FAIL() << "a palette was generated from no pixels";
  } catch (const platform::ArgumentException& error) {
    EXPECT_EQ(error.Kind(), "System.ArgumentException");
    EXPECT_EQ(error.Message(), "Parameter is not valid.");
  }
}

// The palette of a few-colour pack holds those colours exactly, among 256 entries.
TEST(GeneratePaletteTest, FewColoursComeBackExactlyInAFullPalette) {
  const std::vector<Color> colours = {MakeArgb(255, 200, 16, 40), MakeArgb(255, 8, 120, 248),
                                      MakeArgb(255, 96, 96, 0)};
  std::vector<Color> pixels;
  // The index (x + y) % 3 runs 0, 1, 2, 0 along the first row, so all three colours occur. Sixteen
  // pixels also make a 4 x 4 square with no unfilled positions, which would add transparent black
  // as a fourth colour.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) pixels.push_back(colours[(x + y) % 3]);
  const std::unique_ptr<Bitmap> bitmap = test_support::MakeArgbBitmap(4, 4, pixels);
  testing::internal::CaptureStdout();
  const std::vector<Color> palette = PaletteUtil::GeneratePaletteFromBitmaps({bitmap.get()});
  // The capture ends before the first expectation, so that failure messages are not swallowed with
  // the printed line.
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, "Maximum number of colors: 3\n");
  EXPECT_EQ(palette.size(), 256u);
  for (const Color c : colours)
    EXPECT_NE(std::find(palette.begin(), palette.end(), c), palette.end())
        << std::hex << "colour " << c;
}

}  // namespace
}  // namespace palette_generator
