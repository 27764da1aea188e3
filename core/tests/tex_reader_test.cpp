/*
 * Builds .tex files byte by byte, reads them with TexFileReader and checks the resulting pack or
 * the exception. The TexBytes calls follow the order of the file: palette, texture count, class
 * header, then texture records with their images, and a two-byte tag after a record. ReadBytes
 * sends the bytes through a real file in the fixture's folder, which lets the tests look for the
 * path in error messages. The last test takes its input from TexFileWriter instead and compares
 * the pack before and after.
 */
#include "core/tex_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tex_writer.h"
#include "platform/errors.h"
#include "test-support/model_helpers.h"
#include "test-support/scratch_folder.h"
#include "test-support/tex_bytes.h"

namespace core {
namespace {

using namespace std::string_view_literals;
using test_support::ScratchFolder;
using testing::HasSubstr;
using zarvo_tests::ImageFromRows;
using zarvo_tests::MakeTexture;
using zarvo_tests::TestPalette;
using zarvo_tests::TexBytes;
using zarvo_tests::TransparentImage;

class TexFileReaderTest : public testing::Test {
 protected:
  // Writes the bytes to path_ and reads that file back. A second call in the same test replaces
  // the first input, and an exception from the reader passes through to the test.
  CMerlinTexturePack ReadBytes(const TexBytes& bytes) {
    test_support::WriteFileBytes(path_, bytes.Data());
    return TexFileReader().Read(path_);
  }

  // folder_ must stay declared before path_: members are initialised in declaration order, and
  // path_ is built from folder_.
  ScratchFolder folder_;
  std::string path_ = folder_ / "input.tex";
};

// One texture "W" with one 2 x 4 image: column 0 has the run 1 to 2, column 1 none.
TexBytes& OneTextureRecord(TexBytes& bytes, std::string_view name = "W") {
  // Leaves out the tag that follows a record, so the caller chooses what comes next: 0x8001 before
  // another record or 0 at the end of the list. The indices 9 and 8 belong to rows 1 and 2 of
  // column 0, the two rows of its single run.
  return bytes.TextureStart(name, 0, 1)
      .ImageStart(2, 4, 2, 2)
      .Bytes({9, 8})
      .I32(1)
      .U16(1)
      .U16(1)
      .U16(2)   // column 0
      .U16(0)   // column 1
      .U16(0);  // end marker
}

TEST_F(TexFileReaderTest, EmptyPackGivesThePaletteWithFullAlpha) {
  TexBytes bytes;
  bytes.Palette(0xFF).U16(0).U16(0xFFFF).U16(1).U16(14).Text("CMerlinTexture");
  // 256 palette entries of 4 bytes are 1024, four 16-bit fields add 8 and the class name 14, which
  // gives 1046.
  ASSERT_EQ(bytes.Size(), 1046u);
  const CMerlinTexturePack pack = ReadBytes(bytes);
  EXPECT_TRUE(pack.Textures.empty());
  EXPECT_EQ(pack.Palette.Colors,
            TestPalette(255).Colors);  // the fourth byte of an entry plays no part
}

TEST_F(TexFileReaderTest, ReadsTheFieldsOfATextureRecord) {
  TexBytes bytes;
  // Bytes from 0x80 on become "?"; a zero byte stays part of the name.
  OneTextureRecord(bytes.Header(1),
                   "low\x7F\x80\xE9"
                   "case\0x"sv)
      .U16(0);
  const CMerlinTexturePack pack = ReadBytes(bytes);
  ASSERT_EQ(pack.Textures.size(), 1u);
  // The length 12 is passed because construction from a plain literal would stop at the zero byte
  // and lose the final "x".
  EXPECT_EQ(pack.Textures[0].Name, std::string("low\x7F??case\0x", 12));
  EXPECT_FALSE(pack.Textures[0].IsDecal);
  ASSERT_EQ(pack.Textures[0].Images.size(), 1u);
  zarvo_tests::ExpectSameImage(pack.Textures[0].Images[0],
                               ImageFromRows({"..", "\x09.", "\x08.", ".."}));
}

// The flag is compared with exactly 1, not tested for being non-zero: 2 and 0xFFFF both give an
// ordinary texture.
TEST_F(TexFileReaderTest, DecalOnlyForFlagOne) {
  for (const std::uint16_t flag : {0, 1, 2, 0xFFFF}) {
    TexBytes bytes;
    bytes.Header(1).TextureStart("D", flag, 0).U16(0);
    EXPECT_EQ(ReadBytes(bytes).Textures.at(0).IsDecal, flag == 1) << "flag " << flag;
  }
}

TEST_F(TexFileReaderTest, TextureCountAloneSaysHowManyRecordsAreRead) {
  TexBytes countOneTagMore;  // count 1, but a class-index tag and a second record follow
  OneTextureRecord(countOneTagMore.Header(1), "FIRST").U16(0x8001);
  OneTextureRecord(countOneTagMore, "SECOND").U16(0);
  // The second record is complete and correctly tagged, yet it is left unread because the count of
  // 1 is already used up.
  EXPECT_EQ(ReadBytes(countOneTagMore).Textures.size(), 1u);

  TexBytes countTwoTagNull;  // count 2, though the first record is followed by the null tag
  OneTextureRecord(countTwoTagNull.Header(2), "FIRST").U16(0);
  OneTextureRecord(countTwoTagNull, "SECOND").U16(0);
  const CMerlinTexturePack pack = ReadBytes(countTwoTagNull);
  // The null tag after "FIRST" does not stop the reader, since the count still promises one more
  // record.
  ASSERT_EQ(pack.Textures.size(), 2u);
  EXPECT_EQ(pack.Textures[1].Name, "SECOND");

  TexBytes extraBytes;
  OneTextureRecord(extraBytes.Header(1)).U16(0).Text("trailing bytes");
  EXPECT_EQ(ReadBytes(extraBytes).Textures.size(), 1u);
}

TEST_F(TexFileReaderTest, IgnoresEveryFieldThatOnlyDescribesOthers) {
  // Wrong class tag, schema and name, non-zero reserved bytes, mismatching sizes, exponent
  // and span total, a span beyond the height and an index count that matches nothing.
  TexBytes bytes;
  // In file order after the palette: count 1, the class header (tag, schema, name length, name),
  // the texture name "q", the reserved field, flag 1 and one image. The image has width 3 followed
  // by 9, height 5 followed by 0, exponent 11, one index, span total -77, and a run 2 to 90 in
  // column 0 only. The last two values stand where the end marker and the null tag belong.
  bytes.Palette()
      .U16(1)
      .U16(0x1234)
      .U16(7)
      .U16(3)
      .Text("XYZ")
      .U8(1)
      .Text("q")
      .U16(0xBEEF)
      .U16(1)
      .U16(1)
      .U16(3)
      .U16(9)
      .U16(5)
      .U16(0)
      .U16(11)
      .I32(1)
      .Bytes({4})
      .I32(-77)
      .U16(1)
      .U16(2)
      .U16(90)
      .U16(0)
      .U16(0)
      .U16(0x5555)
      .U16(0x4444);
  const CMerlinTexturePack pack = ReadBytes(bytes);
  const CMerlinImage& image = pack.Textures.at(0).Images.at(0);
  EXPECT_EQ(image.Width, 3);
  EXPECT_EQ(image.Height, 5);
  EXPECT_EQ(image.Pixels, std::vector<std::uint8_t>{4});
  // Three lists come from the width of 3; neither the 9 stored beside it nor the span total of -77
  // has a say.
  ASSERT_EQ(image.Spans.size(), 3u);
  EXPECT_EQ(image.Spans[0].at(0).Start, 2);
  EXPECT_EQ(image.Spans[0].at(0).End, 90);
  EXPECT_TRUE(pack.Textures[0].IsDecal);
}

TEST_F(TexFileReaderTest, DividesSpanRowsByTheLevelsScale) {
  // One 1-column image per level; each holds one stored span.
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> stored = {
      {5, 7}, {6, 10}, {5, 7}, {0, 0}};
  // The reader divides a stored row by 2 to the power of the level and drops the remainder.
  // Seventeen levels reach the first divisor, 65536, that is larger than any 16-bit row.
  TexBytes bytes;
  bytes.Header(1).TextureStart("L", 0, 17);
  for (int level = 0; level < 17; ++level) {
    const auto [start, end] =
        level < 3 ? stored[level] : std::pair<std::uint16_t, std::uint16_t>{65535, 65535};
    // The index count is 0 although a run follows, so these images also show that the reader does
    // not match runs against indices.
    bytes.ImageStart(1, 1, 0, 0).I32(1).U16(1).U16(start).U16(end).U16(0);
  }
  bytes.U16(0);
  const CMerlinTexturePack pack = ReadBytes(bytes);
  const auto& images = pack.Textures.at(0).Images;
  ASSERT_EQ(images.size(), 17u);
  auto span = [&](int level) { return images[level].Spans.at(0).at(0); };
  EXPECT_EQ(span(0).Start, 5);  // level 0: as stored
  EXPECT_EQ(span(0).End, 7);
  EXPECT_EQ(span(1).Start, 3);  // (6, 10) at level 1
  EXPECT_EQ(span(1).End, 5);
  EXPECT_EQ(span(2).Start, 1);  // (5, 7) at level 2: remainders dropped
  EXPECT_EQ(span(2).End, 1);
  EXPECT_EQ(span(15).End, 1);    // 65535 / 2^15
  EXPECT_EQ(span(16).Start, 0);  // from level 16 on every row reads as 0
  EXPECT_EQ(span(16).End, 0);
}

TEST_F(TexFileReaderTest, WidthZeroAndImageCountZero) {
  TexBytes bytes;
  // "NONE" goes straight from its image count of 0 to the next tag. In "ZERO" no column counts
  // follow the span total, so the last two values are the image's end marker and the null tag.
  bytes.Header(2)
      .TextureStart("NONE", 0, 0)
      .U16(0x8001)
      .TextureStart("ZERO", 0, 1)
      .ImageStart(0, 4, 2, 0)
      .I32(0)
      .U16(0)
      .U16(0);
  const CMerlinTexturePack pack = ReadBytes(bytes);
  EXPECT_TRUE(pack.Textures.at(0).Images.empty());
  const CMerlinImage& zero = pack.Textures.at(1).Images.at(0);
  EXPECT_EQ(zero.Width, 0);
  EXPECT_EQ(zero.Height, 4);
  EXPECT_TRUE(zero.Spans.empty());
}

TEST_F(TexFileReaderTest, ClassNameCutShortIsNoErrorWithoutTextures) {
  TexBytes bytes;
  // The length field states 14 characters but 7 are there. With a texture count of 0 nothing after
  // the name is needed, so the short name passes.
  bytes.Palette().U16(0).U16(0xFFFF).U16(1).U16(14).Text("CMerlin");
  EXPECT_TRUE(ReadBytes(bytes).Textures.empty());
}

TEST_F(TexFileReaderTest, EveryCutOfAOneTextureFileIsAnEndOfFile) {
  TexBytes whole;
  OneTextureRecord(whole.Header(1)).U16(0);
  // The cuts run from the empty file to one byte short of the whole. The last two fall inside the
  // closing null tag, so the reader must insist on that tag even though its value does not steer
  // the reading.
  for (std::size_t length = 0; length < whole.Size(); ++length) {
    test_support::WriteFileBytes(path_, {whole.Data().begin(), whole.Data().begin() + length});
    EXPECT_THROW(TexFileReader().Read(path_), platform::EndOfStreamException)
        << "cut at " << length;
  }
}

TEST_F(TexFileReaderTest, IndexCountBeyondTheFileKeepsTheRemainingBytes) {
  // Up to 2^31 - 1 index bytes can be stated; only the bytes that are there are read.
  for (const std::int32_t stated : {5, 0x7FFFFFFF}) {
    TexBytes bytes;
    bytes.Header(1).TextureStart("BIG", 0, 1).ImageStart(4, 4, 2, stated).Bytes({1, 2, 3});
    try {
      ReadBytes(bytes);
      // FAIL ends the test here, so a read that wrongly succeeds is reported instead of slipping
      // past the catch block.
      FAIL() << "read without error";
    } catch (const platform::EndOfStreamException& error) {
      // Both stated counts exceed the three bytes present. Reading the indices takes those three
      // without complaint, and the error arises at the next field, the span total.
      EXPECT_THAT(error.Message(), HasSubstr("span total"));
      EXPECT_THAT(error.Message(), HasSubstr(path_));
      EXPECT_THAT(error.Details(), testing::Contains(HasSubstr("texture record 0 of 1")));
    }
  }
}

TEST_F(TexFileReaderTest, HugeStatedCountsEndAtTheEndOfTheFile) {
  // Counts and widths that promise far more than the file holds.
  TexBytes manyTextures;
  // 65535 records are promised and one is there, so the reader runs out of bytes at record 1. The
  // same kind of error is expected as for a file that was cut.
  manyTextures.Header(65535).TextureStart("A", 0, 0).U16(0);
  EXPECT_THROW(ReadBytes(manyTextures), platform::EndOfStreamException);

  TexBytes wideImages;
  wideImages.Header(1)
      .TextureStart("W", 0, 65535)
      .ImageStart(65535, 65535, 15, 0)
      .I32(0)
      .U16(0)
      .U16(0);
  EXPECT_THROW(ReadBytes(wideImages), platform::EndOfStreamException);
}

TEST_F(TexFileReaderTest, NegativeIndexCountIsAnArgumentError) {
  TexBytes bytes;
  // Eight zero bytes follow the count so that the file does not end right there. The error then
  // has to come from the negative value itself and not from a lack of data.
  bytes.Header(1).TextureStart("N", 0, 1).ImageStart(4, 4, 2, -1).Bytes({0, 0, 0, 0, 0, 0, 0, 0});
  try {
    ReadBytes(bytes);
    FAIL() << "read without error";
  } catch (const platform::ArgumentException& error) {
    EXPECT_THAT(error.Message(), HasSubstr("negative index count (-1)"));
    EXPECT_THAT(error.Message(), HasSubstr(path_));
  }
}

TEST_F(TexFileReaderTest, MissingFileIsFileNotFound) {
  EXPECT_THROW(TexFileReader().Read(folder_ / "missing.tex"), platform::FileNotFoundException);
}

TEST_F(TexFileReaderTest, ReadsBackWhatTheWriterWrote) {
  CMerlinTexturePack pack{{}, TestPalette()};
  // The level 1 image of "BRICK" tests the row scaling in both directions: its column 1 has runs
  // at rows 0 and 3, which are stored as 0 and 6 and halved again on reading. The other textures
  // add a decal without opaque pixels, a texture without images and an image one row high.
  pack.Textures.push_back(
      MakeTexture("BRICK", false,
                  {ImageFromRows({"abcdefgh", "a.c.e.g.", "........", "abcdefgh", "a......h",
                                  "a..dd..h", "a......h", "abcdefgh"}),
                   ImageFromRows({"wxyz", "w..z", "w..z", "wxyz"})}));
  pack.Textures.push_back(MakeTexture("GLASS", true, {TransparentImage(4, 8)}));
  pack.Textures.push_back(MakeTexture("EMPTY", false, {}));
  pack.Textures.push_back(MakeTexture("STRIP", false, {ImageFromRows({"rstu"})}));
  TexFileWriter().Write(path_, pack);
  zarvo_tests::ExpectSamePack(TexFileReader().Read(path_), pack);
}

}  // namespace
}  // namespace core
