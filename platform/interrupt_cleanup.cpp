#include "platform/interrupt_cleanup.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace platform {
namespace {

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kNameCapacity = 64;

// Preallocated, so that the handler needs no allocation: a place is taken when its folder is
// set, which happens after its name is written.
struct TemporaryPlace {
  std::atomic<int> folder{-1};
  char name[kNameCapacity];
};
TemporaryPlace places[16];
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the places");

sigset_t CleanedSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kCleanedSignals) sigaddset(&set, signal);
  return set;
}

// Only async-signal-safe calls: unlinkat, sigaction and raise. The signal stays blocked
// until the handler returns, and then ends the program with its default action.
extern "C" void RemoveTemporariesAndEnd(int signal) {
  for (TemporaryPlace& place : places) {
    const int folder = place.folder.load();
    if (folder >= 0) ::unlinkat(folder, place.name, 0);
  }
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  ::sigaction(signal, &defaultAction, nullptr);
  ::raise(signal);
}

}  // namespace

void InstallInterruptCleanup() {
  ::signal(SIGXFSZ, SIG_IGN);
  struct sigaction cleanup {};
  cleanup.sa_handler = RemoveTemporariesAndEnd;
  cleanup.sa_mask = CleanedSignals();  // one handler at a time
  for (const int signal : kCleanedSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
        !(current.sa_flags & SA_SIGINFO))
      ::sigaction(signal, &cleanup, nullptr);
  }
}

InterruptBlock::InterruptBlock() {
  const sigset_t set = CleanedSignals();
  ::sigprocmask(SIG_BLOCK, &set, &saved_);
}

InterruptBlock::~InterruptBlock() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

int RegisterTemporary(int folderDescriptor, const char* name) {
  if (std::strlen(name) >= kNameCapacity) return -1;
  for (int i = 0; i < static_cast<int>(std::size(places)); ++i) {
    if (places[i].folder.load() >= 0) continue;
    std::strcpy(places[i].name, name);
    places[i].folder.store(folderDescriptor);
    return i;
  }
  return -1;
}

void ReleaseTemporary(int handle) {
  if (handle >= 0) places[handle].folder.store(-1);
}

}  // namespace platform
