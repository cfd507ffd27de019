// CPU routines of the elastic material.
#include "materials/mat_elastic.h"

#include <algorithm>

#include "element_state.h"
#include "globals.h"
#include "lanes.h"
#include "materials/damage/damage.h"
#include "materials/element_pass_lanes.h"

// Single-point entry: the step size comes from the global time step here, while the lane routines
// below take dt as an argument. CpuDamage{} supplies the damage step that the lane versions leave
// out.
void mat_elastic_(const double* strain, const double* deps, double* stress, int32_t& counter,
                  double* hist, const double* cmat, double& shear, double& bulk, double& bfac) {
  mat_elastic_point(strain, deps, stress, counter, hist, cmat, shear, bulk, bfac, rg(kTimeStep),
                    CpuDamage{});
}

void init_mat_elastic_(const double* cmat, double* stress, const double* strain, double* hist,
                       double& xi, int32_t element, int32_t element_class) {
  // A point restored from a state file keeps the stress it was written with.
  if (get_element_restart_(element, element_class) != 0) {
    // The initializer gets a copy, so whatever it does to the stress is dropped on return, while
    // its results in hist and xi still reach the caller.
    double kept[6];
    std::copy(stress, stress + 6, kept);
    init_mat_elastic_point(cmat, kept, strain, hist, xi);
    return;
  }
  init_mat_elastic_point(cmat, stress, strain, hist, xi);
}

namespace {

using lanes::gather_live;
using lanes::scatter_live;

// mat_elastic_point without the damage step on W points at once: the same
// operations in the same order, lane by lane. The unused lanes of the last
// group carry zeros and are never stored.
template <int W>
KESTROM_INLINE inline void elastic_element_lanes(int32_t nip, const double* strain,
                                                 const double* deps, double* stress, double* hist,
                                                 int32_t nsv, const double* cmat, double dt,
                                                 double& shear, double& bulk, double& bfac) {
  using namespace mat_slot;
  using L = lanes::Lanes<W>;
  const double g_mod = cmat[kShearModulus];
  const double k_mod = cmat[kBulkModulus];
  const double alpha = cmat[kHeatExpansion];
  const double t_ref = cmat[kReferenceTemperature];
  const double pc = cmat[kElasticPressureCutoff];
  const double a = cmat[kElasticA];
  const double b = cmat[kElasticB];
  const bool nonlinear = a != 0.0 || b != 0.0;
  const double eta = cmat[kElasticViscosity];
  // The dt test guards the division by dt in the rate filter. When this is false, the rate history
  // is not advanced and bfac keeps the caller's value.
  const bool viscous = eta != 0.0 && dt > 1e-20;
  double f = 0.0;
  if (viscous) {
    const double tau = cmat[kElasticFilterTime];
    // Weight of the old rate in the filter. With dt equal to tau, f is about 0.368, so the new
    // rate counts for 63 percent; tau = 0 gives f = 0, the unfiltered rate.
    f = tau != 0.0 ? exp(-dt / tau) : 0.0;
  }
  for (int32_t first = 0; first < nip; first += W) {
    // Live points in this group: with nip = 5 and W = 4 the second group has n = 1.
    const int32_t n = nip - first < W ? nip - first : W;
    const double* e0 = strain + 6LL * first;
    double* s0 = stress + 6LL * first;
    double* h0 = hist + static_cast<int64_t>(first) * nsv;
    L eg[6];
    if (n == W) {
      // Loads W whole records, so it is used for full groups only; a short last group would read
      // past the element's points.
      lanes::load_records<W, 6>(e0, eg);
    } else {
      for (int i = 0; i < 6; ++i) eg[i] = gather_live<W>(e0, 6, i, n);
    }
    const L temperature = gather_live<W>(h0, nsv, hist_slot::kElasticTemperature, n);
    const L trace = eg[kXX] + eg[kYY] + eg[kZZ];
    // alpha multiplies the temperature rise once against the trace, so it acts as a volumetric
    // coefficient, not a linear one.
    const L eps_v = trace - alpha * (temperature - t_ref);
    // Pressure is positive in compression, hence the minus sign here and the subtraction from the
    // normal stresses at the end.
    L p = -k_mod * eps_v;
    // bulk and shear are running maxima over the points and are never reset here, so the caller's
    // starting values take part.
    for (int32_t q = 0; q < n; ++q) bulk = bulk > k_mod ? bulk : k_mod;
    // Lower limit on the pressure: with pc = -5, a tensile p of -8 becomes -5. A cutoff of zero
    // means no limit.
    if (pc != 0.0) p = lane_select(p > L(pc), p, L(pc));

    L e[6];
    for (int i = 0; i < 3; ++i) e[i] = eg[i] - trace / 3.0;
    // Shear strains are stored as engineering values; halving them gives tensor components, so 2 G
    // e is right for all six.
    for (int i = 3; i < 6; ++i) e[i] = 0.5 * eg[i];
    L s[6];
    for (int i = 0; i < 6; ++i) s[i] = 2.0 * g_mod * e[i];
    L g_point(g_mod);
    if (nonlinear) {
      const L ee =
          e[0] * e[0] + e[1] * e[1] + e[2] * e[2] + 2.0 * (e[3] * e[3] + e[4] * e[4] + e[5] * e[5]);
      // 0.816497 is sqrt(2/3). Deviatoric strains 0.01, -0.005, -0.005 give ee = 1.5e-4 and an
      // effective strain of 0.01.
      const L eps_eff = 0.816497 * sqrt(ee);
      const L factor = 1.0 + a * eps_eff + b * eps_eff * eps_eff;
      for (int i = 0; i < 6; ++i) s[i] *= factor;
      // Tangent modulus, the derivative of eps_eff * factor times G. With a = 10, b = 0 and
      // eps_eff = 0.01 the stress factor is 1.1 but the tangent factor is 1.2.
      g_point = g_mod * (1.0 + 2.0 * a * eps_eff + 3.0 * b * eps_eff * eps_eff);
    }
    for (int32_t q = 0; q < n; ++q) shear = shear > g_point[q] ? shear : g_point[q];

    if (viscous) {
      bfac = f;
      const double* d0 = deps + 6LL * first;
      for (int i = 0; i < 6; ++i) {
        const L d = gather_live<W>(d0, 6, i, n);
        L rate = gather_live<W>(h0, nsv, hist_slot::kElasticRateFirst + i, n);
        // Blends the stored rate with this step's d / dt and writes it back, so each call advances
        // the history by one step. The increment is not made deviatoric, so volume change also
        // adds viscous stress.
        rate = f * rate + (1.0 - f) * d / dt;
        scatter_live<W>(rate, h0, nsv, hist_slot::kElasticRateFirst + i, n);
        s[i] += (i < 3 ? 1.0 : 0.5) * eta * rate;
      }
    }

    L out[6];
    for (int i = 0; i < 3; ++i) out[i] = s[i] - p;
    for (int i = 3; i < 6; ++i) out[i] = s[i];
    if (n == W) {
      lanes::store_records<W, 6>(out, s0);
    } else {
      for (int i = 0; i < 6; ++i) scatter_live<W>(out[i], s0, 6, i, n);
    }
  }
}

// Compiled for AVX2, so it may be called only after lanes::wide_lanes() has returned true.
[[gnu::target("avx2")]] void elastic_element_wide(int32_t nip, const double* strain,
                                                  const double* deps, double* stress, double* hist,
                                                  int32_t nsv, const double* cmat, double dt,
                                                  double& shear, double& bulk, double& bfac) {
  elastic_element_lanes<4>(nip, strain, deps, stress, hist, nsv, cmat, dt, shear, bulk, bfac);
}

void elastic_element_narrow(int32_t nip, const double* strain, const double* deps, double* stress,
                            double* hist, int32_t nsv, const double* cmat, double dt, double& shear,
                            double& bulk, double& bfac) {
  elastic_element_lanes<2>(nip, strain, deps, stress, hist, nsv, cmat, dt, shear, bulk, bfac);
}

using element_pass::any_flag;
using element_pass::flag_out_of_range;
using element_pass::Quad;
using element_pass::QuadFlags;
using element_pass::stress_power;

// mat_elastic_element_pass_ for G groups of four points. The update writes
// the new stresses into a local buffer first: the model reads the total
// strain, not the stress, so the stored stress stays the sound one until
// the range check has passed.
template <int32_t G>
KESTROM_INLINE inline ElasticPass elastic_pass_groups(const ElasticElementPass& a,
                                                      const double* cmat, double dt, double& shear,
                                                      double& bulk, double& bfac, double* adds) {
  constexpr int32_t nip = 4 * G;
  Quad dg[G][6];
  // Checked before the material update, so an increment over the limit returns with stress and
  // history not yet advanced.
  if (!element_pass::increments_pass<G>(a, dg)) return ElasticPass::kIncrementOverLimit;
  QuadFlags bad = {0, 0, 0, 0};
  Quad before[G];
  for (int32_t g = 0; g < G; ++g) {
    Quad sg[6];
    lanes::load_records<4, 6>(a.stress + 24 * g, sg);
    // Needs the old stress, so it must be taken before the copy into a.stress below.
    before[g] = element_pass::power_before(sg, dg[g]);
  }
  double out[6 * nip];
  elastic_element_lanes<4>(nip, a.strain, a.deps, out, a.hist, a.nsv, cmat, dt, shear, bulk, bfac);
  Quad og[G][6];
  for (int32_t g = 0; g < G; ++g) {
    lanes::load_records<4, 6>(out + 24 * g, og[g]);
    // bad collects over all groups, so one point out of range rejects the new stress of the whole
    // element.
    flag_out_of_range(og[g], a.range, bad);
  }
  if (any_flag(bad)) {
    element_pass::add_unloaded_energies<G>(a, dg, before, adds);
    return ElasticPass::kStressOutOfRange;
  }
  std::copy(out, out + 6 * nip, a.stress);
  element_pass::add_energies<G>(a, og, dg, before, adds);
  return ElasticPass::kUpdated;
}

// Any nip other than 8 runs as four points; the entry routine admits only 4 and 8.
[[gnu::target("avx2")]] ElasticPass elastic_pass_wide(int32_t nip, const ElasticElementPass& a,
                                                      const double* cmat, double dt, double& shear,
                                                      double& bulk, double& bfac, double* adds) {
  return nip == 8 ? elastic_pass_groups<2>(a, cmat, dt, shear, bulk, bfac, adds)
                  : elastic_pass_groups<1>(a, cmat, dt, shear, bulk, bfac, adds);
}

}  // namespace

ElasticPass mat_elastic_element_pass_(int32_t nip, const ElasticElementPass& a, const double* cmat,
                                      double dt, double& shear, double& bulk, double& bfac,
                                      double* adds) {
  // Returns before anything is written, so on kNotTaken the update is still to be done by another
  // route.
  if ((nip != 4 && nip != 8) || cmat[mat_slot::kDamageModel] != 0.0 || !lanes::wide_lanes())
    return ElasticPass::kNotTaken;
  return elastic_pass_wide(nip, a, cmat, dt, shear, bulk, bfac, adds);
}

int32_t mat_elastic_element_lanes_(int32_t width, int32_t nip, const double* strain,
                                   const double* deps, double* stress, double* hist, int32_t nsv,
                                   const double* cmat, double dt, double& shear, double& bulk,
                                   double& bfac) {
  // The result is the lane width used, not a point count; 0 means the material has a damage model
  // and nothing was updated.
  if (cmat[mat_slot::kDamageModel] != 0.0) return 0;
  // A width of 2 forces the narrow version. Any other value asks for four lanes but falls back to
  // two, and returns 2, where wide lanes are not available.
  if (width != 2 && lanes::wide_lanes()) {
    elastic_element_wide(nip, strain, deps, stress, hist, nsv, cmat, dt, shear, bulk, bfac);
    return 4;
  }
  elastic_element_narrow(nip, strain, deps, stress, hist, nsv, cmat, dt, shear, bulk, bfac);
  return 2;
}
