/*
 * Checks how a palette image becomes a 32-bit bitmap and how a whole texture pack is written to a
 * folder as PNG files plus a palette file. The bitmap tests compare pixels with values worked out
 * by hand. The export tests decode the written PNG files and compare them with what CreateBitmap
 * gives for the same image, so they rest on the bitmap tests. They share a fixture that hands each
 * test a scratch folder and an output path that does not exist yet. Several failure cases also
 * check which files are left behind.
 */
#include "core/texture_export.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/codecs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "test-support/bitmaps.h"
#include "test-support/model_helpers.h"
#include "test-support/scratch_folder.h"

namespace core {
namespace {

using platform::Color;
using test_support::EntryNames;
using test_support::ReadFileBytes;
using test_support::ReadPixels;
using test_support::ScratchFolder;
using testing::ElementsAre;
using testing::HasSubstr;
using zarvo_tests::ImageFromRows;
using zarvo_tests::MakeTexture;
using zarvo_tests::TestPalette;
using zarvo_tests::TransparentImage;

std::vector<Color> PngPixels(const std::string& path) {
  auto bitmap = platform::DecodeImage(platform::ReadAllBytes(path));
  return ReadPixels(*bitmap);
}

// Palette colour i as the rebuilt bitmap shows it: full alpha whatever the palette says.
Color Opaque(const CMerlinPalette& palette, int index) {
  return palette.Colors[index] | 0xFF000000;
}

TEST(CreateBitmapTest, PaintsSpanPixelsAndLeavesTheRestTransparentBlack) {
  const CMerlinPalette palette = TestPalette(0);  // alpha 0 in the palette still gives 255
  // A dot is a transparent pixel and the other characters are the index bytes themselves. Spans
  // run down a column, so column 0 holds one for rows 0 to 1 and one for row 3, with the bytes 5,
  // 6 and 7.
  const CMerlinImage image = ImageFromRows({"\x05...", "\x06...", "....", "\x07..."});
  auto bitmap = TextureUtil::CreateBitmap(image, palette);
  ASSERT_EQ(bitmap->Format(), platform::PixelFormat32bppARGB);
  // The pixels come row by row, so column 0 of row 3 in this image of width 4 is entry 3 * 4 + 0 =
  // 12.
  std::vector<Color> expected(16, 0);
  expected[0] = Opaque(palette, 5);
  expected[4] = Opaque(palette, 6);
  expected[12] = Opaque(palette, 7);
  EXPECT_EQ(ReadPixels(*bitmap), expected);
}

TEST(CreateBitmapTest, IndexBytesFollowTheSpansInListOrder) {
  const CMerlinPalette palette = TestPalette();
  CMerlinImage image = TransparentImage(2, 3);
  // An inverted span paints nothing and takes no byte; a later span paints over an earlier
  // one with bytes of its own; bytes after the last span are left over.
  image.Spans[0] = {{2, 1}, {0, 1}, {1, 2}};
  // Both ends of a span count. In column 0, rows 0 and 1 take 10 and 11, then rows 1 and 2 take 12
  // and 13, so 12 replaces 11 on row 1. Column 1 carries on in the same byte list and takes 14 for
  // row 2; 99 stays unused.
  image.Spans[1] = {{2, 2}};
  image.Pixels = {10, 11, 12, 13, 14, 99};
  auto bitmap = TextureUtil::CreateBitmap(image, palette);
  EXPECT_EQ(ReadPixels(*bitmap), (std::vector<Color>{Opaque(palette, 10), 0,  //
                                                     Opaque(palette, 12), 0,  //
                                                     Opaque(palette, 13), Opaque(palette, 14)}));
}

// Accepts the named error and types derived from it. Each instance is a plain function, so its
// address fits the isExpectedKind pointer of a case.
template <typename Error>
bool IsA(const platform::Exception& error) {
  return dynamic_cast<const Error*>(&error) != nullptr;
}

// One way to spoil a good image or palette, with the error CreateBitmap has to raise for it. The
// label also becomes the test's name, so it has to be unique and made of letters and digits.
struct BitmapErrorCase {
  const char* label;
  std::function<void(CMerlinImage&, CMerlinPalette&)> spoil;  // applied to the 4 x 4 example
  bool (*isExpectedKind)(const platform::Exception&);
  const char* messagePart;
};
// GoogleTest finds this through argument lookup and prints the label of a failed case instead of
// the raw bytes of the struct.
void PrintTo(const BitmapErrorCase& c, std::ostream* os) { *os << c.label; }

class CreateBitmapErrorTest : public testing::TestWithParam<BitmapErrorCase> {};

TEST_P(CreateBitmapErrorTest, RefusesWhatTheImageCannotHold) {
  CMerlinImage image = ImageFromRows({"\x05...", "\x06...", "....", "\x07..."});
  CMerlinPalette palette = TestPalette();
  GetParam().spoil(image, palette);
  try {
    TextureUtil::CreateBitmap(image, palette);
    FAIL() << "a bitmap was made";
  } catch (const platform::Exception& error) {
    EXPECT_TRUE(GetParam().isExpectedKind(error)) << error.Kind();
    EXPECT_THAT(error.Message(), HasSubstr(GetParam().messagePart));
  }
}

using platform::ArgumentException;
using platform::IndexOutOfRangeException;
using platform::OutOfMemoryException;

INSTANTIATE_TEST_SUITE_P(
    Images, CreateBitmapErrorTest,
    testing::Values(
        BitmapErrorCase{"TooFewIndexBytes", [](auto& i, auto&) { i.Pixels.pop_back(); },
                        IsA<IndexOutOfRangeException>, "2 index bytes run out at column 0, row 3"},
        BitmapErrorCase{"SpanReachingRowHeight",
                        [](auto& i, auto&) {
                          // Rows 3 to 4 take two bytes on top of the three of column 0, hence
                          // five: the bytes suffice and just the row is at fault.
                          i.Spans[2] = {{3, 4}};
                          i.Pixels.resize(5);
                        },
                        IsA<IndexOutOfRangeException>, "span on row 4, outside the image's 4 rows"},
        BitmapErrorCase{"NegativeRow",
                        [](auto& i, auto&) {
                          // The last row of this span is valid, so its first row has to be tested
                          // by itself.
                          i.Spans[1] = {{-1, 0}};
                          i.Pixels.resize(5);
                        },
                        IsA<IndexOutOfRangeException>, "span on row -1"},
        BitmapErrorCase{"FewerSpanListsThanColumns", [](auto& i, auto&) { i.Spans.pop_back(); },
                        IsA<IndexOutOfRangeException>, "3 span lists for its 4 columns"},
        BitmapErrorCase{"IndexBeyondAShortPalette", [](auto&, auto& p) { p.Colors.resize(6); },
                        IsA<IndexOutOfRangeException>,
                        "Palette index 6 is beyond the palette's 6 colours"},
        BitmapErrorCase{"WidthZero", [](auto& i, auto&) { i = TransparentImage(0, 4); },
                        IsA<ArgumentException>, "Parameter is not valid."},
        BitmapErrorCase{"PixelsBeyondTwoGigabytes",
                        [](auto& i, auto&) {
                          // Setting the size on an empty image avoids building 65535 span lists.
                          // At 4 bytes a pixel the bitmap would need 65535 * 65535 * 4 =
                          // 17,179,344,900 bytes, and the expected error shows that the size is
                          // refused before the absent span lists are noticed.
                          i = TransparentImage(0, 0);
                          i.Width = i.Height = 65535;
                        },
                        IsA<OutOfMemoryException>, "65535 x 65535 image is too large"}),
    [](const auto& info) { return info.param.label; });

class ExportTest : public testing::Test {
 protected:
  // Reads out_ at the time of the call, so a test may point it elsewhere first.
  void Export(const CMerlinTexturePack& pack, bool exportPalette = true) {
    TextureUtil::ExportTexturesToDirectory(pack, out_, exportPalette);
  }
  // Expected pixels of a texture's level 0. It takes Images[0] directly, so call it just for a
  // texture that has an image.
  std::vector<Color> Rebuilt(const CMerlinTexturePack& pack, std::size_t texture) {
    return ReadPixels(*TextureUtil::CreateBitmap(pack.Textures[texture].Images[0], pack.Palette));
  }

  ScratchFolder folder_;
  // Built from folder_, which has to stay declared above it, because members are initialised in
  // declaration order.
  std::string out_ = folder_ / "out";
  CMerlinImage checker_ = ImageFromRows({"ab..", "..cd", "ef..", "..gh"});
  CMerlinImage ring_ = ImageFromRows({"xxxx", "x..x", "x..x", "xxxx"});
};

TEST_F(ExportTest, WritesThePaletteAndLevelZeroOfEveryTextureWithAnImage) {
  // WALL carries a second level of 4 x 4 and NOIMAGE carries no level at all. WALL and wall differ
  // in case alone and both have to get a file, which needs a file system that tells case apart.
  CMerlinTexturePack pack{
      {MakeTexture("WALL", false,
                   {ImageFromRows({"abcdefgh", "........", "abcdefgh", "........", "abcdefgh",
                                   "........", "abcdefgh", "a......."}),
                    ring_}),
       MakeTexture("NOIMAGE", false, {}), MakeTexture("GLOW", true, {ring_}),
       MakeTexture("wall", false, {checker_})},
      TestPalette(0)};
  Export(pack);

  // A texture whose flag is true gets the ending _D, the others get _T. The names are expected in
  // byte order, capitals before small letters.
  EXPECT_THAT(EntryNames(out_),
              ElementsAre("GLOW_D.png", "WALL_T.png", "palette.act", "wall_T.png"));
  std::vector<std::uint8_t> palette;
  // Three bytes per colour and no alpha: colour 10 is 10, 245, 5, and the file holds 256 * 3 = 768
  // bytes.
  for (int i = 0; i < 256; ++i)
    palette.insert(palette.end(), {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2)});
  EXPECT_EQ(ReadFileBytes(out_ + "/palette.act"), palette);
  EXPECT_EQ(PngPixels(out_ + "/WALL_T.png"), Rebuilt(pack, 0));  // level 0 only: 8 x 8
  EXPECT_EQ(PngPixels(out_ + "/GLOW_D.png"), Rebuilt(pack, 2));
  EXPECT_EQ(PngPixels(out_ + "/wall_T.png"), Rebuilt(pack, 3));
}

TEST_F(ExportTest, FolderIsMadeWithItsParentsAndNamedWithOrWithoutATrailingSlash) {
  const CMerlinTexturePack pack{{MakeTexture("RING", false, {ring_})}, TestPalette()};
  out_ = folder_ / "a/b";
  Export(pack);
  EXPECT_THAT(EntryNames(out_), ElementsAre("RING_T.png", "palette.act"));
  // The doubled and the trailing slash lead to the same folder, so the second export writes over
  // the files of the first and the listing stays as it was.
  TextureUtil::ExportTexturesToDirectory(pack, folder_ / "a//b/", true);
  EXPECT_THAT(EntryNames(out_), ElementsAre("RING_T.png", "palette.act"));
}

TEST_F(ExportTest, ReplacesFilesOfTheSameNameAndLeavesOthersAlone) {
  platform::CreateDirectories(out_);
  // These bytes are no PNG, so the pixel check below could not decode them if they stayed.
  test_support::WriteFileBytes(out_ + "/RING_T.png", {1, 2, 3});
  test_support::WriteFileBytes(out_ + "/keep.txt", {4, 5});
  const CMerlinTexturePack pack{{MakeTexture("RING", false, {ring_})}, TestPalette()};
  Export(pack);
  EXPECT_THAT(EntryNames(out_), ElementsAre("RING_T.png", "keep.txt", "palette.act"));
  EXPECT_EQ(PngPixels(out_ + "/RING_T.png"), Rebuilt(pack, 0));
  EXPECT_EQ(ReadFileBytes(out_ + "/keep.txt"), (std::vector<std::uint8_t>{4, 5}));
}

TEST_F(ExportTest, TwoTexturesOfOneNameAndKindLeaveTheLaterOne) {
  const CMerlinTexturePack pack{
      {MakeTexture("SAME", true, {ring_}), MakeTexture("SAME", true, {checker_})}, TestPalette()};
  Export(pack);
  EXPECT_THAT(EntryNames(out_), ElementsAre("SAME_D.png", "palette.act"));
  // Index 1 is the checker image; the ring written first under the same file name is gone.
  EXPECT_EQ(PngPixels(out_ + "/SAME_D.png"), Rebuilt(pack, 1));
}

TEST_F(ExportTest, PackWithoutTexturesWritesOnlyThePalette) {
  Export({{}, TestPalette()});
  EXPECT_THAT(EntryNames(out_), ElementsAre("palette.act"));
}

TEST_F(ExportTest, WithoutPaletteExportAnExistingPaletteFileIsLeftAlone) {
  platform::CreateDirectories(out_);
  test_support::WriteFileBytes(out_ + "/palette.act", {7, 7, 7});
  Export({{MakeTexture("RING", false, {ring_})}, TestPalette()}, false);
  // The palette file is listed because the test put it there; its bytes tell whether the export
  // touched it.
  EXPECT_THAT(EntryNames(out_), ElementsAre("RING_T.png", "palette.act"));
  EXPECT_EQ(ReadFileBytes(out_ + "/palette.act"), (std::vector<std::uint8_t>{7, 7, 7}));
}

TEST_F(ExportTest, FileInThePlaceOfTheFolderStopsTheExportBeforeAnyWrite) {
  test_support::WriteFileBytes(out_, {1});
  EXPECT_THROW(Export({{MakeTexture("RING", false, {ring_})}, TestPalette()}),
               platform::IOException);
  EXPECT_THAT(EntryNames(folder_.Path()), ElementsAre("out"));
  EXPECT_EQ(ReadFileBytes(out_), std::vector<std::uint8_t>{1});
}

TEST_F(ExportTest, EmptyFolderPathIsRefused) {
  EXPECT_THROW(TextureUtil::ExportTexturesToDirectory({{}, TestPalette()}, "", true),
               platform::ArgumentException);
}

// ExportTest already derives from testing::Test, so WithParamInterface adds just the parameter.
// TestWithParam would bring in a second Test base.
class ExportNameTest : public ExportTest, public testing::WithParamInterface<std::string> {};

TEST_P(ExportNameTest, RefusesANameThatIsNotAPlainFileName) {
  // The bad name sits between two good ones. FIRST gets its file and LAST does not, so the export
  // stops at the bad texture and leaves earlier files in place.
  const CMerlinTexturePack pack{
      {MakeTexture("FIRST", false, {ring_}), MakeTexture(GetParam(), false, {ring_}),
       MakeTexture("LAST", false, {ring_})},
      TestPalette()};
  try {
    Export(pack);
    FAIL() << "exported";
  } catch (const platform::ArgumentException& error) {
    EXPECT_THAT(error.Message(), HasSubstr("is not a plain file name"));
    // Textures are counted from 0. The pattern has no closing quote because the text after BAD
    // differs from case to case.
    EXPECT_THAT(error.Details(), testing::Contains(HasSubstr("texture 1 'BAD")));
  }
  EXPECT_THAT(EntryNames(out_), ElementsAre("FIRST_T.png", "palette.act"));
  // Nothing may land beside the output folder either, which is where a name such as BAD/../../x
  // points.
  EXPECT_THAT(EntryNames(folder_.Path()), ElementsAre("out"));
}

// The name with a NUL passes its length, 3 + 1 + 4 = 8, since a string made from the literal alone
// would end at BAD, a plain name.
INSTANTIATE_TEST_SUITE_P(Names, ExportNameTest,
                         testing::Values("BAD/NAME", "BAD\\NAME", "BAD:NAME",
                                         std::string("BAD\0NAME", 8), "BAD/../../x"));

TEST_F(ExportTest, ImageThatCannotBeRebuiltWritesNoFileForItsTexture) {
  CMerlinImage broken = ring_;
  // The ring needs 4 + 2 + 2 + 4 = 12 bytes, counted by column, so three bytes run out at row 3 of
  // column 0.
  broken.Pixels.resize(3);
  const CMerlinTexturePack pack{
      {MakeTexture("GOOD", false, {ring_}), MakeTexture("BROKEN", false, {broken})}, TestPalette()};
  try {
    Export(pack);
    FAIL() << "exported";
  } catch (const platform::IndexOutOfRangeException& error) {
    EXPECT_THAT(error.Details(), testing::Contains(HasSubstr("texture 1 'BROKEN'")));
  }
  // Not even an empty BROKEN_T.png may remain, while the files written before it stay.
  EXPECT_THAT(EntryNames(out_), ElementsAre("GOOD_T.png", "palette.act"));
}

}  // namespace
}  // namespace core
