/*
 * Checks that ZeroedMemory gives zeroed, writable blocks, aligned to huge pages from that size up,
 * that a move passes on the same block, and that a failed allocation shows as a null data().
 */
#include "platform/large_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace platform {
namespace {

// 2 MiB, 2097152 bytes.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

TEST(ZeroedMemoryTest, EverySizeComesZeroedAndLargeBlocksOnHugePageBounds) {
  for (const std::size_t size :
       {std::size_t{1}, std::size_t{4096}, kHugePage - 1, kHugePage, 5 * kHugePage + 3}) {
    // Dirty memory first, so that a reused block would have to be cleared.
    void* dirty = std::malloc(size);
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xAB, size);
    std::free(dirty);

    ZeroedMemory block(size);
    ASSERT_NE(block.data(), nullptr) << size;
    EXPECT_TRUE(std::all_of(block.data(), block.data() + size, [](std::uint8_t b) {
      return b == 0;
    })) << size;
    // Smaller blocks carry no promise of alignment; the sizes include one byte less than a huge
    // page and exactly one.
    if (size >= kHugePage) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data()) % kHugePage, 0u) << size;
    }
    block.data()[size - 1] = 1;  // the whole size is writable
  }
}

TEST(ZeroedMemoryTest, MovingHandsTheBlockOver) {
  ZeroedMemory first(3 * kHugePage);
  std::uint8_t* data = first.data();
  ZeroedMemory second(std::move(first));
  EXPECT_EQ(second.data(), data);
  // The source must let go of the block, or both objects would free it.
  EXPECT_EQ(first.data(), nullptr);
  ZeroedMemory third(16);
  third = std::move(second);
  EXPECT_EQ(third.data(), data);
}

TEST(ZeroedMemoryTest, ImpossibleSizeGivesNoMemory) {
  // 2 to the power of 62 bytes exceed what a process can address.
  EXPECT_EQ(ZeroedMemory(std::size_t{1} << 62).data(), nullptr);
}

}  // namespace
}  // namespace platform
