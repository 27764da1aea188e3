// kestrin on texture files far larger than any texture: one that is no image is refused from
// its first bytes without being read, and one that memory cannot hold ends the run with the
// out-of-memory error. Either error names the file. The files are sparse, so they cost nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "test-support/scratch_folder.h"
#include "tests/hostile_support.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Room for the program and its libraries, far below the files' sizes.
constexpr rlim_t kAddressSpace = rlim_t{512} << 20;

struct HugeFile {
  const char* label;
  std::vector<std::uint8_t> firstBytes;
  std::uintmax_t size;
  const char* report;  // under a limit on the address space
};
void PrintTo(const HugeFile& c, std::ostream* os) { *os << c.label; }

class HugeTextureFileTest : public testing::TestWithParam<HugeFile> {};

TEST_P(HugeTextureFileTest, EndsWithAnErrorNamingTheFile) {
  test_support::ScratchFolder scratch;
  fs::create_directory(scratch / "in");
  const std::string path = scratch.Write("in/huge_T.png", GetParam().firstBytes);
  fs::resize_file(path, GetParam().size);

  const zarvo_tests::MeasuredRun run =
      zarvo_tests::RunMeasured({KESTRIN_PATH, "in", "out.tex"}, scratch.Path(), kAddressSpace);

  EXPECT_EQ(run.result.exitStatus, 1) << run.result.standardError;
  if (zarvo_tests::kAddressSpaceCanBeLimited || GetParam().firstBytes.empty())
    zarvo_tests::ExpectOneReport(run.result, GetParam().report);
  EXPECT_THAT(run.result.standardError, HasSubstr("\nFile: " + path + "\n"));
  EXPECT_FALSE(fs::exists(scratch / "out.tex"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, HugeTextureFileTest,
    testing::Values(HugeFile{"NotAnImage",
                             {},
                             std::uintmax_t{8} << 30,
                             "System.ArgumentException: Image format is unknown."},
                    HugeFile{"PngSignatureAndMoreThanMemoryHolds",
                             {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'},
                             std::uintmax_t{1} << 30,
                             "System.OutOfMemoryException: Out of memory."}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
