// The one image that palette generation hands to the quantizer: every pixel of every
// texture, so that a single quantization sees the colours of the whole pack.
#pragma once

#include <memory>
#include <vector>

#include "platform/imaging.h"

namespace palette_generator {

// A new 32-bit ARGB image of side x side pixels, side being the smallest whose square holds
// every pixel of the bitmaps. Each bitmap is copied byte for byte, column by column from the
// left and top to bottom within a column, starting right after the previous one; position c
// is column c mod side, row c div side. Positions left over stay (0, 0, 0, 0).
// No pixel at all: ArgumentException "Parameter is not valid." (a 0 x 0 image).
std::unique_ptr<platform::Bitmap> BuildSquareImage(
    const std::vector<const platform::Bitmap*>& bitmaps);

}  // namespace palette_generator
