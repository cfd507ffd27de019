// Sheet thickness per result frame on a flat sheet of cubic hexahedra one
// element thick (166 x 166 cells raised by CHANGE_P-ORDER: 27,556 elements,
// 996,004 nodes), built in process: compute_sheet_thickness_ as the output
// driver calls it, at 1, 4 and 8 threads and at all cores (argument 0).
// Counters ns_per_node and bytes_per_node (the coordinates, normals and free
// flags read, the three 32-bit blocks and the writer keys written and read,
// and the element nodes, faces and directions read, per node).
//
// Figures on the shared 15-core machine (load average about 27): 75 ns per
// node at one thread, 21 ns at four (3.5x), 39 ns at eight and 69 ns at all
// cores, where the other jobs hold the cores; 96 bytes per node. The face
// normals at the stack ends come from shape-function derivatives tabulated
// once per call (232 ns per node at one thread when every normal evaluated
// the face's shape functions anew).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_threads.h"
#include "block_deck.h"
#include "database.h"
#include "globals.h"
#include "mesh_entry.h"
#include "model/build/build_internal.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCells = 166;

const fs::path& folder() {
  static const ScratchFolder f("kestrom_forming_bench");
  return f.path();
}

void build_sheet() {
  static bool built = false;
  if (built) return;
  const fs::path path = folder() / "sheet.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "*KEYWORD\n*TIME\n1.0e-3\n*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n"
               "*PART\n\"sheet\"\n1, 1\n*OUTPUT_FORMING\n1\n*CHANGE_P-ORDER\n6, 1, 3, 0\n");
  write_hex_block(f, kCells, kCells, 1, 1.0);
  std::fprintf(f, "*END\n");
  std::fclose(f);
  read_bench_deck(folder(), path, int64_t{1} << 27);
  BuildState build;
  build_through_mass_scaling(build);
  ig(kModelBuildPhase) = 0;
  built = true;
}

void BM_SheetThickness(benchmark::State& state) {
  build_sheet();
  const Threads threads(state.range(0));
  const double nodes = ig(kNodeCount), elements = ig(kSolidCountFirst + 5);
  compute_sheet_thickness_(0);
  for (auto _ : state) compute_sheet_thickness_(0);
  // Per node: coordinates and normals (48), free flag (4), T, T0, R (12),
  // writer key (8, written and read twice); per element its 64 nodes, faces
  // and direction (about 290 bytes) spread over its nodes.
  const double bytes = 48 + 4 + 12 + 3 * 8 + 290.0 * elements / nodes;
  state.counters["nodes"] = nodes;
  state.counters["bytes_per_node"] = bytes;
  state.counters["ns_per_node"] = benchmark::Counter(
      1e-9 * nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SheetThickness)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
