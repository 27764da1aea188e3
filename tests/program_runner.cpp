/*
 * Runs programs as child processes for the tests. RunProgram forks a child that ties its output to
 * two pipes and executes the command, while the parent drains both pipes until they close or the
 * time is up, kills a late child and collects its exit status. StartProgram uses the same child
 * code but discards the output and returns at once; its caller passes the process id to
 * WaitForExit, which also reaps the child.
 */
#include "tests/program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zarvo_tests {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A pipe whose ends are closed with the object; both are closed in a started program.
struct Pipe {
  int ends[2] = {-1, -1};
  Pipe() {
    // The copies that dup2 makes in the child do not inherit the close-on-exec flag, so the
    // program keeps just its standard streams.
    if (::pipe2(ends, O_CLOEXEC) != 0) Fail("pipe");
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() { CloseEnd(0); }
  void CloseWrite() { CloseEnd(1); }

 private:
  void CloseEnd(int i) {
    if (ends[i] >= 0) ::close(ends[i]);
    // Marks the end as closed, so the destructor does not close a number that may have been reused
    // since.
    ends[i] = -1;
  }
};

// In the child after fork: only async-signal-safe calls until exec.
[[noreturn]] void StartInChild(char* const argv[], const char* folder, int out, int err,
                               const test_support::Identity* identity) {
  // The identity changes first, so the folder and the program are reached with its rights. Exit
  // statuses 125, 126 and 127 tell which step failed.
  if (identity && !test_support::BecomeIdentity(*identity)) ::_exit(125);
  const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
      ::dup2(err, STDERR_FILENO) < 0 || ::chdir(folder) != 0)
    ::_exit(126);
  ::execv(argv[0], argv);
  ::_exit(127);
}

// Reads both pipes until the program closes them or the time runs out.
bool Collect(Pipe& out, Pipe& err, ProgramResult& result,
             std::chrono::steady_clock::time_point deadline) {
  pollfd fds[2] = {{out.ends[0], POLLIN, 0}, {err.ends[0], POLLIN, 0}};
  std::string* texts[2] = {&result.standardOutput, &result.standardError};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The time left is cut to whole milliseconds, so less than one counts as expired.
    if (left.count() <= 0) return false;
    const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) Fail("poll");
    for (int i = 0; i < 2; ++i) {
      // A closed pipe also sets revents; the read then returns 0 and ends that stream.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        fds[i].fd = -1;  // poll skips negative descriptors
        --open;
      } else {
        texts[i]->append(chunk, static_cast<std::size_t>(got));
      }
    }
  }
  return true;
}

std::vector<char*> ArgumentVector(const std::vector<std::string>& command) {
  if (command.empty()) throw std::invalid_argument("no program to run");
  std::vector<char*> argv;
  // The pointers borrow from command, which must outlive the result. The vector is built before
  // the fork because allocating is not allowed in the child.
  for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& command, const std::string& workingFolder,
                         std::chrono::seconds timeLimit,
                         const std::optional<test_support::Identity>& identity) {
  std::vector<char*> argv = ArgumentVector(command);
  Pipe out;
  Pipe err;
  const pid_t child = ::fork();
  if (child < 0) Fail("fork");
  if (child == 0)
    StartInChild(argv.data(), workingFolder.c_str(), out.ends[1], err.ends[1],
                 identity ? &*identity : nullptr);
  // While the parent held a write end, the pipes would never report their end and each run would
  // last until its time limit.
  out.CloseWrite();
  err.CloseWrite();

  ProgramResult result;
  result.timedOut = !Collect(out, err, result, std::chrono::steady_clock::now() + timeLimit);
  if (result.timedOut) ::kill(child, SIGKILL);

  result.exitStatus = WaitForExit(child);
  return result;
}

pid_t StartProgram(const std::vector<std::string>& command, const std::string& workingFolder) {
  std::vector<char*> argv = ArgumentVector(command);
  const int discard = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (discard < 0) Fail("open /dev/null");
  const pid_t child = ::fork();
  if (child == 0) {
    // An ignored signal stays ignored across exec, so the defaults are restored to let these
    // signals stop the program.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
    StartInChild(argv.data(), workingFolder.c_str(), discard, discard, nullptr);
  }
  ::close(discard);
  if (child < 0) Fail("fork");
  return child;
}

int WaitForExit(pid_t program) {
  int status = 0;
  while (::waitpid(program, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }
  // A program ended by a signal gives 128 plus its number, so one killed at the time limit gives
  // 128 + 9 = 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace zarvo_tests
