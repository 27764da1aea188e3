#include "quantizer/palette_only.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "quantizer/blue_noise.h"
#include "quantizer/gilbert_curve.h"
#include "quantizer/pnn_quantizer.h"
#include "quantizer/tests/counting_quantizer.h"
#include "quantizer/tests/recording_ditherable.h"
#include "quantizer/tests/test_bitmaps.h"

namespace quantizer {
namespace {

using platform::Bitmap;
using platform::Color;
using platform::PixelFormat;
using testing::CountingQuantizer;
using testing::LookUp;
using testing::RecordingDitherable;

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
BothPalettes QuantizeBothWays(const Bitmap& source, PixelFormat format, int maxColors, bool dither,
                              Quantizer& paletteQuantizer) {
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

   protected:
    bool MatchingIsOwn() const override { return false; }
  };
  EntryOne quantizer;
  const BothPalettes both = QuantizeBothWays(
      *GrainyImage(32, Ramp, true), platform::PixelFormat8bppIndexed, 256, false, quantizer);
  EXPECT_EQ(both.ofPaletteOnly, both.ofImage);
  EXPECT_EQ(both.ofPaletteOnly[1], quantizer.TransparentColor);
  EXPECT_EQ(quantizer.LastPaletteRoute, PaletteOnlyRoute::kWholeDither);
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
      for (int x = 0; x < 16; ++x) lock.Row(y)[x] = static_cast<std::uint8_t>(Mix(y * 16 + x) % 40);
  }
  source->SetPropertyItem(
      {platform::PropertyTagIndexTransparent, platform::PropertyTagTypeByte, {2}});
  PnnQuantizer quantizer;
  const BothPalettes both =
      QuantizeBothWays(*source, platform::PixelFormat8bppIndexed, 256, false, quantizer);
  EXPECT_EQ(both.ofPaletteOnly, both.ofImage);
  EXPECT_GE(quantizer.TransparentPixelIndex, 0);
}

// Answers a colour with an entry chosen by the position that asked for it first, as the
// quantizer's matching remembers its first answer.
std::function<std::uint16_t(std::uint32_t, std::int32_t)> FirstAnswerMemo() {
  auto firstAnswers = std::make_shared<std::map<std::uint32_t, std::uint16_t>>();
  return [firstAnswers](std::uint32_t pixel, std::int32_t position) {
    return firstAnswers->try_emplace(pixel, static_cast<std::uint16_t>(position % 3)).first->second;
  };
}

TEST(BlueNoiseIndexAtTest, MatchesThePassWhereEarlierPixelsFixedTheAnswer) {
  // Pixels repeating every 64 columns and rows meet the same noise, so many share a moved
  // colour, and the first of them decides the answer of all.
  const int width = 70;
  const int height = 67;
  const std::vector<Color> palette = {0xFF000000, 0xFF808080, 0xFFFFFFFF};
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint16_t> start;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      pixels.push_back((x % 64 + y % 64) % 5 == 0 ? 0xFF406080u : 0xFF20A0C0u);
      start.push_back(static_cast<std::uint16_t>((x % 64) % 2));
    }
  RecordingDitherable whole(FirstAnswerMemo());
  std::vector<std::uint16_t> mapped = start;
  BlueNoise::Dither(width, height, pixels, palette, whole, mapped, 1.0f);

  for (std::int64_t position : {std::int64_t{0}, std::int64_t{64}, std::int64_t{width * 64 + 3},
                                std::int64_t{width * height - 1}, std::int64_t{width * 66 + 64}}) {
    RecordingDitherable single(FirstAnswerMemo());
    EXPECT_EQ(BlueNoiseIndexAt(width, height, pixels, palette, single, start, 1.0f, position),
              mapped[static_cast<std::size_t>(position)])
        << position;
    // Only the pixels sharing the target's moved colour are asked.
    for (const LookUp& lookUp : single.lookUps)
      EXPECT_EQ(lookUp.pixel, single.lookUps.back().pixel);
  }
}

TEST(BlueNoiseIndexAtTest, PositionOutsideTheImageIsAnIndexError) {
  RecordingDitherable ditherable;
  const std::vector<std::uint32_t> pixels(4, 0);
  const std::vector<std::uint16_t> indices(4, 0);
  for (std::int64_t position : {std::int64_t{-1}, std::int64_t{4}})
    EXPECT_THROW(
        BlueNoiseIndexAt(2, 2, pixels, std::vector<Color>{0}, ditherable, indices, 1.0f, position),
        platform::IndexOutOfRangeException);
}

TEST(CorrectedColorsOfTest, HoldsEveryColourTheCurveLooksUp) {
  // Extreme answers leave errors of up to 255, which the queue compresses; the walk's corrected
  // colours must stay inside the reach of their source pixel for both queue lengths.
  const int width = 61;
  const int height = 47;
  std::vector<std::uint32_t> pixels;
  for (int i = 0; i < width * height; ++i) {
    const std::uint32_t noise = Mix(static_cast<std::uint32_t>(i));
    // Mostly the ends of each channel, where clamping and the largest errors meet.
    pixels.push_back(noise % 3 == 0 ? noise : (noise & 0x80808080u) * 0xFF / 0x80 & 0xFFFFFFFFu);
  }
  const std::vector<Color> palette = {0x00000000, 0xFFFFFFFF, 0xFF000000,
                                      0x00FFFFFF, 0x80FF00FF, 0xFF00FF00};
  for (const double weight : {1.0, 0.001}) {
    SCOPED_TRACE(weight);
    RecordingDitherable ditherable([](std::uint32_t pixel, std::int32_t position) {
      return static_cast<std::uint16_t>(Mix(pixel ^ static_cast<std::uint32_t>(position)) % 6);
    });
    GilbertCurve::Dither(width, height, pixels, palette, ditherable, weight);
    const std::vector<float> weights = GilbertCurve::QueueWeights(weight);
    ASSERT_EQ(ditherable.lookUps.size(), pixels.size());
    for (const LookUp& lookUp : ditherable.lookUps) {
      const ReachableColors reach =
          CorrectedColorsOf(pixels[static_cast<std::size_t>(lookUp.position)], weights);
      const int components[] = {platform::AlphaOf(lookUp.pixel), platform::RedOf(lookUp.pixel),
                                platform::GreenOf(lookUp.pixel), platform::BlueOf(lookUp.pixel)};
      for (std::size_t j = 0; j < 4; ++j) {
        ASSERT_GE(components[j], reach.low[j]) << lookUp.position << " component " << j;
        ASSERT_LE(components[j], reach.high[j]) << lookUp.position << " component " << j;
      }
    }
  }
}

TEST(CorrectedColorsOfTest, ReachesTheQueueLengthAroundTheSourceClamped) {
  // Within the queue length less one, widened by one below for the rounding of the sums.
  struct Case {
    double weight;
    Color pixel;
    ReachableColors expected;
  };
  const Case cases[] = {
      {1.0, 0x00000000, {{0, 0, 0, 0}, {8, 8, 8, 8}}},
      {1.0, 0x00FF7F10, {{0, 246, 118, 7}, {8, 255, 135, 24}}},
      {0.001, 0x00000000, {{0, 0, 0, 0}, {24, 24, 24, 24}}},
      {0.001, 0xFF80FF05, {{230, 103, 230, 0}, {255, 152, 255, 29}}},
  };
  for (const Case& c : cases) {
    const ReachableColors reach = CorrectedColorsOf(c.pixel, GilbertCurve::QueueWeights(c.weight));
    EXPECT_EQ(reach.low, c.expected.low) << std::hex << c.pixel;
    EXPECT_EQ(reach.high, c.expected.high) << std::hex << c.pixel;
  }
}

// One random image for the shortcut: its size, colours, holes and semi-transparent pixels drawn
// from seed, so that together the images reach every way of finding the transparent entry.
struct RandomImage {
  std::unique_ptr<Bitmap> bitmap;
  int maxColors;
  bool dither;
  std::uint8_t alphaThreshold;
};

// The images of a family share what the rarer ways of finding the entry need.
enum class Family {
  // Anything.
  kAny,
  // Few holes and the last at the first pixel of the curve: their colour bin merges into others,
  // so that no entry need be the transparent colour and the hole's blue-noise answer can hang on
  // the weights of whichever position looks its colour up first.
  kRareHolesFirst,
  // The last hole black, where the blue-noise pass pushes it away from its entry, with colours
  // that are not transparent in its reach (a low threshold) and no semi-transparency to keep
  // them from opaque entries: whichever entry the curve gives it, it is looked up as
  // transparent.
  kBlackHolePushedAway,
};

RandomImage MakeRandomImage(std::uint32_t seed, Family family) {
  const bool rareHolesFirst = family == Family::kRareHolesFirst;
  const bool pushedAway = family == Family::kBlackHolePushedAway;
  std::uint32_t draws = seed * 7919u;
  const auto draw = [&](std::uint32_t n) { return Mix(draws++) % n; };
  // A lower or higher threshold than the usual 15 brings colours that are not transparent into
  // reach of the last hole; at 23 only those of alpha 24, from the long queue, which the search
  // takes on only for images of more pixels than the reach has colours.
  const std::uint8_t alphaThreshold =
      pushedAway ? 4 : std::array<std::uint8_t, 5>{15, 15, 4, 23, 30}[draw(5)];
  const int side = alphaThreshold == 23 ? 128
                   : pushedAway         ? 60 + static_cast<int>(draw(3)) * 20
                                        : 20 + static_cast<int>(draw(5)) * 20;
  const int count = side * side;
  // Few colours (a handful of bins) or colours everywhere (far more bins than colours, which
  // makes the two weight sets differ and, for few colours asked, lengthens the queue).
  const bool manyBins = rareHolesFirst || draw(4) != 0;
  // None, a few, or enough semi-transparent pixels to lengthen the queue.
  const std::uint32_t semiEvery = pushedAway ? 0 : std::array<std::uint32_t, 3>{0, 40, 6}[draw(3)];
  // No hole, many, few, or so few that their colour bin is merged into others.
  const std::uint32_t holeEvery = rareHolesFirst ? 1000
                                  : pushedAway
                                      ? 50
                                      : std::array<std::uint32_t, 4>{0, 5, 50, 1000}[draw(4)];
  std::vector<Color> base;
  for (std::uint32_t i = 0; i < 6; ++i) base.push_back(Mix(seed * 31u + i));
  std::vector<Color> colors;
  for (int i = 0; i < count; ++i) {
    const std::uint32_t noise = Mix(seed * 104729u + static_cast<std::uint32_t>(i));
    // Some near black, which makes entries near the black of the packer's holes.
    const Color c = noise % 16 == 3 ? (noise >> 8 & 0x030303u)
                    : manyBins      ? noise
                                    : (base[noise % base.size()] ^ (noise >> 8 & 0x030303u));
    std::uint8_t alpha = 255;
    if (semiEvery != 0 && noise % semiEvery == 1)
      alpha = static_cast<std::uint8_t>(20 + noise % 200);
    if (holeEvery != 0 && noise % holeEvery == 2) alpha = 0;
    colors.push_back((c & 0x00FFFFFFu) | static_cast<Color>(alpha) << 24);
  }
  if (holeEvery != 0) {
    // The last hole: at the first pixel that the curve visits, early, in the middle or last; its
    // own colour black (as the packer's unfilled square), a corner apart from the image's
    // colours, or one of them.
    // The last pixel that the blue-noise pass pushes away from its entry.
    int awayFromEntry = count - 1;
    while (BlueNoise::NoiseAmount(awayFromEntry % side, awayFromEntry / side, 1.0f) <= 0)
      --awayFromEntry;
    const int last = rareHolesFirst ? 0
                     : pushedAway   ? awayFromEntry
                                    : std::array<int, 5>{0, count / 9, count / 2, count - 1,
                                                         awayFromEntry}[draw(5)];
    for (int i = last; i < count; ++i)
      if (platform::AlphaOf(colors[static_cast<std::size_t>(i)]) == 0)
        colors[static_cast<std::size_t>(i)] |= 0xFF000000u;
    colors[static_cast<std::size_t>(last)] =
        pushedAway ? 0x00000000
                   : std::array<Color, 3>{0x00000000, 0x00FF00FF, base[0] & 0x00FFFFFFu}[draw(3)];
  }
  const int maxColors = std::array<int, 4>{256, 48, 40, 24}[draw(4)];
  return {testing::MakeArgbBitmap(side, side, colors), maxColors, draw(8) == 0, alphaThreshold};
}

TEST(PaletteOnlyRouteTest, EveryRouteGivesThePaletteOfTheQuantizedImage) {
  // The routes reached, with the queue length the mapping used.
  std::set<std::pair<PaletteOnlyRoute, std::size_t>> reached;
  const auto quantizeBothWays = [&](const RandomImage& image) {
    PnnQuantizer imageQuantizer;
    PnnQuantizer paletteQuantizer;
    imageQuantizer.AlphaThreshold = paletteQuantizer.AlphaThreshold = image.alphaThreshold;
    ::testing::internal::CaptureStdout();
    const std::vector<Color> ofImage =
        imageQuantizer
            .QuantizeImage(*image.bitmap, platform::PixelFormat8bppIndexed, image.maxColors,
                           image.dither)
            ->Palette();
    const std::vector<Color> ofPaletteOnly = paletteQuantizer.QuantizePalette(
        *image.bitmap, platform::PixelFormat8bppIndexed, image.maxColors, image.dither);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(ofPaletteOnly, ofImage);
    const PaletteOnlyRoute route = paletteQuantizer.LastPaletteRoute;
    // Only the routes that map anything have a queue.
    const std::size_t queue = route == PaletteOnlyRoute::kNothingMapped
                                  ? 0
                                  : GilbertCurve::QueueWeights(paletteQuantizer.Proportion).size();
    reached.emplace(route, queue);
  };
  const std::pair<Family, std::uint32_t> families[] = {
      {Family::kAny, 100}, {Family::kRareHolesFirst, 60}, {Family::kBlackHolePushedAway, 30}};
  for (const auto& [family, seeds] : families)
    for (std::uint32_t seed = 0; seed < seeds; ++seed) {
      SCOPED_TRACE(::testing::Message()
                   << "family " << static_cast<int>(family) << ", seed " << seed);
      quantizeBothWays(MakeRandomImage(seed, family));
    }

  const auto reachedWithAnyQueue = [&](PaletteOnlyRoute route) {
    return std::any_of(reached.begin(), reached.end(),
                       [&](const auto& each) { return each.first == route; });
  };
  EXPECT_TRUE(reached.contains({PaletteOnlyRoute::kNothingMapped, 0}));
  // The reach of the hole follows the queue's length: both lengths for each route that skips
  // the walk.
  for (const PaletteOnlyRoute route :
       {PaletteOnlyRoute::kTransparentReach, PaletteOnlyRoute::kSearchedReach})
    for (const std::size_t queue : {9u, 25u})
      EXPECT_TRUE(reached.contains({route, queue}))
          << "route " << static_cast<int>(route) << ", queue " << queue;
  EXPECT_TRUE(reachedWithAnyQueue(PaletteOnlyRoute::kSeveralCurveEntries));
  EXPECT_TRUE(reachedWithAnyQueue(PaletteOnlyRoute::kWalkToPixel));
  EXPECT_TRUE(reachedWithAnyQueue(PaletteOnlyRoute::kWholeWalk));
}

}  // namespace
}  // namespace quantizer
