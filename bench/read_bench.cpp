// Deck reading: a large deck of nodes and hexahedra (about 627,000 lines,
// 29 MB) merged into the input-line store and read into the keyword store,
// and a deep chain of include files. The decks are written into a temporary
// folder when the benchmark starts.
//
// Targets: the large deck in 0.5 s on one core with at most 3x the deck's
// size in memory; a 6,000-deep include chain in under 1 s.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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

namespace fs = std::filesystem;

namespace {

// Grid of the large deck: (a+1)(b+1)(c+1) nodes and abc hexahedra.
constexpr int kCellsX = 67, kCellsY = 67, kCellsZ = 68;
constexpr int kChainDepth = 6000;

const fs::path& folder() {
  static const fs::path f = [] {
    fs::path p = fs::temp_directory_path() / ("kestrom_read_bench_" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return f;
}

struct Cleanup {
  ~Cleanup() {
    std::error_code e;
    fs::remove_all(folder(), e);
  }
} cleanup;

// The large deck; returns its size in bytes.
uintmax_t write_large_deck(const fs::path& path, int64_t& lines) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  lines = 0;
  std::fprintf(f, "*KEYWORD\n*NODE\n");
  lines += 2;
  const int nx = kCellsX + 1, ny = kCellsY + 1, nz = kCellsZ + 1;
  auto node = [&](int i, int j, int k) { return 1 + i + nx * (j + ny * k); };
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i, ++lines)
        std::fprintf(f, "%d, %.6f, %.6f, %.6f\n", node(i, j, k), 0.0125 * i, 0.0125 * j,
                     0.0125 * k);
  std::fprintf(f, "*ELEMENT_SOLID\n");
  ++lines;
  int id = 0;
  for (int k = 0; k < kCellsZ; ++k)
    for (int j = 0; j < kCellsY; ++j)
      for (int i = 0; i < kCellsX; ++i, ++lines)
        std::fprintf(f, "%d,1,%d,%d,%d,%d,%d,%d,%d,%d\n", ++id, node(i, j, k), node(i + 1, j, k),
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
  set_global_defaults_();
  set_output_folder(folder().string());
  output_file_names_();
  close_error_file_();
  db_reset_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(pool_size, pool);
  clear_keyword_positions_();
  reset_input_line_store_();
  scope_data_ = {};
  clear_keyword_counts_();
  unit_system_scale_factors_();
  toggle_progress_(0);
  dump_flag_ = 0;
  unit_open(kUnitInfo, (folder() / "kestrom.info").string(), UnitMode::kWrite);
}

void merge(const fs::path& path) {
  std::vector<char> files(kMaxInputFiles * kInputFileWidth, ' ');
  std::vector<char> directories(kMaxInputFiles * kInputFileWidth, ' ');
  std::vector<int32_t> lengths(kMaxInputFiles, 0);
  const std::string name = path.string();
  const std::string directory = path.parent_path().string() + "/";
  std::copy(name.begin(), name.end(), files.begin());
  std::copy(directory.begin(), directory.end(), directories.begin());
  lengths[0] = static_cast<int32_t>(directory.size());
  merge_keyword_(files, directories, lengths, 1);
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

void BM_ReadLargeDeck(benchmark::State& state) {
  static int64_t lines = 0;
  static const uintmax_t bytes = write_large_deck(folder() / "large.k", lines);
  const double before = peak_memory();
  double pools = 0.0;
  for (auto _ : state) {
    start_reading(1 << 20);
    merge_and_read(folder() / "large.k");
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
BENCHMARK(BM_ReadLargeDeck)->Unit(benchmark::kMillisecond)->Iterations(3);

// The merge alone (lines into the input-line store), for the split of the time.
void BM_MergeLargeDeck(benchmark::State& state) {
  static int64_t lines = 0;
  static const uintmax_t bytes = write_large_deck(folder() / "large.k", lines);
  for (auto _ : state) {
    start_reading(1 << 20);
    merge(folder() / "large.k");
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
