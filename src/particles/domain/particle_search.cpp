// The particle bucket grid, the partner search of the gas collisions and the
// reflection at the faces of the domain box.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <omp.h>

#include "globals.h"
#include "particles/domain/particle_cell_lists.h"
#include "particles/domain/particle_collide.h"
#include "particles/particle_domain.h"

namespace pdomain {

namespace {

// The box of the particles first..last in play (each bound a minimum or a
// maximum, so the same on any team).
void particle_box(int32_t first, int32_t last, const float* coord, const int32_t* leak,
                  bool team, double* lower, double* upper) {
  double lo0 = 1e10, lo1 = 1e10, lo2 = 1e10, hi0 = -1e10, hi1 = -1e10, hi2 = -1e10;
#pragma omp parallel for schedule(static) if (team) reduction(min : lo0, lo1, lo2) \
    reduction(max : hi0, hi1, hi2)
  for (int32_t i = first; i <= last; ++i) {
    if (leak[i - 1] == 1) continue;
    const float* x = coord + 4 * (i - 1);
    lo0 = std::min(lo0, double{x[0]});
    lo1 = std::min(lo1, double{x[1]});
    lo2 = std::min(lo2, double{x[2]});
    hi0 = std::max(hi0, double{x[0]});
    hi1 = std::max(hi1, double{x[1]});
    hi2 = std::max(hi2, double{x[2]});
  }
  lower[0] = lo0;
  lower[1] = lo1;
  lower[2] = lo2;
  upper[0] = hi0;
  upper[1] = hi1;
  upper[2] = hi2;
}

}  // namespace

void particle_domain_bucket_sort_(int32_t first, int32_t last, const float* coord,
                                  int32_t* ptr_pbuk, int32_t* pbuk, const int32_t* leak,
                                  int32_t /*unused*/, double* lower, double* upper, double& dbx,
                                  double& dby, double& dbz, int32_t& nbx, int32_t& nby,
                                  int32_t& nbz) {
  if (last < first) return;
  const int64_t count = int64_t{last} - first + 1;
  const bool team = count >= kParallelParticles && omp_get_max_threads() > 1;
  particle_box(first, last, coord, leak, team, lower, upper);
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
  auto cell_of = [&](int32_t i) -> int64_t {
    if (leak[i - 1] == 1) return -1;
    int64_t c = 0, stride = 1;
    for (int a = 0; a < 3; ++a) {
      int32_t ix =
          static_cast<int32_t>((static_cast<double>(coord[4 * (i - 1) + a]) - lower[a]) / d[a]) + 1;
      ix = std::max(1, std::min(nb[a], ix));
      c += (ix - 1) * stride;
      stride *= nb[a];
    }
    return c;
  };
  fill_cell_lists(first, last, cells, team, cell_of, ptr_pbuk, pbuk);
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

// The cells particle i searches, in its walk order.
struct SearchWindow {
  AxisWalk x, y, z;
};
SearchWindow search_window(const ParticleArrays& a, const BucketGrid& grid,
                           const ParticleScans& scans, double dt_old, int32_t i) {
  const float* xi = a.coord + 4 * (i - 1);
  const float* vi = a.velo + 4 * (i - 1);
  const double h = scans.r_max / 2.0 + a.rad[i - 1];
  int32_t lo[3], hi[3];
  for (int c = 0; c < 3; ++c) {
    const double x = static_cast<double>(xi[c]) - grid.lower[c];
    lo[c] = std::max(cell_number((x - h + (vi[c] - 0.25 * scans.vmax[c]) * dt_old) / grid.d[c]), 1);
    hi[c] = std::min(cell_number((x + h + (vi[c] - 0.25 * scans.vmin[c]) * dt_old) / grid.d[c]),
                     grid.n[c]);
  }
  return {axis_walk(lo[0], hi[0], (i & 1) != 0), axis_walk(lo[1], hi[1], ((i / 2) & 1) != 0),
          axis_walk(lo[2], hi[2], ((i / 4) & 1) != 0)};
}

// Calls visit(c) for the 0-based cells of the window in walk order until it
// returns true; true when it did.
template <class Visit>
bool walk_cells(const BucketGrid& grid, const SearchWindow& w, Visit visit) {
  const int64_t nx = grid.n[0], nxy = int64_t{grid.n[0]} * grid.n[1];
  for (int32_t ix = w.x.from; !w.x.done(ix); ix += w.x.step)
    for (int32_t iy = w.y.from; !w.y.done(iy); iy += w.y.step)
      for (int32_t iz = w.z.from; !w.z.done(iz); iz += w.z.step)
        if (visit((ix - 1) + nx * (iy - 1) + nxy * (iz - 1))) return true;
  return false;
}

// Time to contact of the pair (i, j) with the radii the pair collides with
// (a high-explosive particle meets another kind with a radius bounded by
// the other's), or a negative value.
double pair_contact_time(const ParticleArrays& a, int32_t i, int32_t j, double dt_old) {
  const KindRanges& k = a.kinds;
  const double ri = a.rad[i - 1];
  double rip = ri, rjp = a.rad[j - 1];
  const bool he_i = k.is_he(i), he_j = k.is_he(j);
  if (he_i && !he_j) rip = std::min(3.0 * ri, rjp / 2.0);
  if (he_j && !he_i) rjp = std::min(3.0 * rjp, ri / 2.0);
  return contact_time(a, i, j, rip, rjp, dt_old);
}

// The first partner of particle i: the first particle j > i in the walk
// order of its window that would touch it within the previous step.
struct Proposal {
  int32_t j = 0;      // 0: none
  double tc = -1.0;   // time to contact
  int64_t cell = -1;  // the cell that lists j
};
Proposal first_partner(const ParticleArrays& a, const BucketGrid& grid, const SearchWindow& w,
                       double dt_old, int32_t i) {
  const KindRanges& k = a.kinds;
  const bool gas_i = k.is_gas(i);
  Proposal p;
  walk_cells(grid, w, [&](int64_t c) {
    for (int32_t q = grid.ptr_pbuk[c]; q < grid.ptr_pbuk[c + 1]; ++q) {
      const int32_t j = grid.pbuk[q - 1];
      // A cell lists its particles in descending order: the rest are not
      // above i.
      if (j <= i) break;
      if (!(gas_i || k.is_sph(j))) continue;
      const double tc = pair_contact_time(a, i, j, dt_old);
      if (tc < 0.0) continue;
      p.j = j;
      p.tc = tc;
      p.cell = c;
      return true;
    }
    return false;
  });
  return p;
}

// The collision of i with its partner; true when it exchanged an impulse.
bool collide_pair(ParticleArrays& a, const BucketGrid& grid, const PressureGrid& pressure,
                  double t, int32_t i, const Proposal& p) {
  double vref[3];
  reference_velocity(a, pressure, a.coord + 4 * (i - 1), vref);
  const int32_t j = p.j;
  int32_t flag = 0;
  particle_domain_collide_(a.coord + 4 * (i - 1), a.coord + 4 * (j - 1), a.velo + 4 * (i - 1),
                           a.velo + 4 * (j - 1), a.mass[i - 1], a.mass[j - 1], a.eint[i - 1],
                           a.eint[j - 1], a.xi[i - 1], a.xi[j - 1], vref, p.tc, flag);
  if (flag != 1) return false;
  ignition_test(a, grid, i, t);
  ignition_test(a, grid, j, t);
  a.idata[dint::kCollisions - 1] += 1;
  a.collide[i - 1] = kCollidedFirst;
  a.collide[j - 1] = kCollidedFirst;
  return true;
}

bool searches(const ParticleArrays& a, int32_t i) {
  return a.leak[i - 1] == 0 && a.collide[i - 1] != kCollidedFirst;
}

// The search in particle order, each particle against the state the
// collisions before it left.
void search_in_order(ParticleArrays& a, const BucketGrid& grid, const ParticleScans& scans,
                     const PressureGrid& pressure, double dt_old, double t, int32_t last) {
  for (int32_t i = 1; i <= last; ++i) {
    if (!searches(a, i)) continue;
    const Proposal p = first_partner(a, grid, search_window(a, grid, scans, dt_old, i), dt_old, i);
    if (p.j != 0) collide_pair(a, grid, pressure, t, i, p);
  }
}

// The same result on the thread team. Every particle first proposes its
// partner from the state at the start of its chunk, in parallel; then the
// proposals are taken in particle order. A collision changes only its two
// particles, and a search only reads particles above its own, so only a
// particle above i that a collision before it changed can alter the
// proposal of i, and only if it is listed in a cell that i walked. While
// few particles have changed they are held in a list: one of them before
// the proposal in the walk order that now touches i takes its place (every
// other particle there is as it was, and was not a partner), and a changed
// proposal is searched again. Past kListedChanges of them, by cell: the
// largest changed particle of each cell, and a proposal whose walked cells
// hold one above i is searched again on the state of the moment, as the
// ordered search would.
constexpr size_t kListedChanges = 64;

struct ChangedParticle {
  int32_t j, ix, iy, iz;  // the particle and the cell listing it, 1-based
};

struct Proposals {
  std::vector<int32_t> partner, cell;  // per particle of a chunk: the proposal and its cell
  std::vector<int32_t> changed;        // per cell: largest particle a collision changed
  std::vector<int64_t> touched;        // cells whose entry is set
  std::vector<ChangedParticle> listed; // every changed partner, up to kListedChanges + 1
};

// Place of (ix, iy, iz) in the walk order of w, or false outside the window.
bool walk_place(const SearchWindow& w, int32_t ix, int32_t iy, int32_t iz, int64_t* place) {
  const AxisWalk* axes[3] = {&w.x, &w.y, &w.z};
  const int32_t k[3] = {ix, iy, iz};
  for (int c = 0; c < 3; ++c) {
    const int64_t p = int64_t{k[c] - axes[c]->from} * axes[c]->step;
    if (p < 0 || p > int64_t{axes[c]->to - axes[c]->from} * axes[c]->step) return false;
    place[c] = p;
  }
  return true;
}

// Before in the walk: an earlier cell, or the same cell and a larger
// particle (a cell lists its particles in descending order).
bool walks_before(const int64_t* place, int32_t j, const int64_t* other, int32_t other_j) {
  for (int c = 0; c < 3; ++c)
    if (place[c] != other[c]) return place[c] < other[c];
  return j > other_j;
}

// The proposal of i against the state of the moment; false when it has to
// be searched again.
bool revised_proposal(const Proposals& s, size_t slot, const ParticleArrays& a,
                      const BucketGrid& grid, const SearchWindow& w, double dt_old, int32_t i,
                      Proposal& p) {
  p.j = s.partner[slot];
  p.cell = s.cell[slot];
  if (s.listed.size() > kListedChanges) {
    // The cells walked up to the proposal's (all without one).
    const int64_t stop = p.j != 0 ? p.cell : -1;
    bool holds = true;
    walk_cells(grid, w, [&](int64_t c) {
      if (s.changed[static_cast<size_t>(c)] > i) holds = false;
      return !holds || c == stop;
    });
    return holds;
  }
  const int64_t nx = grid.n[0], nxy = int64_t{grid.n[0]} * grid.n[1];
  int64_t best[3] = {INT64_MAX, INT64_MAX, INT64_MAX};
  if (p.j != 0)
    walk_place(w, static_cast<int32_t>(p.cell % nx) + 1,
               static_cast<int32_t>((p.cell % nxy) / nx) + 1,
               static_cast<int32_t>(p.cell / nxy) + 1, best);
  const int32_t proposed = p.j;
  const bool gas_i = a.kinds.is_gas(i);
  for (const ChangedParticle& c : s.listed) {
    int64_t place[3];
    if (c.j <= i || !walk_place(w, c.ix, c.iy, c.iz, place)) continue;
    if (c.j == proposed) return false;
    if (!(gas_i || a.kinds.is_sph(c.j))) continue;
    if (p.j != 0 && !walks_before(place, c.j, best, p.j)) continue;
    if (pair_contact_time(a, i, c.j, dt_old) < 0.0) continue;
    for (int k = 0; k < 3; ++k) best[k] = place[k];
    p.j = c.j;
    p.cell = (c.ix - 1) + nx * (c.iy - 1) + nxy * (c.iz - 1);
  }
  return true;
}

// What the first pass keeps of one particle of a chunk: its window, the cell
// listing it, and its collision as the snapshot gives it (new positions,
// velocities and energies of both particles, flag as the collision sets it).
struct CopyCollision {
  int32_t lo[3], hi[3];  // window, 1-based cells
  float xi[3], vi[3], xj[3], vj[3];
  float ei, ej;
  int32_t flag;
};

// The window of i, its cell in the grid (as the bucket sort placed it) and
// the collision of its proposal on the snapshot.
void collide_copy(const ParticleArrays& a, const BucketGrid& grid, const SearchWindow& w,
               const PressureGrid& pressure, double dt_old, int32_t i, const Proposal& p,
               CopyCollision& r, int32_t* reach) {
  const AxisWalk* axes[3] = {&w.x, &w.y, &w.z};
  for (int c = 0; c < 3; ++c) {
    r.lo[c] = std::min(axes[c]->from, axes[c]->to);
    r.hi[c] = std::max(axes[c]->from, axes[c]->to);
    int32_t own = static_cast<int32_t>((static_cast<double>(a.coord[4 * (i - 1) + c]) -
                                        grid.lower[c]) / grid.d[c]) + 1;
    own = std::max(1, std::min(grid.n[c], own));
    reach[c] = std::max({reach[c], own - r.lo[c], r.hi[c] - own});
  }
  r.flag = 0;
  if (p.j == 0) return;
  const int32_t j = p.j;
  double vref[3];
  reference_velocity(a, pressure, a.coord + 4 * (i - 1), vref);
  for (int k = 0; k < 3; ++k) {
    r.xi[k] = a.coord[4 * (i - 1) + k];
    r.xj[k] = a.coord[4 * (j - 1) + k];
    r.vi[k] = a.velo[4 * (i - 1) + k];
    r.vj[k] = a.velo[4 * (j - 1) + k];
  }
  r.ei = a.eint[i - 1];
  r.ej = a.eint[j - 1];
  particle_domain_collide_(r.xi, r.xj, r.vi, r.vj, a.mass[i - 1], a.mass[j - 1], r.ei, r.ej,
                           a.xi[i - 1], a.xi[j - 1], vref, pair_contact_time(a, i, j, dt_old),
                           r.flag);
}

// The collision of the copy of i written back, as collide_pair would leave it.
void apply_copy(ParticleArrays& a, const BucketGrid& grid, double t, int32_t i, int32_t j,
                      const CopyCollision& r) {
  for (int k = 0; k < 3; ++k) {
    a.coord[4 * (i - 1) + k] = r.xi[k];
    a.coord[4 * (j - 1) + k] = r.xj[k];
    a.velo[4 * (i - 1) + k] = r.vi[k];
    a.velo[4 * (j - 1) + k] = r.vj[k];
  }
  a.eint[i - 1] = r.ei;
  a.eint[j - 1] = r.ej;
  ignition_test(a, grid, i, t);
  ignition_test(a, grid, j, t);
  a.idata[dint::kCollisions - 1] += 1;
  a.collide[i - 1] = kCollidedFirst;
  a.collide[j - 1] = kCollidedFirst;
}

// Proposals and their ordered pass for the particles lo..hi. The first pass
// (on the team) proposes every partner on the state the chunks before left
// and collides it on a copy. The ordered pass then takes the particles in
// order: a particle none of whose readable particles a collision before it
// changed keeps its proposal and the collision of the copy, which are then
// what the search in order gives; the others are revised or searched again
// on the state of the moment. A collision changes its partner j, listed in
// a cell c: the particles between i and j whose window holds c are the ones
// it can concern, and they are flagged. The ordered pass visits only the
// particles with a collision of the copy or a flag, eight slots to a word.
constexpr uint8_t kCopyCollides = 1, kConcerned = 2;

void search_chunk(Proposals& s, std::vector<CopyCollision>& copies, std::vector<uint8_t>& work,
                  ParticleArrays& a, const BucketGrid& grid, const ParticleScans& scans,
                  const PressureGrid& pressure, double dt_old, double t, int32_t lo, int32_t hi) {
  int32_t r0 = 0, r1 = 0, r2 = 0;
#pragma omp parallel for schedule(dynamic, 256) reduction(max : r0, r1, r2)
  for (int32_t i = lo; i <= hi; ++i) {
    const size_t slot = static_cast<size_t>(i - lo);
    work[slot] = 0;
    if (!searches(a, i)) continue;
    const SearchWindow w = search_window(a, grid, scans, dt_old, i);
    const Proposal p = first_partner(a, grid, w, dt_old, i);
    s.partner[slot] = p.j;
    s.cell[slot] = static_cast<int32_t>(p.cell);
    int32_t reach[3] = {r0, r1, r2};
    collide_copy(a, grid, w, pressure, dt_old, i, p, copies[slot], reach);
    if (copies[slot].flag == 1) work[slot] = kCopyCollides;
    r0 = reach[0];
    r1 = reach[1];
    r2 = reach[2];
  }
  const int32_t reach[3] = {r0, r1, r2};
  const int64_t nx = grid.n[0], nxy = int64_t{grid.n[0]} * grid.n[1];
  // Flags the particles of (i, min(j - 1, hi)] whose window holds the cell c.
  auto flag_readers = [&](int32_t i, int32_t j, int64_t c) {
    const int32_t cc[3] = {static_cast<int32_t>(c % nx) + 1,
                           static_cast<int32_t>((c % nxy) / nx) + 1,
                           static_cast<int32_t>(c / nxy) + 1};
    const int32_t top = std::min(j - 1, hi);
    if (top <= i) return;
    int32_t from[3], to[3];
    for (int k = 0; k < 3; ++k) {
      from[k] = std::max(1, cc[k] - reach[k]);
      to[k] = std::min(grid.n[k], cc[k] + reach[k]);
    }
    for (int32_t iz = from[2]; iz <= to[2]; ++iz)
      for (int32_t iy = from[1]; iy <= to[1]; ++iy)
        for (int32_t ix = from[0]; ix <= to[0]; ++ix) {
          const int64_t q_cell = (ix - 1) + nx * (iy - 1) + nxy * (iz - 1);
          for (int32_t q = grid.ptr_pbuk[q_cell]; q < grid.ptr_pbuk[q_cell + 1]; ++q) {
            const int32_t r = grid.pbuk[q - 1];
            if (r > top) continue;
            if (r <= i) break;
            const CopyCollision& w = copies[static_cast<size_t>(r - lo)];
            if (w.lo[0] <= cc[0] && cc[0] <= w.hi[0] && w.lo[1] <= cc[1] && cc[1] <= w.hi[1] &&
                w.lo[2] <= cc[2] && cc[2] <= w.hi[2])
              work[static_cast<size_t>(r - lo)] |= kConcerned;
          }
        }
  };
  const size_t slots = static_cast<size_t>(hi - lo + 1);
  for (size_t slot = 0; slot < slots; ++slot) {
    if (slot % 8 == 0 && slot + 8 <= slots) {
      uint64_t word;
      std::memcpy(&word, work.data() + slot, 8);
      if (word == 0) {
        slot += 7;
        continue;
      }
    }
    if (work[slot] == 0) continue;
    const int32_t i = lo + static_cast<int32_t>(slot);
    if (!searches(a, i)) continue;
    Proposal p;
    p.j = s.partner[slot];
    p.cell = s.cell[slot];
    bool changed_pair = false;
    if ((work[slot] & kConcerned) == 0) {
      apply_copy(a, grid, t, i, p.j, copies[slot]);
      changed_pair = true;
    } else {
      const SearchWindow w = search_window(a, grid, scans, dt_old, i);
      if (!revised_proposal(s, slot, a, grid, w, dt_old, i, p))
        p = first_partner(a, grid, w, dt_old, i);
      if (p.j == 0) continue;
      p.tc = pair_contact_time(a, i, p.j, dt_old);
      changed_pair = collide_pair(a, grid, pressure, t, i, p);
    }
    if (!changed_pair) continue;
    int32_t& mark = s.changed[static_cast<size_t>(p.cell)];
    if (mark == 0) s.touched.push_back(p.cell);
    mark = std::max(mark, p.j);
    if (s.listed.size() <= kListedChanges) {
      const int64_t c = p.cell;
      s.listed.push_back({p.j, static_cast<int32_t>(c % nx) + 1,
                          static_cast<int32_t>((c % nxy) / nx) + 1,
                          static_cast<int32_t>(c / nxy) + 1});
    }
    flag_readers(i, p.j, p.cell);
  }
  for (const int64_t c : s.touched) s.changed[static_cast<size_t>(c)] = 0;
  s.touched.clear();
  s.listed.clear();
}

// The particles are taken in chunks: a chunk proposes on the state the
// chunks before it left, so only the collisions of its own pass can spoil
// its proposals and their list stays short where collisions are many.
constexpr int32_t kProposalChunk = 8192;

void search_proposed(ParticleArrays& a, const BucketGrid& grid, const ParticleScans& scans,
                     const PressureGrid& pressure, double dt_old, double t, int32_t last) {
  static Proposals s;
  static std::vector<CopyCollision> copies;
  static std::vector<uint8_t> work;
  const int64_t cell_count = int64_t{grid.n[0]} * grid.n[1] * grid.n[2];
  const size_t chunk = static_cast<size_t>(std::min(last, kProposalChunk));
  if (s.partner.size() < chunk) {
    s.partner.resize(chunk);
    s.cell.resize(chunk);
    copies.resize(chunk);
    work.resize(chunk);
  }
  if (s.changed.size() < static_cast<size_t>(cell_count))
    s.changed.resize(static_cast<size_t>(cell_count), 0);
  for (int32_t lo = 1; lo <= last; lo += kProposalChunk)
    search_chunk(s, copies, work, a, grid, scans, pressure, dt_old, t, lo,
                 static_cast<int32_t>(std::min<int64_t>(last, int64_t{lo} + kProposalChunk - 1)));
}

}  // namespace

void particle_domain_gas_collisions_(ParticleArrays& a, const BucketGrid& grid,
                                     const ParticleScans& scans, const PressureGrid& pressure,
                                     double dt_old, double t) {
  if (grid.n[0] < 1 || grid.n[1] < 1 || grid.n[2] < 1) return;
  // A soil particle pairs only with SPH particles: without them the soil
  // range has nothing to find.
  const int32_t last = a.kinds.n_sph > 0 ? a.kinds.last_soil() : a.kinds.last_gas();
  if (last >= kParallelParticles && omp_get_max_threads() > 1)
    search_proposed(a, grid, scans, pressure, dt_old, t, last);
  else
    search_in_order(a, grid, scans, pressure, dt_old, t, last);
}

}  // namespace pdomain
