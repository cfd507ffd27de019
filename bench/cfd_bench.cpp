// The gas step on the CPU by stage: a closed unit box of air with a ball of
// air at five times the ambient pressure in its centre (every stage does its
// whole work: the ball's blast moves through the grid), 10^5 to 10^7 cells.
// Last argument: threads (0 = all cores). Counters: microseconds per
// cell-step of the whole step and of each stage (wall time), and the bytes
// per cell-step each stage streams (cell arrays read and written once per
// sweep; neighbour values come from the cache).
//
// Figures on the shared 15-core machine under a load average of 40 to 55
// (wall time, best of three): 420 bytes per cell-step; one thread 0.165 us
// per cell-step at 1e5 cells, 0.154 at 1e6, 0.193 at 1e7 (transport 0.07,
// face ratios 0.043, the other stages 0.013 to 0.02 each); eight threads
// 0.145, 0.109 and 0.067 (3.2 times one thread at 1e7, about 7 GB/s); all
// cores no faster than eight. The small grid gains nothing on the loaded
// machine: its eight parallel sweeps per step wait for threads to be
// scheduled.
//
// The GPU gas module's step on the host device (BM_GasStepDevice, the same
// box): 876 bytes per cell-step. Load average about 10: one thread 0.263 us
// per cell-step at 1e6 cells (advection with the equation of state 0.169,
// flux and velocity 0.055, density and energy 0.021, diffusion 0.018) and
// 0.292 at 1e7 (9.9 M cells); eight threads 0.078 at 1e6 (3.4 times one
// thread, 11 GB/s) and 0.051 at 1e7 (5.7 times, 17 GB/s). Under a load of 40
// eight threads gained only 1.4 to 1.7 times at 1e6 and nothing at 1e5.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_threads.h"
#include "block_deck.h"
#include "cfd/setup/cfd_setup.h"
#include "cfd/step/cfd_step.h"
#include "cfd.h"
#include "cfd_bench_build.h"
#include "database.h"
#include "globals.h"
#include "gpu/kestrom_solver.h"
#include "gpu/module_params.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const ScratchFolder f("kestrom_cfd_bench");
  return f.path();
}

void build_domain(int64_t cells) {
  const fs::path path = folder() / "cfd.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n*CFD_DOMAIN\n1\n0, 0, %.12g, 1\n"
               "0, 0, 0, 1, 1, 1, 0\n1, 1, 1, 1, 1, 1\n0\n"
               "*GEOMETRY_SPHERE\n\"ball\"\n1, 0\n0.5, 0.5, 0.5, 0.2\n"
               "*CFD_GAS\n1, 1\nUSER, 1, 0\n1.2, 1.4, 1.25e6, 717, 0\n0\n*PART\n\"p\"\n1, 0\n",
               1.0 / double(cells));
  write_hex_block(f, 1, 1, 1, 0.1);
  std::fprintf(f, "*END\n");
  std::fclose(f);
  build_cfd_bench_deck(folder(), path);
}

// Bytes per cell each stage streams: face ratios (density, code in; six
// ratios out), velocity (pressure, density, code, energy, omega; velocity in
// and out), buffers (the two buffers), compression (velocity, density,
// fraction, energy, pressure, lighting time in; density, energy, masses,
// cell energy, divergence out), transport (two sweeps: totals with the
// fluxes, recovery with the velocities), diffusion (two sweeps).
constexpr double kBytes[6] = {32, 52, 8, 64, 212, 52};
constexpr const char* kStage[6] = {"flux_sf",     "velocity",  "buffers",
                                   "compression", "advection", "diffusion"};

// Arguments: cells per axis, threads.
void BM_GasStep(benchmark::State& state) {
  build_domain(state.range(0));
  const Threads threads(state.range(1));
  const cfd::step::GasArrays arrays = cfd::step::GasArrays::named();
  const cfd::Grid& g = arrays.grid;
  double seconds[6] = {};
  int64_t steps = 0;
  for (auto _ : state) {
    const float a = static_cast<float>(0.9 * rg(kCfdTimeStep));
    rg(kCurrentTime) += a;
    for (int k = 0; k < 6; ++k)
      seconds[k] += seconds_of([&] { run_stage(static_cast<cfd::step::Stage>(k), arrays, a); });
    ++steps;
  }
  const double cell_steps = double(g.n) * double(steps);
  double total = 0.0, bytes = 0.0;
  for (int k = 0; k < 6; ++k) {
    state.counters[std::string(kStage[k]) + "_us"] = seconds[k] * 1e6 / cell_steps;
    total += seconds[k], bytes += kBytes[k];
  }
  state.counters["cells"] = double(g.n);
  state.counters["step_us"] = total * 1e6 / cell_steps;
  state.counters["bytes"] = bytes;
  state.counters["GB_per_s"] = bytes * cell_steps / total * 1e-9;
  db_reset_();
}

void step_args(benchmark::internal::Benchmark* b) {
  for (int64_t cells : {46, 100, 215})
    for (int threads : {1, 8, 0}) b->Args({cells, threads});
}

// The GPU gas module's step on the host device, by phase (the module's own
// timers: flux and velocity with the buffers, density and energy, advection
// with the equation of state, diffusion with the readback). Bytes per
// cell-step the phases stream, each kernel's arrays read and written once:
// flux and velocity 100, buffers 28, density and energy 120, mass weight
// 104, advection 1 216, advection 2 204, advection 3 64, diffusion 40.
constexpr double kDeviceBytes = 100 + 28 + 120 + 104 + 216 + 204 + 64 + 40;
constexpr const char* kPhase[4] = {"flux_velocity", "density_energy", "advection", "diffusion"};

void BM_GasStepDevice(benchmark::State& state) {
  build_domain(state.range(0));
  const Threads threads(state.range(1));
  std::array<int32_t, 70> table;
  table.fill(-1);
  auto solver = std::make_unique<KestromSolver>(0, 1, table.data(), -1, 0, 0, 0, 0, 0, "bench",
                                                folder().string() + "/");
  const int32_t zero = 0;
  auto f = [](slot::S k) { return &db_at(k, 1); };
  auto i = [](slot::I k) { return &db_at(k, 1); };
  solver->createCFD(packCFDInitParam(
      f(slot::ip_cfd_rdata), i(slot::ip_cfd_idata), i(slot::ip_cfd_block), f(slot::ip_cfd_densg),
      f(slot::ip_cfd_pres), f(slot::ip_cfd_enrg), f(slot::ip_cfd_prop), f(slot::ip_cfd_ohm),
      f(slot::ip_cfd_eoff), f(slot::ip_cfd_tdet), f(slot::ip_cfd_eta), f(slot::ip_cfd_velo),
      f(slot::ip_cfd_dbuf), f(slot::ip_cfd_ebuf), nullptr, nullptr, &zero, &zero));
  solver->setAndAllocateMemory();
  const CFD& module = *solver->cfdModule();
  const int32_t countdown = -1;
  float sound = 0.0f, speed = 0.0f, unused = 0.0f;
  int64_t steps = 0;
  for (auto _ : state) {
    const float a = static_cast<float>(0.9 * rg(kCfdTimeStep));
    rg(kCurrentTime) += a;
    const double t = rg(kCurrentTime);
    solver->runCFD(packCFDParam(i(slot::ip_cfd_block), f(slot::ip_cfd_ohm), f(slot::ip_cfd_eoff),
                                f(slot::ip_cfd_tdet), f(slot::ip_cfd_densg), f(slot::ip_cfd_enrg),
                                f(slot::ip_cfd_dbuf), f(slot::ip_cfd_ebuf),
                                &rg(kCfdEnergyFirst + 2), &rg(kCfdEnergyFirst + 3),
                                &rg(kCfdEnergyFirst), &rg(kCfdEnergyFirst + 1), &rg(kCfdTimeStep),
                                &a, &sound, &speed, &t, &unused, &countdown));
    ++steps;
  }
  const double cell_steps = double(module.grid().n) * double(steps);
  double total = 0.0;
  for (int k = 0; k < 4; ++k) {
    const double s = module.timer(k).getTotalTime();
    state.counters[std::string(kPhase[k]) + "_us"] = s * 1e6 / cell_steps;
    total += s;
  }
  state.counters["cells"] = double(module.grid().n);
  state.counters["step_us"] = total * 1e6 / cell_steps;
  state.counters["bytes"] = kDeviceBytes;
  state.counters["GB_per_s"] = kDeviceBytes * cell_steps / total * 1e-9;
  solver.reset();
  db_reset_();
}

}  // namespace

BENCHMARK(BM_GasStep)->Apply(step_args)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GasStepDevice)->Apply(step_args)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
