/*
 * Installs the interrupt cleanup before the packer starts, then runs it on the arguments after the
 * program name.
 */
#include <string>
#include <vector>

#include "packer/packer.h"
#include "platform/errors.h"
#include "platform/interrupt_cleanup.h"

int main(int argc, char** argv) {
  platform::InstallInterruptCleanup();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return platform::RunProgram([&] { packer::Main(args); });
}
