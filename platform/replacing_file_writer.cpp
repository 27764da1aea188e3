#include "platform/replacing_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/interrupt_cleanup.h"

namespace platform {
namespace {

constexpr std::size_t kWriteBufferSize = 4096;
constexpr std::size_t kCopyBufferSize = 64 * 1024;
// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

// The folder refuses a new entry or the rename, which says nothing about the file itself.
bool FolderRefuses(int errorNumber) {
  return errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS ||
         errorNumber == EBUSY || errorNumber == EXDEV;
}

std::string ReadLink(const std::string& link, const std::string& path) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length < 0) ThrowFileError(errno, path);
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

// The path with every symbolic link at its end followed; a relative link leads from the
// link's own folder. The file it gives need not exist.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0;; ++hops) {
    struct stat info;
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    if (hops == kMaxLinks) ThrowFileError(ELOOP, path);
    const std::string target = ReadLink(current, path);
    current =
        target.starts_with('/') ? target : Combine(GetDirectoryName(current).value_or("/"), target);
  }
}

int OpenAt(int folder, const std::string& name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(folder, name.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Six letters or digits, different for every call, also across processes started at once.
std::string RandomSuffix() {
  static std::uint64_t state = [] {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint64_t>(now.tv_nsec) ^
           (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
           (static_cast<std::uint64_t>(::getpid()) << 42);
  }();
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  state += 0x9E3779B97F4A7C15ull;  // splitmix64
  std::uint64_t bits = state;
  bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9ull;
  bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBull;
  bits ^= bits >> 31;
  std::string suffix;
  for (int i = 0; i < 6; ++i, bits /= 62) suffix += kDigits[bits % 62];
  return suffix;
}

// The new file takes the old one's owner and group: the owner only where the process may
// give it (root), the group also where the process belongs to it. Then its mode, which a
// change of owner may have cut.
void TakeOverOwnerAndMode(int fd, bool exists, const struct stat& existing) {
  mode_t mode;
  if (exists) {
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0)
      (void)::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
}

}  // namespace

ReplacingFileWriter::ReplacingFileWriter(const std::string& path) : path_(path) {
  const std::string target = FollowLinks(path);
  name_ = GetFileName(target);
  if (name_.empty() || name_ == "." || name_ == "..")
    ThrowFileError(IsDirectory(target) ? EISDIR : ENOENT, path);
  const std::string folder = GetDirectoryName(target).value_or("/");
  folder_ = OpenAt(AT_FDCWD, folder.empty() ? "." : folder, O_PATH | O_DIRECTORY);
  if (folder_ < 0) ThrowFileError(errno, path);

  try {
    struct stat existing;
    const bool exists = ::fstatat(folder_, name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(existing.st_mode)) ThrowFileError(EISDIR, path);
    // A file the user made read-only is not replaced, whoever runs the program.
    if (exists && (existing.st_mode & 0222) == 0) ThrowFileError(EACCES, path);
    if (exists && ::faccessat(folder_, name_.c_str(), W_OK, 0) != 0) ThrowFileError(errno, path);

    InstallInterruptCleanup();
    if (exists && !S_ISREG(existing.st_mode)) {
      OpenInPlace(0);
    } else if (const int refusal = CreateTemporary(); refusal != 0) {
      if (!exists || !FolderRefuses(refusal)) ThrowFileError(refusal, path);
      OpenInPlace(refusal);
    } else {
      TakeOverOwnerAndMode(fd_, exists, existing);
    }
  } catch (...) {
    CloseAll();
    throw;
  }
  buffer_.reserve(kWriteBufferSize);
}

int ReplacingFileWriter::CreateTemporary() {
  InterruptBlock block;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = ".zarvo-" + RandomSuffix() + ".tmp";
    fd_ = OpenAt(folder_, name, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd_ >= 0) {
      temporary_ = name;
      guard_ = RegisterTemporary(folder_, name.c_str());
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

void ReplacingFileWriter::OpenInPlace(int refusal) {
  // No O_CREAT: the file is there, and in a sticky folder creating flags may be refused for
  // another user's file that the user may write.
  fd_ = OpenAt(folder_, name_, O_WRONLY | O_TRUNC);
  if (fd_ < 0) ThrowFileError(refusal != 0 ? refusal : errno, path_);
}

ReplacingFileWriter::~ReplacingFileWriter() { CloseAll(); }

void ReplacingFileWriter::CloseAll() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) RemoveTemporary();
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
}

void ReplacingFileWriter::RemoveTemporary() {
  InterruptBlock block;
  ReleaseTemporary(guard_);
  guard_ = -1;
  ::unlinkat(folder_, temporary_.c_str(), 0);
  temporary_.clear();
}

void ReplacingFileWriter::Write(const void* bytes, std::size_t count) {
  const auto* from = static_cast<const std::uint8_t*>(bytes);
  while (count > 0) {
    if (buffer_.empty() && count >= kWriteBufferSize) {  // whole blocks go straight through
      const std::size_t whole = count - count % kWriteBufferSize;
      WriteAll(from, whole);
      from += whole;
      count -= whole;
      continue;
    }
    const std::size_t take = std::min(count, kWriteBufferSize - buffer_.size());
    buffer_.insert(buffer_.end(), from, from + take);
    from += take;
    count -= take;
    if (buffer_.size() == kWriteBufferSize) Flush();
  }
}

void ReplacingFileWriter::Write(std::span<const std::uint8_t> bytes) {
  Write(bytes.data(), bytes.size());
}

void ReplacingFileWriter::WriteAll(const std::uint8_t* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t wrote = ::write(fd_, bytes + done, count - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) ThrowFileError(wrote < 0 ? errno : ENOSPC, path_);
    done += static_cast<std::size_t>(wrote);
  }
}

void ReplacingFileWriter::Flush() {
  WriteAll(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void ReplacingFileWriter::Commit() {
  Flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) ThrowFileError(errno, path_);
  if (temporary_.empty()) return;
  {
    InterruptBlock block;
    if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) == 0) {
      ReleaseTemporary(guard_);
      guard_ = -1;
      temporary_.clear();
      return;
    }
  }
  const int refusal = errno;
  if (!FolderRefuses(refusal)) ThrowFileError(refusal, path_);
  CopyTemporaryInPlace(refusal);
  RemoveTemporary();
}

// The folder would not take the rename: the complete temporary is copied into the file.
void ReplacingFileWriter::CopyTemporaryInPlace(int refusal) {
  const int from = OpenAt(folder_, temporary_, O_RDONLY);
  if (from < 0) ThrowFileError(errno, path_);
  try {
    OpenInPlace(refusal);
    std::vector<std::uint8_t> chunk(kCopyBufferSize);
    for (;;) {
      const ssize_t got = ::read(from, chunk.data(), chunk.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) ThrowFileError(errno, path_);
      if (got == 0) break;
      WriteAll(chunk.data(), static_cast<std::size_t>(got));
    }
  } catch (...) {
    ::close(from);
    throw;
  }
  ::close(from);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) ThrowFileError(errno, path_);
}

}  // namespace platform
