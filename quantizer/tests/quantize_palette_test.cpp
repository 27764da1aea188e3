#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quantizer/pnn_quantizer.h"
#include "quantizer/tests/counting_quantizer.h"
#include "quantizer/tests/test_bitmaps.h"

namespace quantizer {
namespace {

using platform::Bitmap;
using platform::Color;
using platform::PixelFormat;
using testing::CountingQuantizer;

// Deterministic noise for test images.
std::uint32_t Mix(std::uint32_t i) {
  std::uint64_t z = (i + 1) * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::uint32_t>(z ^ (z >> 31));
}

// A width x width image of grainy colours: every pixel's colour from colorOf(i), and a band of
// holes of one colour in the middle rows, so that many pixels of the blue-noise pass share the
// colour that the last hole is looked up as.
std::unique_ptr<Bitmap> GrainyImage(int width, const std::function<Color(std::uint32_t)>& colorOf,
                                    bool withHoles) {
  std::vector<Color> colors;
  for (int i = 0; i < width * width; ++i) {
    const int row = i / width;
    const bool hole = withHoles && row > width / 3 && row < width / 2 && Mix(i) % 3 != 0;
    colors.push_back(hole ? 0x00102030u : colorOf(static_cast<std::uint32_t>(i)));
  }
  return testing::MakeArgbBitmap(width, width, colors);
}

// Few distinct colours: smooth red and green ramps with a little noise, some semi-transparent.
Color Ramp(std::uint32_t i) {
  const auto r = static_cast<std::uint8_t>((i * 7 + Mix(i) % 24) & 0xFF);
  const auto g = static_cast<std::uint8_t>((i / 96 * 5) & 0xFF);
  const std::uint8_t a = Mix(i) % 11 == 0 ? 150 : 255;
  return platform::MakeArgb(a, r, g, 90);
}

// Colours all over the cube: far more occupied bins than colours, which switches the
// clustering's weights and so makes the matching's answers depend on where a colour is first met.
Color Everywhere(std::uint32_t i) { return Mix(i) | 0xFF000000u; }

// The palettes that QuantizeImage and QuantizePalette give for the same arguments, each from
// a quantizer of its own.
struct BothPalettes {
  std::vector<Color> ofImage;
  std::vector<Color> ofPaletteOnly;
};
template <typename Quantizer>
BothPalettes QuantizeBothWays(const Bitmap& source, PixelFormat format, int maxColors,
                              bool dither, Quantizer& paletteQuantizer) {
  Quantizer imageQuantizer;
  ::testing::internal::CaptureStdout();
  BothPalettes both;
  both.ofImage = imageQuantizer.QuantizeImage(source, format, maxColors, dither)->Palette();
  both.ofPaletteOnly = paletteQuantizer.QuantizePalette(source, format, maxColors, dither);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(paletteQuantizer.TransparentPixelIndex, imageQuantizer.TransparentPixelIndex);
  return both;
}

struct Case {
  std::string name;
  std::function<std::unique_ptr<Bitmap>()> image;
  PixelFormat format;
  int maxColors;
  bool dither;
};

TEST(QuantizePaletteTest, GivesThePaletteOfTheQuantizedImage) {
  const auto grainy = [] { return GrainyImage(96, Ramp, true); };
  const auto rich = [] { return GrainyImage(128, Everywhere, true); };
  const Case cases[] = {
      {"256 colours, blue noise", grainy, platform::PixelFormat8bppIndexed, 256, false},
      {"256 colours, dithering", grainy, platform::PixelFormat8bppIndexed, 256, true},
      {"rich colours, blue noise", rich, platform::PixelFormat8bppIndexed, 256, false},
      {"16 colours, per-key decisions", grainy, platform::PixelFormat4bppIndexed, 16, false},
      {"2 colours", grainy, platform::PixelFormat1bppIndexed, 2, false},
      {"requested format too small", rich, platform::PixelFormat4bppIndexed, 64, false},
      {"more than 256 colours", rich, platform::PixelFormat16bppRGB565, 300, false},
      {"no hole", [] { return GrainyImage(64, Ramp, false); }, platform::PixelFormat8bppIndexed,
       256, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PnnQuantizer quantizer;
    const BothPalettes both =
        QuantizeBothWays(*c.image(), c.format, c.maxColors, c.dither, quantizer);
    EXPECT_EQ(both.ofPaletteOnly, both.ofImage);
  }
}

TEST(QuantizePaletteTest, SubclassesGetThePaletteOfTheirOwnMatching) {
  // A subclass that answers every look-up itself: the palette follows its answers, so it cannot
  // take the shortcut that foresees the quantizer's own matching.
  class EntryOne : public PnnQuantizer {
   public:
    std::uint16_t DitherColorIndex(std::span<const Color>, std::uint32_t, std::int32_t) override {
      return 1;
    }
  };
  EntryOne quantizer;
  const BothPalettes both = QuantizeBothWays(*GrainyImage(32, Ramp, true),
                                             platform::PixelFormat8bppIndexed, 256, false, quantizer);
  EXPECT_EQ(both.ofPaletteOnly, both.ofImage);
  EXPECT_EQ(both.ofPaletteOnly[1], quantizer.TransparentColor);
}

TEST(QuantizePaletteTest, WithoutAHoleNoPixelIsLookedUp) {
  CountingQuantizer quantizer;
  ::testing::internal::CaptureStdout();
  quantizer.QuantizePalette(*GrainyImage(64, Ramp, false), platform::PixelFormat8bppIndexed, 256,
                            false);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(quantizer.TransparentPixelIndex, -1);
  EXPECT_EQ(quantizer.lookUps, 0);
}

TEST(QuantizePaletteTest, ReadsIndexedSourcesThroughTheirPalette) {
  // An indexed source whose transparent-index item names entry 2: pixels of that colour are holes.
  auto source = std::make_unique<Bitmap>(16, 16, platform::PixelFormat8bppIndexed);
  {
    platform::BitmapLock lock =
        source->LockBits(platform::ImageLockMode::WriteOnly, platform::PixelFormat8bppIndexed);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        lock.Scan0()[y * lock.Stride() + x] = static_cast<std::uint8_t>(Mix(y * 16 + x) % 40);
  }
  source->SetPropertyItem(
      {platform::PropertyTagIndexTransparent, platform::PropertyTagTypeByte, {2}});
  PnnQuantizer quantizer;
  const BothPalettes both =
      QuantizeBothWays(*source, platform::PixelFormat8bppIndexed, 256, false, quantizer);
  EXPECT_EQ(both.ofPaletteOnly, both.ofImage);
  EXPECT_GE(quantizer.TransparentPixelIndex, 0);
}

}  // namespace
}  // namespace quantizer
