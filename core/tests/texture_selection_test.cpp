/*
 * Checks which files are taken as textures and what happens when one does not pass.
 * FindTextureFiles picks a folder's files by name and examines them, while FilterTextureFiles
 * examines the paths it is given. Each file is decoded, then its size is tested and after that its
 * pixel format. The first failure ends the call with an exception that names the file, so there is
 * no partial list.
 */
#include "core/texture_selection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "error_details.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/imaging.h"
#include "test-support/image_files.h"
#include "test-support/scratch_folder.h"

namespace core {
namespace {

using test_support::EncodePng;
using test_support::PngKind;

constexpr const char* kSizeMessage = "Image size has to be power of two between 4 and 4096.";
constexpr const char* kFormatMessage = "Image pixel format has to be 24 or 32 bit.";

// Keeps the order, so comparing the result with expected paths tests the order too.
std::vector<std::string> Paths(const std::vector<TextureUtil::CheckedTextureFile>& files) {
  std::vector<std::string> paths;
  for (const auto& file : files) paths.push_back(file.Path);
  return paths;
}

// Called while the parameter table is built, before the test that uses the bytes runs. A file that
// cannot be opened gives an empty list here, so the trouble shows up in the case that uses it.
std::vector<std::uint8_t> DataFile(const std::string& name) {
  std::ifstream in(std::string(PNGSUITE_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FindTextureFiles, TakesTheFoldersOwnTextureFilesInListingOrder) {
  test_support::ScratchFolder folder;
  const std::vector<std::string> textures = {"a_T.png", "Stone_Wall_d.PNG", "x_d_T.png",
                                             "zz_t.png"};
  for (const std::string& name : textures) folder.Write(name, EncodePng(4, 4, PngKind::Rgba8));
  // None of these is read: a read would fail on their content.
  for (const char* skipped : {"1a_T.png", "_a_T.png", "a-b_T.png", "a b_T.png", "a_X.png", "a.png",
                              "a_T.png.bak", "a_T.jpg", ".a_T.png"})
    folder.Write(skipped, "not an image");
  ::mkdir((folder / "b_T.png").c_str(), 0755);
  ::mkdir((folder / "sub").c_str(), 0755);
  // The search has to stay in the one folder and take plain files: these two files lie a level
  // deeper, and the folder b_T.png is itself named like a texture.
  folder.Write("sub/c_T.png", "not an image");
  folder.Write("b_T.png/d_T.png", "not an image");

  // A directory listing has no promised order, so the expected order is taken from ListFileNames
  // and not from the order of writing.
  std::vector<std::string> expected;
  for (const std::string& name : platform::ListFileNames(folder.Path()))
    if (std::find(textures.begin(), textures.end(), name) != textures.end())
      expected.push_back(folder / name);
  // If the listing lacked one of the four files, the comparison below could agree on a list that
  // is too short.
  ASSERT_EQ(expected.size(), textures.size());

  EXPECT_EQ(Paths(TextureUtil::FindTextureFiles(folder.Path())), expected);
}

TEST(FindTextureFiles, AFolderWithoutTextureFilesGivesAnEmptyList) {
  test_support::ScratchFolder folder;
  EXPECT_TRUE(TextureUtil::FindTextureFiles(folder.Path()).empty());
  folder.Write("readme.txt", "no textures here");
  EXPECT_TRUE(TextureUtil::FindTextureFiles(folder.Path()).empty());
}

TEST(FindTextureFiles, AMissingFolderIsTheFileSystemsError) {
  test_support::ScratchFolder folder;
  // An empty list stands for a folder without textures, so a folder that does not exist has to be
  // told apart by an exception.
  EXPECT_THROW(TextureUtil::FindTextureFiles(folder / "missing"),
               platform::DirectoryNotFoundException);
}

TEST(FindTextureFiles, AFileThatDoesNotDecodeEndsTheSearchAndIsNamed) {
  test_support::ScratchFolder folder;
  // A good file beside the bad one shows that the search does not settle for a partial list,
  // whichever of the two is listed first.
  folder.Write("a_T.png", EncodePng(4, 4, PngKind::Rgba8));
  const std::string text = folder.Write("c_T.png", "just some text");
  try {
    TextureUtil::FindTextureFiles(folder.Path());
    FAIL() << "a text file passed as a texture";
  } catch (const platform::ArgumentException& error) {
    // Content that cannot be decoded raises ArgumentException, unlike the IOException for a wrong
    // size or format.
    EXPECT_EQ(error.Message(), "Image format is unknown.");
    EXPECT_TRUE(testing::NamesFile(error, text));
  }
}

struct SizeCase {
  int width, height;
  bool accepted;
};

class CheckedSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(CheckedSizes, EachSideIsAPowerOfTwoFrom4To4096) {
  const SizeCase& c = GetParam();
  test_support::ScratchFolder folder;
  const std::string path = folder.Write("a_T.png", EncodePng(c.width, c.height, PngKind::Rgba8));
  if (c.accepted) {
    EXPECT_EQ(Paths(TextureUtil::FilterTextureFiles({path})), std::vector<std::string>{path});
    return;
  }
  try {
    TextureUtil::FilterTextureFiles({path});
    FAIL() << c.width << " x " << c.height << " passed";
  } catch (const platform::IOException& error) {
    // The handler also takes types derived from IOException, so comparing the kind pins down the
    // exact one.
    EXPECT_EQ(error.Kind(), "System.IO.IOException");
    EXPECT_EQ(error.Message(), kSizeMessage);
    EXPECT_TRUE(testing::NamesFile(error, path));
  }
}

// Both rules are tried on either side. 8192 is a power of two but too large, 2 is one but too
// small, and 12 is in range and a multiple of 4 but no power of two. 4097 lies just past the upper
// end.
INSTANTIATE_TEST_SUITE_P(Table, CheckedSizes,
                         ::testing::Values(SizeCase{4, 4, true}, SizeCase{4, 4096, true},
                                           SizeCase{4096, 4, true}, SizeCase{64, 8, true},
                                           SizeCase{8, 2048, true}, SizeCase{2, 2, false},
                                           SizeCase{8192, 4, false}, SizeCase{4, 8192, false},
                                           SizeCase{100, 100, false}, SizeCase{4, 12, false},
                                           SizeCase{3, 4, false}, SizeCase{4, 3, false},
                                           SizeCase{1, 1, false}, SizeCase{4, 2, false},
                                           SizeCase{6, 8, false}, SizeCase{4097, 4, false}));

// One file and the message it has to cause. The name becomes the test's name, so it has to be
// unique and made of letters and digits.
struct FormatCase {
  const char* name;
  std::vector<std::uint8_t> file;
  const char* message;  // nullptr when accepted
};

class CheckedFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CheckedFormats, OnlyTwentyFourAndThirtyTwoBitPassAndTheSizeIsTestedFirst) {
  const FormatCase& c = GetParam();
  test_support::ScratchFolder folder;
  const std::string path = folder.Write("a_T.png", c.file);
  if (c.message == nullptr) {
    EXPECT_EQ(Paths(TextureUtil::FilterTextureFiles({path})), std::vector<std::string>{path});
    return;
  }
  try {
    TextureUtil::FilterTextureFiles({path});
    FAIL() << c.name << " passed";
  } catch (const platform::IOException& error) {
    EXPECT_EQ(error.Kind(), "System.IO.IOException");
    EXPECT_EQ(error.Message(), c.message);
    EXPECT_TRUE(testing::NamesFile(error, path));
  }
}

// The PngSuite files are 32 x 32, so their format alone decides; basn6a16.png has four channels of
// 16 bits, which makes 64 bits a pixel, and fails. The last two cases break both rules, as 3 and
// 12 are no powers of two, and expect the size message. That fixes the order of the two tests.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckedFormats,
    ::testing::Values(FormatCase{"TrueColour8", DataFile("basn2c08.png"), nullptr},
                      FormatCase{"TrueColourAlpha8", DataFile("basn6a08.png"), nullptr},
                      FormatCase{"Rgb4x4", EncodePng(4, 4, PngKind::Rgb8), nullptr},
                      FormatCase{"Paletted8", DataFile("basn3p08.png"), kFormatMessage},
                      FormatCase{"Grey16", DataFile("basn0g16.png"), kFormatMessage},
                      FormatCase{"TrueColourAlpha16", DataFile("basn6a16.png"), kFormatMessage},
                      FormatCase{"Indexed4x4", EncodePng(4, 4, PngKind::Indexed8), kFormatMessage},
                      FormatCase{"Indexed3x4", EncodePng(3, 4, PngKind::Indexed8), kSizeMessage},
                      FormatCase{"Grey16Of4x12", EncodePng(4, 12, PngKind::Grey16), kSizeMessage}),
    [](const auto& info) { return info.param.name; });

TEST(FilterTextureFiles, TheContentDecidesTheFormatNotTheName) {
  test_support::ScratchFolder folder;
  // The decoder goes by the bytes, so JPEG data under a .png name is decoded and passes the size
  // and format tests.
  const std::string jpeg = folder.Write(
      "x_T.png", test_support::OneColourJpeg(8, 4, platform::MakeArgb(255, 200, 40, 10)));
  EXPECT_EQ(Paths(TextureUtil::FilterTextureFiles({jpeg})), std::vector<std::string>{jpeg});
}

TEST(FilterTextureFiles, TheFirstFileThatFailsEndsTheCheckAndIsNamed) {
  test_support::ScratchFolder folder;
  const std::string good = folder.Write("a_T.png", EncodePng(4, 4, PngKind::Rgba8));
  const std::string small = folder.Write("b_T.png", EncodePng(2, 2, PngKind::Rgba8));
  const std::string missing = folder / "c_T.png";
  try {
    // The error has to be about the second path. Had the missing third file been opened first, a
    // FileNotFoundException would have come instead.
    TextureUtil::FilterTextureFiles({good, small, missing});
    FAIL() << "a 2 x 2 image passed";
  } catch (const platform::IOException& error) {
    EXPECT_EQ(error.Message(), kSizeMessage);
    // The whole list is compared, so the file is named once and no other detail may be added.
    EXPECT_EQ(error.Details(), std::vector<std::string>{"File: " + small});
  }
  try {
    // With the small image gone from the list, the check gets as far as the missing file, whose
    // error keeps its own type and still names the path.
    TextureUtil::FilterTextureFiles({good, missing});
    FAIL() << "a missing file passed";
  } catch (const platform::FileNotFoundException& error) {
    EXPECT_TRUE(testing::NamesFile(error, missing));
  }
}

}  // namespace
}  // namespace core
