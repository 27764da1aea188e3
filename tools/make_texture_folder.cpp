// Writes a folder of procedural PNG textures for the packer: the README's sample folder, or,
// with --megapixels, a benchmark folder of many textures of mixed sizes. The output depends only
// on the arguments.
//
//   make_texture_folder <folder>                        the sample folder
//   make_texture_folder <folder> --megapixels N [--kind dense|game] [--atlas <file.png>]
//                                                       a benchmark folder of about N million
//                                                       pixels, and optionally one atlas PNG
//                                                       holding the same pixels
//
// The dense kind (the default) has rich colour content that fills nearly every colour bin of the
// clustering; the game kind looks like a game's own textures (see game_textures.h).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/codecs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/imaging.h"
#include "tools/game_textures.h"
#include "tools/procedural.h"

namespace {

using platform::Bitmap;
using platform::Color;
using procedural::Clamp;
using procedural::Grain;
using procedural::Painter;
using procedural::Palette3;
using procedural::Random;
using procedural::RandomTones;
using procedural::Stretch;
using procedural::TextureSpec;
using procedural::Tone;
using procedural::ValueNoise;

std::unique_ptr<Bitmap> Paint(int width, int height, const Painter& painter) {
  auto bitmap = std::make_unique<Bitmap>(width, height, platform::PixelFormat32bppARGB);
  platform::BitmapLock pixels =
      bitmap->LockBits(platform::ImageLockMode::WriteOnly, platform::PixelFormat32bppARGB);
  for (int y = 0; y < height; ++y) {
    const std::span<Color> row = pixels.ColorRow(y);
    for (int x = 0; x < width; ++x) row[static_cast<std::size_t>(x)] = painter(x, y);
  }
  return bitmap;
}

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
      return [=, &noise](int x, int y) {
        return Tone(tones, noise.At(ox + x * scale / w, oy + y * scale / h));
      };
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
        const double edge = 0.42 - std::sqrt(dx * dx + dy * dy) +
                            0.08 * (noise.At(ox + x * 8 / w, oy + y * 8 / h) - 0.5);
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
        return platform::MakeArgb(
            255, Clamp(blend(tones.r[0], tones.r[1], tones.r[2], more.r[0]) + grain),
            Clamp(blend(tones.g[0], tones.g[1], tones.g[2], more.g[0]) + grain),
            Clamp(blend(tones.b[0], tones.b[1], tones.b[2], more.b[0]) + grain));
      };
    }
    case Kind::HardCutOut: {
      // The leaf shape with a hard edge, filled with grainy bark.
      const std::uint64_t grainSeed = random.Next();
      return [=, &noise](int x, int y) {
        const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
        const double edge = 0.42 - std::sqrt(dx * dx + dy * dy) +
                            0.08 * (noise.At(ox + x * 8 / w, oy + y * 8 / h) - 0.5);
        if (edge <= 0) return Color{0x00000000};
        const Color c =
            Tone(tones, Stretch(noise.Fractal(ox + x * scale / w, oy + y * scale / h, 5)));
        const double grain = Grain(grainSeed, x, y, 8);
        return platform::MakeArgb(255, Clamp(platform::RedOf(c) + grain),
                                  Clamp(platform::GreenOf(c) + grain),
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
      {"stone_wall_T.png", 512, 512, Kind::Stone},
      {"sky_gradient_T.png", 256, 128, Kind::Gradient},
      {"floor_checker_T.png", 128, 128, Kind::Checker},
      {"moss_noise_T.png", 64, 64, Kind::Noise},
      {"leaf_D.png", 128, 128, Kind::CutOut},
      {"lamp_glow_D.png", 64, 64, Kind::Glow},
      {"DASHBOARD_T.png", 256, 64, Kind::Gradient},
      {"rivet_T.png", 8, 8, Kind::Noise},
      {"pixel_T.png", 4, 4, Kind::Checker},
      {"pipe_T.png", 16, 256, Kind::Stone},
  };
}

// Picks a side with the given odds (in 1/64): many small textures, a large one now and then.
int RandomSide(Random& random) {
  static constexpr struct {
    int side, odds;
  } kSides[] = {{16, 6}, {32, 7}, {64, 10}, {128, 14}, {256, 13}, {512, 9}, {1024, 4}, {2048, 1}};
  int pick = random.Below(64);
  for (const auto& [side, odds] : kSides) {
    if (pick < odds) return side;
    pick -= odds;
  }
  return kSides[0].side;
}

std::vector<Entry> BenchmarkFolder(double megapixels, Random& random) {
  // Each kind's share of the pixels; photo-like content counts double.
  static constexpr struct {
    Kind kind;
    int share;
  } kKinds[] = {{Kind::Photo, 2},    {Kind::Stone, 1},      {Kind::Wash, 1},   {Kind::Noise, 1},
                {Kind::Gradient, 1}, {Kind::HardCutOut, 1}, {Kind::Checker, 1}};
  std::int64_t kindPixels[std::size(kKinds)] = {};
  std::vector<Entry> entries;
  const auto target = static_cast<std::int64_t>(megapixels * 1e6);
  std::int64_t total = 0;
  for (int i = 0; total < target; ++i) {
    procedural::Size size = procedural::RandomShape(RandomSide(random), 16, random);
    // The last textures are made smaller so that the folder ends near its size.
    while (std::int64_t{size.width} * size.height > target - total &&
           std::max(size.width, size.height) > 16)
      procedural::HalveLongerSide(size);
    const auto [width, height] = size;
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
int PlaceOnShelves(const std::vector<std::unique_ptr<Bitmap>>& textures,
                   const std::vector<std::size_t>& order, int width, std::vector<Place>& places) {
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
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return textures[a]->Height() > textures[b]->Height();
  });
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
  if (bestWidth == 0)
    throw platform::ArgumentException(
        "The textures do not fit into an atlas of 16384 x 16384 pixels.");
  const int height = PlaceOnShelves(textures, order, bestWidth, places);
  Bitmap atlas(bestWidth, height, platform::PixelFormat32bppARGB);
  platform::Graphics graphics(atlas);
  for (std::size_t i = 0; i < textures.size(); ++i)
    graphics.DrawImage(*textures[i], places[i].x, places[i].y);
  platform::SavePng(atlas, path);
}

std::vector<TextureSpec> WithClassicPainters(const std::vector<Entry>& entries) {
  std::vector<TextureSpec> specs;
  for (const Entry& entry : entries)
    specs.push_back({entry.fileName, entry.width, entry.height,
                     [entry](Random& random, const ValueNoise& noise) {
                       return MakePainter(entry.kind, entry.width, entry.height, random, noise);
                     }});
  return specs;
}

struct Options {
  std::string folder;
  double megapixels = 0;
  bool gameKind = false;
  std::string atlasPath;
};

[[noreturn]] void ExitWithUsage() {
  std::fputs(
      "usage: make_texture_folder <folder> [--megapixels N] [--kind dense|game] [--atlas "
      "<file.png>]\n",
      stderr);
  std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) ExitWithUsage();
  Options options;
  options.folder = argv[1];
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--megapixels")
      options.megapixels = std::atof(value.c_str());
    else if (name == "--atlas")
      options.atlasPath = value;
    else if (name == "--kind" && (value == "dense" || value == "game"))
      options.gameKind = value == "game";
    else
      ExitWithUsage();
  }
  if (options.gameKind && options.megapixels <= 0) ExitWithUsage();
  return options;
}

// Each folder has its own seed, so that folders of different sizes or kinds share no textures.
std::uint64_t SeedOf(const Options& options) {
  if (options.megapixels <= 0) return 0x5A3B1Eu;
  const auto size = static_cast<std::uint64_t>(options.megapixels * 1000);
  return (options.gameKind ? 0x6A3E0000u : 0x5EED0000u) + size;
}

void Run(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  Random random(SeedOf(options));
  const ValueNoise noise(random);
  const std::vector<TextureSpec> specs =
      options.gameKind         ? procedural::GameFolder(options.megapixels, random)
      : options.megapixels > 0 ? WithClassicPainters(BenchmarkFolder(options.megapixels, random))
                               : WithClassicPainters(SampleFolder());

  platform::CreateDirectories(options.folder);
  std::vector<std::unique_ptr<Bitmap>> kept;
  for (const TextureSpec& spec : specs) {
    auto bitmap = Paint(spec.width, spec.height, spec.makePainter(random, noise));
    platform::SavePng(*bitmap, platform::Combine(options.folder, spec.fileName));
    if (!options.atlasPath.empty()) kept.push_back(std::move(bitmap));
  }
  if (!options.atlasPath.empty()) WriteAtlas(kept, options.atlasPath);
  std::printf("%zu textures in %s\n", specs.size(), options.folder.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  return platform::RunProgram([&] { Run(argc, argv); });
}
