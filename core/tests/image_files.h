// Image files made in the tests, written with libpng and libjpeg directly, so that the
// loader is fed files that do not come from our own encoder.
#pragma once

#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/imaging.h"

namespace core::testing {

enum class PngKind { Rgba8, Rgb8, Indexed8, Grey16 };

// A PNG of the given kind. Colour kinds take their pixels row by row from the top (opaque
// grey when none are given); the indexed and 16-bit kinds hold one colour.
inline std::vector<std::uint8_t> EncodePng(int width, int height, PngKind kind,
                                           const std::vector<platform::Color>& pixels = {}) {
  std::vector<std::uint8_t> file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, where setjmp then returns nonzero; both
  // structs are freed before the exception leaves.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng could not write the test image");
  }
  png_set_write_fn(
      png, &file,
      [](png_structp p, png_bytep data, png_size_t length) {
        // The pointer to file that was handed to png_set_write_fn comes back here, so each piece
        // libpng writes is appended in memory.
        auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + length);
      },
      nullptr);
  const int colorType = kind == PngKind::Rgba8     ? PNG_COLOR_TYPE_RGB_ALPHA
                        : kind == PngKind::Rgb8    ? PNG_COLOR_TYPE_RGB
                        : kind == PngKind::Indexed8 ? PNG_COLOR_TYPE_PALETTE
                                                   : PNG_COLOR_TYPE_GRAY;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               kind == PngKind::Grey16 ? 16 : 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color paletteEntry{90, 120, 150};
  if (kind == PngKind::Indexed8) png_set_PLTE(png, info, &paletteEntry, 1);
  png_write_info(png, info);

  // Bytes per pixel rather than colour channels: Grey16 has one channel of two bytes.
  const int channels = kind == PngKind::Rgba8 ? 4 : kind == PngKind::Rgb8 ? 3 : kind == PngKind::Grey16 ? 2 : 1;
  // Starts as zeros and stays so for Indexed8 and Grey16: every pixel is then palette entry 0 (90,
  // 120, 150) or black.
  std::vector<png_byte> row(static_cast<std::size_t>(width) * channels);
  for (int y = 0; y < height; ++y) {
    if (kind == PngKind::Rgba8 || kind == PngKind::Rgb8) {
      for (int x = 0; x < width; ++x) {
        const platform::Color c = pixels.empty() ? platform::MakeArgb(255, 128, 128, 128)
                                                 : pixels.at(static_cast<std::size_t>(y * width + x));
        png_byte* p = &row[static_cast<std::size_t>(x) * channels];
        // PNG rows hold red, green, blue and then alpha, one byte each.
        p[0] = platform::RedOf(c);
        p[1] = platform::GreenOf(c);
        p[2] = platform::BlueOf(c);
        if (channels == 4) p[3] = platform::AlphaOf(c);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return file;
}

// A baseline JPEG of one colour.
inline std::vector<std::uint8_t> EncodeJpeg(int width, int height, platform::Color color) {
  jpeg_compress_struct compressor;
  jpeg_error_mgr errors;
  // Set before jpeg_create_compress, which may already report errors through it. The standard
  // handler ends the process on a fatal error, so no failure path follows.
  compressor.err = jpeg_std_error(&errors);
  jpeg_create_compress(&compressor);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer the library allocates the output itself. Pointer and size are final only
  // after jpeg_finish_compress, and the caller has to free the memory.
  jpeg_mem_dest(&compressor, &buffer, &size);
  compressor.image_width = static_cast<JDIMENSION>(width);
  compressor.image_height = static_cast<JDIMENSION>(height);
  compressor.input_components = 3;
  compressor.in_color_space = JCS_RGB;
  // Picks its defaults from in_color_space, so that has to be set first.
  jpeg_set_defaults(&compressor);
  // Quality 100 keeps the loss small, though a decoded pixel may still differ slightly from the
  // given colour.
  jpeg_set_quality(&compressor, 100, TRUE);
  jpeg_start_compress(&compressor, TRUE);
  std::vector<JSAMPLE> row;
  // The image has one colour, so this single row serves for every line.
  for (int x = 0; x < width; ++x)
    row.insert(row.end(), {platform::RedOf(color), platform::GreenOf(color), platform::BlueOf(color)});
  // The library advances next_scanline as it takes rows.
  while (compressor.next_scanline < compressor.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&compressor, rows, 1);
  }
  jpeg_finish_compress(&compressor);
  jpeg_destroy_compress(&compressor);
  std::vector<std::uint8_t> file(buffer, buffer + size);
  std::free(buffer);
  return file;
}

}  // namespace core::testing
