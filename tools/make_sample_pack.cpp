// Writes a small TEX pack of procedural textures, the sample that the demo extracts:
//
//   make_sample_pack <output.tex>
//
// Each texture is drawn at full size, halved into its mipmap levels until a side is below 8,
// matched against a fixed palette and encoded as column spans, as the packer stores them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/model.h"
#include "core/tex_writer.h"
#include "platform/errors.h"
#include "platform/imaging.h"

namespace {

using core::CMerlinImage;
using core::CMerlinPalette;
using core::CMerlinTexture;
using platform::Color;
using platform::MakeArgb;

constexpr Color kClear = 0;

bool IsOpaque(Color c) { return platform::AlphaOf(c) >= 128; }

struct Picture {
  int width;
  int height;
  std::vector<Color> pixels;  // row by row from the top

  Color At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Draws a picture from a function of the pixel centre, u and v running from 0 to 1.
Picture Draw(int width, int height, const std::function<Color(double u, double v)>& paint) {
  Picture picture{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.pixels.push_back(paint((x + 0.5) / width, (y + 0.5) / height));
  return picture;
}

std::uint8_t Mix(double from, double to, double t) {
  return static_cast<std::uint8_t>(std::lround(from + (to - from) * std::clamp(t, 0.0, 1.0)));
}

// The next mipmap level: each pixel is the mean colour of the opaque pixels of its 2 x 2
// block, fractions dropped, or fully transparent when the block has none.
Picture HalfSize(const Picture& source) {
  Picture half{source.width / 2, source.height / 2, {}};
  for (int y = 0; y < half.height; ++y)
    for (int x = 0; x < half.width; ++x) {
      int count = 0, red = 0, green = 0, blue = 0;
      for (const Color c : {source.At(2 * x, 2 * y), source.At(2 * x, 2 * y + 1), source.At(2 * x + 1, 2 * y),
                            source.At(2 * x + 1, 2 * y + 1)}) {
        if (!IsOpaque(c)) continue;
        ++count;
        red += platform::RedOf(c);
        green += platform::GreenOf(c);
        blue += platform::BlueOf(c);
      }
      half.pixels.push_back(count == 0 ? kClear
                                       : MakeArgb(255, static_cast<std::uint8_t>(red / count),
                                                  static_cast<std::uint8_t>(green / count),
                                                  static_cast<std::uint8_t>(blue / count)));
    }
  return half;
}

// The 216 colours of the cube with steps of 51, then 40 greys.
CMerlinPalette SamplePalette() {
  CMerlinPalette palette;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        palette.Colors.push_back(MakeArgb(255, static_cast<std::uint8_t>(51 * r), static_cast<std::uint8_t>(51 * g),
                                          static_cast<std::uint8_t>(51 * b)));
  for (int i = 0; i < 40; ++i) {
    const auto grey = static_cast<std::uint8_t>(255 * (i + 1) / 41);
    palette.Colors.push_back(MakeArgb(255, grey, grey, grey));
  }
  return palette;
}

class NearestColour {
 public:
  explicit NearestColour(const CMerlinPalette& palette) : palette_(palette) {}

  std::uint8_t IndexOf(Color c) {
    c |= 0xFF000000;
    if (const auto known = cache_.find(c); known != cache_.end()) return known->second;
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < static_cast<int>(palette_.Colors.size()); ++i) {
      const Color p = palette_.Colors[i];
      const long dr = platform::RedOf(p) - platform::RedOf(c);
      const long dg = platform::GreenOf(p) - platform::GreenOf(c);
      const long db = platform::BlueOf(p) - platform::BlueOf(c);
      const long distance = dr * dr + dg * dg + db * db;
      if (bestDistance < 0 || distance < bestDistance) {
        best = i;
        bestDistance = distance;
      }
    }
    return cache_[c] = static_cast<std::uint8_t>(best);
  }

 private:
  const CMerlinPalette& palette_;
  std::unordered_map<Color, std::uint8_t> cache_;
};

// One level as the TEX file keeps it: an index per opaque pixel and the runs of each column.
CMerlinImage Encode(const Picture& picture, NearestColour& nearest) {
  CMerlinImage image{{}, {}, picture.width, picture.height};
  for (int x = 0; x < picture.width; ++x) {
    auto& column = image.Spans.emplace_back();
    for (int y = 0; y < picture.height; ++y) {
      const Color c = picture.At(x, y);
      if (!IsOpaque(c)) continue;
      image.Pixels.push_back(nearest.IndexOf(c));
      if (!column.empty() && column.back().End == y - 1)
        column.back().End = y;
      else
        column.push_back({y, y});
    }
  }
  return image;
}

CMerlinTexture MakeTexture(std::string name, bool isDecal, Picture level, NearestColour& nearest) {
  CMerlinTexture texture{std::move(name), {}, isDecal};
  texture.Images.push_back(Encode(level, nearest));
  while (level.width >= 8 && level.height >= 8) {
    level = HalfSize(level);
    texture.Images.push_back(Encode(level, nearest));
  }
  return texture;
}

Color Sky(double, double v) { return MakeArgb(255, Mix(10, 200, v), Mix(40, 230, v), Mix(140, 255, v)); }

Color Sunset(double u, double v) {
  const double shade = 1.0 - 0.6 * v;
  return MakeArgb(255, Mix(0, 255 * shade, 0.6 + u), Mix(0, 220 * shade, u), Mix(60 * shade, 0, u));
}

// Red and cream squares of 8 pixels; every red square has a transparent hole in its middle.
Color Checker(double u, double v) {
  const double x = u * 64, y = v * 64;
  const bool red = (static_cast<int>(x / 8) + static_cast<int>(y / 8)) % 2 == 1;
  if (!red) return MakeArgb(255, 240, 230, 200);
  const double dx = std::fmod(x, 8.0) - 4, dy = std::fmod(y, 8.0) - 4;
  return dx * dx + dy * dy < 5.0 ? kClear : MakeArgb(255, 180, 30, 30);
}

// Rings of red and white inside a circle; nothing outside it.
Color Target(double u, double v) {
  const double r = std::hypot(u - 0.5, v - 0.5) * 2;
  if (r > 1.0) return kClear;
  return static_cast<int>(r * 5) % 2 == 0 ? MakeArgb(255, 220, 20, 20) : MakeArgb(255, 250, 250, 250);
}

// A green diamond on a clear ground.
Color Badge(double u, double v) {
  return std::abs(u - 0.5) + std::abs(v - 0.5) <= 0.5 ? MakeArgb(255, 30, Mix(120, 230, v), 60) : kClear;
}

}  // namespace

int main(int argc, char** argv) {
  return platform::RunProgram([&] {
    if (argc != 2) throw platform::ArgumentException("Usage: make_sample_pack <output.tex>");
    core::CMerlinTexturePack pack{{}, SamplePalette()};
    NearestColour nearest(pack.Palette);
    pack.Textures.push_back(MakeTexture("SKY", false, Draw(256, 256, Sky), nearest));
    pack.Textures.push_back(MakeTexture("SUNSET", false, Draw(128, 64, Sunset), nearest));
    pack.Textures.push_back(MakeTexture("CHECKER", false, Draw(64, 64, Checker), nearest));
    pack.Textures.push_back(MakeTexture("TARGET", true, Draw(32, 32, Target), nearest));
    pack.Textures.push_back(MakeTexture("BADGE", true, Draw(16, 8, Badge), nearest));
    core::TexFileWriter().Write(argv[1], pack);
    std::cout << "Wrote " << pack.Textures.size() << " textures to " << argv[1] << "\n";
  });
}
