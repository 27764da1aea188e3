// The pixel-mapping pass: every pixel of the image is visited once along a Gilbert curve (a
// Hilbert curve for any rectangle), corrected by the weighted errors of the pixels visited just
// before it, mapped to a palette entry, and its own error queued for the next ones.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "platform/imaging.h"
#include "quantizer/ditherable.h"

namespace quantizer {

class GilbertCurve {
 public:
  // One colour's components as floats, in the order red, green, blue, alpha: a pixel's running
  // values while it is processed, its error once it is queued.
  struct ErrorBox {
    ErrorBox() = default;
    explicit ErrorBox(std::uint32_t argb);

    std::array<float, 4> Values{};
  };

  // A pixel whose entry the caller wants as soon as it is mapped: `ends` is called with it, and
  // returning true ends the walk there, leaving the pixels after it on the curve at entry 0. For
  // callers that want one pixel's entry and not the whole image.
  struct Watch {
    std::int64_t position;
    std::function<bool(std::uint16_t)> ends;
  };

  // Maps every pixel of the width x height image (or those up to the watched one, see Watch) and
  // returns one entry per element of pixels: the chosen palette index, or for palettes of more
  // than 256 colours the chosen colour's 16-bit key. A weight below 0.01 lengthens the error
  // queue from 9 to 25 pixels.
  static std::vector<std::uint16_t> Dither(int width, int height,
                                           std::span<const std::uint32_t> pixels,
                                           std::span<const platform::Color> palette,
                                           Ditherable& quantizer, double weight,
                                           const Watch* watch = nullptr);

  // The arrays and the quantizer stay the caller's and must outlive the object.
  GilbertCurve(int width, int height, std::span<const std::uint32_t> pixels,
               std::span<const platform::Color> palette, std::span<std::uint16_t> indices,
               Ditherable& quantizer, double weight, const Watch* watch = nullptr);

  // Fills the queue with empty errors and walks the whole rectangle from (0, 0).
  void Run();

  // The weight of each queue position, the oldest first, for the weight argument of Dither; the
  // number of weights is the queue length.
  static std::vector<float> QueueWeights(double weight);

  // Whether the index of a corrected colour of this alpha is decided once per colour key (by the
  // first pixel of the walk that reaches the key) rather than looked up for the pixel itself.
  static bool DecidesByKey(std::size_t paletteSize, int alpha);

  // Weight of each queue position, the oldest first.
  const std::vector<float>& Weights() const { return weights_; }
  std::uint8_t QueueLength() const { return queueLength_; }

 private:
  // Walks the rectangle at (x, y) with major side (ax, ay) and minor side (bx, by).
  void Generate2d(int x, int y, int ax, int ay, int bx, int by);
  // Pixels are dithered in batches of the curve's visits, so that their memory can be fetched
  // ahead of them.
  void Visit(int x, int y);
  void DitherVisited();
  void DitherPixel(int x, int y);

  int width_;
  int height_;
  std::span<const std::uint32_t> pixels_;
  std::span<const platform::Color> palette_;
  std::span<std::uint16_t> indices_;
  Ditherable& quantizer_;
  const Watch* watch_;
  std::array<std::pair<int, int>, 256> visited_;
  std::size_t visitedCount_ = 0;
  // Set once the watch has ended the walk.
  bool ended_ = false;
  std::vector<float> weights_;
  std::uint8_t queueLength_;
  // The errors of the last queueLength_ pixels as a ring; errorHead_ is the oldest.
  std::vector<ErrorBox> errorQueue_;
  std::size_t errorHead_ = 0;
  // Palette index + 1 decided per colour key, for palettes of at most 32 colours; 0 = undecided.
  std::vector<std::int32_t> keyLookup_;
};

}  // namespace quantizer
