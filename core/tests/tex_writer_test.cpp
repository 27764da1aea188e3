/*
 * Writes packs with TexFileWriter and compares the file with bytes that are typed out or built
 * with TexBytes, without using the reader. Written returns the whole file and Records the part
 * after the fixed-size start, which keeps the record tests free of the palette. The parameterised
 * tests cover the conversion of names and the refusal of packs that do not fit the format. A
 * refused pack must leave an existing file as it was, so those tests fill the target with old
 * content first and compare it afterwards.
 */
#include "core/tex_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "test-support/model_helpers.h"
#include "test-support/scratch_folder.h"
#include "test-support/tex_bytes.h"

namespace core {
namespace {

using test_support::ReadFileBytes;
using test_support::ScratchFolder;
using testing::ElementsAre;
using testing::HasSubstr;
using zarvo_tests::ImageFromRows;
using zarvo_tests::MakeTexture;
using zarvo_tests::TestPalette;
using zarvo_tests::TexBytes;
using zarvo_tests::TransparentImage;

class TexFileWriterTest : public testing::Test {
 protected:
  // Writes to path_ and returns what is then on disk, so the tests see the finished file and not
  // some intermediate buffer.
  std::vector<std::uint8_t> Written(const CMerlinTexturePack& pack) {
    TexFileWriter().Write(path_, pack);
    return ReadFileBytes(path_);
  }
  // The bytes after the palette, texture count and class header.
  std::vector<std::uint8_t> Records(const CMerlinTexturePack& pack) {
    const auto bytes = Written(pack);
    // The first 1046 bytes are 1024 for the palette, 2 for the texture count and 20 for the class
    // header with its 14-character name. An empty pack has them too, so the range is valid for
    // every pack that was written.
    return {bytes.begin() + 1046, bytes.end()};
  }

  // path_ is initialised from folder_, so folder_ has to be declared first.
  ScratchFolder folder_;
  std::string path_ = folder_ / "pack.tex";
};

TEST_F(TexFileWriterTest, EmptyPackIsPaletteCountAndClassHeader) {
  // Varied alpha, including 0: only red, green and blue are stored, then a zero byte.
  CMerlinTexturePack pack{{}, TestPalette(0)};
  pack.Palette.Colors[7] = 0xFFFFFFFF;
  const auto bytes = Written(pack);
  ASSERT_EQ(bytes.size(), 1046u);

  std::vector<std::uint8_t> palette = TexBytes().Palette().Data();
  // Entry 7 begins at byte 28, so bytes 28 to 30 become 0xFF. Byte 31 stays as it is, because the
  // alpha of 0xFFFFFFFF must not reach the file.
  palette[4 * 7] = palette[4 * 7 + 1] = palette[4 * 7 + 2] = 0xFF;
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 1024), palette);
  // The class header is expected even though no texture of that class follows it.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 1024, bytes.end()),
            TexBytes().U16(0).U16(0xFFFF).U16(1).U16(14).Text("CMerlinTexture").Data());
}

TEST_F(TexFileWriterTest, ImageRecordOfAFourByFourImage) {
  // Column 0 opaque in rows 0, 1 and 3, the other columns transparent.
  const CMerlinImage image = ImageFromRows({"\x05...", "\x06...", "....", "\x07..."});
  const auto records = Records({{MakeTexture("A", false, {image})}, TestPalette()});

  // The bytes are typed by hand so that byte order and field widths are checked without the help
  // of TexBytes. Width and height are each followed by the same value less one. Column 0 has a run
  // count of 2 and then a start and an end row for each run, with the end row included.
  const std::vector<std::uint8_t> imageRecord = {
      0x04, 0x00, 0x03, 0x00, 0x04, 0x00, 0x03, 0x00, 0x02, 0x00,  // sizes and height exponent
      0x03, 0x00, 0x00, 0x00, 0x05, 0x06, 0x07,                    // index count and indices
      0x02, 0x00, 0x00, 0x00,                                      // span total
      0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x03, 0x00, 0x03, 0x00,  // column 0: runs 0-1 and 3-3
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                          // columns 1 to 3
      0x00, 0x00};                                                 // end marker
  // Guards the typed bytes: 10 for the sizes and exponent, 7 for the count and indices, 4 for the
  // span total, 10 for column 0, 6 for the other columns and 2 for the end marker.
  ASSERT_EQ(imageRecord.size(), 39u);
  std::vector<std::uint8_t> expected = TexBytes().TextureStart("A", 0, 1).Data();
  expected.insert(expected.end(), imageRecord.begin(), imageRecord.end());
  expected.insert(expected.end(), {0x00, 0x00});  // null tag after the only record
  EXPECT_EQ(records, expected);
}

TEST_F(TexFileWriterTest, RecordTagsDecalFlagAndReservedBytes) {
  const auto records =
      Records({{MakeTexture("DECAL", true, {}), MakeTexture("PLAIN", false, {})}, TestPalette()});
  // The tag 0x8001 stands between the two records and 0 after the last one; the first record gets
  // no tag of its own because the class header precedes it.
  EXPECT_EQ(
      records,
      TexBytes().TextureStart("DECAL", 1, 0).U16(0x8001).TextureStart("PLAIN", 0, 0).U16(0).Data());
}

TEST_F(TexFileWriterTest, EightByEightTextureHasTwoTransparentImageRecords) {
  const auto records = Records(
      {{MakeTexture("T", false, {TransparentImage(8, 8), TransparentImage(4, 4)})}, TestPalette()});
  TexBytes expected;
  expected.TextureStart("T", 0, 2);
  // The exponent 3 belongs to height 8, since 2 to the power 3 is 8; the 4 x 4 image below has 2.
  expected.ImageStart(8, 8, 3, 0).I32(0);
  // A column without opaque pixels still takes two bytes for its run count of 0. The value after
  // the loop is the end marker.
  for (int x = 0; x < 8; ++x) expected.U16(0);
  expected.U16(0);
  expected.ImageStart(4, 4, 2, 0).I32(0);
  for (int x = 0; x < 4; ++x) expected.U16(0);
  // The first zero ends the image and the second is the null tag after the texture.
  expected.U16(0).U16(0);
  EXPECT_EQ(records, expected.Data());
}

TEST_F(TexFileWriterTest, SpanRowsAreStoredInTheRowsOfLevelZero) {
  // One column per level: level 1 runs on rows 3 to 5 and on the bottom row 7, level 2 on 1 to 2.
  CMerlinImage level1 = ImageFromRows({".", ".", ".", "a", "a", "a", ".", "b"});
  CMerlinImage level2 = ImageFromRows({".", "c", "c", "."});
  // The heights 4, 8 and 4 do not form a halving chain. The scale therefore has to come from the
  // position in the image list and not from the sizes.
  const auto records =
      Records({{MakeTexture("S", false, {TransparentImage(1, 4), level1, level2})}, TestPalette()});
  TexBytes expected;
  expected.TextureStart("S", 0, 3);
  expected.ImageStart(1, 4, 2, 0).I32(0).U16(0).U16(0);
  // Rows are multiplied by 2 at level 1: the run 3 to 5 becomes 6 to 10 and row 7 becomes 14. An
  // end row is scaled like a start row, so 5 gives 10 and not 11.
  expected.ImageStart(1, 8, 3, 4).Text("aaab").I32(2).U16(2).U16(6).U16(10).U16(14).U16(14).U16(0);
  // At level 2 the factor is 4, which turns the run 1 to 2 into 4 to 8.
  expected.ImageStart(1, 4, 2, 2).Text("cc").I32(1).U16(1).U16(4).U16(8).U16(0);
  expected.U16(0);
  EXPECT_EQ(records, expected.Data());
}

struct NameCase {
  const char* label;
  std::string name;
  std::string stored;
};
// GoogleTest finds this overload through the argument's namespace and prints the label in place of
// the whole case.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class TexFileWriterNameTest : public TexFileWriterTest,
                              public testing::WithParamInterface<NameCase> {};

// A character takes one byte in the file whatever its length in UTF-8, so the four bytes F0 9F 98
// 80 become one question mark. A byte that starts no valid character also becomes one.
TEST_P(TexFileWriterNameTest, StoresOneBytePerCharacterWithQuestionMarksBeyondAscii) {
  const NameCase& c = GetParam();
  const auto records = Records({{MakeTexture(c.name, false, {})}, TestPalette()});
  EXPECT_EQ(records, TexBytes().TextureStart(c.stored, 0, 0).U16(0).Data());
}

// The limit of 255 counts converted characters: 254 letters and one two-byte character are 256
// bytes of input but fit. Some literals are split because a following "B" or "5" would be taken as
// part of the hex escape. The labels become parts of the test names, so they must be unique and
// without spaces.
INSTANTIATE_TEST_SUITE_P(
    Names, TexFileWriterNameTest,
    testing::Values(NameCase{"Ascii", "wall_01", "wall_01"},
                    NameCase{"TwoByteCharacter", "CAF\xC3\x89", "CAF?"},
                    NameCase{"ThreeByteCharacter",
                             "\xE2\x82\xAC"
                             "5",
                             "?5"},
                    NameCase{"FourByteCharacter",
                             "A\xF0\x9F\x98\x80"
                             "B",
                             "A?B"},
                    NameCase{"StrayByte",
                             "A\xFF"
                             "B",
                             "A?B"},
                    NameCase{"LongestName", std::string(255, 'N'), std::string(255, 'N')},
                    NameCase{"LongestNameBeyondAscii", std::string(254, 'N') + "\xC3\x89",
                             std::string(254, 'N') + "?"}),
    [](const auto& info) { return info.param.label; });

TEST_F(TexFileWriterTest, ReplacesAnExistingLongerFile) {
  test_support::WriteFileBytes(path_, std::vector<std::uint8_t>(5000, 0xAB));
  // The 5000 old bytes must be gone, not just overwritten at the front. The folder listing then
  // shows that no helper file stays behind.
  EXPECT_EQ(Written({{}, TestPalette()}).size(), 1046u);
  EXPECT_THAT(test_support::EntryNames(folder_.Path()), ElementsAre("pack.tex"));
}

TEST_F(TexFileWriterTest, AcceptsTheFormatsLimits) {
  // Rows that scale to exactly 65535 and 65534, and row 0 at a level where any other row overflows.
  CMerlinImage bottom = TransparentImage(1, 65535);
  // 65534 is the last row of an image 65535 rows high, and level 0 stores it unscaled. The run
  // covers one row, so one index goes with it.
  bottom.Spans[0] = {{65535 - 1, 65535 - 1}};
  bottom.Pixels = {1};
  std::vector<CMerlinImage> images(17, TransparentImage(1, 1));
  images[0] = bottom;
  // 32767 times 2 is 65534 and fits in 16 bits; row 32768 would give 65536.
  images[1].Spans[0] = {{32767, 32767}};
  images[1].Pixels = {2};
  // Level 16 multiplies by 65536, so row 0 is the only one that still fits.
  images[16].Spans[0] = {{0, 0}};
  images[16].Pixels = {3};
  EXPECT_NO_THROW(
      TexFileWriter().Write(path_, {{MakeTexture("LIMITS", false, images)}, TestPalette()}));
}

struct RefusalCase {
  const char* label;
  std::function<void(CMerlinTexturePack&)> spoil;  // applied to a valid pack
  // Each part must occur somewhere in the error message; together they name the place in the pack
  // and the offending value.
  std::vector<std::string> messageParts;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class TexFileWriterRefusalTest : public TexFileWriterTest,
                                 public testing::WithParamInterface<RefusalCase> {};

// The pack that each case spoils: texture 1 is "BAD", with a 4 x 4 level 0 and a 2 x 2 level 1.
CMerlinTexturePack ValidPack() {
  CMerlinImage level0 = ImageFromRows({"ab..", "cd..", "....", "...."});
  CMerlinImage level1 = ImageFromRows({"e.", ".."});
  return {{MakeTexture("GOOD", false, {TransparentImage(4, 4)}),
           MakeTexture("BAD", true, {level0, level1})},
          TestPalette()};
}

// Returns a reference into the pack, so that a case can change the image in place. Resizing
// Textures or Images may move the image and leave such a reference dangling.
CMerlinImage& BadLevel1(CMerlinTexturePack& pack) { return pack.Textures[1].Images[1]; }

TEST_P(TexFileWriterRefusalTest, RefusesBeforeTouchingAnExistingFile) {
  const RefusalCase& c = GetParam();
  const std::vector<std::uint8_t> oldContent(3000, 0x5A);
  test_support::WriteFileBytes(path_, oldContent);
  CMerlinTexturePack pack = ValidPack();
  // Shows that a refusal below is due to the change made by the case. It writes to a second file,
  // which is why "valid.tex" appears in the listing at the end.
  ASSERT_NO_THROW(TexFileWriter().Write(folder_ / "valid.tex", pack));  // the unspoilt pack is fine
  c.spoil(pack);

  try {
    TexFileWriter().Write(path_, pack);
    FAIL() << "the pack was written";
  } catch (const platform::Exception& error) {
    for (const std::string& part : c.messageParts) EXPECT_THAT(error.Message(), HasSubstr(part));
    EXPECT_THAT(error.Details(), testing::Contains(HasSubstr(path_)));
  }
  // Equal content means that the checks ran before the target was opened for writing, including
  // those on the last levels of the last texture.
  EXPECT_EQ(ReadFileBytes(path_), oldContent);
  EXPECT_THAT(test_support::EntryNames(folder_.Path()), ElementsAre("pack.tex", "valid.tex"));
}

// Where a limit is exceeded, the value is mostly the first one beyond it, such as 65536 for a
// 16-bit count or 256 characters for a name. "NegativeWidth" leaves two span lists in place and
// still expects a message about the width, so the width has to be checked before the number of
// lists.
INSTANTIATE_TEST_SUITE_P(
    Limits, TexFileWriterRefusalTest,
    testing::Values(
        RefusalCase{"TooManyTextures",
                    [](auto& p) { p.Textures.resize(65536, MakeTexture("X", false, {})); },
                    {"65536 textures"}},
        RefusalCase{"NameTooLong",
                    [](auto& p) { p.Textures[1].Name = std::string(256, 'B'); },
                    {"texture 1 ('BBB", "256 characters"}},
        RefusalCase{
            "NameTooLongInCharactersBeyondAscii",
            [](auto& p) { p.Textures[1].Name = "BAD" + std::string(252, 'x') + "\xC3\x89"; },
            {"texture 1 ('BADxx", "256 characters"}},
        RefusalCase{"TooManyImages",
                    [](auto& p) { p.Textures[1].Images.resize(65536, TransparentImage(1, 1)); },
                    {"texture 1 ('BAD')", "65536 images"}},
        RefusalCase{"WidthZero",
                    [](auto& p) { BadLevel1(p) = TransparentImage(0, 2); },
                    {"texture 1 ('BAD'), level 1", "width 0"}},
        RefusalCase{
            "NegativeWidth", [](auto& p) { BadLevel1(p).Width = -2; }, {"level 1", "width -2"}},
        RefusalCase{"WidthBeyondU16",
                    [](auto& p) { BadLevel1(p) = TransparentImage(65536, 1); },
                    {"level 1", "width 65536"}},
        RefusalCase{
            "HeightZero", [](auto& p) { BadLevel1(p).Height = 0; }, {"level 1", "height 0"}},
        RefusalCase{"HeightBeyondU16",
                    [](auto& p) { BadLevel1(p).Height = 65536; },
                    {"level 1", "height 65536"}},
        RefusalCase{"FewerSpanListsThanColumns",
                    [](auto& p) { BadLevel1(p).Spans.pop_back(); },
                    {"level 1", "1 span lists for its 2 columns"}},
        RefusalCase{"MoreSpanListsThanColumns",
                    [](auto& p) { BadLevel1(p).Spans.emplace_back(); },
                    {"level 1", "3 span lists for its 2 columns"}},
        RefusalCase{"TooManySpansInAColumn",
                    [](auto& p) {
                      BadLevel1(p).Spans[1].resize(65536, CMerlinPixelSpan{0, 0});
                    },
                    {"level 1", "65536 spans in column 1"}},
        RefusalCase{"ScaledRowBeyondU16",
                    [](auto& p) {
                      // At level 1 row 32768 is stored as 65536, one more than 16 bits can hold.
                      // The message gives the row as it is in the image, not the scaled one.
                      BadLevel1(p).Spans[0] = {{0, 32768}};
                    },
                    {"level 1", "column 0 at row 32768"}},
        RefusalCase{"RowBeyondU16AtLevelZero",
                    [](auto& p) {
                      p.Textures[1].Images[0].Spans[3] = {{65536, 65536}};
                    },
                    {"level 0", "column 3 at row 65536"}},
        RefusalCase{"NegativeRow",
                    [](auto& p) {
                      BadLevel1(p).Spans[0] = {{-1, 0}};
                    },
                    {"level 1", "row -1"}},
        RefusalCase{"NonZeroRowFromLevelSixteen",
                    [](auto& p) {
                      // Adds levels 2 to 16, each with an opaque pixel in row 1. At level 15 that
                      // row becomes 32768 and still fits, at level 16 it becomes 65536, so the
                      // refusal must name level 16.
                      p.Textures[1].Images.resize(17, ImageFromRows({".", "a"}));
                    },
                    {"level 16", "row 1"}},
        RefusalCase{
            "PaletteTooShort", [](auto& p) { p.Palette.Colors.resize(255); }, {"255 colours"}}),
    [](const auto& info) { return info.param.label; });

TEST_F(TexFileWriterTest, ShortPaletteIsAnIndexError) {
  CMerlinTexturePack pack{{}, TestPalette()};
  pack.Palette.Colors.resize(255);
  // A short palette gives a different exception type from a value that is out of range, which the
  // next test covers.
  EXPECT_THROW(TexFileWriter().Write(path_, pack), platform::IndexOutOfRangeException);
}

TEST_F(TexFileWriterTest, OutOfRangeValuesAreArgumentErrors) {
  CMerlinTexturePack pack = ValidPack();
  BadLevel1(pack).Width = 70000;
  EXPECT_THROW(TexFileWriter().Write(path_, pack), platform::ArgumentException);
}

TEST_F(TexFileWriterTest, MissingFolderIsTheFileSystemsError) {
  // The writer does not create the missing folder, and the error arrives as the platform's own
  // type.
  EXPECT_THROW(TexFileWriter().Write(folder_ / "missing/pack.tex", {{}, TestPalette()}),
               platform::DirectoryNotFoundException);
}

}  // namespace
}  // namespace core
