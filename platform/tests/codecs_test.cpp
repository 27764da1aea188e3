/*
 * Drives DecodeImage and SavePng with PNG and JPEG content taken from the PngSuite folder, built
 * byte by byte, or written by the test-support encoders. Decoded bitmaps are checked in two ways:
 * ArgbPixels compares colours across pixel formats, and OwnPixelBytes compares the stored bytes.
 * The damage tests start from a valid file, change one thing with the chunk and scan helpers, and
 * expect an exception whose single detail names the library that failed. The saving tests write
 * into a fresh ScratchFolder, decode the result again and look at what is left in the folder.
 * Parameterised suites hold their cases in small structs, whose names become part of the test
 * names.
 */
#include "platform/codecs.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/tests/full_disk.h"
#include "test-support/image_files.h"
#include "test-support/scratch_folder.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test_support::EncodeJpeg;
using test_support::EntryNames;
using test_support::ReadFileBytes;
using test_support::ScratchFolder;

const std::string kSuite = PNGSUITE_DIR;

std::unique_ptr<Bitmap> DecodeFile(const std::string& path) {
  return DecodeImage(ReadFileBytes(path));
}

// Locks the bitmap as 32-bit ARGB whatever its own format is, so that images of different formats
// can be compared pixel by pixel. The colours come row after row from the top. The vector is
// filled before the lock goes out of scope, so the result doesn't depend on the lock.
std::vector<Color> ArgbPixels(Bitmap& bitmap) {
  BitmapLock pixels = bitmap.LockBits(ImageLockMode::ReadOnly, PixelFormat32bppARGB);
  return {pixels.ColorRows().begin(), pixels.ColorRows().end()};
}

// Converts the whole image for one pixel, which is fine for a few probes; loops over all pixels
// should call ArgbPixels once. In an image 16 wide, pixel (13, 6) is element 6 * 16 + 13 = 109.
// Neither coordinate is checked against the image size.
Color PixelAt(Bitmap& bitmap, int x, int y) { return ArgbPixels(bitmap)[y * bitmap.Width() + x]; }

// The bitmap's own pixel bytes, rows without their padding.
Bytes OwnPixelBytes(Bitmap& bitmap) {
  BitmapLock pixels = bitmap.LockBits(ImageLockMode::ReadOnly, bitmap.Format());
  // GetPixelFormatSize counts bits, hence the division by 8: a row of 5 pixels at 24 bits is 5 *
  // 24 / 8 = 15 bytes. Whatever the row holds beyond that is padding with no defined content, and
  // would make equal images compare unequal.
  const int rowBytes = bitmap.Width() * GetPixelFormatSize(bitmap.Format()) / 8;
  Bytes bytes;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = pixels.Row(y);
    bytes.insert(bytes.end(), row, row + rowBytes);
  }
  return bytes;
}

// gtest accepts only letters, digits and underscores in a test name, so every other character of
// the stem becomes an underscore: "a-b.png" gives "a_b". Names must also be unique within a suite,
// so two files may not differ only in such characters.
std::string FileStem(const testing::TestParamInfo<std::string>& info) {
  std::string name = std::filesystem::path(info.param).stem().string();
  // isalnum is undefined for negative values, which a plain char can hold, so the test below goes
  // through unsigned char.
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// The paths are the folder, a slash and the entry name. Crashers depends on exactly that form when
// it removes a path by comparing strings. The suffix match is case-sensitive.
std::vector<std::string> PngFilesIn(const std::string& folder) {
  std::vector<std::string> paths;
  for (const std::string& name : EntryNames(folder))
    if (name.ends_with(".png")) paths.push_back(folder + "/" + name);
  return paths;
}

// --- Building and damaging PNG files -------------------------------------------------

std::uint32_t ReadBe32(const Bytes& bytes, std::size_t at) {
  // Each byte is widened to 32 unsigned bits before its shift; as a plain int, a first byte of
  // 0x80 or more would be shifted into the sign bit. The bytes 0, 0, 0, 13 give 13. The caller
  // must make sure that four bytes exist from the offset on.
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// The shifts run 24, 16, 8, 0, so the highest byte goes first, the order in which ReadBe32 reads
// it back.
void AppendBe32(Bytes& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Builds a complete chunk: data length, four-letter type, data, CRC. The length counts the data
// alone, so an empty IEND has length 0 and still takes 12 bytes.
Bytes Chunk(std::string_view type, const Bytes& data) {
  Bytes chunk;
  AppendBe32(chunk, static_cast<std::uint32_t>(data.size()));
  chunk.insert(chunk.end(), type.begin(), type.end());
  chunk.insert(chunk.end(), data.begin(), data.end());
  // The CRC covers type and data but not the length, hence the 4 bytes skipped at the front. It is
  // computed before AppendBe32 grows the vector, while the chunk still ends with its data.
  AppendBe32(chunk, static_cast<std::uint32_t>(
                        crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4))));
  return chunk;
}

Bytes PngSignature() { return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}; }

// A PNG whose header states the size, followed by a scrap of image data.
Bytes PngStating(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
                 std::uint8_t colorType) {
  Bytes header;
  AppendBe32(header, width);
  AppendBe32(header, height);
  // The three zeros are the compression method, the filter method and "not interlaced", which
  // complete the 13 bytes of an IHDR.
  header.insert(header.end(), {bitDepth, colorType, 0, 0, 0});
  Bytes png = PngSignature();
  // Chunk gives each part a correct CRC, so the decoder can't turn the file down for a checksum
  // before it looks at the stated size.
  for (const Bytes& chunk :
       {Chunk("IHDR", header), Chunk("IDAT", {0x78, 0x9C, 0x01}), Chunk("IEND", {})})
    png.insert(png.end(), chunk.begin(), chunk.end());
  return png;
}

// Keeps the first size bytes (erase: resize trips a false -Wstringop-overflow under the
// sanitizers).
void CutTo(Bytes& bytes, std::size_t size) {
  // The size must not exceed the current one, or the range to erase would run backwards. The cast
  // gives the iterator arithmetic a signed offset.
  bytes.erase(bytes.begin() + static_cast<long>(size), bytes.end());
}

// Offset of the chunk's length field.
std::size_t FindChunk(const Bytes& png, std::string_view type) {
  // The walk starts behind the 8-byte signature and jumps over whole chunks: 12 bytes of length,
  // type and CRC plus the data. An IHDR at 8 with 13 data bytes puts the next chunk at 33. The
  // loop condition keeps the length and type reads inside the file. A missing type throws, so that
  // a damage case can't quietly change the wrong place.
  for (std::size_t at = 8; at + 8 <= png.size(); at += 12 + ReadBe32(png, at))
    if (std::string_view(reinterpret_cast<const char*>(&png[at + 4]), 4) == type) return at;
  throw std::runtime_error("no chunk " + std::string(type));
}

// Recomputes the checksum over type and data after a test has changed the data. The damage then
// passes the chunk check and has to be noticed further in, by the decompressor. The length field
// must still be right, because it decides where the CRC is stored.
void FixCrc(Bytes& png, std::size_t chunk) {
  const std::uint32_t length = ReadBe32(png, chunk);
  const auto crc = static_cast<std::uint32_t>(crc32(0, &png[chunk + 4], length + 4));
  for (int i = 0; i < 4; ++i)
    png[chunk + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
}

// --- Making JPEG files with libjpeg's compressor --------------------------------------

// Red in the left half, blue in the right half, in whole 8 x 8 blocks so that the
// compression keeps the colours almost exactly.
Bytes RedBlueJpeg(bool progressive = false) {
  // EncodeJpeg asks the function for one component at a time. At x = 2 only component 0 (red) is
  // 255; at x = 13 only component 2 (blue) is.
  return EncodeJpeg(16, 8, JCS_RGB, 3,
                    [](int x, int, int c) -> std::uint8_t {
                      const bool left = x < 8;
                      return (c == 0 && left) || (c == 2 && !left) ? 255 : 0;
                    },
                    {.progressive = progressive});
}

// Four 8 x 8 blocks of the greys 0, 80, 160 and 255.
Bytes GreyBlocksJpeg() {
  return EncodeJpeg(16, 16, JCS_GRAYSCALE, 1, [](int x, int y, int) -> std::uint8_t {
    constexpr std::uint8_t kGreys[4] = {0, 80, 160, 255};
    // Block column and block row select the grey: pixel (12, 3) gives 0 * 2 + 1, so 80, and pixel
    // (3, 12) gives 1 * 2 + 0, so 160.
    return kGreys[(y / 8) * 2 + x / 8];
  });
}

// Compares alpha, red, green and blue one by one, since a difference between whole colour values
// would depend on which channel is off. With a tolerance of 2, 0xFF020000 matches 0xFF000000 and
// 0xFF030000 doesn't.
void ExpectNear(Color actual, Color expected, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8)
    EXPECT_NEAR((actual >> shift) & 0xFF, (expected >> shift) & 0xFF, tolerance)
        << std::hex << "actual " << actual << ", expected " << expected;
}

// --- What content is recognised ---------------------------------------------------------

struct UnknownContentCase {
  const char* name;
  Bytes bytes;
};
// gtest finds PrintTo by argument-dependent lookup and uses it to describe the parameter; without
// it the output would be a dump of the struct's contents. The other case structs do the same.
void PrintTo(const UnknownContentCase& c, std::ostream* out) { *out << c.name; }

class UnknownContentTest : public testing::TestWithParam<UnknownContentCase> {};

TEST_P(UnknownContentTest, IsRefusedAsAnUnknownFormat) {
  try {
    DecodeImage(GetParam().bytes);
    // Reached only if nothing was thrown. An exception of another type isn't caught here and
    // leaves the test body, which gtest reports as a failure as well.
    FAIL() << "decoded";
  } catch (const ArgumentException& error) {
    EXPECT_EQ(error.Message(), "Image format is unknown.");
  }
}

// Several of these come close to a known format: seven of the eight PNG signature bytes, and the
// two bytes that start a JPEG with no marker after them. The empty input shows that the format
// check copes with having no bytes to look at.
INSTANTIATE_TEST_SUITE_P(
    Contents, UnknownContentTest,
    testing::Values(UnknownContentCase{"Empty", {}},
                    UnknownContentCase{"Text", {'h', 'e', 'l', 'l', 'o', '\n'}},
                    UnknownContentCase{"Gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}},
                    UnknownContentCase{"Bmp", {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0}},
                    UnknownContentCase{"PartOfThePngSignature",
                                       {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A}},
                    UnknownContentCase{"JpegStartWithoutMarker", {0xFF, 0xD8}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeImageTest, ContentDecidesTheFormat) {
  // Only bytes are passed, never a file name, so the format can't come from an extension.
  const Bytes png = ReadFileBytes(kSuite + "/basn2c08.png");
  EXPECT_EQ(DecodeImage(png)->Format(), PixelFormat24bppRGB);
  EXPECT_EQ(DecodeImage(GreyBlocksJpeg())->Format(), PixelFormat8bppIndexed);
}

// --- Size limits ---------------------------------------------------------------------------

TEST(DecodeImageTest, RefusesAStatedSizeBeyondTheBitmapLimitBeforeReadingPixels) {
  // The image data that follows is only a scrap: reaching it would fail differently.
  for (const Bytes& png : {PngStating(100000, 100000, 8, 6), PngStating(100000, 100000, 1, 0),
                           PngStating(0x7FFFFFFF, 1, 16, 6)}) {
    // Each stated size needs more than 2^32 bytes of pixels. 100000 x 100000 takes 4 * 10^10 bytes
    // as 8-bit RGBA, and still 10^10 as 1-bit grey, which decodes to one byte per pixel. The last
    // case is a single row of 2^31 - 1 pixels of 8 bytes, so it is the width alone that goes too
    // far.
    try {
      DecodeImage(png);
      FAIL() << "decoded";
    } catch (const OutOfMemoryException& error) {
      EXPECT_EQ(error.Message(), "Out of memory.");
    }
  }
}

TEST(DecodeImageTest, DecodesAnImageAsCompressibleAsLibpngWritesOne) {
  // Fully transparent RGBA written at libpng's defaults compresses about 1026:1, close to the
  // most that deflate can expand: the bound on the stated size must still let it through.
  const Bytes png = test_support::EncodePng(1024, 1024, test_support::PngKind::Rgba8,
                                            std::vector<std::uint32_t>(1024 * 1024, 0));
  // Guards the premise of the test. The pixels take 4,194,304 bytes, so the file must stay below
  // about 4,195 bytes; if the encoder ever compressed less well, the decode below would no longer
  // come near the bound.
  ASSERT_GT(4.0 * 1024 * 1024 / static_cast<double>(png.size()), 1000.0) << png.size() << " bytes";
  const std::unique_ptr<Bitmap> bitmap = DecodeImage(png);
  EXPECT_EQ(bitmap->Format(), PixelFormat32bppARGB);
  // All-zero pixels must come back as zero, with neither alpha nor colour filled in.
  EXPECT_EQ(ArgbPixels(*bitmap), std::vector<Color>(1024 * 1024, 0));
}

TEST(DecodeImageTest, RefusesAJpegStatingASizeBeyondTheBitmapLimit) {
  Bytes jpeg = GreyBlocksJpeg();
  // Skips the two bytes of the start-of-image marker, then looks for the baseline start-of-frame
  // marker, FF C0. The search has no end check and relies on the encoder having written a baseline
  // file.
  std::size_t frame = 2;
  while (!(jpeg[frame] == 0xFF && jpeg[frame + 1] == 0xC0)) ++frame;
  // Behind the marker come a two-byte length and one byte of precision, which puts the height at
  // +5 and the width at +7. 65500 is the largest dimension libjpeg itself accepts, so the refusal
  // has to come from the bitmap's limit: 65500 * 65500 is about 4.29 * 10^9 bytes even at one byte
  // per pixel.
  for (std::size_t at : {frame + 5, frame + 7}) {  // height, then width: 65500 each
    jpeg[at] = 0xFF;
    jpeg[at + 1] = 0xDC;
  }
  EXPECT_THROW(DecodeImage(jpeg), OutOfMemoryException);
}

// --- PNG: every colour type and bit depth ------------------------------------------------

struct PixelCase {
  int x;
  int y;
  // The colour as seen through a 32-bit ARGB lock, alpha in the top byte. 16-bit samples show up
  // here with their high byte only: 47871 is 0xBAFF and appears as 0xBA. WideSampleTest checks the
  // full values.
  Color argb;
};

struct PngFormatCase {
  const char* file;
  PixelFormat format;
  std::vector<PixelCase> pixels;  // each image is 32 x 32
};
void PrintTo(const PngFormatCase& c, std::ostream* out) { *out << c.file; }

class PngFormatTest : public testing::TestWithParam<PngFormatCase> {};

TEST_P(PngFormatTest, DecodesToItsFormatWithItsPixels) {
  const PngFormatCase& c = GetParam();
  // Format and size are compared before the pixels, which PixelAt always reads as ARGB; a wrong
  // storage format with the right colours would otherwise go unnoticed.
  auto bitmap = DecodeFile(kSuite + "/" + c.file);
  EXPECT_EQ(bitmap->Format(), c.format);
  EXPECT_EQ(bitmap->Width(), 32);
  EXPECT_EQ(bitmap->Height(), 32);
  for (const PixelCase& pixel : c.pixels)
    EXPECT_EQ(PixelAt(*bitmap, pixel.x, pixel.y), pixel.argb)
        << std::hex << "at " << pixel.x << ", " << pixel.y;
}

// Grey and palette files of 1, 2, 4 and 8 bits all come out with 8 bits per pixel. Small greys are
// spread over the full range, so a 2-bit sample of 1 appears as 0x55. 16-bit grey becomes three
// equal samples, or four with alpha. Where alpha is 0 the expected colour is often not black, so
// the decoder must not clear the colour of transparent pixels.
INSTANTIATE_TEST_SUITE_P(
    Pngsuite, PngFormatTest,
    testing::Values(
        PngFormatCase{"basn0g01.png",
                      PixelFormat8bppIndexed,
                      {{0, 0, 0xFFFFFFFF}, {31, 0, 0xFF000000}, {5, 17, 0xFFFFFFFF}}},
        PngFormatCase{"basn0g02.png",
                      PixelFormat8bppIndexed,
                      {{31, 0, 0xFFFFFFFF}, {5, 17, 0xFF555555}, {31, 31, 0xFFAAAAAA}}},
        PngFormatCase{"basn0g04.png",
                      PixelFormat8bppIndexed,
                      {{31, 0, 0xFF777777}, {5, 17, 0xFF555555}, {31, 31, 0xFFEEEEEE}}},
        PngFormatCase{"basn0g08.png",
                      PixelFormat8bppIndexed,
                      {{31, 0, 0xFF1F1F1F}, {5, 17, 0xFF272727}, {31, 31, 0xFF030303}}},
        PngFormatCase{
            "basn0g16.png", PixelFormat48bppRGB, {{31, 0, 0xFFBABABA}, {5, 17, 0xFF4F4F4F}}},
        PngFormatCase{"basn2c08.png",
                      PixelFormat24bppRGB,
                      {{31, 0, 0xFFFFFFE0}, {5, 17, 0xFFDAFFFF}, {31, 31, 0xFF000000}}},
        PngFormatCase{"basn2c16.png",
                      PixelFormat48bppRGB,
                      {{0, 0, 0xFFFFFF00}, {5, 17, 0xFFD67300}, {31, 31, 0xFF0000FF}}},
        PngFormatCase{
            "basn3p01.png", PixelFormat8bppIndexed, {{0, 0, 0xFFEEFF22}, {31, 0, 0xFF2266FF}}},
        PngFormatCase{"basn3p02.png",
                      PixelFormat8bppIndexed,
                      {{0, 0, 0xFF0000FF}, {31, 0, 0xFF00FF00}, {5, 17, 0xFFFF0000}}},
        PngFormatCase{"basn3p04.png",
                      PixelFormat8bppIndexed,
                      {{0, 0, 0xFFFF0000}, {31, 0, 0xFF00FF99}, {31, 31, 0xFFFF00BB}}},
        PngFormatCase{"basn3p08.png",
                      PixelFormat8bppIndexed,
                      {{0, 0, 0xFF010000}, {5, 17, 0xFFFF8B11}, {31, 31, 0xFFFFFEFF}}},
        PngFormatCase{"basn4a08.png",
                      PixelFormat32bppARGB,
                      {{0, 0, 0x00FFFFFF}, {31, 0, 0xFFFFFFFF}, {5, 17, 0x29737373}}},
        PngFormatCase{
            "basn4a16.png", PixelFormat64bppARGB, {{0, 0, 0x00000000}, {5, 17, 0x52DBDBDB}}},
        PngFormatCase{"basn6a08.png",
                      PixelFormat32bppARGB,
                      {{0, 0, 0x00FF0008}, {31, 0, 0xFFFF0008}, {5, 17, 0x2904FF1F}}},
        PngFormatCase{"basn6a16.png",
                      PixelFormat64bppARGB,
                      {{0, 0, 0x00FFFF00}, {5, 17, 0x52FF6D00}, {31, 31, 0x000000FF}}},
        // Greyscale and colour with a transparent colour (tRNS) gain an alpha channel.
        PngFormatCase{
            "ftbbn0g04.png", PixelFormat32bppARGB, {{0, 0, 0x00FFFFFF}, {5, 17, 0xFF666666}}},
        PngFormatCase{
            "ftbwn0g16.png", PixelFormat64bppARGB, {{0, 0, 0x00FFFFFF}, {5, 17, 0xFF686868}}},
        PngFormatCase{
            "ftbrn2c08.png", PixelFormat32bppARGB, {{0, 0, 0x00FFFFFF}, {5, 17, 0xFF00B100}}},
        PngFormatCase{
            "ftbbn2c16.png", PixelFormat64bppARGB, {{0, 0, 0x00FFFFFF}, {5, 17, 0xFF00B100}}},
        // A palette with tRNS alphas keeps them in its entries.
        PngFormatCase{
            "ftbbn3p08.png", PixelFormat8bppIndexed, {{0, 0, 0x00FFFFFF}, {5, 17, 0xFF00B100}}}),
    [](const auto& info) { return std::filesystem::path(info.param.file).stem().string(); });

struct WideSampleCase {
  const char* file;
  int x;
  int y;
  std::vector<std::uint16_t> samples;  // blue, green, red (, alpha) as stored in the file
};
void PrintTo(const WideSampleCase& c, std::ostream* out) { *out << c.file; }

class WideSampleTest : public testing::TestWithParam<WideSampleCase> {};

// 48- and 64-bit pixels hold the file's full 16-bit samples, little-endian, in the order
// blue, green, red, alpha.
TEST_P(WideSampleTest, KeepsFullSixteenBitSamples) {
  const WideSampleCase& c = GetParam();
  auto bitmap = DecodeFile(kSuite + "/" + c.file);
  BitmapLock pixels = bitmap->LockBits(ImageLockMode::ReadOnly, bitmap->Format());
  const int bytesPerPixel = GetPixelFormatSize(bitmap->Format()) / 8;
  // Ties the format to the number of expected samples: three need 6 bytes per pixel, four need 8.
  // It has to stop the test on a mismatch, because the loop below reads two bytes for every
  // expected sample.
  ASSERT_EQ(static_cast<std::size_t>(bytesPerPixel), 2 * c.samples.size());
  const std::uint8_t* p = pixels.Row(c.y) + c.x * bytesPerPixel;
  // The low byte comes first: 0x9C followed by 0x73 is 0x739C, or 29596, the green sample of the
  // first case.
  for (std::size_t i = 0; i < c.samples.size(); ++i)
    EXPECT_EQ(p[2 * i] | p[2 * i + 1] << 8, c.samples[i]) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Pngsuite, WideSampleTest,
    testing::Values(WideSampleCase{"basn2c16.png", 5, 17, {0, 29596, 54965}},
                    WideSampleCase{"basn0g16.png", 31, 0, {47871, 47871, 47871}},
                    WideSampleCase{"basn6a16.png", 5, 17, {0, 28086, 65535, 21141}},
                    WideSampleCase{"basn4a16.png", 5, 17, {56172, 56172, 56172, 21141}},
                    WideSampleCase{"ftbwn0g16.png", 5, 17, {26684, 26684, 26684, 65535}},
                    WideSampleCase{"ftbwn0g16.png", 0, 0, {65535, 65535, 65535, 0}}),
    [](const auto& info) {
      // One file appears twice in the list, so the index is appended to keep the test names
      // unique.
      return std::filesystem::path(info.param.file).stem().string() + "_" +
             std::to_string(info.index);
    });

// The step between entries is 255 / (2^depth - 1): 255 for 1 bit, 85 (0x55) for 2 bits, 17 (0x11)
// for 4 bits and 1 for 8 bits. For the longer palettes the size and a few entries are enough to
// pin that step.
TEST(PngDecodeTest, GreyscaleGetsAPaletteSpreadOverItsBitDepth) {
  EXPECT_EQ(DecodeFile(kSuite + "/basn0g01.png")->Palette(),
            (std::vector<Color>{0xFF000000, 0xFFFFFFFF}));
  EXPECT_EQ(DecodeFile(kSuite + "/basn0g02.png")->Palette(),
            (std::vector<Color>{0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}));
  const std::vector<Color> grey4 = DecodeFile(kSuite + "/basn0g04.png")->Palette();
  ASSERT_EQ(grey4.size(), 16u);
  EXPECT_EQ(grey4[1], 0xFF111111u);
  EXPECT_EQ(grey4[15], 0xFFFFFFFFu);
  const std::vector<Color> grey8 = DecodeFile(kSuite + "/basn0g08.png")->Palette();
  ASSERT_EQ(grey8.size(), 256u);
  EXPECT_EQ(grey8[0x80], 0xFF808080u);
}

// --- PNG: interlacing --------------------------------------------------------------------

std::vector<std::string> InterlacedFiles() {
  // Collects the files whose names start with "i" from the suite's main folder and its interlaced
  // subfolder. gtest evaluates the list while it registers the tests, before the first one runs.
  std::vector<std::string> paths;
  for (const std::string& folder : {kSuite, kSuite + "/interlaced"})
    for (const std::string& path : PngFilesIn(folder))
      if (std::filesystem::path(path).filename().string().starts_with("i")) paths.push_back(path);
  return paths;
}

class InterlacedTest : public testing::TestWithParam<std::string> {};

TEST_P(InterlacedTest, DecodesLikeItsNonInterlacedTwin) {
  // The twin has the same name without the leading "i" and is looked up in the main folder, even
  // if the interlaced file comes from the subfolder: ibasn2c08.png would be held against
  // basn2c08.png.
  const std::string twinName = std::filesystem::path(GetParam()).filename().string().substr(1);
  auto interlaced = DecodeFile(GetParam());
  auto twin = DecodeFile(kSuite + "/" + twinName);
  EXPECT_EQ(interlaced->Format(), twin->Format());
  // Different sizes end the test here, as the pixel lists below can only be compared position by
  // position for equal dimensions.
  ASSERT_EQ(interlaced->Width(), twin->Width());
  ASSERT_EQ(interlaced->Height(), twin->Height());
  // Twins may order their palettes differently; their colours must agree all the same.
  if (interlaced->Palette() == twin->Palette()) {
    // Equal index bytes mean equal colours only under the same palette. For 16-bit samples this
    // check is also the stricter one, since the ARGB comparison below sees just 8 bits per
    // channel.
    EXPECT_EQ(OwnPixelBytes(*interlaced), OwnPixelBytes(*twin));
  }
  EXPECT_EQ(ArgbPixels(*interlaced), ArgbPixels(*twin));
}

INSTANTIATE_TEST_SUITE_P(Pngsuite, InterlacedTest, testing::ValuesIn(InterlacedFiles()), FileStem);

// --- PNG: palettes shorter than the indices used -----------------------------------------

struct ShortPaletteCase {
  const char* file;
  int fileEntries;   // entries of its PLTE chunk
  int highestIndex;  // highest index its pixels use
};
void PrintTo(const ShortPaletteCase& c, std::ostream* out) { *out << c.file; }

class ShortPaletteTest : public testing::TestWithParam<ShortPaletteCase> {};

TEST_P(ShortPaletteTest, PadsThePaletteWithOpaqueBlackToTheHighestIndex) {
  const ShortPaletteCase& c = GetParam();
  auto bitmap = DecodeFile(kSuite + "/badpal/" + c.file);
  EXPECT_EQ(bitmap->Format(), PixelFormat8bppIndexed);
  const std::vector<Color>& palette = bitmap->Palette();
  // The palette must reach exactly to the highest index used, no further. A file with 254 entries
  // that uses index 255 gets 256 entries, and the loop below then expects 254 and 255 to be black;
  // with 254 as the highest index it gets 255 entries, of which only the last is padding.
  ASSERT_EQ(palette.size(), static_cast<std::size_t>(c.highestIndex + 1));
  for (int i = c.fileEntries; i <= c.highestIndex; ++i)
    EXPECT_EQ(palette[i], Colors::Black) << "entry " << i;
  const std::vector<Color> pixels = ArgbPixels(*bitmap);
  const Bytes indices = OwnPixelBytes(*bitmap);
  // At 8 bits per pixel and without row padding, byte i is the index of pixel i, so both lists run
  // in step. ASSERT stops at the first mismatch instead of reporting every pixel.
  for (std::size_t i = 0; i < indices.size(); ++i) ASSERT_EQ(pixels[i], palette[indices[i]]);
}

INSTANTIATE_TEST_SUITE_P(Badpal, ShortPaletteTest,
                         testing::Values(ShortPaletteCase{"small-palette-1.png", 1, 1},
                                         ShortPaletteCase{"small-palette-2.png", 3, 3},
                                         ShortPaletteCase{"small-palette-4.png", 15, 15},
                                         ShortPaletteCase{"small-palette-8.png", 255, 255},
                                         ShortPaletteCase{"test-palette-1.png", 1, 1},
                                         ShortPaletteCase{"test-palette-2.png", 3, 3},
                                         ShortPaletteCase{"test-palette-4.png", 15, 15},
                                         ShortPaletteCase{"test-palette-8.png", 254, 254},
                                         ShortPaletteCase{"regression-palette-8.png", 254, 255}),
                         [](const auto& info) {
                           std::string name =
                               std::filesystem::path(info.param.file).stem().string();
                           // The stems contain hyphens, which gtest doesn't allow in test names.
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// --- PNG: damaged and hostile files ------------------------------------------------------

void ExpectImagingError(const Bytes& bytes) {
  // Requires the generic message plus exactly one detail that starts with the library's name,
  // which shows that the error came up through libpng. The count is asserted first, because the
  // next check reads element 0. A failed ASSERT leaves only this helper, not the calling test.
  try {
    DecodeImage(bytes);
    ADD_FAILURE() << "decoded";
  } catch (const ImagingException& error) {
    EXPECT_EQ(error.Message(), "A generic error occurred in GDI+.");
    ASSERT_EQ(error.Details().size(), 1u);
    EXPECT_TRUE(error.Details()[0].starts_with("libpng: ")) << error.Details()[0];
  }
}

std::vector<std::string> Crashers() {
  std::vector<std::string> paths = PngFilesIn(kSuite + "/crashers");
  // This file decodes successfully and has a test of its own below. The path has to be spelled
  // just as PngFilesIn builds it, or nothing would be removed and CrasherTest would fail on it.
  std::erase(paths, kSuite + "/crashers/empty_ancillary_chunks.png");
  return paths;
}

class CrasherTest : public testing::TestWithParam<std::string> {};

TEST_P(CrasherTest, FailsWithAnImagingError) { ExpectImagingError(ReadFileBytes(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Pngsuite, CrasherTest, testing::ValuesIn(Crashers()), FileStem);

// Ancillary chunks other than tRNS are skipped, so empty ones (which libpng would reject
// as invalid) leave the image intact.
TEST(PngDecodeTest, SkipsInvalidButUnbrokenAncillaryChunks) {
  auto bitmap = DecodeFile(kSuite + "/crashers/empty_ancillary_chunks.png");
  EXPECT_EQ(bitmap->Width(), 1);
  EXPECT_EQ(PixelAt(*bitmap, 0, 0), 0xFF800080u);
}

struct DamageCase {
  const char* name;
  // Changes the encoded file in place. The PNG and JPEG damage suites share this struct; each test
  // hands over its own copy of the bytes.
  std::function<void(Bytes&)> damage;
};
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class DamagedPngTest : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedPngTest, FailsWithAnImagingError) {
  // Other tests decode this same file successfully, so a failure here is due to the damage alone.
  Bytes png = ReadFileBytes(kSuite + "/basn2c08.png");  // IHDR, gAMA, IDAT, IEND
  GetParam().damage(png);
  ExpectImagingError(png);
}

// The 8 skips the chunk's length and type, so the offset counts from the first data byte and must
// be smaller than the data length. The CRC is left as it was, so the chunk no longer matches its
// own checksum.
void FlipByteOfChunk(Bytes& png, std::string_view type, std::size_t offset) {
  png[FindChunk(png, type) + 8 + offset] ^= 0x40;
}

// The cases go through the layers of the format: files that end too early, wrong chunk CRCs,
// damage inside a correct chunk that only zlib can notice, and a chunk the decoder may not ignore.
// A bad CRC must be refused even in the gAMA chunk, whose content isn't used, and in the empty
// IEND, whose CRC is the last thing in the file.
INSTANTIATE_TEST_SUITE_P(
    Basn2c08, DamagedPngTest,
    testing::Values(
        DamageCase{"SignatureAndHeaderOnly",
                   [](Bytes& png) { CutTo(png, FindChunk(png, "gAMA")); }},
        DamageCase{"CutInTheImageData",
                   [](Bytes& png) { CutTo(png, FindChunk(png, "IDAT") + 40); }},
        DamageCase{"WithoutEnd", [](Bytes& png) { CutTo(png, FindChunk(png, "IEND")); }},
        DamageCase{"ImageDataCrc", [](Bytes& png) { FlipByteOfChunk(png, "IDAT", 20); }},
        DamageCase{"AncillaryChunkCrc", [](Bytes& png) { FlipByteOfChunk(png, "gAMA", 1); }},
        DamageCase{"EndChunkCrc", [](Bytes& png) { png.back() ^= 1; }},
        DamageCase{"ZlibChecksum",
                   [](Bytes& png) {
                     const std::size_t idat = FindChunk(png, "IDAT");
                     // Data starts at +8, so +8 + length - 1 is its last byte. This relies on the
                     // file having one IDAT chunk, which therefore ends with the checksum of the
                     // whole zlib stream.
                     png[idat + 8 + ReadBe32(png, idat) - 1] ^= 1;  // last byte of the Adler-32
                     FixCrc(png, idat);
                   }},
        DamageCase{"CompressedData",
                   [](Bytes& png) {
                     const std::size_t idat = FindChunk(png, "IDAT");
                     // Byte 10 lies behind the two-byte zlib header, so it is the deflate data
                     // that gets damaged and not the stream's header.
                     png[idat + 8 + 10] ^= 0xFF;
                     FixCrc(png, idat);
                   }},
        DamageCase{"UnknownCriticalChunk",
                   [](Bytes& png) {
                     // The capital first letter marks a chunk as critical, meaning that a decoder
                     // which doesn't know it must give up. Its CRC is valid, so the type is the
                     // only reason to refuse the file.
                     const Bytes chunk = Chunk("QxYZ", {1, 2, 3});
                     png.insert(png.begin() + static_cast<long>(FindChunk(png, "IDAT")),
                                chunk.begin(), chunk.end());
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- JPEG -----------------------------------------------------------------------------------

TEST(JpegDecodeTest, ColourDecodesTo24BitRgbBaselineAndProgressive) {
  for (bool progressive : {false, true}) {
    auto bitmap = DecodeImage(RedBlueJpeg(progressive));
    EXPECT_EQ(bitmap->Format(), PixelFormat24bppRGB);
    EXPECT_EQ(bitmap->Width(), 16);
    EXPECT_EQ(bitmap->Height(), 8);
    // Both probes lie well inside their halves, away from the edge between red and blue. The
    // tolerance allows for the rounding of a lossy format.
    ExpectNear(PixelAt(*bitmap, 2, 3), 0xFFFF0000, 3);
    ExpectNear(PixelAt(*bitmap, 13, 6), 0xFF0000FF, 3);
  }
}

TEST(JpegDecodeTest, GreyDecodesTo8BitIndexedWithAGreyscalePalette) {
  auto bitmap = DecodeImage(GreyBlocksJpeg());
  EXPECT_EQ(bitmap->Format(), PixelFormat8bppIndexed);
  const std::vector<Color>& palette = bitmap->Palette();
  ASSERT_EQ(palette.size(), 256u);
  // Entry i is the opaque grey i, so the index stored for a pixel is its grey value.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(palette[i], MakeArgb(255, i, i, i));
  // One probe for each 8 x 8 block; 0x50 and 0xA0 are the greys 80 and 160. Blocks in swapped rows
  // or columns would be noticed.
  ExpectNear(PixelAt(*bitmap, 3, 3), 0xFF000000, 2);
  ExpectNear(PixelAt(*bitmap, 12, 3), 0xFF505050, 2);
  ExpectNear(PixelAt(*bitmap, 3, 12), 0xFFA0A0A0, 2);
  ExpectNear(PixelAt(*bitmap, 12, 12), 0xFFFFFFFF, 2);
}

TEST(JpegDecodeTest, RefusesCmykClearly) {
  const Bytes cmyk = EncodeJpeg(8, 8, JCS_CMYK, 4,
                                [](int, int, int c) -> std::uint8_t { return c == 0 ? 200 : 0; });
  try {
    DecodeImage(cmyk);
    FAIL() << "decoded";
  } catch (const ImagingException& error) {
    ASSERT_EQ(error.Details().size(), 1u);
    // Only this phrase is required, so the rest of the detail may be worded differently.
    EXPECT_NE(error.Details()[0].find("cannot be converted to RGB"), std::string::npos)
        << error.Details()[0];
  }
}

// A 64 x 64 pattern, enough entropy-coded data to damage in its middle.
Bytes PatternJpeg() {
  return EncodeJpeg(64, 64, JCS_RGB, 3, [](int x, int y, int c) {
    // The cast wraps the sum to 8 bits: x = 63, y = 63, c = 2 gives 1360, stored as 80. The jumps
    // this causes keep the blocks from being flat, so they need more scan data.
    return static_cast<std::uint8_t>(x * 7 + y * 13 + c * 50);
  });
}

// Offset of the middle of the entropy-coded data that follows the start-of-scan segment.
std::size_t MiddleOfScan(const Bytes& jpeg) {
  std::size_t sos = 2;
  while (!(jpeg[sos] == 0xFF && jpeg[sos + 1] == 0xDA)) ++sos;
  // The two bytes behind the marker give the segment's length and count themselves, so the scan
  // data starts at the marker + 2 + length. A three-component scan header has length 12, which
  // puts the data 14 bytes after the marker. The result depends only on the headers and the file
  // size, so changing scan bytes doesn't move it.
  const std::size_t data = sos + 2 + (jpeg[sos + 2] << 8 | jpeg[sos + 3]);
  return (data + jpeg.size()) / 2;
}

class DamagedJpegTest : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedJpegTest, FailsWithAnImagingError) {
  Bytes jpeg = PatternJpeg();
  // Shows that the pattern decodes before it is damaged; otherwise a broken encoder could make
  // every case pass.
  ASSERT_NO_THROW(DecodeImage(jpeg));
  GetParam().damage(jpeg);
  try {
    DecodeImage(jpeg);
    FAIL() << "decoded";
  } catch (const ImagingException& error) {
    EXPECT_EQ(error.Message(), "A generic error occurred in GDI+.");
    ASSERT_EQ(error.Details().size(), 1u);
    EXPECT_TRUE(error.Details()[0].starts_with("libjpeg: ")) << error.Details()[0];
  }
}

// libjpeg by itself treats much of this as a mere warning: for data that ends early it supplies an
// end marker and carries on with a partly made-up picture. These cases require an error instead,
// even if only the two bytes of the end marker are missing.
INSTANTIATE_TEST_SUITE_P(
    Pattern, DamagedJpegTest,
    testing::Values(
        DamageCase{"CutInTheScan", [](Bytes& jpeg) { CutTo(jpeg, MiddleOfScan(jpeg)); }},
        DamageCase{"WithoutEndMarker", [](Bytes& jpeg) { CutTo(jpeg, jpeg.size() - 2); }},
        DamageCase{"HeaderOnly", [](Bytes& jpeg) { CutTo(jpeg, 100); }},
        DamageCase{"StrayMarkerInTheScan",
                   [](Bytes& jpeg) {
                     // FF D3 is a restart marker, which belongs between restart intervals and not
                     // at an arbitrary point of the scan. The second call finds the same offset,
                     // as neither the headers nor the size have changed.
                     jpeg[MiddleOfScan(jpeg)] = 0xFF;
                     jpeg[MiddleOfScan(jpeg) + 1] = 0xD3;
                   }},
        DamageCase{"GarbledScanBytes",
                   [](Bytes& jpeg) {
                     // The offset stays the same for all eight rounds, so eight neighbouring bytes
                     // are changed.
                     for (std::size_t i = 0; i < 8; ++i) jpeg[MiddleOfScan(jpeg) + i] ^= 0x5A;
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Saving PNG files ---------------------------------------------------------------------

// Every alpha from 0 to 255 in each row, with colours that differ from pixel to pixel.
std::unique_ptr<Bitmap> AllAlphasArgb() {
  auto bitmap = std::make_unique<Bitmap>(256, 3, PixelFormat32bppARGB);
  // The lock outlives the return statement's move of the pointer. The Bitmap itself stays where it
  // is on the heap, so the lock still refers to a living object when it is released. The two
  // builders below work the same way.
  BitmapLock pixels = bitmap->LockBits(ImageLockMode::WriteOnly, PixelFormat32bppARGB);
  // Alpha rises along rows 0 and 2 and falls along row 1. Pixel (10, 1) has alpha 245, red 10 ^ 85
  // = 95, green 245 and blue 71. Pixels with alpha 0 keep a colour, so a save that premultiplied
  // or cleared them would be caught.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 256; ++x)
      pixels.ColorRow(y)[static_cast<std::size_t>(x)] = MakeArgb(
          static_cast<std::uint8_t>(y == 1 ? 255 - x : x), static_cast<std::uint8_t>(x ^ (y * 85)),
          static_cast<std::uint8_t>(255 - x), static_cast<std::uint8_t>(x * 7 + y));
  return bitmap;
}

std::unique_ptr<Bitmap> Rgb24() {
  auto bitmap = std::make_unique<Bitmap>(5, 3, PixelFormat24bppRGB);
  BitmapLock pixels = bitmap->LockBits(ImageLockMode::WriteOnly, PixelFormat24bppRGB);
  // Five pixels fill 15 bytes, not a multiple of four, so each row is addressed through Row
  // instead of assuming that rows follow each other directly. The values wrap at 256: the last
  // byte is 80 + 182 = 262, stored as 6.
  for (int y = 0; y < 3; ++y)
    for (int i = 0; i < 15; ++i) pixels.Row(y)[i] = static_cast<std::uint8_t>(y * 40 + i * 13);
  return bitmap;
}

std::unique_ptr<Bitmap> Indexed8WithTranslucentEntries() {
  auto bitmap = std::make_unique<Bitmap>(4, 2, PixelFormat8bppIndexed);
  // One entry is fully transparent yet has a colour, one is half transparent and one opaque. The
  // indices below are taken modulo 3 to stay within these entries: row 0 holds 0, 1, 2, 0 and row
  // 1 holds 1, 2, 0, 1.
  const Color palette[3] = {0x00123456, 0x80FF0000, 0xFF00FF00};
  bitmap->SetPalette(palette);
  BitmapLock pixels = bitmap->LockBits(ImageLockMode::WriteOnly, PixelFormat8bppIndexed);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) pixels.Row(y)[x] = static_cast<std::uint8_t>((x + y) % 3);
  return bitmap;
}

struct SaveCase {
  const char* name;
  std::function<std::unique_ptr<Bitmap>()> make;
};
void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

class SavePngTest : public testing::TestWithParam<SaveCase> {};

TEST_P(SavePngTest, RoundTripKeepsEveryPixelWithItsAlpha) {
  ScratchFolder folder;
  auto original = GetParam().make();
  SavePng(*original, folder / "out.png");
  auto decoded = DecodeFile(folder / "out.png");
  // Every source format comes back as 32-bit ARGB, so saving doesn't preserve the format, only the
  // colours. That is why the pixels are compared through ArgbPixels and not as stored bytes.
  EXPECT_EQ(decoded->Format(), PixelFormat32bppARGB);
  ASSERT_EQ(decoded->Width(), original->Width());
  ASSERT_EQ(decoded->Height(), original->Height());
  EXPECT_EQ(ArgbPixels(*decoded), ArgbPixels(*original));
}

INSTANTIATE_TEST_SUITE_P(Formats, SavePngTest,
                         testing::Values(SaveCase{"Argb32EveryAlpha", AllAlphasArgb},
                                         SaveCase{"Rgb24", Rgb24},
                                         SaveCase{"Indexed8", Indexed8WithTranslucentEntries}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SavePngFileTest, ReplacesAnExistingFileAndLeavesNoTemporary) {
  ScratchFolder folder;
  folder.Write("out.png", "old content");
  SavePng(*Rgb24(), folder / "out.png");
  // The old content is no image at all, so a successful decode with width 5 proves that the file
  // was replaced.
  EXPECT_EQ(DecodeFile(folder / "out.png")->Width(), 5);
  EXPECT_EQ(EntryNames(folder.Path()), std::vector<std::string>{"out.png"});
}

TEST(SavePngFileTest, AMissingFolderIsAFileErrorNamingThePath) {
  ScratchFolder folder;
  // The folder "missing" is never created, so the save can't open any file there.
  const std::string path = folder / "missing/out.png";
  try {
    SavePng(*Rgb24(), path);
    FAIL() << "saved";
  } catch (const DirectoryNotFoundException& error) {
    EXPECT_NE(error.Message().find(path), std::string::npos) << error.Message();
  }
}

// A write that fails half-way (a full disk) is reported with the file's error, through
// libpng, and leaves the old file as it was.
TEST(SavePngFileTest, AFailedWriteKeepsTheExistingFile) {
  ScratchFolder folder;
  // A real image with known bytes, so that the comparison at the end would notice a truncated or
  // partly overwritten file.
  const Bytes old = ReadFileBytes(kSuite + "/basn6a08.png");
  const std::string path = folder.Write("out.png", old);
  auto noise = std::make_unique<Bitmap>(256, 256, PixelFormat32bppARGB);
  {
    // The enclosing block releases this write lock before SavePng needs to read the bitmap.
    BitmapLock pixels = noise->LockBits(ImageLockMode::WriteOnly, PixelFormat32bppARGB);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < pixels.Size(); ++i) {
      // A linear congruential generator with a fixed start gives the same noise on every run. The
      // top byte is used because the low bits of such a generator repeat after short periods.
      state = state * 1103515245u + 12345u;
      pixels.Scan0()[i] = static_cast<std::uint8_t>(state >> 24);
    }
  }
  // Noise hardly compresses, so the 256 * 256 * 4 = 262,144 bytes of pixels can't fit into 16 KiB
  // and the write is bound to fail after it has begun.
  const int status = WriteOnFullDisk(16 * 1024, path, [&] { SavePng(*noise, path); });
  EXPECT_EQ(status, 0) << "1: saved, 2: the error does not name the file, 99: another error";
  EXPECT_EQ(ReadFileBytes(path), old);
  // The failed save must also have removed whatever it had written so far.
  EXPECT_EQ(EntryNames(folder.Path()), std::vector<std::string>{"out.png"});
}

}  // namespace
}  // namespace platform
