#include "quantizer/gilbert_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "quantizer/bitmap_utilities.h"
#include "quantizer/checked_index.h"

namespace quantizer {

using platform::Color;

namespace {

// Palettes up to this size decide near-opaque colours once per colour key.
constexpr std::size_t kKeyLookupPaletteLimit = 32;

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

GilbertCurve::ErrorBox::ErrorBox(std::uint32_t argb)
    : Values{static_cast<float>(platform::RedOf(argb)), static_cast<float>(platform::GreenOf(argb)),
             static_cast<float>(platform::BlueOf(argb)),
             static_cast<float>(platform::AlphaOf(argb))} {}

std::vector<std::uint16_t> GilbertCurve::Dither(int width, int height,
                                                std::span<const std::uint32_t> pixels,
                                                std::span<const Color> palette,
                                                Ditherable& quantizer, double weight,
                                                const Watch* watch) {
  std::vector<std::uint16_t> indices(pixels.size(), 0);
  GilbertCurve(width, height, pixels, palette, indices, quantizer, weight, watch).Run();
  return indices;
}

GilbertCurve::GilbertCurve(int width, int height, std::span<const std::uint32_t> pixels,
                           std::span<const Color> palette, std::span<std::uint16_t> indices,
                           Ditherable& quantizer, double weight, const Watch* watch)
    : width_(width),
      height_(height),
      pixels_(pixels),
      palette_(palette),
      indices_(indices),
      quantizer_(quantizer),
      watch_(watch),
      weights_(QueueWeights(weight)),
      queueLength_(static_cast<std::uint8_t>(weights_.size())),
      keyLookup_(BitmapUtilities::ColorKeyCount, 0) {}

std::vector<float> GilbertCurve::QueueWeights(double weight) {
  // Each older error weighs 1/ratio of the next newer one, the oldest 1/344 of the newest;
  // all in single precision except the power. A weight that is not a number gives 9.
  const int length = weight < 0.01 ? 25 : 9;
  std::vector<float> weights(static_cast<std::size_t>(length), 0.0f);
  const float ratio = static_cast<float>(
      std::pow(344.0, static_cast<double>(1.0f / static_cast<float>(length - 1))));
  float w = 1;
  float sum = 0;
  for (int i = 0; i < length; ++i) {
    weights[static_cast<std::size_t>(length - 1 - i)] = 1 / w;
    sum = sum + 1 / w;
    w = w * ratio;
  }
  float total = 0;
  for (float& each : weights) {
    each = each / sum;
    total = total + each;
  }
  weights[0] = (1 - total) + weights[0];
  return weights;
}

bool GilbertCurve::DecidesByKey(std::size_t paletteSize, int alpha) {
  return paletteSize <= kKeyLookupPaletteLimit && alpha > 240;
}

void GilbertCurve::Run() {
  errorQueue_.assign(weights_.size(), ErrorBox());
  errorHead_ = 0;
  visitedCount_ = 0;

  if (width_ >= height_)
    Generate2d(0, 0, width_, 0, 0, height_);
  else
    Generate2d(0, 0, 0, height_, width_, 0);
  DitherVisited();
}

void GilbertCurve::Visit(int x, int y) {
  visited_[visitedCount_++] = {x, y};
  if (visitedCount_ == visited_.size()) DitherVisited();
}

void GilbertCurve::DitherVisited() {
  // The pixels are taken in the curve's order, and none after the one that ends the walk; the
  // memory of the pixels a few steps ahead is only fetched early.
  constexpr std::size_t kFetchAhead = 8;
  for (std::size_t i = 0; i < visitedCount_ && !ended_; ++i) {
    if (i + kFetchAhead < visitedCount_) {
      const auto [x, y] = visited_[i + kFetchAhead];
      const std::size_t ahead = static_cast<std::size_t>(x) +
                                static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
      if (ahead < pixels_.size()) __builtin_prefetch(pixels_.data() + ahead);
      if (ahead < indices_.size()) __builtin_prefetch(indices_.data() + ahead, 1);
    }
    DitherPixel(visited_[i].first, visited_[i].second);
  }
  visitedCount_ = 0;
}

void GilbertCurve::Generate2d(int x, int y, int ax, int ay, int bx, int by) {
  const int w = std::abs(ax + ay);
  const int h = std::abs(bx + by);
  // Only a side of 0 in the first call reaches here: nothing to visit (and halving would never
  // end).
  if (w == 0 || h == 0 || ended_) return;
  const int dax = Sign(ax), day = Sign(ay);
  const int dbx = Sign(bx), dby = Sign(by);

  if (h == 1) {
    for (int i = 0; i < w && !ended_; ++i, x += dax, y += day) Visit(x, y);
    return;
  }
  if (w == 1) {
    for (int i = 0; i < h && !ended_; ++i, x += dbx, y += dby) Visit(x, y);
    return;
  }

  int ax2 = ax / 2, ay2 = ay / 2;
  int bx2 = bx / 2, by2 = by / 2;
  const int w2 = std::abs(ax2 + ay2);
  const int h2 = std::abs(bx2 + by2);

  if (2 * w > 3 * h) {
    // Long rectangle: two halves along the major side, the first of even length.
    if (w2 % 2 != 0 && w > 2) {
      ax2 += dax;
      ay2 += day;
    }
    Generate2d(x, y, ax2, ay2, bx, by);
    Generate2d(x + ax2, y + ay2, ax - ax2, ay - ay2, bx, by);
    return;
  }

  // Otherwise up the minor side, along the whole major side, and back down.
  if (h2 % 2 != 0 && h > 2) {
    bx2 += dbx;
    by2 += dby;
  }
  Generate2d(x, y, bx2, by2, ax2, ay2);
  Generate2d(x + bx2, y + by2, ax, ay, bx - bx2, by - by2);
  Generate2d(x + (ax - dax) + (bx2 - dbx), y + (ay - day) + (by2 - dby), -bx2, -by2, -(ax - ax2),
             -(ay - ay2));
}

void GilbertCurve::DitherPixel(int x, int y) {
  const int length = queueLength_;
  const std::int64_t p = x + static_cast<std::int64_t>(y) * width_;
  const std::int32_t position = static_cast<std::int32_t>(p);
  ErrorBox running(At(pixels_, p));

  // The queued errors, oldest first; `largest` is the highest running value (with its sign) seen
  // after any of the additions, and scales the compression of large errors below. Each component
  // keeps its own highest value, combined at the end: the values are never NaN, so the order in
  // which the maximum is taken cannot change it.
  std::array<float, 4> highest;
  highest.fill(static_cast<float>(length - 1));
  std::size_t queued = errorHead_;
  for (int i = 0; i < length; ++i) {
    const ErrorBox& error = errorQueue_[queued];
    if (++queued == errorQueue_.size()) queued = 0;
    const float weight = weights_[static_cast<std::size_t>(i)];
    for (int j = 0; j < 4; ++j) {
      running.Values[j] = running.Values[j] + error.Values[j] * weight;
      highest[j] = std::max(highest[j], running.Values[j]);
    }
  }
  const float largest =
      std::max(std::max(highest[0], highest[1]), std::max(highest[2], highest[3]));

  const auto correct = [&running](int j) {
    return static_cast<int>(std::clamp(running.Values[j], 0.0f, 255.0f));
  };
  const int r = correct(0), g = correct(1), b = correct(2), a = correct(3);
  const auto k = static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
                 static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);

  std::uint16_t& index = At(indices_, p);
  if (DecidesByKey(palette_.size(), a)) {
    // The first pixel that reaches a key decides the index of all later ones with that key.
    std::int32_t& decided = At(keyLookup_, quantizer_.GetColorIndex(k));
    if (decided == 0) decided = quantizer_.DitherColorIndex(palette_, k, position) + 1;
    index = static_cast<std::uint16_t>(decided - 1);
  } else {
    index = quantizer_.DitherColorIndex(palette_, k, position);
  }

  const Color m = At(palette_, index);
  // Colour keys are 16-bit, so they share the array with the indices.
  if (palette_.size() > BitmapUtilities::MaxIndexedColors)
    index = static_cast<std::uint16_t>(quantizer_.GetColorIndex(m));

  // The new error replaces the oldest one; large errors are squashed below the queue length.
  ErrorBox error;
  error.Values = {
      static_cast<float>(r - platform::RedOf(m)), static_cast<float>(g - platform::GreenOf(m)),
      static_cast<float>(b - platform::BlueOf(m)), static_cast<float>(a - platform::AlphaOf(m))};
  for (float& e : error.Values) {
    if (std::fabs(e) >= static_cast<float>(length))
      e = static_cast<float>(std::tanh(static_cast<double>(e / largest * 20))) *
          static_cast<float>(length - 1);
  }
  errorQueue_[errorHead_] = error;
  if (++errorHead_ == errorQueue_.size()) errorHead_ = 0;
  if (watch_ != nullptr && p == watch_->position) ended_ = watch_->ends(index);
}

}  // namespace quantizer
