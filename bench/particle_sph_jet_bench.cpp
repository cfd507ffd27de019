// Jet tracking of PARTICLE_SPH_JET per jet particle and cycle, set against
// the particle SPH step (BM_SphStep of particles_bench.cpp: about 5 to 8 us
// per SPH particle-cycle on one core). The jet is a synthetic cylinder of
// rings of particles along x (spacing 1 mm, radius 10 spacings, 331
// particles per layer), its outer ring marked as free surface, moving at
// 100 m/s, one surface particle per layer bulged out so that the radial
// correction runs. Two cycle kinds: a plain cycle (no output due, no
// fragment mass: the surface, means and correction passes) and an output
// cycle (the station statistics, fragments and tip too). Argument: layers
// (jet particles = 331 x layers). Counters: particles, stations,
// nanoseconds per jet particle-cycle.
//
// Figures on the shared machine (wall time, one thread, load average 32 to
// 38 while they were taken), nanoseconds per jet particle-cycle:
//   3.3e4 particles (100 layers, 98 stations): plain 177, output 203;
//   3.3e5 particles (1000 layers, 998 stations): plain 177, output 203;
//   3.3e6 particles (10000 layers, 2000 stations): plain 179, output 209.
// Linear in the particle count; about 2 to 4 % of the SPH step per
// particle (5 to 8 us on one core).
// The tracking takes up to ten passes over the jet's particles (each recomputes
// a particle's frame coordinates from 48 bytes of position, velocity and
// surface data: about 400 bytes read per particle-cycle, 16 written for a
// corrected particle); no per-cycle allocation (the station arrays are
// sized once for 2001 stations).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "particles/output/particle_sph_jet.h"

namespace {

using namespace pdomain;

struct Cylinder {
  std::vector<float> coord, velo, surface;
  std::vector<int32_t> leak, ijet = std::vector<int32_t>(1000, 0);
  std::vector<float> rjet = std::vector<float>(1000, 0.0f);
};

Cylinder cylinder(int32_t layers) {
  Cylinder c;
  const double d = 1e-3, pi = 3.14159265358979323846;
  const int32_t rings = 10;
  for (int32_t l = 0; l < layers; ++l) {
    const double s = 0.01 + l * d;
    for (int32_t ring = 0; ring <= rings; ++ring) {
      const int32_t count = ring == 0 ? 1 : 6 * ring;
      for (int32_t q = 0; q < count; ++q) {
        const double phi = 2.0 * pi * q / count;
        const double r = ring * d * (ring == rings && q == 0 ? 1.1 : 1.0);
        const double y = r * std::cos(phi), z = r * std::sin(phi);
        for (double v : {s, y, z, 4e-4}) c.coord.push_back(static_cast<float>(v));
        for (double v : {100.0, 0.0, 0.0, 1e-6}) c.velo.push_back(static_cast<float>(v));
        const bool surface = ring == rings;
        for (double v : {0.0, surface ? std::cos(phi) : 0.0, surface ? std::sin(phi) : 0.0,
                         surface ? 1.0 : 0.0})
          c.surface.push_back(static_cast<float>(v));
        c.leak.push_back(0);
      }
    }
  }
  c.ijet[jet::kEntry - 1] = 1;
  c.ijet[jet::kFirst - 1] = 1;
  c.ijet[jet::kLast - 1] = static_cast<int32_t>(c.leak.size());
  const float x[6] = {0, 0, 0, 100, 0, 0};
  for (int k = 0; k < 6; ++k) c.rjet[k] = x[k];
  c.rjet[jet::kRadius - 1] = 0.02f;
  c.rjet[jet::kGain - 1] = 0.1f;
  c.rjet[jet::kVmin - 1] = 50.0f;
  c.rjet[jet::kVolume - 1] = 1e-9f;
  c.rjet[jet::kOneMetrePerMs - 1] = 1000.0f;
  c.rjet[jet::kPressure - 1] = 1e10f;
  c.rjet[jet::kRate - 1] = 1e4f;
  return c;
}

void BM_JetTracking(benchmark::State& state) {
  Cylinder c = cylinder(static_cast<int32_t>(state.range(0)));
  const bool output = state.range(1) == 1;
  JetClock clock;
  clock.time = 1e-5;
  clock.dt = 1e-9;
  clock.ascii_due = output;
  clock.frame_due = output;
  JetStations st;
  JetParticles p{c.coord.data(), c.velo.data(), c.leak.data(), c.surface.data()};
  const std::vector<float> start = c.velo;
  for (auto _ : state) {
    particle_sph_jet_track_(c.ijet.data(), c.rjet.data(), p, clock, st);
    benchmark::DoNotOptimize(c.velo.data());
    state.PauseTiming();
    c.velo = start;  // every cycle corrects the same bulges
    state.ResumeTiming();
  }
  const double n = static_cast<double>(c.leak.size());
  state.counters["particles"] = n;
  state.counters["stations"] = st.n;
  state.counters["ns_per_particle_cycle"] = benchmark::Counter(
      n * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_JetTracking)
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}})
    ->ArgNames({"layers", "output"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
