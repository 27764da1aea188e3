// kestrin run as a user runs it: a child process in a scratch folder of PNG textures, judged by
// what it prints, its exit status and the TEX file it writes; and together with dunvale.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/model.h"
#include "core/tex_reader.h"
#include "platform/codecs.h"
#include "platform/imaging.h"
#include "test-support/bitmaps.h"
#include "test-support/scratch_folder.h"
#include "tests/program_runner.h"

namespace {

using platform::Bitmap;
using platform::BitmapLock;
using platform::Color;
using platform::ImageLockMode;
using platform::MakeArgb;
using platform::PixelFormat32bppARGB;
using test_support::ReadFileBytes;
using test_support::WriteFileBytes;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using testing::UnorderedElementsAre;
using zarvo_tests::ProgramResult;

// The tests compare standard output as a whole string, so every blank line and trailing space in
// these constants counts.
const std::string kBanner = "\n Zarvo! kestrin v2.1.0 \n-----------------------\n\n";
const std::string kUsage =
    "Invalid program arguments.\n\nUsage: kestrin.exe <input_folder> <output_file> [-p]\n\n"
    "Example: kestrin.exe my-textures/ mazes/text1.tex\n\n";
const std::string kDone = "\nDone\n\n";
const std::string kReadingPalette = "Reading palette ...\n";
const std::string kGeneratingPalette = "Generating palette ...\n";
const std::string kProcessing = "Processing textures ...\n";
// Exact file size of a pack that holds a palette and no textures, so a change to the fixed part of
// the written file shows up here.
constexpr std::size_t kEmptyPackSize = 1046;

using ColourAt = std::function<Color(int x, int y)>;

// Far more than 256 colours, so the quantizer has to choose.
Color Gradient(int x, int y) {
  // The casts keep the low eight bits. Red and green stay distinct for x and y up to 63 (63 * 4 =
  // 252) and start again at 64, so a 64 x 64 texture holds 4096 different colours.
  return MakeArgb(255, static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4),
                  static_cast<std::uint8_t>((x ^ y) * 8));
}

// The colour is captured by value, because the returned function outlives this call.
ColourAt Solid(Color colour) {
  return [colour](int, int) { return colour; };
}

// Holes of alpha 0 that still store a colour, faint pixels that end up transparent, half-
// transparent ones that stay opaque, and opaque ones.
Color CutOut(int x, int y) {
  // Integer division pairs neighbouring columns and each row shifts the pattern by one kind. In
  // row 0, x = 0 and 1 are holes and 2 and 3 are faint; pixel (5, 3) gives (2 + 3) % 4 = 1, a
  // faint pixel with blue 40.
  switch ((x / 2 + y) % 4) {
    case 0:
      return MakeArgb(0, 200, 10, 10);
    case 1:
      return MakeArgb(100, 10, 200, static_cast<std::uint8_t>(x * 8));
    case 2:
      return MakeArgb(200, static_cast<std::uint8_t>(y * 8), 30, 220);
    default:
      return MakeArgb(255, static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8), 90);
  }
}

void SaveTexture(const std::string& path, int width, int height, const ColourAt& colourAt) {
  // Creates the folder on demand, so a test can save straight into "in" or "in/sub" of an empty
  // scratch folder.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::vector<Color> pixels;
  // Row by row, so pixel (x, y) lands at index y * width + x.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(colourAt(x, y));
  platform::SavePng(*test_support::MakeArgbBitmap(width, height, pixels), path);
}

// Entry i is red i, green 255 - i, blue 3i: no generated palette looks like it.
std::vector<std::uint8_t> PaletteActBytes() {
  std::vector<std::uint8_t> bytes;
  // The casts wrap blue at 256: entry 2 is the bytes 2, 253, 6, and entry 100 is 100, 155, 44,
  // since 300 - 256 = 44.
  for (int i = 0; i < 256; ++i)
    bytes.insert(bytes.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                               static_cast<std::uint8_t>(3 * i)});
  return bytes;
}

// The same formula as PaletteActBytes, as the opaque colours expected in a pack read back. Change
// both together, or the palette comparisons fail.
std::vector<Color> PaletteActColours() {
  std::vector<Color> colours;
  for (int i = 0; i < 256; ++i)
    colours.push_back(MakeArgb(255, static_cast<std::uint8_t>(i),
                               static_cast<std::uint8_t>(255 - i),
                               static_cast<std::uint8_t>(3 * i)));
  return colours;
}

void WritePaletteAct(const std::string& folder, std::size_t length = 768) {
  std::vector<std::uint8_t> bytes = PaletteActBytes();
  // The default of 768 keeps all 256 entries of three bytes. A shorter length cuts the tail: 767
  // loses only the blue of entry 255.
  bytes.resize(length);
  std::filesystem::create_directories(folder);
  WriteFileBytes(folder + "/palette.act", bytes);
}

// Every entry below the folder with its size (-1 for a folder), to show that a run wrote nothing.
std::map<std::string, std::intmax_t> Tree(const std::string& folder) {
  std::map<std::string, std::intmax_t> tree;
  // The listing order does not matter, since the map sorts by relative path. Comparing two trees
  // shows entries added, removed or resized; contents are not read.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    tree[std::filesystem::relative(entry.path(), folder).string()] =
        entry.is_directory() ? -1 : static_cast<std::intmax_t>(entry.file_size());
  return tree;
}

// What a PNG shows, apart from how it was compressed, so that two files can be compared by size
// and pixels.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<Color> pixels;
  bool operator==(const Image&) const = default;
};

Image DecodePng(const std::string& path) {
  const std::unique_ptr<Bitmap> bitmap = platform::DecodeImage(ReadFileBytes(path));
  Image image{bitmap->Width(), bitmap->Height(), {}};
  // Asking for 32-bit ARGB gives both sides of a comparison the same layout, whatever format the
  // file was decoded to. The pixels are copied out while the lock and the bitmap are still alive.
  BitmapLock lock = bitmap->LockBits(ImageLockMode::ReadOnly, PixelFormat32bppARGB);
  image.pixels.assign(lock.ColorRows().begin(), lock.ColorRows().end());
  return image;
}

// The textures of a pack as "NAME_T" or "NAME_D": the file order follows the folder listing,
// which the tests leave open.
std::vector<std::string> TextureKeys(const core::CMerlinTexturePack& pack) {
  std::vector<std::string> keys;
  // The suffix comes from the decal flag and not from the stored name, so a matching key checks
  // both.
  for (const auto& texture : pack.Textures)
    keys.push_back(texture.Name + (texture.IsDecal ? "_D" : "_T"));
  return keys;
}

// Each test gets its own fixture object and so its own scratch folder. The programs run with that
// folder as their current one, so the relative paths in the arguments resolve there.
class KestrinTest : public testing::Test {
 protected:
  ProgramResult Run(std::vector<std::string> args) const {
    return RunTool(KESTRIN_PATH, std::move(args));
  }
  ProgramResult RunDunvale(std::vector<std::string> args) const {
    return RunTool(DUNVALE_PATH, std::move(args));
  }

  // For the test's own access to files. It is not resolved to a canonical path, so it can differ
  // from Full where the scratch folder is reached through a symbolic link.
  std::string At(const std::string& name) const { return scratch_ / name; }
  // A path in the scratch folder as the program prints it: full, from the real current folder.
  std::string Full(const std::string& name) const { return here_ + "/" + name; }
  // The folder goes into the line as passed, including a trailing slash, so callers give the form
  // they expect to be printed.
  std::string ReadingImagesLine(const std::string& folder) const {
    return "Reading image files from directory \"" + Full(folder) + "\" ...\n";
  }
  std::string WritingLine(const std::string& file) const {
    return "Writing .tex file \"" + Full(file) + "\" ...\n";
  }

  // Reads the pack through the project's own reader, so the tests judge its contents and not its
  // byte layout.
  core::CMerlinTexturePack ReadPack(const std::string& name) const {
    return core::TexFileReader().Read(At(name));
  }

  // One texture of each kind, with transparency, in folder "in".
  void SaveMixedFolder() const {
    // The suffixes and the extension differ in case on purpose: Hole_d.PNG has to be accepted and
    // to come back as the decal HOLE_D.
    SaveTexture(At("in/wall_T.png"), 64, 64, Gradient);
    SaveTexture(At("in/Hole_d.PNG"), 16, 8, CutOut);
  }

  // These checks do not stop the calling test. A test whose next step needs this run's output has
  // to assert on the exit status itself.
  static void ExpectSuccess(const ProgramResult& result) {
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.exitStatus, 0);
  }

  // Must stay declared before here_, whose initializer uses it; members are initialized in the
  // order of declaration.
  test_support::ScratchFolder scratch_;
  std::string here_ = std::filesystem::canonical(scratch_.Path()).string();

 private:
  ProgramResult RunTool(const char* program, std::vector<std::string> args) const {
    // RunProgram executes the first element, so the program's path goes in front of its arguments.
    args.insert(args.begin(), program);
    return zarvo_tests::RunProgram(args, scratch_.Path());
  }
};

TEST_F(KestrinTest, GeneratedPaletteTranscriptAndAnOutputFolderMadeWithItsParents) {
  SaveMixedFolder();
  // Neither "made" nor "made/deeper" exists yet, so the run has to create both before it can write
  // the pack.
  const ProgramResult result = Run({"in", "made/deeper/pack.tex"});
  ExpectSuccess(result);
  EXPECT_EQ(result.standardOutput, kBanner + ReadingImagesLine("in") + kGeneratingPalette +
                                       kProcessing + WritingLine("made/deeper/pack.tex") + kDone);
  const core::CMerlinTexturePack pack = ReadPack("made/deeper/pack.tex");
  EXPECT_THAT(TextureKeys(pack), UnorderedElementsAre("WALL_T", "HOLE_D"));
  EXPECT_EQ(pack.Palette.Colors.size(), 256u);
}

TEST_F(KestrinTest, PaletteFileTranscriptReplacesAnExistingTexFile) {
  SaveMixedFolder();
  WritePaletteAct(At("in"));
  // Three bytes already lie at the output path. The palette and textures read back from it below
  // show that the run replaced them.
  WriteFileBytes(At("old.tex"), {'o', 'l', 'd'});
  // There is no folder "sub", so the output path only works if ".." is resolved in the text of the
  // path before the file is opened. In the input path the leading "./" disappears from the printed
  // line, while the trailing slash stays.
  const ProgramResult result = Run({"./in/", "sub/../old.tex", "-p"});
  ExpectSuccess(result);
  EXPECT_EQ(result.standardOutput, kBanner + ReadingImagesLine("in/") + kReadingPalette +
                                       kProcessing + WritingLine("old.tex") + kDone);
  const core::CMerlinTexturePack pack = ReadPack("old.tex");
  EXPECT_THAT(TextureKeys(pack), UnorderedElementsAre("WALL_T", "HOLE_D"));
  EXPECT_EQ(pack.Palette.Colors, PaletteActColours());
  // Resolving the path must not have created the folder that it steps out of.
  EXPECT_FALSE(std::filesystem::exists(At("sub")));
}

TEST_F(KestrinTest, FewerThanTwoArgumentsPrintTheUsageAndTouchNothing) {
  SaveMixedFolder();
  const auto before = Tree(scratch_.Path());
  // Too few arguments do not count as a failure: the usage goes to standard output and the exit
  // status is 0. With "in" alone the folder exists, so a run that went ahead would show in the
  // transcript.
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"in"}}) {
    const ProgramResult result = Run(args);
    ExpectSuccess(result);
    EXPECT_EQ(result.standardOutput, kBanner + kUsage);
    EXPECT_EQ(Tree(scratch_.Path()), before);
  }
}

struct OptionCase {
  // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
  const char* label;
  std::vector<std::string> extraArgs;
  bool readsPaletteFile;
};
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.label; }

// KestrinTest already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class KestrinOptionTest : public KestrinTest, public testing::WithParamInterface<OptionCase> {};

// Only a third argument of exactly "-p" selects palette.act; everything after it is ignored.
TEST_P(KestrinOptionTest, OnlyAnExactDashPThirdArgumentReadsThePaletteFile) {
  SaveTexture(At("in/wall_T.png"), 64, 64, Gradient);
  // The palette file is there in every case, so only the arguments decide whether it is used.
  WritePaletteAct(At("in"));
  std::vector<std::string> args = {"in", "out.tex"};
  args.insert(args.end(), GetParam().extraArgs.begin(), GetParam().extraArgs.end());
  const ProgramResult result = Run(args);
  ExpectSuccess(result);
  const std::string paletteLine =
      GetParam().readsPaletteFile ? kReadingPalette : kGeneratingPalette;
  EXPECT_EQ(result.standardOutput, kBanner + ReadingImagesLine("in") + paletteLine + kProcessing +
                                       WritingLine("out.tex") + kDone);
  // Compares the match with the flag, so it checks both directions: a case without the option
  // fails if the pack does carry the colours of palette.act.
  EXPECT_EQ(ReadPack("out.tex").Palette.Colors == PaletteActColours(), GetParam().readsPaletteFile);
}

// The last two cases are about position. In "-p -x y" the option is the third argument and counts;
// in "x -p" it is the fourth, so the palette is generated.
INSTANTIATE_TEST_SUITE_P(ThirdArgument, KestrinOptionTest,
                         testing::Values(OptionCase{"DashP", {"-p"}, true},
                                         OptionCase{"UpperCase", {"-P"}, false},
                                         OptionCase{"DoubleDash", {"--p"}, false},
                                         OptionCase{"NoDash", {"p"}, false},
                                         OptionCase{"TrailingBlank", {"-p "}, false},
                                         OptionCase{"DashPThenMore", {"-p", "-x", "y"}, true},
                                         OptionCase{"DashPFourth", {"x", "-p"}, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// One failure: what the folder holds, the arguments, the progress lines expected after the
// banner ("{here}" stands for the scratch folder's full path) and the start of the report.
struct FailureCase {
  const char* label;
  // Fills the scratch folder, whose path it receives; null where the folder is to stay empty.
  std::function<void(const std::string& root)> setUp;
  std::vector<std::string> args;
  std::vector<std::string> lines;
  // Matched as a prefix, so a report that ends after the colon fixes only the type of the error
  // and leaves its message open.
  std::string report;
  // A text that the report must hold, such as the file it concerns; "" for none.
  std::string names;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class KestrinFailureTest : public KestrinTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(KestrinFailureTest, EndsWithTheErrorAfterItsProgressLinesAndWritesNothing) {
  const FailureCase& c = GetParam();
  // Calling an empty std::function throws, so the cases without a set-up are skipped here.
  if (c.setUp) c.setUp(scratch_.Path());
  // Taken after the set-up, so that its files belong to the state the run must leave as it was.
  const auto before = Tree(scratch_.Path());

  const ProgramResult result = Run(c.args);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, 1);
  std::string expected = kBanner;
  for (std::string line : c.lines) {
    // The 6 is the length of "{here}", and only the first one in a line is replaced. With a
    // scratch folder /tmp/s, "{here}/in" becomes "/tmp/s/in".
    if (const auto at = line.find("{here}"); at != std::string::npos) line.replace(at, 6, here_);
    expected += line + "\n";
  }
  // The whole output is compared, so a progress line of a step after the failure, or the closing
  // "Done", fails the test too.
  EXPECT_EQ(result.standardOutput, expected);
  EXPECT_THAT(result.standardError, StartsWith("Unhandled Exception: " + c.report));
  // The search starts at 1 to pass over the report found at the very start. Another match would
  // mean that a second error was reported.
  EXPECT_EQ(result.standardError.find("Unhandled Exception", 1), std::string::npos)
      << result.standardError;
  EXPECT_THAT(result.standardError, Not(HasSubstr("Failed to reduce colors")));
  if (!c.names.empty()) {
    EXPECT_THAT(result.standardError, HasSubstr(c.names));
  }
  EXPECT_EQ(Tree(scratch_.Path()), before);
}

// A small texture that kestrin accepts, so a case built on it fails only for the reason it adds.
void OneTexture(const std::string& root) { SaveTexture(root + "/in/a_T.png", 8, 8, Gradient); }
void OneTextureAndPalette(const std::string& root) {
  OneTexture(root);
  WritePaletteAct(root + "/in");
}
std::function<void(const std::string&)> WithFile(const std::string& name,
                                                 const std::string& source) {
  // Name and source are captured as copies: the set-up runs long after WithFile has returned and
  // its arguments are gone.
  return [name, source](const std::string& root) {
    OneTexture(root);
    std::filesystem::copy_file(source, root + "/in/" + name);
  };
}

// Without the newline, unlike the constants at the top, because the test adds one to each line.
// The folder is a placeholder, since the scratch path is known only once the test runs.
const std::string kReading = "Reading image files from directory \"{here}/in\" ...";
const std::string kPaletteLine = "Reading palette ...";
const std::string kProcessingLine = "Processing textures ...";

// In the order in which a run meets them. Each case would meet a later failure too (a root
// output path, a missing palette.act), so it also shows that the earlier one wins.
INSTANTIATE_TEST_SUITE_P(
    Failures, KestrinFailureTest,
    testing::Values(
        FailureCase{"BlankInputPath",
                    OneTexture,
                    {"", "/"},
                    {},
                    "System.ArgumentException: The path is empty.",
                    ""},
        FailureCase{"BlankOutputPath",
                    nullptr,
                    {"missing", "   ", "-p"},
                    {},
                    "System.ArgumentException: The path is empty.",
                    ""},
        FailureCase{"MissingInputFolder",
                    nullptr,
                    {"missing", "/", "-p"},
                    {"Reading image files from directory \"{here}/missing\" ..."},
                    "System.IO.DirectoryNotFoundException: ",
                    "/missing"},
        FailureCase{"InputFolderIsAFile",
                    OneTexture,
                    {"in/a_T.png", "/", "-p"},
                    {"Reading image files from directory \"{here}/in/a_T.png\" ..."},
                    "System.IO.DirectoryNotFoundException: ",
                    "a_T.png"},
        FailureCase{"UndecodableImage",
                    [](const std::string& root) {
                      OneTexture(root);
                      // Name and extension are those of a texture, so the file gets as far as the
                      // decoder and fails on its content.
                      WriteFileBytes(root + "/in/notes_T.png",
                                     {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't'});
                    },
                    {"in", "/", "-p"},
                    {kReading},
                    "System.ArgumentException: Image format is unknown.",
                    "notes_T.png"},
        FailureCase{"SizeNotAPowerOfTwo",
                    [](const std::string& root) {
                      OneTexture(root);
                      // 100 lies between 4 and 4096, so it is refused only because it is no power
                      // of two.
                      SaveTexture(root + "/in/odd_T.png", 100, 100, Gradient);
                    },
                    {"in", "/", "-p"},
                    {kReading},
                    "System.IO.IOException: Image size has to be power of two between 4 and 4096.",
                    "odd_T.png"},
        FailureCase{"IndexedPixelFormat",
                    WithFile("indexed_T.png", PNGSUITE_DIR "/basn3p08.png"),
                    {"in", "/", "-p"},
                    {kReading},
                    "System.IO.IOException: Image pixel format has to be 24 or 32 bit.",
                    "indexed_T.png"},
        FailureCase{"SixteenBitPixelFormat",
                    WithFile("deep_T.png", PNGSUITE_DIR "/basn2c16.png"),
                    {"in", "/", "-p"},
                    {kReading},
                    "System.IO.IOException: Image pixel format has to be 24 or 32 bit.",
                    "deep_T.png"},
        FailureCase{"MissingPaletteFile",
                    OneTexture,
                    {"in", "/", "-p"},
                    {kReading, kPaletteLine},
                    "System.IO.FileNotFoundException: ",
                    "palette.act"},
        FailureCase{"ShortPaletteFile",
                    [](const std::string& root) {
                      OneTexture(root);
                      // One byte short of 256 * 3, the smallest shortfall there is.
                      WritePaletteAct(root + "/in", 767);
                    },
                    {"in", "/", "-p"},
                    {kReading, kPaletteLine},
                    "System.IO.EndOfStreamException: ",
                    "palette.act"},
        FailureCase{"NoTextureToGenerateFrom",
                    [](const std::string& root) {
                      // Nothing here may count as a texture: the text file is no image, and the
                      // PNG lies in a subfolder, which is not searched. The palette file does not
                      // help, as the arguments lack "-p".
                      WritePaletteAct(root + "/in");
                      WriteFileBytes(root + "/in/readme.txt", {'h', 'i'});
                      SaveTexture(root + "/in/sub/b_T.png", 4, 4, Gradient);
                    },
                    {"in", "/"},
                    {kReading, "Generating palette ..."},
                    "System.ArgumentException: Parameter is not valid.",
                    ""},
        FailureCase{"RootOutputPath",
                    OneTextureAndPalette,
                    {"in", "/", "-p"},
                    {kReading, kPaletteLine, kProcessingLine},
                    "System.ArgumentNullException: Value cannot be null.\nParameter name: path",
                    ""},
        FailureCase{"OutputFolderIsAFile",
                    [](const std::string& root) {
                      OneTextureAndPalette(root);
                      // A plain file takes the name that the output path needs as a folder, so the
                      // folder cannot be created. The run fails before its "Writing" line.
                      WriteFileBytes(root + "/blocker", {'x'});
                    },
                    {"in", "blocker/pack.tex", "-p"},
                    {kReading, kPaletteLine, kProcessingLine},
                    "System.IO.IOException: ",
                    "blocker"},
        FailureCase{
            "OutputPathIsAFolder",
            [](const std::string& root) {
              OneTextureAndPalette(root);
              // The run prints its "Writing" line before it opens the output, so this is the one
              // case that expects that line ahead of an error.
              std::filesystem::create_directories(root + "/taken");
            },
            {"in", "taken", "-p"},
            {kReading, kPaletteLine, kProcessingLine, "Writing .tex file \"{here}/taken\" ..."},
            "System.UnauthorizedAccessException: ",
            "taken"}),
    [](const auto& info) { return std::string(info.param.label); });

// Pack, extract, pack the extraction with its own palette, extract again: nothing drifts.
TEST_F(KestrinTest, PackAndExtractRoundTripIsStable) {
  SaveTexture(At("in/wall_T.png"), 64, 64, Gradient);
  SaveTexture(At("in/leaf_D.png"), 32, 32, CutOut);
  // Narrow and tall, with the coordinates swapped to vary the colours along its length. Pixel (3,
  // 10) is Gradient(10, 21): red 40, green 84 and blue (10 ^ 21) * 8 = 248.
  SaveTexture(At("in/pipe_T.png"), 8, 128, [](int x, int y) { return Gradient(y, x * 7); });
  // True packs with kestrin, false extracts with dunvale. The first pack generates its palette;
  // the later ones read the palette.act that the extraction before them wrote.
  for (const auto& step : std::vector<std::pair<bool, std::vector<std::string>>>{
           {true, {"in", "first.tex"}},
           {false, {"first.tex", "extracted"}},
           {true, {"extracted", "second.tex", "-p"}},
           {false, {"second.tex", "again"}},
           {true, {"again", "third.tex", "-p"}}}) {
    const ProgramResult result = step.first ? Run(step.second) : RunDunvale(step.second);
    ExpectSuccess(result);
    // Each step reads what the one before it wrote, so the test stops at the first failure instead
    // of reporting errors that merely follow from it.
    ASSERT_EQ(result.exitStatus, 0) << step.second[0] << ": " << result.standardError;
  }

  const std::vector<std::string> names = test_support::EntryNames(At("extracted"));
  EXPECT_THAT(names, UnorderedElementsAre("WALL_T.png", "LEAF_D.png", "PIPE_T.png", "palette.act"));
  EXPECT_EQ(test_support::EntryNames(At("again")), names);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // The palette has to match byte for byte, while the PNG files are compared by their decoded
    // pixels.
    if (name == "palette.act")
      EXPECT_EQ(ReadFileBytes(At("again/" + name)), ReadFileBytes(At("extracted/" + name)));
    else
      EXPECT_TRUE(DecodePng(At("again/" + name)) == DecodePng(At("extracted/" + name)));
  }
  // Full equality is asked only from the second pack on, whose input had already been through a
  // pack once. For the first pack the palette alone is compared.
  EXPECT_EQ(ReadFileBytes(At("third.tex")), ReadFileBytes(At("second.tex")));
  EXPECT_EQ(ReadPack("second.tex").Palette.Colors, ReadPack("first.tex").Palette.Colors);
}

TEST_F(KestrinTest, FolderOfOnlyDashboardTexturesGivesAnEmptyPack) {
  // The two names differ in case and suffix, and both have to be left out of the pack.
  SaveTexture(At("in/dashboard_T.png"), 8, 8, Gradient);
  SaveTexture(At("in/DashBoard_D.png"), 4, 4, CutOut);
  WritePaletteAct(At("in"));
  const ProgramResult result = Run({"in", "empty.tex", "-p"});
  ExpectSuccess(result);
  EXPECT_EQ(std::filesystem::file_size(At("empty.tex")), kEmptyPackSize);
  const core::CMerlinTexturePack pack = ReadPack("empty.tex");
  EXPECT_TRUE(pack.Textures.empty());
  // The palette is written in full even though no texture is there to use it.
  EXPECT_EQ(pack.Palette.Colors, PaletteActColours());
}

// A colour that only the DASHBOARD texture has, and that no default palette entry matches.
constexpr Color kDashboardOnly = MakeArgb(255, 17, 99, 201);

TEST_F(KestrinTest, DashboardTextureShapesTheGeneratedPaletteButIsNotPacked) {
  // The left half is green and the right half yellow. With the two textures below, the folder
  // holds four colours, so the generated palette has ample room for one more.
  SaveTexture(At("in/wall_T.png"), 4, 4, [](int x, int) {
    return x < 2 ? MakeArgb(255, 0, 160, 0) : MakeArgb(255, 240, 240, 0);
  });
  // These names only begin with "dashboard". Both are expected in the pack, which shows that the
  // name has to match as a whole.
  SaveTexture(At("in/dashboard_2_T.png"), 4, 4, Solid(MakeArgb(255, 200, 0, 0)));
  SaveTexture(At("in/dashboards_D.png"), 4, 4, Solid(MakeArgb(255, 0, 0, 120)));
  // The run without the DASHBOARD texture is the control. The second run sees the same folder plus
  // that one file, so the difference between the palettes comes from it.
  ASSERT_EQ(Run({"in", "without.tex"}).exitStatus, 0);
  SaveTexture(At("in/DASHBOARD_T.png"), 4, 4, Solid(kDashboardOnly));
  const ProgramResult result = Run({"in", "with.tex"});
  ExpectSuccess(result);

  const core::CMerlinTexturePack with = ReadPack("with.tex");
  EXPECT_THAT(TextureKeys(with), UnorderedElementsAre("WALL_T", "DASHBOARD_2_T", "DASHBOARDS_D"));
  EXPECT_THAT(with.Palette.Colors, Contains(kDashboardOnly));
  EXPECT_THAT(ReadPack("without.tex").Palette.Colors, Not(Contains(kDashboardOnly)));
}

struct FewColoursCase {
  const char* label;
  // Width and height of each texture to save, one texture for each pair.
  std::vector<std::pair<int, int>> sizes;
  // The number that the run prints, which includes the transparent colour where that is counted.
  int expectedColours;
};
void PrintTo(const FewColoursCase& c, std::ostream* os) { *os << c.label; }

class KestrinFewColoursTest : public KestrinTest,
                              public testing::WithParamInterface<FewColoursCase> {};

TEST_P(KestrinFewColoursTest, QuantizerReportsTheColoursItFoundAfterTheGeneratingLine) {
  const auto threeColours = [](int x, int y) {
    static const Color colours[] = {MakeArgb(255, 250, 20, 20), MakeArgb(255, 20, 250, 20),
                                    MakeArgb(255, 20, 20, 250)};
    // The index grows by one along a row and by two down a column, so row 0 of a 4 x 4 texture
    // uses colours 0, 1, 2, 0 and row 1 uses 2, 0, 1, 2. Every texture thus holds all three.
    return colours[(x + 2 * y) % 3];
  };
  for (std::size_t i = 0; i < GetParam().sizes.size(); ++i)
    SaveTexture(At("in/t" + std::to_string(i) + "_T.png"), GetParam().sizes[i].first,
                GetParam().sizes[i].second, threeColours);
  const ProgramResult result = Run({"in", "few.tex"});
  ExpectSuccess(result);
  // The colour count comes between the "Generating" and "Processing" lines. The other transcripts
  // lack it, as their textures have more colours.
  EXPECT_EQ(result.standardOutput,
            kBanner + ReadingImagesLine("in") + kGeneratingPalette +
                "Maximum number of colors: " + std::to_string(GetParam().expectedColours) + "\n" +
                kProcessing + WritingLine("few.tex") + kDone);
}

// The 16 pixels of a single 4 x 4 texture fill a 4 x 4 square exactly, so no position is left over
// and the count stays at three.
INSTANTIATE_TEST_SUITE_P(
    Folders, KestrinFewColoursTest,
    testing::Values(FewColoursCase{"SquareOfThreeColours", {{4, 4}}, 3},
                    // 48 pixels fill a 7 x 7 square but one position, which counts as transparent.
                    FewColoursCase{"UnfilledPositionAddsTransparent", {{4, 4}, {4, 8}}, 4}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
