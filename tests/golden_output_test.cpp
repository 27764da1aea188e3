// Guards every output byte: kestrin and dunvale run as child processes on fixed, generated
// folders, and the SHA-256 of each file they write (the TEX file, palette.act, every PNG, and
// the decoded pixels of every PNG) must equal the digest recorded in tests/data/golden/. A
// change that alters any output byte fails here.
//
// To record the digests anew (only for a change that is meant to alter the output), run the
// tests with ZARVO_GOLDEN_RECORD=1 in the environment: each case then writes its digest file.
// A change of the PNG encoder's settings alters the "file" digests of the PNGs; their
// "pixels" digests must stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codecs.h"
#include "platform/imaging.h"
#include "test-support/scratch_folder.h"
#include "tests/program_runner.h"
#include "tests/sha256.h"

namespace {

using test_support::ScratchFolder;
using zarvo_tests::ProgramResult;
// Digest per "<file> <kind>", kind "file" for the bytes or "pixels" for a PNG's decoded image.
using Digests = std::map<std::string, std::string>;

constexpr std::chrono::seconds kTimeLimit(1800);

std::string Sha256Of(std::span<const std::uint8_t> bytes) {
  zarvo_tests::Sha256 sha;
  sha.Add(bytes);
  return sha.HexDigest();
}

// Width, height and every row of the image as 32-bit ARGB.
std::string PixelDigest(const std::vector<std::uint8_t>& png) {
  const std::unique_ptr<platform::Bitmap> image = platform::DecodeImage(png);
  const platform::BitmapLock pixels =
      image->LockBits(platform::ImageLockMode::ReadOnly, platform::PixelFormat32bppARGB);
  zarvo_tests::Sha256 sha;
  const std::string size = std::to_string(pixels.Width()) + "x" + std::to_string(pixels.Height());
  sha.Add({reinterpret_cast<const std::uint8_t*>(size.data()), size.size()});
  for (int y = 0; y < pixels.Height(); ++y)
    sha.Add({pixels.Scan0() + static_cast<std::size_t>(y) * pixels.Stride(),
             static_cast<std::size_t>(pixels.Width()) * 4});
  return sha.HexDigest();
}

void Run(const std::vector<std::string>& command, const std::string& workingFolder) {
  const ProgramResult result = zarvo_tests::RunProgram(command, workingFolder, kTimeLimit);
  ASSERT_FALSE(result.timedOut) << command[0] << " ran out of time";
  ASSERT_EQ(result.exitStatus, 0) << command[0] << " failed:\n" << result.standardError;
}

// Few colours in all, so the quantizer ends with fewer than 256 and the greyscale base shows.
void PaintFewColourFolder(const std::string& folder) {
  std::filesystem::create_directories(folder);
  const struct {
    const char* name;
    int width, height;
    platform::Color base;
  } textures[] = {
      {"bricks_T.png", 64, 32, platform::MakeArgb(255, 150, 60, 40)},
      {"grille_D.png", 16, 16, platform::MakeArgb(255, 30, 90, 200)},
      {"tile_T.png", 8, 128, platform::MakeArgb(255, 220, 220, 180)},
  };
  for (const auto& texture : textures) {
    platform::Bitmap bitmap(texture.width, texture.height, platform::PixelFormat32bppARGB);
    {
      platform::BitmapLock pixels =
          bitmap.LockBits(platform::ImageLockMode::WriteOnly, platform::PixelFormat32bppARGB);
      for (int y = 0; y < texture.height; ++y)
        for (int x = 0; x < texture.width; ++x) {
          // Four shades in bands; every third column of the decal is a hole.
          const int shade = 24 * ((x / 4 + y / 4) % 4);
          const bool hole = texture.name[0] == 'g' && x % 3 == 0;
          std::uint8_t* pixel =
              pixels.Scan0() + static_cast<std::size_t>(y) * pixels.Stride() + 4 * x;
          pixel[0] = static_cast<std::uint8_t>(std::max(0, platform::BlueOf(texture.base) - shade));
          pixel[1] =
              static_cast<std::uint8_t>(std::max(0, platform::GreenOf(texture.base) - shade));
          pixel[2] = static_cast<std::uint8_t>(std::max(0, platform::RedOf(texture.base) - shade));
          pixel[3] = hole ? 0 : 255;
        }
    }
    platform::SavePng(bitmap, folder + "/" + texture.name);
  }
}

enum class Input { Generated, FewColours };

struct GoldenCase {
  const char* name;
  Input input;
  // make_texture_folder's arguments after the folder.
  std::vector<std::string> generatorArguments;
  // Packs the folder, extracts the pack and packs the extraction again with "-p": the digests
  // are those of the second round.
  bool repackWithPalette = false;
};

std::ostream& operator<<(std::ostream& out, const GoldenCase& golden) { return out << golden.name; }

void MakeInputFolder(const GoldenCase& golden, const ScratchFolder& scratch,
                     const std::string& folder) {
  if (golden.input == Input::FewColours) return PaintFewColourFolder(folder);
  std::vector<std::string> command = {MAKE_TEXTURE_FOLDER_PATH, folder};
  command.insert(command.end(), golden.generatorArguments.begin(), golden.generatorArguments.end());
  Run(command, scratch.Path());
}

Digests DigestsOfOutput(const ScratchFolder& scratch) {
  Digests digests;
  digests["pack.tex file"] = Sha256Of(test_support::ReadFileBytes(scratch / "pack.tex"));
  for (const std::string& name : test_support::EntryNames(scratch / "extracted")) {
    const std::vector<std::uint8_t> bytes =
        test_support::ReadFileBytes(scratch / ("extracted/" + name));
    digests["extracted/" + name + " file"] = Sha256Of(bytes);
    if (name.ends_with(".png")) digests["extracted/" + name + " pixels"] = PixelDigest(bytes);
  }
  return digests;
}

std::string DigestFilePath(const GoldenCase& golden) {
  return std::string(TEST_DATA_DIR) + "/golden/" + golden.name + ".txt";
}

// Lines of "<file> <kind> <digest>", sorted; lines starting with '#' are comments.
Digests ReadDigestFile(const std::string& path) {
  std::ifstream in(path);
  Digests digests;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string file, kind, digest;
    fields >> file >> kind >> digest;
    digests[file + " " + kind] = digest;
  }
  return digests;
}

void WriteDigestFile(const std::string& path, const Digests& digests, const GoldenCase& golden) {
  std::ofstream out(path, std::ios::trunc);
  out << "# SHA-256 of what kestrin and dunvale write for the golden case \"" << golden.name
      << "\" (tests/golden_output_test.cpp).\n";
  for (const auto& [entry, digest] : digests) out << entry << " " << digest << "\n";
  if (!out) FAIL() << "cannot write " << path;
}

// Names every entry that differs, is missing or is new, rather than just "not equal".
std::string Differences(const Digests& expected, const Digests& actual) {
  std::string report;
  for (const auto& [entry, digest] : expected) {
    const auto found = actual.find(entry);
    if (found == actual.end())
      report += "  missing: " + entry + "\n";
    else if (found->second != digest)
      report += "  changed: " + entry + "\n";
  }
  for (const auto& [entry, digest] : actual)
    if (!expected.contains(entry)) report += "  new: " + entry + "\n";
  return report;
}

void CheckGoldenOutput(const GoldenCase& golden) {
  ScratchFolder scratch;
  std::string input = scratch / "input";
  ASSERT_NO_FATAL_FAILURE(MakeInputFolder(golden, scratch, input));
  std::vector<std::string> packArguments;
  if (golden.repackWithPalette) {
    ASSERT_NO_FATAL_FAILURE(Run({KESTRIN_PATH, input, scratch / "first.tex"}, scratch.Path()));
    ASSERT_NO_FATAL_FAILURE(
        Run({DUNVALE_PATH, scratch / "first.tex", scratch / "first"}, scratch.Path()));
    input = scratch / "first";
    packArguments = {"-p"};
  }
  std::vector<std::string> pack = {KESTRIN_PATH, input, scratch / "pack.tex"};
  pack.insert(pack.end(), packArguments.begin(), packArguments.end());
  ASSERT_NO_FATAL_FAILURE(Run(pack, scratch.Path()));
  ASSERT_NO_FATAL_FAILURE(
      Run({DUNVALE_PATH, scratch / "pack.tex", scratch / "extracted"}, scratch.Path()));

  const Digests actual = DigestsOfOutput(scratch);
  if (std::getenv("ZARVO_GOLDEN_RECORD") != nullptr) {
    WriteDigestFile(DigestFilePath(golden), actual, golden);
    return;
  }
  const Digests expected = ReadDigestFile(DigestFilePath(golden));
  ASSERT_FALSE(expected.empty()) << "no digests recorded in " << DigestFilePath(golden);
  EXPECT_TRUE(expected == actual) << "output of golden case \"" << golden.name << "\" differs from "
                                  << DigestFilePath(golden) << ":\n"
                                  << Differences(expected, actual);
}

class GoldenOutput : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenOutput, EveryOutputByteAsRecorded) { CheckGoldenOutput(GetParam()); }

INSTANTIATE_TEST_SUITE_P(SmallFolders, GoldenOutput,
                         testing::Values(GoldenCase{"sample", Input::Generated, {}, false},
                                         GoldenCase{"few_colours", Input::FewColours, {}, false},
                                         GoldenCase{"sample_repacked", Input::Generated, {}, true},
                                         GoldenCase{"benchmark_quarter_megapixel",
                                                    Input::Generated,
                                                    {"--megapixels", "0.25"},
                                                    false}),
                         [](const testing::TestParamInfo<GoldenCase>& info) {
                           return std::string(info.param.name);
                         });

// The smallest folder that bench/compare times; labelled "slow" in ctest.
class GoldenOutputSlow : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenOutputSlow, EveryOutputByteAsRecorded) { CheckGoldenOutput(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    BenchmarkFolders, GoldenOutputSlow,
    testing::Values(GoldenCase{
        "benchmark_4_megapixels", Input::Generated, {"--megapixels", "4"}, false}),
    [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

}  // namespace
