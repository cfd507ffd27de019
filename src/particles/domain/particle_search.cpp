// The particle bucket grid, the partner search of the gas collisions and the
// reflection at the faces of the domain box.
#include <algorithm>
#include <cmath>

#include "globals.h"
#include "particles/domain/particle_collide.h"
#include "particles/particle_domain.h"

namespace pdomain {

void particle_domain_bucket_sort_(int32_t first, int32_t last, const float* coord,
                                  int32_t* ptr_pbuk, int32_t* pbuk, const int32_t* leak,
                                  int32_t /*unused*/, double* lower, double* upper, double& dbx,
                                  double& dby, double& dbz, int32_t& nbx, int32_t& nby,
                                  int32_t& nbz) {
  if (last < first) return;
  for (int a = 0; a < 3; ++a) {
    lower[a] = 1e10;
    upper[a] = -1e10;
  }
  for (int32_t i = first; i <= last; ++i) {
    if (leak[i - 1] == 1) continue;
    for (int a = 0; a < 3; ++a) {
      const double x = coord[4 * (i - 1) + a];
      lower[a] = std::min(lower[a], x);
      upper[a] = std::max(upper[a], x);
    }
  }
  if (upper[0] == -1e10) {
    for (int a = 0; a < 3; ++a) {
      lower[a] = -1e10;
      upper[a] = 1e10;
    }
  }
  double extent = 0.0;
  for (int a = 0; a < 3; ++a) extent = std::max(extent, upper[a] - lower[a]);
  const double pad = 0.001 * extent + static_cast<double>(coord[3]);
  double length[3];
  for (int a = 0; a < 3; ++a) {
    lower[a] -= pad;
    upper[a] += pad;
    length[a] = upper[a] - lower[a];
  }
  const int64_t count = int64_t{last} - first + 1;
  const double h = std::cbrt(length[0] * length[1] * length[2] / static_cast<double>(count));
  int32_t nb[3] = {1, 1, 1};
  // A grid without extent (one particle of radius 0) keeps a single cell.
  if (h > 0.0 && std::isfinite(h))
    for (int a = 0; a < 3; ++a) nb[a] = static_cast<int32_t>(length[a] / h) + 1;
  while (int64_t{nb[0]} * nb[1] * nb[2] > count) {
    const int32_t largest = std::max({nb[0], nb[1], nb[2]});
    for (int a = 0; a < 3; ++a)
      if (nb[a] == largest) --nb[a];
  }
  double d[3];
  for (int a = 0; a < 3; ++a) d[a] = length[a] / nb[a];
  dbx = d[0];
  dby = d[1];
  dbz = d[2];
  nbx = nb[0];
  nby = nb[1];
  nbz = nb[2];
  const int64_t cells = int64_t{nbx} * nby * nbz;
  std::fill(ptr_pbuk, ptr_pbuk + cells + 1, 0);
  auto cell_of = [&](int32_t i) {
    int64_t c = 0, stride = 1;
    for (int a = 0; a < 3; ++a) {
      int32_t ix =
          static_cast<int32_t>((static_cast<double>(coord[4 * (i - 1) + a]) - lower[a]) / d[a]) + 1;
      ix = std::max(1, std::min(nb[a], ix));
      c += (ix - 1) * stride;
      stride *= nb[a];
    }
    return c;  // 0-based cell
  };
  for (int32_t i = first; i <= last; ++i)
    if (leak[i - 1] != 1) ++ptr_pbuk[cell_of(i)];
  for (int64_t k = 0; k < cells; ++k) ptr_pbuk[k + 1] += ptr_pbuk[k];
  for (int32_t i = first; i <= last; ++i) {
    if (leak[i - 1] == 1) continue;
    const int64_t c = cell_of(i);
    pbuk[ptr_pbuk[c] - 1] = i;
    --ptr_pbuk[c];
  }
  for (int64_t k = 0; k <= cells; ++k) ++ptr_pbuk[k];
}

void particle_domain_check_boundary_(int32_t axis, int32_t reflect, double wall, double* x,
                                     double* v, int32_t& removal, double e, double m) {
  check_boundary_body(axis, reflect, wall, x, v, removal, e, m, rg(kParticleEnergyAccount));
}

namespace {

// Mean gas velocity of the pressure-grid cell that holds x (0 without a grid).
void reference_velocity(const ParticleArrays& a, const PressureGrid& g, const float* x,
                        double* vref) {
  vref[0] = vref[1] = vref[2] = 0.0;
  if (g.cells() <= 0 || a.bukvelo == nullptr) return;
  int64_t c = 0, stride = 1;
  for (int k = 0; k < 3; ++k) {
    int32_t ix = static_cast<int32_t>((static_cast<double>(x[k]) - g.lower[k]) / g.d[k] + 1.0);
    ix = std::max(1, std::min(g.n[k], ix));
    c += (ix - 1) * stride;
    stride *= g.n[k];
  }
  for (int k = 0; k < 3; ++k) vref[k] = a.bukvelo[4 * c + k];
}

// Time to contact of the pair (i, j) within the previous step, or a negative
// value when the pair does not collide in it.
double contact_time(const ParticleArrays& a, int32_t i, int32_t j, double ri, double rj,
                    double dt_old) {
  double dx[3], dv[3], max_dx = 0.0, max_dv = 0.0;
  for (int k = 0; k < 3; ++k) {
    dx[k] = static_cast<double>(a.coord[4 * (i - 1) + k]) - a.coord[4 * (j - 1) + k];
    dv[k] = static_cast<double>(a.velo[4 * (i - 1) + k]) - a.velo[4 * (j - 1) + k];
    max_dx = std::max(max_dx, std::fabs(dx[k]));
    max_dv = std::max(max_dv, std::fabs(dv[k]));
  }
  if (max_dx - ri - rj > 1.73 * max_dv * dt_old) return -1.0;
  const double d = std::sqrt(dx[0] * dx[0] + dx[1] * dx[1] + dx[2] * dx[2]);
  if (d < 1e-6 * ri) return -1.0;
  const double s = dx[0] * dv[0] + dx[1] * dv[1] + dx[2] * dv[2];
  const double w = -s / d;
  const double r = ri + rj;
  if (d - r > w * dt_old) return -1.0;
  const double c = d * d - r * r;
  if (c < 0.0 && w > 0.0) return 0.0;
  const double aa = dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2];
  if (aa == 0.0) return -1.0;
  const double b = s / aa, cc = c / aa;
  if (!(cc < b * b)) return -1.0;
  const double tc = -b - std::sqrt(b * b - cc);
  return tc > 0.0 && tc <= dt_old ? tc : -1.0;
}

// Ignition test of an inactive particle with an ignition threshold after it
// collided: a hot neighbourhood sets its detonation time.
void ignition_test(ParticleArrays& a, const BucketGrid& grid, int32_t p, double t) {
  if (a.active[p - 1] != 0 || a.cinit[5 * (p - 1)] == 0.0f) return;
  int32_t hot = 0;
  particle_domain_det_criterion_(p, grid.n[0], grid.n[1], grid.n[2], grid.d[0], grid.d[1],
                                 grid.d[2], hot, grid.ptr_pbuk, grid.pbuk, a.coord, a.velo, a.mass,
                                 a.rad, a.cinit, grid.lower);
  if (hot == 1) a.tdet[p - 1] = static_cast<float>(t + a.cinit[5 * (p - 1) + 1]);
}

// int(q) + 1, with q held inside the 32-bit range first (a window that far
// outside the grid is empty either way).
int32_t cell_number(double q) {
  q = std::max(-2e9, std::min(2e9, q));
  return static_cast<int32_t>(q) + 1;
}

// Walk order of one axis: descending unless the selector bit is odd.
struct AxisWalk {
  int32_t from, to, step;
  bool done(int32_t k) const { return step > 0 ? k > to : k < to; }
};
AxisWalk axis_walk(int32_t lo, int32_t hi, bool ascending) {
  return ascending ? AxisWalk{lo, hi, 1} : AxisWalk{hi, lo, -1};
}

// The search of particle i: true when a pair was collided (whatever the flag).
void search_partner(ParticleArrays& a, const BucketGrid& grid, const ParticleScans& scans,
                    const PressureGrid& pressure, double dt_old, double t, int32_t i) {
  const KindRanges& k = a.kinds;
  const float* xi = a.coord + 4 * (i - 1);
  const float* vi = a.velo + 4 * (i - 1);
  const double ri = a.rad[i - 1];
  const double h = scans.r_max / 2.0 + ri;
  int32_t lo[3], hi[3];
  for (int c = 0; c < 3; ++c) {
    const double x = static_cast<double>(xi[c]) - grid.lower[c];
    lo[c] = std::max(cell_number((x - h + (vi[c] - 0.25 * scans.vmax[c]) * dt_old) / grid.d[c]), 1);
    hi[c] = std::min(cell_number((x + h + (vi[c] - 0.25 * scans.vmin[c]) * dt_old) / grid.d[c]),
                     grid.n[c]);
  }
  double vref[3];
  reference_velocity(a, pressure, xi, vref);
  const AxisWalk wx = axis_walk(lo[0], hi[0], (i & 1) != 0);
  const AxisWalk wy = axis_walk(lo[1], hi[1], ((i / 2) & 1) != 0);
  const AxisWalk wz = axis_walk(lo[2], hi[2], ((i / 4) & 1) != 0);
  const bool gas_i = k.is_gas(i), he_i = k.is_he(i);
  const int64_t nx = grid.n[0], nxy = int64_t{grid.n[0]} * grid.n[1];
  for (int32_t ix = wx.from; !wx.done(ix); ix += wx.step) {
    for (int32_t iy = wy.from; !wy.done(iy); iy += wy.step) {
      for (int32_t iz = wz.from; !wz.done(iz); iz += wz.step) {
        const int64_t c = (ix - 1) + nx * (iy - 1) + nxy * (iz - 1);
        for (int32_t p = grid.ptr_pbuk[c]; p < grid.ptr_pbuk[c + 1]; ++p) {
          const int32_t j = grid.pbuk[p - 1];
          // A cell lists its particles in descending order: the rest are
          // not above i.
          if (j <= i) break;
          if (!(gas_i || k.is_sph(j))) continue;
          double rip = ri, rjp = a.rad[j - 1];
          const bool he_j = k.is_he(j);
          if (he_i && !he_j) rip = std::min(3.0 * ri, rjp / 2.0);
          if (he_j && !he_i) rjp = std::min(3.0 * rjp, ri / 2.0);
          const double tc = contact_time(a, i, j, rip, rjp, dt_old);
          if (tc < 0.0) continue;
          int32_t flag = 0;
          particle_domain_collide_(a.coord + 4 * (i - 1), a.coord + 4 * (j - 1),
                                   a.velo + 4 * (i - 1), a.velo + 4 * (j - 1), a.mass[i - 1],
                                   a.mass[j - 1], a.eint[i - 1], a.eint[j - 1], a.xi[i - 1],
                                   a.xi[j - 1], vref, tc, flag);
          if (flag == 1) {
            ignition_test(a, grid, i, t);
            ignition_test(a, grid, j, t);
            a.idata[dint::kCollisions - 1] += 1;
            a.collide[i - 1] = kCollidedFirst;
            a.collide[j - 1] = kCollidedFirst;
          }
          return;
        }
      }
    }
  }
}

}  // namespace

void particle_domain_gas_collisions_(ParticleArrays& a, const BucketGrid& grid,
                                     const ParticleScans& scans, const PressureGrid& pressure,
                                     double dt_old, double t) {
  if (grid.n[0] < 1 || grid.n[1] < 1 || grid.n[2] < 1) return;
  // A soil particle pairs only with SPH particles: without them the soil
  // range has nothing to find.
  const int32_t last = a.kinds.n_sph > 0 ? a.kinds.last_soil() : a.kinds.last_gas();
  for (int32_t i = 1; i <= last; ++i) {
    if (a.leak[i - 1] != 0 || a.collide[i - 1] == kCollidedFirst) continue;
    search_partner(a, grid, scans, pressure, dt_old, t, i);
  }
}

}  // namespace pdomain
