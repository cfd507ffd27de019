// One node's share of the nodal stages of a cycle: the force sum of the force
// sources, the mass sum, the acceleration, the velocity update, the moves of
// the merge levels, petrified nodes, symmetry walls and the work of the step.
// The host loops (src/main/time_integration.cpp) and the device kernels call
// these bodies, so both paths do one arithmetic.
//
// Nodal vectors hold three consecutive doubles per node; k is a 0-based node
// index. List arrays (icon1/icon2, jcon1/jcon2) hold positions and node
// numbers counted from `base`: 1 in the host's arrays, 0 on the device, which
// converts them once at set-up.
#pragma once

#include <cmath>
#include <cstdint>

#include "device/qualifiers.h"

namespace node_update {

// Velocity factor of component c for boundary-condition code `code`: 1
// fixes x, 2 y, 3 z, 4 x and y, 5 y and z, 6 x and z, 7 all; other codes none.
KESTROM_HD inline double bc_factor(int32_t code, int c) {
  switch (code) {
    case 1:
      return c == 0 ? 0.0 : 1.0;
    case 2:
      return c == 1 ? 0.0 : 1.0;
    case 3:
      return c == 2 ? 0.0 : 1.0;
    case 4:
      return c == 2 ? 1.0 : 0.0;
    case 5:
      return c == 0 ? 1.0 : 0.0;
    case 6:
      return c == 1 ? 1.0 : 0.0;
    case 7:
      return 0.0;
    default:
      return 1.0;
  }
}

// Whether a node of symmetry-plane code `code` lies on plane i (0..2): 1, 2,
// 3 one plane each, 4 planes 1 and 2, 5 planes 2 and 3, 6 planes 1 and 3, 7
// all three.
KESTROM_HD inline bool on_symmetry_plane(int32_t code, int i) {
  switch (code) {
    case 1:
      return i == 0;
    case 2:
      return i == 1;
    case 3:
      return i == 2;
    case 4:
      return i != 2;
    case 5:
      return i != 0;
    case 6:
      return i != 1;
    case 7:
      return true;
    default:
      return false;
  }
}

KESTROM_HD inline double length3(double x, double y, double z) {
#if defined(__CUDA_ARCH__)
  return norm3d(x, y, z);
#else
  return std::hypot(x, y, z);
#endif
}

// ---- Acceleration stage ---------------------------------------------------------------------

// The force sources of a step; a null pointer is a source that is off.
struct ForceSources {
  const int32_t* free_flag;   // n: 1 = a free node (detached from every element)
  const double* cforce;       // particle and rebar contact forces
  bool cforce_on_free_nodes;  // cforce reaches free nodes too (particle contact)
  const float* contact;       // contact forces (floats)
  const double* cfd;          // gas forces
  const double* eforce;       // external forces (always present)
  const double* dforce;       // damping forces
  const double* jforce;       // damper forces
  const double* mforce;       // merge-failure forces
};

// Node k's force of the step: a free node (flag 1) loses its own force, then
// the sources are added component by component in this order. The contact
// pass leaves out the nodes that were free when it started, so the only
// contact force a free node can hold is the pass's reaction on a node freed
// by the erosion of this cycle: it is kept, so the pair stays balanced.
KESTROM_HD inline void sum_node_force(int64_t k, const ForceSources& s, double* force) {
  const int32_t free = s.free_flag[k];
  double* f = force + 3 * k;
  const int64_t i = 3 * k;
  double v[3] = {f[0], f[1], f[2]};
  if (free == 1) v[0] = v[1] = v[2] = 0.0;
  if (s.cforce != nullptr && (s.cforce_on_free_nodes || free == 0))
    for (int c = 0; c < 3; ++c) v[c] += s.cforce[i + c];
  if (s.contact != nullptr)
    for (int c = 0; c < 3; ++c) v[c] += static_cast<double>(s.contact[i + c]);
  if (s.cfd != nullptr)
    for (int c = 0; c < 3; ++c) v[c] += s.cfd[i + c];
  for (int c = 0; c < 3; ++c) v[c] += s.eforce[i + c];
  if (s.dforce != nullptr)
    for (int c = 0; c < 3; ++c) v[c] += s.dforce[i + c];
  if (s.jforce != nullptr)
    for (int c = 0; c < 3; ++c) v[c] += s.jforce[i + c];
  if (s.mforce != nullptr)
    for (int c = 0; c < 3; ++c) v[c] += s.mforce[i + c];
  for (int c = 0; c < 3; ++c) f[c] = v[c];
}

// Node k's mass: its own, the added mass, then the added mass of each of the
// `contacts` contact definitions (floats, node-major).
KESTROM_HD inline double sum_node_mass(int64_t k, const double* mass, const double* added,
                                       const float* contact, int64_t contacts) {
  double m = mass[k] + added[k];
  for (int64_t c = 0; c < contacts; ++c) m += static_cast<double>(contact[k * contacts + c]);
  return m;
}

// a = F / m, with the directional added mass (3 per node) in the divisor
// when given, for any mass m.
KESTROM_HD inline void divide_force(int64_t k, const double* force, double m, const double* vecmass,
                                    double* acc) {
  double* a = acc + 3 * k;
  if (vecmass != nullptr)
    for (int c = 0; c < 3; ++c) a[c] = force[3 * k + c] / (vecmass[3 * k + c] + m);
  else
    for (int c = 0; c < 3; ++c) a[c] = force[3 * k + c] / m;
}

// The device's acceleration: a node without positive mass (or a NaN mass)
// gets none. (The host divides for every mass but exactly zero, and a node
// of zero mass keeps its previous acceleration; the device has none to keep.)
KESTROM_HD inline void node_acceleration(int64_t k, const double* force, double m,
                                         const double* vecmass, double* acc) {
  if (!(m > 0.0)) {
    double* a = acc + 3 * k;
    a[0] = a[1] = a[2] = 0.0;
    return;
  }
  divide_force(k, force, m, vecmass, acc);
}

// ---- Velocity update ------------------------------------------------------------------------

// Node k's velocity advanced by a h into v: the non-rigid nodes gain a h,
// every node takes its boundary code's factors, then a positive speed cap
// scales a faster node down to the cap.
KESTROM_HD inline void advance_node(int64_t k, double h, double cap, const double* from,
                                    const double* acc, const int32_t* bc, const int32_t* rigid,
                                    double* v) {
  const int32_t code = bc[k];
  for (int c = 0; c < 3; ++c) {
    v[c] = from[3 * k + c];
    if (rigid[k] == 0) v[c] += acc[3 * k + c] * h;
    v[c] *= bc_factor(code, c);
  }
  if (!(cap > 0.0)) return;
  const double speed = length3(v[0], v[1], v[2]);
  if (speed > cap)
    for (int c = 0; c < 3; ++c) v[c] *= cap / speed;
}

// ---- Moves of the merge levels --------------------------------------------------------------

// The node arrays of the move over one step dt. The augmentation lists: the
// entries icon1[k] .. icon1[k + 1] - 1 of icon2 (nodes) and rcon2 (weights);
// the merge lists: the entries jcon1[2k] .. jcon1[2k + 2] - 1 of jcon2 and of
// scon2 (three weights per entry, the first the velocity weight).
struct Motion {
  double* coord;
  double* velo;
  double* disp;
  const int32_t* bc;
  const int32_t* free_flag;
  const int32_t* rigid;
  const int32_t* icon1;
  const int32_t* icon2;
  const double* rcon2;
  const int32_t* jcon1;
  const int32_t* jcon2;
  const double* scon2;
  double dt;
  int32_t base;  // 1 on the host, 0 on the device
  // When given, a merged node's acceleration follows its masters' too, so
  // that its inertia after the step is the one its motion implies.
  double* acc = nullptr;

  // The displacement of the step, with the boundary code's factors.
  KESTROM_HD void displace(int64_t k) const {
    const int32_t code = bc[k];
    for (int c = 0; c < 3; ++c) disp[3 * k + c] += bc_factor(code, c) * velo[3 * k + c] * dt;
  }
  KESTROM_HD void move(int64_t k) const {
    for (int c = 0; c < 3; ++c) coord[3 * k + c] += velo[3 * k + c] * dt;
  }
  // x += w v(a) dt for each entry (a, w) of k's augmentation list.
  KESTROM_HD void move_by_augmentation(int64_t k) const {
    for (int32_t e = icon1[k] - base; e < icon1[k + 1] - base; ++e) {
      const int64_t a = icon2[e] - base;
      for (int c = 0; c < 3; ++c) coord[3 * k + c] += rcon2[e] * velo[3 * a + c] * dt;
    }
  }
  // A merged node takes velocity and displacement from its masters, then moves.
  KESTROM_HD void follow_masters(int64_t k) const {
    double v[3] = {0, 0, 0}, d[3] = {0, 0, 0};
    for (int32_t e = jcon1[2 * k] - base; e < jcon1[2 * k + 2] - base; ++e) {
      const int64_t m = jcon2[e] - base;
      const double w1 = scon2[3 * e];
      for (int c = 0; c < 3; ++c) {
        v[c] += w1 * velo[3 * m + c];
        d[c] += w1 * disp[3 * m + c];
      }
    }
    for (int c = 0; c < 3; ++c) {
      velo[3 * k + c] = v[c];
      disp[3 * k + c] = d[c];
    }
    if (acc != nullptr) {
      double a[3] = {0, 0, 0};
      for (int32_t e = jcon1[2 * k] - base; e < jcon1[2 * k + 2] - base; ++e)
        for (int c = 0; c < 3; ++c) a[c] += scon2[3 * e] * acc[3 * (jcon2[e] - base) + c];
      for (int c = 0; c < 3; ++c) acc[3 * k + c] = a[c];
    }
    move(k);
  }
  // A node of a level's free list.
  KESTROM_HD void move_listed(int64_t k) const {
    if (rigid[k] != 0 || free_flag[k] != 0)
      move(k);
    else
      move_by_augmentation(k);
  }
  // A node of a level's merged list, by its merge state (< 0 released).
  KESTROM_HD void move_merged(int64_t k, int32_t state) const {
    if (free_flag[k] == 1)
      move(k);
    else if (state < 0)
      move_by_augmentation(k);
    else
      follow_masters(k);
  }
};

// Releases the merge of merged node k (state -1) when one of its masters has
// become free (flag 1); returns whether it did.
KESTROM_HD inline bool release_merge(int64_t k, int32_t* state, const int32_t* free_flag,
                                     const int32_t* jcon1, const int32_t* jcon2, int32_t base) {
  if (state[k] < 0) return false;
  for (int32_t e = jcon1[2 * k] - base; e < jcon1[2 * k + 2] - base; ++e)
    if (free_flag[jcon2[e] - base] == 1) {
      state[k] = -1;
      return true;
    }
  return false;
}

// ---- Walls and work -------------------------------------------------------------------------

// Node k against symmetry plane i (point p, unit normal d), from its start
// position x0: a node that crossed the plane in this step (not a member of
// the plane, not rigid) goes back to its start side by 1 % of its overshoot
// and loses its normal velocity.
KESTROM_HD inline void symmetry_wall(int i, int64_t k, const int32_t* code, const int32_t* rigid,
                                     const double* point, const double* normal, double* coord,
                                     double* velo, const double* x0) {
  if (on_symmetry_plane(code[k], i) || rigid[k] != 0) return;
  const double* p = point + 3 * i;
  const double* d = normal + 3 * i;
  double s0 = 0.0, s1 = 0.0;
  for (int c = 0; c < 3; ++c) {
    s0 += (x0[c] - p[c]) * d[c];
    s1 += (coord[3 * k + c] - p[c]) * d[c];
  }
  if (!(s0 * s1 < 0.0)) return;
  const double vn = velo[3 * k] * d[0] + velo[3 * k + 1] * d[1] + velo[3 * k + 2] * d[2];
  for (int c = 0; c < 3; ++c) {
    coord[3 * k + c] -= 1.01 * s1 * d[c];
    velo[3 * k + c] -= vn * d[c];
  }
}

// Nodes per block of the work sums of a step: each block sums its nodes in
// node order, the block sums are added in block order, so the total does not
// depend on the number of threads.
inline constexpr int64_t kWorkBlockNodes = 1024;

// Node k's mean speed over the step (from its start position x0) and its
// external (sums[0]) and damping (sums[1], when dforce is given) work F.du,
// added component by component to the running sums.
KESTROM_HD inline void node_work(int64_t k, const double* coord, const double* x0,
                                 const double* eforce, const double* dforce, double dt,
                                 double* vabs, double* sums) {
  double dx[3];
  for (int c = 0; c < 3; ++c) dx[c] = coord[3 * k + c] - x0[c];
  vabs[k] = length3(dx[0], dx[1], dx[2]) / dt;
  for (int c = 0; c < 3; ++c) {
    sums[0] += eforce[3 * k + c] * dx[c];
    if (dforce != nullptr) sums[1] += dforce[3 * k + c] * dx[c];
  }
}

// Petrified list entry i: its node (1-based, entry 0 ends the list) takes the
// entry's frozen coordinates.
KESTROM_HD inline void petrify_entry(int64_t i, const int32_t* list, const double* frozen,
                                     double* coord) {
  const int64_t node = list[i];
  if (node == 0) return;
  for (int c = 0; c < 3; ++c) coord[3 * (node - 1) + c] = frozen[3 * i + c];
}

}  // namespace node_update
