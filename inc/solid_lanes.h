// The hexl element bodies of solid_kernels.h run across the element's eight
// integration points at once (host only, one lane per point): the same
// per-point routines, instantiated on lanes::Group (two vector registers of
// points worked on together) instead of double, so every point gets bitwise
// the values of jacobian_element, strain_element and force_element (which
// the device calls). A stretch decomposed from scratch (one that changed much
// in the cycle), which is not uniform across the points, is done point by point.
#pragma once

#include "lanes.h"
#include "solid_kernels.h"

namespace solid_kernels {

// The derivative table of hexl rearranged for lanes of width W, each entry
// over all eight lanes (8 / W registers): by_point[k][s] holds dN_k/dxi_s
// over the points.
template <int W>
struct HexlLaneTables {
  using Values = lanes::Group<W, 8 / W>;
  Values by_point[8][3];
};

template <int W>
inline void hexl_lane_tables(const double* dn, HexlLaneTables<W>& t) {
  for (int k = 0; k < 8; ++k)
    for (int s = 0; s < 3; ++s) t.by_point[k][s] = lanes::gather_group<W, 8 / W>(dn, 3, 24 * k + s);
}

// Registers worked on together: two of four lanes overlap the division and
// square-root chains of their points; with two lanes (16 registers of two,
// two-operand instructions) every value beyond one register's spills.
template <int W>
inline constexpr int kHexlRegisters = W == 4 ? 2 : 1;

// hexl's point coordinates over the lanes: c[s][q] = hexl_point_coordinate(q, s).
struct HexlPointLanes {
  alignas(32) double c[3][8];
};
inline constexpr HexlPointLanes kHexlPointLanes = [] {
  HexlPointLanes t{};
  for (int s = 0; s < 3; ++s)
    for (int q = 0; q < 8; ++q) t.c[s][q] = hexl_point_coordinate(q, s);
  return t;
}();

// hexl_corner_combinations of the node coordinates x; four lanes carry a
// corner's three coordinates together (the fourth lane's value is not used).
// Each corner is read as its pair (x, y) and its z, the two stores in which the
// caller's gather wrote it, so that the loads take their values from the
// pending stores (a load spanning several stores waits until they reach the
// cache).
template <int W>
KESTROM_INLINE inline void hexl_corner_combinations_lanes(const double* x, double* b) {
  if constexpr (W == 4) {
    lanes::Lanes<4> c[8], a[7];
    KESTROM_UNROLL
    for (int k = 0; k < 8; ++k) {
      lanes::detail::Half xy, zz;
      std::memcpy(&xy, x + 3 * k, sizeof xy);
      zz = lanes::detail::Half{x[3 * k + 2], x[3 * k + 2]};
      c[k] = lanes::Lanes<4>(__builtin_shufflevector(xy, zz, 0, 1, 2, 3));
    }
    hexl_corner_butterfly(c, a);
    KESTROM_UNROLL
    for (int i = 0; i < 7; ++i) lanes::store(a[i], b + 4 * i);
  } else {
    hexl_corner_combinations(x, b);
  }
}

// The Jacobians J of the points first .. first + W R - 1 from the element's
// corner combinations b (hexl_corner_combinations), register by register.
template <int W, int R>
KESTROM_INLINE inline void hexl_point_jacobians(const double* b, int first, lanes::Group<W, R>* j) {
  KESTROM_UNROLL
  for (int c = 0; c < R; ++c) {
    const int q = first + W * c;
    lanes::Lanes<W> sum[9];
    hexl_jacobian_from(b, lanes::load<W>(kHexlPointLanes.c[0] + q),
                       lanes::load<W>(kHexlPointLanes.c[1] + q),
                       lanes::load<W>(kHexlPointLanes.c[2] + q), sum);
    KESTROM_UNROLL
    for (int i = 0; i < 9; ++i) j[i].r[c] = sum[i];
  }
}

// The inverse Jacobians of all eight points from the node coordinates x, as
// hexl_jacobian_points stores them (zero at a point whose determinant is not
// positive): the same sums and inverse lane by lane, so bitwise the same.
template <int W>
KESTROM_INLINE inline void hexl_inverse_jacobians(const double* x, const HexlLaneTables<W>&,
                                                  lanes::Group<W, 8 / W>* a) {
  using G = lanes::Group<W, 8 / W>;
  G j[9], inv[9], det;
  alignas(32) double b[28];
  hexl_corner_combinations_lanes<W>(x, b);
  hexl_point_jacobians<W, 8 / W>(b, 0, j);
  inv_3x3_(j, inv, det);
  const lanes::GroupMask<W, 8 / W> valid = det > G(0.0);
  // (Every point valid, as nearly always: the selection keeps the inverses.)
  const bool every = lanes::all(valid);
  KESTROM_UNROLL
  for (int i = 0; i < 9; ++i) a[i] = every ? inv[i] : lane_select(valid, inv[i], G(0.0));
}

// jacobian_element<kHexl> for the points first .. first + W R - 1, given the
// element's corner combinations b; the reference inverses are read from
// e.dxi_dy, or taken from `formed` (all eight points in lanes) where given.
template <int W, int R>
KESTROM_INLINE inline bool hexl_jacobian_points(const JacobianElement& e, const double* b,
                                                int first,
                                                const lanes::Group<W, 8 / W>* formed) {
  using G = lanes::Group<W, R>;
  G j[9];
  hexl_point_jacobians<W, R>(b, first, j);
  G inv[9], det;
  inv_3x3_(j, inv, det);
  const lanes::GroupMask<W, R> valid = det > G(0.0);
  // Where every point is valid (as nearly always) the selections below keep
  // the computed values and are left out.
  const bool every = lanes::all(valid);
  if (every) {
    lanes::store_group(det, e.volume + first);
    lanes::store_records<W, R, 9>(inv, e.dxi_dx + 9 * first);
  } else {
    // The reference volumes and the current ones may be one array (the
    // set-up call), and so may the reference and current inverses: every
    // point reads and writes in the order of the element body.
    const G reference = lanes::load_group<W, R>(e.inivol + first);
    lanes::store_group(lane_select(valid, det, 1.0e-12 * reference), e.volume + first);
    G out[9];
    KESTROM_UNROLL
    for (int i = 0; i < 9; ++i) out[i] = lane_select(valid, inv[i], G(0.0));
    lanes::store_records<W, R, 9>(out, e.dxi_dx + 9 * first);
  }
  G d[9], f[9];
  if (formed != nullptr) {
    KESTROM_UNROLL
    for (int i = 0; i < 9; ++i) {
      KESTROM_UNROLL
      for (int c = 0; c < R; ++c) d[i].r[c] = formed[i].r[first / W + c];
    }
  } else {
    lanes::load_records<W, R, 9>(e.dxi_dy + 9 * first, d);
  }
  if (e.f0 != nullptr) {
    G f0[9], jd[9];
    lanes::load_records<W, R, 9>(e.f0 + 9 * first, f0);
    mat_mul(j, d, jd);
    mat_mul(jd, f0, f);
    if (!every) {
      KESTROM_UNROLL
      for (int i = 0; i < 9; ++i) f[i] = lane_select(valid, f[i], f0[i]);
    }
  } else {
    mat_mul(j, d, f);
    if (!every) {
      KESTROM_UNROLL
      for (int i = 0; i < 9; ++i) f[i] = lane_select(valid, f[i], G(i % 4 == 0 ? 1.0 : 0.0));
    }
  }
  lanes::store_records<W, R, 9>(f, e.fmat + 9 * first);
  return every;
}

// jacobian_element<kHexl> across the points. With reference node
// coordinates x0 the reference inverses are formed from them
// (hexl_inverse_jacobians, bitwise what the set-up call stores) and used in
// the registers instead of read from e.dxi_dy.
template <int W>
KESTROM_INLINE inline JacobianOutcome hexl_jacobian_lanes(const JacobianElement& e,
                                                          const HexlLaneTables<W>& t,
                                                          const double* x0 = nullptr) {
  constexpr int step = W * kHexlRegisters<W>;
  lanes::Group<W, 8 / W> reference[9];
  if (x0 != nullptr) hexl_inverse_jacobians<W>(x0, t, reference);
  alignas(32) double b[28];
  hexl_corner_combinations_lanes<W>(e.x, b);
  bool valid = true;
  for (int first = 0; first < 8; first += step)
    valid = hexl_jacobian_points<W, kHexlRegisters<W>>(e, b, first,
                                                       x0 != nullptr ? reference : nullptr) &&
            valid;
  JacobianOutcome outcome;
  outcome.erode = !valid;
  return outcome;
}

// accumulate_strain<kHexl>'s work at point q, given the element's
// logarithmic volume strain.
KESTROM_INLINE inline void hexl_point_strain(const StrainElement& e, int q, double ev) {
  double* eps = e.strain + 6 * q;
  double* d = e.deps + 6 * q;
  const double before[3] = {eps[0], eps[1], eps[2]};
  for (int i = 0; i < 6; ++i) eps[i] += d[i];
  const double delta = (ev - (eps[0] + eps[1] + eps[2])) / 3.0;
  for (int i = 0; i < 3; ++i) {
    eps[i] += delta;
    d[i] = eps[i] - before[i];
  }
}

// strain_element<kHexl> for the points first .. first + W R - 1, given the
// element's logarithmic volume strain: the registers together, so that their
// division chains overlap. The increments are added to the strains in the
// registers unless a point's stretch is decomposed from scratch
// (polar_decomposition_from_ of a point whose stretch changed much).
template <int W, int R>
KESTROM_INLINE inline void hexl_strain_points(const StrainElement& e, int first, double ev) {
  using G = lanes::Group<W, R>;
  using M = lanes::GroupMask<W, R>;
  const double* fmat = e.fmat + 9 * first;
  double* rmat = e.rmat + 9 * first;
  double* umat = e.umat + 6 * first;
  double* strain = e.strain + 6 * first;
  double* deps = e.deps + 6 * first;
  G f[9], g[6], u0[6], p0[6], u[6], u_inv[6], r[9], d[6];
  lanes::load_records<W, R, 9>(fmat, f);
  lanes::load_records<W, R, 6>(umat, u0);
  const G det0 = numerics_detail::symmetric_inverse(u0, p0);
  numerics_detail::green_strain_twice(f, g);
  const G start = u0[kXX] + u0[kYY] + u0[kZZ];
  // A collapsed previous stretch has its inverse from stretch_inverse_, point
  // by point, as in point_strain_increment.
  const M fast =
      numerics_detail::stretch_near<G, M>(g, start, u, u_inv) & M(det0 > G(kMinStretchDeterminant));
  numerics_detail::polar_rotation(f, u_inv, r);
  strain_increment_(u, u0, u_inv, p0, d);
  lanes::store_records<W, R, 9>(r, rmat);
  lanes::store_records<W, R, 6>(u, umat);
  if (lanes::all(fast)) {
    G eps[6];
    lanes::load_records<W, R, 6>(strain, eps);
    const G before[3] = {eps[0], eps[1], eps[2]};
    KESTROM_UNROLL
    for (int i = 0; i < 6; ++i) eps[i] += d[i];
    const G delta = (G(ev) - (eps[0] + eps[1] + eps[2])) / G(3.0);
    KESTROM_UNROLL
    for (int i = 0; i < 3; ++i) {
      eps[i] += delta;
      d[i] = eps[i] - before[i];
    }
    lanes::store_records<W, R, 6>(eps, strain);
    lanes::store_records<W, R, 6>(d, deps);
    return;
  }
  lanes::store_records<W, R, 6>(d, deps);
  for (int p = 0; p < W * R; ++p) {
    if (!lanes::lane(fast, p)) {
      double old_u[6], old_inv[6], inv[6];
      for (int i = 0; i < 6; ++i) old_u[i] = u0[i][p];
      stretch_inverse_(old_u, old_inv);
      polar_decomposition_from_(fmat + 9 * p, old_u, rmat + 9 * p, umat + 6 * p, inv);
      strain_increment_(umat + 6 * p, old_u, inv, old_inv, deps + 6 * p);
    }
    hexl_point_strain(e, first + p, ev);
  }
}

// strain_element<kHexl> across the points.
template <int W>
KESTROM_INLINE inline void hexl_strain_lanes(const StrainElement& e) {
  // The logarithmic volume strain of element_volume_strain.
  double v = 0.0, v0 = 0.0;
  for (int q = 0; q < 8; ++q) {
    v += e.volume[q];
    v0 += e.inivol[q];
  }
  const double ev = log(v / v0);
  constexpr int step = W * kHexlRegisters<W>;
  for (int first = 0; first < 8; first += step)
    hexl_strain_points<W, kHexlRegisters<W>>(e, first, ev);
}

// hexl_mode_forces with the three force components in the lanes of
// four-wide registers (the fourth lane a spare, never stored): g[i + 3m]
// over the points turned, per derivative m, into one register per point.
// (A template, so that nothing of four lanes is compiled where only two are
// used.)
template <int W>
KESTROM_INLINE inline void hexl_mode_forces_wide(const lanes::Group<W, 8 / W>* g, double* f) {
  static_assert(W == 4);
  using Q = lanes::Lanes<W>;
  using Raw = Q::Raw;
  Q by_point[3][8];  // [m][q]: g[3m][q], g[1 + 3m][q], g[2 + 3m][q] in lanes 0, 1, 2
  KESTROM_UNROLL
  for (int m = 0; m < 3; ++m) {
    KESTROM_UNROLL
    for (int c = 0; c < 2; ++c) {
      const Raw rows[4] = {g[3 * m].r[c].v, g[3 * m + 1].r[c].v, g[3 * m + 2].r[c].v,
                           g[3 * m + 2].r[c].v};
      Raw points[4];
      lanes::detail::transpose4(rows, points);
      KESTROM_UNROLL
      for (int j = 0; j < 4; ++j) by_point[m][4 * c + j] = Q(points[j]);
    }
  }
  Q node[8];
  hexl_mode_sums<Q>(by_point[0], by_point[1], by_point[2], node);
  // Node by node, each store's spare lane overwritten by the next node.
  KESTROM_UNROLL
  for (int k = 0; k < 7; ++k) lanes::store(node[k], f + 3 * k);
  const lanes::detail::Half last = __builtin_shufflevector(node[7].v, node[7].v, 0, 1);
  std::memcpy(f + 21, &last, sizeof last);
  f[23] = node[7][2];
}

// force_element<kHexl> across the points (all eight at once), then the
// element body's sums over the points and butterfly to the nodes. With
// node coordinates x the inverse Jacobians are computed from them
// (hexl_inverse_jacobians) instead of read from e.dxi_dx.
template <int W>
KESTROM_INLINE inline void hexl_force_lanes(const ForceElement& e, const HexlLaneTables<W>& t,
                                            double* f, const double* x = nullptr) {
  constexpr int nr = 8 / W;
  using G = lanes::Group<W, nr>;
  G sh[6], rm[9], a[9], s[6];
  lanes::load_records<W, nr, 6>(e.stress, sh);
  const G v = lanes::load_group<W, nr>(e.volume);
  // The hydrostatic stress averaged over the volume: each point's mean
  // stress once, the sums in point order.
  const G third = (sh[0] + sh[1] + sh[2]) / G(3.0);
  const G weighted = v * third;
  double sv = 0.0, sm = 0.0;
  KESTROM_UNROLL
  for (int q = 0; q < 8; ++q) {
    sm += weighted[q];
    sv += v[q];
  }
  const double mean = sm / sv;
  lanes::load_records<W, nr, 9>(e.rmat, rm);
  if (x != nullptr)
    hexl_inverse_jacobians<W>(x, t, a);
  else
    lanes::load_records<W, nr, 9>(e.dxi_dx, a);
  transform_tensor_(sh, rm, s[0], s[1], s[2], s[3], s[4], s[5], 0);
  const G shift = G(mean) - third;
  s[0] += shift;
  s[1] += shift;
  s[2] += shift;
  const G row[3][3] = {{s[0], s[3], s[5]}, {s[3], s[1], s[4]}, {s[5], s[4], s[2]}};
  G g[9];  // v sigma_i . grad xi_m at i + 3m, over the points
  KESTROM_UNROLL
  for (int m = 0; m < 3; ++m) {
    KESTROM_UNROLL
    for (int i = 0; i < 3; ++i)
      g[i + 3 * m] = v * (row[i][0] * a[m] + row[i][1] * a[m + 3] + row[i][2] * a[m + 6]);
  }
  if constexpr (W == 4) {
    hexl_mode_forces_wide<W>(g, f);
  } else {
    alignas(64) double by_point[9][8];
    KESTROM_UNROLL
    for (int r = 0; r < 9; ++r) lanes::store_group(g[r], by_point[r]);
    hexl_mode_forces(by_point, f);
  }
}

}  // namespace solid_kernels
