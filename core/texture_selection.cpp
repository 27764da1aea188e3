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

std::unique_ptr<platform::Bitmap> CheckTextureFile(const std::string& path) {
  const std::unique_ptr<platform::Bitmap> image = DecodeTextureFile(path);
  // The size is tested before the copy is made, so that an image far too large is refused
  // for its size instead of taking memory for a copy first.
  if (!IsAcceptedSide(image->Width()) || !IsAcceptedSide(image->Height()))
    throw platform::IOException(kTextureSizeMessage);
  // The texture's bitmap is made here, so that a file that cannot be converted fails before
  // any texture is loaded. Loading takes it as it is: decoding the same bytes again would give
  // the same pixels and could fail only where this has already failed. Each bitmap kept takes
  // the memory that its loaded texture takes in any case; it is only taken one pass earlier.
  std::unique_ptr<platform::Bitmap> bitmap = ToTextureBitmap(*image);
  if (!IsAcceptedFormat(image->Format()))
    throw platform::IOException("Image pixel format has to be 24 or 32 bit.");
  return bitmap;
}

}  // namespace

std::vector<CheckedTextureFile> FindTextureFiles(const std::string& folder) {
  std::vector<std::string> selected;
  for (const std::string& name : platform::ListFileNames(folder))
    if (IsTextureFileName(name)) selected.push_back(platform::Combine(folder, name));
  return FilterTextureFiles(selected);
}

std::vector<CheckedTextureFile> FilterTextureFiles(const std::vector<std::string>& paths) {
  std::vector<CheckedTextureFile> passed;
  passed.reserve(paths.size());
  for (const std::string& path : paths)
    passed.push_back({path, NamingFileOnError(path, [&] { return CheckTextureFile(path); })});
  return passed;
}

}  // namespace core::TextureUtil
