// Helpers shared by the image codecs behind codecs.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/imaging.h"

namespace platform {

// Raises the imaging layer's generic failure, with the codec's own account of what went
// wrong as a detail line, for example "libpng: IDAT: CRC error".
[[noreturn]] void ThrowCodecError(std::string_view codec, std::string_view message);

// Refuses an image whose pixels (stride x height, as Bitmap lays them out) would exceed
// 2^31 - 1 bytes: OutOfMemoryException "Out of memory.", with a detail line stating the size.
void CheckDecodedSize(std::uint32_t width, std::uint32_t height, PixelFormat format);

// A new bitmap for a decoded image of the stated size, refused by CheckDecodedSize before any
// pixel memory is taken.
std::unique_ptr<Bitmap> NewDecodedBitmap(std::uint32_t width, std::uint32_t height,
                                         PixelFormat format);

// The palette of a greyscale image of the given bit depth (1 to 8): 2^bitDepth opaque greys
// spread evenly from black to white, so that 2 bits give 0, 85, 170 and 255.
std::vector<Color> GreyscalePalette(int bitDepth);

}  // namespace platform
