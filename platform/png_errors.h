// libpng reports an error through a callback that must not return. Ours records the message
// and jumps back to the setjmp frame of the libpng call, which then returns false; the C++
// caller turns that into an exception once no libpng frame is left on the stack.
#pragma once

#include <png.h>

namespace platform {

// The error_ptr of every png struct we create points at one of these.
struct PngErrorMessage {
  char text[256];
};

void JumpOnPngError(png_structp png, png_const_charp message);

// Warnings concern things libpng has already dealt with; they do not stop the work.
void IgnorePngWarning(png_structp png, png_const_charp message);

}  // namespace platform
