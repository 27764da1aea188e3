// Writing as on a full disk, for the tests of what a failed write leaves behind.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

#include "platform/errors.h"

namespace platform {

// Runs write in a forked child in which no file may grow beyond limitBytes: a write past the
// limit fails with EFBIG, as on a full disk, instead of killing the child. Returns 0 when write
// failed with a file error that names path, 1 when it succeeded, 2 when its file error does not
// name path, 99 for any other error and -1 when the child could not be run or was killed.
inline int WriteOnFullDisk(rlim_t limitBytes, const std::string& path, const std::function<void()>& write) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{limitBytes, limitBytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    int status = 99;
    try {
      write();
      status = 1;
    } catch (const IOException& error) {
      status = error.Message().find(path) != std::string::npos ? 0 : 2;
    } catch (...) {
    }
    ::_exit(status);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace platform
