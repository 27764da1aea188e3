// Feeds any bytes, as a texture file, to the packer's first steps: the checking of one file
// (decoding it in full, testing its size and pixel format) and, when it passes, its loading.
// A refusal with one of the programs' errors is fine; anything else that escapes, a
// sanitizer report or a loaded texture that breaks the promises below is a finding.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/texture.h"
#include "core/texture_loading.h"
#include "core/texture_selection.h"
#include "platform/errors.h"
#include "platform/imaging.h"
#include "test-support/scratch_folder.h"

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t ReadBe32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

// A mutated PNG chunk almost never keeps a valid CRC, and the decoder stops at the first bad
// one. Giving every complete chunk its right CRC lets the fuzzer reach the headers, palettes
// and image data behind them; refusing bad CRCs is simple and tested elsewhere.
void MendChunkCrcs(std::vector<std::uint8_t>& file) {
  if (file.size() < sizeof kPngSignature ||
      std::memcmp(file.data(), kPngSignature, sizeof kPngSignature) != 0)
    return;
  std::size_t position = sizeof kPngSignature;
  while (file.size() - position >= 12) {
    const std::uint64_t length = ReadBe32(&file[position]);
    if (file.size() - position - 12 < length) break;
    const auto typeAndData = static_cast<uInt>(length + 4);
    const auto crc = static_cast<std::uint32_t>(::crc32(0, &file[position + 4], typeAndData));
    std::uint8_t* stored = &file[position + 8 + length];
    stored[0] = static_cast<std::uint8_t>(crc >> 24);
    stored[1] = static_cast<std::uint8_t>(crc >> 16);
    stored[2] = static_cast<std::uint8_t>(crc >> 8);
    stored[3] = static_cast<std::uint8_t>(crc);
    position += 12 + length;
  }
}

bool IsAcceptedSide(int side) { return side >= 4 && side <= 4096 && (side & (side - 1)) == 0; }

// What every later step of the packer takes for granted about a loaded texture.
void CheckLoaded(const core::Texture& texture) {
  const platform::Bitmap& bitmap = *texture.Bitmap;
  if (texture.Name != "FUZZ" || texture.IsDecal ||
      bitmap.Format() != platform::PixelFormat32bppARGB || !IsAcceptedSide(bitmap.Width()) ||
      !IsAcceptedSide(bitmap.Height()))
    std::abort();
  const platform::BitmapLock pixels =
      bitmap.LockBits(platform::ImageLockMode::ReadOnly, platform::PixelFormat32bppARGB);
  for (const platform::Color pixel : pixels.ColorRows())
    if (platform::AlphaOf(pixel) == 0 && pixel != 0) std::abort();  // alpha 0 must be all 0
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The checks and the loading read files by path: one scratch folder for the process, made on
  // first use and removed at exit.
  static const test_support::ScratchFolder scratch;
  std::vector<std::uint8_t> file(data, data + size);
  MendChunkCrcs(file);
  const std::string path = scratch.Write("fuzz_T.png", file);
  try {
    for (const core::Texture& texture :
         core::TextureUtil::LoadTextures(core::TextureUtil::FilterTextureFiles({path})))
      CheckLoaded(texture);
  } catch (const platform::Exception&) {
  }
  return 0;
}
