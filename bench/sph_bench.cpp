// The SPH neighbour-grid rebuild of one step on the host device, through the
// launchers of libvesk: split positions with three min-max reductions, cell
// keys, the (key, index) sort and the reorder with cell bounds.
//   sph_bench --benchmark_filter=GridRebuild
// The solver's own frame over the same cloud (box, parameter block, keys,
// sort, reorder) and one ignition sweep through its arrays:
//   sph_bench --benchmark_filter='Frame|Ignition'
// Whole Symplectic SPH steps, stages apart:
//   sph_bench --benchmark_filter=Symplectic
// Whole Nerivald-ALE steps (formulation 6), stages apart:
//   sph_bench --benchmark_filter=AleStep
// One whole step of Classic SPH (formulation 1) and Renormalized Classic
// SPH (4) over the same cloud, with the linear law, in us per particle:
//   sph_bench --benchmark_filter=ClassicStep
// The same for Solid Nerivald-ALE (formulation 1006), and for Solid SPH
// (1000) with its timed stages apart:
//   sph_bench --benchmark_filter='SolidAleStep|SolidStep'
// Its material update alone, per strength model (arguments: model row of
// the table in BM_AleMaterial, thread count (0: all cores), precision (0
// float, 1 double); us per particle-update and bytes per particle-update):
//   sph_bench --benchmark_filter=AleMaterial
// Mid-run states of whole runs (the dam break, the SPH Taylor bar, the wedge
// entry), each read from a restart dump as a "d=" continuation reads it and
// stepped on with its stages apart (bench/cycle/sph_midrun_bench.py writes
// the decks and the dumps):
//   sph_bench --dump DUMP [--cycles N] ...
// Arguments: particle count, thread count (0: all cores). Each iteration
// runs the whole rebuild once; the counters are the fastest time of each
// stage in ns per particle, their sum in us per particle, and the bytes per
// particle that the stages other than the sort read and write at least
// (the sort's own traffic depends on its passes and is not counted).
#include <benchmark/benchmark.h>

#if !defined(KESTROM_DEVICE_CUDA)

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_threads.h"
#include "midrun_main.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/kernel_reduction.h"
#include "scratch_folder.h"
#include "sph/solver/run_sph.h"
#include "sph/solver/sph_fluid.h"
#include "sph/twod/run_sph_2D.h"
#include "sph/twod/sph_2D.h"
#include "database.h"
#include "globals.h"
#include "model_entry.h"
#include "output_entry.h"
#include "sph/sph_records.h"
#include "sph/sph_step.h"
#include "sph_entry.h"
#include "vesk.h"
#include "vesk_solid_ale.h"

namespace {

template <class T>
T* deviceArray(std::size_t n) {
  return deviceCopy(std::vector<T>(n, T{}));
}

// A uniform cloud of one particle per unit volume with h = 1.3: about 74
// neighbours within 2h and 18 particles per cell of edge 2h; one in fifty
// waiting.
struct Cloud {
  uint32_t n;
  std::vector<float4> positions, velocities;
  std::vector<float> reals;
  std::vector<uint32_t> status, parts;
};

Cloud makeCloud(uint32_t n) {
  Cloud c{n, {}, {}, {}, {}, {}};
  const double side = std::cbrt(double(n));
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> u(0.0f, float(side));
  for (uint32_t i = 0; i < n; ++i) {
    c.positions.push_back(make_float4(u(gen), u(gen), u(gen), 1.3f));
    c.velocities.push_back(make_float4(0, 0, 0, 1));
    c.reals.push_back(1.0f);
    c.status.push_back(i % 50 == 0 ? 2u : 0u);
    c.parts.push_back(1);
  }
  return c;
}

// The grid of the measured box, widened by two cells of edge s.
SPHParams gridFor(const float lo[3], const float hi[3], float s, uint32_t capacity) {
  SPHParams p{};
  uint32_t* counts[3] = {&p.cell_count_x, &p.cell_count_y, &p.cell_count_z};
  float* origin[3] = {&p.grid_origin_x, &p.grid_origin_y, &p.grid_origin_z};
  float* size[3] = {&p.cell_size_x, &p.cell_size_y, &p.cell_size_z};
  float* length[3] = {&p.grid_length_x, &p.grid_length_y, &p.grid_length_z};
  for (int k = 0; k < 3; ++k) {
    const float a = lo[k] - 2 * s, b = hi[k] + 2 * s;
    *length[k] = b - a;
    *counts[k] = std::max(1u, static_cast<uint32_t>(*length[k] / s));
    *origin[k] = a;
    *size[k] = *length[k] / float(*counts[k]);
  }
  p.max_cells = capacity;
  return p;
}

void BM_GridRebuild(benchmark::State& state) {
  const Threads threads(state.range(1));
  const auto n = static_cast<uint32_t>(state.range(0));
  const Cloud c = makeCloud(n);
  float4* pos = deviceCopy(c.positions);
  float4* vel = deviceCopy(c.velocities);
  float* real = deviceCopy(c.reals);
  uint32_t* status = deviceCopy(c.status);
  uint32_t* parts = deviceCopy(c.parts);
  float* x = deviceArray<float>(n);
  float* y = deviceArray<float>(n);
  float* z = deviceArray<float>(n);
  uint32_t* keys = deviceArray<uint32_t>(n);
  uint32_t* index = deviceArray<uint32_t>(n);
  float4* sortedPos = deviceArray<float4>(n);
  float4* sortedVel = deviceArray<float4>(n);
  float* sorted[4] = {deviceArray<float>(n), deviceArray<float>(n), deviceArray<float>(n),
                      deviceArray<float>(n)};
  uint32_t* sortedParts = deviceArray<uint32_t>(n);
  uint32_t* sortedStatus = deviceArray<uint32_t>(n);
  const float cell = 2.6f;
  // Table capacity: twice the cells of the grid, as the solver grows it.
  const float side = float(std::cbrt(double(n)));
  const double cellsPerAxis = std::floor((side + 4 * cell) / cell) + 1;
  const auto capacity = static_cast<uint32_t>(2 * cellsPerAxis * cellsPerAxis * cellsPerAxis);
  uint32_t* start = deviceArray<uint32_t>(capacity + 1u);
  uint32_t* end = deviceArray<uint32_t>(capacity + 1u);
  CachedAllocator pool;
  double best[4] = {1e30, 1e30, 1e30, 1e30};
  SPHParams params{};
  for (auto _ : state) {
    double t[4];
    t[0] = seconds_of([&] {
      kernelSPHSplitPos(status, pos, x, y, z, static_cast<int>(n), side / 2, side / 2, side / 2,
                        nullptr);
      const auto bx = kernelReductionFloatMinMax(x, n, pool, nullptr);
      const auto by = kernelReductionFloatMinMax(y, n, pool, nullptr);
      const auto bz = kernelReductionFloatMinMax(z, n, pool, nullptr);
      const float lo[3] = {bx.first, by.first, bz.first};
      const float hi[3] = {bx.second, by.second, bz.second};
      params = gridFor(lo, hi, cell, capacity);
    });
    t[1] = seconds_of([&] {
      kernelSPHCalculateHash(status, keys, index, nullptr, nullptr, pos, params,
                             static_cast<int>(n), 0, 3, 0, nullptr);
      cudaDeviceSynchronize();
    });
    t[2] = seconds_of([&] { kernelRadixSortKeyUint(keys, index, n, pool, nullptr); });
    t[3] = seconds_of([&] {
      kernelSPHReorderDataAndFindCellStart(start, end, sortedPos, sortedVel, sorted[0], sorted[1],
                                           sorted[2], sorted[3], sortedParts, sortedStatus, keys,
                                           index, pos, vel, real, real, real, real, parts, status,
                                           n, capacity, n - 1, nullptr);
      cudaDeviceSynchronize();
    });
    for (int k = 0; k < 4; ++k) best[k] = std::min(best[k], t[k]);
  }
  const double perParticle = 1e9 / double(n);
  state.counters["split_ns"] = best[0] * perParticle;
  state.counters["hash_ns"] = best[1] * perParticle;
  state.counters["sort_ns"] = best[2] * perParticle;
  state.counters["reorder_ns"] = best[3] * perParticle;
  state.counters["rebuild_us"] = (best[0] + best[1] + best[2] + best[3]) * perParticle * 1e-3;
  // split: status 4 + position 16 in, 12 out, 12 reduced; hash: 20 in, 8 out;
  // reorder: key, index 8 and the gathered 56 in, 56 out; the two cell
  // tables cleared and written, 8 bytes per cell.
  state.counters["bytes"] = 44.0 + 28.0 + 120.0 + 8.0 * double(capacity + 1u) / double(n);
  for (void* p :
       {static_cast<void*>(pos), static_cast<void*>(vel), static_cast<void*>(real),
        static_cast<void*>(status), static_cast<void*>(parts), static_cast<void*>(x),
        static_cast<void*>(y), static_cast<void*>(z), static_cast<void*>(keys),
        static_cast<void*>(index), static_cast<void*>(sortedPos), static_cast<void*>(sortedVel),
        static_cast<void*>(sortedParts), static_cast<void*>(sortedStatus),
        static_cast<void*>(start), static_cast<void*>(end)}) {
    cudaFree(p);
  }
  for (float* p : sorted) cudaFree(p);
}

// The 2-D grid build of one step through the 2-D module, as the 2-D solver
// runs it: split positions, six bound reductions, the block, cell keys, the
// sort and the solid ALE reorder of thirteen arrays with the cell tables.
// A plane lattice of unit spacing, h = 1.3, numbered row by row as the set-up
// fills a part, each point moved by up to a quarter spacing; one in fifty
// held. Third argument 1: the same points numbered at random (every gather
// of the reorder a cache miss).
//   sph_bench --benchmark_filter=Grid2D
void BM_Grid2D(benchmark::State& state) {
  const Threads threads(state.range(1));
  const auto n = static_cast<uint32_t>(state.range(0));
  const auto row = static_cast<uint32_t>(std::ceil(std::sqrt(double(n))));
  const float side = float(row);
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> u(-0.25f, 0.25f);
  std::vector<float4> p4(n), v4(n, make_float4(0, 0, 0, 1));
  std::vector<uint32_t> st(n), pt(n, 1u);
  for (uint32_t i = 0; i < n; ++i) {
    p4[i] = make_float4(float(i % row) + u(gen), float(i / row) + u(gen), 0.0f, 1.3f);
    st[i] = i % 50 == 0 ? 2u : 0u;
  }
  if (state.range(2) == 1) std::shuffle(p4.begin(), p4.end(), gen);
  float4* q4[6] = {deviceCopy(p4), deviceCopy(v4), deviceCopy(v4),
                   deviceCopy(v4), deviceCopy(v4), deviceCopy(v4)};  // pos, vel, stresses, history
  float4* s4[6];
  for (float4*& a : s4) a = deviceArray<float4>(n);
  float* q1[5];
  float* s1[5];
  for (int k = 0; k < 5; ++k) {
    q1[k] = deviceCopy(std::vector<float>(n, 1.0f));
    s1[k] = deviceArray<float>(n);
  }
  uint32_t* status = deviceCopy(st);
  uint32_t* parts = deviceCopy(pt);
  uint32_t* sortedStatus = deviceArray<uint32_t>(n);
  uint32_t* sortedParts = deviceArray<uint32_t>(n);
  float* xyz[3] = {deviceArray<float>(n), deviceArray<float>(n), deviceArray<float>(n)};
  uint32_t* keys = deviceArray<uint32_t>(n);
  uint32_t* index = deviceArray<uint32_t>(n);
  const float cell = 2.6f;
  const double perAxis = std::floor((side + 3 * cell) / cell) + 1;
  const auto capacity = static_cast<uint32_t>(2 * perAxis * perAxis);
  uint32_t* start = deviceArray<uint32_t>(capacity);
  uint32_t* end = deviceArray<uint32_t>(capacity);
  CachedAllocator pool;
  double best[4] = {1e30, 1e30, 1e30, 1e30};
  SPH2DParams params{};
  for (auto _ : state) {
    double t[4];
    t[0] = seconds_of([&] {
      kernelsph2DSplitPos(status, q4[0], xyz[0], xyz[1], xyz[2], side / 2, side / 2, 0.0f,
                          static_cast<int>(n));
      float lo[3], hi[3];
      for (int k = 0; k < 3; ++k) lo[k] = kernelReductionFloatMin(xyz[k], n, pool, nullptr);
      for (int k = 0; k < 3; ++k) hi[k] = kernelReductionFloatMax(xyz[k], n, pool, nullptr);
      const float pad[3] = {1.5f * cell, 1.5f * cell, 0.5f * cell};
      float* origin[3] = {&params.grid_origin_x, &params.grid_origin_y, &params.grid_origin_z};
      float* size[3] = {&params.cell_size_x, &params.cell_size_y, &params.cell_size_z};
      float* length[3] = {&params.grid_length_x, &params.grid_length_y, &params.grid_length_z};
      uint32_t* count[3] = {&params.grid_cells_x, &params.grid_cells_y, &params.grid_cells_z};
      for (int k = 0; k < 3; ++k) {
        *origin[k] = lo[k] - pad[k];
        *length[k] = hi[k] + pad[k] - *origin[k];
        *count[k] = std::max(1u, static_cast<uint32_t>(*length[k] / cell));
        *size[k] = *length[k] / float(*count[k]);
      }
    });
    t[1] = seconds_of(
        [&] { kernelsph2DCalculateHash(keys, index, q4[0], static_cast<int>(n), params); });
    t[2] = seconds_of([&] { kernelRadixSortKeyUint(keys, index, n, pool, nullptr); });
    t[3] = seconds_of([&] {
      kernelsph2DALESolReorderDataAndFindCellStart(
          start, end, s4[0], s4[1], s4[2], s1[0], s1[1], s4[3], s4[4], s4[5], s1[2], s1[3], s1[4],
          sortedStatus, sortedParts, keys, index, q4[0], q4[1], q4[1], q1[0], q1[1], q4[3], q4[4],
          q4[5], q1[2], q1[3], q1[4], status, parts, n, capacity);
    });
    for (int k = 0; k < 4; ++k) best[k] = std::min(best[k], t[k]);
  }
  const double perParticle = 1e9 / double(n);
  state.counters["bounds_ns"] = best[0] * perParticle;
  state.counters["hash_ns"] = best[1] * perParticle;
  state.counters["sort_ns"] = best[2] * perParticle;
  state.counters["reorder_ns"] = best[3] * perParticle;
  state.counters["build_us"] = (best[0] + best[1] + best[2] + best[3]) * perParticle * 1e-3;
  // split: status 4 + position 16 in, 12 out, six reductions over 12 bytes
  // twice; hash: 16 in, 8 out; reorder: key and index 8, 124 gathered in and
  // 124 out; the cell tables cleared and written, 8 bytes per cell each.
  state.counters["bytes"] = 32.0 + 24.0 + 24.0 + 256.0 + 16.0 * double(capacity) / double(n);
  for (float4* a : q4) cudaFree(a);
  for (float4* a : s4) cudaFree(a);
  for (int k = 0; k < 5; ++k) {
    cudaFree(q1[k]);
    cudaFree(s1[k]);
  }
  for (float* a : xyz) cudaFree(a);
  for (uint32_t* a : {status, parts, sortedStatus, sortedParts, keys, index, start, end})
    cudaFree(a);
}
BENCHMARK(BM_Grid2D)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The host arrays of a solver over the cloud: one explosive part (D = 5000)
// never lit by the frame, fixed table capacity of twice the cells.
struct SolverModel {
  Cloud cloud;
  std::vector<float> coord, velo, density, pres, eint, history, stress, prop, force;
  std::vector<int32_t> fail, geo, ids;
  std::vector<double> box{-1e15, -1e15, -1e15, 1e15, 1e15, 1e15};
  std::vector<int32_t> faces{0, 0, 0, 0, 0, 0}, devices{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  double newDt = 0, gravityWork = 0, gravity[3] = {0, 0, 0};
  int32_t axes[3] = {0, 0, 0};
  float stepSum = 0;

  explicit SolverModel(uint32_t n) : cloud(makeCloud(n)) {
    for (uint32_t i = 0; i < n; ++i) {
      const float4 p = cloud.positions[i];
      coord.insert(coord.end(), {p.x, p.y, p.z, p.w});
      velo.insert(velo.end(), {0, 0, 0, 1});
      fail.push_back(0);
      geo.push_back(1);
      ids.push_back(static_cast<int32_t>(i + 1));
    }
    density.assign(n, 1000.0f);
    pres.assign(n, 0.0f);
    eint.assign(n, 0.0f);
    history.assign(2 * size_t{n}, 0.0f);
    stress.assign(6 * size_t{n}, 0.0f);
    force.assign(4 * size_t{n}, 0.0f);
    prop.assign(61, 0.0f);
    prop[0] = 1000.0f;
    prop[1] = 2.25e9f;
    prop[9] = 4.0f;
    prop[16] = 5000.0f;
    prop[17] = 1e15f;
  }

  void create(const std::string& prefix, int32_t cells, int32_t formulation = 101,
              int32_t precision = 0) {
    float unusedF[6] = {};
    int32_t unusedI[3] = {};
    double unusedD[1] = {};
    const int32_t n = static_cast<int32_t>(cloud.n);
    gpu_sph_fluid_create_(prefix.c_str(), coord.data(), velo.data(), density.data(), pres.data(),
                          prop.data(), unusedI, fail.data(), geo.data(), eint.data(),
                          history.data(), stress.data(), unusedF, unusedF, unusedI, unusedD,
                          unusedI, unusedI, 1, 0, cells, n, 2.6f, 3, formulation, 0, 1.3f,
                          box.data(), faces.data(), nullptr, unusedD, 0, 2, 0, 0, 0, ids.data(), 0,
                          0, precision, -1, 0, devices.data(), unusedI, 0);
  }

  SPHFluidStructureRun run() {
    SPHFluidStructureRun r{};
    r.coord = coord.data();
    r.velo = velo.data();
    r.force = force.data();
    r.fail = fail.data();
    r.prop = prop.data();
    r.newTimeStepOut = &newDt;
    r.stepSumOut = &stepSum;
    r.gravity = gravity;
    r.gravityAxes = axes;
    r.gravityWorkOut = &gravityWork;
    r.dt = 1e-6;
    r.time = 1e-3;
    r.pullEveryStep = 1;
    r.erosionMode = 2;
    return r;
  }
};

// Cells of the widened box of a cloud of n particles with cells of 2.6.
int32_t frame_cells(uint32_t n) {
  const double cells = std::floor((std::cbrt(double(n)) + 4 * 2.6) / 2.6) + 1;
  return static_cast<int32_t>(2 * cells * cells * cells);
}

// A solver over the cloud of a run's particle count and threads, writing its
// information file into a scratch folder; destroyed with the run.
struct BenchSolver {
  Threads threads;
  uint32_t n;
  ScratchFolder folder{"sph_bench"};
  SolverModel m;
  // Formulation 101 with the explosive part, or with water (the symplectic
  // bench); another formulation with water of the linear law.
  explicit BenchSolver(const benchmark::State& state, int32_t formulation = 101, bool water = false)
      : threads(state.range(1)), n(static_cast<uint32_t>(state.range(0))), m(n) {
    if (water) {
      // Water of the linear law (c0 = 1500) at rest, artificial viscosity
      // 0.1, mass of the unit spacing.
      m.prop[9] = 0.0f;
      m.prop[5] = 0.1f;
      m.prop[8] = 1e15f;
      m.prop[26] = 1e15f;
      for (uint32_t i = 0; i < n; ++i) m.velo[4 * i + 3] = 1000.0f;
    } else if (formulation != 101) {
      m.prop[8] = 1e15f;  // no speed cap
      m.prop[9] = 0.0f;   // linear law
    }
    if (formulation == 1000) {
      m.prop[30] = 1.0f;  // elastic, G = K / 2
      m.prop[33] = 1.125e9f;
    }
    const int32_t precision = water ? static_cast<int32_t>(state.range(2)) : 0;
    m.create(folder.path().string() + "/", frame_cells(n), formulation, precision);
  }
  ~BenchSolver() { gpu_sph_fluid_destroy_(); }
  BenchSolver(const BenchSolver&) = delete;
  BenchSolver& operator=(const BenchSolver&) = delete;
};

void BM_Frame(benchmark::State& state) {
  BenchSolver b(state);
  const uint32_t n = b.n;
  SolverModel& m = b.m;
  SPHFluidSolver& s = *sph_fluid_solver;
  double best = 1e30;
  for (auto _ : state) {
    best = std::min(best, seconds_of([&] {
                      s.refreshNeighbourGrid(m.run());
                      cudaDeviceSynchronize();
                    }));
  }
  state.counters["frame_us"] = best * 1e6 / double(n);
  // As the rebuild above, with the block built by the solver.
  state.counters["bytes"] = 44.0 + 28.0 + 120.0 + 8.0 * double(s.cells() + 1u) / double(n);
}

// One relaxation sweep over the whole cloud, seeded from its centre: each
// particle visits the 27 cells around its own (about 470 candidates).
void BM_IgnitionSweep(benchmark::State& state) {
  BenchSolver b(state);
  const uint32_t n = b.n;
  SPHFluidSolver& s = *sph_fluid_solver;
  s.refreshNeighbourGrid(b.m.run());
  const SPHDeviceArrays& d = s.arrays();
  const float centre = float(std::cbrt(double(n)) / 2);
  kernelSPHDetonateHE(static_cast<const float4*>(d.positions),
                      static_cast<const uint32_t*>(d.partIndex),
                      static_cast<float*>(d.detonationTimes), 1, n, nullptr, centre, centre, centre,
                      3.0f, 5000.0f, 0.0);
  cudaMemcpy(d.previousDetonationTimes, d.detonationTimes, n * sizeof(float),
             cudaMemcpyDeviceToDevice);
  uint32_t* done = deviceArray<uint32_t>(n);
  double best = 1e30;
  for (auto _ : state) {
    best = std::min(
        best, seconds_of([&] {
          kernelComputeIgnition(
              static_cast<const float4*>(d.sortedPositions), static_cast<float*>(d.detonationTimes),
              static_cast<const float*>(d.partProperties),
              static_cast<const uint32_t*>(d.sortedPartIndex),
              static_cast<const uint32_t*>(d.cellStart), static_cast<const uint32_t*>(d.cellEnd),
              static_cast<const uint32_t*>(d.sortIndices), done, 3,
              static_cast<const float*>(d.previousDetonationTimes), -1e-6f, n, nullptr);
          cudaDeviceSynchronize();
        }));
  }
  state.counters["sweep_us"] = best * 1e6 / double(n);
  cudaFree(done);
}

// Whole Symplectic SPH steps (formulation 101) of the water cloud: density,
// momentum, integration and sort stages from the solver's own timers, each
// the fastest over the iterations, in us per particle-cycle; "step_us" is
// the whole step. Arguments: particles, threads (0: all cores), precision
// (1: double). "bytes" is what the stages stream at least per particle
// (neighbour data read once per pair through the cache is not counted):
// sorted copies gathered twice (positions, velocities and four scalars),
// the rates, XSPH sums and energy rate written and read, the particle state
// read and written by the integration.
// The fastest time of each of the solver's four stage timers and of the
// whole step over the iterations, in us per particle.
struct StageTimes {
  double stage[4];
  double step;
};
StageTimes stage_times(benchmark::State& state, BenchSolver& b) {
  SolverModel& m = b.m;
  SPHFluidSolver& s = *sph_fluid_solver;
  double best[5] = {1e30, 1e30, 1e30, 1e30, 1e30};
  double time = 1e-3;
  s.execute([&] {
    SPHFluidStructureRun r = m.run();
    r.time = time;
    return r;
  }());
  for (auto _ : state) {
    float before[4], after[4];
    for (int k = 0; k < 4; ++k) before[k] = s.stageSeconds(k);
    time += 1e-6;
    const double whole = seconds_of([&] {
      SPHFluidStructureRun r = m.run();
      r.time = time;
      r.dtPrevious = 1e-6;
      r.resultInterval = r.asciiInterval = r.dumpInterval = r.endTime = 1e30;
      s.execute(r);
      cudaDeviceSynchronize();
    });
    for (int k = 0; k < 4; ++k) {
      after[k] = s.stageSeconds(k);
      best[k] = std::min(best[k], double(after[k] - before[k]));
    }
    best[4] = std::min(best[4], whole);
  }
  const double us = 1e6 / double(b.n);
  return {{best[0] * us, best[1] * us, best[2] * us, best[3] * us}, best[4] * us};
}

void BM_Symplectic(benchmark::State& state) {
  BenchSolver b(state, 101, true);
  const double real = state.range(2) == 1 ? 8.0 : 4.0;
  const StageTimes t = stage_times(state, b);
  state.counters["density_us"] = t.stage[0];
  state.counters["momentum_us"] = t.stage[1];
  state.counters["integration_us"] = t.stage[2];
  state.counters["sort_us"] = t.stage[3];
  state.counters["step_us"] = t.step;
  state.counters["bytes"] = 2 * (8 + 12 * real) + 16 * real + 2 * 9 * real + 24 * real;
}

// Whole Nerivald-ALE steps (formulation 6) of the water cloud, stages apart
// in us per particle-cycle: the predictor, the interaction (free-surface
// matrix and eigenvalue, shifting sums, reference velocities, flux sums),
// the corrector and the sort (reorder and next keys). Arguments as for the
// Symplectic bench. "bytes": the sorted copies gathered once (positions,
// velocities, five scalars, part and status), the matrix and count written
// and read, the three shifting sums and the reference velocity written and
// read, the rate 4-vector and three rates written and read, and the state
// read and written by both integration stages (with its step-start copy).
void BM_AleStep(benchmark::State& state) {
  BenchSolver b(state, 6, true);
  const double real = state.range(2) == 1 ? 8.0 : 4.0;
  const StageTimes t = stage_times(state, b);
  state.counters["step1_us"] = t.stage[0];
  state.counters["interaction_us"] = t.stage[1];
  state.counters["step2_us"] = t.stage[2];
  state.counters["sort_us"] = t.stage[3];
  state.counters["step_us"] = t.step;
  state.counters["bytes"] =
      2 * (8 + 13 * real) + 2 * 7 * real + 2 * 16 * real + 2 * 7 * real + 2 * 2 * 15 * real;
}

// One step of formulation range(2), the frame included: about 74 neighbours
// per particle.
void BM_ClassicStep(benchmark::State& state) {
  const auto formulation = static_cast<int32_t>(state.range(2));
  BenchSolver b(state, formulation);
  SPHFluidSolver& s = *sph_fluid_solver;
  double best = 1e30;
  for (auto _ : state) {
    best = std::min(best, seconds_of([&] {
                      s.execute(b.m.run());
                      cudaDeviceSynchronize();
                    }));
  }
  state.counters["step_us"] = best * 1e6 / double(b.n);
}

// One step of Solid Nerivald-ALE (formulation 1006) over the same cloud as
// the Classic steps: five neighbour passes.
void BM_SolidAleStep(benchmark::State& state) {
  BM_ClassicStep(state);
}

// One step of Solid SPH (formulation 1000) over the same cloud, elastic on
// the linear law, in us per particle-cycle: the whole step, and the mean of
// each timed stage over the iterations (predictor; reorder and flux sums;
// corrector with the rotation, material update and time step; sort).
void BM_SolidStep(benchmark::State& state) {
  BenchSolver b(state, 1000);
  SPHFluidSolver& s = *sph_fluid_solver;
  double best = 1e30, before[4];
  for (int k = 0; k < 4; ++k) before[k] = s.stageSeconds(k);
  for (auto _ : state) {
    best = std::min(best, seconds_of([&] {
                      s.execute(b.m.run());
                      cudaDeviceSynchronize();
                    }));
  }
  const double per = 1e6 / double(b.n) / double(std::max<int64_t>(state.iterations(), 1));
  const char* names[4] = {"predictor_us", "flux_us", "corrector_us", "sort_us"};
  for (int k = 0; k < 4; ++k) state.counters[names[k]] = (s.stageSeconds(k) - before[k]) * per;
  state.counters["step_us"] = best * 1e6 / double(b.n);
}

// Steps of the 2-D solver over a plane steel lattice (spacing 1 mm, h =
// 1.6 mm, about 32 neighbours within 2h) at rest with small random
// velocities, in us per particle-cycle: the upload, the box, the launcher
// sequence (first half step, grid, renormalisation, reference velocity,
// momentum sums, second half step, rotation, material, time step) and the
// download, and the sequence split by stage (integration counts both half
// steps, material the rotation and the material update). "bytes": the arrays the sequence reads and writes once each
// (about 60 floats a particle, the neighbour gathers not counted).
//   sph_bench --benchmark_filter=Step2D
void BM_Step2D(benchmark::State& state) {
  const Threads threads(state.range(1));
  auto n = static_cast<int32_t>(state.range(0));
  const auto row = static_cast<int32_t>(std::ceil(std::sqrt(double(n))));
  const float dx = 1e-3f, h = 1.6e-3f;
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> coord, velo, density(n, 7850.0f), pres(n, 0.0f), eint(n, 0.0f),
      history(4 * size_t(n), 0.0f), stress(6 * size_t(n)), force(4 * size_t(n), 0.0f);
  std::vector<int32_t> ghost(n, 0), fail(n, 0), geo(n, 1);
  for (int32_t i = 0; i < n; ++i) {
    coord.insert(coord.end(), {dx * float(i % row), dx * float(i / row), 0.0f, h});
    velo.insert(velo.end(), {u(gen), u(gen), 0.0f, 7850.0f * dx * dx});
  }
  std::vector<float> prop(kSPH2DPartValues, 0.0f);
  prop[0] = 7850.0f, prop[1] = 1.6e11f, prop[3] = -1e15f, prop[8] = 1e15f, prop[30] = 1.0f;
  prop[33] = 8.0e10f;
  ScratchFolder folder{"sph_bench"};
  const std::string prefix = folder.path().string() + "/";
  int32_t parts = 1, restart = 0, cells = -1, dimension = 2, formulation = 1000, symmetry = 0;
  int32_t requested = -1, order = 0;
  float support = 2.0f * h;
  gpu_sph_2d_create_(prefix.c_str(), coord.data(), velo.data(), density.data(), pres.data(),
                     prop.data(), ghost.data(), fail.data(), geo.data(), eint.data(),
                     history.data(), &parts, &restart, &cells, &n, &support, &dimension,
                     &formulation, &symmetry, &requested, &order);
  SPH2DSolver& s = *sph_2D_solver;
  float stepSum = 0.0f, newDt = 0.0f;
  SPH2DStructureRun r{};
  r.coord = coord.data();
  r.velo = velo.data();
  r.force = force.data();
  r.pres = pres.data();
  r.eint = eint.data();
  r.density = density.data();
  r.fail = fail.data();
  r.prop = prop.data();
  r.stepSumOut = &stepSum;
  r.stress = stress.data();
  r.history = history.data();
  r.dt = r.dtPrevious = 1e-8f;
  r.newTimeStepOut = &newDt;
  r.time = 1e-6f;
  r.resultInterval = r.asciiInterval = 1.0f;
  double best[4] = {1e30, 1e30, 1e30, 1e30};
  constexpr int stages = SPH2DSolver::kStageCount;
  double stage[stages], bestStage[stages];
  std::fill_n(bestStage, stages, 1e30);
  s.setStageSeconds(stage);
  for (auto _ : state) {
    double t[4];
    std::fill_n(stage, stages, 0.0);
    t[0] = seconds_of([&] { s.setDeviceMemory(r); });
    t[1] = seconds_of([&] { s.calculateDomain(); });
    t[2] = seconds_of([&] { s.calculateParticleInteraction(r); });
    t[3] = seconds_of([&] { s.getDeviceMemory(r); });
    for (int k = 0; k < 4; ++k) best[k] = std::min(best[k], t[k]);
    for (int k = 0; k < stages; ++k) bestStage[k] = std::min(bestStage[k], stage[k]);
  }
  s.setStageSeconds(nullptr);
  const double us = 1e6 / double(n);
  state.counters["upload_us"] = best[0] * us;
  state.counters["box_us"] = best[1] * us;
  state.counters["sequence_us"] = best[2] * us;
  state.counters["download_us"] = best[3] * us;
  state.counters["step_us"] = (best[0] + best[1] + best[2] + best[3]) * us;
  // The sequence by stage (best of each over the runs).
  const char* names[stages] = {"integration_us", "grid_us",     "renorm_us", "velref_us",
                               "momentum_us",    "material_us", "timestep_us"};
  for (int k = 0; k < stages; ++k) state.counters[names[k]] = bestStage[k] * us;
  state.counters["bytes"] = 60.0 * 4.0;
  gpu_sph_2d_destroy_();
}

// The Solid Nerivald-ALE material update over 10^5 particles of one part,
// every particle yielding (or compressed past its strength) in each timed
// update: the state is restored before each launch.
struct AleModel {
  const char* name;
  int code, damage;
  int planes;  // history planes the model reads and writes
  double rho0, compression;
  std::vector<std::pair<int, double>> values;
};

const std::vector<AleModel>& ale_models() {
  static const std::vector<AleModel> table{
      {"jc_damage1", 2, 1, 8, 7850, 1.0,
       {{34, 3e8}, {35, 2e9}, {36, 0.8}, {37, 0.01}, {38, 1.0}, {39, 293}, {40, 1800}, {41, 1},
        {42, 450}, {43, 0.9}, {48, 0.05}, {49, 3.44}, {50, -2.12}, {51, 0.002}, {52, 0.61},
        {53, 1}, {54, 293}, {55, 1356}}},
      {"metal3_rate", 3, 0, 8, 7850, 1.0,
       {{34, 1}, {37, 0.2}, {38, 40}, {40, 293}, {41, 1800}, {59, 450}, {60, 0.9}}},
      {"work11", 11, 0, 16, 7850, 1.0,
       {{35, 2e9}, {36, 0.8}, {37, 0.01}, {40, 1800}, {41, 1}, {42, 450}, {45, 1e3}, {47, 1e6},
        {48, 1e8}, {49, 1e6}, {51, 0.05}, {52, 3.4}, {53, -2.1}}},
      {"zerilli41", 41, 0, 9, 7850, 1.0,
       {{34, 1.5e8}, {35, 1e4}, {36, 1e-4}, {37, 3e8}, {38, 0.5}, {39, 1e8}, {40, 5e8},
        {41, 1}, {42, 0.003}, {43, 0.0002}, {44, 0.005}, {45, 0.0003}, {59, 450}, {60, 0.9}}},
      {"steinberg57", 57, 0, 8, 7850, 1.0,
       {{34, 4e8}, {35, 36}, {36, 0.45}, {37, 0.01}, {38, 1.8}, {39, -2e7}, {40, 6.8e8},
        {41, 1790}, {42, 1.67}, {43, 1.5}, {44, 293}, {59, 450}, {60, 0.9}}},
      {"explosive12", 12, 0, 6, 1800, 1.1,
       {{34, 5e7}, {36, 1}, {37, 5e11}, {38, 1e10}, {39, 1e9}, {40, 4.5}, {41, 1.2}, {42, 0.3},
        {44, 100}, {45, 4}, {46, 1e-10}, {47, 1e9}, {48, 1e9}, {50, 0.3}, {51, 1e5}, {53, 1}}},
      {"ceramic20", 20, 0, 5, 3700, 1.01,
       {{34, 0.93}, {35, 0.31}, {37, 0.6}, {38, 0.6}, {39, 1}, {40, 0.2e9}, {42, 2.79e9},
        {43, 1.46e9}, {44, 1}, {45, 0.005}, {46, 1}, {47, 130.95e9}}},
      {"hjc21", 21, 0, 5, 2440, 1.002,
       {{34, 0.79}, {35, 1.6}, {36, 0.61}, {38, 48e6}, {39, 4e6}, {40, 1}, {41, 0.01},
        {42, 7}, {43, 16e6}, {44, 1e-3}, {45, 800e6}, {46, 0.1}, {47, 0.04}, {48, 1},
        {49, 85e9}, {50, -171e9}, {51, 208e9}}},
      {"concrete34", 34, 0, 24, 2400, 1.0,
       {{34, 1e10}, {35, 2e10}, {36, 1e8}, {37, 2e8}, {38, 0.01}, {39, 2}, {42, 1e3}, {43, 1e3},
        {44, 1}, {45, 2}, {46, 0.1}, {47, 1e-5}, {48, 0.5}, {49, 0.2}, {50, -1e6}, {51, 1},
        {52, 1}}},
      {"visco32", 32, 1, 22, 7850, 1.0,
       {{34, 3e8}, {35, 1e8}, {36, 10}, {37, 5e7}, {38, 100}, {40, 1e-5}, {41, 0.01},
        {42, 0.1}, {43, 1}, {44, 293}, {45, 1700}, {48, 0.05}, {59, 450}, {60, 0.9}}},
      {"leetarver46", 46, 0, 10, 1900, 1.1,
       {{10, 6.5467e11}, {11, 7.1236e9}, {12, 4.5}, {13, 1.5}, {14, 0.5}, {15, 6.9e9},
        {31, 3e9}, {32, 5e7}, {33, 0}, {34, 1}, {35, 7.781e13}, {36, -2.982e9}, {37, 11.3},
        {38, 1.13}, {39, 0.8938}, {41, 1e6}, {42, 0.05}, {43, 0.667}, {44, 0.667}, {45, 0.111},
        {48, 1e7}, {49, 2}, {50, 1}, {52, 0.02}, {53, 1}, {55, 5e-3}, {59, 2.487e6}}},
  };
  return table;
}

template <class Real>
void ale_material_run(benchmark::State& state, const AleModel& m) {
  using V4 = typename std::conditional<sizeof(Real) == 4, float4, double4>::type;
  using R3 = typename std::conditional<sizeof(Real) == 4, float3, double3>::type;
  constexpr uint32_t kPlanes = 26;
  const uint32_t n = 100000;
  Threads threads(state.range(1));
  std::vector<Real> props(61, Real(0));
  props[0] = Real(m.rho0), props[1] = Real(160e9), props[3] = Real(-1e9), props[9] = Real(7);
  props[30] = Real(m.code), props[33] = Real(80e9), props[46] = Real(m.damage);
  props[31] = Real(2e11), props[32] = Real(0.25);
  for (const auto& [k, v] : m.values) props[static_cast<size_t>(k)] = Real(v);
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<V4> x, v, sd(n), so(n), fd(n), fo(n), rd, ro, ed(n), eo(n);
  std::vector<Real> rho, V, e(n, Real(1e4)), p(n, Real(1e8)), c(n, Real(4000)),
      light(n, Real(1e15)), hist(size_t{kPlanes} * n, Real(0)), planes(size_t{kPlanes} * n);
  std::vector<uint32_t> status(n, 0), part(n, 1);
  for (uint32_t i = 0; i < n; ++i) {
    x.push_back(V4{Real(u(gen)), Real(u(gen)), Real(u(gen)), Real(0.001)});
    v.push_back(V4{0, 0, 0, Real(1e-6)});
    rho.push_back(Real(m.rho0 * m.compression * (1 + 1e-4 * u(gen))));
    V.push_back(Real(1e-6) / rho.back());
    // About 1.5 times the yield stress of the metals in one step of 1 us.
    const double r = 2e3 * (2 + u(gen)), y = -r / 2 + 0.1 * r * u(gen), z = -r - y;
    rd.push_back(V4{Real(r), Real(y), Real(z), Real(0)});
    ro.push_back(V4{Real(0.2 * r * u(gen)), Real(0.2 * r * u(gen)), Real(0.2 * r * u(gen)), 0});
    hist[3u * n + i] = Real(293);
    hist[6u * n + i] = Real(1356);
    hist[8u * n + i] = Real(3e8);
  }
  std::vector<int32_t> curve_ints{0, 1, 3, 0, 0, 0, 0, 0, 0, 0};
  std::vector<double> curve_values{0, 3e8, 0.1, 5e8, 1, 7e8};
  SPHParamsBlock<Real> params{};
  params.state_slot = kPlanes - 1;
  params.history_count = kPlanes;
  auto* dx = deviceCopy(x);
  auto* dv = deviceCopy(v);
  auto* dsd = deviceCopy(sd);
  auto* dso = deviceCopy(so);
  auto* dfd = deviceCopy(fd);
  auto* dfo = deviceCopy(fo);
  auto* drd = deviceCopy(rd);
  auto* dro = deviceCopy(ro);
  auto* ded = deviceCopy(ed);
  auto* deo = deviceCopy(eo);
  auto* drho = deviceCopy(rho);
  auto* dV = deviceCopy(V);
  auto* de = deviceCopy(e);
  auto* dp = deviceCopy(p);
  auto* dc = deviceCopy(c);
  auto* dl = deviceCopy(light);
  auto* dh = deviceCopy(hist);
  auto* dpl = deviceCopy(planes);
  auto* dpr = deviceCopy(props);
  auto* dst = deviceCopy(status);
  auto* dpa = deviceCopy(part);
  auto* dci = deviceCopy(curve_ints);
  auto* dcv = deviceCopy(curve_values);
  // The renormalisation launcher uploads the block the material launcher
  // reads (here over no particles).
  const auto upload = [&](auto* none3) {
    if constexpr (sizeof(Real) == 4)
      kernelSPHRenormalizedSolidAle(nullptr, nullptr, nullptr, nullptr, none3, none3, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, 3, 0, 1, params,
                                    nullptr, 0, 1);
    else
      kernelSPHRenormalizedSolidAle_d(nullptr, nullptr, nullptr, nullptr, none3, none3, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, 3, 0, 1,
                                      params, nullptr, 0, 1);
  };
  upload(static_cast<R3*>(nullptr));
  const auto restore = [](auto* device, const auto& values) {
    cudaMemcpy(device, values.data(), values.size() * sizeof(values[0]), cudaMemcpyHostToDevice);
  };
  double best = 1e30;
  for (auto _ : state) {
    restore(dsd, sd), restore(dso, so), restore(drho, rho), restore(dp, p), restore(dh, hist);
    restore(ded, ed), restore(deo, eo), restore(dst, status);
    best = std::min(best, seconds_of([&] {
                      const Real dt = Real(1e-6);
                      if constexpr (sizeof(Real) == 4)
                        kernelSPHAleMaterial(dx, dv, nullptr, drho, dV, dsd, dso, de, dp, dc, dfd,
                                             dfo, drd, dro, ded, deo, dpl, dh, dl, dt, dt,
                                             Real(1e-5), dst, dpa, dpr, 3, n, n, dci, dcv,
                                             nullptr, 0);
                      else
                        kernelSPHAleMaterial_d(dx, dv, nullptr, drho, dV, dsd, dso, de, dp, dc,
                                               dfd, dfo, drd, dro, ded, deo, dpl, dh, dl, dt, dt,
                                               Real(1e-5), dst, dpa, dpr, 3, n, n, dci, dcv,
                                               nullptr, 0);
                      cudaDeviceSynchronize();
                    }));
  }
  // Read: position and velocity w, density, both stress arrays, energy,
  // pressure, the diffusion, rate and strain arrays, the dissipation plane,
  // status and part; written: the stresses, pressure, sound speed, energy,
  // strain and the dissipation plane; each touched history plane both ways.
  const double r = sizeof(Real);
  const double reads = 2 * r + r + 8 * r + 2 * r + 24 * r + r + 8;
  const double writes = 8 * r + 3 * r + 8 * r + r;
  state.counters["us_per_update"] = best * 1e6 / double(n);
  state.counters["bytes"] = reads + writes + 2 * r * (m.planes + 1);
  state.SetLabel(m.name);
  for (void* a : std::initializer_list<void*>{dx, dv, dsd, dso, dfd, dfo, drd, dro, ded, deo,
                                              drho, dV, de, dp, dc, dl, dh, dpl, dpr, dst, dpa,
                                              dci, dcv})
    cudaFree(a);
}

void BM_AleMaterial(benchmark::State& state) {
  const AleModel& m = ale_models()[static_cast<size_t>(state.range(0))];
  if (state.range(2) == 0)
    ale_material_run<float>(state, m);
  else
    ale_material_run<double>(state, m);
}

// ---- Mid-run states from restart dumps --------------------------------------------------
// A dump is read as a "d=" continuation reads it (the SPH solver re-created
// from it with its carried rates), then the SPH step runs `cycles` times at
// the dump's time step, in three rounds, the fastest round kept:
// - contact: the SPH-to-structure contact (sph_contact_), when the model has it;
// - the solver's step (sph_gpu_) with its own stage clocks: "grid and sort"
//   (keys, radix sort, reorder), "neighbour sums" (the density or flux and
//   the momentum passes), the two integration stages (for the solid
//   formulations the second holds the rotation and the material update), and
//   the rest of the call (uploads, box, time step reduction, downloads);
// - outputs: a step with the result and ASCII output due (the solver pulls
//   the result arrays) less a step without.
// The structure does not move between the cycles (only the SPH step runs).
// Printed in microseconds per particle-cycle; "resident" is the bytes per
// particle of the solver's device arrays (every array the step may touch,
// the cell table included), an upper bound of what one cycle streams.
namespace midrun {

// One SPH cycle as the step driver runs it, at the kept time step.
void advance(double dt) {
  rg(kPreviousTimeStep) = rg(kTimeStep);
  rg(kTimeStep) = dt;
  rg(kCurrentTime) += dt;
  ig(kCycleCounter) += 1;
}

double resident_bytes(const SPHFluidSolver& s) {
  double bytes = 0.0;
  for (const SPHPlannedArray& row : sph_memory_plan())
    if (s.arrays().*row.slot != nullptr)
      bytes += double(s.plannedLength(row.length)) * s.elementBytes(row.element);
  return bytes;
}

void bench_dump(const std::string& dump, int cycles) {
  midrun_read_dump(dump);
  if (sph_fluid_solver == nullptr || ig(kSphPresent) == 0) {
    std::printf("%s: no 3-D SPH solver in the dump\n", dump.c_str());
    return;
  }
  SPHFluidSolver& s = *sph_fluid_solver;
  const double dt = rg(kTimeStep) > 0.0 ? rg(kTimeStep) : rg(kSphTimeStepLimit);
  const bool contact = sph_ig(kSphContactOn) == 1;
  const double n = double(s.particles());
  const double dumped_at = rg(kCurrentTime);
  midrun_hold_output();
  // Stage clocks: 0 first integration, 1 neighbour sums, 2 second
  // integration, 3 grid and sort (inside 2 for the solid formulations).
  double best_stage[4] = {1e30, 1e30, 1e30, 1e30}, best_solver = 1e30, best_contact = 1e30,
         best_due = 1e30;
  for (int round = 0; round < 3; ++round) {
    double stage0[4];
    for (int k = 0; k < 4; ++k) stage0[k] = s.stageSeconds(k);
    double contact_s = 0.0, solver_s = 0.0;
    for (int c = 0; c < cycles; ++c) {
      advance(dt);
      midrun_hold_output();
      if (contact) contact_s += seconds_of([] { sph_contact_(); });
      solver_s += seconds_of([] {
        sph_gpu_();
        cudaDeviceSynchronize();
      });
    }
    for (int k = 0; k < 4; ++k)
      best_stage[k] = std::min(best_stage[k], double(s.stageSeconds(k)) - stage0[k]);
    best_solver = std::min(best_solver, solver_s);
    best_contact = std::min(best_contact, contact_s);
    // The same steps with every result and ASCII output due.
    double due_s = 0.0;
    for (int c = 0; c < cycles; ++c) {
      advance(dt);
      midrun_hold_output();
      rg(kResultInterval) = rg(kAsciiInterval) = dt;
      rg(kResultAccumulator) = rg(kAsciiAccumulator) = dt;
      due_s += seconds_of([] {
        sph_gpu_();
        cudaDeviceSynchronize();
      });
    }
    best_due = std::min(best_due, due_s);
  }
  const double per = 1e6 / (n * cycles);
  const bool solid = s.formulationNumber() >= 1000;
  // The solid formulations run the sort clock twice: around the reorder
  // (outside the other clocks) and around the next keys and sort (inside the
  // second integration stage's clock).
  const double timed = best_stage[0] + best_stage[1] + best_stage[2] + (solid ? 0 : best_stage[3]);
  std::printf(
      "\n%s: formulation %d, %.0f particles at t = %.4g s, %d threads, %d cycles, dt %.4g s\n",
      dump.c_str(), s.formulationNumber(), n, dumped_at, omp_get_max_threads(), cycles, dt);
  std::printf("  %-58s %10s\n", "stage", "us/p-cyc");
  const auto row = [&](const char* name, double seconds) {
    std::printf("  %-58s %10.4f\n", name, seconds * per);
  };
  if (solid) {
    row("grid and sort (reorder; keys and sort, also in corrector)", best_stage[3]);
    row("predictor (1st integration step)", best_stage[0]);
    row("neighbour sums (fluxes, momentum)", best_stage[1]);
    row("corrector, rotation, material, next keys and sort", best_stage[2]);
    row("rest of the call (reorder, uploads, time step, downloads)",
        std::max(0.0, best_solver - timed));
  } else {
    row("grid and sort (population, keys, sort)", best_stage[3]);
    row("density sums and state (1st integration step)", best_stage[0]);
    row("momentum sums", best_stage[1]);
    row("motion (2nd integration step)", best_stage[2]);
    row("rest of the call (sorted copies, uploads, downloads)", std::max(0.0, best_solver - timed));
  }
  row("contact", contact ? best_contact : 0.0);
  row("outputs (result and ASCII rows due, extra)", std::max(0.0, best_due - best_solver));
  row("whole SPH step (contact, solver)", best_solver + (contact ? best_contact : 0.0));
  std::printf("  resident device bytes per particle %.0f; sort share %.1f %%\n",
              resident_bytes(s) / n, 100.0 * best_stage[3] / best_solver);
}

}  // namespace midrun

}  // namespace

BENCHMARK(BM_Step2D)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_AleMaterial)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 0}, {0, 1}})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Symplectic)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_AleStep)
    ->ArgsProduct({{100000, 1000000}, {1, 8}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ClassicStep)
    ->ArgsProduct({{100000, 1000000}, {1, 8}, {1, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SolidStep)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SolidAleStep)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 8}, {1006}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Frame)
    ->ArgsProduct({{100000, 1000000}, {1, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_IgnitionSweep)
    ->ArgsProduct({{100000, 1000000}, {1, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_GridRebuild)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 4, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#endif  // !KESTROM_DEVICE_CUDA

// "--dump DUMP" (any number, with "--cycles N") runs the mid-run states;
// anything else goes to the benchmark library.
#if !defined(KESTROM_DEVICE_CUDA)
int main(int argc, char** argv) {
  return midrun_main(argc, argv, midrun::bench_dump);
}
#else
BENCHMARK_MAIN();
#endif
