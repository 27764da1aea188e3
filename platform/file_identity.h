// Telling whether two paths lead to one file: the same device and inode, whatever links or
// spellings lead there.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

struct FileIdentity {
  dev_t Device;
  ino_t Inode;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file the path leads to, symbolic links followed; nothing when there is
// no such file or it cannot be examined.
std::optional<FileIdentity> GetFileIdentity(const std::string& path);

}  // namespace platform
