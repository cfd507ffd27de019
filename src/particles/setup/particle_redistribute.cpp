// PARTICLE_REDISTRIBUTE: a function of position gives every particle of a
// sub-domain a relative size; radii and masses are rescaled by it (the cubed
// factors averaging 1) and the particles are pushed apart over a fixed
// number of relaxation iterations until the new sizes fit. Particles whose
// close neighbours lie mostly on one side (a free surface) stay fixed.
//
// Each particle gathers its own sums from its neighbours in a fixed order
// (cells z, y, x outermost to innermost, then the cell list), so the
// positions do not depend on the thread count.
#include "particles/setup/particle_redistribute.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "curves.h"
#include "database.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_entry.h"
#include "particles/particle_records.h"
#include "particles_entry.h"
#include "units.h"

namespace pdomain {

double redistribution_kernel(double d, double h) {
  const double q = d / h;
  // The shared factor holds 1 / (pi h^3), so h must be positive. Both branches meet at q = 0.5:
  // the first gives 8c * 0.25 = 2c and the second 16c * 0.125 = 2c.
  const double c = 1.0 / (std::numbers::pi * h * h * h);
  if (q < 0.5) return 8.0 * c * (1.0 - 6.0 * q * q + 6.0 * q * q * q);
  if (q < 1.0) return 16.0 * c * (1.0 - q) * (1.0 - q) * (1.0 - q);
  return 0.0;
}

namespace {

constexpr int32_t kRecordWords = 5;
// Multiplies one radius. It matches the pair support 1.25 * (ri + rj) used below, which becomes
// 2.5 r for two equal radii.
constexpr double kCellFactor = 2.5;
// A particle is held in place when the mean unit vector from its close neighbours is longer than
// this.
constexpr float kFixedShare = 0.1f;

// Both the particle index i and the word a start at 1. Words 1 to 3 are the position and word 4
// the radius. The result is a reference, so assigning to it changes the database.
float& coordinate(int64_t i, int a) {
  return db_at(slot::ip_pdomain_coord, kCoordWords * (i - 1) + a);
}
// Word 4 of the velocity record is a second copy of the mass. It keeps the old value during the
// relaxation and is brought level with the mass array at the end.
float& mass_word(int64_t i) {
  return db_at(slot::ip_pdomain_velo, kVeloWords * (i - 1) + 4);
}

// The listed particles sorted into a uniform grid over their box.
struct Grid {
  std::array<double, 3> lo{}, width{};
  std::array<int64_t, 3> n{1, 1, 1};
  // Cell c owns list[start[c]] up to, but not including, list[start[c + 1]]; start therefore has
  // one entry more than there are cells.
  std::vector<int64_t> start, list;  // list: positions in the particle list
  std::vector<std::array<int64_t, 3>> cell;

  // Positions outside the box fall into the edge cells. A zero width or a NaN gives cell 0, since
  // a NaN must not reach the integer cast.
  int64_t axis(int a, double x) const {
    if (!(width[a] > 0.0)) return 0;
    const double t = std::floor((x - lo[a]) / width[a]);
    if (std::isnan(t)) return 0;
    return static_cast<int64_t>(std::clamp(t, 0.0, static_cast<double>(n[a] - 1)));
  }
  // x runs fastest, so cells adjacent in x are also adjacent in list; neighbours() relies on this.
  int64_t number(int64_t ix, int64_t iy, int64_t iz) const { return ix + n[0] * (iy + n[1] * iz); }

  // A counting sort in list order, so particles within a cell stay in ascending list position.
  // That keeps the order of the sums fixed. The particle list must not be empty, or the box keeps
  // its 1e300 limits.
  void build(const std::vector<int64_t>& particles, double largest, int64_t cap) {
    std::array<double, 3> hi{};
    lo.fill(1e300);
    hi.fill(-1e300);
    for (int64_t i : particles)
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], double{coordinate(i, a + 1)});
        hi[a] = std::max(hi[a], double{coordinate(i, a + 1)});
      }
    const double e = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    const double a_size = kCellFactor * largest;
    for (int a = 0; a < 3; ++a) {
      // Padding by 0.1 % of the longest edge gives a flat direction some width. Only when all
      // particles coincide do the widths become zero, which axis() handles.
      lo[a] -= 0.001 * e;
      const double length = hi[a] + 0.001 * e - lo[a];
      n[a] = a_size > 0.0 ? std::llround(length / a_size) + 1 : 1;
      n[a] = std::max<int64_t>(1, n[a]);
    }
    // Bounds the memory for cells by lowering the largest counts together, one at a time. With a
    // cap of 30, 5 x 5 x 2 = 50 becomes 4 x 4 x 2 = 32, then 3 x 3 x 2 = 18.
    while (n[0] * n[1] * n[2] > std::max<int64_t>(cap, 1)) {
      const int64_t top = std::max({n[0], n[1], n[2]});
      for (int64_t& c : n)
        if (c == top) c = std::max<int64_t>(1, c - 1);
      if (n[0] * n[1] * n[2] == 1) break;
    }
    for (int a = 0; a < 3; ++a) width[a] = (hi[a] + 0.001 * e - lo[a]) / static_cast<double>(n[a]);
    const int64_t cells = n[0] * n[1] * n[2];
    start.assign(static_cast<size_t>(cells) + 1, 0);
    cell.resize(particles.size());
    for (size_t p = 0; p < particles.size(); ++p) {
      for (int a = 0; a < 3; ++a) cell[p][a] = axis(a, coordinate(particles[p], a + 1));
      // Counts go one entry too high so that the running sum turns them into first positions:
      // cells holding 2, 0 and 3 particles give start = 0, 2, 2, 5.
      ++start[static_cast<size_t>(number(cell[p][0], cell[p][1], cell[p][2])) + 1];
    }
    for (int64_t c = 1; c <= cells; ++c) start[c] += start[c - 1];
    list.resize(particles.size());
    // A moving insertion point for each cell; start itself must stay unchanged for the lookups.
    std::vector<int64_t> end(start.begin(), start.end() - 1);
    for (size_t p = 0; p < particles.size(); ++p)
      list[static_cast<size_t>(end[number(cell[p][0], cell[p][1], cell[p][2])]++)] =
          static_cast<int64_t>(p);
  }

  // Calls f(q) for every other listed particle q in the cells around p.
  template <typename F>
  void neighbours(int64_t p, F&& f) const {
    const std::array<int64_t, 3>& c = cell[static_cast<size_t>(p)];
    for (int64_t iz = std::max<int64_t>(c[2] - 1, 0); iz <= std::min(c[2] + 1, n[2] - 1); ++iz)
      for (int64_t iy = std::max<int64_t>(c[1] - 1, 0); iy <= std::min(c[1] + 1, n[1] - 1); ++iy) {
        const int64_t x0 = std::max<int64_t>(c[0] - 1, 0), x1 = std::min(c[0] + 1, n[0] - 1);
        // One run covers up to three x cells, as they are contiguous in list. The values passed to
        // f are positions in the particle list, not global indices.
        for (int64_t k = start[number(x0, iy, iz)]; k < start[number(x1, iy, iz) + 1]; ++k)
          if (list[static_cast<size_t>(k)] != p) f(list[static_cast<size_t>(k)]);
      }
  }
};

// All arrays are parallel to particles and indexed by list position p; u holds three words per
// particle.
struct Work {
  std::vector<int64_t> particles;  // global indices
  std::vector<double> r_old, r_new, m_old, rho0, u;
  std::vector<uint8_t> fixed;
};

void print_residuals(int k, double r1, double r2) {
  list_write(kUnitScreen, k, r1, r2);
}

// Runs one command: sizes from the function, then the relaxation, then the write-back. Positions
// are updated in the database throughout, while the radius and the mass in the velocity record are
// replaced only at the end.
void redistribute(int32_t c, int64_t cap_sph) {
  const int32_t sub_id = command_record_integer(kKeywordParticleRedistribute, c, 2);
  const int32_t function_id = command_record_integer(kKeywordParticleRedistribute, c, 5);
  const int32_t function = curve_u2i_(function_id, 0);
  // The second card follows the first and, when the command has one, its title.
  const bool titled = command_title_(kKeywordParticleRedistribute, c, 80) != "-no title-";
  const auto stop = [&](int32_t message) {
    error1_(kKeywordParticleRedistribute, c, titled ? 3 : 2, 4, message, 1, function_id, 0, 0);
  };
  if (function == 0) stop(kMsgInvalidCurveFunctionId);
  int32_t count = 0;
  // The first call, without a buffer, obtains the count; the second fills the list sized from it.
  particle_sph_sub_id_list_(sub_id, count, nullptr, 1);
  std::vector<int32_t> listed(static_cast<size_t>(std::max(count, 0)));
  if (count > 0) particle_sph_sub_id_list_(sub_id, count, listed.data(), 2);
  Work w;
  for (int32_t i : listed)
    if (db_at(slot::ip_pdomain_leak, i) == kPlaced) w.particles.push_back(i);
  const int64_t n = static_cast<int64_t>(w.particles.size());
  const size_t un = static_cast<size_t>(n);
  w.r_old.resize(un);
  w.r_new.resize(un);
  w.m_old.resize(un);
  w.rho0.assign(un, 0.0);
  w.u.assign(3 * un, 0.0);
  w.fixed.assign(un, 0);
  // New sizes.
  std::vector<double> f(un);
  double sum = 0.0;
  for (int64_t p = 0; p < n; ++p) {
    const int64_t i = w.particles[static_cast<size_t>(p)];
    const double at[3] = {coordinate(i, 1), coordinate(i, 2), coordinate(i, 3)};
    // Must precede load_curve_, whose arguments carry no coordinates.
    set_evaluation_position_(at, at);
    load_curve_(function, 0.0, f[p]);
    // The scale needs a positive size at every particle.
    if (!(f[p] > 0.0) || !std::isfinite(f[p])) stop(kMsgInvalidFunctionId);
    sum += f[p] * f[p] * f[p];
  }
  // Chosen so that the cubes of s * f average 1. For f = 1 and 2 the sum is 9, s = cbrt(2 / 9) =
  // 0.606, and the cubes 0.222 and 1.778 add up to 2. With equal old masses the total mass is thus
  // kept, apart from rounding.
  const float s = n > 0 ? static_cast<float>(std::cbrt(static_cast<float>(n) / sum)) : 1.0f;
  double largest = 0.0;
  for (int64_t p = 0; p < n; ++p) {
    const int64_t i = w.particles[static_cast<size_t>(p)];
    w.r_old[p] = coordinate(i, 4);
    w.m_old[p] = mass_word(i);
    w.r_new[p] = double{s} * f[p] * w.r_old[p];
    const double ratio = w.r_new[p] / w.r_old[p];
    // Mass follows the cube of the radius ratio, so mass over radius cubed stays the same for each
    // particle.
    db_at(slot::ip_pdomain_mass, i) = static_cast<float>(ratio * ratio * ratio * w.m_old[p]);
    // Iteration 1 and the ramp reach pairs by the old radii as well: cells
    // narrower than those would miss pairs when a command shrinks radii.
    largest = std::max({largest, w.r_new[p], w.r_old[p]});
  }
  // The grid may have at least as many cells as there are listed particles.
  const int64_t cap = std::max(cap_sph, n);
  std::vector<double> position(3 * un), mass(un);
  for (int64_t p = 0; p < n; ++p)
    mass[static_cast<size_t>(p)] =
        db_at(slot::ip_pdomain_mass, w.particles[static_cast<size_t>(p)]);
  Grid grid;
  std::vector<double> rho(un, 0.0);
  for (int k = 1; k <= kRedistributionIterations; ++k) {
    // Blends old sizes into new ones: 0.004 in iteration 1, 0.5 in iteration 125 and 1 from
    // iteration 250 on. The second half therefore relaxes at full new size.
    const double ramp = std::min(static_cast<double>(2.0f * static_cast<float>(k) / 500.0f), 1.0);
    double r1 = 0.0, r2 = 0.0;
    if (n > 0) {
      // Rebuilt each iteration because the particles have moved since the last sort.
      grid.build(w.particles, largest, cap);
      // Positions and new masses of the listed particles side by side.
      for (int64_t p = 0; p < n; ++p) {
        const int64_t i = w.particles[static_cast<size_t>(p)];
        // All pushes of an iteration are computed from this snapshot, and coordinates change only
        // after the parallel loop. Each thread writes just the entries of its own p.
        for (int a = 0; a < 3; ++a) position[3 * static_cast<size_t>(p) + a] = coordinate(i, a + 1);
      }
      const auto x = [&](int64_t p, int a) { return position[3 * static_cast<size_t>(p) + a]; };
#pragma omp parallel for schedule(dynamic, 64) reduction(max : r1, r2)
      for (int64_t p = 0; p < n; ++p) {
        const size_t up = static_cast<size_t>(p);
        const double xi[3] = {x(p, 0), x(p, 1), x(p, 2)};
        // Reference density and fixed flags are taken once, from the unmoved positions with the
        // old radii and masses.
        if (k == 1) {
          // The particle's own contribution, needed because neighbours() skips p.
          double dens = redistribution_kernel(0.0, kCellFactor * w.r_old[up]) * w.m_old[up];
          double side[3] = {0.0, 0.0, 0.0};
          int64_t close = 0;
          grid.neighbours(p, [&](int64_t q) {
            const size_t uq = static_cast<size_t>(q);
            double e[3], d2 = 0.0;
            for (int a = 0; a < 3; ++a) e[a] = xi[a] - x(q, a), d2 += e[a] * e[a];
            const double d = std::sqrt(d2);
            const double h = 1.25 * (w.r_old[up] + w.r_old[uq]);
            if (d < h) dens += w.m_old[uq] * redistribution_kernel(d, h);
            // Coincident neighbours count as close but add no direction.
            if (d < 0.5 * h) {
              ++close;
              if (d > 0.0)
                for (int a = 0; a < 3; ++a) side[a] += e[a] / d;
            }
          });
          w.rho0[up] = dens;
          const double length =
              std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
          // Six close neighbours along the positive and negative axes cancel to 0 and leave the
          // particle free. Without one of them the sum has length 1, and 1 / 5 = 0.2 exceeds 0.1,
          // so it is fixed. With no close neighbour the result is 0 and it stays free.
          w.fixed[up] = length / static_cast<double>(std::max<int64_t>(close, 1)) >
                        static_cast<double>(kFixedShare);
        }
        const double mi = mass[up];
        double dens = redistribution_kernel(0.0, kCellFactor * w.r_new[up]) * mi;
        double push[3] = {0.0, 0.0, 0.0};
        const double ri = w.r_new[up], reach_i = std::max(w.r_old[up], w.r_new[up]);
        const double ramped_i = ramp * ri + (1.0 - ramp) * w.r_old[up];
        grid.neighbours(p, [&](int64_t q) {
          const size_t uq = static_cast<size_t>(q);
          double e[3], d2 = 0.0;
          for (int a = 0; a < 3; ++a) e[a] = xi[a] - x(q, a), d2 += e[a] * e[a];
          const double d = std::sqrt(d2);
          // The support uses the larger of the old and new radius on each side and does not follow
          // the ramp.
          const double h = 1.25 * (reach_i + std::max(w.r_old[uq], w.r_new[uq]));
          if (d < h) dens += mass[uq] * redistribution_kernel(d, h);
          // The target distance is the mean of the two ramped radii. Each partner moves half the
          // shortfall: at t = 1 and d = 0.8 both move 0.1. If one is fixed, that pair closes only
          // half its gap per iteration.
          const double t = 0.5 * (ramped_i + ramp * w.r_new[uq] + (1.0 - ramp) * w.r_old[uq]);
          // Coincident particles give no direction to push along.
          if (d < t && d > 0.0)
            for (int a = 0; a < 3; ++a) push[a] += 0.5 * (t - d) * e[a] / d;
        });
        // Density only feeds the printed residual; it has no effect on the push.
        rho[up] = dens;
        for (int a = 0; a < 3; ++a) w.u[3 * up + a] = w.fixed[up] ? 0.0 : push[a];
        if (!w.fixed[up]) {
          const double length =
              std::sqrt(push[0] * push[0] + push[1] * push[1] + push[2] * push[2]);
          // r1 is the largest push relative to the new radius, r2 the largest relative departure
          // from the reference density. Fixed particles enter neither.
          r1 = std::max(r1, length / w.r_new[up]);
          r2 = std::max(r2, std::fabs(w.rho0[up] / rho[up] - 1.0));
        }
      }
      for (int64_t p = 0; p < n; ++p) {
        if (w.fixed[static_cast<size_t>(p)]) continue;
        const int64_t i = w.particles[static_cast<size_t>(p)];
        for (int a = 0; a < 3; ++a)
          coordinate(i, a + 1) =
              static_cast<float>(coordinate(i, a + 1) + w.u[3 * static_cast<size_t>(p) + a]);
      }
    }
    print_residuals(k, r1, r2);
  }
  for (int64_t p = 0; p < n; ++p) {
    const int64_t i = w.particles[static_cast<size_t>(p)];
    // The relaxed positions also become the initial coordinates.
    for (int a = 1; a <= 3; ++a)
      db_at(slot::ip_pdomain_ini_coord, kIniCoordWords * (i - 1) + a) = coordinate(i, a);
    mass_word(i) = db_at(slot::ip_pdomain_mass, i);
    // Written last, since r_old was read from this word. A later command on the same sub-domain
    // starts from these radii, masses and positions.
    coordinate(i, 4) = static_cast<float>(w.r_new[static_cast<size_t>(p)]);
  }
}

}  // namespace
}  // namespace pdomain

void init_sph_redistribute_() {
  using namespace pdomain;
  if (ig(kParticleCount) <= 0) return;
  const int64_t n_sph = db_at(slot::ip_pdomain_idata, idata::kSphCount);
  // Commands run in input order, each working on the result of those before it. The SPH count
  // serves only as a limit on grid cells.
  for (int32_t c = 1; c <= command_count(kKeywordParticleRedistribute); ++c) redistribute(c, n_sph);
}
