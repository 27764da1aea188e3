// Every file of the PNG suite, its damaged files and its files with short palettes, and files
// whose headers claim far more pixels than they hold, each as the one texture of a folder that
// kestrin packs: a clear error naming the file, or a load that gives the file's own pixels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/texture_loading.h"
#include "core/texture_selection.h"
#include "platform/codecs.h"
#include "platform/errors.h"
#include "test-support/scratch_folder.h"
#include "tests/hostile_support.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

const std::string kData = std::string(TEST_DATA_DIR) + "/hostile";
const std::string kSuite = PNGSUITE_DIR;

const std::string kSizeError =
    "System.IO.IOException: Image size has to be power of two between 4 and 4096.";
const std::string kFormatError =
    "System.IO.IOException: Image pixel format has to be 24 or 32 bit.";
const std::string kImagingError =
    "System.Runtime.InteropServices.ExternalException: A generic error occurred in GDI+.";
const std::string kUnknownFormat = "System.ArgumentException: Image format is unknown.";
const std::string kOutOfMemory = "System.OutOfMemoryException: Out of memory.";

// The suite's files that decode to 24-bit RGB or 32-bit ARGB: 8-bit colour and grey with
// alpha, and colour or low-depth grey with a transparent colour. All are 32 x 32.
const std::set<std::string> kLoading = {"basn2c08.png",
                                        "basn4a08.png",
                                        "basn6a08.png",
                                        "ftbbn0g01.png",
                                        "ftbbn0g02.png",
                                        "ftbbn0g04.png",
                                        "ftbrn2c08.png",
                                        "ftp0n2c08.png",
                                        "ibasn2c08.png",
                                        "ibasn4a08.png",
                                        "ibasn6a08.png",
                                        "iftbrn2c08.png",
                                        "iftp0n2c08.png",
                                        "interlaced/iftbbn0g01.png",
                                        "interlaced/iftbbn0g02.png",
                                        "interlaced/iftbbn0g04.png"};
// Files that decode but whose sides are not accepted.
const std::set<std::string> kWrongSize = {
    "badpal/regression-palette-8.png", "badpal/small-palette-1.png",
    "badpal/small-palette-2.png",      "badpal/small-palette-4.png",
    "badpal/small-palette-8.png",      "crashers/empty_ancillary_chunks.png"};
const std::set<std::string> kNotImages = {"README", "bad_interlace_conversions.txt",
                                          "interlaced/README"};

std::string ExpectedError(const std::string& file) {
  if (kWrongSize.contains(file)) return kSizeError;
  if (kNotImages.contains(file)) return kUnknownFormat;
  if (file.starts_with("crashers/")) return kImagingError;
  return kFormatError;  // palette, greyscale without transparency, 16-bit samples
}

std::vector<std::string> SuiteFiles() {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(kSuite))
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), kSuite).string());
  std::sort(files.begin(), files.end());
  return files;
}

// The file's pixels as 8-bit blue, green, red, alpha, decoded by libpng's own transforms,
// which the loader does not use: palettes and transparent colours expanded, grey made colour,
// alpha 255 added where the file has none.
std::vector<std::uint8_t> ReferenceBgra(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open " + path);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> pixels;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    throw std::runtime_error("libpng cannot read " + path);
  }
  png_init_io(png, file);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  pixels.resize(std::size_t{4} * width * height);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + std::size_t{4} * width * y;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return pixels;
}

// What the loaded texture must hold: the file's pixels, every one of alpha 0 made 0, 0, 0, 0.
std::vector<std::uint8_t> ExpectedTexturePixels(const std::string& path) {
  std::vector<std::uint8_t> pixels = ReferenceBgra(path);
  for (std::size_t at = 0; at < pixels.size(); at += 4)
    if (pixels[at + 3] == 0) std::fill_n(pixels.begin() + static_cast<long>(at), 4, 0);
  return pixels;
}

std::vector<std::uint8_t> LoadedPixels(const core::Texture& texture) {
  const platform::BitmapLock pixels =
      texture.Bitmap->LockBits(platform::ImageLockMode::ReadOnly, platform::PixelFormat32bppARGB);
  return {pixels.Scan0(), pixels.Scan0() + pixels.Size()};
}

// A folder holding the file as its only texture, with a palette so that kestrin reads one
// instead of generating it.
class TextureFileTest : public testing::Test {
 protected:
  std::string PlaceAsTexture(const std::string& source) {
    fs::create_directory(scratch_ / "in");
    test_support::WriteFileBytes(scratch_ / "in/palette.act", zarvo_tests::PaletteActBytes());
    fs::copy_file(source, texturePath_);
    return texturePath_;
  }
  zarvo_tests::ProgramResult Pack() {
    return zarvo_tests::RunKestrin({"in", "out.tex", "-p"}, scratch_.Path());
  }

  void ExpectRefusal(const zarvo_tests::ProgramResult& result, const std::string& report) {
    zarvo_tests::ExpectOneReport(result, report);
    EXPECT_THAT(result.standardError, HasSubstr("File: " + here_ + "/in/texture_T.png\n"));
    EXPECT_EQ(result.standardOutput, zarvo_tests::kKestrinBanner +
                                         "Reading image files from directory \"" + here_ +
                                         "/in\" ...\n");
    EXPECT_FALSE(fs::exists(scratch_ / "out.tex"));
  }

  test_support::ScratchFolder scratch_;
  std::string here_ = fs::canonical(scratch_.Path()).string();
  std::string texturePath_ = scratch_ / "in/texture_T.png";
};

class SuiteFileTest : public TextureFileTest, public testing::WithParamInterface<std::string> {};

TEST_P(SuiteFileTest, IsAClearErrorOrLoadsItsOwnPixels) {
  const std::string source = kSuite + "/" + GetParam();
  PlaceAsTexture(source);
  const zarvo_tests::ProgramResult result = Pack();
  if (!kLoading.contains(GetParam())) {
    ExpectRefusal(result, ExpectedError(GetParam()));
    return;
  }
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_TRUE(fs::exists(scratch_ / "out.tex"));
  const std::vector<core::Texture> textures =
      core::TextureUtil::LoadTextures(core::TextureUtil::FindTextureFiles(scratch_ / "in"));
  ASSERT_EQ(textures.size(), 1u);
  EXPECT_EQ(textures[0].Bitmap->Format(), platform::PixelFormat32bppARGB);
  EXPECT_EQ(textures[0].Bitmap->Width(), 32);
  EXPECT_EQ(textures[0].Bitmap->Height(), 32);
  EXPECT_EQ(LoadedPixels(textures[0]), ExpectedTexturePixels(source));
}

INSTANTIATE_TEST_SUITE_P(Pngsuite, SuiteFileTest, testing::ValuesIn(SuiteFiles()),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                               '_');
                           return name;
                         });

// Headers that state huge images over a few bytes of data. No texture has a side above 4096,
// so kestrin refuses them all for their size before their pixels are decoded, even those
// whose format lets a few bytes fill gigabytes (an arithmetic-coded JPEG decodes the zeros
// after its data as more pixels).
const std::vector<std::string> kSizeClaims = {
    "png_100000x100000.png", "png_20000x20000_scrap_of_data.png", "jpeg_65500x65500.jpg",
    "progressive_jpeg_20000x20000_scrap_of_data.jpg", "arithmetic_jpeg_55562x2303_zero_padded.jpg"};

std::string ClaimName(const testing::TestParamInfo<std::string>& info) {
  std::string name = fs::path(info.param).stem().string();
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

class SizeClaimTest : public TextureFileTest, public testing::WithParamInterface<std::string> {};

TEST_P(SizeClaimTest, IsRefusedForItsSizeBeforeThePixelsAreMade) {
  PlaceAsTexture(kData + "/size_claims/" + GetParam());
  const zarvo_tests::MeasuredRun run = zarvo_tests::RunMeasured(
      {KESTRIN_PATH, "in", "out.tex", "-p"}, scratch_.Path(), rlim_t{256} << 20);
  zarvo_tests::ExpectOneReport(run.result, kSizeError);
  EXPECT_THAT(run.result.standardError, HasSubstr("File: " + here_ + "/in/texture_T.png\n"));
  EXPECT_LT(run.peakKilobytes, 64 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Headers, SizeClaimTest, testing::ValuesIn(kSizeClaims), ClaimName);

// Decoding alone, without a limit on the sides, refuses the claims that the data cannot back:
// beyond 2^31 - 1 bytes of pixels, or more than the file's compressed data can ever expand to.
struct DecoderClaim {
  const char* file;
  std::string report;
  const char* detail;
};
void PrintTo(const DecoderClaim& c, std::ostream* os) { *os << c.file; }

class DecoderClaimTest : public testing::TestWithParam<DecoderClaim> {};

TEST_P(DecoderClaimTest, IsRefusedWithTheSizeItStates) {
  const std::vector<std::uint8_t> bytes =
      test_support::ReadFileBytes(kData + "/size_claims/" + GetParam().file);
  try {
    platform::DecodeImage(bytes);
    FAIL() << "decoded";
  } catch (const platform::Exception& error) {
    EXPECT_EQ(std::string(error.Kind()) + ": " + error.Message(), GetParam().report);
    EXPECT_THAT(error.Details(), testing::Contains(HasSubstr(GetParam().detail)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, DecoderClaimTest,
    testing::Values(
        DecoderClaim{"png_100000x100000.png", kOutOfMemory,
                     "The image states 100000 x 100000 pixels"},
        DecoderClaim{"png_20000x20000_scrap_of_data.png", kImagingError,
                     "libpng: the file's image data is far too short for the 20000 x 20000 pixels"},
        DecoderClaim{"jpeg_65500x65500.jpg", kOutOfMemory, "The image states 65500 x 65500 pixels"},
        DecoderClaim{"progressive_jpeg_20000x20000_scrap_of_data.jpg", kImagingError,
                     "libjpeg: the file is far too short for the 20000 x 20000 pixels"}),
    [](const auto& info) { return fs::path(info.param.file).stem().string(); });

}  // namespace
