// dunvale on every prefix of a TEX file, as a half-copied download leaves it: each cut is an
// end-of-file error before anything is written, except the one cut that the format lets a
// reader finish (no textures, the file ending inside the class name).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/tex_writer.h"
#include "test-support/model_helpers.h"
#include "test-support/scratch_folder.h"
#include "tests/hostile_support.h"

namespace {

using testing::ElementsAre;
using zarvo_tests::ImageFromRows;
using zarvo_tests::MakeTexture;

// The class name "CMerlinTexture" fills bytes 1032 to 1045 of every TEX file.
constexpr std::size_t kClassNameStart = 1032;
constexpr std::size_t kClassNameEnd = 1046;

std::vector<std::uint8_t> WrittenPack(const core::CMerlinTexturePack& pack) {
  test_support::ScratchFolder scratch;
  core::TexFileWriter().Write(scratch / "pack.tex", pack);
  return test_support::ReadFileBytes(scratch / "pack.tex");
}

// Two levels, a decal with gaps in its columns, a texture without images and an empty name:
// every kind of record and field, so that the cuts land in each of them.
const std::vector<std::uint8_t>& SeveralTextures() {
  static const std::vector<std::uint8_t> bytes =
      WrittenPack({{MakeTexture("WALL", false,
                                {ImageFromRows({"abcdefgh", "bcdefgha", "cdefghab", "defghabc",
                                                "efghabcd", "fghabcde", "ghabcdef", "habcdefg"}),
                                 ImageFromRows({"abcd", "bcda", "cdab", "dabc"})}),
                    MakeTexture("HOLE", true, {ImageFromRows({"a..b", "....", ".c..", "d..e"})}),
                    MakeTexture("NOTHING", false, {}),
                    MakeTexture("", false, {ImageFromRows({"....", "....", "....", "...."})})},
                   zarvo_tests::TestPalette()});
  return bytes;
}

const std::vector<std::uint8_t>& NoTextures() {
  static const std::vector<std::uint8_t> bytes = WrittenPack({{}, zarvo_tests::TestPalette()});
  return bytes;
}

// The cuts of one file are shared out among several test cases, so that they run side by side.
constexpr int kShares = 12;

struct CutShare {
  const char* pack;
  const std::vector<std::uint8_t>& (*bytes)();
  int share;
};
void PrintTo(const CutShare& c, std::ostream* os) { *os << c.pack << " share " << c.share; }

class CutTexFileTest : public testing::TestWithParam<CutShare> {};

TEST_P(CutTexFileTest, EveryCutIsAnEndOfFileErrorWithoutOutput) {
  const std::vector<std::uint8_t>& whole = GetParam().bytes();
  const bool hasTextures = whole.size() > kClassNameEnd;
  test_support::ScratchFolder scratch;
  const std::string here = std::filesystem::canonical(scratch.Path()).string();
  const std::string readingLine = "Reading .tex file \"" + here + "/cut.tex\" ...\n";
  const std::string extractingNone = "Extracting 0 textures to \"" + here + "/out\"...\n";

  for (std::size_t cut = GetParam().share; cut < whole.size(); cut += kShares) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " of " + std::to_string(whole.size()) +
                 " bytes");
    test_support::WriteFileBytes(scratch / "cut.tex",
                                 {whole.begin(), whole.begin() + static_cast<long>(cut)});
    const zarvo_tests::ProgramResult result =
        zarvo_tests::RunDunvale({"cut.tex", "out"}, scratch.Path());

    if (!hasTextures && cut >= kClassNameStart) {
      EXPECT_EQ(result.exitStatus, 0) << result.standardError;
      EXPECT_EQ(result.standardOutput,
                zarvo_tests::kDunvaleBanner + readingLine + extractingNone + "\nDone\n\n");
      EXPECT_THAT(test_support::EntryNames(scratch / "out"), ElementsAre("palette.act"));
      std::filesystem::remove_all(scratch / "out");
    } else {
      zarvo_tests::ExpectOneReport(result, "System.IO.EndOfStreamException: ");
      EXPECT_EQ(result.standardOutput, zarvo_tests::kDunvaleBanner + readingLine);
      EXPECT_THAT(test_support::EntryNames(scratch.Path()), ElementsAre("cut.tex"));
    }
    if (HasFailure()) break;  // one cut's report says it all
  }
}

std::vector<CutShare> Shares() {
  std::vector<CutShare> shares;
  for (int share = 0; share < kShares; ++share) {
    shares.push_back({"SeveralTextures", SeveralTextures, share});
    shares.push_back({"NoTextures", NoTextures, share});
  }
  return shares;
}

INSTANTIATE_TEST_SUITE_P(Packs, CutTexFileTest, testing::ValuesIn(Shares()), [](const auto& info) {
  return std::string(info.param.pack) + "Share" + std::to_string(info.param.share);
});

}  // namespace
