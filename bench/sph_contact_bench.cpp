// The host SPH-to-structure contact of one step (sph_contact_): a water
// block of 100^3 particles at spacing 0.01 on a steel plate of 70 x 70
// hexahedra (about 10^4 exterior faces) read and built in process.
// Arguments: case (0: the block standing on the plate, its bottom layer of
// 1 % in contact; 1: every particle pressed into the plate), threads (0 =
// all cores). "us/particle-cycle" is the time of one call per particle;
// "bytes/particle" what a particle that skips its search streams (position,
// velocity and force 16 each, state, number and fail 4 each, search budget,
// depth and last face 4 each, damping force 24) -- a particle in contact
// reads its face's nodes besides.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_threads.h"
#include "block_deck.h"
#include "database.h"
#include "device/runtime.h"
#include "globals.h"
#include "gpu/gpu_api.h"
#include "scratch_folder.h"
#include "sph/sph_records.h"
#include "sph/sph_step.h"
#include "sph_entry.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPlateCells = 70;

const fs::path& folder() {
  static const ScratchFolder f("kestrom_sph_contact_bench");
  return f.path();
}

fs::path write_deck() {
  const fs::path path = folder() / "plate.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n"
               "*MAT_FLUID\n\"water\"\n1, 1000.0, 2.2e9, 0.0, -1.0, 0, 0\n0.0\n"
               "*MAT_ELASTIC\n\"steel\"\n2, 7850.0, 2.0e11, 0.3\n"
               "*PART\n\"water\"\n1, 1\n*PART\n\"plate\"\n2, 2\n"
               "*GEOMETRY_BOX\n\"water\"\n5, 0\n0.0, 0.0, 0.001, 1.0, 1.0, 1.001\n"
               "*SPH\n6, 2, 0.0, 0.0, 0.0, 1.0e9, 1006\n1, 5, 0.01, 0.01, 0.01, 0.01, 0.0, 0.0\n");
  // The plate's nodes: x, y over [-0.1, 1.1], z over [-0.05, 0].
  std::fprintf(f, "*NODE\n");
  const int m = kPlateCells + 1;
  auto node = [m](int i, int j, int k) { return 1 + i + m * (j + m * k); };
  for (int k = 0; k <= 1; ++k)
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i)
        std::fprintf(f, "%d, %.10g, %.10g, %.10g\n", node(i, j, k), -0.1 + 1.2 * i / kPlateCells,
                     -0.1 + 1.2 * j / kPlateCells, k == 0 ? -0.05 : 0.0);
  std::fprintf(f, "*ELEMENT_SOLID\n");
  int id = 0;
  for (int j = 0; j < kPlateCells; ++j)
    for (int i = 0; i < kPlateCells; ++i)
      std::fprintf(f, "%d,2,%d,%d,%d,%d,%d,%d,%d,%d\n", ++id, node(i, j, 0), node(i + 1, j, 0),
                   node(i + 1, j + 1, 0), node(i, j + 1, 0), node(i, j, 1), node(i + 1, j, 1),
                   node(i + 1, j + 1, 1), node(i, j + 1, 1));
  std::fprintf(f, "*END\n");
  std::fclose(f);
  return path;
}

// The particle positions as built.
std::vector<float>& built_coord() {
  static std::vector<float> c;
  return c;
}

void build_once() {
  static bool built = false;
  if (built) return;
  built = true;
  hostdev::reset_all(1);
  gpu_api::resetForTesting();
  read_bench_deck(folder(), write_deck(), int64_t{1} << 26);
  BuildState build;
  build_through_initial_states(build);
  process_input_data_sph_(0);
  const auto c = db_view(slot::ip_sph_coord).span();
  built_coord().assign(c.begin(), c.end());
}

void BM_SphContact(benchmark::State& state) {
  build_once();
  const Threads threads(state.range(1));
  const int64_t n = ig(kSphPresent);
  float* coord = db_view(slot::ip_sph_coord).data();
  std::copy(built_coord().begin(), built_coord().end(), coord);
  // Case 0: the bottom layer (z = 0.006) moved 0.0061 down, into the plate
  // top at z = 0; case 1: every particle 5e-5 into the plate.
  for (int64_t i = 0; i < n; ++i) {
    float& z = coord[4 * i + 2];
    if (state.range(0) == 1)
      z = -5e-5f;
    else if (z < 0.0065f)
      z = -1e-4f;
  }
  for (auto s : {slot::ip_sph_cont_tsearch, slot::ip_sph_cont_eta}) {
    auto v = db_view(s).span();
    std::fill(v.begin(), v.end(), 0.0f);
  }
  rg(kTimeStep) = rg(kPreviousTimeStep) = 1e-6;
  rg(kCurrentTime) = 1e-6;
  rg(kAsciiInterval) = 1e30;
  sph_contact_();
  for (auto _ : state) {
    sph_contact_();
    benchmark::DoNotOptimize(db_view(slot::ip_sph_force).data());
  }
  state.counters["particles"] = static_cast<double>(n);
  int64_t touching = 0;
  for (float e : db_view(slot::ip_sph_cont_eta).span()) touching += e > 0.0f ? 1 : 0;
  state.counters["in contact"] = static_cast<double>(touching);
  state.counters["us/particle-cycle"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(n) * 1e-6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["bytes/particle"] = 3 * 16 + 3 * 4 + 3 * 4 + 24;
}

BENCHMARK(BM_SphContact)
    ->ArgsProduct({{0, 1}, {1, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
