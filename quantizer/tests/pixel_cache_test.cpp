#include <gtest/gtest.h>

#include <cstdint>

#include "quantizer/pixel_cache.h"

namespace quantizer {
namespace {

// The key that marks a free slot inside the table, stored beside it instead.
constexpr std::uint32_t kFreeSlotKey = 0x00FEFEFE;

TEST(PixelCacheTest, FirstValueStandsAndEveryKeyIsItsOwn) {
  for (const std::uint32_t first : {0x00000000u, kFreeSlotKey, 0xFFFFFFFFu, 0xFF102030u}) {
    PixelCache<std::uint16_t> cache;
    bool isNew = false;
    cache.TryEmplace(first, isNew) = 7;
    EXPECT_TRUE(isNew) << std::hex << first;
    EXPECT_EQ(cache.TryEmplace(first, isNew), 7) << std::hex << first;
    EXPECT_FALSE(isNew) << std::hex << first;
    EXPECT_EQ(cache.count(first ^ 1u), 0u) << std::hex << first;
    EXPECT_EQ(cache.Find(first ^ 1u), nullptr) << std::hex << first;
    cache[first ^ 1u] = 9;
    EXPECT_EQ(*cache.Find(first), 7) << std::hex << first;
    EXPECT_EQ(*cache.Find(first ^ 1u), 9) << std::hex << first;
    EXPECT_EQ(cache.size(), 2u) << std::hex << first;
  }
}

TEST(PixelCacheTest, KeepsEveryEntryWhetherReservedOrGrown) {
  // Neighbouring values, the free-slot key among them, in far more keys than the first slots.
  constexpr std::uint32_t kCount = 5000;
  const std::uint32_t start = kFreeSlotKey - kCount / 2;
  for (const std::size_t reserved : {std::size_t{0}, std::size_t{kCount}}) {
    PixelCache<std::uint32_t> cache;
    cache.Reserve(reserved);
    for (std::uint32_t i = 0; i < kCount; ++i) cache[start + i * 257u] = i;
    ASSERT_EQ(cache.size(), kCount) << reserved;
    for (std::uint32_t i = 0; i < kCount; ++i) {
      const std::uint32_t* value = cache.Find(start + i * 257u);
      ASSERT_NE(value, nullptr) << reserved << " " << i;
      EXPECT_EQ(*value, i) << reserved << " " << i;
    }
    EXPECT_EQ(cache.count(start + 1u), 0u) << reserved;
  }
}

TEST(PixelCacheTest, ClearForgetsEveryKey) {
  PixelCache<std::uint16_t> cache;
  cache.Reserve(10);
  cache[1] = 1;
  cache[kFreeSlotKey] = 2;
  cache.clear();
  EXPECT_TRUE(cache.empty());
  EXPECT_EQ(cache.count(1), 0u);
  EXPECT_EQ(cache.count(kFreeSlotKey), 0u);
  bool isNew = false;
  EXPECT_EQ(cache.TryEmplace(kFreeSlotKey, isNew), 0);  // a new key starts from zero
  EXPECT_TRUE(isNew);
  EXPECT_EQ(cache.size(), 1u);
}

}  // namespace
}  // namespace quantizer
