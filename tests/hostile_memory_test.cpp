// How much memory dunvale takes for TEX files that state far more than they hold: reading
// takes memory only for the bytes that are there, and the export only for the images that
// the file states, refusing before any pixel memory those beyond 2^31 - 1 bytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "test-support/scratch_folder.h"
#include "test-support/tex_bytes.h"
#include "tests/hostile_support.h"

namespace {

using testing::HasSubstr;
using zarvo_tests::TexBytes;

// Runs the real dunvale program on small crafted TEX files under an address-space cap, and checks
// its error report, its peak memory and what it leaves in the output folder. The parameterised
// cases share one body: each builds bytes that end early or hold a bad count, so the run has to
// stop while reading. The export tests use complete files from OneImagePack instead, so that
// reading succeeds and the image's stated size decides the outcome.
constexpr long kReadingLimitKilobytes = 64 * 1024;
// Room for the program and its libraries, far below any of the sizes that the files state.
constexpr rlim_t kAddressSpace = rlim_t{512} << 20;

// One case: build appends to an empty TexBytes, and report is the error expected from the run. The
// label also becomes the test's name, so it must be unique and made of letters, digits or
// underscores.
struct HostileFile {
  const char* label;
  std::function<void(TexBytes&)> build;
  const char* report;
};
void PrintTo(const HostileFile& c, std::ostream* os) { *os << c.label; }

class HostileTexMemoryTest : public testing::TestWithParam<HostileFile> {};

TEST_P(HostileTexMemoryTest, ReadingTakesLittleMemoryAndEndsAtTheEndOfTheFile) {
  TexBytes bytes;
  GetParam().build(bytes);
  // The input must stay tiny, or the peak measured below could come from the file's own bytes.
  ASSERT_LT(bytes.Size(), 1400u);  // about a kilobyte: the 1024-byte palette and a few fields
  test_support::ScratchFolder scratch;
  test_support::WriteFileBytes(scratch / "hostile.tex", bytes.Data());

  const zarvo_tests::MeasuredRun run =
      zarvo_tests::RunMeasured({DUNVALE_PATH, "hostile.tex", "out"}, scratch.Path(), kAddressSpace);

  zarvo_tests::ExpectOneReport(run.result, GetParam().report);
  EXPECT_LT(run.peakKilobytes, kReadingLimitKilobytes);
  // Reading fails before the output folder is made, unlike a failure during export, which leaves
  // palette.act behind.
  EXPECT_FALSE(std::filesystem::exists(scratch / "out"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileTexMemoryTest,
    testing::Values(
        HostileFile{"LargestIndexCount",
                    [](TexBytes& b) {
                      // States 2147483647 indices, then gives 4 bytes. A buffer sized from the
                      // count would not fit in the 512 MiB address space.
                      b.Header(65535)
                          .TextureStart("A", 0, 65535)
                          .ImageStart(65535, 65535, 15, 0x7FFFFFFF)
                          .Text("some");
                    },
                    "System.IO.EndOfStreamException: "},
        HostileFile{"LargestClassName",
                    [](TexBytes& b) {
                      // The last 65535 is the length of the class name, of which only 14
                      // characters follow.
                      b.Palette().U16(65535).U16(0xFFFF).U16(1).U16(65535).Text("CMerlinTexture");
                    },
                    "System.IO.EndOfStreamException: "},
        HostileFile{"LargestSpanCountsAndTotal",
                    [](TexBytes& b) {
                      b.Header(65535)
                          .TextureStart("A", 1, 65535)
                          .ImageStart(65535, 65535, 15, 0)
                          .I32(0x7FFFFFFF);
                      // The eight rounds write 48 bytes in all, while the first count alone states
                      // 65535 spans.
                      for (int column = 0; column < 8; ++column) b.U16(65535).U16(0).U16(65535);
                    },
                    "System.IO.EndOfStreamException: "},
        HostileFile{"EmptyColumnsOfTheWidestImage",
                    [](TexBytes& b) {
                      // An empty column costs only its 2-byte count, so 40 of the 65535 stated
                      // columns take 80 bytes.
                      b.Header(1).TextureStart("A", 0, 1).ImageStart(65535, 65535, 15, 0).I32(0);
                      for (int column = 0; column < 40; ++column) b.U16(0);
                    },
                    "System.IO.EndOfStreamException: "},
        HostileFile{"LongestNamesAndMostImages",
                    [](TexBytes& b) {
                      // The first image is complete, with no columns and just its end marker; the
                      // file stops inside the second of 65535.
                      b.Header(65535).TextureStart(std::string(255, 'N'), 0, 65535);
                      b.ImageStart(0, 0, 0, 0).I32(0).U16(0).ImageStart(0, 0, 0, 0);
                    },
                    "System.IO.EndOfStreamException: "},
        HostileFile{"NegativeIndexCountAfterHugeCounts",
                    [](TexBytes& b) {
                      // Here the value itself is refused, hence an ArgumentException and not the
                      // end of the stream.
                      b.Header(65535).TextureStart("A", 0, 65535).ImageStart(65535, 65535, 15, -1);
                    },
                    "System.ArgumentException: "}),
    [](const auto& info) { return std::string(info.param.label); });

// One texture whose level 0 states the given size and has no opaque pixel, read in full.
TexBytes OneImagePack(std::uint16_t width, std::uint16_t height) {
  TexBytes bytes;
  bytes.Header(1).TextureStart("WIDE", 0, 1).ImageStart(width, height, 15, 0).I32(0);
  // Every stated column must be present for reading to succeed: at width 65535 that is 131070
  // bytes.
  for (int column = 0; column < width; ++column) bytes.U16(0);
  bytes.U16(0).U16(0);  // end marker, record tag
  return bytes;
}

// At 4 bytes a pixel, 65535 x 65535 needs 17179344900 bytes, far beyond 2147483647.
TEST(ExportMemoryTest, AnImageBeyondTwoGigabytesIsRefusedBeforeItsPixelsAreTaken) {
  test_support::ScratchFolder scratch;
  test_support::WriteFileBytes(scratch / "wide.tex", OneImagePack(65535, 65535).Data());

  const zarvo_tests::MeasuredRun run =
      zarvo_tests::RunMeasured({DUNVALE_PATH, "wide.tex", "out"}, scratch.Path(), kAddressSpace);

  zarvo_tests::ExpectOneReport(run.result,
                               "System.OutOfMemoryException: The 65535 x 65535 image is too large");
  EXPECT_THAT(run.result.standardError, HasSubstr("more than 2147483647"));
  EXPECT_LT(run.peakKilobytes, kReadingLimitKilobytes);
  // The palette is written before the image is refused, and no partial PNG may remain beside it.
  EXPECT_EQ(test_support::EntryNames(scratch / "out"), std::vector<std::string>{"palette.act"});
}

// The pixels take 4 * 256 * 65535 / 1024 = 65535 kilobytes, so the peak must stay below 65535 +
// 65536 = 131071. A second full copy would bring the pixels alone to 131070, leaving almost
// nothing for the program itself.
TEST(ExportMemoryTest, AnImageWithinTheLimitTakesNoMoreThanItsOwnPixels) {
  constexpr std::uint16_t kWidth = 256, kHeight = 65535;
  constexpr long kPixelKilobytes = 4L * kWidth * kHeight / 1024;
  test_support::ScratchFolder scratch;
  test_support::WriteFileBytes(scratch / "tall.tex", OneImagePack(kWidth, kHeight).Data());

  const zarvo_tests::MeasuredRun run =
      zarvo_tests::RunMeasured({DUNVALE_PATH, "tall.tex", "out"}, scratch.Path(),
                               kAddressSpace + (rlim_t{kPixelKilobytes} << 10));

  EXPECT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_LT(run.peakKilobytes, kPixelKilobytes + kReadingLimitKilobytes);
  EXPECT_TRUE(std::filesystem::exists(scratch / "out/WIDE_T.png"));
}

}  // namespace
