// Selecting the texture files of a folder and checking that each can be packed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/imaging.h"

namespace core::TextureUtil {

// A file that passed the checks, with the texture bitmap that checking it made, so that
// loading it need not decode it again.
struct CheckedTextureFile {
  std::string Path;
  std::unique_ptr<platform::Bitmap> Bitmap;  // as ToTextureBitmap makes it
};

// The folder's own files whose names are texture file names, in the order the file system
// lists them, once every one has passed FilterTextureFiles.
std::vector<CheckedTextureFile> FindTextureFiles(const std::string& folder);

// Decodes each file in turn and checks it: width and height each a power of two from 4 to
// 4096, pixel format 24-bit RGB or 32-bit ARGB. The first file that fails raises its error
// (with a line naming the file), so a returned list holds every given path, in order.
std::vector<CheckedTextureFile> FilterTextureFiles(const std::vector<std::string>& paths);

}  // namespace core::TextureUtil
