// The particle cycle: the driver that the time loop calls once per cycle and
// the particle step (entry, detonation points, activation, pressure grid,
// the CPU dynamics or the device hand-off, and the common tail).
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "clocks.h"
#include "connectors/rebar/rebar_run.h"
#include "curves.h"
#include "damping_entry.h"
#include "database.h"
#include "expressions.h"
#include "globals.h"
#include "gpu_entry.h"
#include "particles/domain/particle_collide.h"
#include "particles/domain/particle_soil_force.h"
#include "particles/setup/particle_detonation.h"
#include "particles/particle_domain.h"
#include "particles/domain/solid_to_particles.h"
#include "particles/sph/particle_sph.h"
#include "particles_entry.h"

namespace pdomain {
namespace {

double dt_now() {
  return rg(kTimeStep);
}
double dt_old() {
  return rg(kPreviousTimeStep);
}
// Velocities sit half a step away from positions, so a velocity update spans half the previous
// step and half the new one: steps of 1e-6 and 2e-6 give 1.5e-6.
double mid_step() {
  return 0.5 * (rg(kTimeStep) + rg(kPreviousTimeStep));
}
// Record words are numbered from 1, so word 1 is rdata[0]. The result is a reference: assigning to
// it changes the domain record itself.
float& real_word(ParticleArrays& a, int32_t w) {
  return a.rdata[w - 1];
}
int32_t& int_word(ParticleArrays& a, int32_t w) {
  return a.idata[w - 1];
}
int32_t nearest(double v) {
  return static_cast<int32_t>(std::lround(v));
}
double curve_at(int32_t k, double t) {
  double value = 0.0;
  load_curve_(k, t, value);
  return value;
}
// The products and the sum are formed in double although the words are float.
double square3(const float* v) {
  return double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2];
}

// Per-block partial values folded in block order (independent of the thread
// count); body(i, partial) adds particle i (1-based) to its block's partial.
// Ranges shorter than kParallelParticles stay on the calling thread, as the
// other particle loops: a fold costs a few nanoseconds per particle, and on
// a loaded machine a team waits for its slowest thread's turn.
template <class T, class Body>
T fold_particles(int32_t first, int32_t last, Body body) {
  // A kind without particles has last = first - 1; it ends here with a zero value and no block is
  // set up.
  if (last < first) return T{};
  const int64_t n = int64_t{last} - first + 1;
  const int64_t blocks = (n + kFoldBlock - 1) / kFoldBlock;
  std::vector<T> partial(static_cast<size_t>(blocks));
#pragma omp parallel for schedule(static) if (n >= kParallelParticles)
  for (int64_t b = 0; b < blocks; ++b) {
    // Ranges are inclusive and the last block may be short: with blocks of 4, particles 1 to 10
    // split into 1-4, 5-8 and 9-10. The split depends only on the range, which keeps the rounding
    // of the sums the same for every thread count.
    const int32_t lo = static_cast<int32_t>(first + b * kFoldBlock);
    const int32_t hi = static_cast<int32_t>(std::min<int64_t>(last, lo + kFoldBlock - 1));
    T& p = partial[static_cast<size_t>(b)];
    for (int32_t i = lo; i <= hi; ++i) body(i, p);
  }
  T total{};
  for (const T& p : partial) total += p;
  return total;
}

struct Sum {
  double v = 0.0;
  Sum& operator+=(const Sum& o) {
    v += o.v;
    return *this;
  }
};

struct Vec3Sum {
  double v[3] = {0, 0, 0};
  Vec3Sum& operator+=(const Vec3Sum& o) {
    for (int k = 0; k < 3; ++k) v[k] += o.v[k];
    return *this;
  }
};

// ---- A. Entry ----------------------------------------------------------------------------

// The particle step limit of the next cycle: a ramp kept in the domain
// record, restarted at real 47 after an activation and grown by 0.1 % per
// cycle up to real 48; a contact of this cycle may have lowered the limit
// further.
void step_limit_ramp(ParticleArrays& a) {
  // The reference writes the new ramp back into the record for the next cycle. A ramp of 2e-7
  // becomes 2.002e-7; a ramp of zero, not started yet, grows from the after-activation limit
  // instead.
  float& ramp = real_word(a, dreal::kStepLimitRamp);
  const double after_activation = real_word(a, dreal::kActivationStepLimit);
  const double largest = real_word(a, dreal::kStepLimit);
  // This flag is the one left by the previous cycle, because particle_domain_pp_ calls this
  // function before instant_activation rewrites it.
  if (int_word(a, dint::kActivated) != 0)
    ramp = static_cast<float>(after_activation);
  else
    ramp = static_cast<float>(
        std::min(1.001 * (ramp > 0.0f ? double{ramp} : after_activation), largest));
  rg(kParticleTimeStep) = std::min(rg(kParticleTimeStep), double{ramp});
}

// The grid box widens on each side by growth * t but stays inside the domain box. With a lower
// bound of 10, a growth of 2 and t = 3 the grid starts at 4, or at 5 if the domain starts there.
// The cell counts are fixed, so it is the cells that grow.
PressureGrid pressure_grid(ParticleArrays& a, double t) {
  PressureGrid g;
  const double growth = real_word(a, dreal::kGridGrowth);
  for (int k = 0; k < 3; ++k) {
    g.lower[k] = std::max(real_word(a, dreal::kGridBox + k) - growth * t,
                          double{real_word(a, dreal::kBox + k)});
    g.upper[k] = std::min(real_word(a, dreal::kGridBox + 3 + k) + growth * t,
                          double{real_word(a, dreal::kBox + 3 + k)});
    g.n[k] = int_word(a, dint::kGridX + k);
    // A direction without cells gets size 1, so that neither this division nor a later one by g.d
    // divides by zero.
    g.d[k] = g.n[k] > 0 ? (g.upper[k] - g.lower[k]) / g.n[k] : 1.0;
  }
  return g;
}

// ---- B. Detonation points ------------------------------------------------------------------

void detonation_points(ParticleArrays& a, double t) {
  const KindRanges& k = a.kinds;
  // The range is copied because the arrays are bound again inside the loop.
  const int32_t first = k.first_he(), last = k.last_he();
  for (int32_t i = first; i <= last; ++i) {
    // A positive number is a group still to be looked at in this cycle; zero is no group and a
    // negative number is a group already found idle.
    const int32_t def = a.fdet[i - 1];
    if (def <= 0) continue;
    particles_follow_solids_(3);
    if (curve_at(def, t) > 0.0) {
      const int32_t* xd = a.xdet + 3 * (i - 1);
      // The first pending particle supplies the curves of the point for its group. All three
      // coordinates need a curve; otherwise no nearest particle is marked, but the propagation
      // below still runs.
      if (xd[0] != 0 && xd[1] != 0 && xd[2] != 0) {
        const double p[3] = {curve_at(xd[0], t), curve_at(xd[1], t), curve_at(xd[2], t)};
        double best = 1e20;
        int32_t nearest_j = 0;
        for (int32_t j = first; j <= last; ++j) {
          // Only particles of the same group that have not left through the boundary can be the
          // starting one.
          if (a.fdet[j - 1] != def || a.leak[j - 1] == 1) continue;
          double d2 = 0.0;
          for (int c = 0; c < 3; ++c) {
            const double dx = a.coord[4 * (j - 1) + c] - p[c];
            d2 += dx * dx;
          }
          const double d = std::sqrt(d2);
          // The strict comparison gives a tie to the lowest particle number.
          if (d < best) {
            best = d;
            nearest_j = j;
          }
        }
        // If the whole group has left, nearest_j stays 0 and nothing is marked.
        if (nearest_j > 0) a.tdet[nearest_j - 1] = kJustReached;
      }
      init_particle_domain_det_time_2_(def, t, first, last);
    } else {
      // The sign is flipped for the rest of the group, so its later particles fail the test def <=
      // 0 and the curve is not read again for them: group 7 becomes -7 until the end of the
      // function.
      for (int32_t j = i; j <= last; ++j)
        if (a.fdet[j - 1] == def) a.fdet[j - 1] = -def;
    }
    particles_follow_solids_(2);
    // The database may have grown inside the detonation-time propagation.
    a = bind_particle_arrays();
  }
  // Puts the group numbers back, -7 to 7, so that the next cycle tests the idle groups again.
  for (int32_t i = first; i <= last; ++i) a.fdet[i - 1] = std::abs(a.fdet[i - 1]);
}

// ---- C. Instant activation ----------------------------------------------------------------

void instant_activation(ParticleArrays& a, double t) {
  int32_t activated = 0;
  for (int32_t i = a.kinds.first_he(); i <= a.kinds.last_he(); ++i) {
    // Skips particles that are active already, that still belong to a detonation group, or whose
    // detonation time lies ahead.
    if (a.active[i - 1] != 0 || a.fdet[i - 1] != 0 || t < a.tdet[i - 1]) continue;
    float* ci = a.cinit + 5 * (i - 1);
    // A particle with a burn curve is released bit by bit in particle_domain_progressive_burn_
    // instead.
    if (nearest(ci[1]) != 0) continue;
    float* v = a.velo + 4 * (i - 1);
    float* ed = a.edet + 5 * (i - 1);
    const double m = a.mass[i - 1];
    a.active[i - 1] = 1;
    // ci[4] is the radius after burning. The fourth coordinate word repeats the radius, so both
    // must change together.
    a.rad[i - 1] = ci[4];
    a.coord[4 * (i - 1) + 3] = ci[4];
    double v_new[3];
    for (int c = 0; c < 3; ++c) v_new[c] = double{v[c]} + 0.5 * ed[c];
    // The kinetic energy lost in the velocity change goes into internal energy. With m = 2, v =
    // (1,0,0) and ed = (2,0,0) the new velocity is (2,0,0), before is 5 and after is 4, so
    // internal energy gains ed[3] + 1. The total is kept, since box_faces counts ed[3] + 0.5 m
    // |ed|^2 as the chemical energy of the particle.
    const double before = square3(v) + square3(ed);
    const double after = v_new[0] * v_new[0] + v_new[1] * v_new[1] + v_new[2] * v_new[2];
    a.eint[i - 1] = static_cast<float>(a.eint[i - 1] + ed[3] + 0.5 * m * before - 0.5 * m * after);
    for (int c = 0; c < 3; ++c) v[c] = static_cast<float>(v_new[c]);
    // The stored energy is spent; left in place, it would be counted again as chemical energy.
    // ci[2], the unburnt fraction, goes to zero for the same reason.
    for (int w = 0; w < 5; ++w) ed[w] = 0.0f;
    ci[2] = 0.0f;
    activated = 1;
  }
  // Written in every cycle, also as 0, which ends the ramp restart asked for by an earlier
  // activation. The progressive burn may raise it to 1 again afterwards.
  int_word(a, dint::kActivated) = activated;
}

// ---- E. End of the domain ---------------------------------------------------------------------

void end_of_domain(ParticleArrays& a) {
  const int32_t n = a.kinds.total();
  for (int32_t i = 1; i <= n; ++i) a.leak[i - 1] = kOutOfPlay;
  // The energies are moved, not dropped: the three sources are added to the boundary flux and then
  // zeroed. This function runs in each cycle past the end time, and without the zeroing they would
  // be added again each time.
  double& flux = rg(kParticleEnergyFirst + 2);
  flux += rg(kParticleEnergyFirst + 1) + rg(kParticleEnergyFirst) + rg(kPowderBurnParticleEnergy);
  rg(kParticleEnergyFirst) = 0.0;
  rg(kParticleEnergyFirst + 1) = 0.0;
  rg(kPowderBurnParticleEnergy) = 0.0;
  if (ig(kGpuParticleDomain) >= 1) gpu_particles_free_memory_();
}

// ---- G. CPU path -----------------------------------------------------------------------------

// The cell of gas particle i in the pressure grid, -1 when it is out of the
// grid or has left the domain.
int64_t pressure_cell(const ParticleArrays& a, const PressureGrid& g, int32_t i) {
  if (a.leak[i - 1] != 0) return -1;
  int32_t ix[3];
  for (int c = 0; c < 3; ++c) {
    const double q = (double{a.coord[4 * (i - 1) + c]} - g.lower[c]) / g.d[c];
    // The negated test also rejects a NaN, and it comes before the cast, which is undefined for
    // values out of range. The upper face is outside: with 4 cells, q = 4.0 gives -1. A direction
    // with no cells rejects every particle.
    if (!(q >= 0.0 && q < g.n[c])) return -1;
    ix[c] = static_cast<int32_t>(q);
  }
  // The x index runs fastest: with n = (4,3,2), the indices (1,2,1) give 1 + 4 * (2 + 3 * 1) = 21.
  // The 64-bit products keep large grids from overflowing.
  return ix[0] + int64_t{g.n[0]} * (ix[1] + int64_t{g.n[1]} * ix[2]);
}

// Adds raw sums only: pressure still lacks the factor 1/3 and the volume, and bukvelo holds
// momentum. fill_pressure_grid turns both into cell values once all particles are in.
void add_to_pressure_cell(ParticleArrays& a, int64_t c, int32_t i) {
  const double m = a.mass[i - 1];
  a.bukpres[c] = static_cast<float>(a.bukpres[c] + 2.0 * a.eint[i - 1] / a.xi[i - 1]);
  for (int w = 0; w < 3; ++w)
    a.bukvelo[4 * c + w] = static_cast<float>(a.bukvelo[4 * c + w] + m * a.velo[4 * (i - 1) + w]);
  // Each cell has two mass words, air first and high explosive second. The callers pass gas
  // particles only, so what is not air is high explosive.
  const int w = a.kinds.is_air(i) ? 0 : 1;
  a.bukmass[2 * c + w] = static_cast<float>(a.bukmass[2 * c + w] + m);
}

// Each cell sums its particles in particle order whatever the thread count:
// with a team, the cells are found in parallel and each thread owns a range
// of cells, adding the particles of its range in order.
void fill_pressure_grid(ParticleArrays& a, const PressureGrid& g, StepSums& s) {
  // The cell arrays must be zero on entry, as the particles are added to what is there;
  // particle_domain_pp_ clears them before the path is chosen.
  const int64_t cells = g.cells();
  if (cells <= 0) return;
  const int32_t gas = a.kinds.last_gas();
  if (gas < kParallelParticles || omp_get_max_threads() == 1) {
    for (int32_t i = 1; i <= gas; ++i)
      if (const int64_t c = pressure_cell(a, g, i); c >= 0) add_to_pressure_cell(a, c, i);
  } else {
    std::vector<int64_t> cell(static_cast<size_t>(gas));
#pragma omp parallel
    {
#pragma omp for schedule(static)
      for (int32_t i = 1; i <= gas; ++i) cell[i - 1] = pressure_cell(a, g, i);
      const int64_t team = omp_get_num_threads(), rank = omp_get_thread_num();
      // The ranges meet without gap or overlap: 10 cells on 4 threads give 0-1, 2-4, 5-6 and 7-9.
      // Each cell has one writer, so no locks or atomics are needed.
      const int64_t lo = cells * rank / team, hi = cells * (rank + 1) / team;
      // Every thread walks the full list on purpose. Sharing this loop out among the team would
      // lose the particles whose cell belongs to another thread.
      for (int32_t i = 1; i <= gas; ++i) {
        const int64_t c = cell[i - 1];
        // Particles outside the grid carry -1 and drop out here, because lo is never negative.
        if (c >= lo && c < hi) add_to_pressure_cell(a, c, i);
      }
    }
  }
  const double volume = g.d[0] * g.d[1] * g.d[2];
#pragma omp parallel for schedule(static) if (cells >= kParallelParticles)
  for (int64_t c = 0; c < cells; ++c) {
    const double m = double{a.bukmass[2 * c]} + double{a.bukmass[2 * c + 1]};
    float* v = a.bukvelo + 4 * c;
    if (m > 0.0) {
      // Momentum becomes the mean velocity of the cell. An empty cell takes the other branch,
      // which avoids the division by zero mass.
      for (int w = 0; w < 3; ++w) v[w] = static_cast<float>(v[w] / m);
      // A raw sum of 6 in a cell of volume 0.5 gives a pressure of 4.
      a.bukpres[c] = static_cast<float>(a.bukpres[c] * 0.3333333333333333 / volume);
    } else {
      a.bukpres[c] = 0.0f;
      for (int w = 0; w < 4; ++w) v[w] = 0.0f;
    }
  }
  // The bulk energies in cell order.
  for (int64_t c = 0; c < cells; ++c) {
    const double m_air = a.bukmass[2 * c], m_he = a.bukmass[2 * c + 1];
    if (!(m_air + m_he > 0.0)) continue;
    // The kinetic energy of the mean motion, split by the two masses. The tail moves this share
    // from the internal to the bulk account, so it must come from the same velocities that the
    // cell sums used.
    const double v2 = square3(a.bukvelo + 4 * c);
    s.bulk_air += 0.5 * m_air * v2;
    s.bulk_he += 0.5 * m_he * v2;
  }
}

// The scans as a fold: each value a minimum or a maximum, so the blocks may
// be joined in any grouping.
struct ScanFold {
  // Each block and the final total start from the defaults of ParticleScans, so these must be
  // neutral for a minimum or maximum; any other start value would show up in the result.
  ParticleScans s;
  ScanFold& operator+=(const ScanFold& o) {
    for (int c = 0; c < 3; ++c) {
      s.vmin[c] = std::min(s.vmin[c], o.s.vmin[c]);
      s.vmax[c] = std::max(s.vmax[c], o.s.vmax[c]);
    }
    s.r_max = std::max(s.r_max, o.s.r_max);
    s.r_soil = std::max(s.r_soil, o.s.r_soil);
    s.v_soil = std::max(s.v_soil, o.s.v_soil);
    return *this;
  }
};

ParticleScans scan_particles(const ParticleArrays& a) {
  const KindRanges& k = a.kinds;
  // Air and soil count while active; high explosive and SPH particles
  // whatever their activity.
  return fold_particles<ScanFold>(1, k.total(), [&](int32_t i, ScanFold& f) {
    if (a.leak[i - 1] == 1) return;
    const bool soil = k.is_soil(i);
    if ((k.is_air(i) || soil) && a.active[i - 1] == 0) return;
    ParticleScans& s = f.s;
    for (int c = 0; c < 3; ++c) {
      const double v = a.velo[4 * (i - 1) + c];
      s.vmin[c] = std::min(s.vmin[c], v);
      s.vmax[c] = std::max(s.vmax[c], v);
    }
    s.r_max = std::max(s.r_max, double{a.rad[i - 1]});
    // Every counted kind enters the velocity range and the largest radius; the soil values below
    // feed the soil pair search.
    if (!soil) return;
    s.r_soil = std::max(s.r_soil, double{a.rad[i - 1]});
    s.v_soil = std::max(s.v_soil, std::sqrt(square3(a.velo + 4 * (i - 1))));
  }).s;
}

void velocity_update(ParticleArrays& a) {
  const int32_t n = a.kinds.total();
  const double h = mid_step();
#pragma omp parallel for schedule(static) if (n >= kParallelParticles)
  for (int32_t i = 1; i <= n; ++i) {
    // Inactive particles get no acceleration here, though position_update still moves them with
    // the velocity they have.
    if (a.leak[i - 1] == 1 || a.active[i - 1] == 0) continue;
    float* v = a.velo + 4 * (i - 1);
    float* f = a.force + 4 * (i - 1);
    const double m = a.mass[i - 1];
    for (int c = 0; c < 3; ++c) {
      // With v = 10, f = 4, h = 0.5 and m = 2 the new velocity is 11.
      v[c] = static_cast<float>(v[c] + f[c] * h / m);
      // The force has been used up; clearing it lets the next cycle sum from zero.
      f[c] = 0.0f;
    }
  }
}

void position_update(ParticleArrays& a) {
  const int32_t n = a.kinds.total();
  // The full new step, not the mid step: the velocity just updated holds over the whole interval
  // from the old to the new position.
  const double dt = dt_now();
#pragma omp parallel for schedule(static) if (n >= kParallelParticles)
  for (int32_t i = 1; i <= n; ++i) {
    if (a.leak[i - 1] == 1) continue;
    float* x = a.coord + 4 * (i - 1);
    const float* v = a.velo + 4 * (i - 1);
    for (int c = 0; c < 3; ++c) x[c] = static_cast<float>(double{x[c]} + double{v[c]} * dt);
  }
}

// Energies of the box-face stage, per block.
struct FaceSums {
  double internal_air = 0, kinetic_air = 0, internal_he = 0, kinetic_he = 0, chemical_he = 0;
  double kinetic_soil = 0, kinetic_sph = 0, account = 0;
  FaceSums& operator+=(const FaceSums& o) {
    internal_air += o.internal_air;
    kinetic_air += o.kinetic_air;
    internal_he += o.internal_he;
    kinetic_he += o.kinetic_he;
    chemical_he += o.chemical_he;
    kinetic_soil += o.kinetic_soil;
    kinetic_sph += o.kinetic_sph;
    account += o.account;
    return *this;
  }
};

void box_faces(ParticleArrays& a, StepSums& s) {
  const KindRanges k = a.kinds;
  double lo[3], hi[3];
  int32_t reflect_lo[3], reflect_hi[3];
  for (int c = 0; c < 3; ++c) {
    // kBox is a word number counted from 1: the lower corner is in its first three words and the
    // upper corner in the next three, hence -1 here and +2 below.
    lo[c] = a.rdata[dreal::kBox - 1 + c];
    hi[c] = a.rdata[dreal::kBox + 2 + c];
    reflect_lo[c] = a.idata[dint::kReflectLow - 1 + c];
    reflect_hi[c] = a.idata[dint::kReflectHigh - 1 + c];
  }
  // The body changes only particle i and the partial of its own block, so the blocks share no
  // written data.
  const FaceSums f = fold_particles<FaceSums>(1, k.total(), [&](int32_t i, FaceSums& p) {
    if (a.leak[i - 1] != 0) return;
    float* xs = a.coord + 4 * (i - 1);
    float* vs = a.velo + 4 * (i - 1);
    const double m = a.mass[i - 1];
    const double e = k.is_sph(i) ? 0.0 : 1.0;
    double x[3], v[3];
    for (int c = 0; c < 3; ++c) {
      x[c] = xs[c];
      v[c] = vs[c];
    }
    int32_t removal = a.leak[i - 1];
    for (int c = 0; c < 3; ++c) {
      // A position exactly on a face counts as inside. All three directions are checked even if
      // the first one removes the particle, so an edge or corner crossing is handled face by face.
      if (x[c] < lo[c])
        check_boundary_body(c + 1, reflect_lo[c], lo[c], x, v, removal, e, m, p.account);
      else if (x[c] > hi[c])
        check_boundary_body(c + 1, reflect_hi[c], hi[c], x, v, removal, e, m, p.account);
    }
    a.leak[i - 1] = removal;
    // Whatever the face did, the stored position ends within the box: with faces at 0 and 10, 10.3
    // becomes 10.
    for (int c = 0; c < 3; ++c) x[c] = std::min(std::max(x[c], lo[c]), hi[c]);
    for (int c = 0; c < 3; ++c) {
      xs[c] = static_cast<float>(x[c]);
      vs[c] = static_cast<float>(v[c]);
    }
    // A particle that left through an open face takes its energy into the
    // boundary flux in the tail of this step: it is not counted here too.
    if (removal != 0) return;
    // Taken from the velocity just stored, so a reflection is already in it.
    const double ke = 0.5 * m * square3(vs);
    if (k.is_air(i)) {
      p.internal_air += a.eint[i - 1];
      p.kinetic_air += ke;
    } else if (k.is_he(i)) {
      p.internal_he += a.eint[i - 1];
      p.kinetic_he += ke;
      const float* ed = a.edet + 5 * (i - 1);
      // What is not burnt yet. It falls to zero when activation or the end of burning clears the
      // ed words.
      p.chemical_he += ed[3] + 0.5 * m * square3(ed);
    } else if (a.active[i - 1] == 1) {
      (k.is_soil(i) ? p.kinetic_soil : p.kinetic_sph) += ke;
    }
  });
  s.internal_air += f.internal_air;
  s.kinetic_air += f.kinetic_air;
  s.internal_he += f.internal_he;
  s.kinetic_he += f.kinetic_he;
  s.chemical_he += f.chemical_he;
  s.kinetic_soil += f.kinetic_soil;
  s.kinetic_sph += f.kinetic_sph;
  rg(kParticleEnergyAccount) += f.account;
}

void cpu_path(ParticleArrays& a, const PressureGrid& pg, StepSums& s, int32_t L,
              std::vector<int32_t>& saved_partners, std::vector<double>& saved_vectors) {
  const KindRanges& k = a.kinds;
  {
    const StageClock clock(&StepStageSeconds::pressure_grid);
    fill_pressure_grid(a, pg, s);
  }
  ParticleScans scans;
  {
    const StageClock clock(&StepStageSeconds::scans);
    // Must come before the soil pairs and the collisions, which both take its radii and speeds.
    scans = scan_particles(a);
  }
  if (k.n_soil > 0) {
    const StageClock clock(&StepStageSeconds::soil_pairs);
    particle_domain_soil_pairs_(a, scans.r_soil, scans.v_soil, L, saved_partners.data(),
                                saved_vectors.data(), s.soil_elastic);
  }
  if (k.n_sph != 0) {
    const StageClock clock(&StepStageSeconds::sph);
    particle_sph_(s.sph_deviatoric, s.sph_volumetric, s.sph_damping, s.sph_plastic, 1);
    // The SPH stage can leave the old pointers stale. As k refers to a.kinds, this assignment
    // renews the ranges as well.
    a = bind_particle_arrays();
    int_word(a, dint::kSphStageFlag) = 0;
  }
  const int32_t n = k.total();
  if (n >= 1) {
    BucketGrid grid;
    {
      const StageClock clock(&StepStageSeconds::bucket_sort);
      particle_domain_bucket_sort_(1, n, a.coord, a.ptr_pbuk, a.pbuk, a.leak, 0, grid.lower,
                                   grid.upper, grid.d[0], grid.d[1], grid.d[2], grid.n[0],
                                   grid.n[1], grid.n[2]);
    }
    // The collisions read the buckets through the grid, so these pointers are set once the sort
    // has filled them.
    grid.ptr_pbuk = a.ptr_pbuk;
    grid.pbuk = a.pbuk;
    const StageClock clock(&StepStageSeconds::collisions);
    particle_domain_gas_collisions_(a, grid, scans, pg, dt_old(), rg(kCurrentTime));
  }
  StageClock update_clock(&StepStageSeconds::update);
  // First half of the friction and damping work, with the old velocities and half the previous
  // step. It has to run before velocity_update overwrites them.
  particle_domain_energy_(a.idata, a.fforce, a.dforce, a.velo, a.leak, s.soil_friction,
                          s.soil_damping, 1);
  if (n < 1) {
    particle_domain_energy_(a.idata, a.fforce, a.dforce, a.velo, a.leak, s.soil_friction,
                            s.soil_damping, 2);
    return;
  }
  velocity_update(a);
  // Second half, with the new velocities and half the new step. This pass also clears the pair
  // forces, so nothing after it can read them.
  particle_domain_energy_(a.idata, a.fforce, a.dforce, a.velo, a.leak, s.soil_friction,
                          s.soil_damping, 2);
  position_update(a);
  const StageClock clock(&StepStageSeconds::box_faces);
  box_faces(a, s);
  // Grains that left take the energy of their springs into the boundary flux.
  if (k.n_soil > 0) rg(kParticleEnergyFirst + 2) += soil_contact::departed_elastic(a.leak);
}

// ---- I. Common tail ---------------------------------------------------------------------------

void removed_energy(ParticleArrays& a) {
  const KindRanges& k = a.kinds;
  const bool burn = ig(kPowderBurnPresent) == 1;
  // With a powder burn present, only the high explosive range is booked here.
  const int32_t first = burn ? k.first_he() : 1, last = burn ? k.last_he() : k.total();
  const Sum flux = fold_particles<Sum>(first, last, [&](int32_t i, Sum& f) {
    // kEnergyMovedOut in the internal energy marks a particle as booked. Without it, a departed
    // particle would add its energy again in every later cycle.
    if (a.leak[i - 1] != 1 || a.element[2 * (i - 1)] != 0 || a.eint[i - 1] == kEnergyMovedOut)
      return;
    f.v += 0.5 * a.mass[i - 1] * square3(a.velo + 4 * (i - 1)) + a.eint[i - 1];
    a.eint[i - 1] = kEnergyMovedOut;
  });
  rg(kParticleEnergyFirst + 2) += flux.v;
}

void death_times(ParticleArrays& a, double t) {
  const int32_t n = a.kinds.total();
  int32_t curve = -1;
  bool positive = false;
  for (int32_t i = 1; i <= n; ++i) {
    // Two meanings share this word: zero or more is a time of death, negative is a curve number.
    // -5 removes the particle as soon as curve 5 is above zero.
    const double td = a.tdeath[i - 1];
    if (td >= 0.0) {
      // Strictly later: a particle with td equal to t lasts one more cycle.
      if (td < t) a.leak[i - 1] = kOutOfPlay;
      curve = -1;
      continue;
    }
    const int32_t k = nearest(std::fabs(td));
    // Neighbours often share a curve, so its value is kept while the number repeats. Rounding to 0
    // means no curve and never removes.
    if (k != curve) {
      curve = k;
      positive = k != 0 && curve_at(k, t) > 0.0;
    }
    if (positive) a.leak[i - 1] = kOutOfPlay;
  }
}

void speed_limit(ParticleArrays& a, int32_t first, int32_t last, double s) {
  // A limit of zero or less, of 1e20 or more, or a NaN switches the cap off.
  if (!(s > 0.0 && s < 1e20)) return;
#pragma omp parallel for schedule(static) if (last - first >= kParallelParticles)
  for (int32_t i = first; i <= last; ++i) {
    float* v = a.velo + 4 * (i - 1);
    const double speed = std::sqrt(square3(v));
    if (speed <= s) continue;
    // Scales all three components alike, which keeps the direction: (3,4,0) with speed 5 and a cap
    // of 2.5 becomes (1.5,2,0). The divisor cannot be zero, as speed is above a positive s here.
    for (int c = 0; c < 3; ++c) v[c] = static_cast<float>(v[c] * s / speed);
  }
}

void clamps(ParticleArrays& a) {
  const int32_t n = a.kinds.total();
#pragma omp parallel for schedule(static) if (n >= kParallelParticles)
  for (int32_t i = 1; i <= n; ++i) {
    // Reset for every particle, so it has to stand before the skip of the unclamped ones.
    a.collide[i - 1] = 0;
    const int32_t code = a.clamp[i - 1];
    if (code == kClampNone) continue;
    for (int c = 0; c < 3; ++c) {
      if (!clamp_holds(code, c)) continue;
      a.velo[4 * (i - 1) + c] = 0.0f;
      // A held direction goes back to its initial coordinate, which undoes the move of this step.
      // ini_coord has three words per particle, coord has four.
      a.coord[4 * (i - 1) + c] = a.ini_coord[3 * (i - 1) + c];
    }
  }
}

void momentum(const ParticleArrays& a, StepSums& s) {
  const KindRanges& k = a.kinds;
  // The kinds lie one after another: air, high explosive, soil, SPH. An empty kind gives an empty
  // range and zero momentum.
  const int32_t first[4] = {1, k.first_he(), k.first_soil(), k.first_sph()};
  const int32_t last[4] = {k.n_air, k.last_he(), k.last_soil(), k.total()};
  for (int kind = 0; kind < 4; ++kind) {
    const Vec3Sum m = fold_particles<Vec3Sum>(first[kind], last[kind], [&](int32_t i, Vec3Sum& p) {
      const double mass = a.mass[i - 1];
      for (int c = 0; c < 3; ++c) p.v[c] += mass * a.velo[4 * (i - 1) + c];
    });
    for (int c = 0; c < 3; ++c) s.momentum[kind][c] = m.v[c];
  }
}

void tail(ParticleArrays& a, StepSums& s, bool cpu) {
  StageClock tail_clock(&StepStageSeconds::tail);
  const double t = rg(kCurrentTime);
  particle_cleanup_();
  a = bind_particle_arrays();
  // Runs before death_times, so it sees the marks from the box faces but not those that
  // death_times sets in this cycle.
  removed_energy(a);
  death_times(a, t);
  const KindRanges& k = a.kinds;
  if (cpu) {
    speed_limit(a, k.first_soil(), k.total(), rg(kParticleVelocityCap));
    speed_limit(a, 1, k.last_gas(), rg(kGasParticleVelocityCap));
  } else {
    particle_domain_progressive_burn_(a, t, dt_now());
  }
  // After the speed caps and the burn, which both change velocities; a burn placed later could set
  // a clamped particle moving again.
  clamps(a);
  if (ig(kParticleErosion) == 1) {
    s.chemical_he += fold_particles<Sum>(1, k.total(), [&](int32_t i, Sum& c) {
      if (a.element[2 * (i - 1)] == 0) return;
      const float* ed = a.edet + 5 * (i - 1);
      c.v += ed[3] + 0.5 * a.mass[i - 1] * square3(ed);
    }).v;
  }
  // These four are running totals over the whole run. particle_domain_pp_ loads them into the next
  // StepSums, so leaving one out here would lose the work of this cycle.
  real_word(a, dreal::kSoilDampingWork) = static_cast<float>(s.soil_damping);
  real_word(a, dreal::kSoilFrictionWork) = static_cast<float>(s.soil_friction);
  real_word(a, dreal::kSphPlasticWork) = static_cast<float>(s.sph_plastic);
  real_word(a, dreal::kSphDampingWork) = static_cast<float>(s.sph_damping);
  if (cpu) momentum(a, s);
  rg(kParticleEnergyFirst) += s.bulk_air + s.bulk_he + s.kinetic_soil + s.kinetic_sph;
  // The mean motion is taken out here because the bulk account has it: air with internal energy
  // 50, kinetic 10 and bulk 4 puts 4 in the first account and 56 in this one, 60 in all.
  rg(kParticleEnergyFirst + 1) += (s.internal_air + s.kinetic_air - s.bulk_air) +
                                  (s.internal_he + s.kinetic_he - s.bulk_he) + s.chemical_he +
                                  s.soil_elastic + s.soil_damping + s.soil_friction +
                                  s.sph_damping + s.sph_plastic + s.sph_volumetric;
  if (rg(kAsciiAccumulator) >= rg(kAsciiInterval) && output_files_on()) {
    const StageClock clock(&StepStageSeconds::histories);
    particle_domain_write_rows_(a, s);
  }
}

}  // namespace

void particle_domain_progressive_burn_(ParticleArrays& a, double t, double dt) {
  // Starts from the flag already set, so an activation earlier in the cycle is not lost when no
  // particle burns here.
  int32_t burnt = int_word(a, dint::kActivated);
  const double f = speed_unit_factor();
  for (int32_t i = a.kinds.first_he(); i <= a.kinds.last_he(); ++i) {
    if (a.fdet[i - 1] != 0) continue;
    float* ci = a.cinit + 5 * (i - 1);
    const int32_t curve = nearest(ci[1]);
    if (curve == 0) continue;
    const double lambda = ci[2];
    const double temperature = kinetic_temperature(a.vthermal[i - 1], f);
    // Something must be left to burn, and the particle must be hotter than ci[0] or have reached
    // its detonation time.
    if (!(lambda > 0.0 && (temperature > ci[0] || a.tdet[i - 1] <= t))) continue;
    // The burn-time curve reads the particle temperature (T) and the radius
    // before burning (dist).
    expression_variable(kVarTemperature) = temperature;
    expression_variable(kVarDistance) = ci[3];
    // Read only after the two variables above are set, since the curve may depend on them. The
    // result is the time of a full burn under the present conditions.
    const double r = curve_at(curve, t);
    const double q = dt / r;
    // The fraction burnt now, never more than what is left: dt = 1e-6 and r = 4e-6 give 0.25. A
    // burn time of zero gives infinity, or NaN if dt is zero too; both burn the rest at once.
    const double d = std::isnan(q) ? lambda : std::min(q, lambda);
    float* v = a.velo + 4 * (i - 1);
    float* ed = a.edet + 5 * (i - 1);
    const double m = a.mass[i - 1];
    double v_new[3];
    for (int c = 0; c < 3; ++c) v_new[c] = v[c] + d * ed[c];
    const double after = v_new[0] * v_new[0] + v_new[1] * v_new[1] + v_new[2] * v_new[2];
    // Gains the released share of the chemical energy and pays for the change in kinetic energy.
    // It still needs the old v, so the velocities are stored after it.
    a.eint[i - 1] = static_cast<float>(a.eint[i - 1] + d * (ed[3] + 0.5 * m * square3(ed)) -
                                       0.5 * m * (after - square3(v)));
    for (int c = 0; c < 3; ++c) v[c] = static_cast<float>(v_new[c]);
    const double left = lambda - d;
    // Linear between the radius before burning, ci[3], and after it, ci[4]: with 2, 6 and a
    // quarter left it is 0.5 + 4.5 = 5.
    const float radius = static_cast<float>(ci[3] * left + (1.0 - left) * ci[4]);
    a.rad[i - 1] = radius;
    a.coord[4 * (i - 1) + 3] = radius;
    // The exact comparison works because d equals lambda in the last burn, and the difference is
    // then exactly zero. Only now does the particle become active.
    if (left == 0.0) {
      for (int w = 0; w < 5; ++w) ed[w] = 0.0f;
      a.active[i - 1] = 1;
      a.tdet[i - 1] = static_cast<float>(t);
    }
    ci[2] = static_cast<float>(left);
    burnt = 1;
  }
  int_word(a, dint::kActivated) = burnt;
}

void particle_domain_pp_(ParticleArrays& a, int32_t L, int32_t& n_soil_dim) {
  const double t = rg(kCurrentTime);
  // At least one entry, so that the arrays have valid storage even for a list length of zero.
  std::vector<int32_t> saved_partners(static_cast<size_t>(std::max(L, 1)), 0);
  std::vector<double> saved_vectors(static_cast<size_t>(6 * std::max(L, 1)), 0.0);
  n_soil_dim = a.kinds.n_soil;
  const int32_t f_out =
      rg(kAsciiAccumulator) + dt_now() >= rg(kAsciiInterval) && output_files_on() ? 1 : 0;
  rg(kParticleMidStep) = mid_step();
  step_limit_ramp(a);
  const double end_time = real_word(a, dreal::kEndTime);
  // Past the end time the energies of the last cycle stay, so that end_of_domain can move them
  // into the flux.
  if (t <= end_time) {
    rg(kParticleEnergyFirst) = 0.0;
    rg(kParticleEnergyFirst + 1) = 0.0;
  }
  const PressureGrid pg = pressure_grid(a, t);
  detonation_points(a, t);
  instant_activation(a, t);
  const int64_t cells = pg.cells();
  if (cells > 0) {
    // Cleared before the end-time test as well, so no old pressures remain in the grid once the
    // domain has ended.
    std::fill(a.bukpres, a.bukpres + cells, 0.0f);
    std::fill(a.bukvelo, a.bukvelo + 4 * cells, 0.0f);
    std::fill(a.bukmass, a.bukmass + 2 * cells, 0.0f);
    std::fill(a.bukcvol, a.bukcvol + cells, 0.0f);
    std::fill(a.bukrmax, a.bukrmax + cells, 0.0f);
    std::fill(a.bukvmax, a.bukvmax + cells, 0.0f);
  }
  if (t > end_time) {
    end_of_domain(a);
    return;
  }
  particle_sph_jet_();
  particle_damping_();
  // The two calls above may have changed the storage; the paths and the tail must work on fresh
  // pointers.
  a = bind_particle_arrays();
  StepSums s;
  s.soil_damping = real_word(a, dreal::kSoilDampingWork);
  s.soil_friction = real_word(a, dreal::kSoilFrictionWork);
  s.sph_plastic = real_word(a, dreal::kSphPlasticWork);
  s.sph_damping = real_word(a, dreal::kSphDampingWork);
  const bool cpu = ig(kGpuParticleDomain) < 1;
  if (cpu)
    cpu_path(a, pg, s, L, saved_partners, saved_vectors);
  else
    particle_domain_gpu_path_(a, s, f_out);
  tail(a, s, cpu);
}

}  // namespace pdomain

// ---- The driver -------------------------------------------------------------------------------

void particle_domain_run_() {
  using namespace pdomain;
  // The step moves the particles: conversions bin the soil grains anew.
  note_particles_moved();
  if (ig(kParticleDomainCount) == 0) {
    // Without a particle domain neither its step nor its contacts limit the
    // time step; rebar nodes carried by SPH particles still pass their forces.
    rg(kParticleTimeStep) = 1e20;
    rg(kParticleContactTimeStep) = 1e20;
    if (ig(kRebarTrussCount) > 0) rebar_transfer_forces_sph_();
    return;
  }
  const bool follow = ig(kParticleDomainRun) == 1;
  if (follow) particles_follow_solids_(2);
  // The powder burn has just started the limit of this cycle from 1e20 and
  // put its face bound on it: that bound stands.
  if (ig(kPowderBurnPresent) != 1 || ig(kCfdOn) == 1) rg(kParticleTimeStep) = 1e20;
  // The contacts run after the limit is reset and before the step, so a limit they lower is still
  // there when step_limit_ramp takes its minimum.
  timer_start_(kClockParticleContact);
  particle_sph_surface_refresh_();
  if (ig(kParticleContactType) == 1 && ig(kGpuParticleDomain) == 0)
    particle_sph_contact_();
  else
    particle_domain_ss_();
  if (ig(kRebarTrussCount) > 0) rebar_transfer_forces_sph_();
  bc_motion_particle_();
  timer_stop_(kClockParticleContact);
  timer_start_(kClockParticles);
  {
    // Bound only now, after the contact stages, and dropped at the closing brace, so the later
    // stages cannot use outdated pointers.
    ParticleArrays a = bind_particle_arrays();
    int32_t n_soil = 0;
    particle_domain_pp_(a, ig(kParticleContactListLength), n_soil);
  }
  timer_stop_(kClockParticles);
  timer_start_(kClockParticleContact);
  particle_domain_gs_();
  if (follow) particles_follow_solids_(1);
  particle_domain_prescribe_();
  timer_stop_(kClockParticleContact);
}
