/*
 * Checks loading and saving of palette files against real files, each test in a scratch folder of
 * its own. A byte pattern serves as the file's content, and the palette expected from it is worked
 * out here separately, so loading and saving are not merely compared with each other.
 */
#include "core/palette_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "error_details.h"
#include "platform/errors.h"
#include "test-support/scratch_folder.h"

namespace core {
namespace {

using platform::Color;

// The pattern wraps at 256 and gives an entry's three bytes different values, such as 0, 7, 14 and
// then 22, 29, 36, so swapped channels or shifted entries would show.
std::vector<std::uint8_t> PaletteBytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 3);
  return bytes;
}

// Needs at least 768 bytes and ignores those after them, which is what the 800-byte case relies
// on.
std::vector<Color> ExpectedPalette(const std::vector<std::uint8_t>& bytes) {
  std::vector<Color> palette;
  for (std::size_t i = 0; i < 256; ++i)
    palette.push_back(platform::MakeArgb(255, bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]));
  return palette;
}

TEST(LoadPalette, ReadsTheFirst768BytesAsRedGreenBlueWithFullAlpha) {
  for (const std::size_t size : {768u, 800u}) {
    test_support::ScratchFolder folder;
    const std::vector<std::uint8_t> bytes = PaletteBytes(size);
    const std::string path = folder.Write("palette.act", bytes);
    ::chmod(path.c_str(), 0444);  // read-only is read as usual
    EXPECT_EQ(TextureUtil::LoadPalette(folder.Path()), ExpectedPalette(bytes)) << size << " bytes";
  }
}

TEST(LoadPalette, AShortFileIsAnEndOfStreamErrorNamingIt) {
  test_support::ScratchFolder folder;
  // One byte short: only the blue of entry 255 is missing.
  const std::string path = folder.Write("palette.act", PaletteBytes(767));
  // Caught by hand instead of with EXPECT_THROW, because the details of the exception are examined
  // too.
  try {
    TextureUtil::LoadPalette(folder.Path());
    FAIL() << "a 767-byte palette was read";
  } catch (const platform::EndOfStreamException& error) {
    EXPECT_TRUE(testing::NamesFile(error, path));
  }
}

TEST(LoadPalette, AMissingFileIsTheFileSystemsError) {
  test_support::ScratchFolder folder;
  EXPECT_THROW(TextureUtil::LoadPalette(folder.Path()), platform::FileNotFoundException);
}

TEST(SavePalette, WritesWhatLoadPaletteReadsBackWithoutAlpha) {
  test_support::ScratchFolder folder;
  const std::vector<std::uint8_t> bytes = PaletteBytes(768);
  CMerlinPalette palette{ExpectedPalette(bytes)};
  palette.Colors[3] &= 0x00FFFFFF;  // alpha is not stored, so it cannot come back
  TextureUtil::SavePalette(palette, TextureUtil::PaletteFilePath(folder.Path()));
  EXPECT_EQ(test_support::ReadFileBytes(TextureUtil::PaletteFilePath(folder.Path())), bytes);
  EXPECT_EQ(TextureUtil::LoadPalette(folder.Path()), ExpectedPalette(bytes));
}

TEST(SavePalette, AShortPaletteIsRefusedBeforeTheFileIsMade) {
  test_support::ScratchFolder folder;
  const std::string path = TextureUtil::PaletteFilePath(folder.Path());
  const CMerlinPalette palette{std::vector<Color>(255, platform::Colors::Black)};
  EXPECT_THROW(TextureUtil::SavePalette(palette, path), platform::IndexOutOfRangeException);
  // An empty folder rules out a leftover temporary file as well as the palette itself.
  EXPECT_TRUE(test_support::EntryNames(folder.Path()).empty());
}

}  // namespace
}  // namespace core
