#include <malloc.h>

#include <string>
#include <vector>

#include "extractor/extractor.h"
#include "platform/errors.h"
#include "platform/interrupt_cleanup.h"

int main(int argc, char** argv) {
  // Each texture's rebuilt image is freed before the next one is made. A fixed threshold keeps
  // such large blocks in mappings of their own, handed back to the system when freed; glibc's
  // default raises the threshold after the first free, and later images then stay in the heap.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  platform::InstallInterruptCleanup();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return platform::RunProgram([&] { extractor::Main(args); });
}
