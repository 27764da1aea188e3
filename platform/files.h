// File-system operations with the programs' error kinds: every failure names its path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The path made absolute against the current folder and lexically normalised; a trailing
// separator stays. An empty or all-blank path: ArgumentException "The path is empty.".
std::string GetFullPath(std::string_view path);

// The folder part of a full path, or nothing for a root.
std::optional<std::string> GetDirectoryName(std::string_view path);

// The last part of a path: everything after its last separator.
std::string GetFileName(std::string_view path);

// Joins a folder and a name with exactly one separator between them.
std::string Combine(std::string_view folder, std::string_view name);

bool IsDirectory(const std::string& path);

// The names of the folder's own entries that are not folders (files of subfolders are not
// listed), in the order the file system gives them; hidden files too.
std::vector<std::string> ListFileNames(const std::string& folder);

// Creates the folder and any missing folders above it; an existing folder is no error.
void CreateDirectories(const std::string& path);

std::vector<std::uint8_t> ReadAllBytes(const std::string& path);

// An existing file opened for reading only, read through a buffer.
class FileReader {
 public:
  explicit FileReader(const std::string& path);
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader();

  // Reads up to count bytes; fewer only at the end of the file.
  std::size_t Read(std::uint8_t* into, std::size_t count);

  const std::string& Path() const { return path_; }
  // The file's size when it was opened.
  std::uint64_t Size() const { return size_; }

 private:
  std::string path_;
  int fd_;
  std::uint64_t size_ = 0;
  std::vector<std::uint8_t> buffer_;
  std::size_t bufferStart_ = 0;
  std::size_t bufferEnd_ = 0;
};

// Raises the error kind that matches errno-style code for an operation on path.
[[noreturn]] void ThrowFileError(int errorNumber, const std::string& path);

}  // namespace platform
