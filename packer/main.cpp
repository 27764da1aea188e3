/*
 * Passes the arguments after the program name to the packer through RunProgram.
 */
#include <string>
#include <vector>

#include "packer/packer.h"
#include "platform/errors.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return platform::RunProgram([&] { packer::Main(args); });
}
