// Writes a folder of procedural PNG textures for the packer: the README's sample folder, or,
// with --megapixels, a benchmark folder of many textures of mixed sizes and rich colour
// content. The output depends only on the arguments.
//
//   make_texture_folder <folder>                        the sample folder
//   make_texture_folder <folder> --megapixels N [--atlas <file.png>]
//                                                       a benchmark folder of about N million
//                                                       pixels, and optionally one atlas PNG
//                                                       holding the same pixels
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/codecs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/imaging.h"

namespace {

using platform::Bitmap;
using platform::Color;

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {  // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

std::uint8_t Clamp(double v) { return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); }

// Smooth value noise on a lattice of the given cell size, 0 to 1, periodic over 256 cells.
class ValueNoise {
 public:
  explicit ValueNoise(Random& random) {
    for (double& v : lattice_) v = random.Unit();
  }
  double At(double x, double y) const {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = Smooth(x - x0), fy = Smooth(y - y0);
    const double top = Mix(Cell(x0, y0), Cell(x0 + 1, y0), fx);
    const double bottom = Mix(Cell(x0, y0 + 1), Cell(x0 + 1, y0 + 1), fx);
    return Mix(top, bottom, fy);
  }
  // Several octaves: detail at every scale, like a photograph of stone or bark.
  double Fractal(double x, double y, int octaves) const {
    double sum = 0, weight = 0.5, norm = 0;
    for (int i = 0; i < octaves; ++i, x *= 2, y *= 2, weight *= 0.5) {
      sum += weight * At(x, y);
      norm += weight;
    }
    return sum / norm;
  }

 private:
  static double Smooth(double t) { return t * t * (3 - 2 * t); }
  static double Mix(double a, double b, double t) { return a + (b - a) * t; }
  double Cell(int x, int y) const { return lattice_[(x & 255) + 256 * (y & 255)]; }
  double lattice_[256 * 256];
};

using Painter = std::function<Color(int x, int y)>;

std::unique_ptr<Bitmap> Paint(int width, int height, const Painter& painter) {
  auto bitmap = std::make_unique<Bitmap>(width, height, platform::PixelFormat32bppARGB);
  platform::BitmapLock pixels = bitmap->LockBits(platform::ImageLockMode::WriteOnly, platform::PixelFormat32bppARGB);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = pixels.Scan0() + static_cast<std::size_t>(y) * pixels.Stride();
    for (int x = 0; x < width; ++x) {
      const Color c = painter(x, y);
      row[4 * x] = platform::BlueOf(c);
      row[4 * x + 1] = platform::GreenOf(c);
      row[4 * x + 2] = platform::RedOf(c);
      row[4 * x + 3] = platform::AlphaOf(c);
    }
  }
  return bitmap;
}

struct Palette3 {
  double r[3], g[3], b[3];
};

Palette3 RandomTones(Random& random) {
  Palette3 p;
  for (int i = 0; i < 3; ++i) {
    p.r[i] = 255 * random.Unit();
    p.g[i] = 255 * random.Unit();
    p.b[i] = 255 * random.Unit();
  }
  return p;
}

// Blends three tones along t in 0..1.
Color Tone(const Palette3& p, double t, std::uint8_t alpha = 255) {
  const int i = t < 0.5 ? 0 : 1;
  const double f = t < 0.5 ? t * 2 : (t - 0.5) * 2;
  return platform::MakeArgb(alpha, Clamp(p.r[i] + (p.r[i + 1] - p.r[i]) * f),
                            Clamp(p.g[i] + (p.g[i + 1] - p.g[i]) * f), Clamp(p.b[i] + (p.b[i + 1] - p.b[i]) * f));
}

// Per-pixel grain from a hash of the position: -amplitude to +amplitude, like sensor noise.
double Grain(std::uint64_t seed, int x, int y, double amplitude) {
  Random hash(seed ^ (static_cast<std::uint64_t>(y) << 32 | static_cast<std::uint32_t>(x)));
  return amplitude * (2 * hash.Unit() - 1);
}

// Spreads a fractal value, which stays near 0.5, over the whole range 0 to 1.
double Stretch(double v) { return std::fmin(1.0, std::fmax(0.0, (v - 0.5) * 3 + 0.5)); }

// The benchmark kinds Photo, Wash and HardCutOut have no semi-transparent pixel (alpha is 0 or
// 255): one such pixel makes the quantizer bin by 4 bits per channel, and the benchmarks want
// the 5-bit bins with tens of thousands occupied.
enum class Kind { Gradient, Checker, Noise, Stone, CutOut, Glow, Photo, Wash, HardCutOut };

Painter MakePainter(Kind kind, int width, int height, Random& random, const ValueNoise& noise) {
  const Palette3 tones = RandomTones(random);
  const double ox = 256 * random.Unit(), oy = 256 * random.Unit();
  const double scale = 4.0 + 12.0 * random.Unit();
  const double w = width, h = height;
  switch (kind) {
    case Kind::Gradient:
      return [=](int x, int y) { return Tone(tones, (x / w + y / h) / 2); };
    case Kind::Checker: {
      const int cell = std::max(2, width / 8);
      // Every fifth cell is a hole, so the texture has transparent spans.
      return [=](int x, int y) {
        const int cx = x / cell, cy = y / cell;
        if ((cx + 3 * cy) % 5 == 4) return Color{0x00FF00FF};
        return Tone(tones, ((cx + cy) % 2) ? 0.15 : 0.85);
      };
    }
    case Kind::Noise:
      return [=, &noise](int x, int y) { return Tone(tones, noise.At(ox + x * scale / w, oy + y * scale / h)); };
    case Kind::Stone:
      return [=, &noise](int x, int y) {
        const double t = noise.Fractal(ox + x * scale / w, oy + y * scale / h, 6);
        const double shade = noise.Fractal(oy + x * 2 * scale / w, ox + y * 2 * scale / h, 4);
        const Color c = Tone(tones, t);
        return platform::MakeArgb(255, Clamp(platform::RedOf(c) * (0.6 + 0.6 * shade)),
                                  Clamp(platform::GreenOf(c) * (0.6 + 0.6 * shade)),
                                  Clamp(platform::BlueOf(c) * (0.6 + 0.6 * shade)));
      };
    case Kind::CutOut:
      // A leaf-like shape with a soft edge on a transparent ground.
      return [=, &noise](int x, int y) {
        const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
        const double edge = 0.42 - std::sqrt(dx * dx + dy * dy) + 0.08 * (noise.At(ox + x * 8 / w, oy + y * 8 / h) - 0.5);
        if (edge <= 0) return Color{0x00000000};
        const auto alpha = static_cast<std::uint8_t>(edge > 0.03 ? 255 : 255 * edge / 0.03);
        return Tone(tones, noise.Fractal(ox + x * scale / w, oy + y * scale / h, 4), alpha);
      };
    case Kind::Glow:
      return [=](int x, int y) {
        const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
        const double d = std::fmin(1.0, 2 * std::sqrt(dx * dx + dy * dy));
        return Tone(tones, d, Clamp(255 * (1 - d * d)));
      };
    case Kind::Photo: {
      // Each channel follows its own fractal noise: colours all over the cube, not along one curve.
      const std::uint64_t grainSeed = random.Next();
      return [=, &noise](int x, int y) {
        const double u = ox + x * scale / w, v = oy + y * scale / h;
        const double grain = Grain(grainSeed, x, y, 10);
        return platform::MakeArgb(255, Clamp(255 * Stretch(noise.Fractal(u, v, 6)) + grain),
                                  Clamp(255 * Stretch(noise.Fractal(v + 97, u + 31, 6)) + grain),
                                  Clamp(255 * Stretch(noise.Fractal(u + 53, v + 171, 6)) + grain));
      };
    }
    case Kind::Wash: {
      // Four random corner colours blended across the texture, with grain.
      const Palette3 more = RandomTones(random);
      const std::uint64_t grainSeed = random.Next();
      return [=](int x, int y) {
        const double fx = x / w, fy = y / h;
        auto blend = [&](double a, double b, double c, double d) {
          return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
        };
        const double grain = Grain(grainSeed, x, y, 6);
        return platform::MakeArgb(255, Clamp(blend(tones.r[0], tones.r[1], tones.r[2], more.r[0]) + grain),
                                  Clamp(blend(tones.g[0], tones.g[1], tones.g[2], more.g[0]) + grain),
                                  Clamp(blend(tones.b[0], tones.b[1], tones.b[2], more.b[0]) + grain));
      };
    }
    case Kind::HardCutOut: {
      // The leaf shape with a hard edge, filled with grainy bark.
      const std::uint64_t grainSeed = random.Next();
      return [=, &noise](int x, int y) {
        const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
        const double edge = 0.42 - std::sqrt(dx * dx + dy * dy) + 0.08 * (noise.At(ox + x * 8 / w, oy + y * 8 / h) - 0.5);
        if (edge <= 0) return Color{0x00000000};
        const Color c = Tone(tones, Stretch(noise.Fractal(ox + x * scale / w, oy + y * scale / h, 5)));
        const double grain = Grain(grainSeed, x, y, 8);
        return platform::MakeArgb(255, Clamp(platform::RedOf(c) + grain), Clamp(platform::GreenOf(c) + grain),
                                  Clamp(platform::BlueOf(c) + grain));
      };
    }
  }
  return {};
}

struct Entry {
  std::string fileName;
  int width;
  int height;
  Kind kind;
};

std::vector<Entry> SampleFolder() {
  return {
      {"stone_wall_T.png", 512, 512, Kind::Stone},   {"sky_gradient_T.png", 256, 128, Kind::Gradient},
      {"floor_checker_T.png", 128, 128, Kind::Checker}, {"moss_noise_T.png", 64, 64, Kind::Noise},
      {"leaf_D.png", 128, 128, Kind::CutOut},        {"lamp_glow_D.png", 64, 64, Kind::Glow},
      {"DASHBOARD_T.png", 256, 64, Kind::Gradient},  {"rivet_T.png", 8, 8, Kind::Noise},
      {"pixel_T.png", 4, 4, Kind::Checker},          {"pipe_T.png", 16, 256, Kind::Stone},
  };
}

// Picks a side with the given odds (in 1/64): many small textures, a large one now and then.
int RandomSide(Random& random) {
  static constexpr struct { int side, odds; } kSides[] = {
      {16, 6}, {32, 7}, {64, 10}, {128, 14}, {256, 13}, {512, 9}, {1024, 4}, {2048, 1}};
  int pick = random.Below(64);
  for (const auto& [side, odds] : kSides) {
    if (pick < odds) return side;
    pick -= odds;
  }
  return kSides[0].side;
}

std::vector<Entry> BenchmarkFolder(double megapixels, Random& random) {
  // Each kind's share of the pixels; photo-like content counts double.
  static constexpr struct { Kind kind; int share; } kKinds[] = {
      {Kind::Photo, 2}, {Kind::Stone, 1}, {Kind::Wash, 1}, {Kind::Noise, 1},
      {Kind::Gradient, 1}, {Kind::HardCutOut, 1}, {Kind::Checker, 1}};
  std::int64_t kindPixels[std::size(kKinds)] = {};
  std::vector<Entry> entries;
  const auto target = static_cast<std::int64_t>(megapixels * 1e6);
  std::int64_t total = 0;
  for (int i = 0; total < target; ++i) {
    int width = RandomSide(random);
    int height = random.Below(4) == 0 ? std::max(16, width / (2 << random.Below(3))) : width;
    if (random.Below(2) == 0) std::swap(width, height);
    // The last textures are made smaller so that the folder ends near its size.
    while (std::int64_t{width} * height > target - total && std::max(width, height) > 16) {
      if (width >= height) width /= 2;
      else height /= 2;
    }
    // The kind furthest below its share so far: folders of every size get the same mix of
    // content, so that their times compare.
    std::size_t pick = 0;
    for (std::size_t k = 1; k < std::size(kKinds); ++k)
      if (kindPixels[k] * kKinds[pick].share < kindPixels[pick] * kKinds[k].share) pick = k;
    kindPixels[pick] += std::int64_t{width} * height;
    const Kind kind = kKinds[pick].kind;
    char name[64];
    std::snprintf(name, sizeof name, "bench_%04d_%s.png", i, kind == Kind::HardCutOut ? "D" : "T");
    entries.push_back({name, width, height, kind});
    total += std::int64_t{width} * height;
  }
  return entries;
}

struct Place {
  int x, y;
};

// Shelf packing, tallest first: the places of the textures in a row of the given width, and the
// height it takes.
int PlaceOnShelves(const std::vector<std::unique_ptr<Bitmap>>& textures, const std::vector<std::size_t>& order,
                   int width, std::vector<Place>& places) {
  places.assign(textures.size(), {});
  int x = 0, y = 0, shelf = 0;
  for (const std::size_t i : order) {
    if (x + textures[i]->Width() > width) {
      x = 0;
      y += shelf;
      shelf = 0;
    }
    places[i] = {x, y};
    x += textures[i]->Width();
    shelf = std::max(shelf, textures[i]->Height());
  }
  return y + shelf;
}

// One atlas holding every texture, with transparent gaps: of the widths from the widest texture
// up to 16384 in steps of 256, the one whose shelves take the least area without growing
// taller than 16384 (ImageMagick's default limit on either side).
void WriteAtlas(const std::vector<std::unique_ptr<Bitmap>>& textures, const std::string& path) {
  std::vector<std::size_t> order(textures.size());
  int widest = 1;
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
    widest = std::max(widest, textures[i]->Width());
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return textures[a]->Height() > textures[b]->Height(); });
  constexpr int kLongestSide = 16384;
  std::vector<Place> places;
  int bestWidth = 0;
  std::int64_t bestArea = 0;
  for (int width = widest; width <= kLongestSide; width = (width / 256 + 1) * 256) {
    const int height = PlaceOnShelves(textures, order, width, places);
    const std::int64_t area = std::int64_t{width} * height;
    if (height <= kLongestSide && (bestWidth == 0 || area < bestArea)) {
      bestArea = area;
      bestWidth = width;
    }
  }
  if (bestWidth == 0) throw platform::ArgumentException("The textures do not fit into an atlas of 16384 x 16384 pixels.");
  const int height = PlaceOnShelves(textures, order, bestWidth, places);
  Bitmap atlas(bestWidth, height, platform::PixelFormat32bppARGB);
  platform::Graphics graphics(atlas);
  for (std::size_t i = 0; i < textures.size(); ++i) graphics.DrawImage(*textures[i], places[i].x, places[i].y);
  platform::SavePng(atlas, path);
}

void Run(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: make_texture_folder <folder> [--megapixels N] [--atlas <file.png>]\n", stderr);
    std::exit(2);
  }
  const std::string folder = argv[1];
  double megapixels = 0;
  std::string atlasPath;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--megapixels") == 0) megapixels = std::atof(argv[i + 1]);
    if (std::strcmp(argv[i], "--atlas") == 0) atlasPath = argv[i + 1];
  }
  Random random(megapixels > 0 ? 0x5EED0000u + static_cast<std::uint64_t>(megapixels * 1000) : 0x5A3B1Eu);
  const ValueNoise noise(random);
  const std::vector<Entry> entries = megapixels > 0 ? BenchmarkFolder(megapixels, random) : SampleFolder();

  platform::CreateDirectories(folder);
  std::vector<std::unique_ptr<Bitmap>> kept;
  for (const Entry& entry : entries) {
    auto bitmap = Paint(entry.width, entry.height, MakePainter(entry.kind, entry.width, entry.height, random, noise));
    platform::SavePng(*bitmap, platform::Combine(folder, entry.fileName));
    if (!atlasPath.empty()) kept.push_back(std::move(bitmap));
  }
  if (!atlasPath.empty()) WriteAtlas(kept, atlasPath);
  std::printf("%zu textures in %s\n", entries.size(), folder.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  return platform::RunProgram([&] { Run(argc, argv); });
}
