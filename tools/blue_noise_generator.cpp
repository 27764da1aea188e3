// Makes the colour quantizer's 64 x 64 blue-noise table by the void-and-cluster method on
// the torus and writes it as C++ source. The run is fully deterministic: an own PRNG with a
// fixed seed, integer energies (so sums and ties are exact everywhere) and one thread.
//
// A few entries of the table are fixed in advance. Each fixed entry is given the rank that
// its value holds among all the table's values, and the ranking takes it as a dot at exactly
// that rank, so the free entries form blue noise around it; the free entries then take the
// remaining values in rank order.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/replacing_file_writer.h"

namespace {

constexpr int kSize = 64;
constexpr int kCells = kSize * kSize;
constexpr double kSigma = 1.5;
// About a tenth of the cells start as dots of the initial pattern.
constexpr int kInitialDots = kCells / 10;
// The relaxation of the initial pattern ends well before this in practice; the bound only
// guarantees that the tool ends.
constexpr int kMaxRelaxationSwaps = 100000;
constexpr std::uint64_t kSeed = 0xB1E0'5EED'0064'0064ULL;
// Kernel values are stored as integers in units of 2^-40.
constexpr double kFixedPointScale = 1099511627776.0;

struct FixedRowStart {
  int row;
  std::array<int, 16> values;
};

// The table's first 16 entries of rows 0, 1 and 63 are fixed.
constexpr std::array<FixedRowStart, 3> kFixedRowStarts = {{
    {0, {-63, 119, 75, 49, -74, 21, -32, 7, -6, -66, -19, 78, -101, 89, 24, -25}},
    {1, {42, 12, -104, -1, -19, 127, -93, 82, -49, 65, 50, 13, 40, -117, -59, 2}},
    {63, {-89, -30, -120, -53, 95, 59, -123, 111, -86, 33, 119, -54, -33, -87, 105, -76}},
}};

struct FixedEntry {
  int cell;
  int value;
};

// The table's values, ascending: every value from -128 to 127 sixteen times, except -96,
// which never occurs, and 32, which occurs 32 times; their sum is 0.
std::vector<int> AllValuesAscending() {
  std::vector<int> values;
  values.reserve(kCells);
  for (int value = -128; value <= 127; ++value) {
    const int count = value == -96 ? 0 : value == 32 ? 32 : 16;
    values.insert(values.end(), count, value);
  }
  return values;
}

class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // A uniform cell index: the top 12 bits.
  int NextCell() { return static_cast<int>(Next() >> 52); }

 private:
  std::uint64_t state_;
};

// A set of dots on the 64 x 64 torus with, for every cell, the sum of a Gaussian of the
// torus distance to each dot.
class EnergyField {
 public:
  EnergyField() : kernel_(kCells), energy_(kCells, 0), isDot_(kCells, false) {
    for (int dy = 0; dy < kSize; ++dy) {
      for (int dx = 0; dx < kSize; ++dx) {
        const int wrappedX = std::min(dx, kSize - dx);
        const int wrappedY = std::min(dy, kSize - dy);
        const double squared = wrappedX * wrappedX + wrappedY * wrappedY;
        kernel_[dy * kSize + dx] = static_cast<std::int64_t>(
            std::nearbyint(std::exp(-squared / (2.0 * kSigma * kSigma)) * kFixedPointScale));
      }
    }
  }

  void Add(int cell) {
    isDot_[cell] = true;
    Spread(cell, 1);
  }

  void Remove(int cell) {
    isDot_[cell] = false;
    Spread(cell, -1);
  }

  bool IsDot(int cell) const { return isDot_[cell]; }
  std::int64_t Energy(int cell) const { return energy_[cell]; }

 private:
  void Spread(int cell, int sign) {
    const int cellX = cell % kSize;
    const int cellY = cell / kSize;
    for (int y = 0; y < kSize; ++y) {
      const int rowOffset = ((y - cellY) & (kSize - 1)) * kSize;
      for (int x = 0; x < kSize; ++x) {
        energy_[y * kSize + x] += sign * kernel_[rowOffset + ((x - cellX) & (kSize - 1))];
      }
    }
  }

  std::vector<std::int64_t> kernel_;  // by offset dy * 64 + dx, both taken mod 64
  std::vector<std::int64_t> energy_;
  std::vector<bool> isDot_;
};

// The free dot with the highest energy; the first such cell on a tie.
int TightestCluster(const EnergyField& field, const std::vector<bool>& isFixed) {
  int best = -1;
  for (int cell = 0; cell < kCells; ++cell) {
    if (field.IsDot(cell) && !isFixed[cell] &&
        (best < 0 || field.Energy(cell) > field.Energy(best))) {
      best = cell;
    }
  }
  return best;
}

// The free empty cell with the lowest energy; the first such cell on a tie.
int LargestVoid(const EnergyField& field, const std::vector<bool>& isFixed) {
  int best = -1;
  for (int cell = 0; cell < kCells; ++cell) {
    if (!field.IsDot(cell) && !isFixed[cell] &&
        (best < 0 || field.Energy(cell) < field.Energy(best))) {
      best = cell;
    }
  }
  return best;
}

// Gives every fixed entry a rank within the run of its value in the ascending list of all
// values (spread evenly over the run when a value is fixed in several cells). Returns the
// fixed cell at each rank, or -1 where the rank is free.
std::vector<int> FixedCellAtRank(const std::vector<FixedEntry>& fixedEntries,
                                 const std::vector<int>& allValues) {
  std::vector<int> cellAtRank(kCells, -1);
  for (int value = -128; value <= 127; ++value) {
    std::vector<int> cells;
    for (const FixedEntry& entry : fixedEntries) {
      if (entry.value == value) cells.push_back(entry.cell);
    }
    if (cells.empty()) continue;
    const auto run = std::equal_range(allValues.begin(), allValues.end(), value);
    const int runStart = static_cast<int>(run.first - allValues.begin());
    const int runLength = static_cast<int>(run.second - run.first);
    if (static_cast<int>(cells.size()) > runLength) {
      throw platform::ArgumentException("The fixed entries hold the value " +
                                        std::to_string(value) + " more often than the table.");
    }
    const int count = static_cast<int>(cells.size());
    for (int i = 0; i < count; ++i) {
      cellAtRank[runStart + (2 * i + 1) * runLength / (2 * count)] = cells[i];
    }
  }
  return cellAtRank;
}

// Void-and-cluster: the rank of every cell, 0 to 4095, such that the cells of every rank
// below any threshold are spread as blue noise. Fixed cells get the ranks fixedCellAtRank
// gives them.
std::vector<int> RankCells(const std::vector<int>& fixedCellAtRank) {
  std::vector<bool> isFixed(kCells, false);
  for (int cell : fixedCellAtRank) {
    if (cell >= 0) isFixed[cell] = true;
  }

  // The initial pattern: the fixed cells ranked below kInitialDots, and random free cells.
  EnergyField initial;
  int dots = 0;
  for (int rank = 0; rank < kInitialDots; ++rank) {
    if (fixedCellAtRank[rank] >= 0) {
      initial.Add(fixedCellAtRank[rank]);
      ++dots;
    }
  }
  SplitMix64 random(kSeed);
  while (dots < kInitialDots) {
    const int cell = random.NextCell();
    if (!initial.IsDot(cell) && !isFixed[cell]) {
      initial.Add(cell);
      ++dots;
    }
  }
  // Relaxation: move the tightest cluster into the largest void until it would stay put.
  for (int swap = 0; swap < kMaxRelaxationSwaps; ++swap) {
    const int cluster = TightestCluster(initial, isFixed);
    initial.Remove(cluster);
    const int emptiest = LargestVoid(initial, isFixed);
    initial.Add(emptiest);
    if (emptiest == cluster) break;
  }

  std::vector<int> rankOfCell(kCells, -1);
  // Ranks below the initial count: take dots away, the tightest cluster first.
  EnergyField shrinking = initial;
  for (int rank = kInitialDots - 1; rank >= 0; --rank) {
    const int cell =
        fixedCellAtRank[rank] >= 0 ? fixedCellAtRank[rank] : TightestCluster(shrinking, isFixed);
    shrinking.Remove(cell);
    rankOfCell[cell] = rank;
  }
  // The other ranks: fill the largest void each time. In a Gaussian field the energies of
  // dots and of empty cells add up to the same total in every cell, so this also takes the
  // tightest cluster of empty cells once dots are the majority.
  EnergyField growing = initial;
  for (int rank = kInitialDots; rank < kCells; ++rank) {
    const int cell =
        fixedCellAtRank[rank] >= 0 ? fixedCellAtRank[rank] : LargestVoid(growing, isFixed);
    growing.Add(cell);
    rankOfCell[cell] = rank;
  }
  return rankOfCell;
}

std::vector<int> MakeTable() {
  std::vector<FixedEntry> fixedEntries;
  for (const FixedRowStart& rowStart : kFixedRowStarts) {
    for (int x = 0; x < static_cast<int>(rowStart.values.size()); ++x) {
      fixedEntries.push_back({rowStart.row * kSize + x, rowStart.values[x]});
    }
  }
  const std::vector<int> allValues = AllValuesAscending();
  const std::vector<int> fixedCellAtRank = FixedCellAtRank(fixedEntries, allValues);
  const std::vector<int> rankOfCell = RankCells(fixedCellAtRank);

  std::vector<int> freeValues = allValues;  // stays ascending as values are taken out
  for (const FixedEntry& entry : fixedEntries) {
    freeValues.erase(std::lower_bound(freeValues.begin(), freeValues.end(), entry.value));
  }
  std::vector<int> cellAtRank(kCells);
  for (int cell = 0; cell < kCells; ++cell) cellAtRank[rankOfCell[cell]] = cell;

  std::vector<int> table(kCells);
  for (const FixedEntry& entry : fixedEntries) table[entry.cell] = entry.value;
  auto nextFreeValue = freeValues.begin();
  for (int rank = 0; rank < kCells; ++rank) {
    if (fixedCellAtRank[rank] < 0) table[cellAtRank[rank]] = *nextFreeValue++;
  }
  return table;
}

std::string TableSource(const std::vector<int>& table) {
  std::ostringstream source;
  source << "// Generated by tools/blue_noise_generator.cpp; to make it anew run\n"
            "//   blue_noise_generator quantizer/blue_noise_table.cpp\n"
            "#include \"quantizer/blue_noise.h\"\n\n"
            "namespace quantizer::BlueNoise {\n\n"
            "// Sixteen entries a line, in columns.\n"
            "// clang-format off\n"
            "const std::array<std::int8_t, 4096> NoiseTable = {\n";
  for (int y = 0; y < kSize; ++y) {
    source << "    // y = " << y << "\n";
    for (int x = 0; x < kSize; ++x) {
      const std::string value = std::to_string(table[y * kSize + x]) + ",";
      source << (x % 16 == 0 ? "    " : " ") << std::string(5 - value.size(), ' ') << value;
      if (x % 16 == 15) source << "\n";
    }
  }
  source << "};\n// clang-format on\n\n}  // namespace quantizer::BlueNoise\n";
  return source.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: blue_noise_generator <output file, e.g. quantizer/blue_noise_table.cpp>\n";
    return 2;
  }
  return platform::RunProgram([&] {
    const std::string source = TableSource(MakeTable());
    platform::ReplacingFileWriter writer(argv[1]);
    writer.Write(source.data(), source.size());
    writer.Commit();
    std::cout << "Wrote " << writer.Path() << "\n";
  });
}
