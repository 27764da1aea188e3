// Runs a built program as a child process, the way a user would from a shell, and captures
// what it prints.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "test-support/identity.h"

namespace zarvo_tests {

struct ProgramResult {
  // The exit status; 128 + the signal number when a signal ended the program.
  int exitStatus = -1;
  std::string standardOutput;
  std::string standardError;
  // The program was still running after the time limit and was killed.
  bool timedOut = false;
};

// Runs command[0] with the arguments command[1...] in the working folder, with no input.
// Gives up on a program that runs longer than the limit, so that a hang fails a test
// instead of stalling the suite.
// With an identity, the program runs as that user (the test must run as root).
ProgramResult RunProgram(const std::vector<std::string>& command, const std::string& workingFolder,
                         std::chrono::seconds timeLimit = std::chrono::seconds(120),
                         const std::optional<test_support::Identity>& identity = std::nullopt);

// Starts the program with no input and its output discarded, with SIGINT, SIGTERM and SIGHUP at
// their default actions, and gives its process id: for tests that signal a program while it
// runs. WaitForExit waits for it to end and gives its exit status as ProgramResult has it.
pid_t StartProgram(const std::vector<std::string>& command, const std::string& workingFolder);
int WaitForExit(pid_t program);

}  // namespace zarvo_tests
