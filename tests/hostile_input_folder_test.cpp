// kestrin on an input folder as users leave them: thousands of files of which only some are
// textures, hidden files, subfolders, links to files and folders and to nowhere. Selection
// takes the folder's own files whose names match, in the order the file system lists them;
// the first selected file that cannot be read or decoded ends the run, named in the report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/tex_reader.h"
#include "test-support/scratch_folder.h"
#include "tests/hostile_support.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

constexpr int kTextures = 1500;

std::string Numbered(const char* pattern, int i) {
  char name[64];
  std::snprintf(name, sizeof name, pattern, i);
  return name;
}

class InputFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(scratch_ / "in/sub_T.png");
    fs::create_directories(scratch_ / "elsewhere");
    zarvo_tests::WriteTexturePng(scratch_ / "elsewhere/real.png", 8);
    const std::vector<std::uint8_t> png =
        test_support::ReadFileBytes(scratch_ / "elsewhere/real.png");
    const std::vector<std::uint8_t> notAnImage = {'n', 'o', 't', ' ', 'a', 'n',
                                                  ' ', 'i', 'm', 'a', 'g', 'e'};

    for (int i = 0; i < kTextures; ++i) {
      // Textures in every mix of case; beside each, files whose names are not texture names
      // and whose content would fail if they were read as images.
      const std::string name = Numbered(i % 3 == 0   ? "t%04d_T.png"
                                        : i % 3 == 1 ? "Wall_%04d_d.PNG"
                                                     : "x%04d_t.png",
                                        i);
      Put(name, png);
      textureNames_.insert(name);
      for (const char* other : {"t%04d.txt", "%04d_T.png", "t%04d_T.png.bak", ".t%04d_T.png"})
        Put(Numbered(other, i), notAnImage);
    }
    Put("sub_T.png/inner_T.png", notAnImage);
    Link("../elsewhere/real.png", "linked_T.png");
    textureNames_.insert("linked_T.png");
    Link("../elsewhere", "folderlink_T.png");
    Link("nowhere", "dangling.txt");
    test_support::WriteFileBytes(scratch_ / "in/palette.act", zarvo_tests::PaletteActBytes());
  }

  void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    test_support::WriteFileBytes(scratch_ / ("in/" + name), bytes);
  }
  void Link(const std::string& target, const std::string& name) {
    fs::create_symlink(target, scratch_ / ("in/" + name));
  }
  zarvo_tests::ProgramResult Pack() {
    return zarvo_tests::RunKestrin({"in", "out.tex", "-p"}, scratch_.Path());
  }

  test_support::ScratchFolder scratch_;
  std::string here_ = fs::canonical(scratch_.Path()).string();
  std::set<std::string> textureNames_;
};

TEST_F(InputFolderTest, PacksEveryTextureFileInListingOrderAndNothingElse) {
  const zarvo_tests::ProgramResult result = Pack();
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;

  std::vector<std::string> expected;
  for (const auto& entry : fs::directory_iterator(scratch_ / "in")) {
    const std::string name = entry.path().filename().string();
    if (!textureNames_.contains(name)) continue;
    std::string textureName = name.substr(0, name.size() - 6);
    for (char& c : textureName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    expected.push_back(textureName);
  }
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(kTextures) + 1);
  const core::CMerlinTexturePack pack = core::TexFileReader().Read(scratch_ / "out.tex");
  std::vector<std::string> packed;
  for (const core::CMerlinTexture& texture : pack.Textures) packed.push_back(texture.Name);
  EXPECT_EQ(packed, expected);
}

// One selected entry that cannot be packed, among the thousands that can.
struct BadEntry {
  const char* label;
  void (*make)(const std::string& path);
  std::string report;
  const char* says = "";  // more of the report
};
void PrintTo(const BadEntry& c, std::ostream* os) { *os << c.label; }

class BadEntryTest : public InputFolderTest, public testing::WithParamInterface<BadEntry> {};

TEST_P(BadEntryTest, EndsTheRunWithAnErrorNamingIt) {
  const std::string bad = scratch_ / "in/zz_bad_T.png";
  GetParam().make(bad);
  const zarvo_tests::ProgramResult result = Pack();
  zarvo_tests::ExpectOneReport(result, GetParam().report);
  EXPECT_THAT(result.standardError, HasSubstr(here_ + "/in/zz_bad_T.png"));
  EXPECT_THAT(result.standardError, HasSubstr(GetParam().says));
  EXPECT_EQ(result.standardOutput, zarvo_tests::kKestrinBanner +
                                       "Reading image files from directory \"" + here_ +
                                       "/in\" ...\n");
  EXPECT_FALSE(fs::exists(scratch_ / "out.tex"));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, BadEntryTest,
    testing::Values(
        BadEntry{"LinkToNowhere", [](const std::string& p) { fs::create_symlink("nowhere", p); },
                 "System.IO.FileNotFoundException: Could not find file "},
        BadEntry{"LinkToItself", [](const std::string& p) { fs::create_symlink(p, p); },
                 "System.IO.IOException: Too many levels of symbolic links"},
        // Opening a FIFO that no one writes to would wait for ever; it is refused instead.
        BadEntry{"Fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
                 "System.IO.IOException: The path ", "is not a regular file."},
        // A device never ends: reading it whole would take all memory.
        BadEntry{"LinkToADevice", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
                 "System.IO.IOException: The path ", "is not a regular file."},
        BadEntry{"Text",
                 [](const std::string& p) {
                   test_support::WriteFileBytes(p, {'h', 'i', '\n'});
                 },
                 "System.ArgumentException: Image format is unknown."},
        BadEntry{"Empty", [](const std::string& p) { test_support::WriteFileBytes(p, {}); },
                 "System.ArgumentException: Image format is unknown."},
        BadEntry{"TooSmall", [](const std::string& p) { zarvo_tests::WriteTexturePng(p, 2); },
                 "System.IO.IOException: Image size has to be power of two between 4 and 4096."}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
