// A point pulled slowly in uniaxial stress to large strain through the
// deformation gradient F = diag(lambda, mu, mu), mu iterated so that the
// lateral stress vanishes: elastic sigma_xx = E ln(lambda) with lateral
// strain -nu ln(lambda); Johnson-Cook on A + B eps_p^n; the stress work is
// the elastic energy plus the plastic work.
#include <gtest/gtest.h>

#include <cmath>

#include "material_test_support.h"

namespace {

constexpr double kDt = 1e-6;
constexpr double kLogStep = 1e-4;

enum class Model { kElastic, kJc };

// One cycle to axial stretch lambda with the lateral stretch iterated
// (regula falsi, Illinois rule) to |sigma_yy| < 1e-10 |sigma_xx|.
template <class Update>
void pull_to(Driven& d, double lambda, double mu_guess, Update&& update) {
  auto trial = [&](double mu, Driven& out) {
    out = d;
    const double f[9] = {lambda, 0, 0, 0, mu, 0, 0, 0, mu};
    drive(out, f, update);
    return out.point.stress[1];
  };
  Driven lo = d, hi = d, mid = d;
  double x_lo = mu_guess * (1.0 - 2.0 * kLogStep), x_hi = mu_guess * (1.0 + 2.0 * kLogStep);
  double f_lo = trial(x_lo, lo), f_hi = trial(x_hi, hi);
  int side = 0;
  for (int it = 0; it < 200; ++it) {
    const double x = (x_lo * f_hi - x_hi * f_lo) / (f_hi - f_lo);
    const double f = trial(x, mid);
    if (std::fabs(f) < 1e-10 * std::fabs(mid.point.stress[0])) break;
    if ((f < 0.0) == (f_lo < 0.0)) {
      x_lo = x, f_lo = f;
      if (side == -1) f_hi *= 0.5;
      side = -1;
    } else {
      x_hi = x, f_hi = f;
      if (side == 1) f_lo *= 0.5;
      side = 1;
    }
  }
  d = mid;
}

class Pull : public ::testing::TestWithParam<Model> {};

TEST_P(Pull, UniaxialStressToLargeStrain) {
  const Model model = GetParam();
  JcCard card;
  const Record r =
      model == Model::kElastic ? elastic_constants(7850.0, 200e9, 0.3) : jc_record(card);
  const double e_mod = r[mat_slot::kYoungsModulus], nu = r[mat_slot::kPoissonsRatio];
  Driven d(model == Model::kElastic ? PointState(hist_slot::kElasticCount) : jc_point(r));
  auto update = [&](PointState& p, const double* deps) {
    if (model == Model::kElastic) {
      double shear = 0, bulk = 0, bfac = 0;
      mat_elastic_point(p.strain, deps, p.stress, p.counter, p.hist.data(), r.data(), shear, bulk,
                        bfac, kDt, NoDamage{});
    } else {
      mat_jc_point(p.strain, deps, p.stress, p.counter, p.hist.data(), r.data(), kDt, NoDamage{});
    }
  };
  const int steps = model == Model::kElastic ? 500 : 2000;  // ln(lambda) to 0.05 or 0.2
  double mu = 1.0;
  for (int k = 1; k <= steps; ++k) {
    const double log_lambda = k * kLogStep;
    pull_to(d, std::exp(log_lambda), mu, update);
    mu = d.u[1];
    const double sigma = d.point.stress[0];
    if (model == Model::kElastic) {
      EXPECT_NEAR(sigma, e_mod * log_lambda, 1e-2 * e_mod * log_lambda) << k;
      EXPECT_NEAR(std::log(mu), -nu * log_lambda, 1e-2 * nu * log_lambda) << k;
      EXPECT_NEAR(d.work, sigma * sigma * d.jacobian / (2.0 * e_mod), 1e-2 * d.work) << k;
    } else {
      const double eps_p = log_lambda - sigma / e_mod;
      if (eps_p < 1e-3) continue;
      const double flow = card.a + card.b * std::pow(eps_p, card.n);
      EXPECT_NEAR(sigma, flow, 1e-2 * flow) << k;
      const double plastic_work =
          card.a * eps_p + card.b * std::pow(eps_p, card.n + 1.0) / (card.n + 1.0);
      const double energy = sigma * sigma / (2.0 * e_mod) + plastic_work;
      EXPECT_NEAR(d.work, d.jacobian * energy, 1e-2 * energy) << k;
    }
  }
}
INSTANTIATE_TEST_SUITE_P(Models, Pull, ::testing::Values(Model::kElastic, Model::kJc));

}  // namespace
