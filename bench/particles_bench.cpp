// The CPU particle step and the contacts with the structure. The step on
// closed boxes of particles: air, soil and a mixed
// box (half air, half soil) of 1 m3 with reflecting faces, 10^4 to 10^6
// requested particles. The set-up runs untimed; each timed cycle is one
// particle step at the particles' own time step. Last argument: threads (0 =
// all cores). Counters: particles, microseconds per particle-cycle,
// particle-cycles per second per core, the share of the partner search
// (timed alone on the same grid) and the bytes of particle arrays
// one particle-cycle reads or writes.
//
// Figures on the shared 15-core machine (wall time, load average 40 to 46
// while they were taken, so the all-core runs say nothing; 168 bytes per
// particle-cycle):
//   air 1.02e4, one thread: 0.46 us per particle-cycle (2.2e6 per second),
//     partner search 61 %;
//   air 1.02e5, one thread: 0.52 us (1.9e6 per second), search 64 %;
//   air 1.02e6, one thread: 0.49 us (2.04e6 per second), search 87 %;
//     all cores 0.88 us under load 46;
//   soil 1.02e5 and mixed 1.02e5, one thread: 0.13 and 0.12 us (the soil
//     pair forces are not in these figures until they are built).
//
// The soil contact stage (BM_SoilContact: grains against a fixed plate;
// near, a layer on the top face that searches every cycle; far, the layer
// 0.9 above it), wall time per grain-cycle under load 35 to 49:
//   1.02e4 grains, 3.7e3 faces, near, one thread: 0.49 us;
//   1.02e5 grains, 4.0e4 faces, near, one thread: 0.85 us; far: 0.17 us;
//   1.02e6 grains, 3.6e5 faces, near, one thread: 0.75 us, all cores
//     0.27 us; far, one thread: 0.044 us (the per-cycle clearing of the face
//     and node arrays and the grid build are in every figure).
//
// The device step (BM_DeviceParticleStep: the GPU particle module on the
// host device against the CPU step in the same run; load average 41 to 53,
// one thread, us per particle-cycle device / CPU, then the device's sort
// with flow pass and its partner search):
//   air 1.02e4: 1.36 / 0.23 (6.0x); sort + flow 0.74, search 0.53;
//   air 1.02e5: 1.23 / 0.25 (4.9x); sort + flow 0.72, search 0.47;
//   air 1.02e6: 1.29 / 0.28 (4.6x); sort + flow 0.77, search 0.48;
//     without sort and flow 1.9x the CPU step;
//   soil 1.02e5: 0.50 / 0.67 (0.75x); sort 0.066 (no flow pass), search 0.40;
//   mixed 1.02e5: 1.09 / 0.75 (1.5x).
// The 125-cell flow pass of the gas (air sort + flow less the soil sort) was
// about 0.65 us per particle-cycle, half the device step of a gas box; the
// velocity and coordinate kernels 0.02 us each. 248 bytes per particle-cycle.
// With the flow from per-cell gas moments summed along x, y and z (same run
// conditions, load average 25 to 32, one thread, device / CPU):
//   air 1.02e4: 0.77 / 0.29 (2.7x); sort + flow 0.13, search 0.59;
//   air 1.02e5: 0.75 / 0.28 (2.7x); sort + flow 0.16, search 0.53;
//   air 1.02e6: 0.74 / 0.28 (2.7x); sort + flow 0.15, search 0.53;
//     without sort and flow 2.1x the CPU step;
//   mixed 1.02e5: 1.21 / 0.77 (1.6x).
// The flow pass alone (BM_FlowPass, the walk and the cell sums interleaved
// in one run, best of three, us per particle-cycle, one thread):
//   1e4: 0.60 -> 0.060 (10x); 1e5: 0.67 -> 0.073 (9x); 1e6: 0.83 -> 0.13
//   (6x). The cell sums move 72 bytes per cell four times (one cell per
//   particle at the air box's cell budget; ten with high explosive).
//
// BM_GasContact: the contacts with the structure on a box of air loading a
// fixed plate of k x k hexahedra (faces: the plate's contact face list),
// each stage timed alone per cycle: microseconds per gas particle-cycle of
// the gas contact (its release taken off), per face-cycle of the release
// (over all faces of the model) and per contact face of the face grid.
// Figures under load average 51 to 58 (one thread unless noted):
//   1.02e4 particles, 1.98e3 faces, near: gas 1.04 us, release 0.0088 us,
//     grid 0.064 us;
//   1.02e5, 1.98e3 faces, near: gas 0.55 us, release 0.017 us, grid 0.076 us;
//     far (a small plate in a corner): gas 0.20 us;
//   1.02e5, 1.97e4 faces: gas 0.55 us, release 0.022 us, grid 0.078 us;
//   1.02e5, 1.94e5 faces: gas 1.12 us, release 0.020 us, grid 0.086 us;
//   1.02e6, 1.97e4 faces: gas 0.30 us, release 0.012 us, grid 0.11 us; all
//     cores 0.50 us (the load leaves no core free).
// One thread against four in one run (load average 22 to 36):
//   soil, 1.02e5 grains near: 0.19 us one thread, 0.098 us four threads;
//     1.02e4 near: 0.13 us; 1.02e5 far: 0.028 us;
//   gas, 1.02e5 particles, 1.98e3 faces near: gas 0.16 us one thread, 0.19 us
//     four threads (no gain under that load), release 0.0091 and 0.013 us
//     per face-cycle, grid 0.040 and 0.045 us per face.
// On the blast deck (3.06e4 particles, 5 ms, three threads) the particle
// contact clock took 24 s against 70 s of the particle step: the contacts
// and the release together stay below the particle step's cost.
//
// The SPH step (BM_SphStep) on a water block filling the box at the default
// smoothing length (2.5 spacings, about 64 neighbours within h), microseconds
// per SPH particle-cycle by stage, taken under load 40 to 53:
//   1.02e4, one thread: 14.3 (neighbour lists 3.8, density 2.3, gradient
//     2.6, forces 5.4, shifting 0.6, artificial stress 0.23, sort 0.03);
//   1.02e5, one thread: 16.5 (lists 3.7, density 2.8, gradient 3.2, forces
//     6.1, shifting 0.7);
//   1.02e6, one thread: 16.0 (lists 3.4, density 2.6, gradient 3.2, forces
//     6.0, shifting 0.6);
//   1.02e5, all cores under load 48: 10.0.
// The neighbour lists now walk each row of cells as one range for the lower
// partners only and take the higher ones by a parallel transposition; the
// density and force pairs read packed per-particle records and keep the
// values of one smoothing length while it repeats; fluid pairs skip the
// artificial-stress kernel; up to 8.4e6 list entries (about 1.3e5
// particles) and four threads each density and force pair is evaluated once
// and kept for the lower partner. Results are bitwise those of before at 1
// and 4 threads. Old and new binary alternated in one run, wall time under
// load 7 to 36 (whole step, old -> new):
//   1.02e4, one thread: 7.28 -> 5.58, 7.28 -> 5.38, 7.32 -> 5.42 (1.35
//     times faster; lists 1.76 -> 1.58, density 1.26 -> 1.00, forces
//     3.00 -> 2.00);
//   1.02e5, one thread: 8.01 -> 5.87, 8.03 -> 5.80 (1.38; lists 1.37 ->
//     1.25, density 1.42 -> 1.00, gradient 1.23 -> 1.25, forces 3.48 ->
//     2.19, shifting 0.33 -> 0.33);
//   1.02e6, one thread (pairs evaluated by both partners): 9.07 -> 7.57
//     (1.20; lists 1.65 -> 1.30, forces 3.69 -> 3.39);
//   metal block 1.02e4 (BM_SphLaw), one thread: 7.30 -> 4.96 (1.47);
//   1.02e5, all cores under load 26 to 34: 7.05 -> 7.68, 7.30 -> 7.70,
//     6.68 -> 6.20 (no change beyond the noise of the shared machine).
// The stage figures of the lists include a fresh allocation each cycle
// here; the step keeps its lists' storage. The target of 2.5 us per SPH
// particle-cycle on one core is still not met: what is left is the pair
// arithmetic (square roots and divisions, the gradient's pairs evaluated by
// both partners) and, above the cap, the density and force pairs evaluated
// by both partners; a window over the particle order would keep the pairs
// without the cap.
// Evaluating the gradient and shifting terms of a pair once, by its higher
// particle, and keeping them for the lower one (32 bytes per list entry in
// the store the forces use, the lower partner's sums kept between the two
// passes) was tried and measured slower, alternated in one run under load
// 40 to 45 (old -> tried): one thread, 1.02e4: whole 5.30 -> 6.95, 5.86 ->
// 7.33 (gradient 1.11 -> 2.38, shifting 0.30 -> 0.68); 1.02e5: 5.82 ->
// 8.63, 5.90 -> 8.25 (gradient 1.25 -> 2.85, shifting 0.33 -> 1.09); four
// threads, 1.02e5: 5.21 -> 7.00. Their pair terms (a square root, a kernel
// value and 18 products) cost less than the kept term, the partner's
// branch and smoothing length read at scattered list positions, so both
// partners still evaluate them. Packing position, velocity and m/rho of the
// gradient's partners into one record (1.26 -> 1.25) and taking both
// kernel branches without a jump (1.26 -> 1.29) gave nothing either.
// What did pay: the least-squares gradient's 18 running sums (M and B) did
// not fit the registers and went through the stack at every pair; held two
// to a register, each lane rounding as the scalar sum did, the gradient is
// bitwise the same and a fifth faster. Alternated with the binary before
// it in one run under load 40 to 47, microseconds per SPH particle-cycle,
// before -> after (gradient in brackets):
//   one thread: 1.02e4 5.37 -> 5.30 (1.18 -> 0.98); 1.02e5 5.92 -> 5.60,
//     6.12 -> 5.73, 6.31 -> 5.80 (1.27 -> 1.00); 1.02e6 7.34 -> 7.11 (1.33
//     -> 1.05; lists 1.2, density 1.4, forces 3.3, shifting 0.34);
//   four threads: 1.02e4 2.87 -> 2.30 (0.51 -> 0.35); 1.02e5 2.53 -> 2.57
//     (0.47 -> 0.37); 1.02e6 3.02 -> 3.33 (0.53 -> 0.47; the other stages
//     moved with the load).
// The 2.5 target on one core is not met: at 1.02e5 the forces (2.2), the
// lists (1.25), the density (1.0) and the gradient (1.0) remain, and above
// the cap the density and force pairs are evaluated by both partners.
//
// BM_FrameFields: the three particle passes of a result frame on the air
// box (wall time per particle, and the frame against one particle step of
// the same box, alternated in the same run), under load average 26 to 32:
//   1.02e4, one thread: 0.37 us per particle, 0.76 of a step;
//   1.02e5, one thread: 0.13 us, 0.46 of a step;
//   1.02e6, one thread: 0.11 us, 0.42 of a step; all cores 0.19 us, 0.52.
// The frame reads position, velocity, mass, flag and sub-domain number and
// writes pressure, temperature, burn fraction and output velocity: about 60
// bytes per particle and pass, three passes.
// BM_ParticleSensors: ten Lagrangian discrete-particle sensors, one cycle
// (each scans every particle), per sensor-cycle: 20 us at 1.02e4 particles,
// 0.62 ms at 1.02e5, 2.1 ms at 1.02e6 (one thread; about 2 ns per particle).
// BM_StateFile: the particle state file of a dump of the air box (108 bytes
// per particle: 1.1, 11 and 110 MB at 1.02e4, 1.02e5 and 1.02e6), MB/s of
// the file packed in memory, written (packed, then written whole under a
// temporary name, flushed to disk and renamed) and read back into the
// domain's slots; sequential code, so all cores change nothing. Under load
// average 41 to 44:
//   1.02e4: pack 1,230, write 72 (the flush to disk dominates), read 1,980;
//   1.02e5: pack 480, write 170, read 730;
//   1.02e6: pack 450 to 670, write 210 to 260, read 700 to 820.
// The file is assembled in one allocation of its bounded size: against the
// growing buffer of before, alternated in one run at 1.02e6, pack 310 and
// 330 -> 580 and 670 MB/s, write 185 and 188 -> 255 and 261 MB/s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_threads.h"
#include "block_deck.h"
#include "database.h"
#include "elements_entry.h"
#include "fortbin.h"
#include "cub_storage.h"
#include "device/device.h"
#include "gpu/kernel_particles.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/kestrom_solver.h"
#include "gpu_entry.h"
#include "globals.h"
#include "model/build/build_internal.h"
#include "particles/contact/particle_contact.h"
#include "particles/output/particle_restart.h"
#include "particles/output/particle_sensors.h"
#include "particles/particle_domain.h"
#include "particles/particle_records.h"
#include "particles/sph/particle_sph.h"
#include "particles_entry.h"
#include "scratch_build.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const ScratchFolder f("kestrom_particles_bench");
  return f.path();
}

// kind 0 air, 1 soil, 2 half of each (air above z = 0.5, soil below).
std::string deck_text(int64_t n, int kind) {
  std::string t = "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0\n*PARTICLE_DOMAIN\n0, 0, " +
                  std::to_string(n) +
                  "\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n1, 1, 1, 1, 1, 1\n0.0, 0, 0\n";
  if (kind == 2) t += "*GEOMETRY_BOX\n\"lower\"\n2, 0\n0.0, 0.0, 0.0, 1.0, 1.0, 0.5\n";
  if (kind != 1) t += "*PARTICLE_AIR\n\"air\"\n1, 0\nAIR                          0\n0.0\n0.0\n";
  if (kind != 0)
    t += std::string("*PARTICLE_SOIL\n\"soil\"\n2, 0\nDRY                          ") +
         (kind == 2 ? "2" : "0") + "\n0.0\n0.0\n";
  return t + "*END\n";
}

void build_box(int64_t n, int kind) {
  const fs::path path = folder() / "box.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  const std::string text = deck_text(n, kind);
  std::fputs(text.c_str(), f);
  std::fclose(f);
  read_bench_deck(folder(), path, 1 << 26);
  BuildState state;
  build_through_mass_scaling(state);
  build_particles(state);
}

// Bytes of the particle arrays one particle-cycle touches: position,
// velocity and force (16 each), mass, radius, internal energy, ratio,
// removal, activity and collision flags (4 each), the two bucket lists (8),
// read or written about twice each over the stages of the step.
constexpr double kBytesPerParticleCycle = 2.0 * (3 * 16 + 7 * 4 + 8);

void step_once() {
  pdomain::ParticleArrays a = pdomain::bind_particle_arrays();
  int32_t n_soil = 0;
  rg(kParticleTimeStep) = 1e20;
  pdomain::particle_domain_pp_(a, ig(kParticleContactListLength), n_soil);
  const double dt = rg(kParticleTimeStep);
  rg(kCurrentTime) += rg(kTimeStep);
  rg(kPreviousTimeStep) = rg(kTimeStep);
  rg(kTimeStep) = dt;
}

// Arguments: requested particles, kind, threads.
void BM_ParticleStep(benchmark::State& state) {
  const int64_t requested = state.range(0);
  build_box(requested, static_cast<int>(state.range(1)));
  const Threads threads(state.range(2));
  rg(kCurrentTime) = 0.0;
  rg(kTimeStep) = rg(kPreviousTimeStep) = rg(kParticleTimeStep);
  rg(kAsciiInterval) = 1e20;
  const int32_t n = ig(kParticleCount);
  const int cycles = requested >= 1000000 ? 5 : 20;
  step_once();  // first cycle untimed
  double seconds = 0.0, search = 0.0;
  for (auto _ : state) {
    seconds += seconds_of([&] {
      for (int c = 0; c < cycles; ++c) step_once();
    });
    // The partner search alone on a fresh grid of the same particles.
    pdomain::ParticleArrays a = pdomain::bind_particle_arrays();
    pdomain::BucketGrid grid;
    pdomain::particle_domain_bucket_sort_(1, n, a.coord, a.ptr_pbuk, a.pbuk, a.leak, 0, grid.lower,
                                          grid.upper, grid.d[0], grid.d[1], grid.d[2], grid.n[0],
                                          grid.n[1], grid.n[2]);
    grid.ptr_pbuk = a.ptr_pbuk;
    grid.pbuk = a.pbuk;
    pdomain::ParticleScans scans;
    for (int32_t i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) {
        scans.vmin[k] = std::min(scans.vmin[k], double{a.velo[4 * i + k]});
        scans.vmax[k] = std::max(scans.vmax[k], double{a.velo[4 * i + k]});
        scans.r_max = std::max(scans.r_max, double{a.rad[i]});
      }
    pdomain::PressureGrid none;
    search += seconds_of([&] {
      pdomain::particle_domain_gas_collisions_(a, grid, scans, none, rg(kPreviousTimeStep),
                                               rg(kCurrentTime));
    });
    for (int32_t i = 0; i < n; ++i) a.collide[i] = 0;
  }
  const double per_cycle = seconds / (static_cast<double>(state.iterations()) * cycles);
  const double particle_cycles = static_cast<double>(n);
  const int cores = state.range(2) > 0 ? static_cast<int>(state.range(2)) : omp_get_num_procs();
  state.counters["particles"] = particle_cycles;
  state.counters["us_per_particle_cycle"] = 1e6 * per_cycle / particle_cycles;
  state.counters["particle_cycles_per_s_per_core"] = particle_cycles / per_cycle / cores;
  state.counters["search_share"] = search / static_cast<double>(state.iterations()) / per_cycle;
  state.counters["bytes_per_particle_cycle"] = kBytesPerParticleCycle;
  db_reset_();
}

// ---- The structure the contact benchmarks load ------------------------------------------

// A fixed steel plate (the part with ID 1) of k x k x 1 hexahedra over x, y
// in lo..hi and z in z0..z1, loaded by the n requested particles of a domain
// 0..1 x 0..1 x 0..top whose box faces reflect. `domain` holds the domain
// card's values after the count (grain friction, penalty), `particles` the
// geometry and sub-domain cards.
struct PlateDomain {
  int64_t n = 0;
  int32_t k = 1;
  double lo = 0.0, hi = 1.0, z0 = 0.0, z1 = 0.1, top = 1.0;
  std::string domain, particles;
};

std::string plate_domain_text(const PlateDomain& p) {
  std::string t =
      "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0\n*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.3\n"
      "*PART\n\"plate\"\n1, 1\n*NODE\n";
  const int32_t k = p.k;
  auto id = [k](int i, int j, int l) { return 1 + i + (k + 1) * (j + (k + 1) * l); };
  char line[200];
  for (int l = 0; l < 2; ++l)
    for (int j = 0; j <= k; ++j)
      for (int i = 0; i <= k; ++i) {
        std::snprintf(line, sizeof line, "%d, %.10g, %.10g, %.10g\n", id(i, j, l),
                      p.lo + (p.hi - p.lo) * i / k, p.lo + (p.hi - p.lo) * j / k,
                      l == 0 ? p.z0 : p.z1);
        t += line;
      }
  t += "*ELEMENT_SOLID\n";
  int e = 1;
  for (int j = 0; j < k; ++j)
    for (int i = 0; i < k; ++i) {
      std::snprintf(line, sizeof line, "%d, 1, %d, %d, %d, %d, %d, %d, %d, %d\n", e++, id(i, j, 0),
                    id(i + 1, j, 0), id(i + 1, j + 1, 0), id(i, j + 1, 0), id(i, j, 1),
                    id(i + 1, j, 1), id(i + 1, j + 1, 1), id(i, j + 1, 1));
      t += line;
    }
  std::snprintf(line, sizeof line,
                "*BC_MOTION\n6, 1, 7, 0\n0, 0\n*PARTICLE_DOMAIN\n6, 1, %lld%s\n"
                "0.0, 0.0, 0.0, 1.0, 1.0, %.10g\n1, 1, 1, 1, 1, 1\n0.0, 0, 0\n",
                static_cast<long long>(p.n), p.domain.c_str(), p.top);
  t += line;
  return t + p.particles + "*END\n";
}

// The one set-up of every contact benchmark: the deck read, the model and the
// particles built, the faces' areas and the nodal normals computed (the
// stages the cycle runs before the particle contacts).
void build_plate_domain(const PlateDomain& p) {
  const fs::path path = folder() / "plate_domain.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  const std::string text = plate_domain_text(p);
  std::fputs(text.c_str(), f);
  std::fclose(f);
  read_bench_deck(folder(), path, 1 << 26);
  BuildState state;
  build_through_mass_scaling(state);
  build_particles(state);
  ig(kParticleDomainPresent) = 1;
  compute_face_area_(0);
  update_node_normal_();
}

// Soil grains against a plate of side x side x 1 hexahedra of edge 1 / side
// over the whole domain floor (its top face at z = 1 / side) in a domain of
// 1 x 1 x 2: near, the grains fill a layer 0.02 thick on the top face (every
// grain searches every cycle); far, the same layer 0.9 above it (the grains
// skip the search by their safe travel distance).
PlateDomain soil_over_plate(int64_t n, int side, bool near) {
  PlateDomain p;
  p.n = n;
  p.k = side;
  const double h = 1.0 / side, z0 = near ? h : h + 0.9;
  p.z1 = h;
  p.top = 2.0;
  p.domain = ", 0.3, 1.0e9";
  char text[400];
  std::snprintf(text, sizeof text,
                "*GEOMETRY_BOX\n\"layer\"\n2, 0\n0.0, 0.0, %.6f, 1.0, 1.0, %.6f\n"
                "*PARTICLE_SOIL\n\"soil\"\n1, 0\nUSER                         2\n"
                "1600.0, 1.0e8, 0.3, 0.3, 0.6\n0.0\n",
                z0, z0 + 0.02);
  p.particles = text;
  return p;
}

// A box of air around a plate of k x k hexahedra: across the whole box at
// mid-height (near: every particle can reach a face within a few cycles) or
// a small plate in one corner (far: most particles lie outside the face grid
// box).
PlateDomain air_around_plate(int64_t n, int32_t k, bool near) {
  PlateDomain p;
  p.n = n;
  p.k = k;
  p.lo = near ? -0.05 : 0.0;
  p.hi = near ? 1.05 : 0.1;
  p.z0 = near ? 0.45 : 0.0;
  p.z1 = near ? 0.55 : 0.1;
  p.particles = "*PARTICLE_AIR\n\"air\"\n1, 0\nAIR                          0\n0.0\n0.0\n";
  return p;
}

// Arguments: requested particles, plate side in elements, near (1) or far
// (0), threads. Each timed call is one soil contact stage of a cycle.
void BM_SoilContact(benchmark::State& state) {
  const int64_t requested = state.range(0);
  const int side = static_cast<int>(state.range(1));
  build_plate_domain(soil_over_plate(requested, side, state.range(2) == 1));
  const Threads threads(state.range(3));
  rg(kCurrentTime) = 0.0;
  rg(kStartTime) = -1.0;  // past the start: the grains' displacements count
  // Grains falling at 10 m/s with a step of 1 ms: the travel allowance of a
  // cycle (15 mm) spans the near layer, so every near grain searches every
  // cycle, while the far layer skips by its safe travel distance.
  rg(kTimeStep) = rg(kPreviousTimeStep) = 1e-3;
  const int32_t n = ig(kParticleCount);
  {
    pdomain::ParticleArrays a = pdomain::bind_particle_arrays();
    for (int32_t i = a.kinds.first_soil(); i <= a.kinds.last_soil(); ++i)
      a.velo[pdomain::kVeloWords * (i - 1) + 2] = -10.0f;
  }
  const int cycles = requested >= 1000000 ? 5 : 20;
  pdomain::particle_domain_ss_();  // first call untimed
  double seconds = 0.0;
  for (auto _ : state)
    seconds += seconds_of([&] {
      for (int c = 0; c < cycles; ++c) {
        pdomain::particle_domain_ss_();
        rg(kCurrentTime) += rg(kTimeStep);
      }
    });
  const double per_cycle = seconds / (static_cast<double>(state.iterations()) * cycles);
  state.counters["particles"] = static_cast<double>(n);
  state.counters["faces"] = static_cast<double>(db_view(slot::ip_pdomain_face).size());
  state.counters["us_per_particle_cycle"] = 1e6 * per_cycle / static_cast<double>(n);
  db_reset_();
}

// ---- The SPH step ------------------------------------------------------------------------
// A block of water (MAT_FLUID) filling the 1 m3 box at the default smoothing
// length, at rest under a uniform pressure of 1 MPa so that every stage has
// work; each stage of the SPH step is timed on its own over the same cycles.
std::string sph_deck_text(int64_t n) {
  return "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0\n*MAT_FLUID\n\"water\"\n"
         "1, 1000.0, 2.2e9, 1.0e-3, -1.0e5, 0, 0\n0.0\n*PARTICLE_DOMAIN\n0, 0, " +
         std::to_string(n) +
         "\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n1, 1, 1, 1, 1, 1\n0.0, 0, 0\n"
         "*PARTICLE_SPH\n\"water\"\n1, 0\n1                            0\n0.0\n0.0\n"
         "*FUNCTION\n5\n-1.0e6\n*INITIAL_STRESS_FUNCTION\n"
         "        -9         1         5         5         5         0         0         0\n"
         "         0\n*END\n";
}

void build_sph_block(int64_t n) {
  const fs::path path = folder() / "sph.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  const std::string text = sph_deck_text(n);
  std::fputs(text.c_str(), f);
  std::fclose(f);
  read_bench_deck(folder(), path, 1 << 26);
  BuildState state;
  build_through_mass_scaling(state);
  build_particles(state);
}

// Arguments: requested particles, threads.
void BM_SphStep(benchmark::State& state) {
  const int64_t requested = state.range(0);
  build_sph_block(requested);
  const Threads threads(state.range(1));
  rg(kCurrentTime) = 0.0;
  rg(kTimeStep) = rg(kPreviousTimeStep) =
      rg(kParticleTimeStep) < 1e19 ? rg(kParticleTimeStep) : 1e-7;
  rg(kAsciiInterval) = 1e20;
  step_once();  // first cycle untimed (reference densities)
  const int cycles = requested >= 1000000 ? 3 : 10;
  // Sort, density, gradient, stress, artificial stress, forces, shifting, the
  // whole step, neighbour lists.
  double stage[9] = {};
  int32_t n_sph = 0;
  for (auto _ : state) {
    for (int c = 0; c < cycles; ++c) {
      pdomain::SphStepArrays a = pdomain::bind_sph_step();
      n_sph = a.n_sph;
      pdomain::SphEnergies e;
      int32_t ns = a.n_sph;
      stage[0] += seconds_of([&] {
        pdomain::particle_sph_bucket_sort_(a.idata, a.rdata, a.coord, a.leak, a.cmat_sph, a.start,
                                           a.list, ns);
      });
      pdomain::SphNeighbours nb;
      stage[8] += seconds_of([&] { pdomain::particle_sph_neighbours_(a, nb); });
      stage[1] += seconds_of([&] { pdomain::particle_sph_density_(a); });
      stage[2] += seconds_of([&] { pdomain::particle_sph_velgrad_(a); });
      stage[3] += seconds_of([&] { pdomain::particle_sph_stress_(a); });
      stage[4] += seconds_of([&] { pdomain::particle_sph_astress_(a); });
      stage[5] += seconds_of([&] { pdomain::particle_sph_force_(a, e); });
      stage[6] += seconds_of([&] { pdomain::particle_sph_tmp_(a); });
      // The whole SPH step as the particle step calls it.
      double dev = 0, vol = 0, visc = 0, work = 0;
      stage[7] += seconds_of([&] { pdomain::particle_sph_(dev, vol, visc, work, 1); });
    }
  }
  const double per = 1e6 / (static_cast<double>(state.iterations()) * cycles * n_sph);
  static constexpr const char* kNames[9] = {
      "us_sort",      "us_density", "us_gradient", "us_stress",
      "us_astress",   "us_forces",  "us_shifting", "us_per_sph_particle_cycle",
      "us_neighbours"};
  state.counters["sph_particles"] = n_sph;
  for (int k = 0; k < 9; ++k) state.counters[kNames[k]] = stage[k] * per;
  db_reset_();
}

// ---- The SPH laws --------------------------------------------------------------------------
// The block of the SPH step bench in MAT_METAL (law 1) or MAT_HJC_CONCRETE
// (law 2), or MAT_FLUID (law 0) for comparison, under the same 1 MPa.
std::string sph_law_deck_text(int64_t n, int64_t law) {
  std::string mat;
  if (law == 1)
    mat =
        "*CURVE\n7\n0.0, 300.0e6\n1.0, 800.0e6\n*MAT_METAL\n\"steel\"\n"
        "1, 7850.0, 2.0e11, 0.3, 0, 0, 0\n7, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n";
  else if (law == 2)
    mat =
        "*MAT_HJC_CONCRETE\n\"concrete\"\n1, 2400.0, 14.86e9, 0.2, 0, 0, 0\n"
        "0.79, 1.6, 0.61, 0.007, 48.0e6, 4.0e6, 1.0, 0.01\n"
        "7.0, 16.0e6, 0.001, 800.0e6, 0.1, 0.04, 1.0, 85.0e9\n-171.0e9, 208.0e9, 0.0, 0.0\n";
  else
    mat = "*MAT_FLUID\n\"water\"\n1, 1000.0, 2.2e9, 1.0e-3, -1.0e5, 0, 0\n0.0\n";
  return "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0\n" + mat + "*PARTICLE_DOMAIN\n0, 0, " +
         std::to_string(n) +
         "\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n1, 1, 1, 1, 1, 1\n0.0, 0, 0\n"
         "*PARTICLE_SPH\n\"block\"\n1, 0\n1                            0\n0.0\n0.0\n"
         "*FUNCTION\n5\n-1.0e6\n*INITIAL_STRESS_FUNCTION\n"
         "        -9         1         5         5         5         0         0         0\n"
         "         0\n*END\n";
}

// Arguments: requested particles, law (0 fluid, 1 metal, 2 HJC), threads.
// Counters: microseconds per SPH particle-cycle of the stress stage (the
// law with the half-step rotations around it) and of the whole SPH step.
// Figures under load 35 to 42, one thread unless noted (stress stage, whole
// step, microseconds per SPH particle-cycle):
//   1.02e4: fluid 0.037, 16.4; metal 0.094, 14.1; HJC 0.135, 13.6;
//   1.02e5: metal 0.089, 18.8; HJC 0.145, 17.5; HJC all cores 0.47, 8.2;
//   1.02e6: metal 0.087, 18.3.
// The laws are a small share of the step: its pair stages dominate.
void BM_SphLaw(benchmark::State& state) {
  const int64_t requested = state.range(0);
  {
    const fs::path path = folder() / "sph_law.k";
    std::FILE* f = std::fopen(path.c_str(), "w");
    const std::string text = sph_law_deck_text(requested, state.range(1));
    std::fputs(text.c_str(), f);
    std::fclose(f);
    read_bench_deck(folder(), path, 1 << 26);
    BuildState build;
    build_through_mass_scaling(build);
    build_particles(build);
  }
  const Threads threads(state.range(2));
  rg(kCurrentTime) = 0.0;
  rg(kTimeStep) = rg(kPreviousTimeStep) =
      rg(kParticleTimeStep) < 1e19 ? rg(kParticleTimeStep) : 1e-7;
  rg(kAsciiInterval) = 1e20;
  step_once();  // first cycle untimed (reference densities)
  const int cycles = requested >= 1000000 ? 3 : 10;
  double stress = 0.0, whole = 0.0;
  int32_t n_sph = 0;
  for (auto _ : state) {
    for (int c = 0; c < cycles; ++c) {
      pdomain::SphStepArrays a = pdomain::bind_sph_step();
      n_sph = a.n_sph;
      int32_t ns = a.n_sph;
      pdomain::particle_sph_bucket_sort_(a.idata, a.rdata, a.coord, a.leak, a.cmat_sph, a.start,
                                         a.list, ns);
      pdomain::particle_sph_density_(a);
      pdomain::particle_sph_velgrad_(a);
      stress += seconds_of([&] { pdomain::particle_sph_stress_(a); });
      double dev = 0, vol = 0, visc = 0, work = 0;
      whole += seconds_of([&] { pdomain::particle_sph_(dev, vol, visc, work, 1); });
    }
  }
  const double per = 1e6 / (static_cast<double>(state.iterations()) * cycles * n_sph);
  state.counters["sph_particles"] = n_sph;
  state.counters["us_stress"] = stress * per;
  state.counters["us_per_sph_particle_cycle"] = whole * per;
  db_reset_();
}

// ---- Contacts with the structure ---------------------------------------------------------

// Arguments: requested particles, plate elements per side, near (1) or far
// (0), threads. Each cycle: the particle step (untimed), the face grid, the
// gas contact and the release, each timed alone.
void BM_GasContact(benchmark::State& state) {
  const int64_t requested = state.range(0);
  const int32_t k = static_cast<int32_t>(state.range(1));
  build_plate_domain(air_around_plate(requested, k, state.range(2) == 1));
  const Threads threads(state.range(3));
  rg(kCurrentTime) = 0.0;
  rg(kTimeStep) = rg(kPreviousTimeStep) = rg(kParticleTimeStep);
  rg(kAsciiInterval) = 1e20;
  const int32_t n = ig(kParticleCount);
  const int32_t faces = db_at(slot::ip_pdomain_ptr_face, 2) - db_at(slot::ip_pdomain_ptr_face, 1);
  const int cycles = requested >= 1000000 ? 5 : 20;
  for (int c = 0; c < 3; ++c) {  // safe travel distances settle
    pdomain::particle_domain_ss_();
    step_once();
    pdomain::particle_domain_gs_();
  }
  double grid = 0.0, gas = 0.0, release = 0.0;
  for (auto _ : state) {
    for (int c = 0; c < cycles; ++c) {
      grid += seconds_of([] { pdomain::particle_domain_ss_(); });
      step_once();
      gas += seconds_of([] { pdomain::particle_domain_gs_(); });
      release += seconds_of([] { pdomain::particle_domain_release_(); });
    }
  }
  const double runs = static_cast<double>(state.iterations()) * cycles;
  // The gas stage includes one release; the release timed alone is taken off.
  state.counters["particles"] = n;
  state.counters["faces"] = faces;
  state.counters["us_per_gas_particle_cycle"] = 1e6 * (gas - release) / runs / n;
  state.counters["us_per_release_face_cycle"] = 1e6 * release / runs / ig(kFaceCount);
  state.counters["us_per_grid_face"] = 1e6 * grid / runs / std::max(faces, 1);
  db_reset_();
}

}  // namespace

BENCHMARK(BM_SoilContact)
    ->ArgNames({"n", "side", "near", "threads"})
    ->Args({10000, 30, 1, 1})
    ->Args({100000, 100, 1, 1})
    ->Args({100000, 100, 0, 1})
    ->Args({100000, 100, 1, 4})
    ->Args({1000000, 300, 1, 1})
    ->Args({1000000, 300, 1, 0})
    ->Args({1000000, 300, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_SphStep)
    ->ArgNames({"n", "threads"})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Args({10000, 4})
    ->Args({100000, 4})
    ->Args({1000000, 4})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_SphLaw)
    ->ArgNames({"n", "law", "threads"})
    ->Args({10000, 0, 1})
    ->Args({10000, 1, 1})
    ->Args({10000, 2, 1})
    ->Args({100000, 1, 1})
    ->Args({100000, 2, 1})
    ->Args({1000000, 1, 1})
    ->Args({1000000, 2, 1})
    ->Args({100000, 1, 0})
    ->Args({100000, 2, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_GasContact)
    ->ArgNames({"n", "k", "near", "threads"})
    ->Args({10000, 22, 1, 1})
    ->Args({100000, 22, 1, 1})
    ->Args({100000, 22, 0, 1})
    ->Args({100000, 22, 1, 4})
    ->Args({100000, 70, 1, 1})
    ->Args({100000, 220, 1, 1})
    ->Args({1000000, 70, 1, 1})
    ->Args({1000000, 70, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The particle fields of one result frame (velocity, pressure and SPH
// temperature passes) on the air box after one step, against one particle
// step of the same box in the same run, alternated.
void BM_FrameFields(benchmark::State& state) {
  const int64_t requested = state.range(0);
  build_box(requested, 0);
  const Threads threads(state.range(1));
  rg(kCurrentTime) = 0.0;
  rg(kTimeStep) = rg(kPreviousTimeStep) = rg(kParticleTimeStep);
  rg(kAsciiInterval) = 1e20;
  step_once();
  double fields = 0.0, step = 0.0;
  int64_t rounds = 0;
  for (auto _ : state) {
    for (int r = 0; r < 3; ++r, ++rounds) {
      fields += seconds_of([] {
        particle_domain_velocity_output_();
        particle_gas_pressure_();
        particle_sph_temperature_();
      });
      step += seconds_of([] { step_once(); });
    }
  }
  const double n = ig(kParticleCount);
  state.counters["particles"] = n;
  state.counters["us_per_particle_frame"] = 1e6 * fields / rounds / n;
  state.counters["frame_over_step"] = fields / step;
  db_reset_();
}

// Ten discrete-particle sensors of radius 0.1 on the air box, one cycle of
// mode 2 (all Lagrangian, so every sensor scans every particle).
void BM_ParticleSensors(benchmark::State& state) {
  const int64_t requested = state.range(0);
  build_box(requested, 0);
  const Threads threads(state.range(1));
  constexpr int32_t kSensors = 10;
  std::vector<int32_t> ints(20 * kSensors, 0);
  std::vector<double> reals(100 * kSensors, 0.0);
  for (int32_t s = 0; s < kSensors; ++s) {
    ints[20 * s] = s + 1, ints[20 * s + 18] = 1, ints[20 * s + 19] = 2;
    reals[100 * s] = reals[100 * s + 1] = reals[100 * s + 2] = 0.1 + 0.08 * s;
    reals[100 * s + 3] = 0.1;
  }
  pdomain::ParticleArrays p = pdomain::bind_particle_arrays();
  pdomain::SensorArrays a;
  a.idata = p.idata, a.rdata = p.rdata, a.coord = p.coord, a.velo = p.velo, a.mass = p.mass;
  a.leak = p.leak, a.sensor_int = ints.data(), a.sensor_real = reals.data(), a.sensors = kSensors;
  pdomain::SensorClock clock;
  clock.dt = 1e-9;
  std::vector<pdomain::ParticleSensorRow> rows;
  double seconds = 0.0;
  int64_t cycles = 0;
  for (auto _ : state) {
    for (int c = 0; c < 5; ++c, ++cycles)
      seconds += seconds_of([&] { pdomain::particle_domain_sensor_1_(a, clock, 2, rows); });
  }
  state.counters["particles"] = ig(kParticleCount);
  state.counters["us_per_sensor_cycle"] = 1e6 * seconds / cycles / kSensors;
  db_reset_();
}

int32_t same_material(int32_t m) {
  return m;
}

// The particle state file of a dump of the air box: packed from the domain's
// arrays, written whole (temporary name, flush to disk, rename) and read back
// into the domain's slots, each timed alone and alternated; MB/s of the
// file's size. The writer and the reader are sequential.
void BM_StateFile(benchmark::State& state) {
  build_box(state.range(0), 0);
  const Threads threads(state.range(1));
  const std::string path = (folder() / "state.bin").string();
  double pack = 0.0, write = 0.0, read = 0.0;
  int64_t rounds = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    for (int r = 0; r < 3; ++r, ++rounds) {
      std::string file;
      pack += seconds_of([&] {
        file = pdomain::packed_state_file(pdomain::model_particle_view(), 0.0, same_material);
      });
      bytes = file.size();
      bool written = false;
      write += seconds_of([&] { written = pdomain::write_whole_file(path, file); });
      if (!written) state.SkipWithError("state file not written");
      pdomain::ParticleReadFault fault;
      read += seconds_of([&] {
        pdomain::ParticleStateView v = pdomain::model_particle_view();
        pdomain::ParticleReadState at = pdomain::particle_read_start(v);
        int32_t status = 0, end = 0, type = 0;
        fortbin_open_(path.c_str(), nullptr, 0, status);
        fortbin_read_int_(path.c_str(), end, &type, 1);
        fault = pdomain::particle_read_state_file(path, v, at, {}, same_material);
        fortbin_close_(path.c_str());
      });
      if (!fault.ok()) state.SkipWithError(fault.text.c_str());
    }
  }
  const double mb = static_cast<double>(bytes) / 1e6;
  state.counters["particles"] = ig(kParticleCount);
  state.counters["file_MB"] = mb;
  state.counters["pack_MB_per_s"] = mb * rounds / pack;
  state.counters["write_MB_per_s"] = mb * rounds / (pack + write);
  state.counters["read_MB_per_s"] = mb * rounds / read;
  db_reset_();
}

BENCHMARK(BM_StateFile)
    ->ArgNames({"n", "threads"})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_FrameFields)
    ->ArgNames({"n", "threads"})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_ParticleSensors)
    ->ArgNames({"n", "threads"})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_ParticleStep)
    ->ArgNames({"n", "kind", "threads"})
    ->Args({10000, 0, 1})
    ->Args({100000, 0, 1})
    ->Args({1000000, 0, 1})
    ->Args({1000000, 0, 0})
    ->Args({100000, 1, 1})
    ->Args({100000, 2, 1})
    ->Args({100000, 0, 4})
    ->Args({100000, 0, 8})
    ->Args({100000, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// ---- The device particle step ----------------------------------------------------------------

// The GPU particle module (host device) against the CPU step on the same box
// deck: the device box is built with "GPU" switch 3 and its driver, stepped
// `cycles` times after one untimed cycle; the CPU box of the same deck is
// then built and stepped the same way, so both figures come from the same
// minutes. Stage figures from the module's stopwatches: "setup" holds the
// upload, the hash, the radix sort, the reorder and, with gas particles, the
// 125-cell flow pass (the soil box runs no flow pass: its sort figure set
// against the air box's gives the flow pass apart), "collision" the partner
// search, "velocity" the velocity kernels, "update" the coordinates, the
// statistics and the downloads.
struct StageSeconds {
  double setup = 0.0, collision = 0.0, velocity = 0.0, update = 0.0;
};

StageSeconds stage_seconds() {
  StageSeconds s;
  const Particles* p = kestrom_solver != nullptr ? kestrom_solver->particlesModule() : nullptr;
  if (p == nullptr) return s;
  s.setup = p->timerSeconds(1);
  s.collision = p->timerSeconds(3);
  s.velocity = p->timerSeconds(5);
  s.update = p->timerSeconds(6);
  return s;
}

// The stage seconds of the timed cycles are added to `stages`.
double timed_cycles(int cycles, StageSeconds& stages) {
  rg(kCurrentTime) = 0.0;
  rg(kTimeStep) = rg(kPreviousTimeStep) = rg(kParticleTimeStep);
  rg(kAsciiInterval) = 1e20;
  step_once();  // first cycle untimed
  const StageSeconds before = stage_seconds();
  const double seconds = seconds_of([&] {
    for (int c = 0; c < cycles; ++c) step_once();
  });
  const StageSeconds after = stage_seconds();
  stages.setup += after.setup - before.setup;
  stages.collision += after.collision - before.collision;
  stages.velocity += after.velocity - before.velocity;
  stages.update += after.update - before.update;
  return seconds;
}

void build_device_box(int64_t n, int kind) {
  const fs::path path = folder() / "device_box.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::string text = deck_text(n, kind);
  text.insert(text.find('\n') + 1,
              "*GPU\n         0         0         1         0         0         0         0         0\n");
  std::fputs(text.c_str(), f);
  std::fclose(f);
  read_bench_deck(folder(), path, 1 << 26);
  BuildState state;
  build_through_mass_scaling(state);
  build_particles(state);
  create_gpu_solver();
  create_gpu_modules_();
}

// Arguments: requested particles, kind (0 air, 1 soil, 2 mixed), threads.
void BM_DeviceParticleStep(benchmark::State& state) {
  const int64_t requested = state.range(0);
  const int kind = static_cast<int>(state.range(1));
  const Threads threads(state.range(2));
  const int cycles = requested >= 1000000 ? 3 : requested >= 100000 ? 10 : 20;
  double device = 0.0, cpu = 0.0;
  StageSeconds stages;
  int32_t n = 0;
  for (auto _ : state) {
    build_device_box(requested, kind);
    n = ig(kParticleCount);
    device += timed_cycles(cycles, stages);
    gpu_destroy_();
    db_reset_();
    build_box(requested, kind);
    StageSeconds none;
    cpu += timed_cycles(cycles, none);
    db_reset_();
  }
  const double runs = static_cast<double>(state.iterations()) * cycles;
  const double particle_cycles = static_cast<double>(n) * runs;
  const int cores = state.range(2) > 0 ? static_cast<int>(state.range(2)) : omp_get_num_procs();
  const double us = 1e6 / particle_cycles;
  state.counters["particles"] = n;
  state.counters["us_per_particle_cycle"] = device * us;
  state.counters["cpu_us_per_particle_cycle"] = cpu * us;
  state.counters["device_over_cpu"] = device / cpu;
  state.counters["particle_cycles_per_s_per_core"] = particle_cycles / device / cores;
  state.counters["us_sort_flow"] = stages.setup * us;
  state.counters["us_collision"] = stages.collision * us;
  state.counters["us_velocity"] = stages.velocity * us;
  state.counters["us_coordinates"] = stages.update * us;
  // Without the sort-and-flow watch: the stages the CPU step has twins of.
  state.counters["device_over_cpu_without_sort_flow"] = (device - stages.setup) / cpu;
  // Position, velocity, work position and velocity, force (16 each), state,
  // mass, internal energies old and new, speed, flow energy and variance,
  // keys and indices (4 each), the partner and the list entries (4 each),
  // about twice over the stages.
  state.counters["bytes_per_particle_cycle"] = 2.0 * (5 * 16 + 11 * 4);
}

// The gas flow pass alone on a sorted box of air (one particle per cell on
// average, as the module's cell budget gives): variant 0 the walk over the
// 125 cells of every particle's block, 1 the per-cell moments summed along
// x, y and z. Arguments: particles, variant, threads.
void BM_FlowPass(benchmark::State& state) {
  const uint64_t n = static_cast<uint64_t>(state.range(0));
  const int variant = static_cast<int>(state.range(1));
  const Threads threads(state.range(2));
  const uint32_t side = std::max<uint32_t>(1, static_cast<uint32_t>(std::cbrt(double(n))));
  ParticlesParams params{};
  params.gridMin = float3{0.0f, 0.0f, 0.0f};
  params.gridMax = float3{1.0f, 1.0f, 1.0f};
  params.extent = params.gridMax;
  const float h = 1.0f / static_cast<float>(side);
  params.cellSize = float3{h, h, h};
  params.cells = uint3{side, side, side};
  params.numAir = n;
  params.start = ParticlesStartIndex{0, n, n, n};
  params.numParts = 1;
  params.cumulative[0] = static_cast<uint32_t>(n);
  const uint64_t cells = uint64_t{side} * side * side;
  std::vector<float4> x(n), v(n);
  uint32_t seed = 7u;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (uint64_t k = 0; k < n; ++k) {
    x[k] = float4{next(), next(), next(), 0.004f};
    v[k] = float4{next() - 0.5f, next() - 0.5f, next() - 0.5f, 1.0f};
  }
  const auto device = [](uint64_t bytes) {
    void* p = nullptr;
    if (cudaMalloc(&p, bytes) != cudaSuccess) std::abort();
    return p;
  };
  auto* dx = static_cast<float4*>(device(n * sizeof(float4)));
  auto* dv = static_cast<float4*>(device(n * sizeof(float4)));
  auto* sx = static_cast<float4*>(device(n * sizeof(float4)));
  auto* sv = static_cast<float4*>(device(n * sizeof(float4)));
  auto* flow = static_cast<float4*>(device(n * sizeof(float4)));
  auto* var = static_cast<float*>(device(n * sizeof(float)));
  auto* energy = static_cast<float*>(device(n * sizeof(float)));
  auto* st = static_cast<uint32_t*>(device(n * sizeof(uint32_t)));
  uint32_t* buffers[4];
  for (auto*& b : buffers) b = static_cast<uint32_t*>(device(n * sizeof(uint32_t)));
  auto* start = static_cast<uint32_t*>(device((cells + 2) * sizeof(uint32_t)));
  auto* end = static_cast<uint32_t*>(device((cells + 2) * sizeof(uint32_t)));
  auto* moments = static_cast<FlowMoments*>(device(cells * sizeof(FlowMoments)));
  cudaMemcpy(dx, x.data(), n * sizeof(float4), cudaMemcpyHostToDevice);
  cudaMemcpy(dv, v.data(), n * sizeof(float4), cudaMemcpyHostToDevice);
  cudaMemset(st, 0, n * sizeof(uint32_t));
  cudaMemset(start, 0, (cells + 2) * sizeof(uint32_t));
  cudaMemset(end, 0, (cells + 2) * sizeof(uint32_t));
  devlib::DoubleBuffer<uint32_t> keys(buffers[0], buffers[1]), idx(buffers[2], buffers[3]);
  CubStorage storage;
  kernelParticleHash(keys.Current(), idx.Current(), dx, st, n, nullptr, params);
  kernelRadixSortCubPairUint(keys, idx, storage, static_cast<int>(n), nullptr);
  kernelParticleReorderDataAndFindCellStart(start, end, sx, sv, keys.Current(), idx.Current(), dx,
                                            dv, n, cells, nullptr);
  cudaDeviceSynchronize();
  const int passes = n >= 1000000 ? 3 : n >= 100000 ? 10 : 50;
  double seconds = 0.0;
  for (auto _ : state) {
    seconds += seconds_of([&] {
      for (int k = 0; k < passes; ++k) {
        if (variant == 0) {
          kernelParticleFlow(st, start, end, sx, sv, idx.Current(), flow, var, energy, n,
                             nullptr);
        } else {
          kernelParticleFlowCells(st, start, end, sx, sv, idx.Current(), flow, var, energy,
                                  moments, n, params, nullptr);
        }
        cudaDeviceSynchronize();
      }
    });
  }
  for (void* p : {static_cast<void*>(dx), static_cast<void*>(dv), static_cast<void*>(sx),
                  static_cast<void*>(sv), static_cast<void*>(flow), static_cast<void*>(var),
                  static_cast<void*>(energy), static_cast<void*>(st), static_cast<void*>(start),
                  static_cast<void*>(end), static_cast<void*>(moments)})
    cudaFree(p);
  for (auto* b : buffers) cudaFree(b);
  const double particle_cycles = static_cast<double>(n) * passes * state.iterations();
  state.counters["particles"] = static_cast<double>(n);
  state.counters["us_per_particle_cycle"] = seconds * 1e6 / particle_cycles;
  // Walk: the sorted position, velocity and index of ~125 neighbours from
  // cache, the cell ranges of 25 rows; cells: 72 bytes per cell four times
  // over, the particle's velocity, index and outputs.
  state.counters["bytes_per_particle_cycle"] =
      variant == 0 ? 2.0 * (16 + 4 + 4 + 16 + 8) : 4.0 * 72.0 + 16 + 16 + 4 + 4 + 16 + 8;
}

BENCHMARK(BM_FlowPass)
    ->ArgNames({"n", "variant", "threads"})
    ->Args({10000, 0, 1})
    ->Args({10000, 1, 1})
    ->Args({100000, 0, 1})
    ->Args({100000, 1, 1})
    ->Args({1000000, 0, 1})
    ->Args({1000000, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_DeviceParticleStep)
    ->ArgNames({"n", "kind", "threads"})
    ->Args({10000, 0, 1})
    ->Args({100000, 0, 1})
    ->Args({100000, 1, 1})
    ->Args({100000, 2, 1})
    ->Args({1000000, 0, 1})
    ->Args({100000, 0, 0})
    ->Args({1000000, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// ---- The device SPH step -----------------------------------------------------------------------
// SPH blocks of the seven device particle models (the lattice of the SPH law
// bench: a block filling the 1 m3 box at the default smoothing length, about
// 64 neighbours within h, at rest under a uniform pressure of 1 MPa), run by
// the GPU particle module on the host device, then (for the three laws the
// CPU domain has) the same deck stepped by the CPU domain in the same
// minutes. Device figures come from the module's stopwatches: "sph" (density,
// gradient, shifting sums and the model with its strain and rotation calls)
// and "velocity" (the SPH pair forces and the new velocities); the CPU figure
// is its counterpart, the density, gradient, stress, artificial stress, force
// and shifting stages of the CPU SPH step, each timed alone over the same
// cycles (its sort and neighbour lists are the device's "setup" and
// "collision" stopwatches, reported apart). The 10^6 rows run at all cores
// only: at one thread the device and CPU runs of one row take over a minute.
//
// Figures (wall time, best of three passes under load average 13 to 33 on
// the 15-core machine, so the all-core figures say little), microseconds
// per SPH particle-cycle of the device's sph + velocity stages, then the
// CPU's counterpart stages and the ratio device / CPU:
//   one thread, 1.02e4: metal 7.35 (sph 4.93, velocity 2.42) / 3.93 (1.87);
//     fluid 7.29 / 3.84 (1.90); HJC 7.32 / 3.76 (1.95); JH ceramic 7.33,
//     granular cap 7.35, ZA 7.33, MMC-OST 7.38;
//   one thread, 1.02e5: metal 8.42 (sph 5.64, velocity 2.79) / 4.68 (1.80);
//     fluid 8.34 / 4.69 (1.78); HJC 8.38 / 4.51 (1.86); JH ceramic 8.38,
//     granular cap 8.38, ZA 8.39, MMC-OST 8.40;
//   all cores, 1.02e4: 0.74 to 1.05 for the seven models (CPU 0.47 to 2.0);
//   all cores, 1.02e5: 0.74 to 0.88 (CPU 0.70 to 1.05);
//   all cores, 1.02e6: 0.79 to 1.02 (CPU 0.47 to 0.62).
// The whole device particle step adds the neighbour lists of the partner
// search (2.25 us at one thread; the CPU's lists took 1.25 in the SPH step
// figures above) and the sort (0.06): 9.6 to 11.1 us at one thread against
// 4.8 to 5.6 for the CPU particle step. The models are a small share: the
// density and gradient pass holds two thirds of the two stages and spends
// much of it in the single-precision powers of the kernel function (about
// ten per pair; the power function took 12 % of the samples of the
// one-thread 1.02e5 metal row, device and CPU runs together, the metal
// model 0.2 %), the pair forces the rest. 1,364 bytes per SPH
// particle-cycle, 800 of them the two passes over the neighbour lists of
// width 100.

// Material cards of the device models, indexed as kSphDeviceTypes.
constexpr int32_t kSphDeviceTypes[7] = {3, 8, 20, 21, 27, 41, 55};

std::string sph_device_material(int32_t type) {
  switch (type) {
    case 3:
      return "*CURVE\n7\n0.0, 300.0e6\n1.0, 800.0e6\n*MAT_METAL\n\"steel\"\n"
             "1, 7850.0, 2.0e11, 0.3, 0, 0, 0\n7, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n";
    case 8: return "*MAT_FLUID\n\"water\"\n1, 1000.0, 2.2e9, 1.0e-3, -1.0e5, 0, 0\n0.0\n";
    case 20:
      return "*MAT_JH_CERAMIC\n1, 3700.0, 90.0e9, 0.0, 0.0, 0.0, 0.0\n"
             "0.93, 0.31, 0.0, 0.6, 0.6, 1.0, 0.2e9, 0.0\n"
             "8.0e9, 0.0, 1.0, 0.005, 1.0, 130.0e9, 100.0e9, 500.0e9\n0, 0.0\n";
    case 21:
      return "*MAT_HJC_CONCRETE\n\"concrete\"\n1, 2400.0, 14.86e9, 0.2, 0, 0, 0\n"
             "0.79, 1.6, 0.61, 0.007, 48.0e6, 4.0e6, 1.0, 0.01\n"
             "7.0, 16.0e6, 0.001, 800.0e6, 0.1, 0.04, 1.0, 85.0e9\n-171.0e9, 208.0e9, 0.0, 0.0\n";
    case 27:
      return "*CURVE\n8\n0.0, 1.0e5\n0.1, 1.0e6\n1.0, 1.0e7\n*MAT_GRANULAR_CAP\n"
             "1, 1800.0, 1.0e8, 0.3, 0, 0, 0\n8, 0, 0.5, 1.0, 0.0, 0.0, 0.0\n";
    case 41:
      return "*MAT_ZA\n1, 7850.0, 2.1e11, 0.3, 0, 6, 0\n"
             "40.0e6, 0.2e6, 1.0e-4, 300.0e6, 0.5, 200.0e6, 800.0e6, 0.0\n"
             "0.003, 0.0001, 0.004, 0.0002, 1.0\n"
             "*PROP_THERMAL\n6, 1.2e-5, 460.0, 0.0, 0.9, 293.0, 0.0, 1\n";
    default:
      return "*MAT_MMC_OST\n1, 2400.0, 12.0e9\n40.0e6, 100.0e6, 50.0e6, 0.0, 0.8, 0.0, 0.01, 1.0\n"
             "15.0e9, 20.0e9, 30.0e9, 0.0, 0.0, 0.005, 0.05, 1.0\n0.1, 0.1, 0.0, 0\n";
  }
}

std::string sph_device_deck_text(int64_t n, int32_t type, bool device) {
  return std::string("*KEYWORD\n") +
         (device ? "*GPU\n         0         0         1         0         0         0         0"
                   "         0\n"
                 : "") +
         "*UNIT_SYSTEM\nSI\n*TIME\n1.0\n" + sph_device_material(type) +
         "*PARTICLE_DOMAIN\n0, 0, " + std::to_string(n) +
         "\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n1, 1, 1, 1, 1, 1\n0.0, 0, 0\n"
         "*PARTICLE_SPH\n\"block\"\n1, 0\n1                            0\n0.0\n0.0\n"
         "*FUNCTION\n5\n-1.0e6\n*INITIAL_STRESS_FUNCTION\n"
         "        -9         1         5         5         5         0         0         0\n"
         "         0\n*END\n";
}

void build_sph_device_block(int64_t n, int32_t type, bool device) {
  const fs::path path = folder() / (device ? "sph_device.k" : "sph_cpu.k");
  std::FILE* f = std::fopen(path.c_str(), "w");
  const std::string text = sph_device_deck_text(n, type, device);
  std::fputs(text.c_str(), f);
  std::fclose(f);
  read_bench_deck(folder(), path, 1 << 26);
  BuildState state;
  build_through_mass_scaling(state);
  build_particles(state);
  if (!device) return;
  create_gpu_solver();
  create_gpu_modules_();
}

// Seconds on the module's stopwatches: setup (upload and sort), collision
// (partner search and neighbour lists), sph, velocity.
struct SphStageSeconds {
  double setup = 0.0, collision = 0.0, sph = 0.0, velocity = 0.0;
};

SphStageSeconds sph_stage_seconds() {
  SphStageSeconds s;
  const Particles* p = kestrom_solver != nullptr ? kestrom_solver->particlesModule() : nullptr;
  if (p == nullptr) return s;
  s.setup = p->timerSeconds(1);
  s.collision = p->timerSeconds(3);
  s.sph = p->timerSeconds(4);
  s.velocity = p->timerSeconds(5);
  return s;
}

void set_sph_clock() {
  rg(kCurrentTime) = 0.0;
  rg(kTimeStep) = rg(kPreviousTimeStep) =
      rg(kParticleTimeStep) < 1e19 ? rg(kParticleTimeStep) : 1e-7;
  rg(kAsciiInterval) = 1e20;
}

// Arguments: requested particles, model (index into kSphDeviceTypes),
// threads (0 = all cores). Counters: microseconds per SPH particle-cycle of
// the device's sph and velocity stages and their sum, the whole device
// particle step, the device's sort and neighbour-list stages; for fluid,
// metal and HJC the CPU's counterpart stages, its whole particle step and
// the ratio device / CPU of the counterparts; the bytes one SPH
// particle-cycle of the two device stages reads or writes.
void BM_DeviceSphStep(benchmark::State& state) {
  const int64_t requested = state.range(0);
  const int32_t type = kSphDeviceTypes[state.range(1)];
  const Threads threads(state.range(2));
  const int cycles = requested >= 1000000 ? 2 : requested >= 100000 ? 4 : 10;
  const bool cpu_law = pdomain::sph_law_exists(type);
  double device_step = 0.0, cpu_step = 0.0, cpu_stages = 0.0;
  SphStageSeconds stages;
  int32_t n_sph = 0, width = 0;
  for (auto _ : state) {
    build_sph_device_block(requested, type, true);
    width = ig(kParticleContactListLength);
    set_sph_clock();
    step_once();  // first cycle untimed (reference densities)
    const SphStageSeconds before = sph_stage_seconds();
    device_step += seconds_of([&] {
      for (int c = 0; c < cycles; ++c) step_once();
    });
    const SphStageSeconds after = sph_stage_seconds();
    stages.setup += after.setup - before.setup;
    stages.collision += after.collision - before.collision;
    stages.sph += after.sph - before.sph;
    stages.velocity += after.velocity - before.velocity;
    n_sph = pdomain::bind_sph_step().n_sph;
    gpu_destroy_();
    db_reset_();
    if (!cpu_law) continue;
    build_sph_device_block(requested, type, false);
    set_sph_clock();
    step_once();
    for (int c = 0; c < cycles; ++c) {
      pdomain::SphStepArrays a = pdomain::bind_sph_step();
      pdomain::SphEnergies e;
      int32_t ns = a.n_sph;
      pdomain::particle_sph_bucket_sort_(a.idata, a.rdata, a.coord, a.leak, a.cmat_sph, a.start,
                                         a.list, ns);
      pdomain::SphNeighbours nb;
      pdomain::particle_sph_neighbours_(a, nb);
      cpu_stages += seconds_of([&] {
        pdomain::particle_sph_density_(a);
        pdomain::particle_sph_velgrad_(a);
        pdomain::particle_sph_stress_(a);
        pdomain::particle_sph_astress_(a);
        pdomain::particle_sph_force_(a, e);
        pdomain::particle_sph_tmp_(a);
      });
    }
    cpu_step += seconds_of([&] {
      for (int c = 0; c < cycles; ++c) step_once();
    });
    db_reset_();
  }
  if (n_sph <= 0) {
    state.SkipWithError("no SPH particles");
    return;
  }
  const double per = 1e6 / (static_cast<double>(state.iterations()) * cycles * n_sph);
  const double device = stages.sph + stages.velocity;
  state.counters["sph_particles"] = n_sph;
  state.counters["us_sph"] = stages.sph * per;
  state.counters["us_velocity"] = stages.velocity * per;
  state.counters["us_per_sph_particle_cycle"] = device * per;
  state.counters["us_device_step"] = device_step * per;
  state.counters["us_sort"] = stages.setup * per;
  state.counters["us_lists"] = stages.collision * per;
  if (cpu_law) {
    state.counters["cpu_us_per_sph_particle_cycle"] = cpu_stages * per;
    state.counters["cpu_us_step"] = cpu_step * per;
    state.counters["device_over_cpu"] = device / cpu_stages;
  }
  // Both stages stream the neighbour list (4 bytes per entry of the width)
  // and take the neighbours' position, velocity and auxiliary vector from
  // cache; per particle they read or write position, velocity, the two
  // auxiliary vectors, shifting and force (16 each), the gradient (36, written
  // then read twice), strain and stress (24 each, about four passes), the 17
  // history rows (68, read and written), density, pressure, initial pressure
  // and density change (4 each, twice).
  state.counters["bytes_per_particle_cycle"] =
      2.0 * 4 * width + 6 * 16 + 3 * 36 + 4 * 2 * 24 + 2 * 68 + 2 * 4 * 4;
}

BENCHMARK(BM_DeviceSphStep)
    ->ArgNames({"n", "model", "threads"})
    ->ArgsProduct({{10000, 100000}, {0, 1, 2, 3, 4, 5, 6}, {1, 0}})
    ->Args({1000000, 0, 0})
    ->Args({1000000, 1, 0})
    ->Args({1000000, 2, 0})
    ->Args({1000000, 3, 0})
    ->Args({1000000, 4, 0})
    ->Args({1000000, 5, 0})
    ->Args({1000000, 6, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// ---- The free-air blast example at mid-run ---------------------------------------------
// examples/particle_blast_plate.py (free air, held plate) at n requested
// particles: built, then run as the cycle runs the particle stages (soil and
// SPH contacts, particle step, gas contact with its release) up to 0.3 ms
// (the load's middle) with the plate held still, then timed over further
// cycles. Each stage of the step is taken by the step's own stage clocks.
// The cycle's step is the particle and contact limits capped by the
// plate's: 0.9 of the 2 mm element layer over the steel's wave speed.
//
// Figures (wall time; the shared 15-core machine at load average 20 to 65),
// microseconds per particle-cycle over all particles of the domain; at
// mid-run a third of them are still in play (3.6e3 of 1.02e4, 1.33e4 of
// 4.08e4), so per particle in play the figures are three times larger:
//   one thread, 1.02e4 | 4.08e4: whole particle stages 0.144 | 0.137;
//     step 0.094 | 0.091 (bucket sort 0.016 | 0.015, partner search and
//     collisions 0.046 | 0.044, pressure grid 0.006, scans 0.004, velocity
//     and position update 0.008, box faces 0.006, tail 0.007, soil pairs
//     0); soil and SPH contact with the structure 0.010 | 0.003; gas
//     contact 0.039 | 0.042; impulse release 0.0009 | 0.0004; history
//     rows 1e-5 (one cycle in 45 writes them). The first half of the run,
//     with every particle in play and the detonation, averages 0.34 to
//     0.77 per particle-cycle (by the load).
//   Share of the step in stages that run on one thread at any count
//   (pressure grid, scans, bucket sort, partner search and collisions, the
//   tail's sums): 0.84 | 0.85; of the whole particle stages 0.57 at 4.08e4.
//   With that share the step can gain at most 1.16 times on eight threads
//   and the particle stages 1.6 times.
//   Eight threads, under load 8 to 10: 1.02e4 runs every loop on one thread
//     (below 16,384 particles): step 0.092, all 0.141, as one thread. Before
//     the step's sums waited for that threshold too, they started a team
//     from 4,096 particles on and took 0.14 -> 6.5 under load 41 (each team
//     waiting for a thread the loaded machine had descheduled). 4.08e4:
//     step 0.085 -> 0.076 (1.12 times; box faces 0.0055 -> 0.0016, update
//     0.0076 -> 0.0025, bucket sort and collisions unchanged), all stages
//     0.126 -> 0.108 (1.17 times; gas contact 0.038 -> 0.029), as the
//     sequential share allows. All 15 cores with other work on the machine:
//     1.42 (the teams wait for busy cores).
//   The state digest is the same at 1, 8 and 15 threads.
//   Tried and left out: the bucket sort's box by blocks in parallel and each
//   particle's cell computed once into a kept list (same state digest) was
//   slower on one thread at 1.02e4, 0.0149-0.0156 -> 0.0173-0.0222 in three
//   alternated runs (a pass over every slot, in play or not, to save the
//   divisions of the third in play); the scans by blocks the same way gain
//   at most their 0.004.
//   Partner search, bucket sort, gas cell grid and scans on the team (from
//   16,384 particles; below it and on one thread the ordered loops), same
//   outputs and frames as before at 1, 3, 8 and 15 threads. The machine was
//   at load average 50 to 115 on 15 cores (eight sessions): no core was
//   free, so the team figures show the waits more than the work. One
//   thread, 4.08e4, alternated with the binary before: step 0.087 / 0.088
//   before, 0.092 / 0.137 after (the second under a load spike: box faces,
//   unchanged, took 2.7 times as long too); BM_ParticleStep air 1.02e5 one
//   thread, three alternated pairs, after / before 0.80, 1.08, 0.90.
//   Through the executable (20,000 requested particles, 1.5e-4 s, its own
//   wait policy "sleep at once"), runs of both binaries started together,
//   particle step clock on eight threads after / before: 40.4 / 37.6 s,
//   then 59.7 / 81.0 s with the search taken in chunks of 8,192. A profile
//   of eight threads: the contact-time test is 47 % of the samples, 18 %
//   on the main thread against 4.2 % on each other: where collisions are
//   dense (the charge, the shock) the proposals of neighbouring particles
//   spoil each other and were all searched again in the ordered pass. With
//   a spoilt proposal revised from the few changed particles instead (load
//   98): eight threads 45.4 s against 92.5 s for the binary before, started
//   together (2.0 times); this binary on 1, 3, 8 and 15 threads, all four
//   at once: 109.0, 84.8, 45.4 and 32.0 s (2.4 and 3.4 times one thread).
// Bytes per particle the particle build allocates (every array, the
// per-face and per-node ones included): 977 -> 634 at 1.02e4 (contact lists
// by soil number, one gas cell grid and one set of soil face marks instead
// of one per thread, artificial stress by SPH number, five arrays nothing
// read dropped), 554 at 4.08e4 (on eight threads 586 -> 556 with the
// contact's node impulses, node forces, face impulses and part records sized
// once instead of once per thread), 554.4 -> 522.1 on one thread and
// 556.4 -> 522.1 on eight with the gas contact's shadow rows of positions
// and velocities gone (each thread keeps the new states of its impacts and
// they are written back after the search) and the contacts' face marks
// kept per sweep (a set sized by the faces one search meets) instead of one
// mark per thread and contact face: nothing the build sizes grows with the
// thread count now. 522.1 -> 446.1 with the gas contact's near-face lists
// kept only for the particles that have one (a list number per particle;
// the lists grown by mid-run hold 0.21 bytes per particle,
// bytes_per_particle_grown). What is left is the state: scratch 24,
// detonation values and ignition data 40, output
// velocity, positions, velocities, attachment, old positions, the three
// force arrays (the friction and damping ones read for soil only) and the
// cell velocities 16 each, 12 each for the detonation points, start
// positions and the two spring displacements, face buckets 11.
// KESTROM_BENCH_ARRAY_BYTES=1 lists the bytes of every array the build
// allocates on standard error. Timed half, one thread, 4.08e4, alternated
// with the binary before (load 43 to 62): step 0.0824 / 0.0877 before,
// 0.0821 / 0.0813 after; gas contact 0.0384 / 0.0397 -> 0.0323 / 0.0313
// (the two copy passes of the shadow rows gone); all stages 0.124 / 0.130
// -> 0.117 / 0.115; with the near-face lists too (load 45 to 58, the
// pairs in turn): step 0.100 / 0.085 before, 0.121 / 0.081 after, gas
// contact 0.048 / 0.040 -> 0.051 / 0.035, within the load's noise. Eight
// threads at that load: 9.2 / 8.5 before, 11.5 /
// 9.2 after, a hundred times one thread: the teams wait for cores. A
// profile of the executable (4.08e4, eight threads, dropped to four from
// cycle 4 at load 62): the main thread holds 34.7 % of the samples, each
// other 21.6 %; of the main thread's 13.1 points more, 10.7 are the ordered
// pass of the partner search (contact times 7.7, re-searched proposals
// 1.5, search windows 0.8, first partners 0.7). With 13 % of the work on
// one thread the bound is 4.2 times on eight threads and 5.3 on fifteen,
// before any wait: the six times on fifteen cores needs that ordered pass
// on the team.
// The team now also collides every proposal on a copy; the ordered pass
// writes back the copies of the particles that no earlier collision of
// their chunk concerns (a collision flags the particles between its two
// whose window holds the partner's cell) and revises only the flagged ones,
// visiting just the slots with a collision or a flag. Clocks around the
// two passes (4.08e4, the 50 timed cycles, 250 chunks; old and new binary
// alternated in one run under load 23 to 28): ordered pass 15.5 -> 0.96 ms
// on eight threads, 16.4 -> 0.75 ms on four (the one-thread search of those
// cycles takes about 53 ms); team pass 152 -> 162 and 83 -> 73 ms. In those
// cycles 1.38e4 particles search per cycle and about 17 collide: 872
// collisions in 6.9e5 searches, 247 particles flagged, none searched
// again. The stage figures on four and eight threads moved by up to two
// times between repeats under that load (the teams wait for cores), so no
// speed-up is stated; one thread runs the search in order as before
// (0.0599 -> 0.0595, 0.0596 -> 0.0599 us per particle-cycle of the step).
// Bytes per particle 446.1 -> 390.1: the soil force parts (friction and
// damping, 32 bytes) are made only with soil particles, the friction
// springs and damping forces of the soil and SPH contacts with the
// structure (24 bytes) only with soil or SPH particles.
constexpr double kBlastMidRun = 3.0e-4;
constexpr double kBlastPlateStep = 0.9 * 2.0e-3 / 6020.0;

// Bytes of every database array, over all pools.
int64_t database_bytes() {
  constexpr int64_t kBytes[kDbPoolCount] = {4, 8, 4, 1};
  int64_t bytes = 0;
  for (int p = 0; p < kDbPoolCount; ++p)
    for (int64_t k = 1; k < kDbNamedSlots[p]; ++k)
      bytes += kBytes[p] * db_capacity(DbPool(p), k);
  return bytes;
}

// Builds the free-air example with n requested particles and returns the
// bytes the particle build allocated (every array it created, per-face and
// per-node ones included).
int64_t build_blast_plate(int64_t n, int32_t threads) {
  const fs::path path = folder() / "blast_plate.k";
  const std::string command = std::string("python3 '") + KESTROM_SOURCE_ROOT +
                              "/examples/particle_blast_plate.py' --particles " +
                              std::to_string(n) + " > '" + path.string() + "'";
  if (std::system(command.c_str()) != 0) return -1;
  read_bench_deck(folder(), path, 1 << 26);
  BuildState state;
  build_through_mass_scaling(state);
  // As a run with "*SMP threads": the per-thread arrays, and the gas
  // contact's team (one thread without the command).
  ig(kThreadCount) = threads;
  const int64_t before = database_bytes();
  std::vector<int64_t> slot_before;
  for (const DbCatalogueEntry& e : db_catalogue())
    for (int64_t k = e.first_slot; k < e.first_slot + e.slot_count; ++k)
      slot_before.push_back(db_capacity(e.pool, k));
  build_particles(state);
  const int64_t bytes = database_bytes() - before;
  if (std::getenv("KESTROM_BENCH_ARRAY_BYTES") != nullptr) {
    constexpr int64_t kWidth[kDbPoolCount] = {4, 8, 4, 1};
    size_t at = 0;
    for (const DbCatalogueEntry& e : db_catalogue()) {
      int64_t grown = 0;
      for (int64_t k = e.first_slot; k < e.first_slot + e.slot_count; ++k, ++at)
        grown += kWidth[static_cast<int>(e.pool)] * (db_capacity(e.pool, k) - slot_before[at]);
      if (grown > 0) std::fprintf(stderr, "%12lld %s\n", static_cast<long long>(grown), std::string(e.name).c_str());
    }
  }
  ig(kParticleDomainPresent) = 1;
  compute_face_area_(0);
  update_node_normal_();
  return bytes;
}

// One cycle of the particle stages; seconds of the soil contact (before the
// step), the whole particle step and the gas contact (after it).
struct BlastCycleSeconds {
  double ss = 0, step = 0, gs = 0, rows = 0;
};
void blast_cycle(BlastCycleSeconds& s) {
  rg(kParticleTimeStep) = 1e20;
  rg(kParticleContactTimeStep) = 1e20;
  s.ss += seconds_of([] { pdomain::particle_domain_ss_(); });
  s.step += seconds_of([] {
    pdomain::ParticleArrays a = pdomain::bind_particle_arrays();
    int32_t n_soil = 0;
    pdomain::particle_domain_pp_(a, ig(kParticleContactListLength), n_soil);
  });
  s.gs += seconds_of([] { pdomain::particle_domain_gs_(); });
  // The history rows of the contact (the domain's are written in the step).
  if (rg(kAsciiAccumulator) >= rg(kAsciiInterval)) {
    s.rows += seconds_of([] { particle_domain_output_contact_(); });
    rg(kAsciiAccumulator) = 0.0;
  }
  const double dt = std::min({rg(kParticleTimeStep), rg(kParticleContactTimeStep), kBlastPlateStep});
  rg(kCurrentTime) += rg(kTimeStep);
  rg(kAsciiAccumulator) += rg(kTimeStep);
  rg(kPreviousTimeStep) = rg(kTimeStep);
  rg(kTimeStep) = dt;
}

// Arguments: requested particles, threads (0 = all cores). Counters:
// microseconds per particle-cycle of the whole particle stages and of each
// stage (bucket sort, partner search and collisions, soil pairs, soil and
// SPH contact with the structure, gas contact with the structure, impulse
// release, history rows, the rest of the step), the bytes per particle the
// particle build allocated and the share of the step in stages that run on
// one thread.
void BM_BlastPlateStages(benchmark::State& state) {
  const int64_t requested = state.range(0);
  const int32_t team = state.range(1) > 0 ? static_cast<int32_t>(state.range(1)) : omp_get_num_procs();
  // The first half runs on one thread (the state does not depend on the
  // thread count), the timed cycles on the benchmark's.
  std::optional<Threads> threads(std::in_place, 1);
  const int64_t bytes = build_blast_plate(requested, team);
  if (bytes < 0) {
    state.SkipWithError("the example's generator did not run");
    return;
  }
  const double n = ig(kParticleCount);
  const int64_t built_bytes = database_bytes();
  rg(kCurrentTime) = rg(kStartTime) = 0.0;
  rg(kTimeStep) = rg(kPreviousTimeStep) = kBlastPlateStep;
  rg(kAsciiAccumulator) = 0.0;
  BlastCycleSeconds warm;
  int64_t warm_cycles = 0;
  while (rg(kCurrentTime) < kBlastMidRun) {
    blast_cycle(warm);
    ++warm_cycles;
  }
  threads.emplace(team);
  pdomain::StepStageSeconds stages;
  pdomain::step_stage_seconds() = &stages;
  BlastCycleSeconds s;
  const int cycles = 50;
  int64_t runs = 0;
  for (auto _ : state)
    for (int c = 0; c < cycles; ++c, ++runs) blast_cycle(s);
  pdomain::step_stage_seconds() = nullptr;
  const double per = 1e6 / (static_cast<double>(runs) * n);
  const double update = stages.update - stages.box_faces;
  const double tail = stages.tail - stages.histories;
  const double named = stages.pressure_grid + stages.scans + stages.soil_pairs + stages.sph +
                       stages.bucket_sort + stages.collisions + stages.update + stages.tail;
  state.counters["particles"] = n;
  state.counters["warm_cycles"] = static_cast<double>(warm_cycles);
  // The first half of the run, untimed by stage: the particle stages per particle-cycle.
  state.counters["us_first_half"] =
      1e6 * (warm.ss + warm.step + warm.gs + warm.rows) / (static_cast<double>(warm_cycles) * n);
  {
    const pdomain::ParticleArrays a = pdomain::bind_particle_arrays();
    int64_t in_play = 0;
    for (int32_t i = 0; i < a.kinds.total(); ++i) in_play += a.leak[i] == pdomain::kInPlay;
    state.counters["in_play"] = static_cast<double>(in_play);
    // A digest of every position and velocity word, to see that two
    // binaries (or thread counts) reach the same state.
    uint64_t digest = 1469598103934665603ull;
    for (const float* f : {a.coord, a.velo})
      for (int64_t w = 0; w < 4LL * a.kinds.total(); ++w) {
        uint32_t bits = 0;
        std::memcpy(&bits, f + w, 4);
        digest = (digest ^ bits) * 1099511628211ull;
      }
    state.counters["state_digest"] = static_cast<double>(digest >> 12);
  }
  state.counters["ascii_interval"] = rg(kAsciiInterval);
  state.counters["us_total"] = (s.ss + s.step + s.gs + s.rows) * per;
  state.counters["us_step"] = s.step * per;
  state.counters["us_bucket_sort"] = stages.bucket_sort * per;
  state.counters["us_collisions"] = stages.collisions * per;
  state.counters["us_soil_pairs"] = stages.soil_pairs * per;
  state.counters["us_soil_contact"] = s.ss * per;
  state.counters["us_gas_contact"] = (s.gs - stages.release) * per;
  state.counters["us_release"] = stages.release * per;
  state.counters["us_histories"] = (stages.histories + s.rows) * per;
  state.counters["us_pressure_grid"] = stages.pressure_grid * per;
  state.counters["us_scans"] = stages.scans * per;
  state.counters["us_update"] = update * per;
  state.counters["us_box_faces"] = stages.box_faces * per;
  state.counters["us_tail"] = tail * per;
  state.counters["us_step_other"] = (s.step - named) * per;
  // Sequential at any particle count: pressure grid, the tail's loops but
  // its clamps, rows (the collisions' ordered pass is not timed apart).
  const double sequential = stages.pressure_grid + stages.tail + (s.step - named);
  state.counters["sequential_share_of_step"] = sequential / s.step;
  state.counters["bytes_per_particle"] = static_cast<double>(bytes) / n;
  // What the arrays grew by in the run (near-face lists, cell grids).
  state.counters["bytes_per_particle_grown"] = static_cast<double>(database_bytes() - built_bytes) / n;
  db_reset_();
}

BENCHMARK(BM_BlastPlateStages)
    ->ArgNames({"n", "threads"})
    ->Args({10000, 1})
    ->Args({10000, 8})
    ->Args({40000, 1})
    ->Args({40000, 4})
    ->Args({40000, 8})
    ->Args({10000, 0})
    ->Args({40000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
