// The gas step on the CPU by stage: a closed unit box of air with a ball of
// air at five times the ambient pressure in its centre (every stage does its
// whole work: the ball's blast moves through the grid), 10^5 to 10^7 cells.
// Last argument: threads (0 = all cores). A mid-run state of the gas plate
// run (examples/cfd_blast_plate.py, driven by bench/cycle/cfd_midrun_bench.py)
// comes from its restart dump:
//   cfd_bench --dump DUMP [--cycles N]
// At 5 mm cells (113 600 cells, 740 coupled faces, the blast on the plate at
// 0.4 ms; load average 23 to 29, best of three rounds of 30 gas steps), one
// thread: 0.143 to 0.158 us per cell-step of the gas step (advection 0.070 to
// 0.080, flux and velocity 0.033 to 0.035, diffusion 0.028 to 0.030, density
// and energy 0.011 to 0.012, driver and copies under 0.002), geometry update
// 0.0016 and face loads 0.004 per cell-step (0.56 to 0.61 us per face-step),
// an ASCII row of the gas 0.0017; the gas clock 96 % of the run to the dump.
// Eight threads 0.11 to 0.18 (0.85 to 1.3 times one thread, cores taken by
// the load) and face loads 1.2 to 2.2 us per face-step. The face loads now
// gather the pressures of the 10 650 cells their 3 560 samples visit in a
// gas step (0.75 bytes per cell-step against the field's 4): under a load of
// 43 to 50, one thread, five rounds alternating with the binary before, 0.583
// to 0.618 us per face-step against 0.585 to 0.599 (1.00 times); the bucket
// rebuild (every 10 gas steps) some 3 % of the face loads, the march's cell
// lookups some 30 %. Counters: microseconds per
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

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_threads.h"
#include "midrun_main.h"
#include "block_deck.h"
#include "cfd/cfd_records.h"
#include "cfd/coupling/cfd_face_loads.h"
#include "cfd/setup/cfd_setup.h"
#include "cfd/step/cfd_driver.h"
#include "cfd/step/cfd_step.h"
#include "cfd.h"
#include "cfd_bench_build.h"
#include "cfd_entry.h"
#include "database.h"
#include "file_names.h"
#include "globals.h"
#include "gpu_entry.h"
#include "gpu/kestrom_solver.h"
#include "gpu/module_params.h"
#include "model_entry.h"
#include "output_entry.h"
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


// ---- A mid-run state from a restart dump ---------------------------------------------------
// The dump is read as a "d=" continuation reads it (the gas module re-created
// on the host device from the dumped gas), then `cycles` gas steps run, each
// of the length the driver would give it (the scaled stable gas step), in
// three rounds, the fastest round of each stage kept:
// - the gas step through the time loop's entry (cfd_(1)), its four phases on
//   the module's own clocks; "driver and copies" is the rest of the call
//   (the arguments, the buffers' round trip, the host copies a host routine
//   needs, the time step reduction); the geometry update is held off here;
// - the geometry update of the coupled structure on its own;
// - the face loads (cfd_(2) after a gas step: the marches, the pressures of
//   the cells they visited to the host, the loads on the coupled faces);
// - the outputs: the ASCII rows of the gas (the whole state to the host,
//   "cfd.out", the sensors).
// The structure does not move between the gas steps. Printed in
// microseconds per cell-step (face loads also per face-step).
namespace midrun {

int32_t& idata(int k) {
  return db_at(slot::ip_cfd_idata, k);
}
float& rdata(int k) {
  return db_at(slot::ip_cfd_rdata, k);
}

// Sets up the next cycle so that the driver takes a gas step of the scaled
// stable length in it; the geometry countdown is held away from 0.
void next_gas_cycle(double dt) {
  const double gas = rg(kTimeStepScaleFactor) * rg(kCfdTimeStep);
  rg(kTimeStep) = dt;
  rg(kCurrentTime) += dt;
  ig(kCycleCounter) += 1;
  rdata(cfd::rdata::kGasTimeAccumulator) = static_cast<float>(std::max(0.0, gas - dt));
  idata(cfd::idata::kGeometryUpdateCountdown) = 1000000;
  midrun_hold_output();
}

void bench_dump(const std::string& dump, int cycles) {
  midrun_read_dump(dump);
  // The history files open in the working folder, new or appended.
  output_file_names_();
  write_ascii_file_headers_(1);
  create_gpu_modules_();
  if (ig(kCfdOn) != 1 || !cfd::driver::on_gpu() || kestrom_solver == nullptr ||
      kestrom_solver->cfdModule() == nullptr) {
    std::printf("%s: no gas domain on the GPU gas module in the dump\n", dump.c_str());
    return;
  }
  const CFD& module = *kestrom_solver->cfdModule();
  const double cells = double(module.grid().n);
  const double faces = double(idata(cfd::idata::kCoupledFaceCount));
  const int32_t interval = idata(cfd::idata::kGeometryUpdateInterval);
  const double dt = rg(kTimeStep);
  const double dumped_at = rg(kCurrentTime);
  double best_phase[4] = {1e30, 1e30, 1e30, 1e30}, best_step = 1e30, best_geometry = 1e30,
         best_loads = 1e30, best_out = 1e30, gas_dt = 0.0;
  for (int round = 0; round < 3; ++round) {
    double phase0[4];
    for (int k = 0; k < 4; ++k) phase0[k] = module.timer(k).getTotalTime();
    double step_s = 0.0, loads_s = 0.0, geometry_s = 0.0, out_s = 0.0;
    for (int c = 0; c < cycles; ++c) {
      next_gas_cycle(dt);
      gas_dt = rg(kTimeStepScaleFactor) * rg(kCfdTimeStep);
      step_s += seconds_of([] { cfd_(1); });
      loads_s += seconds_of([] { cfd_(2); });
    }
    for (int k = 0; k < 4; ++k)
      best_phase[k] = std::min(best_phase[k], module.timer(k).getTotalTime() - phase0[k]);
    best_step = std::min(best_step, step_s);
    best_loads = std::min(best_loads, loads_s);
    if (interval > 0) {
      for (int c = 0; c < cycles; ++c)
        geometry_s += seconds_of([] { cfd::driver::geometry_update_now(); });
      best_geometry = std::min(best_geometry, geometry_s);
    }
    for (int c = 0; c < cycles; ++c) out_s += seconds_of([] { cfd_out_(); });
    best_out = std::min(best_out, out_s);
  }
  if (interval <= 0) best_geometry = 0.0;
  const double per = 1e6 / (cells * cycles);
  double phases = 0.0;
  for (double s : best_phase) phases += s;
  std::printf("\n%s: %.0f cells, %.0f coupled faces at t = %.4g s, %d threads, %d gas steps of "
              "%.4g s (cycle %.4g s), geometry update every %d gas steps\n",
              dump.c_str(), cells, faces, dumped_at, omp_get_max_threads(), cycles, gas_dt, dt,
              interval);
  std::printf("  %-58s %10s\n", "stage", "us/c-step");
  const auto row = [&](const char* name, double seconds) {
    std::printf("  %-58s %10.4f\n", name, seconds * per);
  };
  row("driver and copies (the gas step's call less its phases)",
      std::max(0.0, best_step - phases));
  for (int k = 0; k < 4; ++k) row(kPhase[k], best_phase[k]);
  row("geometry update (once per interval: / interval)",
      interval > 0 ? best_geometry / interval : 0.0);
  row("face loads (visited cells' pressures to the host, face loads)", best_loads);
  row("outputs (one ASCII row of the gas, per row)", best_out);
  row("gas step (driver and phases)", best_step);
  if (faces > 0)
    std::printf("  face loads %.4f us per face-step\n", best_loads * 1e6 / (faces * cycles));
  // The phases stream kDeviceBytes per cell-step; the face loads' pressure
  // gather 8 per cell their marches visited (its number up, its pressure
  // down); an output row copies the state (density, pressure, four of
  // velocity, fraction, energy) back.
  const double gathered = double(cfd::face_loads::fetched_cells());
  std::printf("  bytes per cell-step: phases %.0f, pressure gather %.3f (%.0f cells a gas step), "
              "output copy 32\n",
              kDeviceBytes, 8.0 * gathered / cells, gathered);
}

}  // namespace midrun

}  // namespace

BENCHMARK(BM_GasStep)->Apply(step_args)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GasStepDevice)->Apply(step_args)->Unit(benchmark::kMillisecond)->UseRealTime();

// "--dump DUMP" (any number, with "--cycles N") runs the mid-run states;
// anything else goes to the benchmark library.
int main(int argc, char** argv) {
  return midrun_main(argc, argv, midrun::bench_dump);
}
