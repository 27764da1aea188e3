// Steps that checking and loading a texture file share.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <utility>

#include "platform/errors.h"
#include "platform/imaging.h"

namespace core {

inline constexpr const char* kTextureSizeMessage =
    "Image size has to be power of two between 4 and 4096.";

// Reads the file and decodes it; the content decides the image format. The first bytes are
// read and checked alone, so that a file of another kind is refused unread however large it
// is; an image file is then read in one piece of its size. An image whose header states a side
// above 4096 is refused for its size before its pixels are decoded.
std::unique_ptr<platform::Bitmap> DecodeTextureFile(const std::string& path);

// The image as a texture holds it: 32-bit ARGB at the image's size, every pixel as decoded
// (alpha 255 for an image without alpha) except that a pixel of alpha 0 is 0, 0, 0, 0.
std::unique_ptr<platform::Bitmap> ToTextureBitmap(const platform::Bitmap& image);

// Runs the work for one texture file. An error on the way gets a line naming the file, so
// that users with hundreds of textures learn which one failed; the error itself goes on.
// Memory running out becomes the out-of-memory error, named the same way.
template <typename Work>
decltype(auto) NamingFileOnError(const std::string& path, Work&& work) {
  try {
    return std::forward<Work>(work)();
  } catch (platform::Exception& error) {
    error.AddDetail("File: " + path);
    throw;
  } catch (const std::bad_alloc&) {
    platform::OutOfMemoryException error("Out of memory.");
    error.AddDetail("File: " + path);
    throw error;
  }
}

}  // namespace core
