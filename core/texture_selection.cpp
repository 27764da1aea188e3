#include "core/texture_selection.h"

#include "core/texture_file.h"
#include "core/texture_name.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace core::TextureUtil {
namespace {

bool IsAcceptedSide(int side) { return side >= 4 && side <= 4096 && (side & (side - 1)) == 0; }

bool IsAcceptedFormat(platform::PixelFormat format) {
  return format == platform::PixelFormat32bppARGB || format == platform::PixelFormat24bppRGB;
}

void CheckTextureFile(const std::string& path) {
  const std::unique_ptr<platform::Bitmap> image = DecodeTextureFile(path);
  // The size is tested before the copy is made, so that an image far too large is refused
  // for its size instead of taking memory for a copy first.
  if (!IsAcceptedSide(image->Width()) || !IsAcceptedSide(image->Height()))
    throw platform::IOException(kTextureSizeMessage);
  // The texture's bitmap is made as loading makes it, so that a file that cannot be
  // converted fails here, before any texture is loaded.
  ToTextureBitmap(*image);
  if (!IsAcceptedFormat(image->Format()))
    throw platform::IOException("Image pixel format has to be 24 or 32 bit.");
}

}  // namespace

std::vector<std::string> FindTextureFiles(const std::string& folder) {
  std::vector<std::string> selected;
  for (const std::string& name : platform::ListFileNames(folder))
    if (IsTextureFileName(name)) selected.push_back(platform::Combine(folder, name));
  return FilterTextureFiles(selected);
}

std::vector<std::string> FilterTextureFiles(const std::vector<std::string>& paths) {
  std::vector<std::string> passed;
  passed.reserve(paths.size());
  for (const std::string& path : paths) {
    NamingFileOnError(path, [&] { CheckTextureFile(path); });
    passed.push_back(path);
  }
  return passed;
}

}  // namespace core::TextureUtil
