// dunvale run as a user runs it: a child process in a scratch folder, judged by what it prints,
// its exit status and the files it makes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/tex_writer.h"
#include "test-support/model_helpers.h"
#include "test-support/scratch_folder.h"
#include "test-support/tex_bytes.h"
#include "tests/program_runner.h"

namespace {

using test_support::EntryNames;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;
using zarvo_tests::ImageFromRows;
using zarvo_tests::MakeTexture;
using zarvo_tests::ProgramResult;
using zarvo_tests::TestPalette;
using zarvo_tests::TexBytes;

// The tests compare standard output with these texts by equality, so a changed space or line break
// in the program's output fails them.
const std::string kBanner = "\n Zarvo! dunvale v2.1.0 \n-----------------------\n\n";
const std::string kUsage =
    "Invalid program arguments.\n\nUsage: dunvale.exe <input_file> <output_folder>\n\n"
    "Example: dunvale.exe mazes/text1.tex textures/text1/\n\n";
const std::string kDone = "\nDone\n\n";

// GoogleTest builds a new fixture for each test, so every test starts with its own scratch folder.
class DunvaleTest : public testing::Test {
 protected:
  // args is taken by value, so putting the program's path in front leaves the caller's list as it
  // was. Relative arguments resolve against the scratch folder.
  ProgramResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), DUNVALE_PATH);
    return zarvo_tests::RunProgram(args, scratch_.Path());
  }
  // A path in the scratch folder as the program prints it: full, from the real current folder.
  std::string Full(const std::string& name) const { return here_ + "/" + name; }
  std::string ReadingLine(const std::string& name) const {
    return "Reading .tex file \"" + Full(name) + "\" ...\n";
  }
  // The folder is appended as given, so a trailing slash must be passed in if the program is to
  // print one: "out/" and "out" expect different lines.
  std::string ExtractingLine(int count, const std::string& folder) const {
    return "Extracting " + std::to_string(count) + " textures to \"" + Full(folder) + "\"...\n";
  }
  void WriteTex(const std::string& name, const TexBytes& bytes) {
    test_support::WriteFileBytes(scratch_ / name, bytes.Data());
  }

  // Every failure ends with one report on standard error and status 1.
  static void ExpectOneReport(const ProgramResult& result, const std::string& kindAndMessageStart) {
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(result.standardError, StartsWith("Unhandled Exception: " + kindAndMessageStart));
    // The search starts at position 1 to skip the report that the line above requires at position
    // 0; a second one anywhere later fails.
    EXPECT_EQ(result.standardError.find("Unhandled Exception", 1), std::string::npos)
        << result.standardError;
  }

  // scratch_ must stay declared before here_: members are initialised in declaration order, and
  // canonical needs the folder to exist. It resolves symbolic links, so that here_ matches the
  // real path the program prints.
  test_support::ScratchFolder scratch_;
  std::string here_ = std::filesystem::canonical(scratch_.Path()).string();
};

TEST_F(DunvaleTest, WrongArgumentCountPrintsTheUsageAndTouchesNothing) {
  // The accepted count is two, so these lists try none, one and three. A wrong count is expected
  // to end with status 0, not as a failure.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{}, {"in.tex"}, {"in.tex", "out", "extra"}}) {
    const ProgramResult result = Run(args);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, kBanner + kUsage);
    EXPECT_EQ(result.standardError, "");
    EXPECT_THAT(EntryNames(scratch_.Path()), testing::IsEmpty());
  }
}

TEST_F(DunvaleTest, ExtractsEveryTextureAndThePalette) {
  // The three textures cover the naming cases: a false flag gives the suffix _T, a true flag gives
  // _D, and a texture without images gives no PNG yet still counts in "Extracting 3 textures".
  const core::CMerlinTexturePack pack{
      {MakeTexture("WALL", false, {ImageFromRows({"abcd", "efgh", "ijkl", "mnop"})}),
       MakeTexture("HOLE", true, {ImageFromRows({"a..b", "....", "....", "c..d"})}),
       MakeTexture("NOTHING", false, {})},
      TestPalette()};
  core::TexFileWriter().Write(scratch_ / "pack.tex", pack);

  const ProgramResult result = Run({"pack.tex", "out/"});
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput,
            kBanner + ReadingLine("pack.tex") + ExtractingLine(3, "out/") + kDone);
  // ElementsAre also checks the order: in byte order, capitals come before the lower-case
  // palette.act.
  EXPECT_THAT(EntryNames(scratch_ / "out"), ElementsAre("HOLE_D.png", "WALL_T.png", "palette.act"));
}

TEST_F(DunvaleTest, OutputPathIsPrintedWithoutASeparatorWhenGivenWithoutOne) {
  TexBytes empty;
  // A header that announces 0 textures is a complete file of 1046 bytes, and its palette is still
  // exported.
  WriteTex("empty.tex", empty.Header(0));
  // No folder "a" exists in the scratch folder, yet the path is expected to be printed with "a/.."
  // folded away.
  const ProgramResult result = Run({"empty.tex", "a/../out"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput,
            kBanner + ReadingLine("empty.tex") + ExtractingLine(0, "out") + kDone);
  EXPECT_THAT(EntryNames(scratch_ / "out"), ElementsAre("palette.act"));
}

TEST_F(DunvaleTest, MissingTexFileEndsAfterTheReadingLineWithoutAnOutputFolder) {
  const ProgramResult result = Run({"missing.tex", "out"});
  // Equality here also proves that the extracting line was not printed: the file is opened before
  // extraction is announced.
  EXPECT_EQ(result.standardOutput, kBanner + ReadingLine("missing.tex"));
  ExpectOneReport(result, "System.IO.FileNotFoundException: ");
  EXPECT_THAT(result.standardError, HasSubstr(Full("missing.tex")));
  EXPECT_THAT(EntryNames(scratch_.Path()), testing::IsEmpty());
}

TEST_F(DunvaleTest, EmptyArgumentIsAnErrorBeforeAnythingIsRead) {
  const ProgramResult result = Run({"", "out"});
  // The banner stands alone because the path is refused before the reading line is printed.
  EXPECT_EQ(result.standardOutput, kBanner);
  ExpectOneReport(result, "System.ArgumentException: The path is empty.");
}

struct MalformedCase {
  const char* label;
  TexBytes bytes;
  const char* report;
};
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.label; }

// DunvaleTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DunvaleMalformedTest : public DunvaleTest,
                             public testing::WithParamInterface<MalformedCase> {};

TEST_P(DunvaleMalformedTest, ReportsTheReadersErrorAndMakesNoOutputFolder) {
  WriteTex("bad.tex", GetParam().bytes);
  const ProgramResult result = Run({"bad.tex", "out"});
  // A reader that worked through huge declared counts could run on for very long, so running out
  // of time is checked apart from the report.
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.standardOutput, kBanner + ReadingLine("bad.tex"));
  ExpectOneReport(result, GetParam().report);
  EXPECT_THAT(result.standardError, HasSubstr(Full("bad.tex")));
  EXPECT_THAT(EntryNames(scratch_.Path()), ElementsAre("bad.tex"));
}

MalformedCase Malformed(const char* label, const char* report,
                        const std::function<void(TexBytes&)>& build) {
  // The aggregate takes label, bytes and report in that order, unlike this function's parameters.
  // bytes starts with no content and build appends to it in place, so a build that does nothing
  // yields a file of zero bytes.
  MalformedCase c{label, {}, report};
  build(c.bytes);
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DunvaleMalformedTest,
    testing::Values(Malformed("Empty", "System.IO.EndOfStreamException: ", [](TexBytes&) {}),
                    Malformed("CutInThePalette", "System.IO.EndOfStreamException: ",
                              [](TexBytes& b) { b.Text("not a tex file"); }),
                    Malformed("MissingFinalRecordTag", "System.IO.EndOfStreamException: ",
                              [](TexBytes& b) { b.Header(1).TextureStart("A", 0, 0); }),
                    Malformed("HugeCountsAndLengths", "System.IO.EndOfStreamException: ",
                              [](TexBytes& b) {
                                // The file claims 65535 textures and 2147483647 index bytes but
                                // holds only 1046 + 8 + 14 = 1068 bytes. The expected report is
                                // the end of the stream, not a failed allocation.
                                b.Header(65535)
                                    .TextureStart("A", 0, 65535)
                                    .ImageStart(65535, 65535, 15, 0x7FFFFFFF);
                              }),
                    Malformed("NegativeIndexCount", "System.ArgumentException: ",
                              [](TexBytes& b) {
                                // The count is stored as 0xFFFFFFFB, low byte first. Nothing
                                // follows it, so the expected ArgumentException, rather than an
                                // end-of-stream error, shows that the sign is checked before any
                                // index is read.
                                b.Header(1).TextureStart("A", 0, 1).ImageStart(4, 4, 2, -5);
                              })),
    [](const auto& info) { return info.param.label; });

TEST_F(DunvaleTest, ExportFailureKeepsTheFilesWrittenBeforeIt) {
  TexBytes bytes;
  bytes.Header(2);
  // The bad name must come second, so that one PNG is already written when the export fails. Both
  // records go into the same buffer, matching the 2 in the header.
  for (const char* name : {"FIRST", "SUB/DIR"})
    bytes.TextureStart(name, 0, 1)
        .ImageStart(4, 4, 2, 1)
        .Bytes({3})
        .I32(1)
        .U16(1)
        .U16(0)
        .U16(0)
        .U16(0)
        .U16(0)
        .U16(0)
        .U16(0)
        .U16(0x8001);
  WriteTex("names.tex", bytes);
  const ProgramResult result = Run({"names.tex", "out"});
  // The extracting line shows that the reader accepted the name with a slash and that the export
  // refused it. The closing "Done" text must be absent.
  EXPECT_EQ(result.standardOutput, kBanner + ReadingLine("names.tex") + ExtractingLine(2, "out"));
  ExpectOneReport(result,
                  "System.ArgumentException: The texture name 'SUB/DIR' is not a plain file name");
  EXPECT_THAT(EntryNames(scratch_ / "out"), ElementsAre("FIRST_T.png", "palette.act"));
}

}  // namespace
