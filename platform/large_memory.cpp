#include "platform/large_memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void* AllocateZeroed(std::size_t size) {
  if (size < kHugePage) return std::calloc(size, 1);
  const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
  void* block = std::aligned_alloc(kHugePage, rounded);
  if (block == nullptr) return nullptr;
  // Only advice: without huge pages the block stays in ordinary pages.
  ::madvise(block, rounded, MADV_HUGEPAGE);
  // The block may come from memory freed before, so it is cleared whatever the kernel gave.
  std::memset(block, 0, size);
  return block;
}

}  // namespace platform
