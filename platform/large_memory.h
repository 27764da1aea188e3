// Zeroed memory for images. Blocks of 2 MiB and more are mapped on 2 MiB bounds straight from the
// kernel, which hands them out zeroed, and offered for transparent huge pages: the programs walk
// such images out of address order (a curve through the quantizer's square image, texture
// columns), and one TLB entry then covers 2 MiB instead of 4 KiB. Where the system has no huge
// pages they are ordinary memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class ZeroedMemory {
 public:
  // size zero bytes; data() is nullptr when memory is not available.
  explicit ZeroedMemory(std::size_t size);
  ZeroedMemory(ZeroedMemory&& other) noexcept;
  ZeroedMemory& operator=(ZeroedMemory&& other) noexcept;
  ZeroedMemory(const ZeroedMemory&) = delete;
  ~ZeroedMemory();

  std::uint8_t* data() const { return data_; }

 private:
  std::uint8_t* data_ = nullptr;
  // The bytes mapped for a large block; 0 for a block from the heap.
  std::size_t mapped_ = 0;
};

}  // namespace platform
