/*
 * Converts between 256 colours in memory and the 768 bytes on disk, three per entry in the order
 * red, green, blue. Loading takes a folder and adds the file name itself, while saving takes the
 * complete path, so a caller passes PaletteFilePath's result to write where loading looks. Both
 * directions check the length before converting an entry.
 */
#include "core/palette_file.h"

#include <array>
#include <cstdint>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/replacing_file_writer.h"

namespace core::TextureUtil {
namespace {

constexpr std::size_t kFileSize = 3 * CMerlinPalette::EntryCount;

}  // namespace

std::string PaletteFilePath(const std::string& folder) {
  return platform::Combine(folder, "palette.act");
}

std::vector<platform::Color> LoadPalette(const std::string& folder) {
  const std::string path = PaletteFilePath(folder);
  std::array<std::uint8_t, kFileSize> bytes;
  {
    platform::FileReader reader(path);
    const std::size_t got = reader.Read(bytes.data(), bytes.size());
    if (got < bytes.size()) {
      platform::EndOfStreamException error(
          "A palette file holds 768 bytes, but this one ends after " + std::to_string(got) + ".");
      error.AddDetail("File: " + path);
      throw error;
    }
  }
  std::vector<platform::Color> palette(CMerlinPalette::EntryCount);
  // Entry 255 takes bytes 765 to 767, the last three of the array.
  for (std::size_t i = 0; i < palette.size(); ++i)
    palette[i] = platform::MakeArgb(255, bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]);
  return palette;
}

void SavePalette(const CMerlinPalette& palette, const std::string& path) {
  // A longer palette passes, and its colours from index 256 on are left out.
  if (palette.Colors.size() < CMerlinPalette::EntryCount)
    throw platform::IndexOutOfRangeException("The palette has " +
                                             std::to_string(palette.Colors.size()) +
                                             " colours; palette.act holds 256.");
  std::array<std::uint8_t, kFileSize> bytes;
  for (std::size_t i = 0; i < CMerlinPalette::EntryCount; ++i) {
    bytes[3 * i] = platform::RedOf(palette.Colors[i]);
    bytes[3 * i + 1] = platform::GreenOf(palette.Colors[i]);
    bytes[3 * i + 2] = platform::BlueOf(palette.Colors[i]);
  }
  // Commit comes last, so an exception from Write leaves the function before it.
  platform::ReplacingFileWriter file(path);
  file.Write(bytes);
  file.Commit();
}

}  // namespace core::TextureUtil
