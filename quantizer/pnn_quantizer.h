// The colour quantizer: reduces one 32-bit image to an indexed image of at most the requested
// number of colours by pairwise-nearest-neighbour clustering, then maps every pixel along a
// Gilbert curve with error diffusion and, without dithering, once more with blue noise.
//
// This header holds the state that every stage shares and the quantizer's named operations.
// Each stage lives in files of its own, with its helpers:
// - front end (QuantizeImage, QuantizePalette, Dither): quantizer.cpp;
// - reading the source and writing the result: source_pixels.h, bitmap_utilities.h;
// - clustering (GetQuanFn, Pnnquan, Find_nn): clustering.cpp, its bins in clustering.h;
// - matching (NearestColorIndex, ClosestColorIndex, DitherColorIndex): matching.cpp, with the
//   answers other stages foresee in matching.h and the full search in palette_search.h;
// - mapping passes: mapping.h, then gilbert_curve.h and blue_noise.h;
// - the palette without the image: palette_only.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/imaging.h"
#include "quantizer/ditherable.h"
#include "quantizer/match_cache.h"
#include "quantizer/palette_only.h"
#include "quantizer/palette_search.h"

namespace quantizer {

class PnnQuantizer : public Ditherable {
 public:
  // The RGB-to-YUV matrix of ITU-R BT.601: the luma row, then the U and V rows. Single precision
  // on purpose: where an entry is used as a double it is the widened float (0.587f is
  // 0.5870000123977661), and the palettes depend on that.
  static constexpr std::array<std::array<float, 3>, 3> YuvCoefficients = {{
      {0.299f, 0.587f, 0.114f},
      {-0.14713f, -0.28886f, 0.436f},
      {0.615f, -0.51499f, -0.10001f},
  }};

  // One occupied colour bin of the clustering (clustering.h).
  struct Pnnbin;
  // Turns a bin's pixel count into its merge weight; the four functions handed out are fixed.
  using QuanFn = float (*)(float);

  PnnQuantizer() = default;

  // Quantizes source into a new bitmap of the same size holding at most maxColors colours (at
  // least 2): an indexed bitmap with its palette for up to 256 colours, else 16 or 32 bits per
  // pixel. The requested format stands when it can hold maxColors colours; otherwise the
  // smallest that fits is chosen.
  std::unique_ptr<platform::Bitmap> QuantizeImage(const platform::Bitmap& source,
                                                  platform::PixelFormat pixelFormat, int maxColors,
                                                  bool dither);

  // The palette of the bitmap that QuantizeImage returns for the same arguments, without making
  // the bitmap: of the mapping only what can decide the palette's transparent entry is done,
  // often no walk at all (palette_only.cpp), and without a fully transparent pixel no pixel is
  // mapped. For callers that want the colours and not the image.
  std::vector<platform::Color> QuantizePalette(const platform::Bitmap& source,
                                               platform::PixelFormat pixelFormat, int maxColors,
                                               bool dither);

  // True when the format can hold count colours: 2 to the bits per pixel is at least count.
  static bool IsValidFormat(platform::PixelFormat pixelFormat, int count);

  // The 16-bit colour key of a value in the layout of the current image: ARGB4444 when it has
  // semi-transparent pixels, else ARGB1555 when it has a fully transparent pixel, else RGB565.
  std::int32_t GetColorIndex(std::uint32_t argb) const final;

  // The overridable operations, in their fixed order.

  // The weighting function for a requested count: rate > 0 square roots (truncated below 64
  // colours), rate < 0 truncated cube roots, rate 0 the counts themselves.
  virtual QuanFn GetQuanFn(int count, std::int16_t rate);
  // Reduces the colours of pixels (at least one) to at most count entries of palette, which holds
  // exactly count entries on entry. With fewer occupied colour bins than count, palette is
  // replaced by a shorter one, count lowered to its length and "Maximum number of colors: "
  // printed with it. Sets Proportion, and all four weights to 1.0 for far more bins than colours.
  virtual void Pnnquan(std::span<const std::uint32_t> pixels, std::vector<platform::Color>& palette,
                       int& count);

  // Palette indices returned by the three matching operations lie below the palette's length
  // (0 for an empty palette).

  // Full weighted search over alpha, red, green and blue; ties go to the highest index.
  virtual std::uint16_t NearestColorIndex(std::span<const platform::Color> palette,
                                          std::uint32_t pixel, std::int32_t position);
  // Two-candidate search, alternating between near-equal candidates by the position's parity;
  // transparent pixels and far results go to NearestColorIndex.
  virtual std::uint16_t ClosestColorIndex(std::span<const platform::Color> palette,
                                          std::uint32_t pixel, std::int32_t position);
  // NearestColorIndex while dithering, else ClosestColorIndex.
  std::uint16_t DitherColorIndex(std::span<const platform::Color> palette, std::uint32_t pixel,
                                 std::int32_t position) override;
  // Maps every pixel to the palette: the Gilbert-curve pass, then without dithering the
  // blue-noise pass. Returns one index per pixel; above 256 colours the colour keys of the chosen
  // colours, which the blue-noise pass cannot revise, so it is left out there.
  virtual std::vector<std::uint16_t> Dither(std::span<const std::uint32_t> pixels,
                                            std::span<const platform::Color> palette,
                                            int semiTransparentCount, int width, int height,
                                            bool dither);

  virtual ~PnnQuantizer() = default;

  // Finds the cheapest merge partner of the bin at position among the live bins after it in the
  // list, storing it in the bin's Nearest and the cost in its Error (infinity when none follows).
  void Find_nn(std::span<Pnnbin> bins, int position) const;

  // The two-candidate search's decisions and the full search's answers, per pixel value met:
  // ClosestCache and NearestCache in one table (match_cache.h says which part is which).
  MatchCache Cache;
  double RedWeight = 0.299;
  double GreenWeight = 0.587;
  double BlueWeight = 0.114;
  double AlphaWeight = 0.3333;
  // Share of the luma/chroma terms in the clustering's merge cost.
  double MixRatio = 0.5;
  // Requested colours per occupied bin, handed to the Gilbert-curve pass.
  double Proportion = 1.0;
  // Row-major position of the last fully transparent pixel; -1 when there is none.
  std::int32_t TransparentPixelIndex = -1;
  // Alpha at or below which a pixel counts as transparent.
  std::uint8_t AlphaThreshold = 15;
  // Matching through the full search (set) or the two-candidate search (clear).
  bool DitherEnabled = true;
  bool HasSemiTransparency = false;
  // Always alpha 0: the colour of the last fully transparent pixel once one was seen.
  platform::Color TransparentColor = platform::Colors::Transparent;
  // How the last QuantizePalette found the transparent pixel's entry: how much mapping it took.
  PaletteOnlyRoute LastPaletteRoute = PaletteOnlyRoute::kNothingMapped;
  // The full search, with its grids of candidates kept from one search to the next.
  PaletteSearch NearestSearch;

 protected:
  // Whether every look-up goes through this class's own matching and Dither, whose answers
  // QuantizePalette foresees to skip most of the mapping. A subclass that overrides
  // NearestColorIndex, ClosestColorIndex, DitherColorIndex or Dither so that their answers
  // change returns false, and QuantizePalette then runs both passes through them in full.
  virtual bool MatchingIsOwn() const { return true; }
};

}  // namespace quantizer
