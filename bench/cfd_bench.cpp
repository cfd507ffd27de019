// The gas step on the CPU by stage: a closed unit box of air with a ball of
// air at five times the ambient pressure in its centre (every stage does its
// whole work: the ball's blast moves through the grid), 10^5 to 10^7 cells.
// Last argument: threads (0 = all cores). Counters: microseconds per
// cell-step of the whole step and of each stage (wall time), and the bytes
// per cell-step each stage streams (cell arrays read and written once per
// sweep; neighbour values come from the cache).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_threads.h"
#include "block_deck.h"
#include "cfd/setup/cfd_setup.h"
#include "cfd/step/cfd_step.h"
#include "cfd_bench_build.h"
#include "database.h"
#include "globals.h"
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

template <class K>
auto* first(K k) {
  return &db_at(k, 1);
}

// Bytes per cell each stage streams: face ratios (density, code in; six
// ratios out), velocity (pressure, density, code, energy, omega; velocity in
// and out), buffers (the two buffers), compression (velocity, density,
// fraction, energy, pressure, lighting time in; density, energy, masses,
// cell energy, divergence out), transport (two sweeps: totals with the
// fluxes, recovery with the velocities), diffusion (two sweeps).
constexpr double kBytes[6] = {32, 52, 8, 64, 212, 52};
constexpr const char* kStage[6] = {"flux_sf", "velocity", "buffers", "compression", "advection",
                                   "diffusion"};

// Arguments: cells per axis, threads.
void BM_GasStep(benchmark::State& state) {
  build_domain(state.range(0));
  const Threads threads(state.range(1));
  const cfd::Grid g = cfd::domain_grid();
  int32_t* idata = first(slot::ip_cfd_idata);
  float* rdata = first(slot::ip_cfd_rdata);
  const float* size = g.size.data();
  float *densg = first(slot::ip_cfd_densg), *pres = first(slot::ip_cfd_pres),
        *enrg = first(slot::ip_cfd_enrg), *ohm = first(slot::ip_cfd_ohm),
        *velo = first(slot::ip_cfd_velo), *sf = first(slot::ip_cfd_sf),
        *mass = first(slot::ip_cfd_mass), *mom = first(slot::ip_cfd_mom),
        *etot = first(slot::ip_cfd_etot), *otot = first(slot::ip_cfd_otot),
        *ekin = first(slot::ip_cfd_ekin), *eta = first(slot::ip_cfd_eta),
        *tdet = first(slot::ip_cfd_tdet), *rate = first(slot::ip_cfd_rate),
        *eoff = first(slot::ip_cfd_eoff), *ebuf = first(slot::ip_cfd_ebuf),
        *dbuf = first(slot::ip_cfd_dbuf), *echem = first(slot::ip_cfd_diff);
  const int32_t* block = first(slot::ip_cfd_block);
  const int32_t nx = g.nx, ny = g.ny, nz = g.nz;
  double seconds[6] = {};
  int64_t steps = 0;
  for (auto _ : state) {
    const float a = static_cast<float>(0.9 * rg(kCfdTimeStep));
    rg(kCurrentTime) += a;
    auto timed = [&](int k, auto&& run) { seconds[k] += seconds_of(run); };
    timed(0, [&] { cfd_flux_sf_(densg, sf, block, nx, ny, nz); });
    timed(1, [&] {
      cfd_velocity_update_(idata, rdata, pres, velo, densg, block, enrg, ohm, nx, ny, nz, size, a);
    });
    timed(2, [&] { cfd_block_flux_(idata, rdata, pres, densg, block, enrg, ebuf, dbuf, eoff, nx, ny, nz); });
    timed(3, [&] {
      cfd_density_and_energy_update_(rdata, velo, densg, eta, mass, enrg, pres, etot, rate, tdet,
                                     eoff, nx, ny, nz, size, a);
    });
    timed(4, [&] {
      cfd_advection_(idata, rdata, pres, velo, enrg, densg, mom, mass, ekin, eta, etot, sf, tdet,
                     rate, ohm, otot, eoff, echem, nx, ny, nz, size, a);
    });
    timed(5, [&] {
      cfd_diffusion_(idata, rdata, pres, enrg, densg, mass, block, eoff, nx, ny, nz, size, a);
    });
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

}  // namespace

BENCHMARK(BM_GasStep)->Apply(step_args)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
