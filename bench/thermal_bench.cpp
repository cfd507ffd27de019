// Heat transfer: the heat step (thermal_ run at the start time, so that it
// runs on every call) on blocks of linear hexahedra and of linear tetrahedra
// (six per cube) of about 10^4, 10^5 and 10^6 conduction elements, in the
// direct scheme (thermal step above the time step) and the iterate scheme,
// on one thread and on all cores; the element stages of the hexahedra
// (strains, stresses of an elastic material, forces) per element-cycle on one
// core for comparison; and the per-cycle cost of the sub-cycled heat step on
// a steel block with its own thermal step and a mechanical-size time step.
//
// Arguments: block edge n (n^3 cubes), scheme (0 direct, 1 iterate), threads
// (0 = all cores). Counters: "us_per_element" microseconds per conduction
// element and heat step (or per element-cycle), "bytes_per_element" the
// conduction records and step work per element.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_threads.h"
#include "database.h"
#include "deck_reader_entry.h"
#include "elements_entry.h"
#include "globals.h"
#include "material_layout.h"
#include "materials_entry.h"
#include "model/build_internal.h"
#include "model_entry.h"
#include "parameters.h"
#include "reader_start.h"
#include "scratch_build.h"
#include "scratch_folder.h"
#include "thermal/conduction_kernels.h"
#include "thermal_entry.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const ScratchFolder f("kestrom_thermal_bench");
  return f.path();
}

// Steel (rho 7800, c 460, k 50) or the fast test material (alpha = 1).
fs::path write_deck(int n, bool tets, bool steel) {
  const fs::path path = folder() / ("block_" + std::to_string(n) + (tets ? "_tet" : "") + ".k");
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f, "*KEYWORD\n*TIME\n1.0e3, 0.9\n*PROP_THERMAL\n5, 0.0, %g, %g, 0.0, 0.0, 0.0, 1\n",
               steel ? 460.0 : 1.0, steel ? 50.0 : 1000.0);
  std::fprintf(f, "*MAT_ELASTIC\n1, %g, %g, 0.3, 0, 5\n*PART\n\"block\"\n1, 1\n*NODE\n",
               steel ? 7800.0 : 1000.0, steel ? 2.1e11 : 1.0e3);
  const int m = n + 1;
  auto node = [m](int i, int j, int k) { return 1 + i + m * (j + m * k); };
  for (int k = 0; k < m; ++k)
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i)
        std::fprintf(f, "%d, %g, %g, %g\n", node(i, j, k), 0.01 * i, 0.01 * j, 0.01 * k);
  int id = 0;
  if (!tets) {
    std::fprintf(f, "*ELEMENT_SOLID\n");
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          std::fprintf(f, "%d,1,%d,%d,%d,%d,%d,%d,%d,%d\n", ++id, node(i, j, k), node(i + 1, j, k),
                       node(i + 1, j + 1, k), node(i, j + 1, k), node(i, j, k + 1),
                       node(i + 1, j, k + 1), node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1));
  } else {
    // Six tetrahedra around the diagonal 0-7 of each cube (corner c at bits
    // i + 2j + 4k), each ordered for a positive volume.
    static constexpr int kTets[6][4] = {{0, 1, 3, 7}, {0, 3, 2, 7}, {0, 2, 6, 7},
                                        {0, 6, 4, 7}, {0, 4, 5, 7}, {0, 5, 1, 7}};
    std::fprintf(f, "*ELEMENT_LTET\n");
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          for (const auto& t : kTets) {
            int v[4];
            double x[4][3];
            for (int c = 0; c < 4; ++c) {
              const int a = t[c] & 1, b = (t[c] >> 1) & 1, d = (t[c] >> 2) & 1;
              v[c] = node(i + a, j + b, k + d);
              x[c][0] = a, x[c][1] = b, x[c][2] = d;
            }
            double u[3][3];
            for (int c = 0; c < 3; ++c)
              for (int r = 0; r < 3; ++r) u[c][r] = x[c + 1][r] - x[0][r];
            const double det = u[0][0] * (u[1][1] * u[2][2] - u[1][2] * u[2][1]) -
                               u[0][1] * (u[1][0] * u[2][2] - u[1][2] * u[2][0]) +
                               u[0][2] * (u[1][0] * u[2][1] - u[1][1] * u[2][0]);
            if (det < 0.0) std::swap(v[1], v[2]);
            std::fprintf(f, "%d,1,%d,%d,%d,%d\n", ++id, v[0], v[1], v[2], v[3]);
          }
  }
  // A temperature field with a gradient in every direction.
  std::fprintf(f,
               "*INITIAL_TEMPERATURE\n6, 1, 9, 0.0\n*FUNCTION\n9\n300.0 + 1000.0 * (x + 0.5 * y + "
               "0.25 * z)\n");
  std::fprintf(f, "*END\n");
  std::fclose(f);
  return path;
}

void build_block(int n, bool tets, bool steel) {
  start_reader_run(folder(), int64_t{1} << 26);
  ig(kLogFilesFlag) = 0;
  seed_parameter_store();
  const fs::path path = write_deck(n, tets, steel);
  merge_deck(path);
  read_keyword_();
  ig(kModelBuildPhase) = 1;
  int32_t work_size = 0;
  process_input_data_(work_size);
  fs::remove(path);
  for (int word : {kDamperTimeStep, kConnectorTimeStep, kContactTimeStep, kRebarTimeStep,
                   kParticleTimeStep, kSphTimeStepLimit, kJointTimeStepLimit, kCfdTimeStep})
    if (rg(word) == 0.0) rg(word) = 1e20;
  rg(kCurrentTime) = rg(kStartTime);
  rg(kTimeStep) = rg(kPreviousTimeStep) = 1e-20;
  rg(kHeatFluxAccumulator) = 0.0;
  ig(kThermalCallCounter) = 0;
  rg(kThermalTimeStepLimit) = 1e20;
}

double bytes_per_element() {
  using namespace conduction;
  const double elements = ig(kConductionElementCount), faces = ig(kConductionFaceCount);
  const double records = kElementInts * 4.0 + kElementReals * 8.0 +
                         faces / elements * (kFaceInts * 4.0 + kFaceReals * 8.0);
  return records + kMaxFaces * 8.0 + 8.0 + 4.0;  // step work: face heats, capacity, part
}

// Arguments: n, scheme, threads; range(3) 1 for tetrahedra.
void BM_HeatStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool iterate = state.range(1) == 1, tets = state.range(3) == 1;
  Threads threads(state.range(2));
  build_block(n, tets, false);
  thermal_();  // the first step stores the thermal stiffness
  const double dt = 1e-6;
  rg(kTimeStep) = dt;
  for (auto _ : state) {
    rg(kThermalTimeStepLimit) = iterate ? dt : 1e20;
    thermal_();
  }
  const double elements = ig(kConductionElementCount);
  state.counters["elements"] = elements;
  state.counters["us_per_element"] = benchmark::Counter(
      elements * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["bytes_per_element"] = bytes_per_element();
  db_reset_();
}

// The element stages of the hexahedra, one core: strains, elastic stresses,
// forces (the stages a heat step is compared with).
void BM_HexlElementStages(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Threads threads(1);
  build_block(n, false, true);
  rg(kTimeStep) = rg(kPreviousTimeStep) = 1e-7;
  rg(kCurrentTime) = 1e-7;
  for (auto _ : state) {
    compute_dxi_dx_();
    compute_strain_();
    mat_main_();
    compute_internal_forces_();
  }
  const double elements = ig(kSolidCountFirst + 1);
  state.counters["us_per_element"] = benchmark::Counter(
      elements * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  db_reset_();
}

// The sub-cycled heat step per cycle on a steel block: the thermal step from
// the time step stage, the time step of the mechanics; one iteration is one
// cycle (most only count).
void BM_SteelSubCycled(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Threads threads(state.range(1));
  build_block(n, false, true);
  thermal_();
  compute_face_area_(0);
  compute_element_size_();
  compute_time_step_size_();
  const double thermal = rg(kThermalTimeStepLimit), dt = rg(kTimeStep);
  int64_t steps = 0;
  for (auto _ : state) {
    rg(kCurrentTime) += dt;
    thermal_();
    steps += ig(kThermalCallCounter) == 0 ? 1 : 0;
  }
  const double elements = ig(kConductionElementCount);
  state.counters["thermal_step_s"] = thermal;
  state.counters["time_step_s"] = dt;
  state.counters["heat_steps"] = static_cast<double>(steps);
  state.counters["us_per_element"] = benchmark::Counter(
      elements * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  db_reset_();
}

}  // namespace

// n, scheme, threads, tetrahedra.
BENCHMARK(BM_HeatStep)
    ->ArgsProduct({{22, 47, 100}, {0, 1}, {1, 0}, {0}})
    ->ArgsProduct({{12, 26, 55}, {0, 1}, {1, 0}, {1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HexlElementStages)->Arg(22)->Arg(47)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteelSubCycled)->Args({47, 1})->Args({47, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
