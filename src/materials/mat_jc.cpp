// CPU routines of the Johnson-Cook material.
#include "materials/mat_jc.h"

#include "globals.h"
#include "materials/damage.h"
#include "materials/mat_jc_lanes.h"

void mat_jc_(const double* strain, const double* deps, double* stress, int32_t& counter,
             double* hist, const double* cmat) {
  mat_jc_point(strain, deps, stress, counter, hist, cmat, rg(kTimeStep), CpuDamage{});
}

void init_mat_jc_(const double* cmat, double* stress, double* hist) {
  init_mat_jc_point(cmat, stress, hist);
}

namespace {

// Points of an element taken through each phase together: two or four lane
// groups, so the square-root, division, power and logarithm chains of the
// groups overlap.
constexpr int32_t kBlockPoints = 8;

// values[stride * p + offset] of the first `live` lanes, fill in the others
// (never read past the last point of the element).
template <int W>
KESTROM_INLINE inline lanes::Lanes<W> gather_live(const double* values, int32_t stride,
                                                  int32_t offset, int32_t live, double fill) {
  if (live == W) return lanes::gather<W>(values, stride, offset);
  lanes::Lanes<W> r(fill);
  for (int32_t p = 0; p < live; ++p) r.set(p, values[stride * p + offset]);
  return r;
}
template <int W>
KESTROM_INLINE inline void scatter_live(lanes::Lanes<W> a, double* values, int32_t stride,
                                        int32_t offset, int32_t live) {
  if (live == W) return lanes::scatter(a, values, stride, offset);
  for (int32_t p = 0; p < live; ++p) values[stride * p + offset] = a[p];
}

// Four full points in AVX2 registers: rows of the points loaded whole and
// transposed into components (and back), instead of one load per lane.
typedef double QuadRaw __attribute__((vector_size(32)));
typedef double QuadAt8 __attribute__((vector_size(32), aligned(8)));
typedef double PairAt8 __attribute__((vector_size(16), aligned(8)));
typedef long long QuadIndex __attribute__((vector_size(32)));

using Quad = lanes::Lanes<4>;

// Rows r[0..3] to columns c[0..3] (its own inverse).
KESTROM_INLINE inline void transpose4(const Quad* r, Quad* c) {
  const QuadRaw t0 = __builtin_shuffle(r[0].v, r[1].v, QuadIndex{0, 4, 2, 6});
  const QuadRaw t1 = __builtin_shuffle(r[0].v, r[1].v, QuadIndex{1, 5, 3, 7});
  const QuadRaw t2 = __builtin_shuffle(r[2].v, r[3].v, QuadIndex{0, 4, 2, 6});
  const QuadRaw t3 = __builtin_shuffle(r[2].v, r[3].v, QuadIndex{1, 5, 3, 7});
  c[0] = Quad(__builtin_shuffle(t0, t2, QuadIndex{0, 1, 4, 5}));
  c[1] = Quad(__builtin_shuffle(t1, t3, QuadIndex{0, 1, 4, 5}));
  c[2] = Quad(__builtin_shuffle(t0, t2, QuadIndex{2, 3, 6, 7}));
  c[3] = Quad(__builtin_shuffle(t1, t3, QuadIndex{2, 3, 6, 7}));
}
KESTROM_INLINE inline Quad load_quad(const double* a) {
  return Quad(*reinterpret_cast<const QuadAt8*>(a));
}
KESTROM_INLINE inline void store_quad(double* a, Quad x) {
  *reinterpret_cast<QuadAt8*>(a) = x.v;
}
KESTROM_INLINE inline Quad load_pairs(const double* a, const double* b) {
  return Quad(__builtin_shufflevector(*reinterpret_cast<const PairAt8*>(a),
                                      *reinterpret_cast<const PairAt8*>(b), 0, 1, 2, 3));
}

// The six components of four points 6 apart.
KESTROM_INLINE inline void load_six(const double* a, Quad* c) {
  const Quad rows[4] = {load_quad(a), load_quad(a + 6), load_quad(a + 12), load_quad(a + 18)};
  transpose4(rows, c);
  const Quad u0 = load_pairs(a + 4, a + 10), u1 = load_pairs(a + 16, a + 22);  // xz, yz
  c[4] = Quad(__builtin_shuffle(u0.v, u1.v, QuadIndex{0, 2, 4, 6}));
  c[5] = Quad(__builtin_shuffle(u0.v, u1.v, QuadIndex{1, 3, 5, 7}));
}
KESTROM_INLINE inline void store_six(double* a, const Quad* c) {
  Quad rows[4];
  transpose4(c, rows);
  for (int p = 0; p < 4; ++p) store_quad(a + 6 * p, rows[p]);
  const QuadRaw u0 = __builtin_shuffle(c[4].v, c[5].v, QuadIndex{0, 4, 1, 5});
  const QuadRaw u1 = __builtin_shuffle(c[4].v, c[5].v, QuadIndex{2, 6, 3, 7});
  *reinterpret_cast<PairAt8*>(a + 4) = __builtin_shufflevector(u0, u0, 0, 1);
  *reinterpret_cast<PairAt8*>(a + 10) = __builtin_shufflevector(u0, u0, 2, 3);
  *reinterpret_cast<PairAt8*>(a + 16) = __builtin_shufflevector(u1, u1, 0, 1);
  *reinterpret_cast<PairAt8*>(a + 22) = __builtin_shufflevector(u1, u1, 2, 3);
}
// The first eight history values of four points nsv apart.
KESTROM_INLINE inline void load_history(const double* h, int32_t nsv, Quad* c) {
  for (int half = 0; half < 2; ++half) {
    const Quad rows[4] = {load_quad(h + 4 * half), load_quad(h + nsv + 4 * half),
                          load_quad(h + 2 * nsv + 4 * half), load_quad(h + 3 * nsv + 4 * half)};
    transpose4(rows, c + 4 * half);
  }
}
KESTROM_INLINE inline void store_history(double* h, int32_t nsv, const Quad* c) {
  for (int half = 0; half < 2; ++half) {
    Quad rows[4];
    transpose4(c + 4 * half, rows);
    for (int p = 0; p < 4; ++p) store_quad(h + p * nsv + 4 * half, rows[p]);
  }
}

// The element update on lanes of width W: the points in blocks of eight,
// each phase run over the block's groups of W points before the next phase,
// so the division, square-root, power and logarithm chains of the groups
// overlap. Unused lanes of the last group carry an unstressed point at room
// temperature with the card's yield stress (no power, logarithm or take-over
// to compute) and are never stored. A full group of four reads and writes
// whole rows (all eight history values; the update leaves damage, welded
// yield stress and offset as read).
template <int W>
KESTROM_INLINE inline void jc_element_lanes(int32_t nip, const double* strain, const double* deps,
                                            double* stress, int32_t& counter, double* hist,
                                            int32_t nsv, const double* cmat, double dt,
                                            const JcDamageHook& damage) {
  namespace h = hist_slot;
  using L = lanes::Lanes<W>;
  constexpr int32_t kGroups = kBlockPoints / W;
  const JcConstants k = jc_constants_(cmat, dt);
  const bool damaged = cmat[mat_slot::kDamageModel] != 0.0;
  JcPhase<L> q[kGroups];
  L hist_in[kGroups][hist_slot::kJcCount];  // history as read (whole rows, else the welded yield)
  for (int32_t first = 0; first < nip; first += kBlockPoints) {
    const int32_t m = nip - first < kBlockPoints ? nip - first : kBlockPoints;
    const int32_t groups = (m + W - 1) / W;
    const double* e0 = strain + 6LL * first;
    const double* d0 = deps + 6LL * first;
    double* s0 = stress + 6LL * first;
    double* h0 = hist + static_cast<int64_t>(first) * nsv;
    auto live = [&](int32_t g) { return m - W * g < W ? m - W * g : W; };
    for (int32_t g = 0; g < groups; ++g) {
      const int32_t n = live(g);
      const double* e = e0 + 6 * W * g;
      const double* d = d0 + 6 * W * g;
      const double* s = s0 + 6 * W * g;
      const double* hg = h0 + static_cast<int64_t>(W) * g * nsv;
      L eg[6], dg[6], sg[6];
      if constexpr (W == 4) {
        if (n == W) {
          load_six(e, eg);
          load_six(d, dg);
          load_six(s, sg);
          load_history(hg, nsv, hist_in[g]);
          jc_phase_trial_(eg, dg, sg, hist_in[g][h::kJcPlasticStrain],
                          hist_in[g][h::kJcTemperature], hist_in[g][h::kJcRate],
                          hist_in[g][h::kJcVolumeOffset], k, q[g]);
          continue;
        }
      }
      for (int i = 0; i < 3; ++i) eg[i] = gather_live<W>(e, 6, i, n, 0.0);
      for (int i = 0; i < 6; ++i) dg[i] = gather_live<W>(d, 6, i, n, 0.0);
      for (int i = 0; i < 6; ++i) sg[i] = gather_live<W>(s, 6, i, n, 0.0);
      hist_in[g][h::kJcWeldYield] = gather_live<W>(hg, nsv, h::kJcWeldYield, n, k.a);
      jc_phase_trial_(eg, dg, sg, gather_live<W>(hg, nsv, h::kJcPlasticStrain, n, 0.0),
                      gather_live<W>(hg, nsv, h::kJcTemperature, n, k.t0),
                      gather_live<W>(hg, nsv, h::kJcRate, n, 0.0),
                      gather_live<W>(hg, nsv, h::kJcVolumeOffset, n, 0.0), k, q[g]);
    }
    for (int32_t g = 0; g < groups; ++g) jc_phase_yield_(hist_in[g][h::kJcWeldYield], k, q[g]);
    for (int32_t g = 0; g < groups; ++g) jc_phase_return_(k, q[g]);
    for (int32_t g = 0; g < groups; ++g) jc_phase_heat_(k, q[g]);
    for (int32_t g = 0; g < groups; ++g) {
      const int32_t n = live(g);
      const JcPhase<L>& r = q[g];
      double* s = s0 + 6 * W * g;
      double* hg = h0 + static_cast<int64_t>(W) * g * nsv;
      if (damaged) {
        // The damage step point by point.
        for (int32_t p = 0; p < n; ++p) {
          double dev[6];
          for (int i = 0; i < 6; ++i) dev[i] = r.s[i][p];
          jc_phase_store_(e0 + 6 * (W * g + p), s + 6 * p, counter, hg + p * nsv, cmat, dev,
                          r.p[p], r.sigma_eff[p], r.eps_p[p], r.deps_p[p], r.rate[p],
                          r.temperature[p], r.eps_v[p], r.yield_rate_free[p], damage);
        }
        continue;
      }
      if constexpr (W == 4) {
        if (n == W) {
          // Whole rows back: the slots the update leaves keep the values read.
          L out[6];
          for (int i = 0; i < 3; ++i) out[i] = r.s[i] - r.p;
          for (int i = 3; i < 6; ++i) out[i] = r.s[i];
          store_six(s, out);
          L* hv = hist_in[g];
          hv[h::kJcRate] = r.rate;
          hv[h::kJcTemperature] = r.temperature;
          hv[h::kJcYield] = r.yield_rate_free;
          hv[h::kJcPlasticStrain] = r.eps_p;
          store_history(hg, nsv, hv);
          continue;
        }
      }
      for (int i = 0; i < 3; ++i) scatter_live<W>(r.s[i] - r.p, s, 6, i, n);
      for (int i = 3; i < 6; ++i) scatter_live<W>(r.s[i], s, 6, i, n);
      scatter_live<W>(r.rate, hg, nsv, h::kJcRate, n);
      scatter_live<W>(r.temperature, hg, nsv, h::kJcTemperature, n);
      scatter_live<W>(r.yield_rate_free, hg, nsv, h::kJcYield, n);
      scatter_live<W>(r.eps_p, hg, nsv, h::kJcPlasticStrain, n);
    }
  }
}

bool wide_lanes() {
  static const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return wide;
}

[[gnu::target("avx2")]] void jc_element_wide(int32_t nip, const double* strain,
                                             const double* deps, double* stress, int32_t& counter,
                                             double* hist, int32_t nsv, const double* cmat,
                                             double dt, const JcDamageHook& damage) {
  jc_element_lanes<4>(nip, strain, deps, stress, counter, hist, nsv, cmat, dt, damage);
}

void jc_element_narrow(int32_t nip, const double* strain, const double* deps, double* stress,
                       int32_t& counter, double* hist, int32_t nsv, const double* cmat, double dt,
                       const JcDamageHook& damage) {
  jc_element_lanes<2>(nip, strain, deps, stress, counter, hist, nsv, cmat, dt, damage);
}

}  // namespace

int32_t mat_jc_element_lanes_(int32_t width, int32_t nip, const double* strain, const double* deps,
                              double* stress, int32_t& counter, double* hist, int32_t nsv,
                              const double* cmat, double dt, const JcDamageHook& damage) {
  if (width != 2 && wide_lanes()) {
    jc_element_wide(nip, strain, deps, stress, counter, hist, nsv, cmat, dt, damage);
    return 4;
  }
  jc_element_narrow(nip, strain, deps, stress, counter, hist, nsv, cmat, dt, damage);
  return 2;
}
