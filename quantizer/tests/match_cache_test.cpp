/*
 * Stores answers under pixel values and reads them back. One pixel value can hold two kinds of
 * answer, a candidate record and a nearest index, and the tests check that each is found, missing
 * and counted independently of the other. They also check that an index too large for a byte
 * leaves earlier answers intact.
 */
#include "quantizer/match_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace quantizer {
namespace {

using Candidates = MatchCache::Candidates;

TEST(MatchCacheTest, AnswersOfAllZeroValuesAreKept) {
  // A slot is free by its flags, not by a key or a value: zero indices of any pixel count.
  MatchCache cache;
  cache.StoreNearest(0x00000000u, 0);
  cache.StoreCandidates(0xFFFFFFFFu, {0, 0, false, false});
  EXPECT_EQ(cache.Find(0x00000000u).nearest(), std::optional<std::uint16_t>(0));
  EXPECT_FALSE(cache.Find(0x00000000u).candidates());
  EXPECT_EQ(cache.Find(0xFFFFFFFFu).candidates(), (Candidates{0, 0, false, false}));
  EXPECT_FALSE(cache.Find(0xFFFFFFFFu).nearest());
  EXPECT_FALSE(cache.Find(0x00000001u).nearest());
  EXPECT_FALSE(cache.Find(0x00000001u).candidates());
}

TEST(MatchCacheTest, CandidatesAndNearestShareAValueWithoutErasingEachOther) {
  MatchCache cache;
  cache.StoreCandidates(0xFF102030u, {7, 3, true, false});
  cache.StoreNearest(0xFF102030u, 9);
  const MatchCache::Answers answers = cache.Find(0xFF102030u);
  EXPECT_EQ(answers.candidates(), (Candidates{7, 3, true, false}));
  EXPECT_EQ(answers.nearest(), std::optional<std::uint16_t>(9));
  // Each count covers its own kind, so one pixel value with both answers adds one to each.
  EXPECT_EQ(cache.RecordCount(), 1u);
  EXPECT_EQ(cache.NearestCount(), 1u);
}

TEST(MatchCacheTest, AnIndexAbove255KeepsEveryEarlierAnswer) {
  constexpr std::uint32_t kCount = 20000;
  // The largest offset, 19999 * 131 = 2619869, stays within 24 bits, so the values are distinct,
  // keep alpha 255 and never meet the 0x808080 ones below.
  const auto pixel = [](std::uint32_t i) { return 0xFF000000u + i * 131u; };
  MatchCache cache;
  std::size_t records = 0;
  for (std::uint32_t i = 0; i < kCount; ++i) {
    const auto index = static_cast<std::uint16_t>(i % 256);
    records += i % 3 != 0;
    // The remainder of i by 3 picks what is stored: 0 only the nearest index, 1 only the
    // candidates, 2 both.
    if (i % 3 != 0) cache.StoreCandidates(pixel(i), {index, 255, i % 2 == 0, true});
    if (i % 3 != 1) cache.StoreNearest(pixel(i), index);
  }
  // The first index that a byte cannot hold; cut to eight bits, 300 would come back as 44.
  cache.StoreNearest(0x80808080u, 300);
  cache.StoreCandidates(0x80808081u, {65535, 256, true, true});
  for (std::uint32_t i = 0; i < kCount; ++i) {
    const auto index = static_cast<std::uint16_t>(i % 256);
    const MatchCache::Answers answers = cache.Find(pixel(i));
    if (i % 3 != 0)
      EXPECT_EQ(answers.candidates(), (Candidates{index, 255, i % 2 == 0, true})) << i;
    else
      EXPECT_FALSE(answers.candidates()) << i;
    if (i % 3 != 1)
      EXPECT_EQ(answers.nearest(), std::optional<std::uint16_t>(index)) << i;
    else
      EXPECT_FALSE(answers.nearest()) << i;
  }
  EXPECT_EQ(cache.Find(0x80808080u).nearest(), std::optional<std::uint16_t>(300));
  EXPECT_EQ(cache.Find(0x80808081u).candidates(), (Candidates{65535, 256, true, true}));
  // The nearest index stored under 0x80808080 is not a record, so only the wide candidates add
  // one: 13333 + 1.
  EXPECT_EQ(cache.RecordCount(), records + 1);

  // Clear forgets the wide answers and starts over.
  cache.Clear();
  EXPECT_FALSE(cache.Find(0x80808080u).nearest());
  EXPECT_EQ(cache.RecordCount(), 0u);
  cache.StoreNearest(0x80808080u, 5);
  EXPECT_EQ(cache.Find(0x80808080u).nearest(), std::optional<std::uint16_t>(5));
}

}  // namespace
}  // namespace quantizer
