/*
 * Stores keys in PixelCache and reads them back, to pin exact matching of 32-bit keys, growth and
 * clearing. One test uses few keys chosen to collide; another compares a large load with a
 * std::map that serves as the reference. Values are numbered from 1, so a slot left at 0 can't
 * pass as a stored value.
 */
#include "quantizer/pixel_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

namespace quantizer {
namespace {

TEST(PixelCacheTest, EveryKeyIsItsOwnAndAStoreReplaces) {
  // Keys that share a segment (same high nibbles), that share the key within a segment (same low
  // nibbles), and the extremes.
  const std::uint32_t keys[] = {0x00000000u, 0xFFFFFFFFu, 0x12345678u, 0x12345679u,
                                0x12345668u, 0x02345678u, 0x87654321u};
  PixelCache<std::uint32_t> cache;
  EXPECT_EQ(cache.Find(0), nullptr);
  for (std::uint32_t i = 0; i < std::size(keys); ++i) cache.Store(keys[i], i + 1);
  // This key already holds 3, so the second store must overwrite it and leave the size at 7.
  cache.Store(0x12345678u, 100);
  EXPECT_EQ(cache.size(), std::size(keys));
  for (std::uint32_t i = 0; i < std::size(keys); ++i) {
    const std::uint32_t* value = cache.Find(keys[i]);
    ASSERT_NE(value, nullptr) << std::hex << keys[i];
    EXPECT_EQ(*value, keys[i] == 0x12345678u ? 100 : i + 1) << std::hex << keys[i];
  }
  // Differs from a stored key in its top nibble alone, the next in its lowest.
  EXPECT_EQ(cache.Find(0x22345678u), nullptr);
  EXPECT_EQ(cache.Find(0x1234567Au), nullptr);
}

TEST(PixelCacheTest, GrowthKeepsEveryEntry) {
  // All 65536 keys of one segment, then neighbouring values spread over many segments.
  PixelCache<std::uint32_t> cache;
  std::map<std::uint32_t, std::uint32_t> expected;
  for (std::uint32_t low = 0; low < 65536; ++low) {
    // Spreads the four nibbles of low over the low nibbles of the four bytes: low 0x1234 gives
    // 0xA1B2C3D4.
    const std::uint32_t key =
        0xA0B0C0D0u | (low >> 12) << 24 | (low >> 8 & 15) << 16 | (low >> 4 & 15) << 8 | (low & 15);
    expected[key] = low + 1;
  }
  for (std::uint32_t i = 0; i < 50000; ++i) expected[0xFF000000u + i * 97u] = i + 1;
  for (const auto& [key, value] : expected) cache.Store(key, value);
  ASSERT_EQ(cache.size(), expected.size());
  for (const auto& [key, value] : expected) {
    const std::uint32_t* found = cache.Find(key);
    ASSERT_NE(found, nullptr) << std::hex << key;
    EXPECT_EQ(*found, value) << std::hex << key;
  }
  EXPECT_EQ(cache.Find(0xA0B0C0E0u), nullptr);

  std::map<std::uint32_t, std::uint32_t> visited;
  cache.ForEach([&](std::uint32_t key, std::uint32_t value) {
    // The emplace fails on a key visited twice; the comparison below catches lost, invented or
    // altered entries.
    EXPECT_TRUE(visited.emplace(key, value).second) << std::hex << key;
  });
  EXPECT_EQ(visited, expected);
}

TEST(PixelCacheTest, ClearForgetsEveryKey) {
  PixelCache<std::uint16_t> cache;
  cache.Store(1, 1);
  cache.Store(0xFFFFFFFFu, 2);
  cache.clear();
  EXPECT_TRUE(cache.empty());
  EXPECT_EQ(cache.Find(1), nullptr);
  EXPECT_EQ(cache.Find(0xFFFFFFFFu), nullptr);
  cache.Store(1, 3);
  EXPECT_EQ(*cache.Find(1), 3);
  EXPECT_EQ(cache.size(), 1u);
}

}  // namespace
}  // namespace quantizer
