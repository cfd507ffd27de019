// Deck reading: decks of nodes and hexahedra (the largest about 624,000
// lines, 31 MB) merged into the input-line store and read into the keyword
// store, and a deep chain of include files. The decks are written into a
// temporary folder when the benchmark starts.
//
// Targets: the large deck in 0.5 s on one core with at most 3x the deck's
// size in memory; a 6,000-deep include chain in under 1 s. The decks run from
// the smallest up, so that the growth of the peak resident memory over each
// run is that run's own.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "clocks.h"
#include "database.h"
#include "deck_reader.h"
#include "deck_reader_entry.h"
#include "file_names.h"
#include "globals.h"
#include "input_lines.h"
#include "keyword_directory.h"
#include "keyword_positions.h"
#include "messages.h"
#include "units.h"
#include "units_system.h"
#include "reader_start.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Grid of a deck: (a+1)(b+1)(c+1) nodes and abc hexahedra, c = a + 1; the
// large deck has a = 67.
constexpr int kLargeCells = 67;
constexpr int kChainDepth = 6000;

const fs::path& folder() {
  static const ScratchFolder f("kestrom_read_bench");
  return f.path();
}

// The deck of a x a x (a + 1) cells, in free format (comma-separated) or in
// fixed columns (8-column integers, 16-column reals); returns its size in bytes.
uintmax_t write_deck(const fs::path& path, int a, bool fixed, int64_t& lines) {
  const int cells_x = a, cells_y = a, cells_z = a + 1;
  std::FILE* f = std::fopen(path.c_str(), "w");
  lines = 0;
  std::fprintf(f, "*KEYWORD\n*NODE\n");
  lines += 2;
  const int nx = cells_x + 1, ny = cells_y + 1, nz = cells_z + 1;
  auto node = [&](int i, int j, int k) { return 1 + i + nx * (j + ny * k); };
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i, ++lines)
        std::fprintf(f, fixed ? "%8d%16.6f%16.6f%16.6f\n" : "%d, %.6f, %.6f, %.6f\n",
                     node(i, j, k), 0.0125 * i, 0.0125 * j, 0.0125 * k);
  std::fprintf(f, "*ELEMENT_SOLID\n");
  ++lines;
  int id = 0;
  for (int k = 0; k < cells_z; ++k)
    for (int j = 0; j < cells_y; ++j)
      for (int i = 0; i < cells_x; ++i, ++lines)
        std::fprintf(f, fixed ? "%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d\n" : "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\n",
                     ++id, 1, node(i, j, k), node(i + 1, j, k),
                     node(i + 1, j + 1, k), node(i, j + 1, k), node(i, j, k + 1),
                     node(i + 1, j, k + 1), node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1));
  std::fprintf(f, "*END\n");
  ++lines;
  std::fclose(f);
  return fs::file_size(path);
}

// main.k includes chain_1.k, which includes chain_2.k, ... each with a card.
void write_chain(const fs::path& dir) {
  fs::create_directories(dir);
  std::ofstream(dir / "main.k") << "*KEYWORD\n*INCLUDE\nchain_1.k\n*END\n";
  for (int k = 1; k <= kChainDepth; ++k) {
    std::ofstream out(dir / ("chain_" + std::to_string(k) + ".k"));
    out << "*NODE\n" << k << ", 0.0, 0.0, " << k << ".0\n";
    if (k < kChainDepth) out << "*INCLUDE\nchain_" << k + 1 << ".k\n";
  }
}

void start_reading(int64_t pool_size) {
  start_reader_run(folder(), pool_size);
}

void merge(const fs::path& path) {
  merge_deck(path);
}

void merge_and_read(const fs::path& path) {
  merge(path);
  read_keyword_();
}

void end_reading() {
  unit_close(kUnitInfo);
  db_reset_();
}

// Peak resident memory of the process so far, bytes.
double peak_memory() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

// Bytes the database pools use (integer, real, single, character).
double pool_bytes() {
  return static_cast<double>(db_used_size(kPoolI)) * 4.0 +
         static_cast<double>(db_used_size(kPoolR)) * 8.0 +
         static_cast<double>(db_used_size(kPoolS)) * 4.0 +
         static_cast<double>(db_used_size(kPoolC));
}

// The deck of a x a x (a + 1) cells in either format, written once.
struct Deck {
  fs::path path;
  int64_t lines = 0;
  uintmax_t bytes = 0;
};
const Deck& deck(int a, bool fixed) {
  static std::map<std::pair<int, bool>, Deck> decks;
  Deck& d = decks[{a, fixed}];
  if (d.bytes == 0) {
    d.path = folder() / ("deck_" + std::to_string(a) + (fixed ? "_fixed.k" : ".k"));
    d.bytes = write_deck(d.path, a, fixed, d.lines);
  }
  return d;
}

void BM_ReadDeck(benchmark::State& state) {
  const Deck& d = deck(static_cast<int>(state.range(0)), state.range(1) != 0);
  const int64_t lines = d.lines;
  const uintmax_t bytes = d.bytes;
  const double before = peak_memory();
  double pools = 0.0;
  for (auto _ : state) {
    start_reading(1 << 20);
    merge_and_read(d.path);
    state.PauseTiming();
    pools = pool_bytes();
    end_reading();
    state.ResumeTiming();
  }
  // The pools' share: the input-line store, its records and the keyword store.
  state.counters["pools_per_deck_byte"] = pools / static_cast<double>(bytes);
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["deck_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["lines_per_s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
  // Growth of the peak resident memory over the reading, per deck byte.
  state.counters["peak_memory_per_deck_byte"] =
      (peak_memory() - before) / static_cast<double>(bytes);
}
// Arguments: cells a, fixed columns (1) or free format (0).
BENCHMARK(BM_ReadDeck)
    ->ArgNames({"cells", "fixed"})
    ->Args({20, 0})
    ->Args({30, 0})
    ->Args({kLargeCells, 0})
    ->Args({kLargeCells, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The merge alone (lines into the input-line store), for the split of the time.
void BM_MergeLargeDeck(benchmark::State& state) {
  const Deck& d = deck(kLargeCells, false);
  const int64_t lines = d.lines;
  const uintmax_t bytes = d.bytes;
  for (auto _ : state) {
    start_reading(1 << 20);
    merge(d.path);
    state.PauseTiming();
    end_reading();
    state.ResumeTiming();
  }
  state.counters["deck_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["lines_per_s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MergeLargeDeck)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadIncludeChain(benchmark::State& state) {
  static const bool written = (write_chain(folder() / "chain"), true);
  (void)written;
  for (auto _ : state) {
    start_reading(1 << 20);
    merge_and_read(folder() / "chain" / "main.k");
    state.PauseTiming();
    end_reading();
    state.ResumeTiming();
  }
  state.counters["depth"] = kChainDepth;
}
BENCHMARK(BM_ReadIncludeChain)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
