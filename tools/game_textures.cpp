#include "tools/game_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace procedural {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr Color kClear = 0x00000000;

enum class Surface { Tiles, Ground, Metal, Foliage, Grate, Decal, Sprite, Icon };

// A surface's dark, middle and light tone around one muted colour, as painted surfaces are.
Palette3 MaterialTones(Random& random) {
  const double grey = 40 + 160 * random.Unit();
  const double saturation = 0.1 + 0.8 * random.Unit();
  const double hue[3] = {255 * random.Unit(), 255 * random.Unit(), 255 * random.Unit()};
  const double shades[3] = {0.4 + 0.2 * random.Unit(), 1.0, 1.2 + 0.3 * random.Unit()};
  Palette3 tones;
  for (int i = 0; i < 3; ++i) {
    tones.r[i] = (grey + (hue[0] - grey) * saturation) * shades[i];
    tones.g[i] = (grey + (hue[1] - grey) * saturation) * shades[i];
    tones.b[i] = (grey + (hue[2] - grey) * saturation) * shades[i];
  }
  return tones;
}

// Adds per-pixel grain, as in textures painted over photographs.
Color Grainy(Color c, std::uint64_t seed, int x, int y, double amplitude) {
  const double grain = Grain(seed, x, y, amplitude);
  return platform::MakeArgb(platform::AlphaOf(c), Clamp(platform::RedOf(c) + grain),
                            Clamp(platform::GreenOf(c) + grain),
                            Clamp(platform::BlueOf(c) + grain));
}

// Blends two colours, alpha included: t = 0 gives a, 1 gives b.
Color Blend(Color a, Color b, double t) {
  const auto mix = [t](std::uint8_t p, std::uint8_t q) { return Clamp(p + (q - p) * t); };
  return platform::MakeArgb(mix(platform::AlphaOf(a), platform::AlphaOf(b)),
                            mix(platform::RedOf(a), platform::RedOf(b)),
                            mix(platform::GreenOf(a), platform::GreenOf(b)),
                            mix(platform::BlueOf(a), platform::BlueOf(b)));
}

double GrainAmplitude(Random& random) { return 3.0 + 11.0 * random.Unit(); }

// Alpha of a pixel the given distance inside a shape's edge, in pixels: an edge anti-aliased
// over softness pixels.
std::uint8_t EdgeAlpha(double inside, double softness) {
  if (inside <= 0) return 0;
  return inside >= softness ? 255 : Clamp(255 * inside / softness);
}

// Bricks, planks or floor tiles: cells with mortar between, every cell the same detail in one
// of four shades, every other row shifted by half a cell.
Painter TilesPainter(int width, int height, Random& random, const ValueNoise& noise) {
  const Palette3 tones = MaterialTones(random);
  const int cellWidth = std::max(4, width >> (1 + random.Below(3)));
  const int cellHeight = std::max(4, std::min(height, cellWidth >> random.Below(3)));
  const int mortar = std::max(1, cellWidth / 24);
  const bool staggered = random.Below(3) != 0;
  const std::uint64_t seed = random.Next();
  const double ox = 256 * random.Unit(), oy = 256 * random.Unit();
  const Color mortarColour = Tone(tones, 0.08);
  const std::uint64_t grainSeed = random.Next();
  const double grain = GrainAmplitude(random);
  return [=, &noise](int x, int y) {
    const int row = y / cellHeight;
    const int shifted = (x + (staggered && row % 2 ? cellWidth / 2 : 0)) % width;
    const int column = shifted / cellWidth;
    const int lx = shifted % cellWidth, ly = y % cellHeight;
    if (lx < mortar || ly < mortar) return mortarColour;
    const double detail = noise.Fractal(ox + lx * 5.0 / cellWidth, oy + ly * 5.0 / cellHeight, 3);
    const int shade = static_cast<int>(4 * HashUnit(seed, column, row));
    return Grainy(Tone(tones, 0.3 + 0.12 * shade + 0.5 * (detail - 0.5)), grainSeed, lx, ly, grain);
  };
}

// Stone, dirt or grass, with patches of a second material: one patch of noise repeated 1, 2 or
// 4 times across each side.
Painter GroundPainter(int width, int height, Random& random, const ValueNoise& noise) {
  const Palette3 tones = MaterialTones(random), patches = MaterialTones(random);
  const std::uint64_t grainSeed = random.Next();
  const double grain = GrainAmplitude(random);
  const int repeats = 1 << random.Below(3);
  const int patchWidth = std::max(1, width / repeats), patchHeight = std::max(1, height / repeats);
  const double scale = 3.0 + 6.0 * random.Unit();
  const double ox = 256 * random.Unit(), oy = 256 * random.Unit();
  return [=, &noise](int x, int y) {
    const double u = ox + (x % patchWidth) * scale / patchWidth,
                 v = oy + (y % patchHeight) * scale / patchHeight;
    const double t = Stretch(noise.Fractal(u, v, 5));
    const double patch = Stretch(noise.Fractal(v + 41, u + 13, 3));
    const Color c = Blend(Tone(tones, t), Tone(patches, t), patch);
    return Grainy(c, grainSeed, x % patchWidth, y % patchHeight, grain);
  };
}

// Metal panels: brushed along the rows, dark seams, a rivet near every panel corner.
Painter MetalPainter(int width, int height, Random& random, const ValueNoise& noise) {
  const Palette3 tones = MaterialTones(random);
  const int panel = std::max(8, std::min(width, height) >> random.Below(3));
  const int seam = std::max(1, panel / 64);
  const double rivet = std::max(1.0, panel / 20.0), inset = 2.5 * rivet;
  const double oy = 256 * random.Unit();
  const std::uint64_t grainSeed = random.Next();
  const double grain = GrainAmplitude(random);
  return [=, &noise](int x, int y) {
    const int px = x % panel, py = y % panel;
    if (px < seam || py < seam) return Tone(tones, 0.05);
    const double cx = px < panel / 2 ? inset : panel - inset,
                 cy = py < panel / 2 ? inset : panel - inset;
    const double dx = px - cx, dy = py - cy;
    if (dx * dx + dy * dy < rivet * rivet) return Tone(tones, dx + dy < 0 ? 0.9 : 0.3);
    const double brushed = noise.At(x * 0.02, oy + y * 1.5);
    return Grainy(Tone(tones, 0.45 + 0.2 * (brushed - 0.5) + 0.1 * py / panel), grainSeed, x, y,
                  grain);
  };
}

// Leaves on a grid, each the same leaf turned one of four ways, on fully transparent ground,
// with a thin anti-aliased rim.
Painter FoliagePainter(int width, int height, Random& random, const ValueNoise& noise) {
  const Palette3 tones = MaterialTones(random);
  const int cell = std::max(8, std::min(width, height) >> (1 + random.Below(3)));
  const std::uint64_t seed = random.Next(), grainSeed = random.Next();
  const double ox = 256 * random.Unit();
  const double grain = GrainAmplitude(random);
  return [=, &noise](int x, int y) {
    const double half = cell / 2.0;
    const double lx = x % cell + 0.5 - half, ly = y % cell + 0.5 - half;
    const double angle = kPi / 4 * static_cast<int>(4 * HashUnit(seed, x / cell, y / cell));
    const double along = lx * std::cos(angle) + ly * std::sin(angle);
    const double across = ly * std::cos(angle) - lx * std::sin(angle);
    const double length = 0.95 * half, breadth = 0.5 * half;
    const double radius =
        std::sqrt(along * along / (length * length) + across * across / (breadth * breadth));
    const std::uint8_t alpha = EdgeAlpha((1 - radius) * breadth, 1.5);
    if (alpha == 0) return kClear;
    const double vein = std::fabs(across) < std::max(0.6, breadth / 12) ? 0.25 : 0.0;
    const Color c =
        Tone(tones, 0.35 + 0.4 * noise.At(ox + along / half * 2, across / half * 2) + vein, alpha);
    return Grainy(c, grainSeed, x % cell, y % cell, grain);
  };
}

// A fence or grate: shaded bars with hard edges around fully transparent holes.
Painter GratePainter(int width, int height, Random& random, const ValueNoise&) {
  const Palette3 tones = MaterialTones(random);
  const int pitch = std::max(4, std::min(width, height) >> (2 + random.Below(3)));
  const int bar = std::max(1, pitch / (3 + random.Below(3)));
  return [=](int x, int y) {
    const int bx = x % pitch, by = y % pitch;
    if (bx >= bar && by >= bar) return kClear;
    const double across = (std::min(bx, by) + 0.5) / bar;  // 0 to 1 over the bar
    return Tone(tones, 0.2 + 0.7 * std::sin(kPi * across));
  };
}

// A splat, scorch or bullet hole: a ragged blot whose edge fades out over a wide band.
Painter DecalPainter(int width, int height, Random& random, const ValueNoise& noise) {
  const Palette3 tones = MaterialTones(random);
  const double ox = 256 * random.Unit(), oy = 256 * random.Unit();
  const double w = width, h = height;
  const std::uint64_t grainSeed = random.Next();
  const double grain = GrainAmplitude(random);
  return [=, &noise](int x, int y) {
    const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
    const double distance = std::sqrt(dx * dx + dy * dy);
    // The noise along a circle, so that the edge closes on itself.
    const double cosine = distance > 0 ? dx / distance : 1, sine = distance > 0 ? dy / distance : 0;
    const double reach = 0.3 + 0.15 * noise.At(ox + 3 * cosine, oy + 3 * sine);
    const double inside = (reach - distance) / reach;  // 1 at the centre
    const std::uint8_t alpha = EdgeAlpha(inside, 0.25);
    if (alpha == 0) return kClear;
    return Grainy(Tone(tones, 0.05 + 0.7 * (1 - inside), alpha), grainSeed, x, y, grain);
  };
}

// Smoke or fire: a soft, see-through puff whose colour drifts between two ramps; only its very
// middle is close to opaque.
Painter SpritePainter(int width, int height, Random& random, const ValueNoise& noise) {
  const Palette3 tones = MaterialTones(random), drift = MaterialTones(random);
  const double ox = 256 * random.Unit(), oy = 256 * random.Unit();
  const double w = width, h = height;
  return [=, &noise](int x, int y) {
    const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
    const double d = std::fmin(1.0, 2 * std::sqrt(dx * dx + dy * dy));
    const double puff = noise.Fractal(ox + x * 4 / w, oy + y * 4 / h, 3);
    const std::uint8_t alpha = Clamp(220 * std::pow(1 - d, 1.5) * (0.5 + puff));
    if (alpha == 0) return kClear;
    const double t = 0.5 + 0.5 * (1 - d);
    return Blend(Tone(tones, t, alpha), Tone(drift, t, alpha), Stretch(puff));
  };
}

// A small flat icon: a disc of two colours with a dark outline, transparent corners.
Painter IconPainter(int width, int height, Random& random, const ValueNoise&) {
  const Palette3 tones = RandomTones(random);
  const double w = width, h = height;
  return [=](int x, int y) {
    const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
    const double d = 2 * std::sqrt(dx * dx + dy * dy);
    if (d > 1) return kClear;
    if (d > 0.8) return Tone(tones, 0.0);
    return Tone(tones, dy < 0 ? 0.6 : 1.0);
  };
}

Painter MakeSurfacePainter(Surface surface, int width, int height, Random& random,
                           const ValueNoise& noise) {
  switch (surface) {
    case Surface::Tiles:
      return TilesPainter(width, height, random, noise);
    case Surface::Ground:
      return GroundPainter(width, height, random, noise);
    case Surface::Metal:
      return MetalPainter(width, height, random, noise);
    case Surface::Foliage:
      return FoliagePainter(width, height, random, noise);
    case Surface::Grate:
      return GratePainter(width, height, random, noise);
    case Surface::Decal:
      return DecalPainter(width, height, random, noise);
    case Surface::Sprite:
      return SpritePainter(width, height, random, noise);
    case Surface::Icon:
      return IconPainter(width, height, random, noise);
  }
  return {};
}

// Each surface's share of the pixels, the longest side it is made with, and its file name's
// start. Decals and sprites stay small, as in a game, and hold most of the semi-transparency.
struct SurfaceKind {
  Surface surface;
  int share;
  int longestSide;
  const char* prefix;
};
constexpr SurfaceKind kSurfaces[] = {
    {Surface::Tiles, 16, 4096, "tiles"}, {Surface::Ground, 20, 4096, "ground"},
    {Surface::Metal, 12, 2048, "metal"}, {Surface::Foliage, 12, 2048, "foliage"},
    {Surface::Grate, 4, 1024, "grate"},  {Surface::Decal, 4, 512, "decal"},
    {Surface::Sprite, 2, 256, "sprite"},
};
constexpr int kLargestIconSide = 32;

// Picks a side with the given odds (in 1/256): mostly 64 to 512, now and then 4096.
int RandomGameSide(Random& random) {
  static constexpr struct {
    int side, odds;
  } kSides[] = {{4, 6},    {8, 10},   {16, 16},   {32, 24},  {64, 32}, {128, 48},
                {256, 60}, {512, 44}, {1024, 12}, {2048, 3}, {4096, 1}};
  int pick = random.Below(256);
  for (const auto& [side, odds] : kSides) {
    if (pick < odds) return side;
    pick -= odds;
  }
  return kSides[0].side;
}

// The kind furthest below its share so far: folders of every size get the same mix.
std::size_t KindBelowItsShare(const std::int64_t (&kindPixels)[std::size(kSurfaces)]) {
  std::size_t pick = 0;
  for (std::size_t k = 1; k < std::size(kSurfaces); ++k)
    if (kindPixels[k] * kSurfaces[pick].share < kindPixels[pick] * kSurfaces[k].share) pick = k;
  return pick;
}

void HalveShorterSide(Size& size) {
  if (size.width < size.height)
    size.width /= 2;
  else
    size.height /= 2;
}

std::int64_t PixelsOf(Size size) { return std::int64_t{size.width} * size.height; }

}  // namespace

std::vector<TextureSpec> GameFolder(double megapixels, Random& random) {
  std::int64_t kindPixels[std::size(kSurfaces)] = {};
  std::vector<TextureSpec> specs;
  const auto target = static_cast<std::int64_t>(megapixels * 1e6);
  std::int64_t total = 0;
  for (int i = 0; total < target; ++i) {
    Size size = RandomShape(RandomGameSide(random), 4, random);
    Surface surface = Surface::Icon;
    const char* prefix = "icon";
    if (std::max(size.width, size.height) > kLargestIconSide) {
      const std::size_t pick = KindBelowItsShare(kindPixels);
      surface = kSurfaces[pick].surface;
      prefix = kSurfaces[pick].prefix;
      while (std::max(size.width, size.height) > kSurfaces[pick].longestSide) HalveLongerSide(size);
      // No texture takes more than an eighth of the folder, so that every folder holds the mix
      // of kinds; a long side stays long.
      while (PixelsOf(size) > target / 8 && std::min(size.width, size.height) > 4)
        HalveShorterSide(size);
      // The last textures are made smaller so that the folder ends near its size.
      while (PixelsOf(size) > target - total && std::max(size.width, size.height) > 16)
        HalveLongerSide(size);
      kindPixels[pick] += PixelsOf(size);
    }
    char name[64];
    std::snprintf(name, sizeof name, "%s_%04d_%s.png", prefix, i,
                  surface == Surface::Decal ? "D" : "T");
    specs.push_back(
        {name, size.width, size.height, [surface, size](Random& r, const ValueNoise& noise) {
           return MakeSurfacePainter(surface, size.width, size.height, r, noise);
         }});
    total += PixelsOf(size);
  }
  return specs;
}

}  // namespace procedural
