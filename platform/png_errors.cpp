/*
 * Supplies libpng's error and warning callbacks; messages over 255 characters are cut but stay
 * zero-terminated.
 */
#include "platform/png_errors.h"

#include <cstdio>

namespace platform {

void JumpOnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<PngErrorMessage*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", message);
  png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp, png_const_charp) {}

}  // namespace platform
