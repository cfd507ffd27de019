// Component generation time per generated node: both passes of the component
// driver, with the growth of the keyword store between them as the model
// build does, for a box of 10^6 hexahedra, a hollow pipe of 10^5, a solid
// sphere N = 16 and a cylinder N2 = 32, N1 = 100. The
// bytes written per node (node records of 4 + 40 bytes, element records of
// 40) are reported next to the time.
//
// "--dump DUMP [--cycles N]": the components of a mid-run state of the bent
// strip of examples/bent_strip.py (written by bench/cycle/mesh_tools_bench.py)
// generated once more through the build's own step, with the other
// build-time tools after them in the build's order (midrun_build_tools.h),
// in ms per 10^5 nodes of the model, at the thread count of OMP_NUM_THREADS.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_entry.h"
#include "midrun_build_tools.h"
#include "scratch_build.h"

namespace {

// Part 1 and one component command of the given type and 87 reals.
void store_component(int32_t type, const std::array<double, 87>& reals) {
  db_expand(slot::ip_part_i2u, 1);
  db_at(slot::ip_part_i2u, 1) = 1;
  ig(kPartCount) = 1;
  db_append(db_sub(slot::ip_ikey, kKeywordComponent), std::vector<int32_t>{type, 0});
  db_append(db_sub(slot::ip_rkey, kKeywordComponent), std::vector<double>(reals.begin(), reals.end()));
  db_append(db_sub(slot::ip_ckey, kKeywordComponent), std::string(160, ' '));
  keyword_command_count(kKeywordComponent) = 1;
  keyword_record_length(0, kKeywordComponent) = 2;
  keyword_record_length(1, kKeywordComponent) = 87;
  db_expand(slot::ip_remesh_box, kRemeshBoxRecordWords);
}

void run(benchmark::State& state, int32_t type, const std::array<double, 87>& reals) {
  int64_t nodes = 0, hexahedra = 0, prisms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fresh_run();
    store_component(type, reals);
    state.ResumeTiming();
    define_component_(1, nodes, hexahedra, prisms);
    db_expand(db_sub(slot::ip_ikey, kKeywordNode), nodes);
    db_expand(db_sub(slot::ip_rkey, kKeywordNode), 5 * nodes);
    db_expand(db_sub(slot::ip_ikey, kKeywordElementSolid), 10 * hexahedra);
    db_expand(db_sub(slot::ip_ikey, kKeywordElementLprism), 10 * prisms);
    define_component_(2, nodes, hexahedra, prisms);
  }
  const double n = static_cast<double>(nodes);
  state.counters["nodes"] = n;
  state.counters["elements"] = static_cast<double>(hexahedra + prisms);
  state.counters["bytes_per_node"] = (44.0 * n + 40.0 * static_cast<double>(hexahedra + prisms)) / n;
  state.counters["s_per_node"] = benchmark::Counter(
      n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ComponentBox(benchmark::State& state) {
  std::array<double, 87> r{};
  r[0] = 1, r[1] = 1, r[2] = 100, r[3] = 100, r[4] = 100;  // 10^6 hexahedra
  r[11] = 1, r[12] = 1, r[13] = 1;
  run(state, 1, r);
}

void BM_ComponentPipe(benchmark::State& state) {
  std::array<double, 87> r{};
  r[0] = 1, r[1] = 1, r[2] = 100, r[3] = 100, r[4] = 10;  // 10^5 hexahedra
  r[13] = 1.0, r[14] = 0.5, r[15] = 1.0;
  run(state, 4, r);
}

// Solid sphere of 7 x 16^3 hexahedra: seven projected blocks, 21 merges.
void BM_ComponentSphere(benchmark::State& state) {
  std::array<double, 87> r{};
  r[0] = 1, r[1] = 1, r[2] = 16;
  r[11] = 1.0;
  run(state, 2, r);
}

// Cylinder of N2 = 32 across, N1 = 100 along: twelve blocks of 16 x 16 x 100.
void BM_ComponentCylinder(benchmark::State& state) {
  std::array<double, 87> r{};
  r[0] = 1, r[1] = 1, r[2] = 100, r[3] = 32;
  r[13] = 1.0, r[14] = 0.5;
  run(state, 5, r);
}

}  // namespace

BENCHMARK(BM_ComponentSphere)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ComponentCylinder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ComponentBox)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ComponentPipe)->Unit(benchmark::kMillisecond)->Iterations(20);

namespace {

void bench_dump(const std::string& dump, int) {
  const BuildToolSeconds s = midrun_build_tools(dump);
  std::printf("\n%s: %d threads\n", dump.c_str(), omp_get_max_threads());
  // Bytes written per node: node records (4 + 40), element records (40).
  std::printf("  components write %.1f bytes per generated node\n",
              s.generated_nodes > 0 ? (44.0 * s.generated_nodes + 40.0 * s.generated_elements) /
                                          static_cast<double>(s.generated_nodes)
                                    : 0.0);
  midrun_print_build_tools(s, true, false);
}

}  // namespace

int main(int argc, char** argv) {
  return midrun_main(argc, argv, bench_dump);
}
