// Runs part of a test in a forked child: for what may end a process (a signal, a limit) or
// needs another user's rights.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "test-support/identity.h"

namespace test_support {

// Runs body in a child, as the identity when one is given, and gives the child's exit
// status: body's result, 128 + the signal that ended it, 125 when the identity could not be
// taken or -1 when no child could be started. Nothing may unwind out of body into the test
// framework's frames of the copy: an escaping exception ends the child with 126.
inline int RunInChild(const std::function<int()>& body,
                      const std::optional<Identity>& identity = std::nullopt) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (identity && !BecomeIdentity(*identity)) ::_exit(125);
    int status = 126;
    try {
      status = body();
    } catch (...) {
    }
    ::_exit(status);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace test_support
