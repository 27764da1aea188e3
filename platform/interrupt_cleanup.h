// Temporary files that must not outlive an interrupted run. While an output file is being
// written, its temporary is registered here; SIGINT, SIGTERM or SIGHUP then removes every
// registered temporary before the signal ends the program as it would have, with the same
// status. A SIGKILL cannot be caught: it leaves the temporary behind.
#pragma once

#include <signal.h>

namespace platform {

// Lets SIGINT, SIGTERM and SIGHUP remove the registered temporaries, each of them only while
// its action is the default one (a signal the caller ignores stays ignored), and ignores
// SIGXFSZ, so that a write beyond the file-size limit fails as on a full disk instead of
// ending the program unreported. The programs call it first, so that this holds for standard
// output too; the output writer calls it again for every file, which costs little.
void InstallInterruptCleanup();

// Blocks SIGINT, SIGTERM and SIGHUP while it lives, so that a temporary's creation and its
// registration, or its rename and its release, happen as one step for the handler.
class InterruptBlock {
 public:
  InterruptBlock();
  InterruptBlock(const InterruptBlock&) = delete;
  InterruptBlock& operator=(const InterruptBlock&) = delete;
  ~InterruptBlock();

 private:
  sigset_t saved_;
};

// Registers the temporary file `name` of the folder open as folderDescriptor, which must
// stay open until the temporary is released. Gives the handle to release it with, or -1 when
// all places are taken (the temporary is then left unguarded). name must be shorter than 64
// bytes.
int RegisterTemporary(int folderDescriptor, const char* name);

// Forgets a registered temporary; the handler no longer removes it. -1 is ignored.
void ReleaseTemporary(int handle);

}  // namespace platform
