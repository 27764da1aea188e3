#include "platform/png_decoder.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codecs_common.h"
#include "platform/errors.h"
#include "platform/png_errors.h"

namespace platform {
namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr const char* kCodec = "libpng";

// Ancillary chunks are skipped unread, yet no single chunk may claim more than this, and
// libpng may keep no more than this many of them.
constexpr png_alloc_size_t kChunkSizeLimit = 8 * 1024 * 1024;
constexpr png_uint_32 kChunkCountLimit = 256;

// What the libpng callbacks reach: plain data only, since an error jumps back across it.
struct PngReadContext {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
  PngErrorMessage error;
};

void ReadFromMemory(png_structp png, png_bytep into, std::size_t count) {
  auto* context = static_cast<PngReadContext*>(png_get_io_ptr(png));
  if (count > context->size - context->position) png_error(png, "Read beyond end of data");
  std::memcpy(into, context->data + context->position, count);
  context->position += count;
}

// The stored image as the file's header describes it.
struct PngHeader {
  png_uint_32 width;
  png_uint_32 height;
  int bitDepth;
  int colorType;
  bool hasTransparentColor;  // a tRNS chunk on a greyscale or colour image
};

// The bitmap format an image decodes to, and the libpng transforms that turn its rows into
// that format's layout (blue, green, red, alpha; 16-bit samples little-endian).
struct PngLayout {
  PixelFormat format;
  bool unpackToBytes = false;  // 1, 2 and 4-bit samples to one byte each, values unchanged
  bool expandToAlpha = false;  // low-depth grey to 8 bits, a tRNS colour to an alpha channel
  bool greyToRgb = false;
  bool littleEndian16 = false;
};

PngLayout ChooseLayout(const PngHeader& header) {
  const bool wide = header.bitDepth == 16;
  const bool lowDepth = header.bitDepth < 8;
  switch (header.colorType) {
    case PNG_COLOR_TYPE_PALETTE:
      return {.format = PixelFormat8bppIndexed, .unpackToBytes = lowDepth};
    case PNG_COLOR_TYPE_GRAY:
      if (wide)
        return {.format = header.hasTransparentColor ? PixelFormat64bppARGB : PixelFormat48bppRGB,
                .expandToAlpha = header.hasTransparentColor,
                .greyToRgb = true,
                .littleEndian16 = true};
      if (!header.hasTransparentColor)
        return {.format = PixelFormat8bppIndexed, .unpackToBytes = lowDepth};
      return {.format = PixelFormat32bppARGB, .expandToAlpha = true, .greyToRgb = true};
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return {.format = wide ? PixelFormat64bppARGB : PixelFormat32bppARGB,
              .greyToRgb = true,
              .littleEndian16 = wide};
    case PNG_COLOR_TYPE_RGB:
      if (header.hasTransparentColor)
        return {.format = wide ? PixelFormat64bppARGB : PixelFormat32bppARGB,
                .expandToAlpha = true,
                .littleEndian16 = wide};
      return {.format = wide ? PixelFormat48bppRGB : PixelFormat24bppRGB, .littleEndian16 = wide};
    default:  // PNG_COLOR_TYPE_RGB_ALPHA; libpng refuses every other colour type
      return {.format = wide ? PixelFormat64bppARGB : PixelFormat32bppARGB, .littleEndian16 = wide};
  }
}

// The three functions below run libpng under a setjmp frame. They hold no object with a
// destructor, so the error callback's longjmp skips nothing; false means libpng failed and
// left its message in the context.

// Sets up strict validation and reads every chunk up to the image data.
bool ReadHeader(png_structp png, png_infop info, PngReadContext* context) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, context, ReadFromMemory);
  // Damage anywhere fails: CRC errors in every chunk, a wrong zlib checksum and whatever
  // libpng would otherwise only warn about as "benign".
  png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
  png_set_option(png, PNG_IGNORE_ADLER32, 0);  // takes 0 or 1, not PNG_OPTION_OFF (which means on)
  png_set_benign_errors(png, 0);
  // Indices beyond the palette are allowed; the bitmap's palette is padded to cover them.
  png_set_check_for_invalid_index(png, 0);
  // Every ancillary chunk except tRNS is skipped (its CRC still checked): colour management
  // is not applied, and nothing else in them matters here.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_chunk_malloc_max(png, kChunkSizeLimit);
  png_set_chunk_cache_max(png, kChunkCountLimit);
  // The format's own limit: the pixel-buffer size check refuses what is too large.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_read_info(png, info);
  return true;
}

bool ApplyLayout(png_structp png, png_infop info, const PngLayout* layout, int* passes,
                 std::size_t* rowBytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (layout->unpackToBytes) png_set_packing(png);
  if (layout->expandToAlpha) png_set_expand(png);
  if (layout->greyToRgb) png_set_gray_to_rgb(png);
  if (layout->littleEndian16) png_set_swap(png);
  png_set_bgr(png);
  *passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  *rowBytes = png_get_rowbytes(png, info);
  return true;
}

// Reads the rows straight into the bitmap's memory, pass by pass for an interlaced image
// (each pass fills in its own pixels of the rows), then the chunks after the image data.
bool ReadRows(png_structp png, png_infop info, const BitmapLock* pixels, int passes) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < pixels->Height(); ++y) png_read_row(png, pixels->Row(y), nullptr);
  png_read_end(png, info);
  return true;
}

class PngReadStruct {
 public:
  explicit PngReadStruct(PngErrorMessage& error)
      : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, JumpOnPngError,
                                    IgnorePngWarning)) {
    if (png_) info_ = png_create_info_struct(png_);
    if (!info_) {
      png_destroy_read_struct(&png_, nullptr, nullptr);
      throw OutOfMemoryException("Out of memory.");
    }
  }
  PngReadStruct(const PngReadStruct&) = delete;
  PngReadStruct& operator=(const PngReadStruct&) = delete;
  ~PngReadStruct() { png_destroy_read_struct(&png_, &info_, nullptr); }

  png_structp Png() const { return png_; }
  png_infop Info() const { return info_; }

 private:
  png_structp png_;
  png_infop info_ = nullptr;
};

PngHeader GetHeader(const PngReadStruct& reader) {
  PngHeader header{};
  png_get_IHDR(reader.Png(), reader.Info(), &header.width, &header.height, &header.bitDepth,
               &header.colorType, nullptr, nullptr, nullptr);
  header.hasTransparentColor = header.colorType != PNG_COLOR_TYPE_PALETTE &&
                               png_get_valid(reader.Png(), reader.Info(), PNG_INFO_tRNS) != 0;
  return header;
}

// The file's palette with its tRNS alphas, padded with opaque black up to the highest
// index the pixels use, so that every pixel reads a defined colour.
std::vector<Color> FilePalette(const PngReadStruct& reader, int highestIndex) {
  png_colorp entries = nullptr;
  int count = 0;
  png_get_PLTE(reader.Png(), reader.Info(), &entries, &count);
  png_bytep alphas = nullptr;
  int alphaCount = 0;
  png_get_tRNS(reader.Png(), reader.Info(), &alphas, &alphaCount, nullptr);
  std::vector<Color> palette;
  palette.reserve(std::max(count, highestIndex + 1));
  for (int i = 0; i < count; ++i) {
    const std::uint8_t alpha = i < alphaCount ? alphas[i] : 255;
    palette.push_back(MakeArgb(alpha, entries[i].red, entries[i].green, entries[i].blue));
  }
  if (static_cast<int>(palette.size()) <= highestIndex)
    palette.resize(highestIndex + 1, Colors::Black);
  return palette;
}

// The bytes of image data (IDAT chunks) that the file holds, walking its chunks from the
// signature on; a chunk that the file cuts short counts with the bytes that are there.
std::uint64_t StoredImageDataBytes(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kChunkFrame = 8;  // length and type; the data and a 4-byte CRC follow
  std::uint64_t total = 0;
  std::size_t position = sizeof kPngSignature;
  while (bytes.size() - position >= kChunkFrame) {
    const std::uint8_t* frame = bytes.data() + position;
    const std::uint64_t length =
        (std::uint64_t{frame[0]} << 24) | (frame[1] << 16) | (frame[2] << 8) | frame[3];
    position += kChunkFrame;
    const std::uint64_t left = bytes.size() - position;
    if (std::memcmp(frame + 4, "IDAT", 4) == 0) total += std::min(length, left);
    if (left < length + 4) break;
    position += static_cast<std::size_t>(length) + 4;
  }
  return total;
}

// Deflate expands data at most 1032 times (a 258-byte match coded in two bits), so the image
// data that a file holds bounds the pixels it can describe. A header that states more is
// refused before the bitmap's memory is taken: no file can fill it.
void CheckImageDataCanFill(std::span<const std::uint8_t> bytes, const PngHeader& header,
                           int channels) {
  constexpr std::uint64_t kMaxExpansion = 1032;
  constexpr std::uint64_t kMargin = 4096;  // zlib header, block headers, filter bytes
  // CheckDecodedSize has kept width x height below 2^31, so this cannot overflow.
  const std::uint64_t pixelBytes = (std::uint64_t{header.width} * header.height *
                                        static_cast<std::uint64_t>(header.bitDepth * channels) +
                                    7) /
                                   8;
  if (pixelBytes <= StoredImageDataBytes(bytes) * kMaxExpansion + kMargin) return;
  ThrowCodecError(kCodec, "the file's image data is far too short for the " +
                              std::to_string(header.width) + " x " + std::to_string(header.height) +
                              " pixels that its header states");
}

int HighestIndex(const BitmapLock& pixels) {
  std::uint8_t highest = 0;
  for (int y = 0; y < pixels.Height(); ++y) {
    const std::uint8_t* row = pixels.Row(y);
    highest = std::max(highest, *std::max_element(row, row + pixels.Width()));
  }
  return highest;
}

}  // namespace

bool HasPngSignature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= sizeof kPngSignature &&
         std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin());
}

std::unique_ptr<Bitmap> DecodePng(std::span<const std::uint8_t> bytes,
                                  const StatedSizeCheck& checkStatedSize) {
  PngReadContext context{bytes.data(), bytes.size(), 0, {}};
  PngReadStruct reader(context.error);
  if (!ReadHeader(reader.Png(), reader.Info(), &context))
    ThrowCodecError(kCodec, context.error.text);

  const PngHeader header = GetHeader(reader);
  if (checkStatedSize) checkStatedSize(header.width, header.height);
  const PngLayout layout = ChooseLayout(header);
  CheckDecodedSize(header.width, header.height, layout.format);
  CheckImageDataCanFill(bytes, header, png_get_channels(reader.Png(), reader.Info()));
  auto bitmap = NewDecodedBitmap(header.width, header.height, layout.format);

  int passes = 1;
  std::size_t rowBytes = 0;
  if (!ApplyLayout(reader.Png(), reader.Info(), &layout, &passes, &rowBytes))
    ThrowCodecError(kCodec, context.error.text);
  const std::size_t expectedRowBytes =
      static_cast<std::size_t>(header.width) * (GetPixelFormatSize(layout.format) / 8);
  if (rowBytes != expectedRowBytes)
    ThrowCodecError(kCodec, "unexpected row layout after transforms");

  int highestIndex = 0;
  {
    BitmapLock pixels = bitmap->LockBits(ImageLockMode::WriteOnly, layout.format);
    if (!ReadRows(reader.Png(), reader.Info(), &pixels, passes))
      ThrowCodecError(kCodec, context.error.text);
    if (header.colorType == PNG_COLOR_TYPE_PALETTE) highestIndex = HighestIndex(pixels);
  }
  if (header.colorType == PNG_COLOR_TYPE_PALETTE)
    bitmap->SetPalette(FilePalette(reader, highestIndex));
  else if (layout.format == PixelFormat8bppIndexed)
    bitmap->SetPalette(GreyscalePalette(header.bitDepth));
  return bitmap;
}

}  // namespace platform
