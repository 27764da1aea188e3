// Reports how many colour bins the palette clustering of a texture folder occupies (its
// textures selected, checked and loaded as kestrin does), with the shares of fully transparent and
// semi-transparent pixels that decide the key layout: the numbers by which the benchmark folders
// are tuned.
//
//   count_colour_bins <folder>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/texture_loading.h"
#include "core/texture_selection.h"
#include "palette-generator/square_image.h"
#include "platform/errors.h"
#include "platform/imaging.h"
#include "quantizer/bitmap_utilities.h"

namespace {

constexpr std::uint8_t kAlphaThreshold = 15;

struct BinReport {
  std::size_t pixels = 0;
  int side = 0;
  int semiTransparent = 0;
  std::size_t nearlyTransparent = 0;  // alpha at or below the threshold, counted as one colour
  bool hasTransparent = false;
  std::size_t occupiedBins = 0;
  std::size_t semiTransparentBins = 0;  // of those, the bins holding semi-transparent pixels
};

// Bins the square image's pixels as the clustering does, with 256 colours requested.
BinReport CountBins(const platform::Bitmap& square) {
  BinReport report;
  report.side = square.Width();
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(square.Width()) * square.Height());
  report.pixels = pixels.size();
  platform::Color transparentColor = 0x00FFFFFF;
  int transparentIndex = -1;
  quantizer::BitmapUtilities::GrabPixels(square, pixels, report.semiTransparent, transparentColor,
                                         transparentIndex, kAlphaThreshold, 256);
  report.hasTransparent = transparentIndex >= 0;
  std::bitset<quantizer::BitmapUtilities::ColorKeyCount> occupied, semiTransparent;
  for (std::uint32_t pixel : pixels) {
    const std::uint32_t alpha = pixel >> 24;
    const bool nearlyTransparent = alpha <= kAlphaThreshold;
    report.nearlyTransparent += nearlyTransparent;
    const auto key = static_cast<std::size_t>(quantizer::BitmapUtilities::GetARGBIndex(
        nearlyTransparent ? transparentColor : pixel, report.semiTransparent > 0,
        report.hasTransparent));
    occupied.set(key);
    if (!nearlyTransparent && alpha < quantizer::BitmapUtilities::OpaqueAlpha)
      semiTransparent.set(key);
  }
  report.occupiedBins = occupied.count();
  report.semiTransparentBins = semiTransparent.count();
  return report;
}

const char* KeyLayout(const BinReport& report) {
  if (report.semiTransparent > 0) return "ARGB4444";
  return report.hasTransparent ? "ARGB1555" : "RGB565";
}

void Run(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: count_colour_bins <folder>\n", stderr);
    std::exit(2);
  }
  const std::vector<core::Texture> textures =
      core::TextureUtil::LoadTextures(core::TextureUtil::FindTextureFiles(argv[1]));
  if (textures.empty())
    throw platform::ArgumentException(std::string("The folder \"") + argv[1] +
                                      "\" holds no texture file.");
  std::vector<const platform::Bitmap*> views;
  for (const core::Texture& texture : textures) views.push_back(texture.Bitmap.get());
  const BinReport report = CountBins(*palette_generator::BuildSquareImage(views));
  const double pixels = static_cast<double>(report.pixels);
  std::printf("textures: %zu\nsquare image: %d x %d\n", textures.size(), report.side, report.side);
  std::printf("semi-transparent share: %.4f\n", report.semiTransparent / pixels);
  std::printf("alpha at most %d share: %.4f\n", kAlphaThreshold, report.nearlyTransparent / pixels);
  std::printf("key layout: %s\noccupied bins: %zu (%zu of them semi-transparent)\n",
              KeyLayout(report), report.occupiedBins, report.semiTransparentBins);
}

}  // namespace

int main(int argc, char** argv) {
  return platform::RunProgram([&] { Run(argc, argv); });
}
