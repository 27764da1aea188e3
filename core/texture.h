// A texture as the packer loads it from its PNG file.
#pragma once

#include <memory>
#include <string>

#include "platform/imaging.h"

namespace core {

struct Texture {
  // Upper-case name from the file name, without its "_T.png" or "_D.png" ending.
  std::string Name;
  // The image as 32-bit ARGB, owned by the texture; later steps only read it.
  std::unique_ptr<platform::Bitmap> Bitmap;
  bool IsDecal = false;
};

}  // namespace core
