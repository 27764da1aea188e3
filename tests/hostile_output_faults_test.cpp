// Both programs when their output cannot be written: a file where the folder should be, a
// read-only output file, a file system that refuses to grow a file, a texture name that would
// leave the folder. Each run ends with its error; every file that was there keeps its old
// bytes, and no temporary file is left behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/tex_writer.h"
#include "test-support/model_helpers.h"
#include "test-support/scratch_folder.h"
#include "tests/hostile_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A 64 x 64 image of noise, whose PNG file is far larger than the other textures'.
core::CMerlinImage NoiseImage() {
  core::CMerlinImage image{{}, {}, 64, 64};
  for (int x = 0; x < 64; ++x) image.Spans.push_back({{0, 63}});
  std::uint32_t state = 12345;
  for (int i = 0; i < 64 * 64; ++i) {
    state = state * 1103515245u + 12345u;
    image.Pixels.push_back(static_cast<std::uint8_t>(state >> 16));
  }
  return image;
}

core::CMerlinTexturePack PackNamed(const std::string& middleName) {
  using zarvo_tests::ImageFromRows;
  using zarvo_tests::MakeTexture;
  return {{MakeTexture("FIRST", false, {ImageFromRows({"abcd", "b..a", "c..b", "dcba"})}),
           MakeTexture(middleName, false, {NoiseImage()}),
           MakeTexture("LAST", true, {ImageFromRows({"a...", ".b..", "..c.", "...d"})})},
          zarvo_tests::TestPalette()};
}

// The scratch folder of one run: its inputs, and the outputs that were there before it.
class Setting {
 public:
  explicit Setting(const test_support::ScratchFolder& scratch) : scratch_(scratch) {}

  void DunvaleInput(const std::string& middleName = "NOISE") {
    core::TexFileWriter().Write(scratch_ / "pack.tex", PackNamed(middleName));
  }
  void KestrinInput() {
    fs::create_directory(scratch_ / "in");
    zarvo_tests::WriteTexturePng(scratch_ / "in/a_T.png", 64);
    zarvo_tests::WriteTexturePng(scratch_ / "in/b_T.png", 32);
    test_support::WriteFileBytes(scratch_ / "in/palette.act", zarvo_tests::PaletteActBytes());
  }
  // An output that is there before the run and must keep its bytes.
  void Existing(const std::string& name, const std::string& text, mode_t mode = 0644) {
    fs::create_directories(fs::path(scratch_ / name).parent_path());
    test_support::WriteFileBytes(scratch_ / name, Bytes(text.begin(), text.end()));
    ::chmod((scratch_ / name).c_str(), mode);
    kept_[name] = text;
  }
  void Folder(const std::string& name) { fs::create_directories(scratch_ / name); }

  const std::map<std::string, std::string>& Kept() const { return kept_; }

 private:
  const test_support::ScratchFolder& scratch_;
  std::map<std::string, std::string> kept_;
};

struct OutputFault {
  const char* label;
  bool kestrin;  // else dunvale
  std::function<void(Setting&)> setUp;
  std::vector<std::string> args;
  rlim_t fileSizeLimit;  // 0: none
  std::string report;
  std::vector<std::string> entriesAfter;  // the whole scratch folder after the run, sorted
};
void PrintTo(const OutputFault& c, std::ostream* os) { *os << c.label; }

class OutputFaultTest : public testing::TestWithParam<OutputFault> {};

TEST_P(OutputFaultTest, EndsWithItsErrorAndLeavesEveryExistingFileAsItWas) {
  const OutputFault& fault = GetParam();
  test_support::ScratchFolder scratch;
  Setting setting(scratch);
  fault.setUp(setting);

  zarvo_tests::ProgramResult result;
  {
    std::optional<zarvo_tests::ScopedFileSizeLimit> limit;
    if (fault.fileSizeLimit != 0) limit.emplace(fault.fileSizeLimit);
    result = fault.kestrin ? zarvo_tests::RunKestrin(fault.args, scratch.Path())
                           : zarvo_tests::RunDunvale(fault.args, scratch.Path());
  }

  zarvo_tests::ExpectOneReport(result, fault.report);
  for (const auto& [name, text] : setting.Kept()) {
    const Bytes bytes = test_support::ReadFileBytes(scratch / name);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text) << name;
  }
  EXPECT_EQ(zarvo_tests::TreeEntries(scratch.Path()), fault.entriesAfter);
}

const std::vector<std::string> kKestrinInput = {"in", "in/a_T.png", "in/b_T.png", "in/palette.act"};

std::vector<std::string> With(std::vector<std::string> entries, const std::vector<std::string>& more) {
  entries.insert(entries.end(), more.begin(), more.end());
  std::sort(entries.begin(), entries.end());
  return entries;
}

constexpr const char* kAccessDenied = "System.UnauthorizedAccessException: Access to the path ";
constexpr const char* kDiskFull = "System.IO.IOException: There is not enough space on the disk to write ";
constexpr const char* kInTheWay = "System.IO.IOException: Cannot create ";

OutputFault DunvaleFault(const char* label, std::function<void(Setting&)> setUp, rlim_t limit, std::string report,
                         std::vector<std::string> outputs) {
  return {label,
          false,
          [setUp](Setting& s) {
            s.DunvaleInput();
            setUp(s);
          },
          {"pack.tex", "out"},
          limit,
          std::move(report),
          With({"pack.tex"}, outputs)};
}

OutputFault KestrinFault(const char* label, std::function<void(Setting&)> setUp, std::string output, rlim_t limit,
                         std::string report, std::vector<std::string> outputs) {
  return {label,
          true,
          [setUp](Setting& s) {
            s.KestrinInput();
            setUp(s);
          },
          {"in", std::move(output), "-p"},
          limit,
          std::move(report),
          With(kKestrinInput, outputs)};
}

INSTANTIATE_TEST_SUITE_P(
    Programs, OutputFaultTest,
    testing::Values(
        DunvaleFault("DunvaleFolderIsAFile", [](Setting& s) { s.Existing("out", "not a folder"); }, 0, kInTheWay, {"out"}),
        DunvaleFault("DunvalePaletteIsReadOnly", [](Setting& s) { s.Existing("out/palette.act", "old palette", 0444); },
                     0, kAccessDenied, {"out", "out/palette.act"}),
        DunvaleFault("DunvaleTextureIsReadOnly", [](Setting& s) { s.Existing("out/NOISE_T.png", "old noise", 0444); },
                     0, kAccessDenied, {"out", "out/FIRST_T.png", "out/NOISE_T.png", "out/palette.act"}),
        DunvaleFault("DunvalePaletteCannotGrow", [](Setting& s) { s.Existing("out/palette.act", "old palette"); }, 500,
                     kDiskFull, {"out", "out/palette.act"}),
        DunvaleFault("DunvaleTextureCannotGrow", [](Setting& s) { s.Existing("out/NOISE_T.png", "old noise"); }, 2000,
                     kDiskFull, {"out", "out/FIRST_T.png", "out/NOISE_T.png", "out/palette.act"}),
        KestrinFault("KestrinTexIsReadOnly", [](Setting& s) { s.Existing("out.tex", "old pack", 0444); }, "out.tex", 0,
                     kAccessDenied, {"out.tex"}),
        KestrinFault("KestrinTexCannotGrow", [](Setting& s) { s.Existing("out.tex", "old pack"); }, "out.tex", 1500,
                     kDiskFull, {"out.tex"}),
        KestrinFault("KestrinFolderIsAFile", [](Setting& s) { s.Existing("blocked", "not a folder"); }, "blocked/out.tex",
                     0, kInTheWay, {"blocked"}),
        KestrinFault("KestrinTexIsAFolder",
                     [](Setting& s) {
                       s.Folder("out.tex");
                       s.Existing("out.tex/inside", "kept");
                     },
                     "out.tex", 0, kAccessDenied, {"out.tex", "out.tex/inside"})),
    [](const auto& info) { return std::string(info.param.label); });

// A name that would put its file elsewhere ends the export at that texture: the textures
// before it are written, the one after it is not, and nothing appears outside the folder.
class SeparatorNameTest : public testing::TestWithParam<std::string> {};

TEST_P(SeparatorNameTest, EndsTheExportAtThatTexture) {
  test_support::ScratchFolder scratch;
  Setting setting(scratch);
  setting.DunvaleInput(GetParam());
  setting.Existing("out/LAST_D.png", "old last");

  const zarvo_tests::ProgramResult result = zarvo_tests::RunDunvale({"pack.tex", "out"}, scratch.Path());

  zarvo_tests::ExpectOneReport(result, "System.ArgumentException: The texture name ");
  EXPECT_THAT(result.standardError, testing::HasSubstr(" is not a plain file name"));
  const Bytes last = test_support::ReadFileBytes(scratch / "out/LAST_D.png");
  EXPECT_EQ(std::string(last.begin(), last.end()), "old last");
  EXPECT_EQ(zarvo_tests::TreeEntries(scratch.Path()),
            (std::vector<std::string>{"out", "out/FIRST_T.png", "out/LAST_D.png", "out/palette.act", "pack.tex"}));
}

INSTANTIATE_TEST_SUITE_P(Names, SeparatorNameTest,
                         testing::Values("SUB/DIR", "../ESCAPE", "BACK\\SLASH", "C:DRIVE", std::string("ZERO\0BYTE", 9)),
                         [](const auto& info) {
                           std::string name;
                           for (const char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
