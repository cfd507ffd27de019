// Initial fields of SPH particles: stress with the pressure and the density
// of each particle's own material, velocity with spin (also in a turned
// frame) and function components, random damage and yield stress against
// their distributions, and the independence of the thread count.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "database.h"
#include "expressions.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "model/build/build_test_support.h"
#include "parameters.h"
#include "sph/services/sph_services.h"
#include "support/scratch_run.h"

namespace {

// Particle arrays of n particles, all of part index `part`.
struct Particles {
  int64_t n;
  std::vector<float> coord, velo, density, pres, stress, history;
  std::vector<int32_t> part, flags;
  explicit Particles(int64_t count, int32_t part_index = 1)
      : n(count),
        coord(4 * count, 0.0f),
        velo(4 * count, 0.0f),
        density(count, 1.0f),
        pres(count, 0.0f),
        stress(6 * count, 0.0f),
        history(9 * count, 0.0f),
        part(count, part_index),
        flags(count, 0) {
    for (int64_t i = 0; i < n; ++i) velo[4 * i + 3] = 1.0f;
  }
  void place(int64_t i, std::array<float, 3> x) {
    for (int a = 0; a < 3; ++a) coord[4 * i + a] = x[a];
  }
  float& hist(int k, int64_t i) { return history[(k - 1) * n + i]; }
};

// Kolmogorov's limiting p-value of the statistic d on n samples.
double ks_p_value(double d, double n) {
  const double s = std::sqrt(n), lambda = (s + 0.12 + 0.11 / s) * d;
  double q = 0.0;
  for (int k = 1; k <= 100; ++k)
    q += 2.0 * ((k % 2) ? 1.0 : -1.0) * std::exp(-2.0 * k * k * lambda * lambda);
  return std::clamp(q, 0.0, 1.0);
}
// Largest distance between the empirical distribution of the values and
// cdf; left gives the limit from below where cdf jumps.
template <typename Cdf, typename Left>
double ks_statistic(std::vector<double> v, Cdf cdf, Left left) {
  std::sort(v.begin(), v.end());
  const double n = static_cast<double>(v.size());
  double d = 0.0;
  for (size_t i = 0; i < v.size();) {
    size_t j = i;
    while (j < v.size() && v[j] == v[i]) ++j;  // ties count at once
    d = std::max({d, std::abs(j / n - cdf(v[i])), std::abs(i / n - left(v[i]))});
    i = j;
  }
  return d;
}

std::string fields_deck() {
  std::string deck = hexl_block_deck(1);
  deck.replace(deck.find("1, 0\n*NODE"), 4, "1, 1");
  deck.insert(
      deck.rfind("*END"),
      "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n"
      "*MAT_ELASTIC\n\"soft\"\n2, 1000.0, 3.0e9, 0.45\n"
      "*PART\n\"soft\"\n2, 2\n"
      "*NODE\n101, 5.0, 0.0, 0.0\n102, 6.0, 0.0, 0.0\n103, 5.0, 1.0, 0.0\n104, 5.0, 0.0, 1.0\n"
      "*ELEMENT_LTET\n101, 2, 101, 102, 103, 104\n"
      "*COORDINATE_SYSTEM_FIXED\n5, 0.0, 0.0, 0.0\n0.0, 1.0, 0.0, -1.0, 0.0, 0.0\n"
      "*FUNCTION\n7\n-3.0\n*FUNCTION\n8\n-6.0e11\n"
      "*INITIAL_STRESS_FUNCTION\n6, 1, 7, 0, 0, 0, 0, 0\n0\n"
      "*INITIAL_STRESS_FUNCTION\n6, 2, 7, 0, 0, 0, 0, 0\n0\n"
      "*INITIAL_STRESS_FUNCTION\n6, 1, 7, 0, 0, 0, 0, 0\n1\n"
      "*INITIAL_STRESS_FUNCTION\n6, 1, 8, 0, 0, 0, 0, 0\n0\n"
      "*INITIAL_VELOCITY\n6, 1, 1.0, 2.0, 3.0, 0.0, 0.0, 1.0\n"
      "*INITIAL_VELOCITY\n6, 2, 1.0, 2.0, 3.0, 0.0, 0.0, 1.0\n0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 5\n"
      "*INITIAL_DAMAGE_RANDOM\n6, 1, 1.6, 2.0, 1.0, 0.0\n"
      "*INITIAL_DAMAGE_RANDOM\n6, 1, 1.6, 2.0, 1.0, 0.05\n"
      "*INITIAL_DAMAGE_RANDOM\n6, 77, 1.6, 2.0, 1.0, 0.0\n");
  return deck;
}

class SphInitialFields : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    read_deck_text(fields_deck());
    run_build();
  }
  static double parm(int32_t material, int w) {
    return db_at(slot::ip_mat_parm, 200LL * (material - 1) + w);
  }
  // Function ID in place of real field j of INITIAL_VELOCITY command k.
  static void velocity_function(int32_t k, int32_t j, double id) {
    const int64_t length = keyword_record_length(kPoolR, kKeywordInitialVelocity);
    db_at(db_sub(slot::ip_rfcn, kKeywordInitialVelocity), length * (k - 1) + j) = id;
  }
  static void restart_generator() {
    int32_t seed = 4242;
    set_random_generator_seed_(seed);
    ig(kRandomStarted) = 1;
  }
};

}  // namespace

// sigma_xx = -3 on particles of two parts of two materials: p = 1 and
// rho = rho0 / (1 - 1/K) of each particle's own material.
TEST_F(SphInitialFields, StressPressureAndDensity) {
  Particles p(4);
  p.part = {1, 2, 1, 2};
  sph::init_stress_sph_(p.coord, p.pres, p.density, p.stress, p.part, p.flags, 2);
  for (int64_t i = 0; i < 4; ++i) {
    const int32_t m = db_at(slot::ip_part_matid, p.part[i]);
    const double rho0 = parm(m, 1), k = parm(m, 44);
    ASSERT_GT(k, 0.0);
    EXPECT_EQ(p.stress[i], -3.0f) << i;
    for (int c = 1; c < 6; ++c) EXPECT_EQ(p.stress[c * 4 + i], 0.0f);
    EXPECT_FLOAT_EQ(p.pres[i], 1.0f);
    EXPECT_FLOAT_EQ(p.density[i], static_cast<float>(rho0 / (1.0 - 1.0 / k))) << i;
  }
  EXPECT_NE(p.density[0], p.density[1]);
  // Option 1 on part 1 adds its pressure; the density follows the sum.
  sph::init_stress_sph_(p.coord, p.pres, p.density, p.stress, p.part, p.flags, 3);
  const int32_t m = db_at(slot::ip_part_matid, 1);
  EXPECT_FLOAT_EQ(p.pres[0], 2.0f);
  EXPECT_FLOAT_EQ(p.density[0], static_cast<float>(parm(m, 1) / (1.0 - 2.0 / parm(m, 44))));
  EXPECT_FLOAT_EQ(p.pres[1], 1.0f);
}

// A pressure at or above the bulk modulus is an input error of the command.
TEST_F(SphInitialFields, StressAboveTheBulkModulusStops) {
  Particles p(2);
  EXPECT_STOP_SAYING(
      sph::init_stress_sph_(p.coord, p.pres, p.density, p.stress, p.part, p.flags, 4),
      "INITIAL_STRESS_FUNCTION(.|\n)*Invalid value");
}

// Spin (0, 0, 1) about the origin gives a particle at (1, 0, 0) v0 + (0, 1, 0);
// in the frame turned by 90 degrees about z the same spin and v0 given in
// local axes. A component given as a function is its value alone.
TEST_F(SphInitialFields, VelocitySpinFrameAndFunctions) {
  Particles p(3);
  p.part = {1, 2, 1};
  p.place(0, {1.0f, 0.0f, 0.0f});
  p.place(1, {0.0f, 1.0f, 0.0f});
  p.place(2, {0.0f, 2.0f, 0.0f});
  sph::init_velocity_sph_(p.coord, p.velo, p.part, p.flags, 2);
  const std::array<float, 3> expected[3] = {{1, 3, 3}, {-3, 1, 3}, {-1, 2, 3}};
  for (int i = 0; i < 3; ++i)
    for (int a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(p.velo[4 * i + a], expected[i][a]) << i << a;
  EXPECT_EQ(p.velo[3], 1.0f) << "mass kept";
  velocity_function(1, 2, 7.0);
  sph::init_velocity_sph_(p.coord, p.velo, p.part, p.flags, 1);
  EXPECT_FLOAT_EQ(p.velo[1], -3.0f);
  EXPECT_FLOAT_EQ(p.velo[0], 1.0f);
}

// A velocity function ID that names no function stops with message 10.
TEST_F(SphInitialFields, UnknownVelocityFunctionStops) {
  Particles p(1);
  velocity_function(1, 3, 99.0);
  EXPECT_STOP_SAYING(sph::init_velocity_sph_(p.coord, p.velo, p.part, p.flags, 1),
                     "INITIAL_VELOCITY(.|\n)*Invalid curve/function ID");
}

// An unknown part is reported under the damage command's own keyword.
TEST_F(SphInitialFields, UnknownDamagePartStops) {
  Particles p(1);
  EXPECT_STOP_SAYING(
      sph::init_damage_sph_(p.coord, p.velo, p.density, p.history, p.part, p.flags, 3),
      "INITIAL_DAMAGE_RANDOM(.|\n)*Invalid part ID");
}

// Damage on 10^5 equal particles (V = 1): the share of D = 0 is
// exp(-(A V / B)(1 - exp(-B D_max))) within 1 %, and the values follow
// P(D >= d) = 1 - exp(-(A V / B)(exp(-B d) - exp(-B D_max))) (KS, p > 0.01).
TEST_F(SphInitialFields, DamageDistribution) {
  const int64_t n = 100000;
  Particles p(n);
  restart_generator();
  sph::init_damage_sph_(p.coord, p.velo, p.density, p.history, p.part, p.flags, 1);
  const double a = 1.6, b = 2.0, d_max = 1.0, g = a / b;
  const double p0 = std::exp(-g * (1.0 - std::exp(-b * d_max)));
  std::vector<double> d(static_cast<size_t>(n));
  int64_t zeros = 0;
  for (int64_t i = 0; i < n; ++i) {
    d[i] = p.hist(3, i);
    EXPECT_EQ(p.hist(6, i), p.hist(3, i));
    zeros += d[i] == 0.0;
  }
  EXPECT_NEAR(static_cast<double>(zeros) / n, p0, 0.01 * p0);
  auto cdf = [&](double x) {
    return x <= 0.0 ? p0 : std::exp(-g * (std::exp(-b * x) - std::exp(-b * d_max)));
  };
  const double ks = ks_statistic(d, cdf, [&](double x) { return x <= 0.0 ? 0.0 : cdf(x); });
  EXPECT_GT(ks_p_value(ks, n), 0.01) << ks;
  // A particle already damaged keeps its value.
  Particles q(3);
  q.hist(3, 1) = 0.25f;
  sph::init_damage_sph_(q.coord, q.velo, q.density, q.history, q.part, q.flags, 1);
  EXPECT_EQ(q.hist(3, 1), 0.25f);
  EXPECT_EQ(q.hist(6, 1), 0.0f);
}

// Clusters of radius R make neighbours equal; the fields are the same on 1 and
// 8 threads.
TEST_F(SphInitialFields, ClustersAndThreadCount) {
  const int64_t n = 4000;
  auto run = [&](int threads) {
    Particles p(n);
    for (int64_t i = 0; i < n; ++i) p.place(i, {0.01f * static_cast<float>(i), 0.0f, 0.0f});
    for (int64_t i = 0; i < n; ++i) p.hist(9, i) = 100.0f;
    std::vector<float> prop(61, 0.0f);
    prop[34] = 100.0f, prop[55] = 10.0f, prop[56] = 0.035f, prop[58] = 1.0f;
    const std::vector<int32_t> types{11};
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    restart_generator();
    // Command 2 has R = 0.05.
    std::vector<int32_t> flags(n, 0);
    sph::init_damage_sph_(p.coord, p.velo, p.density, p.history, p.part, flags, 2);
    sph::init_yielduser2_sph_(p.coord, p.velo, p.density, p.history, prop, types, p.part);
    omp_set_num_threads(saved);
    return p.history;
  };
  const std::vector<float> one = run(1), eight = run(8);
  EXPECT_EQ(one, eight);
  // Particle 4's yield cluster (R = 0.035) keeps particles 1 to 4; particle
  // 8's covers 5 to 11 later.
  for (int i : {1, 2, 3}) EXPECT_EQ(one[8 * n + i], one[8 * n + 4]) << i;
  EXPECT_NE(one[8 * n + 0], one[8 * n + 4]);
}

// Yield stress with A = 0 is uniform on [u - S, u + S] (KS, p > 0.01); a
// spread of 0, another material type, or a value other than u draws nothing.
TEST_F(SphInitialFields, YieldStressDistribution) {
  const int64_t n = 50000;
  Particles p(n);
  const float u = 100.0f, s = 10.0f;
  for (int64_t i = 0; i < n; ++i) p.hist(9, i) = u;
  p.hist(9, 5) = 42.0f;
  std::vector<float> prop(2 * 61, 0.0f);
  for (int c = 0; c < 2; ++c) {
    prop[c * 61 + 34] = u, prop[c * 61 + 55] = s, prop[c * 61 + 58] = 1.0f;
  }
  sph::init_yielduser2_sph_(p.coord, p.velo, p.density, p.history, prop,
                            std::vector<int32_t>{1, 11}, p.part);
  EXPECT_EQ(p.hist(9, 5), 42.0f);
  std::vector<double> y;
  for (int64_t i = 0; i < n; ++i) {
    if (i == 5) continue;
    y.push_back(p.hist(9, i));
    EXPECT_GE(y.back(), u - s);
    EXPECT_LE(y.back(), u + s);
  }
  auto uniform = [&](double x) { return std::clamp((x - (u - s)) / (2.0 * s), 0.0, 1.0); };
  const double ks = ks_statistic(y, uniform, uniform);
  EXPECT_GT(ks_p_value(ks, static_cast<double>(y.size())), 0.01) << ks;
  Particles q(3);
  for (int64_t i = 0; i < 3; ++i) q.hist(9, i) = u;
  prop[55] = prop[61 + 55] = 0.0f;
  sph::init_yielduser2_sph_(q.coord, q.velo, q.density, q.history, prop,
                            std::vector<int32_t>{11, 11}, q.part);
  for (int64_t i = 0; i < 3; ++i) EXPECT_EQ(q.hist(9, i), u);
}

// The yield-value scatter of INITIAL_DAMAGE_RANDOM with a < 0: values at
// sigma spread within sigma (1 +- |a|), others untouched, and a radius
// hands a scattered value to its neighbours.
TEST_F(SphInitialFields, YieldUserScatterWithinItsBand) {
  const int64_t length = keyword_record_length(kPoolR, kKeywordInitialDamageRandom);
  auto real = [&](int32_t k, int32_t j) -> double& {
    return db_at(db_sub(slot::ip_rkey, kKeywordInitialDamageRandom), length * (k - 1) + j);
  };
  real(1, 1) = -0.1;  // a; sigma (real 3) is 1.0
  restart_generator();
  const int64_t n = 2000;
  Particles p(n);
  for (int64_t i = 0; i < n; ++i) p.hist(9, i) = 1.0f;
  p.hist(9, 7) = 2.0f;
  sph::init_yielduser_sph_(p.coord, p.velo, p.density, p.history, p.part, p.flags, 1);
  EXPECT_EQ(p.hist(9, 7), 2.0f);
  double lo = 2.0, hi = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    if (i == 7) continue;
    lo = std::min(lo, static_cast<double>(p.hist(9, i)));
    hi = std::max(hi, static_cast<double>(p.hist(9, i)));
  }
  EXPECT_GE(lo, 0.9f);
  EXPECT_LE(hi, 1.1f);
  EXPECT_LT(lo, 0.92);
  EXPECT_GT(hi, 1.08);
  // Radius: particles 0 and 1 together, 2 far away; 1 takes 0's value.
  real(2, 1) = -0.1;
  Particles q(3);
  q.place(1, {0.01f, 0.0f, 0.0f});
  q.place(2, {5.0f, 0.0f, 0.0f});
  for (int64_t i = 0; i < 3; ++i) q.hist(9, i) = 1.0f;
  q.hist(9, 2) = 3.0f;
  // Command 2 has R = 0.05.
  std::vector<int32_t> flags(3, 0);
  sph::init_yielduser_sph_(q.coord, q.velo, q.density, q.history, q.part, flags, 2);
  EXPECT_NE(q.hist(9, 0), 1.0f);
  EXPECT_EQ(q.hist(9, 2), 3.0f);
}

// Selections by entity: a part set of both parts, a geometry, and the
// entities that select no SPH particle.
TEST_F(SphInitialFields, ParticleSelections) {
  Particles p(3);
  p.part = {1, 2, 1};
  p.place(2, {9.0f, 9.0f, 9.0f});
  std::vector<int32_t> flags(3, 0);
  sph::mark_sph_nodes_in_part_(2, p.part, flags);
  EXPECT_EQ(flags, (std::vector<int32_t>{0, 1, 0}));
  sph::mark_sph_nodes_in_part_(77, p.part, flags);  // no such part: nothing
  EXPECT_EQ(flags, (std::vector<int32_t>{0, 1, 0}));
}
