/*
 * Stores pixels as padded rows in one zeroed block and serves them through locks, either in place
 * or as a 32-bit ARGB copy. LockBits checks mode and format, then the lock's constructor points at
 * the bitmap's memory or converts it row by row through RowToArgb, looking up palette entries for
 * indexed formats. The bitmap's locked_ flag is shared state: a finished lock sets it, Unlock or
 * destruction clears it, and a second lock meanwhile throws. Drawing takes the same route, so
 * Clear and DrawImage fail while their target is locked elsewhere.
 */
#include "platform/imaging.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/errors.h"

namespace platform {
namespace {

// The order matters: a pixel's index selects the entry, and these are also the first 16 entries of
// the default 8-bit palette.
constexpr Color kSystemColors[16] = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFF808080,
    0xFFC0C0C0, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
};

[[noreturn]] void ThrowInvalidParameter() { throw ArgumentException("Parameter is not valid."); }

// Repeating the top bits at the bottom stretches the range fully: 31 becomes 248 | 7 = 255, where
// a plain shift would stop at 248.
std::uint8_t Expand5(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }
std::uint8_t Expand6(unsigned v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }

std::uint16_t Load16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Converts one row of the bitmap's own format into 32-bit ARGB colours, one for each pixel of out.
void RowToArgb(PixelFormat format, const std::vector<Color>& palette, const std::uint8_t* in,
               std::span<Color> out) {
  // SetPalette accepts a palette of any length, so an index past its end must be caught here; it
  // reads as opaque black.
  auto paletteColor = [&](unsigned index) {
    return index < palette.size() ? palette[index] : Colors::Black;
  };
  for (std::size_t x = 0; x < out.size(); ++x) {
    switch (format) {
      case PixelFormat32bppRGB:
        out[x] = MakeArgb(255, in[4 * x + 2], in[4 * x + 1], in[4 * x]);
        break;
      case PixelFormat24bppRGB:
        out[x] = MakeArgb(255, in[3 * x + 2], in[3 * x + 1], in[3 * x]);
        break;
      case PixelFormat48bppRGB: {
        const std::uint8_t* p = in + 6 * x;
        out[x] = MakeArgb(255, p[5], p[3], p[1]);  // high bytes of little-endian 16-bit samples
        break;
      }
      case PixelFormat64bppARGB: {
        const std::uint8_t* p = in + 8 * x;
        out[x] = MakeArgb(p[7], p[5], p[3], p[1]);
        break;
      }
      case PixelFormat16bppRGB565: {
        const unsigned v = Load16(in + 2 * x);
        out[x] = MakeArgb(255, Expand5(v >> 11), Expand6((v >> 5) & 63), Expand5(v & 31));
        break;
      }
      case PixelFormat16bppRGB555:
      case PixelFormat16bppARGB1555: {
        const unsigned v = Load16(in + 2 * x);
        const bool opaque = format == PixelFormat16bppRGB555 || (v & 0x8000) != 0;
        // A clear top bit changes only the alpha; the colour bits are still carried over.
        out[x] = MakeArgb(opaque ? 255 : 0, Expand5((v >> 10) & 31), Expand5((v >> 5) & 31),
                          Expand5(v & 31));
        break;
      }
      case PixelFormat8bppIndexed:
        out[x] = paletteColor(in[x]);
        break;
      case PixelFormat4bppIndexed:
        // The left pixel of each pair sits in the high half: byte 0x3A gives index 3, then 10.
        out[x] = paletteColor((x % 2 == 0) ? in[x / 2] >> 4 : in[x / 2] & 15);
        break;
      case PixelFormat1bppIndexed:
        // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
        out[x] = paletteColor((in[x / 8] >> (7 - x % 8)) & 1);
        break;
      default:
        ThrowInvalidParameter();
    }
  }
}

}  // namespace

std::vector<Color> DefaultPalette(PixelFormat format) {
  switch (GetPixelFormatSize(format)) {
    case 1:
      return {Colors::Black, Colors::White};
    case 4:
      return {std::begin(kSystemColors), std::end(kSystemColors)};
    case 8: {
      std::vector<Color> palette(std::begin(kSystemColors), std::end(kSystemColors));
      // Blue runs fastest, so a cube colour has index 16 + 36r + 6g + b: steps 1, 2, 3 give entry
      // 67, the colour (51, 102, 153).
      for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
          for (int b = 0; b < 6; ++b)
            palette.push_back(MakeArgb(255, static_cast<std::uint8_t>(r * 51),
                                       static_cast<std::uint8_t>(g * 51),
                                       static_cast<std::uint8_t>(b * 51)));
      palette.resize(256, Colors::Black);
      return palette;
    }
    default:
      return {};
  }
}

Bitmap::Bitmap(int width, int height, PixelFormat format)
    : width_(width), height_(height), format_(format), stride_(0), pixels_(0) {
  const int bits = GetPixelFormatSize(format);
  if (width <= 0 || height <= 0 || bits == 0) ThrowInvalidParameter();
  // Rows are addressed with 32-bit strides, but the whole buffer may exceed 2 GiB: a large
  // made image works while memory lasts. Decoders set their own, tighter limit.
  const std::int64_t stride = (static_cast<std::int64_t>(width) * bits + 31) / 32 * 4;
  // Width 3 at 24 bits is 72 bits, which rounds up to 12 bytes. The sum is done in 64 bits so that
  // this test sees the true value before it is narrowed to int below.
  if (stride > std::numeric_limits<std::int32_t>::max())
    throw OutOfMemoryException("Out of memory.");
  const auto bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  pixels_ = ZeroedMemory(bytes);
  if (pixels_.data() == nullptr) throw OutOfMemoryException("Out of memory.");
  stride_ = static_cast<int>(stride);
  palette_ = DefaultPalette(format);
}

BitmapLock Bitmap::LockBits(ImageLockMode mode, PixelFormat format) { return Lock(mode, format); }

BitmapLock Bitmap::LockBits(ImageLockMode mode, PixelFormat format) const {
  if (mode != ImageLockMode::ReadOnly) ThrowInvalidParameter();
  return Lock(mode, format);
}

BitmapLock Bitmap::Lock(ImageLockMode mode, PixelFormat format) const {
  // A converted copy is never written back, so a differing format is accepted for reading only.
  if (format != format_ && !(format == PixelFormat32bppARGB && mode == ImageLockMode::ReadOnly))
    ThrowInvalidParameter();
  // The flag does not count readers: even two read-only locks exclude each other.
  if (locked_) throw ImagingException("A generic error occurred in GDI+.");
  return BitmapLock(*this, format);
}

void Bitmap::SetPalette(std::span<const Color> colors) {
  palette_.assign(colors.begin(), colors.end());
}

void Bitmap::SetPropertyItem(const PropertyItem& item) {
  // Replacing in place keeps each Id unique and the item's position unchanged.
  auto same = std::find_if(propertyItems_.begin(), propertyItems_.end(),
                           [&](const PropertyItem& p) { return p.Id == item.Id; });
  if (same != propertyItems_.end())
    *same = item;
  else
    propertyItems_.push_back(item);
}

BitmapLock::BitmapLock(const Bitmap& bitmap, PixelFormat format)
    : bitmap_(&bitmap), format_(format) {
  if (format == bitmap.format_) {
    stride_ = bitmap.stride_;
    scan0_ = bitmap.pixels_.data();
  } else {
    // Only reading as 32-bit ARGB reaches here (checked by Bitmap::LockBits).
    const auto width = static_cast<std::size_t>(bitmap.width_);
    stride_ = 4 * bitmap.width_;
    converted_.resize(width * static_cast<std::size_t>(bitmap.height_));
    // Source rows advance by the padded stride, while the copy's rows are packed at exactly width
    // colours.
    for (int y = 0; y < bitmap.height_; ++y)
      RowToArgb(bitmap.format_, bitmap.palette_,
                bitmap.pixels_.data() + static_cast<std::size_t>(y) * bitmap.stride_,
                std::span(converted_).subspan(static_cast<std::size_t>(y) * width, width));
    scan0_ = reinterpret_cast<std::uint8_t*>(converted_.data());
  }
  // Set last, so that a conversion that throws leaves the bitmap unlocked; no destructor would run
  // to clear the flag.
  bitmap.locked_ = true;
}

BitmapLock::BitmapLock(BitmapLock&& other) noexcept
    : bitmap_(other.bitmap_),
      format_(other.format_),
      stride_(other.stride_),
      scan0_(other.scan0_),
      converted_(std::move(other.converted_)) {
  if (!converted_.empty()) scan0_ = reinterpret_cast<std::uint8_t*>(converted_.data());
  // The moved-from lock must let go, or its destructor would unlock the bitmap while the new lock
  // still uses it.
  other.bitmap_ = nullptr;
}

BitmapLock::~BitmapLock() { Unlock(); }

int BitmapLock::Width() const { return bitmap_ ? bitmap_->width_ : 0; }
int BitmapLock::Height() const { return bitmap_ ? bitmap_->height_ : 0; }
std::size_t BitmapLock::Size() const { return static_cast<std::size_t>(stride_) * Height(); }

void BitmapLock::ThrowNotArgb() const {
  throw ImagingException("Only a lock in 32-bit ARGB can be read as colours.");
}

void BitmapLock::Unlock() {
  // Makes a repeated call harmless, such as the destructor's after an explicit Unlock.
  if (!bitmap_) return;
  bitmap_->locked_ = false;
  bitmap_ = nullptr;
  scan0_ = nullptr;
}

Graphics::Graphics(Bitmap& target) : target_(target) {
  if (target.Format() != PixelFormat32bppARGB) throw OutOfMemoryException("Out of memory.");
}

void Graphics::Clear(Color color) {
  BitmapLock pixels = target_.LockBits(ImageLockMode::WriteOnly, PixelFormat32bppARGB);
  // One fill covers the image because 32-bit rows have no padding between them.
  std::ranges::fill(pixels.ColorRows(), color);
}

namespace {

// Source-over for straight (not premultiplied) alpha, rounded to the nearest value.
void BlendOver(const std::uint8_t* src, std::uint8_t* dst) {
  const unsigned sa = src[3];
  const unsigned da = dst[3];
  if (sa == 0) return;
  if (sa == 255 || da == 0) {
    std::memcpy(dst, src, 4);
    return;
  }
  // Here sa is 1 to 254, so the divisor outA255 is never zero. Example: source 200 at alpha 128
  // over 100 at alpha 255 gives dw = 32385 and outA255 = 65025, hence colour 150 and alpha 255.
  const unsigned dw = da * (255 - sa);     // destination weight, scaled by 255
  const unsigned outA255 = sa * 255 + dw;  // out alpha scaled by 255
  for (int c = 0; c < 3; ++c)
    dst[c] = static_cast<std::uint8_t>((src[c] * sa * 255 + dst[c] * dw + outA255 / 2) / outA255);
  dst[3] = static_cast<std::uint8_t>((outA255 + 127) / 255);
}

}  // namespace

void Graphics::DrawImage(const Bitmap& image, int x, int y) {
  BitmapLock from = image.LockBits(ImageLockMode::ReadOnly, PixelFormat32bppARGB);
  // Drawing a bitmap onto itself throws here, since the first lock is still held.
  BitmapLock to = target_.LockBits(ImageLockMode::ReadWrite, PixelFormat32bppARGB);
  // The rectangle is clipped in target coordinates: x = -3 starts at target column 0 and reads
  // source column 3. With no overlap the loops do not run.
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(target_.Width(), x + image.Width());
  const int y1 = std::min(target_.Height(), y + image.Height());
  for (int ty = y0; ty < y1; ++ty) {
    const std::uint8_t* in = from.Row(ty - y);
    std::uint8_t* out = to.Row(ty);
    for (int tx = x0; tx < x1; ++tx) BlendOver(in + 4 * (tx - x), out + 4 * tx);
  }
}

void Graphics::DrawImage(const Bitmap& image, int x, int y, int width, int height) {
  if (width != image.Width() || height != image.Height()) ThrowInvalidParameter();
  DrawImage(image, x, y);
}

}  // namespace platform
