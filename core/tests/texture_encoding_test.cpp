/*
 * Checks how TextureUtil turns bitmaps into indexed images with column runs, textures into records
 * with a mipmap chain, and lists of textures into lists of records with progress events. Bitmaps
 * are built from grey pixels and a greyscale palette, where an index equals its grey value and so
 * shows which pixel it came from. Larger results are compared with a plain walk over the pixels or
 * with the calls for a single image or texture. The events are shared by the whole process, so the
 * ProcessEvents fixture adds its handlers before a test and removes them afterwards.
 */
#include "core/texture_encoding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bitmap_fixtures.h"
#include "core/mipmaps.h"
#include "platform/errors.h"

namespace core {
namespace {

using platform::Color;
using platform::MakeArgb;

// Opaque grey v: with the greyscale palette its index is v, which names the pixel.
Color Grey(std::uint8_t v, std::uint8_t alpha = 255) { return MakeArgb(alpha, v, v, v); }

// Turns the runs into pairs, which can be compared with a literal list and are printed as numbers
// when a test fails.
std::vector<std::pair<int, int>> SpanRows(const std::vector<CMerlinPixelSpan>& spans) {
  std::vector<std::pair<int, int>> rows;
  for (const CMerlinPixelSpan& span : spans) rows.emplace_back(span.Start, span.End);
  return rows;
}

void ExpectSameImage(const CMerlinImage& actual, const CMerlinImage& expected) {
  EXPECT_EQ(actual.Width, expected.Width);
  EXPECT_EQ(actual.Height, expected.Height);
  EXPECT_EQ(actual.Pixels, expected.Pixels);
  // The assertion leaves this helper when the counts differ, so the loop cannot index past the
  // shorter list. The calling test goes on.
  ASSERT_EQ(actual.Spans.size(), expected.Spans.size());
  for (std::size_t x = 0; x < actual.Spans.size(); ++x)
    EXPECT_EQ(SpanRows(actual.Spans[x]), SpanRows(expected.Spans[x])) << "column " << x;
}

void ExpectSameTexture(const CMerlinTexture& actual, const CMerlinTexture& expected) {
  EXPECT_EQ(actual.Name, expected.Name);
  EXPECT_EQ(actual.IsDecal, expected.IsDecal);
  ASSERT_EQ(actual.Images.size(), expected.Images.size());
  for (std::size_t level = 0; level < actual.Images.size(); ++level)
    ExpectSameImage(actual.Images[level], expected.Images[level]);
}

TEST(CreateImage, SpansAndIndicesFollowTheColumnsFromTheTop) {
  // Transparent pixels carry the grey 7, and no opaque pixel does. A 7 among the indices would
  // mean that a transparent pixel was encoded.
  const Color t = MakeArgb(0, 7, 7, 7);
  // Columns: 0 fully opaque (row 1 with alpha 200, row 2 a colour that is no grey);
  // 1 opaque at rows 0, 1 and 3 (row 3 alpha 128, row 2 alpha 127); 2 opaque in its last
  // row only; 3 to 5 without opaque pixels.
  const auto bitmap = testing::MakeArgbBitmap(6, 4,
                                              {
                                                  Grey(1),
                                                  Grey(11),
                                                  Grey(99, 0),
                                                  t,
                                                  t,
                                                  t,
                                                  Grey(2, 200),
                                                  Grey(12),
                                                  t,
                                                  t,
                                                  t,
                                                  t,
                                                  MakeArgb(255, 10, 20, 30),
                                                  Grey(13, 127),
                                                  t,
                                                  t,
                                                  t,
                                                  t,
                                                  Grey(4),
                                                  Grey(14, 128),
                                                  Grey(24),
                                                  t,
                                                  t,
                                                  t,
                                              });
  PaletteColorLookup lookup(testing::GreyscalePalette());

  const CMerlinImage image = TextureUtil::CreateImage(*bitmap, lookup);

  EXPECT_EQ(image.Width, 6);
  EXPECT_EQ(image.Height, 4);
  // The indices go down column 0, then 1, then 2, with no gap or mark for skipped pixels: 1, 2,
  // 20, 4, then 11, 12, 14, then 24. The 20 is the answer for the colour (10, 20, 30).
  EXPECT_EQ(image.Pixels, (std::vector<std::uint8_t>{1, 2, 20, 4, 11, 12, 14, 24}));
  ASSERT_EQ(image.Spans.size(), 6u);
  EXPECT_EQ(SpanRows(image.Spans[0]), (std::vector<std::pair<int, int>>{{0, 3}}));
  // Alpha 127 in row 2 ends the first run and alpha 128 in row 3 starts a new one, so the limit
  // for opaque lies between the two.
  EXPECT_EQ(SpanRows(image.Spans[1]), (std::vector<std::pair<int, int>>{{0, 1}, {3, 3}}));
  // A run that reaches the last row has no transparent pixel below to end it and must still be
  // recorded.
  EXPECT_EQ(SpanRows(image.Spans[2]), (std::vector<std::pair<int, int>>{{3, 3}}));
  for (std::size_t x = 3; x < 6; ++x) EXPECT_TRUE(image.Spans[x].empty()) << "column " << x;
}

TEST(CreateImage, ALevelWithoutOpaquePixelsHasEmptySpanListsForEveryColumn) {
  const auto bitmap = testing::MakeFilledBitmap(4, 8, MakeArgb(127, 255, 255, 255));
  PaletteColorLookup lookup(testing::GreyscalePalette());

  const CMerlinImage image = TextureUtil::CreateImage(*bitmap, lookup);

  EXPECT_EQ(image.Width, 4);
  EXPECT_EQ(image.Height, 8);
  EXPECT_TRUE(image.Pixels.empty());
  // Four empty lists are expected, not an empty outer list: the file writer refuses an image whose
  // number of span lists differs from its width.
  ASSERT_EQ(image.Spans.size(), 4u);
  for (const auto& column : image.Spans) EXPECT_TRUE(column.empty());
}

TEST(CreateImage, WideLevelsKeepEveryColumnInOrder) {
  // Wider than the strips the columns are read in, with a last strip that is not full: runs,
  // indices and their order must come out as a walk down each column in turn gives them.
  constexpr int kWidth = 300, kHeight = 6;
  // The fixed seed keeps runs repeatable. The expected image is derived from the same pixels, so
  // it does not matter which draw ends up in which colour channel.
  std::mt19937 random(3);
  std::vector<Color> pixels;
  for (int i = 0; i < kWidth * kHeight; ++i) {
    // The values 126 to 129 lie on both sides of the limit at 128, so about half the pixels are
    // transparent and the columns break into many short runs.
    const auto alpha = static_cast<std::uint8_t>(126 + random() % 4);  // 126 and 127 transparent
    pixels.push_back(MakeArgb(alpha, static_cast<std::uint8_t>(random()),
                              static_cast<std::uint8_t>(random()),
                              static_cast<std::uint8_t>(random())));
  }
  PaletteColorLookup lookup(testing::GreyscalePalette());
  CMerlinImage expected{{}, std::vector<std::vector<CMerlinPixelSpan>>(kWidth), kWidth, kHeight};
  // The column loop is the outer one because indices and runs are stored column by column, while
  // the pixels lie row by row: column 2 of row 1 is pixel 302.
  for (int x = 0; x < kWidth; ++x)
    for (int y = 0; y < kHeight; ++y) {
      const Color c = pixels[static_cast<std::size_t>(y * kWidth + x)];
      if (platform::AlphaOf(c) < 128) continue;
      expected.Pixels.push_back(
          lookup.GetIndex(platform::RedOf(c), platform::GreenOf(c), platform::BlueOf(c)));
      auto& spans = expected.Spans[static_cast<std::size_t>(x)];
      // An opaque pixel directly below the last run extends it, and any other one opens a new run.
      // Opaque rows 0, 1 and 3 give the runs 0 to 1 and 3 to 3.
      if (!spans.empty() && spans.back().End == y - 1)
        spans.back().End = y;
      else
        spans.push_back({y, y});
    }

  ExpectSameImage(
      TextureUtil::CreateImage(*testing::MakeArgbBitmap(kWidth, kHeight, pixels), lookup),
      expected);
}

// Takes over the bitmap, so the caller's pointer is empty after moving it in.
Texture MakeTexture(std::string name, bool decal, std::unique_ptr<platform::Bitmap> bitmap) {
  Texture texture;
  texture.Name = std::move(name);
  texture.IsDecal = decal;
  texture.Bitmap = std::move(bitmap);
  return texture;
}

TEST(CreateTexture, EncodesEveryLevelOfTheChainAndLeavesTheTextureAsItWas) {
  std::vector<Color> pixels;
  // Every third pixel is transparent, so both the runs and the mipmap have to deal with a mix. The
  // index stays below 128 and fits the grey value.
  for (int i = 0; i < 16 * 8; ++i)
    pixels.push_back(i % 3 ? Grey(static_cast<std::uint8_t>(i)) : MakeArgb(0, 1, 2, 3));
  const Texture texture = MakeTexture("WALL", true, testing::MakeArgbBitmap(16, 8, pixels));
  PaletteColorLookup lookup(testing::GreyscalePalette());

  const CMerlinTexture record = TextureUtil::CreateTexture(texture, lookup);

  EXPECT_EQ(record.Name, "WALL");
  EXPECT_TRUE(record.IsDecal);
  // A 16 x 8 texture has the levels 16 x 8 and 8 x 4; a further level of 4 x 2 is not made.
  ASSERT_EQ(record.Images.size(), 2u);
  ExpectSameImage(record.Images[0], TextureUtil::CreateImage(*texture.Bitmap, lookup));
  // Level 1 must equal the mipmap of the original bitmap when that is encoded on its own with the
  // same lookup.
  ExpectSameImage(record.Images[1],
                  TextureUtil::CreateImage(*TextureUtil::CreateMipMap(*texture.Bitmap), lookup));
  EXPECT_EQ(record.Images[1].Width, 8);
  EXPECT_EQ(record.Images[1].Height, 4);
  // The texture is const, but its bitmap is reached through a pointer, so the pixels are compared
  // to show that building the chain did not change them.
  EXPECT_EQ(testing::ReadPixels(*texture.Bitmap), pixels);
}

TEST(CreateTexture, ATextureWithoutBitmapIsRefused) {
  PaletteColorLookup lookup(testing::GreyscalePalette());
  EXPECT_THROW(TextureUtil::CreateTexture(Texture{"EMPTY", nullptr, false}, lookup),
               platform::ArgumentNullException);
}

// Records the events of TextureUtil as lines of text in log_, in the order in which they arrive,
// so that one comparison checks number, order and content.
class ProcessEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    texturesToken_ = TextureUtil::ProcessTextures.Add(
        [this](const void* sender, const ProcessTexturesEventArgs& args) {
          EXPECT_EQ(sender, nullptr);
          log_.push_back("textures " + std::to_string(args.Count));
        });
    textureToken_ = TextureUtil::ProcessTexture.Add(
        [this](const void* sender, const ProcessTextureEventArgs& args) {
          EXPECT_EQ(sender, nullptr);
          log_.push_back(args.Name + " " + std::to_string(args.Index) + "/" +
                         std::to_string(args.Count));
          // Lets a test look at the state at the very moment of the report. It is empty unless the
          // test sets it, and calling an empty std::function would throw.
          if (onTexture_) onTexture_(args);
        });
  }
  void TearDown() override {
    // The events outlive the fixture and the handlers capture this, so a handler left behind would
    // write into a destroyed object during a later test.
    TextureUtil::ProcessTextures.Remove(texturesToken_);
    TextureUtil::ProcessTexture.Remove(textureToken_);
  }

  std::vector<std::string> log_;
  std::function<void(const ProcessTextureEventArgs&)> onTexture_;

 private:
  Event<ProcessTexturesEventArgs>::Token texturesToken_ = 0;
  Event<ProcessTextureEventArgs>::Token textureToken_ = 0;
};

TEST_F(ProcessEvents, AnEmptyListStillReportsItsCountOfZero) {
  PaletteColorLookup lookup(testing::GreyscalePalette());
  EXPECT_TRUE(TextureUtil::CreateTextures({}, lookup).empty());
  // The report of the count comes even for an empty list, and no report for a texture follows it.
  EXPECT_EQ(log_, std::vector<std::string>{"textures 0"});
}

// Texture i holds one colour that is no palette entry: its answer is cached once the
// texture has been converted, and not before.
Color MarkerOf(int i) { return MakeArgb(255, static_cast<std::uint8_t>(100 + i), 0, 0); }

std::vector<Texture> ThreeTextures() {
  std::vector<Texture> textures;
  // The sizes give different chains: 8 x 8 has a second level of 4 x 4, while 4 x 4 and 16 x 4
  // have one level, as the next would be only 2 pixels high.
  textures.push_back(MakeTexture("FIRST", false, testing::MakeFilledBitmap(8, 8, MarkerOf(0))));
  textures.push_back(MakeTexture("SECOND", true, testing::MakeFilledBitmap(4, 4, MarkerOf(1))));
  textures.push_back(MakeTexture("THIRD", false, testing::MakeFilledBitmap(16, 4, MarkerOf(2))));
  return textures;
}

TEST_F(ProcessEvents, OneReportPerCallThenOneBeforeEachTexture) {
  const std::vector<Texture> textures = ThreeTextures();
  PaletteColorLookup lookup(testing::GreyscalePalette());
  onTexture_ = [&](const ProcessTextureEventArgs& args) {
    for (int i = 0; i < 3; ++i) {
      const Color marker = MarkerOf(i);
      // When "SECOND" is reported its index is 1, so the marker of texture 0 must be cached and
      // those of textures 1 and 2 must not. This shows that the report comes before the work on
      // its texture and after the work on the previous one.
      EXPECT_EQ(lookup.HasCachedAnswer(platform::RedOf(marker), 0, 0), i < args.Index)
          << "texture " << i << " when " << args.Name << " is reported";
    }
  };

  const std::vector<CMerlinTexture> records = TextureUtil::CreateTextures(textures, lookup);

  EXPECT_EQ(log_, (std::vector<std::string>{"textures 3", "FIRST 0/3", "SECOND 1/3", "THIRD 2/3"}));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].Name, "FIRST");
  EXPECT_FALSE(records[0].IsDecal);
  EXPECT_EQ(records[1].Name, "SECOND");
  EXPECT_TRUE(records[1].IsDecal);
  EXPECT_EQ(records[2].Name, "THIRD");
  EXPECT_EQ(records[0].Images.size(), 2u);
  EXPECT_EQ(records[1].Images.size(), 1u);
  EXPECT_EQ(records[2].Images.size(), 1u);
}

// Uses no fixture, so this test adds no handlers, and raising the events without them must not
// disturb the conversion.
TEST(CreateTextures, TheResultIsTheSameWithoutHandlers) {
  const std::vector<Texture> textures = ThreeTextures();
  PaletteColorLookup lookup(testing::GreyscalePalette());
  const std::vector<CMerlinTexture> records = TextureUtil::CreateTextures(textures, lookup);
  ASSERT_EQ(records.size(), textures.size());
  for (std::size_t i = 0; i < textures.size(); ++i)
    ExpectSameTexture(records[i], TextureUtil::CreateTexture(textures[i], lookup));
}

}  // namespace
}  // namespace core
