#include "platform/large_memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <utility>

namespace platform {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// size bytes rounded up to whole huge pages, mapped on a huge-page bound, or nullptr.
void* MapAligned(std::size_t size) {
  // One huge page more than needed, so that an aligned run lies inside; the rest goes back.
  const std::size_t span = size + kHugePage;
  void* mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) ::munmap(mapped, aligned - start);
  const std::uintptr_t end = start + span;
  if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
  // Only advice: without huge pages the block stays in ordinary pages.
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

ZeroedMemory::ZeroedMemory(std::size_t size) {
  if (size < kHugePage) {
    data_ = static_cast<std::uint8_t*>(std::calloc(size, 1));
    return;
  }
  const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
  data_ = static_cast<std::uint8_t*>(MapAligned(rounded));
  if (data_ != nullptr) mapped_ = rounded;
}

ZeroedMemory::ZeroedMemory(ZeroedMemory&& other) noexcept
    : data_(other.data_), mapped_(other.mapped_) {
  other.data_ = nullptr;
  other.mapped_ = 0;
}

ZeroedMemory& ZeroedMemory::operator=(ZeroedMemory&& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(mapped_, other.mapped_);
  return *this;
}

ZeroedMemory::~ZeroedMemory() {
  if (mapped_ != 0)
    ::munmap(data_, mapped_);
  else
    std::free(data_);
}

}  // namespace platform
