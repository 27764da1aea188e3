/*
 * Reads a bitmap into row-major ARGB values and writes palette indices or colour keys back into a
 * result bitmap. GrabPixels and FindTransparency both judge pixels through NoteAlpha, so they
 * report transparency by the same rules. The first writer packs indices into 1, 4 or 8 bits beside
 * a palette; the second stores 16-bit keys as whole values, widening the bitmap first if needed.
 * Buffer lengths are checked before the bits are locked.
 */
#include "quantizer/bitmap_utilities.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "quantizer/checked_index.h"
#include "quantizer/color_parts.h"

namespace quantizer::BitmapUtilities {

namespace {

// Widening comes before the multiplication, as 65536 x 65536 would overflow a 32-bit int.
std::int64_t PixelCount(const platform::Bitmap& bitmap) {
  return static_cast<std::int64_t>(bitmap.Width()) * bitmap.Height();
}

// Keeps the top four bits of each component: 0x80FF4020 gives 0x8F42.
std::int32_t GetARGB4444(std::uint32_t argb) {
  return ((AlphaOf(argb) >> 4) << 12) | ((RedOf(argb) >> 4) << 8) | ((GreenOf(argb) >> 4) << 4) |
         (BlueOf(argb) >> 4);
}

// Alpha is dropped, so colours that differ in alpha alone share a key: 0xFFFF8040 gives 31 << 11 |
// 32 << 5 | 8 = 0xFC08.
std::int32_t GetRGB565(std::uint32_t argb) {
  return ((RedOf(argb) >> 3) << 11) | ((GreenOf(argb) >> 2) << 5) | (BlueOf(argb) >> 3);
}

// The transparent palette entry that the source's first transparent-index property item names,
// or -1 when it has none.
int TransparentPaletteIndex(const platform::Bitmap& source) {
  for (const platform::PropertyItem& item : source.PropertyItems()) {
    if (item.Id != platform::PropertyTagIndexTransparent) continue;
    const int index = At(item.Value, 0);
    At(source.Palette(), index);  // the entry must exist
    return index;
  }
  return -1;
}

// Counts pixel i of the given alpha as GrabPixels reports it; true for a transparent pixel.
bool NoteAlpha(std::uint8_t alpha, std::size_t i, int& semiTransparentCount,
               int& transparentPixelIndex, std::uint8_t alphaThreshold) {
  // Zero is tested first, so a transparent pixel is not counted as semi-transparent. Both bounds
  // are exclusive: with a threshold of 15, alphas 16 to 223 count.
  if (alpha == 0) {
    transparentPixelIndex = static_cast<int>(i);
    return true;
  }
  if (alpha > alphaThreshold && alpha < OpaqueAlpha) ++semiTransparentCount;
  return false;
}

void WriteIndex(std::uint8_t* row, int x, int bitsPerPixel, std::uint8_t v) {
  switch (bitsPerPixel) {
    case 1: {
      // The leftmost pixel sits in the highest bit: x = 10 is bit 0x20 of row[1]. The other seven
      // bits belong to neighbouring pixels and are kept.
      const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
      row[x / 8] = static_cast<std::uint8_t>(v != 0 ? row[x / 8] | bit : row[x / 8] & ~bit);
      break;
    }
    case 4: {
      // Even x takes the high half of the byte, odd x the low half. v must be below 16, or at odd
      // x its upper bits would mix into the left neighbour.
      std::uint8_t& byte = row[x / 2];
      byte = static_cast<std::uint8_t>(x % 2 == 0 ? (v << 4) | (byte & 0x0F) : (byte & 0xF0) | v);
      break;
    }
    case 8:
      row[x] = v;
      break;
    default:
      break;
  }
}

}  // namespace

bool GrabPixels(const platform::Bitmap& source, std::span<std::uint32_t> pixels,
                int& semiTransparentCount, Color& transparentColor, int& transparentPixelIndex,
                std::uint8_t alphaThreshold, int maxColors) {
  const int width = source.Width();
  const int height = source.Height();
  // transparentColor is not reset here: for 2 colours or fewer it is an input, the value painted
  // over alpha-0 pixels.
  semiTransparentCount = 0;
  transparentPixelIndex = -1;
  int transparentPaletteIndex = -1;
  if (maxColors > 2) {
    transparentPaletteIndex = TransparentPaletteIndex(source);
    if (transparentPaletteIndex >= 0) {
      // TransparentPaletteIndex has already looked this entry up, so the plain subscript is in
      // range. Its alpha becomes 0 to make it comparable with pixels masked to their low 24 bits.
      const Color entry = source.Palette()[static_cast<std::size_t>(transparentPaletteIndex)];
      transparentColor = platform::MakeArgb(0, RedOf(entry), GreenOf(entry), BlueOf(entry));
    }
  }
  RequireLength(pixels, PixelCount(source));

  platform::BitmapLock lock =
      source.LockBits(platform::ImageLockMode::ReadOnly, platform::PixelFormat32bppARGB);
  // Runs on across rows, so pixels is filled without gaps whatever the spacing of the locked rows.
  std::size_t i = 0;
  for (int y = 0; y < height; ++y) {
    const std::span<const Color> row = lock.ColorRow(y);
    for (int x = 0; x < width; ++x, ++i) {
      Color color = row[static_cast<std::size_t>(x)];
      std::uint8_t alpha = AlphaOf(color);
      const Color opaqueless = color & 0x00FFFFFF;
      if (transparentPaletteIndex >= 0 && transparentColor == opaqueless) {
        alpha = 0;
        color = opaqueless;
      }
      if (NoteAlpha(alpha, i, semiTransparentCount, transparentPixelIndex, alphaThreshold)) {
        if (maxColors > 2)
          transparentColor = color;
        else
          color = transparentColor;
      }
      pixels[i] = color;
    }
  }
  return true;
}

bool GrabsUnchanged(const platform::Bitmap& source, int maxColors) {
  // Held in one reference so that begin and end belong to the same container.
  const auto& items = source.PropertyItems();
  return source.Format() == platform::PixelFormat32bppARGB && maxColors > 2 &&
         std::none_of(items.begin(), items.end(), [](const platform::PropertyItem& item) {
           return item.Id == platform::PropertyTagIndexTransparent;
         });
}

void FindTransparency(std::span<const std::uint32_t> pixels, int& semiTransparentCount,
                      Color& transparentColor, int& transparentPixelIndex,
                      std::uint8_t alphaThreshold) {
  semiTransparentCount = 0;
  transparentPixelIndex = -1;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (NoteAlpha(AlphaOf(pixels[i]), i, semiTransparentCount, transparentPixelIndex,
                  alphaThreshold))
      transparentColor = pixels[i];
  }
}

// Colours that differ just in the low three bits of red, green or blue share a key; 0x80FF0000
// gives 0xFC00, while alpha 0x7F would give 0x7C00.
std::int32_t GetARGB1555(std::uint32_t argb) {
  return ((AlphaOf(argb) >= 128 ? 1 : 0) << 15) | ((RedOf(argb) >> 3) << 10) |
         ((GreenOf(argb) >> 3) << 5) | (BlueOf(argb) >> 3);
}

// Both flags must stay the same for all keys used with one table, as the layouts disagree: opaque
// red 0xFFFF0000 is 0xFF00, 0xFC00 or 0xF800 in turn.
std::int32_t GetARGBIndex(std::uint32_t argb, bool hasSemiTransparency, bool hasTransparency) {
  if (hasSemiTransparency) return GetARGB4444(argb);
  if (hasTransparency) return GetARGB1555(argb);
  return GetRGB565(argb);
}

std::vector<Color> IndexedPalette(std::vector<Color> entries, std::span<const Color> palette) {
  // The length is checked before the copy, which does not grow entries. Entries past the end of
  // palette keep their old colours.
  RequireLength(entries, static_cast<std::int64_t>(palette.size()));
  std::copy(palette.begin(), palette.end(), entries.begin());
  return entries;
}

std::unique_ptr<platform::Bitmap> ProcessImagePixels(std::unique_ptr<platform::Bitmap> result,
                                                     std::span<const Color> palette,
                                                     std::span<const std::uint16_t> indices,
                                                     bool hasTransparent) {
  if (hasTransparent)
    result->SetPropertyItem(
        {platform::PropertyTagIndexTransparent, platform::PropertyTagTypeByte, {0}});

  result->SetPalette(IndexedPalette(result->Palette(), palette));

  RequireLength(indices, PixelCount(*result));
  const int bitsPerPixel = platform::GetPixelFormatSize(result->Format());
  platform::BitmapLock lock =
      result->LockBits(platform::ImageLockMode::WriteOnly, result->Format());
  std::size_t i = 0;
  for (int y = 0; y < result->Height(); ++y) {
    std::uint8_t* row = lock.Row(y);
    for (int x = 0; x < result->Width(); ++x, ++i)
      WriteIndex(row, x, bitsPerPixel, static_cast<std::uint8_t>(indices[i]));
  }
  lock.Unlock();
  return result;
}

std::unique_ptr<platform::Bitmap> ProcessImagePixels(std::unique_ptr<platform::Bitmap> result,
                                                     std::span<const std::uint16_t> indices,
                                                     bool hasSemiTransparency,
                                                     int transparentPixelIndex) {
  const platform::PixelFormat format = result->Format();
  if (platform::GetPixelFormatSize(format) < 16) return result;

  platform::PixelFormat wider = format;
  // The formats are compared by enumerator value, not by bit depth. Semi-transparency is tested
  // first and so outranks a transparent pixel.
  if (hasSemiTransparency && format < platform::PixelFormat32bppARGB)
    wider = platform::PixelFormat32bppARGB;
  else if (transparentPixelIndex >= 0 && format < platform::PixelFormat16bppARGB1555)
    wider = platform::PixelFormat16bppARGB1555;
  else if (format < platform::PixelFormat16bppRGB565)
    wider = platform::PixelFormat16bppRGB565;
  // The replacement takes over just the size; the old pixels are not copied, as the loop below
  // writes the new ones.
  if (wider != format)
    result = std::make_unique<platform::Bitmap>(result->Width(), result->Height(), wider);

  RequireLength(indices, PixelCount(*result));
  const int bitsPerPixel = platform::GetPixelFormatSize(wider);
  // Values go out low byte first: 0xF81F becomes 1F F8 at 16 bits and 1F F8 00 00 at 32 bits.
  const int valueBytes = bitsPerPixel == 32 ? 4 : bitsPerPixel == 16 ? 2 : 1;
  platform::BitmapLock lock = result->LockBits(platform::ImageLockMode::WriteOnly, wider);
  std::size_t i = 0;
  for (int y = 0; y < result->Height(); ++y) {
    std::uint8_t* out = lock.Row(y);
    for (int x = 0; x < result->Width(); ++x, ++i) {
      const auto value = static_cast<std::uint32_t>(indices[i]);
      for (int b = 0; b < valueBytes; ++b) *out++ = static_cast<std::uint8_t>(value >> (8 * b));
    }
  }
  // Unlocked explicitly, since the lock object would otherwise outlive the move of result into the
  // return value.
  lock.Unlock();
  return result;
}

}  // namespace quantizer::BitmapUtilities
