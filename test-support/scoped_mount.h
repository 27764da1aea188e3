// A file system mounted for one test and detached when the test ends. Only root may mount,
// and not in every container: a test checks Mounted() and skips when the mount did not take.
#pragma once

#include <sys/mount.h>

#include <string>
#include <utility>

namespace test_support {

class ScopedMount {
 public:
  // A small tmpfs with the given options ("nr_inodes=3", ...), read-only when asked.
  static ScopedMount Tmpfs(const std::string& folder, const std::string& options,
                           bool readOnly = false) {
    return ScopedMount(folder, ::mount("zarvo-test", folder.c_str(), "tmpfs",
                                       readOnly ? MS_RDONLY : 0, options.c_str()) == 0);
  }
  // The file or folder `from` shown at `onto` as well (a mount point of its own).
  static ScopedMount Bind(const std::string& from, const std::string& onto) {
    return ScopedMount(onto, ::mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr) == 0);
  }

  ScopedMount(ScopedMount&& other) noexcept
      : where_(std::move(other.where_)), mounted_(other.mounted_) {
    other.mounted_ = false;
  }
  ScopedMount(const ScopedMount&) = delete;
  ScopedMount& operator=(const ScopedMount&) = delete;
  ScopedMount& operator=(ScopedMount&&) = delete;
  ~ScopedMount() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }

  bool Mounted() const { return mounted_; }

 private:
  ScopedMount(std::string where, bool mounted) : where_(std::move(where)), mounted_(mounted) {}

  std::string where_;
  bool mounted_;
};

}  // namespace test_support
