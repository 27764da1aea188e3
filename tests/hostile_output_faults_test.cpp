// Both programs when their output cannot be written: a file where the folder should be, a
// read-only output file or folder, a file system that refuses to grow a file or to take one
// more, a texture name that would leave the folder. Each run ends with its error, which names
// the output file; every file that was there keeps its old bytes, and no temporary file is left
// behind. Then the outputs that are not plain files in a writable folder: links, FIFOs,
// devices, the longest names and paths, other users' files and folders.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/tex_writer.h"
#include "test-support/identity.h"
#include "test-support/model_helpers.h"
#include "test-support/scoped_mount.h"
#include "test-support/scratch_folder.h"
#include "tests/hostile_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A 64 x 64 image of noise, whose PNG file is far larger than the other textures'.
core::CMerlinImage NoiseImage() {
  // The 64 columns have one span from row 0 to row 63, both included, so the image has no holes
  // and needs exactly 64 * 64 = 4096 pixels.
  core::CMerlinImage image{{}, {}, 64, 64};
  for (int x = 0; x < 64; ++x) image.Spans.push_back({{0, 63}});
  // A fixed seed gives the same image in every run, and the unsigned arithmetic wraps by
  // definition. Bits 16 to 23 are taken because the low bits of such a generator repeat after
  // short periods, which would let the PNG compress and slip under the size limits below.
  std::uint32_t state = 12345;
  for (int i = 0; i < 64 * 64; ++i) {
    state = state * 1103515245u + 12345u;
    image.Pixels.push_back(static_cast<std::uint8_t>(state >> 16));
  }
  return image;
}

// The middle texture is the one meant to fail. FIRST shows that earlier work stays, and LAST that
// nothing later is written. LAST is a decal, so its file would be LAST_D.png rather than
// LAST_T.png.
core::CMerlinTexturePack PackNamed(const std::string& middleName) {
  using zarvo_tests::ImageFromRows;
  using zarvo_tests::MakeTexture;
  return {{MakeTexture("FIRST", false, {ImageFromRows({"abcd", "b..a", "c..b", "dcba"})}),
           MakeTexture(middleName, false, {NoiseImage()}),
           MakeTexture("LAST", true, {ImageFromRows({"a...", ".b..", "..c.", "...d"})})},
          zarvo_tests::TestPalette()};
}

// The FIFO's reader, opened before the run so that the program's open does not wait for one;
// the pipe holds the whole of a small output.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path) {
    if (::mkfifo(path.c_str(), 0644) == 0) fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  }
  ~FifoReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  Bytes Received() const {
    Bytes bytes(1 << 16);
    const ssize_t got = fd_ < 0 ? -1 : ::read(fd_, bytes.data(), bytes.size());
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
  }

 private:
  int fd_ = -1;
};

// The scratch folder of one run: its inputs, and the outputs that were there before it.
class Setting {
 public:
  // Keeps a reference, so the scratch folder must outlive this object.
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
  void Folder(const std::string& name, mode_t mode = 0755) {
    fs::create_directories(scratch_ / name);
    ::chmod((scratch_ / name).c_str(), mode);
  }
  // A small tmpfs at the folder, which must exist; false when mounting is not possible here.
  bool Mount(const std::string& folder, const std::string& options, bool readOnly = false) {
    mounts_.push_back(test_support::ScopedMount::Tmpfs(scratch_ / folder, options, readOnly));
    return mounts_.back().Mounted();
  }
  // Shows the file from at onto as well; false when mounting is not possible here.
  bool Bind(const std::string& from, const std::string& onto) {
    mounts_.push_back(test_support::ScopedMount::Bind(scratch_ / from, scratch_ / onto));
    return mounts_.back().Mounted();
  }
  // A FIFO with its reader.
  void Fifo(const std::string& name) { fifo_.emplace(scratch_ / name); }
  Bytes FifoReceived() const { return fifo_ ? fifo_->Received() : Bytes(); }
  // Lets the unprivileged user of a run into the scratch folder.
  void OpenToAll() { ::chmod(scratch_.Path().c_str(), 0755); }

  const std::map<std::string, std::string>& Kept() const { return kept_; }

 private:
  const test_support::ScratchFolder& scratch_;
  std::map<std::string, std::string> kept_;
  std::vector<test_support::ScopedMount> mounts_;
  std::optional<FifoReader> fifo_;
};

// The text with every "@" replaced by the scratch folder's path.
std::string InScratch(std::string text, const std::string& scratch) {
  for (std::size_t at = text.find('@'); at != std::string::npos;
       at = text.find('@', at + scratch.size()))
    text.replace(at, 1, scratch);
  return text;
}

struct OutputFault {
  const char* label;
  bool kestrin;  // else dunvale
  std::function<void(Setting&)> setUp;
  std::vector<std::string> args;
  rlim_t fileSizeLimit;                   // 0: none
  std::string report;                     // "@" stands for the scratch folder
  std::vector<std::string> entriesAfter;  // the whole scratch folder after the run, sorted
  bool unprivileged = false;  // run as an unprivileged user, to whom root's files are closed
  std::string mount = "";     // tmpfs options of a mount at "out"; "ro" for a read-only one
};
void PrintTo(const OutputFault& c, std::ostream* os) { *os << c.label; }

class OutputFaultTest : public testing::TestWithParam<OutputFault> {};

TEST_P(OutputFaultTest, EndsWithItsErrorAndLeavesEveryExistingFileAsItWas) {
  const OutputFault& fault = GetParam();
  test_support::ScratchFolder scratch;
  Setting setting(scratch);
  if (!fault.mount.empty()) {
    setting.Folder("out");
    if (!setting.Mount("out", fault.mount == "ro" ? "size=64k" : fault.mount, fault.mount == "ro"))
      GTEST_SKIP() << "cannot mount here";
  }
  fault.setUp(setting);
  std::optional<test_support::Identity> identity;
  if (fault.unprivileged) {
    setting.OpenToAll();
    identity = test_support::UnprivilegedIdentity();
  }

  zarvo_tests::ProgramResult result;
  {
    std::optional<zarvo_tests::ScopedFileSizeLimit> limit;
    if (fault.fileSizeLimit != 0) limit.emplace(fault.fileSizeLimit);
    result = fault.kestrin ? zarvo_tests::RunKestrin(fault.args, scratch.Path(), identity)
                           : zarvo_tests::RunDunvale(fault.args, scratch.Path(), identity);
  }

  zarvo_tests::ExpectOneReport(result, InScratch(fault.report, scratch.Path()));
  for (const auto& [name, text] : setting.Kept()) {
    const Bytes bytes = test_support::ReadFileBytes(scratch / name);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text) << name;
  }
  EXPECT_EQ(zarvo_tests::TreeEntries(scratch.Path()), fault.entriesAfter);
}

const std::vector<std::string> kKestrinInput = {"in", "in/a_T.png", "in/b_T.png", "in/palette.act"};

std::vector<std::string> With(std::vector<std::string> entries,
                              const std::vector<std::string>& more) {
  entries.insert(entries.end(), more.begin(), more.end());
  std::sort(entries.begin(), entries.end());
  return entries;
}

constexpr const char* kAccessDenied = "System.UnauthorizedAccessException: Access to the path ";
constexpr const char* kDiskFull =
    "System.IO.IOException: There is not enough space on the disk to write ";
constexpr const char* kInTheWay = "System.IO.IOException: Cannot create ";
const std::string kAccessDeniedToTex = std::string(kAccessDenied) + "'@/out/a.tex' is denied.";
const std::string kAccessDeniedToPalette =
    std::string(kAccessDenied) + "'@/out/palette.act' is denied.";

OutputFault DunvaleFault(const char* label, std::function<void(Setting&)> setUp, rlim_t limit,
                         const std::string& report, std::vector<std::string> outputs,
                         bool unprivileged = false, const std::string& mount = "") {
  return {label,
          false,
          [setUp](Setting& s) {
            s.DunvaleInput();
            setUp(s);
          },
          {"pack.tex", "out"},
          limit,
          report,
          With({"pack.tex"}, outputs),
          unprivileged,
          mount};
}

OutputFault KestrinFault(const char* label, std::function<void(Setting&)> setUp,
                         const std::string& output, rlim_t limit, const std::string& report,
                         std::vector<std::string> outputs, bool unprivileged = false,
                         const std::string& mount = "") {
  return {label,
          true,
          [setUp](Setting& s) {
            s.KestrinInput();
            setUp(s);
          },
          {"in", output, "-p"},
          limit,
          report,
          With(kKestrinInput, outputs),
          unprivileged,
          mount};
}

INSTANTIATE_TEST_SUITE_P(
    Programs, OutputFaultTest,
    testing::Values(
        DunvaleFault("DunvaleFolderIsAFile", [](Setting& s) { s.Existing("out", "not a folder"); },
                     0, kInTheWay, {"out"}),
        DunvaleFault("DunvalePaletteIsReadOnly",
                     [](Setting& s) { s.Existing("out/palette.act", "old palette", 0444); }, 0,
                     kAccessDenied, {"out", "out/palette.act"}),
        DunvaleFault("DunvaleTextureIsReadOnly",
                     [](Setting& s) { s.Existing("out/NOISE_T.png", "old noise", 0444); }, 0,
                     kAccessDenied,
                     {"out", "out/FIRST_T.png", "out/NOISE_T.png", "out/palette.act"}),
        DunvaleFault("DunvalePaletteCannotGrow",
                     [](Setting& s) { s.Existing("out/palette.act", "old palette"); }, 500,
                     kDiskFull, {"out", "out/palette.act"}),
        DunvaleFault("DunvaleTextureCannotGrow",
                     [](Setting& s) { s.Existing("out/NOISE_T.png", "old noise"); }, 2000,
                     kDiskFull, {"out", "out/FIRST_T.png", "out/NOISE_T.png", "out/palette.act"}),
        KestrinFault("KestrinTexIsReadOnly",
                     [](Setting& s) { s.Existing("out.tex", "old pack", 0444); }, "out.tex", 0,
                     kAccessDenied, {"out.tex"}),
        KestrinFault("KestrinTexCannotGrow", [](Setting& s) { s.Existing("out.tex", "old pack"); },
                     "out.tex", 1500, kDiskFull, {"out.tex"}),
        KestrinFault("KestrinFolderIsAFile",
                     [](Setting& s) { s.Existing("blocked", "not a folder"); }, "blocked/out.tex",
                     0, kInTheWay, {"blocked"}),
        KestrinFault("KestrinTexIsAFolder",
                     [](Setting& s) {
                       s.Folder("out.tex");
                       s.Existing("out.tex/inside", "kept");
                     },
                     "out.tex", 0, kAccessDenied, {"out.tex", "out.tex/inside"}),
        // The errors name the output file, not a temporary of the folder.
        KestrinFault(
            "KestrinFolderIsNotWritable", [](Setting& s) { s.Folder("out", 0555); }, "out/a.tex", 0,
            kAccessDeniedToTex, {"out"}, true),
        DunvaleFault(
            "DunvaleFolderIsNotWritable", [](Setting& s) { s.Folder("out", 0555); }, 0,
            kAccessDeniedToPalette, {"out"}, true),
        KestrinFault(
            "KestrinFolderIsAReadOnlyMount", [](Setting&) {}, "out/a.tex", 0, kAccessDeniedToTex,
            {"out"}, false, "ro"),
        DunvaleFault(
            "DunvaleFolderIsAReadOnlyMount", [](Setting&) {}, 0, kAccessDeniedToPalette, {"out"},
            false, "ro"),
        // The folder and the existing file take both inodes: no temporary can be made.
        KestrinFault(
            "KestrinFolderHasNoFreeInode", [](Setting& s) { s.Existing("out/a.tex", "old pack"); },
            "out/a.tex", 0, std::string(kDiskFull) + "'@/out/a.tex'.", {"out", "out/a.tex"}, false,
            "size=256k,nr_inodes=2"),
        DunvaleFault(
            "DunvaleFolderHasNoFreeInode",
            [](Setting& s) { s.Existing("out/palette.act", "old palette"); }, 0,
            std::string(kDiskFull) + "'@/out/palette.act'.", {"out", "out/palette.act"}, false,
            "size=256k,nr_inodes=2")),
    [](const auto& info) { return std::string(info.param.label); });

// A name that would put its file elsewhere ends the export at that texture: the textures
// before it are written, the one after it is not, and nothing appears outside the folder.
class SeparatorNameTest : public testing::TestWithParam<std::string> {};

TEST_P(SeparatorNameTest, EndsTheExportAtThatTexture) {
  test_support::ScratchFolder scratch;
  Setting setting(scratch);
  setting.DunvaleInput(GetParam());
  setting.Existing("out/LAST_D.png", "old last");

  const zarvo_tests::ProgramResult result =
      zarvo_tests::RunDunvale({"pack.tex", "out"}, scratch.Path());

  zarvo_tests::ExpectOneReport(result, "System.ArgumentException: The texture name ");
  EXPECT_THAT(result.standardError, testing::HasSubstr(" is not a plain file name"));
  const Bytes last = test_support::ReadFileBytes(scratch / "out/LAST_D.png");
  EXPECT_EQ(std::string(last.begin(), last.end()), "old last");
  EXPECT_EQ(zarvo_tests::TreeEntries(scratch.Path()),
            (std::vector<std::string>{"out", "out/FIRST_T.png", "out/LAST_D.png", "out/palette.act",
                                      "pack.tex"}));
}

INSTANTIATE_TEST_SUITE_P(Names, SeparatorNameTest,
                         testing::Values("SUB/DIR", "../ESCAPE", "BACK\\SLASH", "C:DRIVE",
                                         std::string("ZERO\0BYTE", 9)),
                         [](const auto& info) {
                           std::string name;
                           for (const char c : info.param)
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// --- Outputs that are not plain files in a writable folder ------------------------------------

// A run whose output is a link, a FIFO, a device, a long name or path, or another user's file
// or folder. Before it, the same program writes its output of the same input to "ref" (dunvale:
// the folder ref/), which each check compares with.
struct OutputPlace {
  const char* label;
  bool kestrin;  // else dunvale
  // Prepares the scratch folder; gives the output argument, or nothing where this system
  // cannot make the setting (no root, no mount).
  std::function<std::optional<std::string>(Setting&, const std::string& scratch)> setUp;
  std::function<void(const Setting&, const std::string& scratch)> check;
  bool unprivileged = false;
  std::string textureName = "NOISE";  // dunvale: the pack's middle texture
};
void PrintTo(const OutputPlace& c, std::ostream* os) { *os << c.label; }

Bytes FileBytes(const std::string& path) { return test_support::ReadFileBytes(path); }

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

class OutputPlaceTest : public testing::TestWithParam<OutputPlace> {};

TEST_P(OutputPlaceTest, WritesTheOutputThere) {
  const OutputPlace& place = GetParam();
  test_support::ScratchFolder scratch;
  Setting setting(scratch);
  if (place.kestrin) {
    setting.KestrinInput();
  } else {
    setting.DunvaleInput(place.textureName);
  }
  const std::vector<std::string> refArgs = place.kestrin
                                               ? std::vector<std::string>{"in", "ref", "-p"}
                                               : std::vector<std::string>{"pack.tex", "ref"};
  const auto run = [&](const std::vector<std::string>& args,
                       const std::optional<test_support::Identity>& as) {
    return place.kestrin ? zarvo_tests::RunKestrin(args, scratch.Path(), as)
                         : zarvo_tests::RunDunvale(args, scratch.Path(), as);
  };
  ASSERT_EQ(run(refArgs, std::nullopt).exitStatus, 0);

  const std::optional<std::string> output = place.setUp(setting, scratch.Path());
  if (!output) GTEST_SKIP() << "this system cannot make the setting";
  std::optional<test_support::Identity> identity;
  if (place.unprivileged) {
    setting.OpenToAll();
    identity = test_support::UnprivilegedIdentity();
  }
  const std::vector<std::string> args = place.kestrin
                                            ? std::vector<std::string>{"in", *output, "-p"}
                                            : std::vector<std::string>{"pack.tex", *output};
  const zarvo_tests::ProgramResult result = run(args, identity);

  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_THAT(result.standardOutput, testing::HasSubstr("\nDone\n"));
  place.check(setting, scratch.Path());
  for (const std::string& entry : zarvo_tests::TreeEntries(scratch.Path()))
    EXPECT_EQ(entry.find(".zarvo-"), std::string::npos) << entry;
}

bool IsRoot() { return ::geteuid() == 0; }

// Both outputs that dunvale writes into out/ for the plain input hold what it wrote into ref/.
void ExpectDunvaleOutputs(const std::string& out, const std::string& scratch) {
  for (const char* name : {"palette.act", "FIRST_T.png", "NOISE_T.png", "LAST_D.png"})
    EXPECT_EQ(FileBytes(out + "/" + name), FileBytes(scratch + "/ref/" + name)) << name;
}

const std::string kLongTextureName(249, 'L');  // with "_T.png", the longest file name

INSTANTIATE_TEST_SUITE_P(
    Places, OutputPlaceTest,
    testing::Values(
        OutputPlace{"KestrinLongestName", true,
                    [](Setting&, const std::string&) { return std::string(251, 'k') + ".tex"; },
                    [](const Setting&, const std::string& scratch) {
                      EXPECT_EQ(FileBytes(scratch + "/" + std::string(251, 'k') + ".tex"),
                                FileBytes(scratch + "/ref"));
                    }},
        OutputPlace{"KestrinLongestPath", true,
                    [](Setting&, const std::string& scratch) {
                      return test_support::MakeDeepFolder(scratch + "/deep", 4089) + "/a.tex";
                    },
                    [](const Setting&, const std::string& scratch) {
                      const std::string path =
                          test_support::MakeDeepFolder(scratch + "/deep", 4089) + "/a.tex";
                      EXPECT_EQ(path.size(), 4095u);
                      EXPECT_EQ(FileBytes(path), FileBytes(scratch + "/ref"));
                    }},
        OutputPlace{"DunvaleLongestName", false,
                    [](Setting&, const std::string&) { return std::string("out"); },
                    [](const Setting&, const std::string& scratch) {
                      const std::string name = "/" + kLongTextureName + "_T.png";
                      EXPECT_EQ(FileBytes(scratch + "/out" + name),
                                FileBytes(scratch + "/ref" + name));
                    },
                    false, kLongTextureName},
        OutputPlace{"DunvaleLongestPath", false,
                    // Its longest names, palette.act and NOISE_T.png, make full paths of 4095.
                    [](Setting&, const std::string& scratch) {
                      return test_support::MakeDeepFolder(scratch + "/deep", 4083);
                    },
                    [](const Setting&, const std::string& scratch) {
                      ExpectDunvaleOutputs(test_support::MakeDeepFolder(scratch + "/deep", 4083),
                                           scratch);
                    }},
        // The reader gets the output, and the FIFO stays.
        OutputPlace{"KestrinFifo", true,
                    [](Setting& s, const std::string&) {
                      s.Fifo("out.tex");
                      return std::string("out.tex");
                    },
                    [](const Setting& s, const std::string& scratch) {
                      EXPECT_EQ(s.FifoReceived(), FileBytes(scratch + "/ref"));
                      EXPECT_TRUE(S_ISFIFO(StatOf(scratch + "/out.tex").st_mode));
                    }},
        OutputPlace{"DunvalePaletteFifo", false,
                    [](Setting& s, const std::string&) {
                      s.Folder("out");
                      s.Fifo("out/palette.act");
                      return std::string("out");
                    },
                    [](const Setting& s, const std::string& scratch) {
                      EXPECT_EQ(s.FifoReceived(), FileBytes(scratch + "/ref/palette.act"));
                      EXPECT_TRUE(S_ISFIFO(StatOf(scratch + "/out/palette.act").st_mode));
                    }},
        OutputPlace{"KestrinDevice", true,
                    [](Setting&, const std::string& scratch) -> std::optional<std::string> {
                      if (::mknod((scratch + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                        return std::nullopt;
                      return "null";
                    },
                    [](const Setting&, const std::string& scratch) {
                      EXPECT_TRUE(S_ISCHR(StatOf(scratch + "/null").st_mode));
                      EXPECT_EQ(StatOf(scratch + "/null").st_rdev, makedev(1, 3));
                    }},
        // The link stays and the file it leads to is replaced, or made when it is missing.
        OutputPlace{"KestrinLink", true,
                    [](Setting& s, const std::string& scratch) {
                      s.Existing("packs/pack.tex", "old pack");
                      fs::create_symlink("packs/pack.tex", scratch + "/out.tex");
                      return std::string("out.tex");
                    },
                    [](const Setting&, const std::string& scratch) {
                      EXPECT_TRUE(fs::is_symlink(scratch + "/out.tex"));
                      EXPECT_EQ(FileBytes(scratch + "/packs/pack.tex"),
                                FileBytes(scratch + "/ref"));
                    }},
        OutputPlace{"DunvaleDanglingLink", false,
                    [](Setting& s, const std::string& scratch) {
                      s.Folder("out");
                      s.Folder("shared");
                      fs::create_symlink("../shared/noise.png", scratch + "/out/NOISE_T.png");
                      return std::string("out");
                    },
                    [](const Setting&, const std::string& scratch) {
                      EXPECT_TRUE(fs::is_symlink(scratch + "/out/NOISE_T.png"));
                      EXPECT_EQ(FileBytes(scratch + "/shared/noise.png"),
                                FileBytes(scratch + "/ref/NOISE_T.png"));
                    }},
        // Root's run over a user's pack leaves it the user's, with its mode.
        OutputPlace{"KestrinKeepsOwnerAndMode", true,
                    [](Setting& s, const std::string& scratch) -> std::optional<std::string> {
                      if (!IsRoot()) return std::nullopt;
                      s.Existing("out.tex", "old pack", 0755);
                      ::chown((scratch + "/out.tex").c_str(), test_support::kNobodyUid,
                              test_support::kNobodyGid);
                      return "out.tex";
                    },
                    [](const Setting&, const std::string& scratch) {
                      const struct stat info = StatOf(scratch + "/out.tex");
                      EXPECT_EQ(info.st_uid, test_support::kNobodyUid);
                      EXPECT_EQ(info.st_gid, test_support::kNobodyGid);
                      EXPECT_EQ(info.st_mode & 07777, 0755u);
                      EXPECT_EQ(FileBytes(scratch + "/out.tex"), FileBytes(scratch + "/ref"));
                    }},
        // A writable file in a folder that takes no new file is written in place.
        OutputPlace{"KestrinWritableFileInAClosedFolder", true,
                    [](Setting& s, const std::string&) {
                      s.Existing("out/a.tex", "old pack", 0666);
                      s.Folder("out", 0555);
                      return std::string("out/a.tex");
                    },
                    [](const Setting&, const std::string& scratch) {
                      EXPECT_EQ(FileBytes(scratch + "/out/a.tex"), FileBytes(scratch + "/ref"));
                    },
                    true},
        // Another user's writable palette.act in a sticky folder cannot be renamed over.
        OutputPlace{"DunvaleOtherUsersFileInAStickyFolder", false,
                    [](Setting& s, const std::string&) -> std::optional<std::string> {
                      if (!IsRoot()) return std::nullopt;
                      s.Existing("out/palette.act", "old palette", 0666);
                      s.Folder("out", 01777);
                      return "out";
                    },
                    [](const Setting&, const std::string& scratch) {
                      ExpectDunvaleOutputs(scratch + "/out", scratch);
                      EXPECT_EQ(StatOf(scratch + "/out/palette.act").st_uid, 0u);
                    },
                    true},
        // A file that is a mount point of its own cannot be renamed over.
        OutputPlace{"KestrinFileMountedOnItsOwn", true,
                    [](Setting& s, const std::string&) -> std::optional<std::string> {
                      s.Existing("store/pack.tex", "old pack");
                      s.Existing("out/a.tex", "");
                      if (!s.Bind("store/pack.tex", "out/a.tex")) return std::nullopt;
                      return "out/a.tex";
                    },
                    [](const Setting&, const std::string& scratch) {
                      EXPECT_EQ(FileBytes(scratch + "/store/pack.tex"),
                                FileBytes(scratch + "/ref"));
                    }}),
    [](const auto& info) { return std::string(info.param.label); });

// --- Interrupted runs ------------------------------------------------------------------------

bool HasHiddenEntry(const std::string& folder) {
  for (const std::string& name : test_support::EntryNames(folder))
    if (name.starts_with('.')) return true;
  return false;
}

// Starts the program and stops it as soon as it has a hidden file (its temporary) in the
// folder; then sends it the signal and lets it go on. Gives its exit status, or -1 when it
// ended before it was caught with a temporary.
int RunSignalledMidWrite(const std::vector<std::string>& command, const std::string& scratch,
                         const std::string& folder, int signal) {
  const int watch = ::inotify_init1(IN_CLOEXEC);
  if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0)
    throw std::runtime_error("inotify");
  const pid_t program = zarvo_tests::StartProgram(command, scratch);
  int result = -1;
  for (;;) {
    pollfd ready{watch, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) {
      int status;
      if (::waitpid(program, &status, WNOHANG) == program) break;  // ended, never caught
      continue;
    }
    alignas(inotify_event) char events[4096];
    if (::read(watch, events, sizeof events) <= 0) continue;
    ::kill(program, SIGSTOP);
    int status;
    if (::waitpid(program, &status, WUNTRACED) != program || !WIFSTOPPED(status)) break;
    if (HasHiddenEntry(folder)) {
      ::kill(program, signal);
      ::kill(program, SIGCONT);
      result = zarvo_tests::WaitForExit(program);
      break;
    }
    ::kill(program, SIGCONT);
  }
  ::close(watch);
  return result;
}

struct Interruption {
  bool kestrin;  // else dunvale
  int signal;
};
void PrintTo(const Interruption& c, std::ostream* os) {
  *os << (c.kestrin ? "kestrin " : "dunvale ") << c.signal;
}

class InterruptedRunTest : public testing::TestWithParam<Interruption> {};

// Caught while it writes a large output, the program removes its temporary and ends by the
// signal; the old output keeps its bytes.
TEST_P(InterruptedRunTest, RemovesItsTemporaryAndEndsByTheSignal) {
  const Interruption& interruption = GetParam();
  test_support::ScratchFolder scratch;
  Setting setting(scratch);
  setting.Folder("in");
  zarvo_tests::WriteTexturePng(scratch / "in/big_T.png", 2048);
  test_support::WriteFileBytes(scratch / "in/palette.act", zarvo_tests::PaletteActBytes());
  std::vector<std::string> command = {KESTRIN_PATH, "in", "out/a.tex", "-p"};
  if (!interruption.kestrin) {
    ASSERT_EQ(zarvo_tests::RunKestrin({"in", "pack.tex", "-p"}, scratch.Path()).exitStatus, 0);
    command = {DUNVALE_PATH, "pack.tex", "out"};
  }

  // A loaded machine may let a run finish before it is caught: then it goes again.
  int status = -1;
  for (int attempt = 0; attempt < 5 && status == -1; ++attempt) {
    setting.Existing(interruption.kestrin ? "out/a.tex" : "out/big_T.png", "old output");
    status = RunSignalledMidWrite(command, scratch.Path(), scratch / "out", interruption.signal);
  }
  EXPECT_EQ(status, 128 + interruption.signal);
  for (const auto& [name, text] : setting.Kept()) {
    const Bytes bytes = test_support::ReadFileBytes(scratch / name);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text) << name;
  }
  EXPECT_FALSE(HasHiddenEntry(scratch / "out"));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRunTest,
                         testing::Values(Interruption{true, SIGINT}, Interruption{true, SIGTERM},
                                         Interruption{true, SIGHUP}, Interruption{false, SIGINT}),
                         [](const auto& info) {
                           return std::string(info.param.kestrin ? "Kestrin" : "Dunvale") +
                                  sigabbrev_np(info.param.signal);
                         });

}  // namespace
