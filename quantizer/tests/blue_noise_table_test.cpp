/*
 * Pins the 64 by 64 noise table, stored row by row, from three sides: fixed entries at the start
 * of some rows, the exact count of each value, and its spectrum. The counts and the sum do not
 * depend on the order of the entries, so the spectrum test compares the table with shuffled copies
 * of itself, where only the order differs. LowFrequencyEnergy does the measuring for both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <random>
#include <vector>

#include "quantizer/blue_noise.h"

namespace {

using quantizer::BlueNoise::NoiseTable;

constexpr int kSize = 64;

struct RowStart {
  int row;
  std::array<int, 16> values;
};

TEST(BlueNoiseTableTest, RowsStartWithTheirFixedEntries) {
  const RowStart rowStarts[] = {
      {0, {-63, 119, 75, 49, -74, 21, -32, 7, -6, -66, -19, 78, -101, 89, 24, -25}},
      {1, {42, 12, -104, -1, -19, 127, -93, 82, -49, 65, 50, 13, 40, -117, -59, 2}},
      {63, {-89, -30, -120, -53, 95, 59, -123, 111, -86, 33, 119, -54, -33, -87, 105, -76}},
  };
  for (const RowStart& rowStart : rowStarts) {
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(NoiseTable[rowStart.row * kSize + x], rowStart.values[x])
          << "at x " << x << ", y " << rowStart.row;
    }
  }
}

// The counts fill the table exactly: 254 values * 16 + 32 = 4096 entries. Looking up a value that
// never occurred inserts it with count 0, as needed for -96.
TEST(BlueNoiseTableTest, HoldsEveryValueSixteenTimesButMinus96NeverAnd32TwiceAsOften) {
  std::map<int, int> counts;
  for (std::int8_t value : NoiseTable) ++counts[value];
  for (int value = -128; value <= 127; ++value) {
    const int expected = value == -96 ? 0 : value == 32 ? 32 : 16;
    EXPECT_EQ(counts[value], expected) << "count of " << value;
  }
}

// Follows from the counts: 16 of each value from -128 to 127 sum to -2048, dropping -96 adds 1536
// and the extra 32s add 512, giving 0. Above -88 lie 215 values * 16, plus 16 more for 32, so
// 3456.
TEST(BlueNoiseTableTest, SumsToZeroWith3456EntriesAboveMinus88) {
  int sum = 0;
  int aboveMinus88 = 0;
  for (std::int8_t value : NoiseTable) {
    sum += value;
    if (value > -88) ++aboveMinus88;
  }
  EXPECT_EQ(sum, 0);
  EXPECT_EQ(aboveMinus88, 3456);
}

// The sum of |F(u, v)|^2 of the table's 2-D discrete Fourier transform over the frequencies
// 0 < sqrt(u^2 + v^2) <= 8 on the torus.
double LowFrequencyEnergy(const std::vector<int>& table) {
  std::array<double, kSize> cosines;
  std::array<double, kSize> sines;
  for (int i = 0; i < kSize; ++i) {
    const double angle = 2.0 * std::numbers::pi * i / kSize;
    cosines[i] = std::cos(angle);
    sines[i] = std::sin(angle);
  }
  constexpr int kRadius = 8;
  double energy = 0.0;
  for (int v = -kRadius; v <= kRadius; ++v) {
    for (int u = -kRadius; u <= kRadius; ++u) {
      const int squared = u * u + v * v;
      // Frequency (0, 0) is the squared sum of the entries, which no shuffle changes, so it says
      // nothing about their order.
      if (squared == 0 || squared > kRadius * kRadius) continue;
      double real = 0.0;
      double imaginary = 0.0;
      for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
          // The wave repeats every 64 steps, so the mask picks the right table angle for negative
          // products too: -1 & 63 is 63.
          const int phase = (u * x + v * y) & (kSize - 1);
          real += table[y * kSize + x] * cosines[phase];
          imaginary -= table[y * kSize + x] * sines[phase];
        }
      }
      energy += real * real + imaginary * imaginary;
    }
  }
  return energy;
}

TEST(BlueNoiseTableTest, HasFarLessLowFrequencyEnergyThanShuffledCopies) {
  const std::vector<int> table(NoiseTable.begin(), NoiseTable.end());
  const double tableEnergy = LowFrequencyEnergy(table);

  // mt19937's output is fixed by the standard; the shuffle is written out so that the copies
  // are the same with every standard library.
  std::mt19937 random(20240611);
  for (int copy = 0; copy < 8; ++copy) {
    std::vector<int> shuffled = table;
    // Each place from the last down swaps with a random place up to and including itself. The
    // generator runs on between copies, so each copy continues the random sequence.
    for (int i = static_cast<int>(shuffled.size()) - 1; i > 0; --i) {
      std::swap(shuffled[i], shuffled[random() % static_cast<unsigned>(i + 1)]);
    }
    EXPECT_LT(tableEnergy, 0.5 * LowFrequencyEnergy(shuffled)) << "shuffled copy " << copy;
  }
}

}  // namespace
