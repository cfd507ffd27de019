// CPU routines of the Johnson-Cook material.

// The lane values never cross a call: every routine on them is inlined.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "materials/mat_jc.h"

#include <cstring>
#include <limits>

#include "globals.h"
#include "materials/damage/damage.h"
#include "materials/element_pass_lanes.h"
#include "materials/mat_jc_lanes.h"

void mat_jc_(const double* strain, const double* deps, double* stress, int32_t& counter,
             double* hist, const double* cmat) {
  mat_jc_point(strain, deps, stress, counter, hist, cmat, rg(kTimeStep), CpuDamage{});
}

void init_mat_jc_(const double* cmat, double* stress, double* hist) {
  init_mat_jc_point(cmat, stress, hist);
}

namespace {

// The four-lane forms: AVX2, and fused multiply-adds for lane_power's kernels.
bool jc_wide_lanes() {
  static const bool wide = lanes::wide_lanes() && __builtin_cpu_supports("fma");
  return wide;
}

// Points of an element taken through each phase together: two or four lane
// groups, so the square-root, division, power and logarithm chains of the
// groups overlap.
constexpr int32_t kBlockPoints = 8;

// The first `live` lanes of a batch (never read past the last point of the
// element).
using lanes::gather_live;
using lanes::scatter_live;

// Four full points in AVX2 registers: the strain, increment and stress rows
// through lanes::load_records / store_records; the first eight history
// values of four points nsv apart loaded whole and transposed likewise.
using Quad = lanes::Lanes<4>;
using QuadRaw = lanes::RawTypes<4>::Values;

KESTROM_INLINE inline void load_history(const double* h, int32_t nsv, Quad* c) {
  for (int half = 0; half < 2; ++half) {
    QuadRaw rows[4], columns[4];
    for (int p = 0; p < 4; ++p) lanes::detail::load_vector(rows[p], h + p * nsv + 4 * half);
    lanes::detail::transpose4(rows, columns);
    for (int i = 0; i < 4; ++i) c[4 * half + i].v = columns[i];
  }
}
KESTROM_INLINE inline void store_history(double* h, int32_t nsv, const Quad* c) {
  for (int half = 0; half < 2; ++half) {
    QuadRaw columns[4], rows[4];
    for (int i = 0; i < 4; ++i) columns[i] = c[4 * half + i].v;
    lanes::detail::transpose4(columns, rows);
    for (int p = 0; p < 4; ++p) std::memcpy(h + p * nsv + 4 * half, &rows[p], sizeof(QuadRaw));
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
          lanes::load_records<4, 6>(e, eg);
          lanes::load_records<4, 6>(d, dg);
          lanes::load_records<4, 6>(s, sg);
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
          lanes::store_records<4, 6>(out, s);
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

using element_pass::any_flag;
using element_pass::flag_out_of_range;
using element_pass::QuadFlags;
using element_pass::stress_power;

// mat_jc_element_pass_ on AVX2 for G groups of four points: the element
// stays in registers from the increment check to the energies, and the
// groups' square-root and division chains overlap (G known when compiled).
template <int32_t G>
KESTROM_INLINE inline JcPass jc_element_pass_groups(const JcElementPass& a, const JcConstants& k,
                                                    double* adds) {
  namespace h = hist_slot;
  constexpr int32_t kGroups = G;
  constexpr int32_t groups = G;
  Quad dg[kGroups][6];
  if (!element_pass::increments_pass<G>(a, dg)) return JcPass::kIncrementOverLimit;
  QuadFlags bad = {0, 0, 0, 0};

  JcPhase<Quad> q[kGroups];
  Quad hv[kGroups][hist_slot::kJcCount];
  Quad before[kGroups];
  for (int32_t g = 0; g < groups; ++g) {
    Quad eg[6], sg[6];
    lanes::load_records<4, 6>(a.strain + 24 * g, eg);
    lanes::load_records<4, 6>(a.stress + 24 * g, sg);
    load_history(a.hist + static_cast<int64_t>(4) * g * a.nsv, a.nsv, hv[g]);
    before[g] = element_pass::power_before(sg, dg[g]);
    jc_phase_trial_(eg, dg[g], sg, hv[g][h::kJcPlasticStrain], hv[g][h::kJcTemperature],
                    hv[g][h::kJcRate], hv[g][h::kJcVolumeOffset], k, q[g]);
  }
  for (int32_t g = 0; g < groups; ++g) jc_phase_yield_(hv[g][h::kJcWeldYield], k, q[g]);
  for (int32_t g = 0; g < groups; ++g) jc_phase_return_(k, q[g]);
  for (int32_t g = 0; g < groups; ++g) jc_phase_heat_(k, q[g]);

  Quad out[kGroups][6];
  for (int32_t g = 0; g < groups; ++g) {
    const JcPhase<Quad>& r = q[g];
    for (int i = 0; i < 3; ++i) out[g][i] = r.s[i] - r.p;
    for (int i = 3; i < 6; ++i) out[g][i] = r.s[i];
    flag_out_of_range(out[g], a.range, bad);
    // Whole rows back: the slots the update leaves keep the values read.
    Quad* v = hv[g];
    v[h::kJcRate] = r.rate;
    v[h::kJcTemperature] = r.temperature;
    v[h::kJcYield] = r.yield_rate_free;
    v[h::kJcPlasticStrain] = r.eps_p;
    store_history(a.hist + static_cast<int64_t>(4) * g * a.nsv, a.nsv, v);
  }
  if (any_flag(bad)) {
    element_pass::add_unloaded_energies<G>(a, dg, before, adds);
    return JcPass::kStressOutOfRange;
  }
  for (int32_t g = 0; g < groups; ++g) lanes::store_records<4, 6>(out[g], a.stress + 24 * g);
  element_pass::add_energies<G>(a, out, dg, before, adds);
  return JcPass::kUpdated;
}

[[gnu::target("avx2")]] JcPass jc_element_pass_wide(int32_t nip, const JcElementPass& a,
                                                    const JcConstants& k, double* adds) {
  return nip == 8 ? jc_element_pass_groups<2>(a, k, adds) : jc_element_pass_groups<1>(a, k, adds);
}

}  // namespace

JcPass mat_jc_element_pass_(int32_t nip, const JcElementPass& a, const JcConstants& k,
                            double* adds) {
  if ((nip != 4 && nip != 8) || !jc_wide_lanes()) return JcPass::kNotTaken;
  return jc_element_pass_wide(nip, a, k, adds);
}

int32_t mat_jc_element_lanes_(int32_t width, int32_t nip, const double* strain, const double* deps,
                              double* stress, int32_t& counter, double* hist, int32_t nsv,
                              const double* cmat, double dt, const JcDamageHook& damage) {
  if (width != 2 && jc_wide_lanes()) {
    jc_element_wide(nip, strain, deps, stress, counter, hist, nsv, cmat, dt, damage);
    return 4;
  }
  jc_element_narrow(nip, strain, deps, stress, counter, hist, nsv, cmat, dt, damage);
  return 2;
}
