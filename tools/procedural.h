// The building blocks of the procedural texture folders: a seeded random stream, smooth noise,
// colour ramps, and the plan of one texture. Everything depends only on the seed.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/imaging.h"

namespace procedural {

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

// 0 to 1 from a hash of the seed and a position: the same value wherever the position recurs.
inline double HashUnit(std::uint64_t seed, int x, int y) {
  Random hash(seed ^ (static_cast<std::uint64_t>(y) << 32 | static_cast<std::uint32_t>(x)));
  return hash.Unit();
}

inline std::uint8_t Clamp(double v) {
  return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
}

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

struct Palette3 {
  double r[3], g[3], b[3];
};

inline Palette3 RandomTones(Random& random) {
  Palette3 p;
  for (int i = 0; i < 3; ++i) {
    p.r[i] = 255 * random.Unit();
    p.g[i] = 255 * random.Unit();
    p.b[i] = 255 * random.Unit();
  }
  return p;
}

// Blends three tones along t in 0..1.
inline Color Tone(const Palette3& p, double t, std::uint8_t alpha = 255) {
  const int i = t < 0.5 ? 0 : 1;
  const double f = t < 0.5 ? t * 2 : (t - 0.5) * 2;
  return platform::MakeArgb(alpha, Clamp(p.r[i] + (p.r[i + 1] - p.r[i]) * f),
                            Clamp(p.g[i] + (p.g[i + 1] - p.g[i]) * f),
                            Clamp(p.b[i] + (p.b[i + 1] - p.b[i]) * f));
}

// Per-pixel grain from a hash of the position: -amplitude to +amplitude, like sensor noise.
inline double Grain(std::uint64_t seed, int x, int y, double amplitude) {
  return amplitude * (2 * HashUnit(seed, x, y) - 1);
}

// Spreads a fractal value, which stays near 0.5, over the whole range 0 to 1.
inline double Stretch(double v) { return std::fmin(1.0, std::fmax(0.0, (v - 0.5) * 3 + 0.5)); }

struct Size {
  int width;
  int height;
};

// A texture of the given side: square, or in a quarter of the cases 2, 4 or 8 times as long as
// it is wide (the short side no shorter than shortestSide), lying either way.
inline Size RandomShape(int side, int shortestSide, Random& random) {
  Size size{side,
            random.Below(4) == 0 ? std::max(shortestSide, side / (2 << random.Below(3))) : side};
  if (random.Below(2) == 0) std::swap(size.width, size.height);
  return size;
}

inline void HalveLongerSide(Size& size) {
  if (size.width >= size.height)
    size.width /= 2;
  else
    size.height /= 2;
}

using Painter = std::function<Color(int x, int y)>;

// One texture of a folder: its file name, its size, and how to paint it, which draws on the
// folder's random stream when the texture is painted (the textures are painted in order).
struct TextureSpec {
  std::string fileName;
  int width;
  int height;
  std::function<Painter(Random& random, const ValueNoise& noise)> makePainter;
};

}  // namespace procedural
