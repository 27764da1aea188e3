// Writing as on a full disk, for the tests of what a failed write leaves behind.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <string>

#include "platform/errors.h"
#include "test-support/child_process.h"

namespace platform {

// Runs write in a forked child in which no file may grow beyond limitBytes: a write past the
// limit fails with EFBIG, as on a full disk, instead of killing the child. Returns 0 when write
// failed with a file error that names path, 1 when it succeeded, 2 when its file error does not
// name path, 99 for any other error and -1 when the child could not be run or was killed.
inline int WriteOnFullDisk(rlim_t limitBytes, const std::string& path,
                           const std::function<void()>& write) {
  const int status = test_support::RunInChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{limitBytes, limitBytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      write();
      return 1;
    } catch (const IOException& error) {
      return error.Message().find(path) != std::string::npos ? 0 : 2;
    } catch (...) {
      return 99;
    }
  });
  return status > 99 ? -1 : status;
}

}  // namespace platform
