/*
 * Checks how ReplacingFileWriter puts new bytes at a path: the old content stays until Commit, and
 * a temporary then takes the file's place. WriteWhole runs the usual order of constructor, Write
 * and Commit, and the tests then compare content, owner and mode. EntryNames shows whether a
 * temporary was left in the folder. Tests that change signal handling, the file size limit or the
 * user do so in a child process, so that the test process keeps its own. Where the folder or the
 * kind of file rules out a replacement, the bytes must go into the existing file instead.
 */
#include "platform/replacing_file_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/tests/file_test_helpers.h"
#include "platform/tests/full_disk.h"
#include "test-support/child_process.h"
#include "test-support/identity.h"
#include "test-support/scoped_mount.h"
#include "test-support/scratch_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test_support::EntryNames;
using test_support::ReadFileBytes;
using test_support::RunInChild;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

Bytes Text(std::string_view text) { return {text.begin(), text.end()}; }

// An error from any of the three steps passes through to the caller, after the writer is
// destroyed.
void WriteWhole(const std::string& path, const Bytes& bytes) {
  ReplacingFileWriter writer(path);
  writer.Write(bytes);
  writer.Commit();
}

// lstat does not follow links, so a path that is a link is described as the link itself. A failed
// call marks the test as failed but goes on and returns the zeroed struct.
struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

// A scratch folder that nobody, the unprivileged user of the tests, may enter.
void OpenToAll(const ScratchFolder& folder) { fs::permissions(folder.Path(), fs::perms(0755)); }

// --- Replacing -------------------------------------------------------------------------------

TEST(ReplacingFileWriterTest, ReplacesTheFileOnlyAtCommitAndLeavesNoTemporary) {
  ScratchFolder folder;
  const std::string path = folder.Write("pack.tex", "old");
  const Bytes big = Pattern(10000);
  {
    ReplacingFileWriter writer(path);
    writer.Write(Text("head"));
    writer.Write(big);
    writer.Write("end", 3);
    // The three pieces, 4 + 10000 + 3 bytes, are written by now, yet a reader of the path must
    // still see the old content.
    EXPECT_EQ(ReadFileBytes(path), Text("old"));
    writer.Commit();
  }
  Bytes expected = Text("head");
  expected.insert(expected.end(), big.begin(), big.end());
  expected.insert(expected.end(), {'e', 'n', 'd'});
  EXPECT_EQ(ReadFileBytes(path), expected);
  EXPECT_EQ(EntryNames(folder.Path()), std::vector<std::string>{"pack.tex"});
}

TEST(ReplacingFileWriterTest, WithoutCommitNothingChangesAndNoTemporaryStays) {
  ScratchFolder folder;
  folder.Write("old.tex", "old");
  {
    ReplacingFileWriter existing(folder / "old.tex");
    existing.Write(Pattern(9000));
    // The path does not exist before, and without a commit it must not appear, not even empty.
    ReplacingFileWriter fresh(folder / "new.tex");
    fresh.Write(Text("new"));
  }
  EXPECT_EQ(ReadFileBytes(folder / "old.tex"), Text("old"));
  EXPECT_EQ(EntryNames(folder.Path()), std::vector<std::string>{"old.tex"});
}

TEST(ReplacingFileWriterTest, AFullDiskLeavesTheExistingFileAsItWas) {
  ScratchFolder folder;
  const std::string path = folder / "pack.tex";
  const Bytes old = Pattern(3000);
  WriteFileBytes(path, old);
  // 100000 bytes cannot fit under the limit of 8192, so Write or Commit has to throw. Unwinding
  // destroys the writer inside the child, and the parent then looks at what is left in the folder.
  const int status = WriteOnFullDisk(8192, path, [&] {
    ReplacingFileWriter writer(path);
    writer.Write(Pattern(100000));
    writer.Commit();
  });
  EXPECT_EQ(status, 0) << "1: written, 2: the error does not name the file, 99: another error";
  EXPECT_EQ(ReadFileBytes(path), old);
  EXPECT_EQ(EntryNames(folder.Path()), std::vector<std::string>{"pack.tex"});
}

class KeptModeTest : public testing::TestWithParam<mode_t> {};

TEST_P(KeptModeTest, TheNewFileHasTheOldOnesMode) {
  ScratchFolder folder;
  const std::string path = folder.Write("pack.tex", "old");
  ASSERT_EQ(::chmod(path.c_str(), GetParam()), 0);
  WriteWhole(path, Text("new"));
  // The mask drops the file type bits and keeps the permissions together with the setuid, setgid
  // and sticky bits.
  EXPECT_EQ(StatOf(path).st_mode & 07777, GetParam());
}

// None of these is 0644, which a new file gets under the common umask 022, so a mode that is not
// carried over shows.
INSTANTIATE_TEST_SUITE_P(Modes, KeptModeTest, testing::Values(0604, 0755, 0640));

TEST(ReplacingFileWriterTest, RootKeepsTheOldFilesOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  ScratchFolder folder;
  const std::string path = folder.Write("pack.tex", "old");
  ASSERT_EQ(::chown(path.c_str(), test_support::kNobodyUid, test_support::kNobodyGid), 0);
  WriteWhole(path, Text("new"));
  // A file made by root belongs to uid 0 at first, so the new one must have been handed over.
  EXPECT_EQ(StatOf(path).st_uid, test_support::kNobodyUid);
  EXPECT_EQ(StatOf(path).st_gid, test_support::kNobodyGid);
}

// A member of a shared file's group replaces it: the owner cannot be kept, the group is.
TEST(ReplacingFileWriterTest, AGroupMemberKeepsTheSharedFilesGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up another user's file";
  // A bare group number is enough for chown; no group of that number has to be set up.
  constexpr gid_t kShared = 4242;
  ScratchFolder folder;
  OpenToAll(folder);
  fs::create_directory(folder / "shared");
  // The member needs write access to the folder to create the temporary and rename it. Without the
  // sticky bit that also covers renaming over a file of another user.
  fs::permissions(folder / "shared", fs::perms(0777));
  const std::string path = folder.Write("shared/pack.tex", "old");
  ASSERT_EQ(::chown(path.c_str(), 0, kShared), 0);
  // Others may not write, so the child gets its write access from membership in kShared alone.
  ASSERT_EQ(::chmod(path.c_str(), 0664), 0);

  // kShared is only a supplementary group here. A new file would normally start in the primary
  // group, so the writer has to change its group, which a member may do without root.
  const test_support::Identity member{
      test_support::kNobodyUid, test_support::kNobodyGid, {kShared}};
  EXPECT_EQ(RunInChild([&] { return WriteWhole(path, Text("new")), 0; }, member), 0);
  EXPECT_EQ(ReadFileBytes(path), Text("new"));
  EXPECT_EQ(StatOf(path).st_uid, test_support::kNobodyUid);
  EXPECT_EQ(StatOf(path).st_gid, kShared);
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0664u);
}

TEST(ReplacingFileWriterTest, RefusesAReadOnlyFileAFolderAndAMissingFolder) {
  ScratchFolder folder;
  const std::string readOnly = folder.Write("locked.tex", "old");
  // The test is not skipped for root, whom the kernel lets write to a 0444 file, so the refusal
  // must not depend on an attempt to open the file failing.
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  // The braces matter: with parentheses this would declare a variable named readOnly instead of
  // passing the path. The constructor itself must refuse, before a byte is written.
  EXPECT_THROW(ReplacingFileWriter{readOnly}, UnauthorizedAccessException);
  EXPECT_EQ(ReadFileBytes(readOnly), Text("old"));
  EXPECT_THROW(ReplacingFileWriter{folder.Path()}, UnauthorizedAccessException);
  const std::string inMissingFolder = folder / "nowhere/pack.tex";
  EXPECT_NE(MessageOf<DirectoryNotFoundException>([&] {
              ReplacingFileWriter writer(inMissingFolder);
            }).find(inMissingFolder),
            std::string::npos);
  EXPECT_EQ(EntryNames(folder.Path()), std::vector<std::string>{"locked.tex"});
}

// --- Long names --------------------------------------------------------------------------------

// The longest name a folder takes, and the longest full path, are written like any other.
TEST(ReplacingFileWriterTest, WritesTheLongestNameAndTheLongestPath) {
  ScratchFolder folder;
  fs::create_directory(folder / "wide");
  // 255 bytes is the longest name on common Linux file systems, so a temporary named after the
  // file with something added would not fit.
  const std::string longName = folder / ("wide/" + std::string(255, 'n'));
  // 4093 bytes and the 2 of /p make 4095, the longest path that fits PATH_MAX with its terminating
  // zero. A temporary with a longer name than p could not be opened by its full path.
  const std::string longPath = test_support::MakeDeepFolder(folder / "deep", 4093) + "/p";
  ASSERT_EQ(longPath.size(), 4095u);
  for (const std::string& path : {longName, longPath}) {
    WriteFileBytes(path, Text("old"));
    WriteWhole(path, Text("new"));
    EXPECT_EQ(ReadFileBytes(path), Text("new")) << path.size();
    EXPECT_EQ(EntryNames(fs::path(path).parent_path()),
              std::vector<std::string>{fs::path(path).filename()});
  }
}

// --- Errors name the given path -----------------------------------------------------------------

TEST(ReplacingFileWriterTest, AFolderThatRefusesANewFileIsReportedForTheFile) {
  ScratchFolder folder;
  OpenToAll(folder);
  fs::create_directory(folder / "ro");
  fs::permissions(folder / "ro", fs::perms(0555));
  const std::string path = folder / "ro/a.tex";
  const int status = RunInChild(
      [&] {
        // A gtest failure recorded in the child does not reach the parent, so the child compares
        // the message itself and reports the outcome as its status. The message must name the
        // given path, not the temporary or the folder.
        const std::string message =
            MessageOf<UnauthorizedAccessException>([&] { WriteWhole(path, Text("new")); });
        return message == "Access to the path '" + path + "' is denied." ? 0 : 1;
      },
      test_support::UnprivilegedIdentity());
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(EntryNames(folder / "ro").empty());
}

TEST(ReplacingFileWriterTest, AReadOnlyMountIsReportedForTheFile) {
  ScratchFolder folder;
  fs::create_directory(folder / "ro");
  // A read-only mount refuses root too, so this needs no change of user.
  const auto mount = test_support::ScopedMount::Tmpfs(folder / "ro", "size=64k", true);
  if (!mount.Mounted()) GTEST_SKIP() << "cannot mount here";
  const std::string path = folder / "ro/a.tex";
  EXPECT_EQ(MessageOf<UnauthorizedAccessException>([&] { WriteWhole(path, Text("new")); }),
            "Access to the path '" + path + "' is denied.");
  EXPECT_TRUE(EntryNames(folder / "ro").empty());
}

TEST(ReplacingFileWriterTest, NoFreeInodeIsReportedForTheFileAndKeepsIt) {
  ScratchFolder folder;
  fs::create_directory(folder / "full");
  const auto mount = test_support::ScopedMount::Tmpfs(folder / "full", "size=64k,nr_inodes=2");
  if (!mount.Mounted()) GTEST_SKIP() << "cannot mount here";
  const std::string path = folder / "full/a.tex";
  WriteFileBytes(path, Text("old"));  // the folder and this file take both inodes
  // The temporary would need a third inode. Writing in place would need none, but it would give up
  // the old content, so this failure must be reported and not worked around.
  EXPECT_EQ(MessageOf<IOException>([&] { WriteWhole(path, Text("new")); }),
            "There is not enough space on the disk to write '" + path + "'.");
  EXPECT_EQ(ReadFileBytes(path), Text("old"));
  EXPECT_EQ(EntryNames(folder / "full"), std::vector<std::string>{"a.tex"});
}

// --- Signals
// --------------------------------------------------------------------------------------

class InterruptTest : public testing::TestWithParam<int> {};

TEST_P(InterruptTest, RemovesTheTemporaryAndEndsWithTheSignal) {
  const int signal = GetParam();
  ScratchFolder folder;
  const std::string path = folder.Write("pack.tex", "old");
  const int status = RunInChild([&] {
    // The child inherits how signals are handled, and an ignored one would not end it. This must
    // come before the writers are made, since they respect a signal that is ignored.
    std::signal(signal, SIG_DFL);
    ReplacingFileWriter existing(path);
    existing.Write(Pattern(100000));
    // Two writers are open at once, so the signal has to clear away both temporaries.
    ReplacingFileWriter fresh(folder / "new.tex");
    fresh.Write(Pattern(10));
    // The signal ends the process without running destructors, so the cleanup cannot be left to
    // them. The return below is reached only if the child survives.
    std::raise(signal);
    return 0;
  });
  // The child must end by the signal itself and not by an ordinary exit: SIGINT, number 2, gives
  // 130.
  EXPECT_EQ(status, 128 + signal);
  EXPECT_EQ(ReadFileBytes(path), Text("old"));
  EXPECT_EQ(EntryNames(folder.Path()), std::vector<std::string>{"pack.tex"});
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptTest, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(InterruptTest, AnIgnoredSignalStaysIgnored) {
  ScratchFolder folder;
  const std::string path = folder.Write("pack.tex", "old");
  const int status = RunInChild([&] {
    // This is the state under nohup. A handler installed over it would end a run that was meant to
    // survive the hangup.
    std::signal(SIGHUP, SIG_IGN);
    ReplacingFileWriter writer(path);
    writer.Write(Text("new"));
    std::raise(SIGHUP);
    writer.Commit();
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFileBytes(path), Text("new"));
}

// --- What is not replaced ----------------------------------------------------------------------

TEST(ReplacingFileWriterTest, WritesIntoAFifoForItsReader) {
  ScratchFolder folder;
  const std::string path = folder / "pack.tex";
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  // Without O_NONBLOCK the open would wait for a writer that this same thread only starts later.
  // With the reading end open, the writer in turn does not have to wait for a reader.
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // The 14 bytes stay in the pipe until the read below. A rename would put a plain file in the
  // FIFO's place, and the reader would get nothing.
  WriteWhole(path, Text("for the reader"));
  char received[64] = {};
  const ssize_t got = ::read(reader, received, sizeof received);
  ::close(reader);
  // got is 0 or -1 when nothing arrived, and must not be used as a length then.
  EXPECT_EQ(std::string(received, got > 0 ? got : 0), "for the reader");
  EXPECT_TRUE(S_ISFIFO(StatOf(path).st_mode));
  EXPECT_EQ(EntryNames(folder.Path()), std::vector<std::string>{"pack.tex"});
}

TEST(ReplacingFileWriterTest, WritesIntoADeviceAndLeavesItThere) {
  ScratchFolder folder;
  const std::string path = folder / "null";
  // Device 1, 3 is the null device on Linux. Making a device node needs privileges, hence the
  // skip.
  if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "cannot make a device here";
  WriteWhole(path, Pattern(10000));
  EXPECT_TRUE(S_ISCHR(StatOf(path).st_mode));
  EXPECT_EQ(StatOf(path).st_rdev, makedev(1, 3));
  EXPECT_EQ(EntryNames(folder.Path()), std::vector<std::string>{"null"});
}

// --- Symbolic links ------------------------------------------------------------------------------

struct LinkCase {
  const char* label;
  std::vector<std::pair<std::string, std::string>> links;  // link path, its target as stored
  // When false, the last link leads to a file that does not exist yet, and the write has to create
  // it there.
  bool targetExists;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.label; }

class LinkTest : public testing::TestWithParam<LinkCase> {};

// The links stay; the file they lead to, files/pack.tex, gets the new bytes.
TEST_P(LinkTest, ReplacesTheFileTheLinkLeadsTo) {
  ScratchFolder folder;
  fs::create_directories(folder / "files");
  fs::create_directories(folder / "links");
  if (GetParam().targetExists) folder.Write("files/pack.tex", "old");
  for (const auto& [link, target] : GetParam().links) {
    // The cases are built before any scratch folder exists, so a leading @ stands for its path:
    // @/files/pack.tex becomes an absolute target. Other targets are stored as they are and count
    // from the link's own folder.
    const std::string stored = target.starts_with('@') ? folder.Path() + target.substr(1) : target;
    fs::create_symlink(stored, folder / link);
  }
  WriteWhole(folder / "links/out.tex", Text("new"));
  EXPECT_EQ(ReadFileBytes(folder / "files/pack.tex"), Text("new"));
  // The temporary may have been made beside the target, so that folder is the one to check.
  EXPECT_EQ(EntryNames(folder / "files"), std::vector<std::string>{"pack.tex"});
  for (const auto& [link, target] : GetParam().links)
    EXPECT_TRUE(fs::is_symlink(folder / link)) << link;
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkTest,
    testing::Values(LinkCase{"Relative", {{"links/out.tex", "../files/pack.tex"}}, true},
                    LinkCase{"Absolute", {{"links/out.tex", "@/files/pack.tex"}}, true},
                    LinkCase{"Dangling", {{"links/out.tex", "../files/pack.tex"}}, false},
                    LinkCase{
                        "Chain",
                        {{"links/out.tex", "next.tex"}, {"links/next.tex", "@/files/pack.tex"}},
                        true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(LinkErrorTest, ALoopAndAReadOnlyTargetAreReportedForTheLink) {
  ScratchFolder folder;
  fs::create_symlink("b.tex", folder / "a.tex");
  fs::create_symlink("a.tex", folder / "b.tex");
  // The two links lead to each other, so resolving them never reaches a file. The quotes in the
  // search make sure that the whole path is named.
  EXPECT_NE(MessageOf<IOException>([&] {
              WriteWhole(folder / "a.tex", Text("new"));
            }).find("'" + folder / "a.tex" + "'"),
            std::string::npos);

  const std::string locked = folder.Write("locked.tex", "old");
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  fs::create_symlink("locked.tex", folder / "link.tex");
  // The refusal comes from the mode of locked.tex, but the message names the link, the path that
  // the caller knows.
  EXPECT_EQ(
      MessageOf<UnauthorizedAccessException>([&] { WriteWhole(folder / "link.tex", Text("new")); }),
      "Access to the path '" + folder / "link.tex" + "' is denied.");
  EXPECT_EQ(ReadFileBytes(locked), Text("old"));
}

// --- Writing in place where the folder refuses
// ------------------------------------------------------

// The file accepts writes but its folder takes no temporary: the file is written in place.
TEST(InPlaceTest, AWritableFileInAFolderTheUserCannotWrite) {
  ScratchFolder folder;
  OpenToAll(folder);
  fs::create_directory(folder / "locked");
  // The old text is longer than the new on purpose: if writing in place did not cut the file, it
  // would read "new and longer".
  const std::string path = folder.Write("locked/pack.tex", "old and longer");
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  // Done after the file is created, because from here on the folder takes no new entries from an
  // unprivileged user.
  fs::permissions(folder / "locked", fs::perms(0555));
  EXPECT_EQ(RunInChild([&] { return WriteWhole(path, Text("new")), 0; },
                       test_support::UnprivilegedIdentity()),
            0);
  EXPECT_EQ(ReadFileBytes(path), Text("new"));
  EXPECT_EQ(EntryNames(folder / "locked"), std::vector<std::string>{"pack.tex"});
}

// The folder takes the temporary but not the rename over another user's file.
TEST(InPlaceTest, AnotherUsersWritableFileInAStickyFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up another user's file";
  ScratchFolder folder;
  OpenToAll(folder);
  fs::create_directory(folder / "shared");
  ::chmod((folder / "shared").c_str(), 01777);
  // In a sticky folder only the owner of the file, the owner of the folder or root may rename over
  // a file, and the child is none of these.
  const std::string path = folder.Write("shared/pack.tex", "old and longer");
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  EXPECT_EQ(RunInChild([&] { return WriteWhole(path, Text("new")), 0; },
                       test_support::UnprivilegedIdentity()),
            0);
  EXPECT_EQ(ReadFileBytes(path), Text("new"));
  // The owner is still root, which shows that the file itself was written; a replacement would
  // belong to the child's user. The temporary made before the refused rename must be gone as well.
  EXPECT_EQ(StatOf(path).st_uid, 0u);
  EXPECT_EQ(EntryNames(folder / "shared"), std::vector<std::string>{"pack.tex"});
}

// A file that is a mount point of its own cannot be renamed over.
TEST(InPlaceTest, AFileMountedOnItsOwn) {
  ScratchFolder folder;
  const std::string source = folder.Write("source.tex", "old and longer");
  fs::create_directory(folder / "out");
  const std::string path = folder.Write("out/pack.tex", "");
  // From here path shows source.tex, and a rename onto a mount point fails with EBUSY, even for
  // root.
  const auto mount = test_support::ScopedMount::Bind(source, path);
  if (!mount.Mounted()) GTEST_SKIP() << "cannot mount here";
  WriteWhole(path, Text("new"));
  // Reading through the other name proves that the bytes went into the mounted file.
  EXPECT_EQ(ReadFileBytes(source), Text("new"));
  EXPECT_EQ(EntryNames(folder / "out"), std::vector<std::string>{"pack.tex"});
}

}  // namespace
}  // namespace platform
