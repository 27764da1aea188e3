#include "core/palette_file.h"

#include <array>
#include <cstdint>

#include "platform/errors.h"
#include "platform/files.h"

namespace core::TextureUtil {
namespace {

constexpr std::size_t kPaletteSize = 256;
constexpr std::size_t kFileSize = 3 * kPaletteSize;

}  // namespace

std::string PaletteFilePath(const std::string& folder) { return platform::Combine(folder, "palette.act"); }

std::vector<platform::Color> LoadPalette(const std::string& folder) {
  const std::string path = PaletteFilePath(folder);
  std::array<std::uint8_t, kFileSize> bytes;
  {
    platform::FileReader reader(path);
    const std::size_t got = reader.Read(bytes.data(), bytes.size());
    if (got < bytes.size()) {
      platform::EndOfStreamException error("A palette file holds 768 bytes, but this one ends after " +
                                           std::to_string(got) + ".");
      error.AddDetail("File: " + path);
      throw error;
    }
  }
  std::vector<platform::Color> palette(kPaletteSize);
  for (std::size_t i = 0; i < kPaletteSize; ++i)
    palette[i] = platform::MakeArgb(255, bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]);
  return palette;
}

}  // namespace core::TextureUtil
