// Per-thread work of the particle-to-surface contact kernels, shared by the
// device kernels and the host device. The constant block is passed in.
// Degenerate polygons (zero area or zero-length edges) give non-finite
// barycentric coordinates; every test below is written so that such values
// fail it, and the polygon gives no contact.
#pragma once

#include <math.h>

#include <cstdint>

#include "device/qualifiers.h"
#include "device/runtime.h"
#include "device/vector_ops.h"
#include "gpu/contact_kernel_bodies.h"
#include "gpu/kernel_particles_contact.h"

namespace particles_contact {

using contact::cross3;
using contact::dot3;
using contact::length3;
using contact::xyz;

inline constexpr uint32_t kHashBlock = 256;
inline constexpr uint32_t kCollisionBlock = 128;
inline constexpr uint32_t kBlock = 256;
// Most contact forces one penalty particle keeps. Slot s of particle i lies at s * n + i, so slot
// % n gives the particle back.
inline constexpr int kSlots = 4;
// Node slots reserved per face, whatever its type; key_index_body fills the ones a face does not
// use with a key past the last node.
inline constexpr int kFaceSlots = 16;
// Step of a particle that sets no limit, large enough to lose every minimum against a real
// estimate.
inline constexpr float kNoStep = 1e20f;

// True for air and HE, which are reflected by impulse_body; soil and SPH go through penalty_body.
KESTROM_HD inline bool is_impulse(const ParticleContactParams& P, uint64_t i) {
  return i < P.start.soil;
}
KESTROM_HD inline bool is_sph(const ParticleContactParams& P, uint64_t i) {
  return i >= P.start.sph;
}
// Kind of index i: 0 air, 1 HE, 2 soil, 3 SPH.
KESTROM_HD inline int kind_of(const ParticleContactParams& P, uint64_t i) {
  if (i < P.start.he) return 0;
  if (i < P.start.soil) return 1;
  if (i < P.start.sph) return 2;
  return 3;
}

// Infinity minus itself and NaN minus itself are both NaN, which compares unequal to zero. This
// needs IEEE arithmetic; a build that assumes finite math could fold the test to true.
KESTROM_HD inline bool finite(float v) {
  return v - v == 0.0f;
}

// Cell of a coordinate on one axis, or -1 outside the grid. A centre on the
// upper face of the grid box belongs to the last cell.
KESTROM_HD inline int axis_cell(float x, float lower, float size, uint32_t cells) {
  const float c = floorf((x - lower) / size);
  // The negated comparison also sends a NaN coordinate to -1.
  if (!(c >= 0.0f)) return -1;
  // With lower 0, size 1 and 4 cells, x = 4 gives c = 4 and returns 3. Any larger coordinate is
  // held to the last cell too, so hash_body tests the box first.
  if (!(c < static_cast<float>(cells))) return static_cast<int>(cells) - 1;
  return static_cast<int>(c);
}

// Each polygon gets a single key, that of the cell holding the centre of its sphere. A polygon
// reaching into other cells is found only because collision_body also visits neighbouring cells.
KESTROM_HD inline void hash_body(const ParticleContactParams& P, int64_t t, uint32_t* keys,
                                 uint32_t* indices, const float4* spheres, const int32_t* flags) {
  const float4 c = spheres[t];
  const bool inside = c.x >= P.gridMin.x && c.x <= P.gridMax.x && c.y >= P.gridMin.y &&
                      c.y <= P.gridMax.y && c.z >= P.gridMin.z && c.z <= P.gridMax.z;
  // Key of a polygon left out of the grid. Cell keys end at the cell count minus one, so it sorts
  // behind them: 4 x 3 x 2 cells use 0 to 23, and this key is 25.
  uint32_t key = P.cells.x * P.cells.y * P.cells.z + 1u;
  // Of the two flag bits in the mask 12, the one worth 4 must be set and the one worth 8 clear.
  if (inside && (flags[t] & 12) == 4) {
    const uint32_t x = static_cast<uint32_t>(axis_cell(c.x, P.gridMin.x, P.cellSize.x, P.cells.x));
    const uint32_t y = static_cast<uint32_t>(axis_cell(c.y, P.gridMin.y, P.cellSize.y, P.cells.y));
    const uint32_t z = static_cast<uint32_t>(axis_cell(c.z, P.gridMin.z, P.cellSize.z, P.cells.z));
    // x runs fastest. collision_body builds its cell numbers by the same formula, and the two must
    // stay alike.
    key = (z * P.cells.y + y) * P.cells.x + x;
  }
  keys[t] = key;
  indices[t] = static_cast<uint32_t>(t);
}

// Triangle of polygon j with its unit normal and area.
struct Tri {
  float3 a, b, c, n;
  float area;
};

// Normal and area are read from the packed array, not computed from the corners. With previous
// coordinates the result therefore holds old corners beside the normal and area of normalArea.
KESTROM_HD inline Tri triangle(const int4* polygons, const float4* coord, const float4* normalArea,
                               int32_t j) {
  const int4 q = polygons[j];
  const float4 na = normalArea[j];
  return Tri{xyz(coord[q.x]), xyz(coord[q.y]), xyz(coord[q.z]), float3{na.x, na.y, na.z}, na.w};
}

// Barycentric coordinates of p in the plane of t (l[0], l[1], l[2] of A, B, C).
KESTROM_HD inline void barycentric(const Tri& t, const float3& p, float* l) {
  const float twoA = 2.0f * t.area;
  const float3 pc = p - t.c;
  // The cross product lies in the plane, so any offset of p along the normal drops out and p need
  // not be on the triangle. At p = A the value is 1, on edge BC it is 0, and beyond that edge it
  // is negative.
  l[0] = dot3(pc, cross3(t.n, t.c - t.b)) / twoA;
  l[1] = dot3(pc, cross3(t.n, t.a - t.c)) / twoA;
  // Taken as the remainder so that the three add up to one. A non-finite l[0] or l[1] carries over
  // into it, which is why callers test only the first two.
  l[2] = 1.0f - l[0] - l[1];
}

// Broad phase of particle i over the cells of the current group grid.
KESTROM_HD inline void collision_body(const ParticleContactParams& P, int64_t i,
                                      const BroadPhaseParticles& q, const BroadPhaseArrays& g,
                                      float margin, int32_t width, uint64_t n) {
  if (q.state[i] != 0) {
    q.counts[i] = 0;
    return;
  }
  // The count carries on from earlier calls, so candidates from several group grids collect in one
  // list. It must be zero before the first grid; a list that is already full is left as it is.
  uint32_t count = q.counts[i];
  if (count >= static_cast<uint32_t>(width)) return;
  const float4 x = q.position[i];
  const float3 p = xyz(x);
  const float3 moved = p - xyz(q.previous[i]);
  // Search radius: a fifth of the radius for air and HE, the whole radius otherwise, plus twice
  // the last displacement. With radius 1 and a move of 0.1 that is 0.4 for gas and 1.2 for soil.
  const float s0 = x.w * (is_impulse(P, static_cast<uint64_t>(i)) ? 0.2f : 1.0f) +
                   2.0f * length3(moved);
  const float reach = q.overlap[i] + s0 + margin;
  // The cell is deliberately not clamped here: a particle just outside the grid still reaches the
  // border cells through its neighbour range, and the loops skip cells that do not exist.
  const int cx = static_cast<int>(floorf((p.x - P.gridMin.x) / P.cellSize.x));
  const int cy = static_cast<int>(floorf((p.y - P.gridMin.y) / P.cellSize.y));
  const int cz = static_cast<int>(floorf((p.z - P.gridMin.z) / P.cellSize.z));
  for (int dz = -P.neighbour[2]; dz <= P.neighbour[2]; ++dz) {
    const int z = cz + dz;
    if (z < 0 || z >= static_cast<int>(P.cells.z)) continue;
    for (int dy = -P.neighbour[1]; dy <= P.neighbour[1]; ++dy) {
      const int y = cy + dy;
      if (y < 0 || y >= static_cast<int>(P.cells.y)) continue;
      for (int dx = -P.neighbour[0]; dx <= P.neighbour[0]; ++dx) {
        const int xc = cx + dx;
        if (xc < 0 || xc >= static_cast<int>(P.cells.x)) continue;
        const uint32_t cell = (static_cast<uint32_t>(z) * P.cells.y + static_cast<uint32_t>(y)) *
                                  P.cells.x +
                              static_cast<uint32_t>(xc);
        for (uint32_t k = g.cellStart[cell]; k < g.cellEnd[cell]; ++k) {
          const int32_t j = static_cast<int32_t>(g.sortedPolygons[k]);
          const float4 sphere = g.spheres[j];
          // Cheap rejection by the bounding sphere before the triangle is loaded, with one percent
          // of slack on its radius.
          if (!(length3(p - xyz(sphere)) < 1.01f * sphere.w + s0)) continue;
          const Tri t = triangle(g.polygons, g.coord, g.normalArea, j);
          float l[3];
          barycentric(t, p, l);
          if (!finite(l[0]) || !finite(l[1])) continue;
          const float h = dot3(t.n, p - t.c);
          // Bulge shape over the triangle: 0 at the corners, 1 at the edge midpoints and 4/3 at
          // the centroid. Scaled by the two curvature values it widens the flat polygon on either
          // side of its plane.
          const float bubble = 4.0f * (l[0] * l[1] + l[1] * l[2] + l[2] * l[0]);
          const float2 crv = g.curvature[j];
          float gn = h - crv.x * bubble;
          // Behind the plane a further 3 * s0 is tolerated, so a particle that has already gone
          // through is still found. Without curvature and with s0 = 0.2, h = -0.5 gives gn = 0,
          // while h = 0.5 gives 0.5.
          gn = contact::max_of(gn, -h - (crv.y * bubble + 3.0f * s0));
          gn = contact::max_of(gn, 0.0f);
          const float3 corner[3] = {t.a, t.b, t.c};
          float gt = 0.0f;
          for (int m = 0; m < 3; ++m) {
            // Past corner m the distance to that corner counts. A negative coordinate m means p
            // lies beyond the opposite edge, by -l[m] times the triangle's height over that edge.
            if (l[m] > 1.0f) gt = contact::max_of(gt, length3(p - corner[m]));
            if (l[m] < 0.0f) {
              const float edge = length3(corner[(m + 2) % 3] - corner[(m + 1) % 3]);
              gt = contact::max_of(gt, -l[m] * (2.0f * t.area / edge));
            }
          }
          float d = sqrtf(gt * gt + gn * gn);
          if (3.0f * x.w > 0.0f) d = contact::max_of(0.0f, d - 3.0f * x.w);
          if (!(d <= reach)) continue;
          // Candidates are stored rank by rank: with n = 1000 the second candidate of particle 7
          // is at 1007. The fine search reads the same layout.
          q.candidates[static_cast<uint64_t>(count) * n + static_cast<uint64_t>(i)] = j;
          ++count;
          if (count >= static_cast<uint32_t>(width)) {
            q.counts[i] = count;
            return;
          }
        }
      }
    }
  }
  q.counts[i] = count;
}

// Elastic reflection of gas particle i off the polygon it crossed last.
KESTROM_HD inline void impulse_body(const ParticleContactParams& P, int64_t i,
                                    const FineSearchParticlesArrays& a,
                                    const FineSearchPolygonsArrays& g, uint64_t n) {
  const uint32_t count = a.counts[i];
  if (count == 0 || a.state[i] != 0) {
    a.timeStep[i] = kNoStep;
    return;
  }
  const float4 x = a.position[i];
  const float4 vm = a.velocity[i];
  const float3 p = xyz(x), v = xyz(vm);
  const float dt = P.dt;
  float best = -1.0f;
  int32_t face = -1;
  float3 normal{0.0f, 0.0f, 0.0f}, s{0.0f, 0.0f, 0.0f}, sPrev{0.0f, 0.0f, 0.0f};
  for (uint32_t k = 0; k < count; ++k) {
    const int32_t j = a.candidates[static_cast<uint64_t>(k) * n + static_cast<uint64_t>(i)];
    if (j < 0) continue;
    const Tri t = triangle(g.polygons, g.coord, g.normalArea, j);
    // Same polygon at the start of the step; the current normal is used with it.
    const Tri t0 = triangle(g.polygons, g.previousCoord, g.normalArea, j);
    float l[3];
    barycentric(t, p, l);
    // The same barycentric point on the current and the previous triangle; their difference over
    // dt is the velocity of the surface at the contact.
    const float3 sj = l[0] * t.a + l[1] * t.b + l[2] * t.c;
    const float3 s0j = l[0] * t0.a + l[1] * t0.b + l[2] * t0.c;
    // Positive once the particle is behind the plane, seen against the normal.
    const float depth = dot3(t.n, t.a - p);
    // Speed at which surface and particle approach along the normal, positive when the particle
    // moves against the normal relative to the surface.
    const float closing = dot3(t.n, sj - s0j) / dt - dot3(t.n, v);
    if (!(depth >= 0.0f) || !(closing > 0.0f)) continue;
    // Time since the plane was crossed: a depth of 0.002 at a closing speed of 20 gives 0.0001.
    const float since = depth / closing;
    float lc[3];
    // The particle is traced back to the crossing, and that point must lie in the triangle to
    // within one percent, so hits on a shared edge are not lost between neighbours. Crossings two
    // or more steps old are dropped, and the largest time wins, that is the crossing furthest
    // back; equal times keep the earlier candidate.
    barycentric(t, p - since * v, lc);
    if (lc[0] >= -0.01f && lc[1] >= -0.01f && lc[2] >= -0.01f && since < 2.0f * dt &&
        since > best) {
      best = since;
      face = g.polygonFace[j];
      normal = t.n;
      s = sj;
      sPrev = s0j;
    }
  }
  // A particle lying exactly on the plane has best = 0 and is not reflected. Without a reflection,
  // velocity, position, slot and flag keep what the caller put there.
  if (face >= 0 && best > 0.0f) {
    // Normal velocity relative to the moving surface; turning it round needs a change of -2u. With
    // v at -20 and the surface at 5 along the normal, u = -25, the change is 50 and the particle
    // leaves at 30, again 25 relative to the surface.
    const float u = dot3(v, normal) - dot3(normal, s - sPrev) / dt;
    const float change = -2.0f * u;
    const float3 vn = v + change * normal;
    a.velocity[i] = float4{vn.x, vn.y, vn.z, vm.w};
    // The particle is set onto the surface, so the next step does not start from behind it.
    a.position[i] = float4{s.x, s.y, s.z, x.w};
    a.slotKey[i] = static_cast<uint32_t>(face);
    // Constant force that gives the same momentum change over one step. It acts on the particle;
    // the nodes receive its opposite in sum_force_body.
    const float3 f = (vm.w * change / dt) * normal;
    a.slotForce[i] = float4{f.x, f.y, f.z, 0.0f};
    a.reflected[i] = 1;
  }
  a.timeStep[i] = kNoStep;
}

// Surface mass of the face of polygon j (penalty contact).
KESTROM_HD inline float surface_mass(const FineSearchPolygonsArrays& g, int32_t j, float rc,
                                     float area) {
  const int32_t* nodes = g.faceNodes + g.polygonNodeStart[j];
  // Node numbers count from 1 here, while the stored face type counts from 0 and is raised by one
  // for the switch.
  const auto m = [&](int k) { return static_cast<float>(g.nodeMass[nodes[k - 1]]); };
  // Part of the polygon covered by the contact disc, at most all of it: radius 0.1 on an area of
  // 0.0628 gives about 0.5.
  const float share = contact::min_of(1.0f, 3.14159265f * rc * rc / area);
  switch (g.polygonFaceType[j] + 1) {
    case 1:
      return m(1) * share;
    case 2:
      return 0.25f * (m(1) + m(2) + m(3) + m(4));
    case 3:
      return (m(4) + m(5) + m(6)) / 3.0f;
    case 4:
      return 36.0f * m(9) * share;
    case 5:
      // Codes 2, 3 and 5 average the nodal masses with the weights of node_weight, which add up to
      // one: 3/30 + 6 * 0.075 + 0.45.
      return (m(1) + m(2) + m(3)) / 30.0f +
             0.075f * (m(4) + m(5) + m(6) + m(7) + m(8) + m(9)) + 0.45f * m(10);
    case 6:
      return 36.0f * m(16) * share;
    default:
      return 0.0f;
  }
}

// The face type is a template argument of the shape functions, so surface_point turns the run-time
// code into one of six instances.
template <int32_t kType>
KESTROM_HD inline void face_point_of(float xi, float eta, const int32_t* nodes, const float4* coord,
                                     float3& x, float3& dXi, float3& dEta) {
  contact::face_point<kType>(xi, eta, nodes, coord, x, dXi, dEta);
}

// Surface point and tangents of a face of type code `type` (1 ... 6); false
// for any other code.
KESTROM_HD inline bool surface_point(int32_t type, float xi, float eta, const int32_t* nodes,
                                     const float4* coord, float3& x, float3& dXi, float3& dEta) {
  switch (type) {
    case 1:
      face_point_of<1>(xi, eta, nodes, coord, x, dXi, dEta);
      return true;
    case 2:
      face_point_of<2>(xi, eta, nodes, coord, x, dXi, dEta);
      return true;
    case 3:
      face_point_of<3>(xi, eta, nodes, coord, x, dXi, dEta);
      return true;
    case 4:
      face_point_of<4>(xi, eta, nodes, coord, x, dXi, dEta);
      return true;
    case 5:
      face_point_of<5>(xi, eta, nodes, coord, x, dXi, dEta);
      return true;
    case 6:
      face_point_of<6>(xi, eta, nodes, coord, x, dXi, dEta);
      return true;
    default:
      // The outputs are left untouched, so the caller must look at the result before using them.
      return false;
  }
}

// Penalty contact of soil or SPH particle i (i >= the impulse count).
KESTROM_HD inline void penalty_body(const ParticleContactParams& P, int64_t i, uint64_t impulse,
                                    const FineSearchParticlesArrays& a,
                                    const FineSearchPolygonsArrays& g, float modulus, uint64_t n) {
  const uint32_t count = a.counts[i];
  if (count == 0 || a.state[i] != 0) {
    // Only the time step is written on this path; stored overlap, radius and force keep their
    // values.
    a.timeStep[i] = kNoStep;
    return;
  }
  // The radius array starts at the first penalty particle, the other particle arrays at the first
  // of all. A smaller i would wrap round in this unsigned difference.
  const uint64_t local = static_cast<uint64_t>(i) - impulse;
  const bool sph = is_sph(P, static_cast<uint64_t>(i));
  const float4 x = a.position[i];
  const float4 vm = a.velocity[i];
  const float3 p = xyz(x), v = xyz(vm);
  const float mass = vm.w;
  const float dt = P.dt;
  const float r = sph ? 0.5f * x.w : x.w;
  const float stored = a.overlap[i];
  // A stored overlap of exactly zero marks a particle without contact so far. It starts from its
  // full radius and an extrapolated old position; otherwise the reduced radius of the last call is
  // taken up again.
  const bool fresh = stored == 0.0f;
  float rc = fresh ? r : a.radius[local];
  const float3 reference = fresh ? p - dt * v : xyz(a.previous[i]);
  const float moved = length3(p - reference);
  // The tiny positive start keeps an existing contact from reading as fresh next time, even when
  // no polygon is touched now; its reduced radius would otherwise be reset.
  float largest = stored > 0.0f ? 1e-20f : 0.0f;
  float step = kNoStep;
  float4 total = a.force[i];
  float3 kept[kSlots];
  int used = 0;
  const float stiffness = 0.25f * modulus * r * r;
  // Candidates are handled in list order, and both the shrinking radius and the four slots carry
  // over from one to the next, so a different order can give different forces.
  for (uint32_t k = 0; k < count && used < kSlots; ++k) {
    const int32_t j = a.candidates[static_cast<uint64_t>(k) * n + static_cast<uint64_t>(i)];
    if (j < 0) continue;
    const Tri t = triangle(g.polygons, g.coord, g.normalArea, j);
    const int4 q = g.polygons[j];
    const float3 c0[3] = {xyz(g.previousCoord[q.x]), xyz(g.previousCoord[q.y]),
                          xyz(g.previousCoord[q.z])};
    const float3 corner[3] = {t.a, t.b, t.c};
    float l[3];
    barycentric(t, p, l);
    if (!finite(l[0]) || !finite(l[1])) continue;
    if (l[0] < 0.0f || l[1] < 0.0f || l[2] < 0.0f) {
      // Moves the start point back to the triangle: (1.2, -0.2, 0) becomes (1.2, 0, 0) and then
      // (1, 0, 0).
      for (float& e : l) e = contact::max_of(e, 0.0f);
      const float sum = l[0] + l[1] + l[2];
      if (sum != 0.0f)
        for (float& e : l) e /= sum;
    }
    // Kept for the surface velocity below, since the projection passes change l.
    const float lc[3] = {l[0], l[1], l[2]};
    float cornerMove = 0.0f;
    for (int m = 0; m < 3; ++m) cornerMove = contact::max_of(cornerMove, length3(corner[m] - c0[m]));
    const float allowance = contact::max_of(moved, length3(v) * dt) + cornerMove;
    // Largest overlap taken as plausible after this step's motion. With r = 1, a particle move of
    // 0.1, a corner move of 0.05 and a stored overlap of 0.02 it is 0.4 + 0.165 + 0.02 = 0.585,
    // and the radius starts to shrink above 0.235.
    const float reach = 0.4f * r + 1.1f * allowance + stored;
    const float limit = fresh ? reach + rc : reach;
    const float shrinkAbove = reach - 0.35f * r;
    // In-plane edge normals (towards the opposite corner) and heights.
    float3 e[3];
    float hgt[3];
    for (int m = 0; m < 3; ++m) {
      const float3 edge = corner[(m + 2) % 3] - corner[(m + 1) % 3];
      const float len = length3(edge);
      e[m] = (1.0f / len) * cross3(t.n, edge);
      hgt[m] = 2.0f * t.area / len;
    }
    // Each polygon has three entries, the parametric coordinates of its corners in the face, so l
    // can be carried over to xi and eta.
    const float2* pc = g.parloc + 3 * static_cast<int64_t>(j);
    const int32_t type = g.polygonFaceType[j] + 1;
    const int32_t* nodes = g.faceNodes + g.polygonNodeStart[j];
    float xi = l[0] * pc[0].x + l[1] * pc[1].x + l[2] * pc[2].x;
    float eta = l[0] * pc[0].y + l[1] * pc[1].y + l[2] * pc[2].y;
    float3 xs{0.0f, 0.0f, 0.0f}, tx, ty, ns = t.n;
    float d = 0.0f;
    bool known = true;
    // Two damped passes move the parametric point towards the foot of the perpendicular from p
    // onto the curved face.
    for (int pass = 0; pass < 2 && known; ++pass) {
      known = surface_point(type, xi, eta, nodes, g.coord, xs, tx, ty);
      if (!known) break;
      ns = cross3(tx, ty);
      ns = (1.0f / length3(ns)) * ns;
      // The tangents may give either orientation; the polygon's normal decides.
      if (dot3(ns, t.n) < 0.0f) ns = -1.0f * ns;
      const float3 rel = xs - p;
      d = dot3(rel, ns);
      const float3 o = rel - d * ns;
      // o is the sideways miss of the surface point, and dividing by the height turns it into a
      // coordinate error, of which half is removed. On a flat face a particle at l[0] = -0.2,
      // clamped to 0, goes to -0.1 and then -0.15, so it can leave the triangle again.
      l[0] -= 0.5f * dot3(o, e[0]) / hgt[0];
      l[1] -= 0.5f * dot3(o, e[1]) / hgt[1];
      l[2] = 1.0f - l[0] - l[1];
      xi = l[0] * pc[0].x + l[1] * pc[1].x + l[2] * pc[2].x;
      eta = l[0] * pc[0].y + l[1] * pc[1].y + l[2] * pc[2].y;
    }
    if (!known) continue;
    const bool quad = type == 2 || type == 4 || type == 6;
    // Tested against the whole face, not the polygon, so crossing a seam between polygons of one
    // face does not count as outside.
    const bool outside = quad ? (fabsf(xi) > 1.0f || fabsf(eta) > 1.0f)
                              : (xi + eta > 1.0f || contact::min_of(xi, eta) < 0.0f);
    if (outside) {
      float gap = -hgt[0] * l[0];
      gap = contact::max_of(gap, -hgt[1] * l[1]);
      gap = contact::max_of(gap, -hgt[2] * l[2]);
      // Beyond the face the particle still touches if its sphere reaches over the border, judged
      // by sideways gap and normal distance together.
      if (rc < sqrtf(gap * gap + d * d)) continue;
    }
    float3 tx2, ty2;
    // The surface point is refreshed for the last correction; the normal stays that of the second
    // pass.
    surface_point(type, xi, eta, nodes, g.coord, xs, tx2, ty2);
    // Overlap of the sphere with the surface: radius 1 at a distance of 0.8 in front gives 0.2.
    float depth = contact::max_of(0.0f, rc + dot3(xs - p, ns));
    if (!(depth > 0.0f) || depth > limit) continue;
    if (fresh) {
      // A new contact takes nearly all of its overlap out of the radius, so it begins almost
      // without force: radius 1 and depth 0.2 become 0.8002 and 0.0002. The second bound keeps the
      // radius from going negative.
      const float cut = contact::min_of(0.999f * depth, (sph ? 1.0f : 0.9f) * rc);
      rc -= cut;
      depth -= cut;
    } else if (depth > shrinkAbove) {
      const float cut = contact::min_of(depth - shrinkAbove, 0.9f * rc);
      rc -= cut;
      depth -= cut;
    }
    if (depth >= limit) continue;
    largest = contact::max_of(largest, depth);
    float3 vs{0.0f, 0.0f, 0.0f};
    // Velocity of the surface at the start point, from the corner displacements of this step.
    for (int m = 0; m < 3; ++m) vs += (lc[m] / dt) * (corner[m] - c0[m]);
    // Positive when the particle moves away along the normal, the opposite sign to impulse_body.
    // The damping term therefore adds force on approach and takes it away on separation.
    const float closing = dot3(ns, v - vs);
    const float3 f = (stiffness * depth - 0.5f * closing * sqrtf(mass * stiffness)) * ns;
    const float fl = length3(f);
    bool parallel = false;
    for (int s = 0; s < used; ++s) {
      const float kl = length3(kept[s]);
      // Forces within about 26 degrees of each other (cosine above 0.9) count as one contact,
      // since neighbouring polygons of a smooth surface would otherwise push twice. Only the
      // larger stays: 12 along a kept 10 adds 2 to the total and takes over the slot.
      if (!(dot3(f, kept[s]) > 0.9f * fl * kl)) continue;
      parallel = true;
      if (fl > kl) {
        const float3 diff = f - kept[s];
        total = float4{total.x + diff.x, total.y + diff.y, total.z + diff.z, total.w};
        kept[s] = f;
        const uint64_t at = static_cast<uint64_t>(s) * n + static_cast<uint64_t>(i);
        a.slotForce[at] = float4{f.x, f.y, f.z, 0.0f};
        a.slotKey[at] = static_cast<uint32_t>(g.polygonFace[j]);
        break;
      }
    }
    if (parallel) continue;
    total = float4{total.x + f.x, total.y + f.y, total.z + f.z, total.w};
    kept[used] = f;
    const uint64_t at = static_cast<uint64_t>(used) * n + static_cast<uint64_t>(i);
    a.slotForce[at] = float4{f.x, f.y, f.z, 0.0f};
    a.slotKey[at] = static_cast<uint32_t>(g.polygonFace[j]);
    ++used;
    // The lighter of particle and surface governs the stable step. A zero or NaN estimate fails
    // the test below and sets no limit.
    const float effective = contact::min_of(mass, surface_mass(g, j, rc, t.area));
    const float estimate = 0.5f * sqrtf(effective / (modulus * 3.14159265f * rc * rc));
    if (estimate > 0.0f) step = contact::min_of(step, estimate);
  }
  a.radius[local] = rc;
  a.timeStep[i] = step;
  a.overlap[i] = largest;
  a.force[i] = total;
}

// Nodal weight of local node k (0-based) of a face of type code `type`.
KESTROM_HD inline float node_weight(int32_t type, int k) {
  // The weights of each type add up to one, for example 4/64 + 8 * 3/64 + 4 * 9/64 for code 6, so
  // spreading a face force over its nodes keeps its total.
  switch (type) {
    case 1:
      return 1.0f / 3.0f;
    case 2:
      return 0.25f;
    case 3:
      return k < 3 ? 0.0f : 1.0f / 3.0f;
    case 4:
      return k < 4 ? 1.0f / 36.0f : (k < 8 ? 1.0f / 9.0f : 4.0f / 9.0f);
    case 5:
      return k < 3 ? 1.0f / 30.0f : (k < 9 ? 0.075f : 0.45f);
    case 6:
      return k < 4 ? 1.0f / 64.0f : (k < 12 ? 3.0f / 64.0f : 9.0f / 64.0f);
    default:
      return 0.0f;
  }
}

// Nodes of a face type (1-6), as the contact cycle counts them.
KESTROM_HD inline int32_t face_node_count(int32_t type) {
  return csup_face_node_count_(type);
}

// Collects the contact forces whose slots were sorted under face f and spreads their sum over the
// face's nodes. The sorted range must match the slot layout of the particle bodies.
KESTROM_HD inline void face_force_body(const ParticleContactParams& P, int64_t f,
                                       const FaceForceArrays& a, int32_t numFaces, uint64_t n) {
  const uint32_t begin = a.faceStart[f], end = a.faceEnd[f];
  // A face without contacts writes nothing, so its output entries keep their earlier values.
  if (begin >= end) return;
  float3 total{0.0f, 0.0f, 0.0f};
  float3 momentum[4] = {};
  bool touched[4] = {false, false, false, false};
  float largest = 0.0f;
  for (uint32_t s = begin; s < end; ++s) {
    const uint32_t slot = a.sortedSlotIndex[s];
    // With n = 1000, slot 2007 is the third force of particle 7.
    const uint64_t i = slot % n;
    const int kind = kind_of(P, i);
    const float3 fs = xyz(a.slotForce[slot]);
    total += fs;
    // Momentum handed to the surface, hence the minus sign, kept apart by particle kind.
    momentum[kind] -= P.dt * fs;
    touched[kind] = true;
    largest = contact::max_of(largest, a.overlap[i]);
  }
  const int32_t type = static_cast<int32_t>(a.faceType[f]) + 1;
  const int32_t nodes = face_node_count(type);
  for (int k = 0; k < nodes; ++k) {
    const float w = node_weight(type, k);
    // Slot k of face f has the same number here as in key_index_body; the map gives the place
    // where its force is stored.
    const uint32_t at = a.slotMap[static_cast<int64_t>(k) * numFaces + f];
    a.nodeSlotForce[at] = float4{w * total.x, w * total.y, w * total.z, 0.0f};
  }
  const uint32_t out = a.facePosition[f];
  for (int k = 0; k < 4; ++k)
    if (touched[k] && a.momentum[k] != nullptr)
      a.momentum[k][out] = float4{momentum[k].x, momentum[k].y, momentum[k].z, 0.0f};
  if (a.faceOverlap != nullptr) a.faceOverlap[out] = largest;
}

// The node's reaction: minus the sum, in double precision, of its slots.
KESTROM_HD inline void sum_force_body(int64_t node, double* force, const uint32_t* start,
                                      const uint32_t* end, const float4* slots) {
  double s[3] = {0.0, 0.0, 0.0};
  // An empty range leaves the node's force as it was.
  for (uint32_t k = start[node]; k < end[node]; ++k) {
    s[0] += static_cast<double>(slots[k].x);
    s[1] += static_cast<double>(slots[k].y);
    s[2] += static_cast<double>(slots[k].z);
  }
  for (int c = 0; c < 3; ++c) force[3 * node + c] -= s[c];
}

// Lists every face slot under its node number, so that sorting by key brings the slots of one node
// together. Both arrays need 16 * numFaces entries.
KESTROM_HD inline void key_index_body(int64_t f, const int32_t* faceNodes,
                                      const int32_t* faceNodeStart, const int32_t* faceType,
                                      uint32_t* keys, uint32_t* indices, int32_t numFaces,
                                      int32_t numNodes) {
  const int32_t count = face_node_count(faceType[f] + 1);
  for (int k = 0; k < kFaceSlots; ++k) {
    const int64_t at = static_cast<int64_t>(k) * numFaces + f;
    // Unused slots get numNodes, one more than the last node index, and sort behind all real ones.
    // A face of 4 nodes fills slots 0 to 3 and pads 4 to 15.
    keys[at] = k < count ? static_cast<uint32_t>(faceNodes[faceNodeStart[f] + k])
                         : static_cast<uint32_t>(numNodes);
    indices[at] = static_cast<uint32_t>(at);
  }
}

// The sorted keys are face numbers from 0, so numFaces is the first value that names no face.
KESTROM_HD inline void face_range_body(int64_t s, uint64_t n, const uint32_t* keys,
                                       int32_t numFaces, uint32_t* start, uint32_t* end) {
  contact::start_end_body(s, static_cast<int64_t>(n), keys, static_cast<uint32_t>(numFaces), start,
                          end);
}

}  // namespace particles_contact
