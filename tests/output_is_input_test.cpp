// kestrin with an output file that is one of its inputs, by whatever path it is reached: the
// run is refused before anything is written, naming both paths, and the input keeps its bytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test-support/scratch_folder.h"
#include "tests/hostile_support.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Both input fields describe the expected report: the input's path below the scratch folder and
// the words used for its kind.
struct OutputCase {
  const char* label;
  std::function<void(const test_support::ScratchFolder&)>
      prepare;  // beside in/a_T.png and in/palette.act
  std::vector<std::string> args;
  const char* input;  // the input that the output leads to; nullptr where the run may write it
  const char* inputKind;
};
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.label; }

class OutputIsInputTest : public testing::TestWithParam<OutputCase> {};

TEST_P(OutputIsInputTest, IsRefusedBeforeAnythingIsWritten) {
  const OutputCase& c = GetParam();
  test_support::ScratchFolder scratch;
  fs::create_directory(scratch / "in");
  zarvo_tests::WriteTexturePng(scratch / "in/a_T.png", 8);
  zarvo_tests::WriteTexturePng(scratch / "in/b_T.png", 4);
  test_support::WriteFileBytes(scratch / "in/palette.act", zarvo_tests::PaletteActBytes());
  c.prepare(scratch);
  // The path as the arguments give it, with links left unresolved, because the report has to name
  // it that way.
  const std::string outputPath = scratch / c.args[1];
  // The output exists in every case, and reading goes through links. Where the run is to be
  // refused, these are therefore the bytes of the input itself.
  const std::vector<std::uint8_t> before = test_support::ReadFileBytes(outputPath);

  const zarvo_tests::ProgramResult result = zarvo_tests::RunKestrin(c.args, scratch.Path());

  if (c.input == nullptr) {
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    // The run may replace this file, so its bytes must have changed.
    EXPECT_NE(test_support::ReadFileBytes(outputPath), before);
    return;
  }
  // For a link the two paths in the report differ: the output appears under the link's name and
  // the input under its own.
  zarvo_tests::ExpectOneReport(result, "System.ArgumentException: The output file '" + outputPath +
                                           "' is the same file as the " + c.inputKind + " '" +
                                           (scratch / c.input) + "'");
  EXPECT_THAT(result.standardOutput, testing::Not(HasSubstr("Writing .tex file")));
  EXPECT_EQ(test_support::ReadFileBytes(scratch / c.input), before);
  // The list is exact, so a temporary file left beside the inputs would fail the test as well.
  EXPECT_EQ(test_support::EntryNames(scratch / "in"),
            (std::vector<std::string>{"a_T.png", "b_T.png", "palette.act"}));
}

// For cases that need no link. The test calls prepare without checking it, so a null function
// would throw there.
void Nothing(const test_support::ScratchFolder&) {}

// The hard link has a path of its own that resolves to nothing else, so comparing paths cannot
// find it; the files themselves have to be compared. In the last case palette.act is not read, so
// it is no input and may be overwritten.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputIsInputTest,
    testing::Values(
        OutputCase{"OutputIsATexture", Nothing, {"in", "in/b_T.png"}, "in/b_T.png", "texture"},
        OutputCase{"OutputIsThePaletteRead",
                   Nothing,
                   {"in", "in/palette.act", "-p"},
                   "in/palette.act",
                   "palette file"},
        OutputCase{"OutputIsAHardLinkToATexture",
                   [](const auto& s) { fs::create_hard_link(s / "in/a_T.png", s / "linked.tex"); },
                   {"in", "linked.tex"},
                   "in/a_T.png",
                   "texture"},
        OutputCase{"OutputIsASymbolicLinkToATexture",
                   [](const auto& s) { fs::create_symlink("in/b_T.png", s / "linked.tex"); },
                   {"in", "linked.tex"},
                   "in/b_T.png",
                   "texture"},
        OutputCase{
            "PaletteFileNotReadWithoutTheOption", Nothing, {"in", "in/palette.act"}, nullptr, ""}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
