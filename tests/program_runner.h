// Runs a built program as a child process, the way a user would from a shell, and captures
// what it prints.
#pragma once

#include <chrono>
#include <string>
#include <vector>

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
ProgramResult RunProgram(const std::vector<std::string>& command, const std::string& workingFolder,
                         std::chrono::seconds timeLimit = std::chrono::seconds(120));

}  // namespace zarvo_tests
