// dunvale on a TEX path that names something it cannot read as a file. Each is refused at once
// with its error, after the reading line and before any output folder is made; none waits,
// and none is read for ever.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "test-support/scratch_folder.h"
#include "tests/hostile_support.h"

namespace {

namespace fs = std::filesystem;

struct UnreadableInput {
  const char* label;
  void (*make)(const std::string& path);
  const char* report;
  const char* says = "";  // more of the report
};
void PrintTo(const UnreadableInput& c, std::ostream* os) { *os << c.label; }

class UnreadableTexTest : public testing::TestWithParam<UnreadableInput> {};

TEST_P(UnreadableTexTest, IsRefusedWithoutOutput) {
  test_support::ScratchFolder scratch;
  GetParam().make(scratch / "in.tex");
  const std::string here = fs::canonical(scratch.Path()).string();

  const zarvo_tests::ProgramResult result =
      zarvo_tests::RunDunvale({"in.tex", "out"}, scratch.Path());

  zarvo_tests::ExpectOneReport(result, GetParam().report);
  EXPECT_THAT(result.standardError, testing::HasSubstr("'" + here + "/in.tex'"));
  EXPECT_THAT(result.standardError, testing::HasSubstr(GetParam().says));
  EXPECT_EQ(result.standardOutput,
            zarvo_tests::kDunvaleBanner + "Reading .tex file \"" + here + "/in.tex\" ...\n");
  EXPECT_FALSE(fs::exists(scratch / "out"));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, UnreadableTexTest,
    testing::Values(
        UnreadableInput{"Folder", [](const std::string& p) { fs::create_directory(p); },
                        "System.UnauthorizedAccessException: Access to the path "},
        UnreadableInput{"LinkToNowhere",
                        [](const std::string& p) { fs::create_symlink("nowhere.tex", p); },
                        "System.IO.FileNotFoundException: Could not find file "},
        UnreadableInput{"LinkToItself", [](const std::string& p) { fs::create_symlink(p, p); },
                        "System.IO.IOException: Too many levels of symbolic links"},
        // Opening a FIFO that no one writes to would wait for ever.
        UnreadableInput{"Fifo",
                        [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
                        "System.IO.IOException: The path ", "is not a regular file."},
        // /dev/zero would read as a pack without textures; /dev/urandom as one that never ends.
        UnreadableInput{"LinkToZeros",
                        [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
                        "System.IO.IOException: The path ", "is not a regular file."},
        UnreadableInput{"LinkToRandomBytes",
                        [](const std::string& p) { fs::create_symlink("/dev/urandom", p); },
                        "System.IO.IOException: The path ", "is not a regular file."}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
