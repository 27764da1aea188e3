#include "platform/jpeg_decoder.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/codecs_common.h"
#include "platform/errors.h"

namespace platform {
namespace {

constexpr const char* kCodec = "libjpeg";

// What libjpeg's callbacks reach: plain C data only, since an error jumps back across it.
struct JpegDecodeContext {
  jpeg_decompress_struct decoder;
  jpeg_error_mgr errors;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JumpOnJpegError(j_common_ptr common) {
  auto* context = static_cast<JpegDecodeContext*>(common->client_data);
  common->err->format_message(common, context->message);
  std::longjmp(context->jump, 1);
}

// A warning about damaged data (premature end, bad Huffman code, ...) ends the decoding
// like an error; notes on unusual but harmless headers and trace messages do not.
void OnJpegMessage(j_common_ptr common, int level) {
  if (level >= 0) return;
  const int code = common->err->msg_code;
  if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM) return;
  JumpOnJpegError(common);
}

// The two functions below run libjpeg under a setjmp frame. They hold no object with a
// destructor, so the error callback's longjmp skips nothing; false means libjpeg failed
// and left its message in the context.

bool ReadHeader(JpegDecodeContext* context, const std::uint8_t* data, std::size_t size) {
  if (setjmp(context->jump)) return false;
  jpeg_create_decompress(&context->decoder);
  jpeg_mem_src(&context->decoder, data, size);
  jpeg_read_header(&context->decoder, TRUE);
  return true;
}

// Decodes the rows straight into the bitmap's memory and reads on to the end of the image.
bool ReadRows(JpegDecodeContext* context, int components, const BitmapLock* pixels) {
  if (setjmp(context->jump)) return false;
  jpeg_decompress_struct* decoder = &context->decoder;
  jpeg_start_decompress(decoder);
  if (decoder->output_components != components || decoder->output_width != decoder->image_width ||
      decoder->output_height != decoder->image_height) {
    std::snprintf(context->message, sizeof context->message, "unexpected output layout");
    return false;
  }
  while (decoder->output_scanline < decoder->output_height) {
    JSAMPROW row = pixels->Row(static_cast<int>(decoder->output_scanline));
    if (jpeg_read_scanlines(decoder, &row, 1) != 1) {
      std::snprintf(context->message, sizeof context->message,
                    "decoding stopped before the last row");
      return false;
    }
  }
  jpeg_finish_decompress(decoder);
  return true;
}

// Huffman coding spends at least one bit on every 8 x 8 block of a scan, so the first scan's
// blocks cannot outnumber the bits of the file. A header that states more pixels is refused
// before the bitmap's memory (and libjpeg's, for a progressive file) is taken: no file can
// fill it. Arithmetic coding can spend a fraction of a bit on a block, so it has no such bound
// below the decoded-size limit.
void CheckDataCanFill(const jpeg_decompress_struct& decoder, std::size_t fileBytes) {
  if (decoder.arith_code) return;
  std::uint64_t blocks = 0;
  for (int i = 0; i < decoder.comps_in_scan; ++i)
    blocks += std::uint64_t{decoder.cur_comp_info[i]->width_in_blocks} *
              decoder.cur_comp_info[i]->height_in_blocks;
  if (blocks <= std::uint64_t{8} * fileBytes) return;
  ThrowCodecError(
      kCodec, "the file is far too short for the " + std::to_string(decoder.image_width) + " x " +
                  std::to_string(decoder.image_height) + " pixels that its header states");
}

class JpegDecoderGuard {
 public:
  explicit JpegDecoderGuard(JpegDecodeContext& context) : context_(context) {}
  JpegDecoderGuard(const JpegDecoderGuard&) = delete;
  JpegDecoderGuard& operator=(const JpegDecoderGuard&) = delete;
  // Also safe when creating the decoder failed half-way: it then holds no memory manager.
  ~JpegDecoderGuard() { jpeg_destroy_decompress(&context_.decoder); }

 private:
  JpegDecodeContext& context_;
};

}  // namespace

bool HasJpegSignature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

std::unique_ptr<Bitmap> DecodeJpeg(std::span<const std::uint8_t> bytes,
                                   const StatedSizeCheck& checkStatedSize) {
  JpegDecodeContext context{};
  context.decoder.err = jpeg_std_error(&context.errors);
  context.errors.error_exit = JumpOnJpegError;
  context.errors.emit_message = OnJpegMessage;
  context.decoder.client_data = &context;
  JpegDecoderGuard guard(context);
  if (!ReadHeader(&context, bytes.data(), bytes.size())) ThrowCodecError(kCodec, context.message);

  jpeg_decompress_struct& decoder = context.decoder;
  if (checkStatedSize) checkStatedSize(decoder.image_width, decoder.image_height);
  const bool grey = decoder.jpeg_color_space == JCS_GRAYSCALE;
  if (!grey && decoder.jpeg_color_space != JCS_YCbCr && decoder.jpeg_color_space != JCS_RGB)
    ThrowCodecError(kCodec,
                    "the image's colour space (CMYK, YCCK or unknown) cannot be converted to RGB");
  decoder.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;

  const PixelFormat format = grey ? PixelFormat8bppIndexed : PixelFormat24bppRGB;
  CheckDecodedSize(decoder.image_width, decoder.image_height, format);
  CheckDataCanFill(decoder, bytes.size());
  auto bitmap = NewDecodedBitmap(decoder.image_width, decoder.image_height, format);
  {
    BitmapLock pixels = bitmap->LockBits(ImageLockMode::WriteOnly, bitmap->Format());
    if (!ReadRows(&context, grey ? 1 : 3, &pixels)) ThrowCodecError(kCodec, context.message);
  }
  if (grey) bitmap->SetPalette(GreyscalePalette(8));
  return bitmap;
}

}  // namespace platform
