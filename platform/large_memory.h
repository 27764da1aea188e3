// Memory for the large images that the programs walk out of address order (a curve through the
// quantizer's square image, texture columns). Blocks of 2 MiB and more are aligned to 2 MiB and
// offered to the kernel for transparent huge pages, so that one TLB entry covers 2 MiB instead of
// 4 KiB; where the system has none, they are ordinary memory.
#pragma once

#include <cstddef>

namespace platform {

// size zero bytes, to be given back with std::free; nullptr when memory is not available.
void* AllocateZeroed(std::size_t size);

}  // namespace platform
