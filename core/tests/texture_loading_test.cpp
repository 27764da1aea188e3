/*
 * Checks that texture files load as 32-bit ARGB bitmaps in which pixels of alpha 0 lose their
 * colour and the others keep theirs. LoadTexture takes one path. LoadTextures takes the list that
 * FilterTextureFiles returns and uses the bitmaps decoded there, so checking comes first and the
 * files are not needed afterwards. Expected pixels come from generated images or from the decoder
 * called directly. Load errors have to name the file.
 */
#include "core/texture_loading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bitmap_fixtures.h"
#include "error_details.h"
#include "platform/codecs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "test-support/image_files.h"
#include "test-support/scratch_folder.h"

namespace core {
namespace {

using platform::Color;
using platform::MakeArgb;
using test_support::EncodePng;
using test_support::PngKind;

std::string DataPath(const std::string& name) { return std::string(PNGSUITE_DIR) + "/" + name; }

// Goes to the decoder without TextureUtil, so the result is the picture before pixels of alpha 0
// are cleared and can serve as the reference.
std::vector<Color> DecodedPixels(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  return testing::ReadPixels(*platform::DecodeImage(bytes));
}

// A null bitmap ends this helper at once, since the checks after it dereference the pointer.
void ExpectArgbOfSize(const Texture& texture, int width, int height) {
  ASSERT_NE(texture.Bitmap, nullptr);
  EXPECT_EQ(texture.Bitmap->Format(), platform::PixelFormat32bppARGB);
  EXPECT_EQ(texture.Bitmap->Width(), width);
  EXPECT_EQ(texture.Bitmap->Height(), height);
}

TEST(LoadTexture, PixelsOfAlphaZeroBecomeZeroAndAllOthersStayAsStored) {
  // Alphas 1 and 2 mark the edge, as just 0 clears a pixel: MakeArgb(0, 200, 100, 50) is
  // 0x00C86432 and becomes 0, while MakeArgb(1, 10, 20, 30) stays. A detour through premultiplied
  // alpha would lose colour at such low values.
  const std::vector<Color> stored = {
      MakeArgb(0, 200, 100, 50), MakeArgb(0, 255, 255, 255),   MakeArgb(0, 0, 0, 0),
      MakeArgb(1, 10, 20, 30),   MakeArgb(127, 1, 2, 3),       MakeArgb(128, 4, 5, 6),
      MakeArgb(254, 7, 8, 9),    MakeArgb(255, 250, 251, 252), MakeArgb(255, 0, 0, 0),
      MakeArgb(0, 9, 0, 0),      MakeArgb(60, 255, 0, 255),    MakeArgb(255, 255, 255, 255),
      MakeArgb(2, 0, 0, 0),      MakeArgb(0, 0, 0, 1),         MakeArgb(200, 10, 20, 30),
      MakeArgb(0, 77, 77, 77)};
  test_support::ScratchFolder folder;
  const std::string path = folder.Write("a_T.png", EncodePng(4, 4, PngKind::Rgba8, stored));

  const Texture texture = TextureUtil::LoadTexture(path);

  ExpectArgbOfSize(texture, 4, 4);
  std::vector<Color> expected = stored;
  for (Color& c : expected)
    if (platform::AlphaOf(c) == 0) c = 0;
  EXPECT_EQ(testing::ReadPixels(*texture.Bitmap), expected);
}

TEST(LoadTexture, ImagesWithoutAlphaGetFullAlpha) {
  // The file stores no alpha, so the 255 has to come from loading. Opaque black has to stay
  // 0xFF000000 and not turn into 0.
  const std::vector<Color> stored = {MakeArgb(255, 0, 0, 0), MakeArgb(255, 255, 255, 255),
                                     MakeArgb(255, 1, 2, 3), MakeArgb(255, 200, 100, 0)};
  test_support::ScratchFolder folder;
  const std::string path = folder.Write("a_T.png", EncodePng(4, 1, PngKind::Rgb8, stored));
  EXPECT_EQ(testing::ReadPixels(*TextureUtil::LoadTexture(path).Bitmap), stored);
}

TEST(LoadTexture, RealFilesOfBothAcceptedFormats) {
  const std::vector<Color> rgb = DecodedPixels(DataPath("basn2c08.png"));
  const Texture trueColour = TextureUtil::LoadTexture(DataPath("basn2c08.png"));
  ExpectArgbOfSize(trueColour, 32, 32);
  EXPECT_EQ(testing::ReadPixels(*trueColour.Bitmap), rgb);
  // Equal pixels alone would not prove full alpha, since both sides come from the same decoder.
  EXPECT_TRUE(
      std::all_of(rgb.begin(), rgb.end(), [](Color c) { return platform::AlphaOf(c) == 255; }));

  std::vector<Color> rgba = DecodedPixels(DataPath("basn6a08.png"));
  // Without such pixels in the file, clearing would change nothing and the comparison below would
  // say nothing about it.
  ASSERT_TRUE(std::any_of(rgba.begin(), rgba.end(), [](Color c) {
    return platform::AlphaOf(c) == 0 && c != 0;
  })) << "the file should hold coloured pixels of alpha 0";
  for (Color& c : rgba)
    if (platform::AlphaOf(c) == 0) c = 0;
  const Texture withAlpha = TextureUtil::LoadTexture(DataPath("basn6a08.png"));
  ExpectArgbOfSize(withAlpha, 32, 32);
  EXPECT_EQ(testing::ReadPixels(*withAlpha.Bitmap), rgba);
}

TEST(LoadTexture, AJpegNamedAsPngLoadsOpaque) {
  test_support::ScratchFolder folder;
  const Color colour = MakeArgb(255, 200, 40, 10);
  const std::string path = folder.Write("x_T.png", test_support::OneColourJpeg(8, 4, colour));

  const Texture texture = TextureUtil::LoadTexture(path);

  ExpectArgbOfSize(texture, 8, 4);
  // JPEG is lossy, so each colour channel may be off by 3, for instance red from 197 to 203. Alpha
  // has to be exact.
  for (Color c : testing::ReadPixels(*texture.Bitmap)) {
    EXPECT_EQ(platform::AlphaOf(c), 255);
    EXPECT_NEAR(platform::RedOf(c), 200, 3);
    EXPECT_NEAR(platform::GreenOf(c), 40, 3);
    EXPECT_NEAR(platform::BlueOf(c), 10, 3);
  }
}

TEST(LoadTextures, OneTexturePerPathInTheGivenOrderNamedByItsFile) {
  test_support::ScratchFolder folder;
  const std::string wall = folder.Write("Stone_Wall_d.PNG", EncodePng(8, 4, PngKind::Rgba8));
  const std::string floor = folder.Write("floor_2_T.png", EncodePng(4, 16, PngKind::Rgb8));

  // The floor file is passed first, against byte order, where the capital S comes before f, so a
  // sorted result would fail.
  const std::vector<Texture> textures =
      TextureUtil::LoadTextures(TextureUtil::FilterTextureFiles({floor, wall}));

  ASSERT_EQ(textures.size(), 2u);
  // Just the last ending is cut: floor_2_T.png loses _T.png and keeps the 2.
  EXPECT_EQ(textures[0].Name, "FLOOR_2");
  EXPECT_FALSE(textures[0].IsDecal);
  ExpectArgbOfSize(textures[0], 4, 16);
  EXPECT_EQ(textures[1].Name, "STONE_WALL");
  EXPECT_TRUE(textures[1].IsDecal);
  ExpectArgbOfSize(textures[1], 8, 4);
}

// Loading takes the bitmaps that checking made: the pixels that decoding each file anew gives,
// without the files being read again.
TEST(LoadTextures, TakesTheCheckedBitmapsWithTheLoadedPixels) {
  test_support::ScratchFolder folder;
  // The first file is 16 coloured pixels of alpha 0. They have to come out as 0 on this path as
  // well, so a checked bitmap may not be handed on uncleared.
  const std::vector<std::string> paths = {
      folder.Write("holes_T.png", EncodePng(4, 4, PngKind::Rgba8,
                                            std::vector<Color>(16, MakeArgb(0, 200, 100, 50)))),
      folder.Write("alpha_T.png", test_support::ReadFileBytes(DataPath("basn6a08.png"))),
      folder.Write("rgb_D.png", test_support::ReadFileBytes(DataPath("basn2c08.png"))),
      folder.Write("jpeg_T.png", test_support::OneColourJpeg(8, 4, MakeArgb(255, 200, 40, 10)))};
  // Has to run while the files still hold images, because the loop below overwrites them.
  std::vector<TextureUtil::CheckedTextureFile> checked = TextureUtil::FilterTextureFiles(paths);
  std::vector<std::vector<Color>> fresh;
  for (const std::string& path : paths) {
    fresh.push_back(testing::ReadPixels(*TextureUtil::LoadTexture(path).Bitmap));
    // From here on, reading this file again would meet text and could not give the expected
    // pixels.
    folder.Write(platform::GetFileName(path), "changed after the check");
  }

  const std::vector<Texture> textures = TextureUtil::LoadTextures(std::move(checked));

  ASSERT_EQ(textures.size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // The bitmap's own size is passed in, so this tests the format; the pixels are compared next.
    ExpectArgbOfSize(textures[i], textures[i].Bitmap->Width(), textures[i].Bitmap->Height());
    EXPECT_EQ(testing::ReadPixels(*textures[i].Bitmap), fresh[i]) << paths[i];
  }
  EXPECT_EQ(textures[2].Name, "RGB");
  EXPECT_TRUE(textures[2].IsDecal);
}

TEST(LoadTexture, ErrorsNameTheFile) {
  test_support::ScratchFolder folder;
  const std::string text = folder.Write("a_T.png", "just some text");
  const std::vector<std::uint8_t> png = EncodePng(4, 4, PngKind::Rgba8);
  // The IEND chunk is the last 12 bytes of a PNG, so cutting 20 also takes 8 bytes of the chunk
  // before it. The signature is intact but the image data is not.
  const std::string damaged =
      folder.Write("b_T.png", std::vector<std::uint8_t>(png.begin(), png.end() - 20));
  const std::string missing = folder / "c_T.png";
  for (const std::string& path : {text, damaged, missing}) {
    try {
      TextureUtil::LoadTexture(path);
      // ADD_FAILURE lets the loop go on to the remaining paths, where FAIL would return.
      ADD_FAILURE() << path << " loaded";
    } catch (const platform::Exception& error) {
      EXPECT_TRUE(testing::NamesFile(error, path)) << error.Message();
    }
  }
}

}  // namespace
}  // namespace core
