// Small helpers for building and reading the bitmaps of the quantizer's tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/imaging.h"
#include "test-support/bitmaps.h"

namespace quantizer::testing {

using test_support::MakeArgbBitmap;

// The bytes of one row of a bitmap in its own format.
inline std::vector<std::uint8_t> RowBytes(platform::Bitmap& bitmap, int y) {
  platform::BitmapLock lock = bitmap.LockBits(platform::ImageLockMode::ReadOnly, bitmap.Format());
  const std::uint8_t* row = lock.Row(y);
  return {row, row + lock.Stride()};
}

// Overwrites every byte of a bitmap's own pixel memory.
inline void FillBytes(platform::Bitmap& bitmap, std::uint8_t value) {
  platform::BitmapLock lock = bitmap.LockBits(platform::ImageLockMode::WriteOnly, bitmap.Format());
  std::memset(lock.Scan0(), value, lock.Size());
}

}  // namespace quantizer::testing
