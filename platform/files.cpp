/*
 * Wraps POSIX file calls and path handling so that failures surface as the platform's exception
 * kinds. System calls that fail pass their errno to ThrowFileError, which picks the kind and the
 * message. FileReader holds one descriptor from construction to destruction and serves reads
 * through a buffer, and ReadAllBytes is a loop over it.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/errors.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// Serves as FileReader's buffer size, as the request size from which reads bypass that buffer, and
// as the step by which ReadAllBytes grows its result.
constexpr std::size_t kReadBufferSize = 64 * 1024;

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The path is made absolute first, so a bare file name is judged by the current folder. The root
// has no parent and counts as having one.
bool ParentExists(const std::string& path) {
  const auto parent = GetDirectoryName(GetFullPath(path));
  return !parent || IsDirectory(*parent);
}

// A call interrupted by a signal is repeated, not reported. O_CLOEXEC keeps the descriptor from
// leaking into programs started by exec, and mode matters only when flags create a file.
int OpenOrThrow(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowFileError(errno, path);
  return fd;
}

// Opens an existing file for reading; a folder is refused as access to it would be. So is
// anything else that is not a plain file: opening a FIFO without a writer would wait forever
// (hence the non-blocking open), and a device such as /dev/zero never ends.
int OpenForReading(const std::string& path) {
  const int fd = OpenOrThrow(path, O_RDONLY | O_NONBLOCK);
  // Zeroed so that, if fstat fails, the mode matches no file type and the path is reported as not
  // a regular file.
  struct stat info {};
  const bool isFile = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (!isFile) {
    ::close(fd);
    if (S_ISDIR(info.st_mode)) ThrowFileError(EISDIR, path);
    throw IOException("The path " + Quoted(path) + " is not a regular file.");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// May return fewer bytes than asked for; 0 means the end of the file.
std::size_t ReadSome(int fd, std::uint8_t* into, std::size_t count, const std::string& path) {
  ssize_t got;
  do {
    got = ::read(fd, into, count);
  } while (got < 0 && errno == EINTR);
  if (got < 0) ThrowFileError(errno, path);
  return static_cast<std::size_t>(got);
}

}  // namespace

void ThrowFileError(int errorNumber, const std::string& path) {
  switch (errorNumber) {
    case ENOENT:
      // ENOENT does not say which part of the path is missing. If the parent folder exists, the
      // file itself is absent; otherwise the folder is named as the problem.
      if (ParentExists(path))
        throw FileNotFoundException("Could not find file " + Quoted(path) + ".");
      throw DirectoryNotFoundException("Could not find a part of the path " + Quoted(path) + ".");
    case ENOTDIR:
      throw DirectoryNotFoundException("Could not find a part of the path " + Quoted(path) + ".");
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      throw UnauthorizedAccessException("Access to the path " + Quoted(path) + " is denied.");
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      throw IOException("There is not enough space on the disk to write " + Quoted(path) + ".");
    case ENAMETOOLONG:
      throw IOException("The path " + Quoted(path) + " is too long.");
    default:
      throw IOException(std::string(std::strerror(errorNumber)) + ": " + Quoted(path));
  }
}

std::string GetFullPath(std::string_view path) {
  // An empty path is refused here too, since all_of holds for an empty range.
  if (std::all_of(path.begin(), path.end(), [](char c) { return c == ' ' || c == '\t'; }))
    throw ArgumentException("The path is empty.");
  if (path.find('\0') != std::string_view::npos)
    throw ArgumentException("Illegal characters in path.");
  std::error_code error;
  fs::path full = fs::absolute(fs::path(path), error);
  if (error)
    throw ArgumentException("The path " + Quoted(std::string(path)) + " cannot be made absolute.");
  // Normalising works on the text alone and never reads links: "/a/link/../b" becomes "/a/b"
  // wherever link leads.
  return full.lexically_normal().string();
}

// Purely textual: "a.png" gives an empty string, "/a.png" gives "/", "/a//b" gives "/a", "/a/b/"
// gives "/a/b", and "/" gives nothing.
std::optional<std::string> GetDirectoryName(std::string_view path) {
  const auto lastSeparator = path.find_last_of('/');
  if (lastSeparator == std::string_view::npos) return std::string();
  const auto folderEnd = path.find_last_not_of('/', lastSeparator);
  if (folderEnd == std::string_view::npos) {
    // Only separators before the name: the folder is the root, and a root has no folder.
    if (path.find_first_not_of('/') == std::string_view::npos) return std::nullopt;
    return std::string("/");
  }
  return std::string(path.substr(0, folderEnd + 1));
}

// A path that ends in a separator has an empty name.
std::string GetFileName(std::string_view path) {
  const auto lastSeparator = path.find_last_of('/');
  return std::string(lastSeparator == std::string_view::npos ? path
                                                             : path.substr(lastSeparator + 1));
}

std::string Combine(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  // An empty folder adds no separator, so the empty result of GetDirectoryName joins back to the
  // bare name and not to a path under the root.
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Names come in the order readdir delivers them, unsorted. The directory is closed on every way
// out, exceptions included.
std::vector<std::string> ListFileNames(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), &::closedir);
  if (!directory) {
    if (errno == ENOENT || errno == ENOTDIR)
      throw DirectoryNotFoundException("Could not find a part of the path " + Quoted(folder) + ".");
    ThrowFileError(errno, folder);
  }
  std::vector<std::string> names;
  for (;;) {
    // readdir reports a failure only through errno, which the stat of a link (one leading
    // nowhere, say) may have set meanwhile.
    errno = 0;
    const dirent* entry = ::readdir(directory.get());
    if (!entry) break;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // The entry type saves a stat call per name. Links and entries of unknown type need one: a
    // link to a folder is left out, while a link leading nowhere is listed as a file.
    bool isFolder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
      isFolder = IsDirectory(Combine(folder, name));
    if (!isFolder) names.push_back(name);
  }
  if (errno != 0) ThrowFileError(errno, folder);
  return names;
}

void CreateDirectories(const std::string& path) {
  std::error_code error;
  fs::create_directories(fs::path(path), error);
  if (!error) return;
  // A folder that already exists is no error; these codes mean that something other than a folder
  // stands in the way.
  if (error.value() == EEXIST || error.value() == ENOTDIR)
    throw IOException("Cannot create " + Quoted(path) +
                      " because a file or directory with the same name already exists.");
  ThrowFileError(error.value(), path);
}

std::vector<std::uint8_t> ReadAllBytes(const std::string& path) {
  FileReader reader(path);
  std::vector<std::uint8_t> bytes;
  std::size_t size = 0;
  for (;;) {
    bytes.resize(size + kReadBufferSize);
    const std::size_t got = reader.Read(bytes.data() + size, kReadBufferSize);
    size += got;
    // Read comes back short only at the end of the file, so this ends the loop. A file of exactly
    // 65,536 bytes takes a second round that reads nothing.
    if (got < kReadBufferSize) break;
  }
  bytes.resize(size);
  bytes.shrink_to_fit();
  return bytes;
}

FileReader::FileReader(const std::string& path) : path_(path), fd_(OpenForReading(path)) {
  struct stat info {};
  // The size is a snapshot from opening time. ReadAllBytes does not rely on it, so a file that
  // grows meanwhile is still read to its end.
  if (::fstat(fd_, &info) == 0) size_ = static_cast<std::uint64_t>(info.st_size);
}

FileReader::~FileReader() { ::close(fd_); }

// Fills the whole request unless the file ends first. With an empty buffer, a request for 65,536
// bytes on a 10,000-byte file reads 10,000 directly, then tries the buffer for the remaining
// 55,536, gets 0 and returns 10,000.
std::size_t FileReader::Read(std::uint8_t* into, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    // Buffered bytes precede the descriptor's position in the file, so they must be used up before
    // a direct read, or data would come out of order.
    if (bufferStart_ == bufferEnd_) {
      if (count - done >= kReadBufferSize) {  // large reads skip the buffer
        const std::size_t got = ReadSome(fd_, into + done, count - done, path_);
        if (got == 0) break;
        done += got;
        continue;
      }
      buffer_.resize(kReadBufferSize);
      bufferStart_ = 0;
      bufferEnd_ = ReadSome(fd_, buffer_.data(), buffer_.size(), path_);
      // Both marks are 0 now, so the buffer counts as empty and a later call asks the file again.
      if (bufferEnd_ == 0) break;
    }
    const std::size_t take = std::min(count - done, bufferEnd_ - bufferStart_);
    std::memcpy(into + done, buffer_.data() + bufferStart_, take);
    bufferStart_ += take;
    done += take;
  }
  return done;
}

}  // namespace platform
