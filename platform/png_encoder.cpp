// SavePng: any bitmap as an 8-bit RGBA PNG, streamed row by row into a file that replaces
// the old one only when complete.
#include <png.h>

#include <exception>

#include "platform/codecs.h"
#include "platform/codecs_common.h"
#include "platform/errors.h"
#include "platform/png_errors.h"
#include "platform/replacing_file_writer.h"

namespace platform {
namespace {

constexpr const char* kCodec = "libpng";

// What libpng's callbacks reach. An error jumps back across the libpng frames, never across
// this: it lives in SavePng's frame, and holds the file error that ended the writing.
struct PngWriteContext {
  ReplacingFileWriter* file;
  std::exception_ptr fileError;
  PngErrorMessage error;
};

bool WriteToFileNoThrow(PngWriteContext& context, png_bytep data, std::size_t length) noexcept {
  try {
    context.file->Write(data, length);
    return true;
  } catch (...) {
    context.fileError = std::current_exception();
    return false;
  }
}

// A file error must not unwind through libpng: it is kept, and libpng is told to stop.
void WriteToFile(png_structp png, png_bytep data, std::size_t length) {
  auto* context = static_cast<PngWriteContext*>(png_get_io_ptr(png));
  if (!WriteToFileNoThrow(*context, data, length)) png_error(png, "writing the file failed");
}

void FlushNothing(png_structp) {}  // the file is flushed when it is committed

// Runs libpng under a setjmp frame and holds no object with a destructor, so the error
// callback's longjmp skips nothing; false means libpng or the file failed.
bool WriteRgbaPng(png_structp png, png_infop info, PngWriteContext* context,
                  const BitmapLock* pixels) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, context, WriteToFile, FlushNothing);
  // The programs save images of at most 256 colours with long transparent runs: row filters
  // only hurt those, and zlib level 2 is several times faster than the default for files no
  // larger than libpng's default settings give.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 2);
  png_set_IHDR(png, info, static_cast<png_uint_32>(pixels->Width()),
               static_cast<png_uint_32>(pixels->Height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);  // the locked rows hold blue, green, red, alpha
  for (int y = 0; y < pixels->Height(); ++y) png_write_row(png, pixels->Row(y));
  png_write_end(png, info);
  return true;
}

class PngWriteStruct {
 public:
  explicit PngWriteStruct(PngErrorMessage& error)
      : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, JumpOnPngError,
                                     IgnorePngWarning)) {
    if (png_) info_ = png_create_info_struct(png_);
    if (!info_) {
      png_destroy_write_struct(&png_, nullptr);
      throw OutOfMemoryException("Out of memory.");
    }
  }
  PngWriteStruct(const PngWriteStruct&) = delete;
  PngWriteStruct& operator=(const PngWriteStruct&) = delete;
  ~PngWriteStruct() { png_destroy_write_struct(&png_, &info_); }

  png_structp Png() const { return png_; }
  png_infop Info() const { return info_; }

 private:
  png_structp png_;
  png_infop info_ = nullptr;
};

}  // namespace

void SavePng(const Bitmap& bitmap, const std::string& path) {
  BitmapLock pixels = bitmap.LockBits(ImageLockMode::ReadOnly, PixelFormat32bppARGB);
  ReplacingFileWriter file(path);
  PngWriteContext context{&file, nullptr, {}};
  PngWriteStruct writer(context.error);
  if (!WriteRgbaPng(writer.Png(), writer.Info(), &context, &pixels)) {
    if (context.fileError) std::rethrow_exception(context.fileError);
    ThrowCodecError(kCodec, context.error.text);
  }
  file.Commit();
}

}  // namespace platform
