// Image files made in the tests, written with libpng and libjpeg directly, so that decoders and
// loaders are fed files that do not come from our own encoder. Colours are 32-bit ARGB values.
#pragma once

#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>

namespace test_support {

enum class PngKind { Rgba8, Rgb8, Indexed8, Grey16 };

// A PNG of the given kind. Colour kinds take their pixels row by row from the top (opaque
// grey when none are given); the indexed and 16-bit kinds hold one colour.
inline std::vector<std::uint8_t> EncodePng(int width, int height, PngKind kind,
                                           const std::vector<std::uint32_t>& argbPixels = {}) {
  std::vector<std::uint8_t> file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng could not write the test image");
  }
  png_set_write_fn(
      png, &file,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + length);
      },
      nullptr);
  const int colorType = kind == PngKind::Rgba8      ? PNG_COLOR_TYPE_RGB_ALPHA
                        : kind == PngKind::Rgb8     ? PNG_COLOR_TYPE_RGB
                        : kind == PngKind::Indexed8 ? PNG_COLOR_TYPE_PALETTE
                                                    : PNG_COLOR_TYPE_GRAY;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               kind == PngKind::Grey16 ? 16 : 8, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color paletteEntry{90, 120, 150};
  if (kind == PngKind::Indexed8) png_set_PLTE(png, info, &paletteEntry, 1);
  png_write_info(png, info);

  const int channels = kind == PngKind::Rgba8    ? 4
                       : kind == PngKind::Rgb8   ? 3
                       : kind == PngKind::Grey16 ? 2
                                                 : 1;
  std::vector<png_byte> row(static_cast<std::size_t>(width) * channels);
  for (int y = 0; y < height; ++y) {
    if (kind == PngKind::Rgba8 || kind == PngKind::Rgb8) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t argb = argbPixels.empty()
                                       ? 0xFF808080
                                       : argbPixels.at(static_cast<std::size_t>(y * width + x));
        png_byte* p = &row[static_cast<std::size_t>(x) * channels];
        p[0] = static_cast<png_byte>(argb >> 16);
        p[1] = static_cast<png_byte>(argb >> 8);
        p[2] = static_cast<png_byte>(argb);
        if (channels == 4) p[3] = static_cast<png_byte>(argb >> 24);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return file;
}

// One sample of a JPEG's input: component c of the pixel at x, y.
using JpegSample = std::function<std::uint8_t(int x, int y, int component)>;

struct JpegOptions {
  bool progressive = false;
  // Every component at full resolution keeps hard colour edges; off, the chroma is halved
  // both ways, as libjpeg does by default and most JPEG files in use are.
  bool fullResolutionChroma = true;
};

// A JPEG of quality 100 whose input has the given colour space and number of components.
inline std::vector<std::uint8_t> EncodeJpeg(int width, int height, J_COLOR_SPACE space,
                                            int components, const JpegSample& sample,
                                            JpegOptions options = {}) {
  jpeg_compress_struct encoder;
  jpeg_error_mgr errors;
  encoder.err = jpeg_std_error(&errors);
  jpeg_create_compress(&encoder);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&encoder, &out, &size);
  encoder.image_width = static_cast<JDIMENSION>(width);
  encoder.image_height = static_cast<JDIMENSION>(height);
  encoder.input_components = components;
  encoder.in_color_space = space;
  jpeg_set_defaults(&encoder);
  jpeg_set_quality(&encoder, 100, TRUE);
  if (options.fullResolutionChroma)
    for (int i = 0; i < encoder.num_components; ++i)
      encoder.comp_info[i].h_samp_factor = encoder.comp_info[i].v_samp_factor = 1;
  if (options.progressive) jpeg_simple_progression(&encoder);
  jpeg_start_compress(&encoder, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * components);
  while (encoder.next_scanline < encoder.image_height) {
    const int y = static_cast<int>(encoder.next_scanline);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c)
        row[static_cast<std::size_t>(x * components + c)] = sample(x, y, c);
    JSAMPROW rowPointer = row.data();
    jpeg_write_scanlines(&encoder, &rowPointer, 1);
  }
  jpeg_finish_compress(&encoder);
  std::vector<std::uint8_t> jpeg(out, out + size);
  std::free(out);
  jpeg_destroy_compress(&encoder);
  return jpeg;
}

// A baseline JPEG of one colour (its alpha is left out), laid out as libjpeg does by default.
inline std::vector<std::uint8_t> OneColourJpeg(int width, int height, std::uint32_t argb) {
  return EncodeJpeg(width, height, JCS_RGB, 3,
                    [argb](int, int, int component) {
                      return static_cast<std::uint8_t>(argb >> (16 - 8 * component));
                    },
                    {.fullResolutionChroma = false});
}

}  // namespace test_support
