/*
 * Pins down path handling, folder listing and creation, and file reading, by comparing results and
 * by checking which kind of error comes back. The path tests compare text only and create nothing
 * on disk. The folder and reading tests each build a ScratchFolder of their own, so no content
 * passes from one test to another. Error messages are taken with MessageOf, and for missing files
 * and folders they must contain the path that the caller gave.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/tests/file_test_helpers.h"
#include "test-support/scratch_folder.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

std::string CurrentFolder() { return std::filesystem::current_path().string(); }

// --- Paths -----------------------------------------------------------------------------------

TEST(GetFullPathTest, MakesRelativePathsAbsoluteAndNormalisesThem) {
  EXPECT_EQ(GetFullPath("textures"), CurrentFolder() + "/textures");
  // The single dot goes and b/.. cancels out, which leaves a/c.png under the current folder. None
  // of these folders is created here, so normalising must not need them to exist.
  EXPECT_EQ(GetFullPath("a/./b/../c.png"), CurrentFolder() + "/a/c.png");
  EXPECT_EQ(GetFullPath("/srv//packs/../maps/x.tex"), "/srv/maps/x.tex");
}

TEST(GetFullPathTest, KeepsATrailingSeparator) {
  EXPECT_EQ(GetFullPath("textures/text1/"), CurrentFolder() + "/textures/text1/");
  EXPECT_EQ(GetFullPath("/srv/out/"), "/srv/out/");
}

TEST(GetFullPathTest, RefusesEmptyAndBlankPaths) {
  // Spaces and tabs alone count as empty; otherwise a blank path would be made absolute as if it
  // were a name.
  for (const char* path : {"", " ", "  \t "})
    EXPECT_EQ(MessageOf<ArgumentException>([&] { GetFullPath(path); }), "The path is empty.")
        << '"' << path << '"';
}

struct DirectoryNameCase {
  const char* path;
  // nullopt is for a path with no folder above it, as with the root.
  std::optional<std::string> folder;
};
// gtest finds this by the argument type and prints the path of a case; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const DirectoryNameCase& c, std::ostream* out) { *out << c.path; }

class GetDirectoryNameTest : public testing::TestWithParam<DirectoryNameCase> {};

TEST_P(GetDirectoryNameTest, GivesTheFolderPart) {
  EXPECT_EQ(GetDirectoryName(GetParam().path), GetParam().folder);
}

// The folder part ends before the last separator, so /srv/packs/ gives /srv/packs and not /srv. A
// run of separators at the root counts as one: //text1.tex gives /, and // alone is the root
// itself.
INSTANTIATE_TEST_SUITE_P(Paths, GetDirectoryNameTest,
                         testing::Values(DirectoryNameCase{"/srv/packs/text1.tex", "/srv/packs"},
                                         DirectoryNameCase{"/srv/packs/", "/srv/packs"},
                                         DirectoryNameCase{"/text1.tex", "/"},
                                         DirectoryNameCase{"//text1.tex", "/"},
                                         DirectoryNameCase{"text1.tex", ""},
                                         DirectoryNameCase{"/", std::nullopt},
                                         DirectoryNameCase{"//", std::nullopt}));

TEST(PathPartsTest, CombineAndGetFileNameJoinAndSplitAtOneSeparator) {
  // Combine adds a separator only where the first part does not already end in one.
  EXPECT_EQ(Combine("/srv/in", "a_T.png"), "/srv/in/a_T.png");
  EXPECT_EQ(Combine("/srv/in/", "a_T.png"), "/srv/in/a_T.png");
  EXPECT_EQ(Combine("", "a_T.png"), "a_T.png");
  EXPECT_EQ(GetFileName("/srv/in/a_T.png"), "a_T.png");
  EXPECT_EQ(GetFileName("a_T.png"), "a_T.png");
  EXPECT_EQ(GetFileName("/srv/in/"), "");
}

// --- Folders ----------------------------------------------------------------------------------

TEST(ListFileNamesTest, ListsTheFolderOwnFilesHiddenOnesTooButNoFolders) {
  ScratchFolder folder;
  folder.Write("a_T.png", "a");
  folder.Write(".hidden_T.png", "h");
  std::filesystem::create_directory(folder / "b_T.png");
  folder.Write("b_T.png/inner_T.png", "i");
  // A link counts as what it leads to: link_T.png leads to a file and is listed, folderlink_T.png
  // leads to a folder and is not.
  std::filesystem::create_symlink(folder / "a_T.png", folder / "link_T.png");
  std::filesystem::create_directory_symlink(folder / "b_T.png", folder / "folderlink_T.png");

  std::vector<std::string> names = ListFileNames(folder.Path());
  // A folder gives its entries in no fixed order, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden_T.png", "a_T.png", "link_T.png"}));
}

// Telling whether a link leads to a folder fails for a link that leads nowhere; that must
// not pass for a failure to read the folder.
TEST(ListFileNamesTest, ListsALinkThatLeadsNowhere) {
  ScratchFolder folder;
  std::filesystem::create_symlink(folder / "gone_T.png", folder / "dangling_T.png");
  // A plain file beside the link shows that the dangling link does not cut the listing short.
  folder.Write("z_T.png", "z");
  std::vector<std::string> names = ListFileNames(folder.Path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dangling_T.png", "z_T.png"}));
}

TEST(ListFileNamesTest, AMissingFolderOrAFileIsADirectoryNotFoundErrorNamingIt) {
  ScratchFolder folder;
  folder.Write("file", "x");
  // A path that exists but is a plain file gets the same error as one that does not exist.
  for (const std::string& path : {folder / "missing", folder / "file"}) {
    const std::string message = MessageOf<DirectoryNotFoundException>([&] { ListFileNames(path); });
    EXPECT_NE(message.find(path), std::string::npos) << message;
  }
}

TEST(CreateDirectoriesTest, CreatesMissingParentsAndAcceptsAnExistingFolder) {
  ScratchFolder folder;
  const std::string nested = folder / "a/b/c";
  CreateDirectories(nested);
  EXPECT_TRUE(IsDirectory(nested));
  EXPECT_NO_THROW(CreateDirectories(nested));
}

TEST(CreateDirectoriesTest, AFileInTheWayIsAnIOError) {
  ScratchFolder folder;
  folder.Write("a", "x");
  EXPECT_THROW(CreateDirectories(folder / "a"), IOException);
  // Here the file stands where a parent folder is needed; above, it is the last name of the path.
  EXPECT_THROW(CreateDirectories(folder / "a/b"), IOException);
}

// --- Reading ------------------------------------------------------------------------------------

class ReadAllBytesTest : public testing::TestWithParam<std::size_t> {};

// Sizes around the 64 KiB read buffer.
TEST_P(ReadAllBytesTest, ReadsTheWholeFile) {
  ScratchFolder folder;
  const Bytes content = Pattern(GetParam());
  WriteFileBytes(folder / "data", content);
  EXPECT_EQ(ReadAllBytes(folder / "data"), content);
}

// 65535, 65536 and 65537 end just before, at and just after one full buffer. 200000 takes three
// full buffers and a rest of 3392 bytes, and 0 must give an empty result, not an error.
INSTANTIATE_TEST_SUITE_P(Sizes, ReadAllBytesTest,
                         testing::Values(0, 1, 65535, 65536, 65537, 200000));

TEST(ReadAllBytesErrorTest, NamesTheMissingFileOrFolder) {
  ScratchFolder folder;
  const std::string missingFile = folder / "missing.png";
  EXPECT_NE(MessageOf<FileNotFoundException>([&] { ReadAllBytes(missingFile); }).find(missingFile),
            std::string::npos);
  // Above only the last name is missing; here its folder is missing too, and that decides the kind
  // of error.
  const std::string inMissingFolder = folder / "nowhere/missing.png";
  EXPECT_NE(MessageOf<DirectoryNotFoundException>([&] {
              ReadAllBytes(inMissingFolder);
            }).find(inMissingFolder),
            std::string::npos);
  EXPECT_THROW(ReadAllBytes(folder.Path()), UnauthorizedAccessException);
}

TEST(FileReaderTest, PiecewiseReadsAcrossTheBufferGiveTheContentInOrder) {
  ScratchFolder folder;
  const Bytes content = Pattern(150000);
  WriteFileBytes(folder / "data", content);
  FileReader reader(folder / "data");
  Bytes read;
  // The 7 bytes shift the next piece off the buffer's bounds, so it straddles them. The first four
  // pieces take 135544 bytes, so the last asks for 100000 and gets the remaining 14456; the resize
  // to the returned count drops the unfilled tail.
  for (std::size_t piece : {7u, 65536u, 1u, 70000u, 100000u}) {
    Bytes buffer(piece);
    buffer.resize(reader.Read(buffer.data(), piece));
    read.insert(read.end(), buffer.begin(), buffer.end());
  }
  EXPECT_EQ(read, content);
  std::uint8_t byte;
  // At the end of the file Read returns 0 and does not throw.
  EXPECT_EQ(reader.Read(&byte, 1), 0u);
}

}  // namespace
}  // namespace platform
