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
//
// "--dump DUMP [--cycles N]": a mid-run state of a forming run (the bent
// strip of examples/bent_strip.py, written by bench/cycle/mesh_tools_bench.py)
// read as a "d=" continuation reads it, and on it apart: the sheet thickness
// of one result frame, the springback step of a cycle (the phase started
// afresh on the dumped state, its samples at the example's interval of 2 us,
// so a cycle carries its share of a sample's energy balance and damping;
// also a sample cycle and a cycle between samples on their own), and the
// element stages of a cycle for scale. Printed in ns per node (us per
// element for the element stages) at the thread count of OMP_NUM_THREADS.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_threads.h"
#include "block_deck.h"
#include "database.h"
#include "element_classes.h"
#include "elements_entry.h"
#include "globals.h"
#include "materials_entry.h"
#include "mesh/forming/springback.h"
#include "mesh_entry.h"
#include "midrun_main.h"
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

// ---- A mid-run state from a restart dump ----------------------------------------------

int64_t solid_elements() {
  int64_t n = 0;
  for (int32_t c = 1; c <= kSolidClassCount; ++c) n += ig(kSolidCountFirst + c - 1);
  return n;
}

// The springback phase on the dumped state with samples every `interval`
// seconds, started at the dumped time.
void start_springback(double interval) {
  const int64_t nodes = ig(kNodeCount);
  ensure_array(slot::ip_sback_data, sback::kDataWords);
  ensure_array(slot::ip_sback_coord, 3 * nodes);
  for (int k = 1; k <= sback::kDataWords; ++k) db_at(slot::ip_sback_data, k) = 0.0;
  db_at(slot::ip_sback_data, sback::kTolerance) = 1e-3;
  db_at(slot::ip_sback_data, sback::kSampleInterval) = interval;
  springback_setup_(db_view(slot::ip_sback_data).span());
}
// One cycle of the phase. The state does not move between the calls: the
// phase would end at once (nothing to settle) and never damp (the kinetic
// energy never falls), so it is kept on and every sample damps, as a sample
// of a settling run does.
// The damping's booking is undone after each call, so that the energy
// balance of the state stays that of the dump.
void springback_cycle() {
  ig(kSpringbackActive) = 1;
  rg(kTerminationTime) = rg(kCurrentTime);
  db_at(slot::ip_sback_data, sback::kPreviousKinetic) = 1e300;
  const double damping = rg(kDampingEnergy), kinetic = rg(kTotalKineticEnergy),
               physical = rg(kTotalPhysicalKinetic);
  springback_();
  rg(kDampingEnergy) = damping;
  rg(kTotalKineticEnergy) = kinetic;
  rg(kTotalPhysicalKinetic) = physical;
}

void bench_dump(const std::string& dump, int cycles) {
  midrun_read_dump(dump);
  midrun_hold_output();
  const int64_t nodes = ig(kNodeCount), elements = solid_elements();
  const double at = rg(kCurrentTime), dt = rg(kTimeStep);
  std::printf(
      "\n%s: %lld nodes, %lld solid elements at t = %.4g s (step %.4g s), %d threads, "
      "%d cycles\n",
      dump.c_str(), static_cast<long long>(nodes), static_cast<long long>(elements), at, dt,
      omp_get_max_threads(), cycles);
  if (nodes == 0 || elements == 0) return;
  std::printf("  %-44s %12s %12s %10s\n", "stage", "us/call", "ns/node", "bytes/node");
  const auto row = [&](const char* name, double seconds, double bytes) {
    char b[32] = "-";
    if (bytes > 0) std::snprintf(b, sizeof b, "%.0f", bytes);
    std::printf("  %-44s %12.3f %12.2f %10s\n", name, 1e6 * seconds, 1e9 * seconds / nodes, b);
  };
  if (ig(kFormingOutput) == 1) {
    // Per node: coordinates and normals, free flag, T, T0 and R, the writer
    // key written and read twice; per element its node list, faces and
    // direction (four bytes each) spread over its nodes.
    constexpr int kNodesOfClass[10] = {0, 4, 8, 10, 27, 20, 64, 6, 18, 40};
    double element_bytes = 0.0;
    for (int32_t c = 1; c <= kSolidClassCount; ++c)
      element_bytes += (4.0 * kNodesOfClass[c] + 4.0 * 6 + 4.0) * ig(kSolidCountFirst + c - 1);
    row("sheet thickness (one frame)",
        midrun_best_per_call([] { compute_sheet_thickness_(0); }, cycles),
        48 + 4 + 12 + 3 * 8 + element_bytes / static_cast<double>(nodes));
  } else {
    std::printf("  no OUTPUT_FORMING in the dumped run: no sheet thickness\n");
  }
  // The springback phase: a cycle at the card's sample interval, then every
  // cycle a sample and no cycle a sample.
  const double interval = 2e-6;
  start_springback(interval);
  const int per_sample = std::max(1, static_cast<int>(std::lround(interval / dt)));
  const int calls = std::max(cycles, 2 * per_sample);
  const double cycle = midrun_best_per_call(springback_cycle, calls);
  start_springback(0.0);
  const double sample = midrun_best_per_call(springback_cycle, cycles);
  start_springback(1e30);
  const double between = midrun_best_per_call(springback_cycle, cycles);
  // A sample reads the displacements and the start displacements, the
  // damping reads the velocities and reads and writes the accelerations (5 x
  // 24 bytes), the energy balance reads masses and velocities.
  row("springback step (a cycle, samples every 2 us)", cycle, 120.0 / per_sample);
  row("  a sample cycle (energies, damping)", sample, 120);
  row("  a cycle between samples", between, 0);
  ig(kSpringbackActive) = 0;
  midrun_hold_output();
  const double stages = midrun_element_stages(cycles);
  std::printf(
      "  element stages (strains, material, forces) %.3f us/cycle, %.4f us per element; "
      "cycles between samples %d\n",
      1e6 * stages, 1e6 * stages / elements, per_sample);
  std::printf(
      "  springback step %.2f %% of the element stages per cycle; sheet thickness of one "
      "frame %.2f element-stage cycles\n",
      100.0 * cycle / stages,
      ig(kFormingOutput) == 1
          ? midrun_best_per_call([] { compute_sheet_thickness_(0); }, cycles) / stages
          : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  return midrun_main(argc, argv, bench_dump);
}
