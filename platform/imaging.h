// A small imaging layer: bitmaps in the classic GDI+ pixel formats, locking of their pixels
// with format conversion, source-over drawing, palettes and property items. Decoding and
// saving image files live in codecs.h.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/large_memory.h"

namespace platform {

// A colour as a 32-bit ARGB value: alpha in bits 24 to 31, then red, green and blue.
using Color = std::uint32_t;

namespace Colors {
inline constexpr Color Transparent = 0x00FFFFFF;
inline constexpr Color Black = 0xFF000000;
inline constexpr Color White = 0xFFFFFFFF;
}  // namespace Colors

constexpr Color MakeArgb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (Color{a} << 24) | (Color{r} << 16) | (Color{g} << 8) | Color{b};
}
constexpr std::uint8_t AlphaOf(Color c) { return static_cast<std::uint8_t>(c >> 24); }
constexpr std::uint8_t RedOf(Color c) { return static_cast<std::uint8_t>(c >> 16); }
constexpr std::uint8_t GreenOf(Color c) { return static_cast<std::uint8_t>(c >> 8); }
constexpr std::uint8_t BlueOf(Color c) { return static_cast<std::uint8_t>(c); }

// Pixel formats keep their GDI+ values: callers compare them as numbers, and bits 8 to 15
// hold the bits per pixel.
using PixelFormat = std::int32_t;
inline constexpr PixelFormat PixelFormat1bppIndexed = 0x30101;
inline constexpr PixelFormat PixelFormat4bppIndexed = 0x30402;
inline constexpr PixelFormat PixelFormat8bppIndexed = 0x30803;
inline constexpr PixelFormat PixelFormat16bppRGB555 = 0x21005;
inline constexpr PixelFormat PixelFormat16bppRGB565 = 0x21006;
inline constexpr PixelFormat PixelFormat16bppARGB1555 = 0x61007;
inline constexpr PixelFormat PixelFormat24bppRGB = 0x21808;
inline constexpr PixelFormat PixelFormat32bppRGB = 0x22009;
inline constexpr PixelFormat PixelFormat32bppARGB = 0x26200A;
inline constexpr PixelFormat PixelFormat48bppRGB = 0x10300C;
inline constexpr PixelFormat PixelFormat64bppARGB = 0x34400D;

constexpr int GetPixelFormatSize(PixelFormat format) { return (format >> 8) & 0xFF; }
constexpr bool IsIndexedPixelFormat(PixelFormat format) { return (format & 0x10000) != 0; }

// The palette a new bitmap of the format starts with: black and white for 1 bit per pixel, the 16
// system colours for 4 bits, those, the 216-colour cube and opaque black up to 256 entries for 8
// bits; empty for formats without a palette.
std::vector<Color> DefaultPalette(PixelFormat format);

// Property item 0x5104: the index of the transparent palette entry.
inline constexpr std::int32_t PropertyTagIndexTransparent = 0x5104;
inline constexpr std::int16_t PropertyTagTypeByte = 1;

struct PropertyItem {
  std::int32_t Id = 0;
  std::int16_t Type = 0;
  std::vector<std::uint8_t> Value;
};

enum class ImageLockMode { ReadOnly = 1, WriteOnly = 2, ReadWrite = 3 };

class Bitmap;

// A locked 32-bit ARGB pixel is the bytes blue, green, red, alpha: one Color in the memory of a
// little-endian host, which lets colour rows view the bytes in place.
static_assert(std::endian::native == std::endian::little);

// Pixels of a whole bitmap, locked in a requested format until Unlock() or destruction. Rows
// run from the top, Stride() bytes apart. In the bitmap's own format they are the bitmap's
// memory, and writes change the bitmap at once. In another format (only reading as 32-bit ARGB
// is allowed) they are a converted copy, dropped when the lock ends: nothing is written back.
class BitmapLock {
 public:
  BitmapLock(BitmapLock&& other) noexcept;
  BitmapLock& operator=(BitmapLock&&) = delete;
  ~BitmapLock();

  std::uint8_t* Scan0() const { return scan0_; }
  int Stride() const { return stride_; }
  // The bytes of row y (0 at the top) in the locked format.
  std::uint8_t* Row(int y) const {
    return scan0_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_);
  }
  // Row y of a 32-bit ARGB lock as Width() colours. A lock in another format has no such view:
  // asking is an ImagingException, one compare a row, where an assert would read wrong colours
  // in a release build.
  std::span<Color> ColorRow(int y) const {
    RequireArgb();
    return {reinterpret_cast<Color*>(Row(y)),
            static_cast<std::size_t>(stride_) / sizeof(Color)};  // no padding
  }
  // Every row of a 32-bit ARGB lock, one after another: such rows need no padding, so this is
  // Width() * Height() colours. A lock in another format is an ImagingException.
  std::span<Color> ColorRows() const {
    RequireArgb();
    return {reinterpret_cast<Color*>(scan0_), Size() / sizeof(Color)};
  }
  int Width() const;
  int Height() const;
  PixelFormat Format() const { return format_; }
  // Size in bytes of the locked memory: Stride() * Height().
  std::size_t Size() const;

  void Unlock();

 private:
  friend class Bitmap;
  BitmapLock(const Bitmap& bitmap, PixelFormat format);
  void RequireArgb() const {
    if (format_ != PixelFormat32bppARGB) ThrowNotArgb();
  }
  [[noreturn]] void ThrowNotArgb() const;

  const Bitmap* bitmap_;
  PixelFormat format_;
  int stride_ = 0;
  std::uint8_t* scan0_ = nullptr;
  // Empty when the bitmap's own memory is locked. Held as colours, so that a Color view of the
  // copy reads Color objects; the bitmap's own memory comes untyped from the allocator.
  std::vector<Color> converted_;
};

class Bitmap {
 public:
  // A new bitmap with every pixel 0. Indexed bitmaps get a palette of 2, 16 or 256 entries:
  // black and white; the 16 classic system colours; those 16, the 216-colour cube of the
  // steps 0, 51, ..., 255, and 24 entries of opaque black.
  // Width or height below 1: ArgumentException "Parameter is not valid."; a row above
  // 2^31 - 1 bytes or pixel memory not available: OutOfMemoryException "Out of memory."
  Bitmap(int width, int height, PixelFormat format);
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  PixelFormat Format() const { return format_; }
  // Bytes from one row to the next in the bitmap's own format (rows padded to 4 bytes).
  int Stride() const { return stride_; }

  // Locks the whole bitmap. Supported: any format as itself, and reading any format as
  // PixelFormat32bppARGB. A second lock while one is held is an ImagingException.
  BitmapLock LockBits(ImageLockMode mode, PixelFormat format);
  // A const bitmap can only be locked for reading.
  BitmapLock LockBits(ImageLockMode mode, PixelFormat format) const;

  const std::vector<Color>& Palette() const { return palette_; }
  void SetPalette(std::span<const Color> colors);

  const std::vector<PropertyItem>& PropertyItems() const { return propertyItems_; }
  // Adds the item, or replaces the one with the same Id.
  void SetPropertyItem(const PropertyItem& item);

 private:
  friend class BitmapLock;
  friend class Graphics;

  BitmapLock Lock(ImageLockMode mode, PixelFormat format) const;

  int width_;
  int height_;
  PixelFormat format_;
  int stride_;
  ZeroedMemory pixels_;
  std::vector<Color> palette_;
  std::vector<PropertyItem> propertyItems_;
  mutable bool locked_ = false;
};

// A drawing surface over a 32-bit ARGB bitmap. Drawing blends the source over what is there
// (source-over with straight alpha): a source pixel of alpha 255, or any source pixel drawn
// onto a pixel of alpha 0, replaces the destination; a source pixel of alpha 0 leaves it.
class Graphics {
 public:
  explicit Graphics(Bitmap& target);

  void Clear(Color color);
  // Draws the image unscaled with its top-left corner at (x, y); the part outside the
  // target is clipped.
  void DrawImage(const Bitmap& image, int x, int y);
  // Draws the image into the rectangle; only the image's own size is supported, so this
  // is DrawImage(image, x, y) for width and height equal to the image's.
  void DrawImage(const Bitmap& image, int x, int y, int width, int height);

 private:
  Bitmap& target_;
};

}  // namespace platform
