// The mipmap chain of a texture: its own bitmap, then halves down to the first level with a
// side below 8.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/imaging.h"

namespace core {

// Level 0 is the texture's own bitmap, only borrowed; the chain owns the levels above it.
class MipmapChain {
 public:
  explicit MipmapChain(const platform::Bitmap& level0) : level0_(&level0) {}

  void Append(std::unique_ptr<platform::Bitmap> level) {
    higherLevels_.push_back(std::move(level));
  }

  std::size_t Size() const { return 1 + higherLevels_.size(); }
  const platform::Bitmap& operator[](std::size_t level) const {
    return level == 0 ? *level0_ : *higherLevels_[level - 1];
  }
  const platform::Bitmap& Last() const { return (*this)[Size() - 1]; }

 private:
  const platform::Bitmap* level0_;
  std::vector<std::unique_ptr<platform::Bitmap>> higherLevels_;
};

namespace TextureUtil {

// The chain that starts with the bitmap itself; the bitmap must outlive the chain.
MipmapChain CreateMipmaps(const platform::Bitmap& bitmap);

// A new 32-bit ARGB bitmap of half the width and height. Each pixel averages the opaque
// pixels (alpha 128 or more) of its 2 x 2 block, fractions dropped, and is opaque with alpha
// 255; a block without opaque pixels gives 0, 0, 0, 0.
std::unique_ptr<platform::Bitmap> CreateMipMap(const platform::Bitmap& source);

}  // namespace TextureUtil
}  // namespace core
