// Initial damage and yield-stress fields, heat-affected zones and the
// distance to a surface: the samplers against their distribution laws
// (Kolmogorov-Smirnov), the neighbourhood extremes against brute force, the
// function command and the zones against closed forms, on models built
// in-process.
#include "materials/damage/initial_fields.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "model/build/build_test_support.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "expressions.h"
#include "globals.h"
#include "mesh_access.h"
#include "model_sets.h"
#include "parameters.h"
#include "support/scratch_run.h"
#include "surface_distance.h"
#include "units.h"

namespace {

// ---- Kolmogorov-Smirnov ------------------------------------------------------------

// sqrt(n) times the largest gap between the empirical distribution of the
// samples and F (left limits from F_left, for laws with atoms).
double ks_statistic(std::vector<double> x, const std::function<double(double)>& f,
                    const std::function<double(double)>& f_left) {
  std::sort(x.begin(), x.end());
  const double n = static_cast<double>(x.size());
  double d = 0.0;
  for (size_t i = 0; i < x.size();) {
    size_t j = i;
    while (j < x.size() && x[j] == x[i]) ++j;
    d = std::max(d, std::abs(static_cast<double>(j) / n - f(x[i])));
    d = std::max(d, std::abs(static_cast<double>(i) / n - f_left(x[i])));
    i = j;
  }
  return std::sqrt(n) * d;
}
// p > 0.01 for the asymptotic Kolmogorov distribution.
constexpr double kKsLimit = 1.628;

// Flaw law: F(x) = exp(-V A/B (e^(-Bx) - e^(-B Dmax))), atom at 0.
double flaw_law(double x, double v, double a, double b, double d_max) {
  if (x < 0.0) return 0.0;
  if (x >= d_max) return 1.0;
  return std::exp(-v * a / b * (std::exp(-b * x) - std::exp(-b * d_max)));
}

void seed_generator(int32_t seed) {
  initialize_random_number_generator_(seed);
  ig(kRandomStarted) = 1;
}

// ---- Decks ---------------------------------------------------------------------------

const char* kJc =
    "*MAT_JC\n\"jc steel\"\n1, 7850.0, 2.1e11, 0.3\n2.0e8, 4.0e8, 0.5, 0.0, 1.0, 293.0, "
    "1800.0, 1.0\n";
const char* kJc2 =
    "*MAT_JC\n\"other steel\"\n2, 7850.0, 2.1e11, 0.3\n2.0e8, 4.0e8, 0.5, 0.0, 1.0, 293.0, "
    "1800.0, 1.0\n";

// nx x ny x nz unit hexahedra sharing their nodes; part_of(i, j, k) gives
// each element's part (parts 1 and 2, materials mat1 and mat2).
std::string blocks(int32_t nx, int32_t ny, int32_t nz,
                   const std::function<int32_t(int32_t, int32_t, int32_t)>& part_of,
                   const std::string& extra, int32_t mat2 = 1) {
  std::ostringstream d;
  d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*PART\n\"one\"\n1, 1\n*PART\n\"two\"\n2, " << mat2
    << "\n"
    << kJc << (mat2 == 2 ? kJc2 : "") << "*NODE\n";
  auto id = [&](int32_t i, int32_t j, int32_t k) { return 1 + i + (nx + 1) * (j + (ny + 1) * k); };
  for (int32_t k = 0; k <= nz; ++k)
    for (int32_t j = 0; j <= ny; ++j)
      for (int32_t i = 0; i <= nx; ++i)
        d << id(i, j, k) << ", " << i << ".0, " << j << ".0, " << k << ".0\n";
  d << "*ELEMENT_SOLID\n";
  int32_t e = 1;
  for (int32_t k = 0; k < nz; ++k)
    for (int32_t j = 0; j < ny; ++j)
      for (int32_t i = 0; i < nx; ++i)
        d << e++ << ", " << part_of(i, j, k) << ", " << id(i, j, k) << ", " << id(i + 1, j, k)
          << ", " << id(i + 1, j + 1, k) << ", " << id(i, j + 1, k) << ", " << id(i, j, k + 1)
          << ", " << id(i + 1, j, k + 1) << ", " << id(i + 1, j + 1, k + 1) << ", "
          << id(i, j + 1, k + 1) << "\n";
  d << extra << "*END\n";
  return d.str();
}
std::string one_part(int32_t n, const std::string& extra) {
  return blocks(
      n, n, n, [](int32_t, int32_t, int32_t) { return 1; }, extra);
}

std::array<double, 3> point(int32_t e, int32_t p) {
  std::array<double, 3> x{};
  ip_coord_(e, kHexl, p, x);
  return x;
}
double history(int32_t e, int32_t p, int32_t k) {
  double v = 0.0;
  get_history_variable_(e, kHexl, p, k, v);
  return v;
}
int32_t hexl_count() {
  return ig(kSolidCountFirst + kHexl - 1);
}

using FieldBuild = BuildTest;

// ---- Distance to a surface --------------------------------------------------------------

// Faces of the built model: the exterior ones and all.
std::vector<int32_t> exterior_faces() {
  std::vector<int32_t> list;
  for (int32_t f = 1; f <= ig(kFaceCount); ++f)
    if (db_at(slot::ip_face_ext, f) != 0) list.push_back(f);
  return list;
}
// Unit normal (x3 - x1) x (x4 - x2) of a face.
std::array<double, 3> face_normal(int32_t f) {
  const int32_t* w = &db_at(slot::ip_face_1, 6LL * (f - 1) + 1);
  auto x = [](int32_t n) { return &db_at(slot::ip_node_coord, 3LL * (n - 1) + 1); };
  const double* x4 = w[3] > 0 ? x(w[3]) : x(w[2]);
  double a[3], b[3];
  for (int i = 0; i < 3; ++i) a[i] = x(w[2])[i] - x(w[0])[i], b[i] = x4[i] - x(w[1])[i];
  std::array<double, 3> n{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                          a[0] * b[1] - a[1] * b[0]};
  const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (double& v : n) v /= l;
  return n;
}
// Brute force: the smallest measure over the faces passing the filters.
double brute_distance(const double* x, const std::vector<int32_t>& faces, const double* dir) {
  double best = 1e20;
  for (int32_t f : faces) {
    if (dir != nullptr) {
      const auto n = face_normal(f);
      if (n[0] * dir[0] + n[1] * dir[1] + n[2] * dir[2] < 0.3) continue;
    }
    const int32_t* w = &db_at(slot::ip_face_1, 6LL * (f - 1) + 1);
    auto c = [](int32_t n) { return &db_at(slot::ip_node_coord, 3LL * (n - 1) + 1); };
    double d = 1e10, s = 0.0;
    geo_check_inside_(c(w[0]), c(w[1]), c(w[2]), x, s, d);
    geo_check_inside_(c(w[0]), c(w[2]), c(w[3]), x, s, d);
    best = std::min(best, d);
  }
  return best;
}

// A grid of points above the top face z = 3 of a 3 x 3 x 3 block: over the
// plane the measure is 0.999 of the height, in every mode that sees the top.
TEST_F(FieldBuild, DistanceToAPlaneSurfaceFromAGridOfPoints) {
  read_deck_text(one_part(3, ""));
  run_build_to_initial_states();
  const std::vector<int32_t> outer = exterior_faces();
  ASSERT_EQ(outer.size(), 54u);
  for (double h : {0.25, 1.0, 2.5})
    for (double x = 0.1; x < 3.0; x += 0.4)
      for (double y = 0.15; y < 3.0; y += 0.45) {
        const double p[3] = {x, y, 3.0 + h};
        double d = 0.0, none[3] = {};
        int32_t at = 0;
        distance_to_surface_(p, outer.data(), static_cast<int32_t>(outer.size()), d, 1, 0, 0, none,
                             at);
        EXPECT_NEAR(d, 0.999 * h, 1e-12);
        const int32_t f = outer[static_cast<size_t>(at - 1)];
        EXPECT_NEAR(std::abs(face_normal(f)[2]), 1.0, 1e-12);
        // All faces, exterior flag on: the same answer, the face number back.
        distance_to_surface_(p, nullptr, ig(kFaceCount), d, 0, 1, 0, none, at);
        EXPECT_NEAR(d, 0.999 * h, 1e-12);
        EXPECT_NEAR(db_at(slot::ip_face_center, 3LL * at), 3.0, 1e-12);
      }
}

struct DistanceCase {
  const char* name;
  std::array<double, 3> point;
  bool list_all, exterior;
  std::array<double, 3> direction;  // zero: no direction test
};
class DistanceModes : public BuildTest, public testing::WithParamInterface<DistanceCase> {};

// Each mode against a brute-force scan over the same faces.
TEST_P(DistanceModes, MatchBruteForce) {
  const DistanceCase& c = GetParam();
  read_deck_text(one_part(3, ""));
  run_build_to_initial_states();
  std::vector<int32_t> all;
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) all.push_back(f);
  const std::vector<int32_t> scanned = c.exterior ? exterior_faces() : all;
  const bool directed = c.direction != std::array<double, 3>{};
  std::array<double, 3> unit = c.direction;
  const double l = std::sqrt(unit[0] * unit[0] + unit[1] * unit[1] + unit[2] * unit[2]);
  if (directed)
    for (double& v : unit) v /= l;
  const double expected = brute_distance(c.point.data(), scanned, directed ? unit.data() : nullptr);
  double d = 0.0;
  int32_t at = 0;
  std::array<double, 3> dir = c.direction;
  if (c.list_all)
    distance_to_surface_(c.point.data(), nullptr, ig(kFaceCount), d, 0, c.exterior ? 1 : 0,
                         directed ? 1 : 0, dir.data(), at);
  else
    distance_to_surface_(c.point.data(), scanned.data(), static_cast<int32_t>(scanned.size()), d, 1,
                         0, directed ? 1 : 0, dir.data(), at);
  EXPECT_DOUBLE_EQ(d, expected);
  // The direction comes back normalised.
  if (directed)
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(dir[i], unit[i], 1e-15);
}
INSTANTIATE_TEST_SUITE_P(
    Modes, DistanceModes,
    testing::Values(DistanceCase{"centre_all", {1.5, 1.5, 1.5}, true, false, {}},
                    DistanceCase{"centre_exterior", {1.5, 1.5, 1.5}, true, true, {}},
                    DistanceCase{"centre_list", {1.4, 1.6, 1.2}, false, false, {}},
                    DistanceCase{"outside_corner", {-1.0, -2.0, 4.5}, false, true, {}},
                    DistanceCase{"up", {1.3, 1.7, 5.0}, true, true, {0.0, 0.0, 4.0}},
                    DistanceCase{"down", {1.3, 1.7, 5.0}, true, true, {0.0, 0.0, -4.0}},
                    DistanceCase{"slanted", {0.7, 2.2, -1.0}, false, false, {1.0, 2.0, 0.5}}),
    [](const testing::TestParamInfo<DistanceCase>& i) { return std::string(i.param.name); });

// Equal distances: the first face in the list wins; no face, or none passing
// the direction test, gives 1e20 and position 1.
TEST_F(FieldBuild, DistanceTiesAndNoFace) {
  read_deck_text(one_part(2, ""));
  run_build_to_initial_states();
  // Two top faces of the 2 x 2 x 2 block meet along x = 1 at z = 2.
  std::vector<int32_t> top;
  for (int32_t f : exterior_faces())
    if (std::abs(db_at(slot::ip_face_center, 3LL * f) - 2.0) < 1e-12 &&
        std::abs(db_at(slot::ip_face_center, 3LL * f - 1) - 0.5) < 1e-12)
      top.push_back(f);
  ASSERT_EQ(top.size(), 2u);
  const double p[3] = {1.0, 0.5, 3.0};
  double d = 0.0, none[3] = {};
  int32_t at = 0;
  distance_to_surface_(p, top.data(), 2, d, 1, 0, 0, none, at);
  EXPECT_EQ(at, 1);
  std::swap(top[0], top[1]);
  distance_to_surface_(p, top.data(), 2, d, 1, 0, 0, none, at);
  EXPECT_EQ(at, 1);
  EXPECT_NEAR(d, 0.999, 1e-12);
  distance_to_surface_(p, top.data(), 0, d, 1, 0, 0, none, at);
  EXPECT_EQ(d, 1e20);
  EXPECT_EQ(at, 1);
  double sideways[3] = {1.0, 0.0, 0.0};
  distance_to_surface_(p, top.data(), 2, d, 1, 0, 1, sideways, at);
  EXPECT_EQ(d, 1e20);
  EXPECT_EQ(at, 1);
}

// ---- Samplers ---------------------------------------------------------------------------

struct FlawLaw {
  double v, a, b, d_max;
};
class FlawSamples : public testing::TestWithParam<FlawLaw> {};

TEST_P(FlawSamples, FollowTheFlawLaw) {
  const FlawLaw& c = GetParam();
  seed_generator(12345);
  std::vector<double> x;
  for (int k = 0; k < 20000; ++k) {
    x.push_back(initial_damage_distribution_compute_(c.v, c.a, c.b, c.d_max));
    ASSERT_GE(x.back(), 0.0);
    ASSERT_LE(x.back(), c.d_max);
  }
  const auto f = [&](double t) { return flaw_law(t, c.v, c.a, c.b, c.d_max); };
  const auto left = [&](double t) { return t <= 0.0 ? 0.0 : f(t); };
  EXPECT_LT(ks_statistic(x, f, left), kKsLimit);
}
INSTANTIATE_TEST_SUITE_P(Laws, FlawSamples,
                         testing::Values(FlawLaw{0.125, 40.0, 5.0, 1.0},
                                         FlawLaw{2.0, 3.0, 2.0, 0.8},
                                         FlawLaw{1e-3, 1e4, 20.0, 0.5}));

TEST(FlawSampler, ZeroSlopeGivesNoDamage) {
  seed_generator(3);
  for (int k = 0; k < 100; ++k)
    EXPECT_EQ(initial_damage_distribution_compute_(1.0, 5.0, 0.0, 1.0), 0.0);
}

TEST(SurfaceSampler, FollowsTheWeibullLaw) {
  seed_generator(99);
  const double a = 0.3, q = 0.4, m = 3.0, d_max = 0.9;
  std::vector<double> x;
  for (int k = 0; k < 20000; ++k)
    x.push_back(initial_damage_distribution_compute_surface_(a, q, m, d_max));
  // F(x) = exp(-a ((1 - x)/q)^m) on [0, D_max); atoms at 0 and D_max.
  const auto f = [&](double t) {
    if (t < 0.0) return 0.0;
    if (t >= d_max) return 1.0;
    return std::exp(-a * std::pow((1.0 - t) / q, m));
  };
  const auto left = [&](double t) {
    return t <= 0.0 ? 0.0 : (t >= d_max ? f(d_max - 1e-15) : f(t));
  };
  EXPECT_LT(ks_statistic(x, f, left), kKsLimit);
}

TEST(YieldSampler, FollowsTheVolumeWeibullLawWithinItsBounds) {
  seed_generator(7);
  const double v = 0.5, s0 = 300.0, m = 8.0;
  std::vector<double> x;
  for (int k = 0; k < 10000; ++k)
    x.push_back(initial_sigy_distribution_compute_(v, s0, m, 0.0, 0.0));
  const auto f = [&](double s) {
    return s <= 0.0 ? 0.0 : 1.0 - std::exp(-v * std::pow(s / s0, m));
  };
  EXPECT_LT(ks_statistic(x, f, f), kKsLimit);
  // Bounds hold; sigma_max 0 is no bound.
  for (int k = 0; k < 2000; ++k) {
    const double s = initial_sigy_distribution_compute_(v, s0, m, 290.0, 330.0);
    EXPECT_GE(s, 290.0);
    EXPECT_LE(s, 330.0);
  }
  double largest = 0.0;
  for (int k = 0; k < 2000; ++k)
    largest = std::max(largest, initial_sigy_distribution_compute_(v, s0, m, 0.0, 0.0));
  EXPECT_GT(largest, 330.0);
}

// f(D) = A e^(-BD) integrated by the function sampler follows the closed law.
TEST_F(FieldBuild, FunctionSamplerFollowsTheFlawLaw) {
  read_deck_text(one_part(1, "*FUNCTION\n9\n40*exp(-5*dmg)\n"));
  run_build_to_initial_states();
  const int32_t f = curve_u2i_(9, 0);
  ASSERT_GT(f, 0);
  seed_generator(4242);
  std::vector<double> x;
  for (int k = 0; k < 10000; ++k)
    x.push_back(initial_damage_distribution_compute_fcn_(0.125, f, 1.0));
  const auto law = [](double t) { return flaw_law(t, 0.125, 40.0, 5.0, 1.0); };
  const auto left = [&](double t) { return t <= 0.0 ? 0.0 : law(t); };
  // The trapezoidal rule over 100 steps is exact to about 1e-4 here.
  EXPECT_LT(ks_statistic(x, law, left), kKsLimit);
}

// ---- INITIAL_DAMAGE_RANDOM -----------------------------------------------------------------

std::string random_command(const std::string& fields) {
  return "*INITIAL_DAMAGE_RANDOM\n" + fields + "\n";
}

// 22^3 unit hexahedra, R = 0: the corner samples (V = 1/8) follow the law,
// atom at 0 included.
TEST_F(FieldBuild, RandomCornerSamplesFollowTheLaw) {
  read_deck_text(one_part(22, random_command("6, 1, 40.0, 5.0, 1.0, 0.0, 0, 0")));
  run_build_to_initial_states();
  std::vector<double> x;
  for (int32_t e = 1; e <= hexl_count(); ++e)
    for (int32_t p = 1; p <= 8; ++p) x.push_back(damage_level_(e, kHexl, p));
  ASSERT_GT(x.size(), 80000u);
  const auto law = [](double t) { return flaw_law(t, 0.125, 40.0, 5.0, 1.0); };
  const auto left = [&](double t) { return t <= 0.0 ? 0.0 : law(t); };
  EXPECT_LT(ks_statistic(x, law, left), kKsLimit);
}

// Commands that change nothing: A = 0 (first, so that no heading is written
// for the others either), B = 0, D_max = 0. B = 0 still echoes.
TEST_F(FieldBuild, RandomCommandsWithoutDamage) {
  read_deck_text(one_part(3, random_command("6, 1, 0.0, 5.0, 1.0, 0.0, 0, 0") +
                                 random_command("6, 1, 40.0, 0.0, 1.0, 0.0, 0, 0") +
                                 random_command("6, 1, 40.0, 5.0, 0.0, 0.0, 0, 0")));
  run_build_to_initial_states();
  for (int32_t e = 1; e <= hexl_count(); ++e)
    for (int32_t p = 1; p <= 8; ++p) EXPECT_EQ(damage_level_(e, kHexl, p), 0.0);
  unit_close(kUnitInfo);
  std::ifstream in(folder_ / "kestrom.info");
  std::stringstream info;
  info << in.rdbuf();
  EXPECT_EQ(info.str().find("[ INITIAL DAMAGE RANDOM ]"), std::string::npos);
  EXPECT_EQ(info.str().find("  COMMAND ID                  1\n"), std::string::npos);
  EXPECT_NE(info.str().find("  COMMAND ID                  2\n"), std::string::npos) << info.str();
  EXPECT_EQ(info.str().find("  COMMAND ID                  3\n"), std::string::npos);
}

// R > 0: every point carries the largest corner sample within R, by brute
// force over the same draws (seed 77 replayed); the yield stress follows the
// curve at the final value.
TEST_F(FieldBuild, RandomNeighbourhoodMaximumEqualsBruteForce) {
  const double r = 1.3;
  read_deck_text(one_part(6, "*PARAMETER\nseed = 77\n*CURVE\n5\n0.0, 100.0\n1.0, 300.0\n" +
                                 random_command("6, 1, 4.0, 3.0, 1.0, 1.3, 5, 0")));
  run_build_to_initial_states();
  const int32_t n = hexl_count();
  seed_generator(77);
  std::vector<double> drawn, x;
  for (int32_t e = 1; e <= n; ++e)
    for (int32_t p = 1; p <= 8; ++p) {
      drawn.push_back(
          initial_damage_distribution_compute_(element_volume_(e, kHexl) / 8, 4.0, 3.0, 1.0));
      const auto at = point(e, p);
      x.insert(x.end(), at.begin(), at.end());
    }
  int32_t raised = 0;
  for (size_t i = 0; i < drawn.size(); ++i) {
    double expected = drawn[i];
    for (size_t j = 0; j < drawn.size(); ++j) {
      const double dx = x[3 * i] - x[3 * j], dy = x[3 * i + 1] - x[3 * j + 1],
                   dz = x[3 * i + 2] - x[3 * j + 2];
      if (dx * dx + dy * dy + dz * dz <= r * r) expected = std::max(expected, drawn[j]);
    }
    const int32_t e = static_cast<int32_t>(i / 8) + 1, p = static_cast<int32_t>(i % 8) + 1;
    // The replayed volume may differ in its last bit from the one at build.
    ASSERT_NEAR(damage_level_(e, kHexl, p), expected, 1e-12) << "element " << e << " point " << p;
    EXPECT_NEAR(sigy_level_(e, kHexl, p), 100.0 + 200.0 * expected, 1e-9);
    raised += expected > drawn[i] ? 1 : 0;
  }
  EXPECT_GT(raised, 100);
}

// ---- INITIAL_DAMAGE_SURFACE_RANDOM ------------------------------------------------------------

// Only points next to the exterior faces of the part are damaged; a region
// without exterior faces (the inner nodes of a geometry) changes nothing.
TEST_F(FieldBuild, SurfaceDamageOnlyNextToTheSurface) {
  read_deck_text(one_part(4, "*INITIAL_DAMAGE_SURFACE_RANDOM\n6, 1, 0.9, 2.0, 0.8, 0.0, 0, 0\n"));
  run_build_to_initial_states();
  int32_t damaged = 0;
  for (int32_t e = 1; e <= hexl_count(); ++e)
    for (int32_t p = 1; p <= 8; ++p) {
      const double d = damage_level_(e, kHexl, p);
      std::array<int32_t, 3> faces{};
      std::array<double, 3> shares{};
      ip_external_face_(e, kHexl, p, faces, shares);
      const bool outer = faces[0] + faces[1] + faces[2] > 0;
      if (!outer) EXPECT_EQ(d, 0.0);
      EXPECT_LE(d, 0.8);
      damaged += d > 0.0 ? 1 : 0;
    }
  EXPECT_GT(damaged, 50);
}

// ---- INITIAL_DAMAGE_FUNCTION --------------------------------------------------------------------

// Part 2 (the upper layer) of a two-part block gets the constant 0.3; part 1
// stays undamaged.
TEST_F(FieldBuild, FunctionConstantOnOnePart) {
  read_deck_text(blocks(
      2, 2, 2, [](int32_t, int32_t, int32_t k) { return k + 1; },
      "*FUNCTION\n4\n0.3\n*INITIAL_DAMAGE_FUNCTION\n6, 2, 4, 0\n"));
  run_build_to_initial_states();
  for (int32_t e = 1; e <= hexl_count(); ++e)
    for (int32_t p = 1; p <= 8; ++p)
      EXPECT_EQ(damage_level_(e, kHexl, p), element_pid_(e, kHexl) == 2 ? 0.3 : 0.0);
}

// A function of position, by selector: did 0 and 1 land in the damage slot
// 4 of the Johnson-Cook history, did 2 in slot 5; values above 1 stay.
TEST_F(FieldBuild, FunctionOfPositionBySelector) {
  read_deck_text(one_part(2,
                          "*FUNCTION\n4\nx*x + 2*y - z/3\n*FUNCTION\n5\n1.5 + x\n"
                          "*INITIAL_DAMAGE_FUNCTION\n6, 1, 4, 0\n"
                          "*INITIAL_DAMAGE_FUNCTION\n6, 1, 4, 1\n"
                          "*INITIAL_DAMAGE_FUNCTION\n6, 1, 5, 2\n"));
  run_build_to_initial_states();
  for (int32_t e = 1; e <= hexl_count(); ++e)
    for (int32_t p = 1; p <= 8; ++p) {
      const auto x = point(e, p);
      const double f = x[0] * x[0] + 2 * x[1] - x[2] / 3;
      EXPECT_NEAR(history(e, p, 4), 2 * f, 1e-12);
      EXPECT_NEAR(history(e, p, 5), 1.5 + x[0], 1e-12);
    }
}

// ---- INITIAL_YIELD_STRESS_RANDOM ---------------------------------------------------------------

// Two parts side by side (x < 3: part 1, else part 2), R = 1.2 reaching
// across the interface: every point takes the smallest draw within R of its
// own part (brute force over the replayed draws); a second command on part 1
// does not apply.
TEST_F(FieldBuild, YieldNeighbourhoodMinimumStaysInItsPart) {
  const double r = 1.2;
  read_deck_text(blocks(
      6, 3, 3, [](int32_t i, int32_t, int32_t) { return i < 3 ? 1 : 2; },
      "*PARAMETER\nseed = 31\n"
      "*INITIAL_YIELD_STRESS_RANDOM\n6, 1, 300.0, 8.0, 0.0, 0.0, 1.2\n"
      "*INITIAL_YIELD_STRESS_RANDOM\n6, 2, 500.0, 8.0, 0.0, 0.0, 1.2\n"
      "*INITIAL_YIELD_STRESS_RANDOM\n6, 1, 9000.0, 8.0, 0.0, 0.0, 0.0\n"));
  run_build_to_initial_states();
  seed_generator(31);
  const int32_t n = hexl_count();
  std::vector<double> drawn, x;
  std::vector<int32_t> part;
  for (int32_t e = 1; e <= n; ++e)
    for (int32_t p = 1; p <= 8; ++p) {
      const int32_t pid = part_i2u_(element_pid_(e, kHexl));
      drawn.push_back(initial_sigy_distribution_compute_(ip_volume_(e, kHexl, p),
                                                         pid == 1 ? 300.0 : 500.0, 8.0, 0.0, 0.0));
      const auto at = point(e, p);
      x.insert(x.end(), at.begin(), at.end());
      part.push_back(pid);
    }
  int32_t lowered = 0;
  for (size_t i = 0; i < drawn.size(); ++i) {
    double expected = drawn[i];
    for (size_t j = 0; j < drawn.size(); ++j) {
      const double dx = x[3 * i] - x[3 * j], dy = x[3 * i + 1] - x[3 * j + 1],
                   dz = x[3 * i + 2] - x[3 * j + 2];
      if (part[i] == part[j] && dx * dx + dy * dy + dz * dz <= r * r)
        expected = std::min(expected, drawn[j]);
    }
    const int32_t e = static_cast<int32_t>(i / 8) + 1, p = static_cast<int32_t>(i % 8) + 1;
    ASSERT_EQ(sigy_level_(e, kHexl, p), expected) << "element " << e << " point " << p;
    lowered += expected < drawn[i] ? 1 : 0;
  }
  EXPECT_GT(lowered, 100);
}

// ---- INITIAL_STATE_HAZ ------------------------------------------------------------------------

const char* kHazCurves =
    "*CURVE\n7\n0.0, 200.0\n2.0, 350.0\n5.0, 350.0\n*CURVE\n8\n0.0, 0.5\n1.0, 0.0\n";

// Closed forms of the zone at measure s = 0.999 d.
double zone_yield(double d) {
  const double s = 0.999 * d;
  return s > 2.0 ? 350.0 : 200.0 + 75.0 * s;
}
double zone_damage(double d) {
  return std::max(0.0, 0.5 * (1.0 - 0.999 * d));
}

// A weld layer (part 2, z in [4, 5]) on a base block (part 1, z < 4) of
// 3 x 3 unit columns: every base point gets both curves at 0.999 of its depth
// below the interface, the weld points y_ref = 350 and no damage.
TEST_F(FieldBuild, HazFromAWeldLayerOfTheSameMaterial) {
  read_deck_text(blocks(
      3, 3, 5, [](int32_t, int32_t, int32_t k) { return k < 4 ? 1 : 2; },
      std::string(kHazCurves) + "*INITIAL_STATE_HAZ\n6, 2, 6, 1, 7, 8\n"));
  run_build_to_initial_states();
  for (int32_t e = 1; e <= hexl_count(); ++e)
    for (int32_t p = 1; p <= 8; ++p) {
      const double z = point(e, p)[2];
      if (element_pid_(e, kHexl) == part_u2i_(2, 0)) {
        EXPECT_EQ(sigy_level_(e, kHexl, p), 350.0);
        EXPECT_EQ(history(e, p, 4), 0.0);
        continue;
      }
      EXPECT_NEAR(sigy_level_(e, kHexl, p), zone_yield(4.0 - z), 1e-9) << "z = " << z;
      EXPECT_NEAR(history(e, p, 4), zone_damage(4.0 - z), 1e-12) << "z = " << z;
    }
}

// Known points of the curves: at d = 1 the yield stress is 274.925.
TEST(HazCurves, KnownValues) {
  EXPECT_NEAR(zone_yield(1.0), 274.925, 1e-9);
  EXPECT_EQ(zone_yield(3.0), 350.0);
  EXPECT_EQ(zone_damage(2.0), 0.0);
}

// A weld of another material keeps its state; a second command against the
// welded state keeps the lower yield stress and the higher damage.
TEST_F(FieldBuild, HazOtherMaterialAndAccumulation) {
  read_deck_text(blocks(
      3, 3, 5, [](int32_t, int32_t, int32_t k) { return k < 4 ? 1 : 2; },
      std::string(kHazCurves) +
          "*CURVE\n9\n0.0, 250.0\n4.0, 400.0\n*CURVE\n10\n0.0, 0.1\n3.0, 0.4\n"
          "4.0, 0.0\n"
          "*INITIAL_STATE_HAZ\n6, 2, 6, 1, 7, 8\n"
          "*INITIAL_STATE_HAZ\n6, 2, 6, 1, 9, 10\n",
      2));
  run_build_to_initial_states();
  for (int32_t e = 1; e <= hexl_count(); ++e)
    for (int32_t p = 1; p <= 8; ++p) {
      // The weld keeps the state of its start-up: the yield stress A.
      if (element_pid_(e, kHexl) == part_u2i_(2, 0)) {
        EXPECT_EQ(sigy_level_(e, kHexl, p), 2.0e8);
        EXPECT_EQ(history(e, p, 4), 0.0);
        continue;
      }
      const double d = 4.0 - point(e, p)[2], s = 0.999 * d;
      const double y2 = s > 4.0 ? 400.0 : 250.0 + 37.5 * s;
      const double d2 = s <= 3.0 ? 0.1 + 0.1 * s : std::max(0.0, 0.4 - 0.4 * (s - 3.0));
      EXPECT_NEAR(sigy_level_(e, kHexl, p), std::min(zone_yield(d), y2), 1e-9);
      EXPECT_NEAR(history(e, p, 4), std::max(zone_damage(d), d2), 1e-12);
    }
}

// A weld along a path x = 1.5, z = 4.5 (parallel to y) over a base block: the
// distance to the path; no weld elements.
TEST_F(FieldBuild, HazFromAPath) {
  read_deck_text(blocks(
      3, 3, 4, [](int32_t, int32_t, int32_t) { return 1; },
      std::string(kHazCurves) + "*PATH\n3\n1.5, -1.0, 4.5\n1.5, 4.0, 4.5\n"
                                "*INITIAL_STATE_HAZ\n-11, 3, 6, 1, 7, 8\n"));
  run_build_to_initial_states();
  for (int32_t e = 1; e <= hexl_count(); ++e)
    for (int32_t p = 1; p <= 8; ++p) {
      const auto x = point(e, p);
      const double d = std::hypot(x[0] - 1.5, x[2] - 4.5);
      const double y = d > 2.0 ? 350.0 : 200.0 + 75.0 * d;
      EXPECT_NEAR(sigy_level_(e, kHexl, p), y, 1e-9);
      EXPECT_NEAR(history(e, p, 4), std::max(0.0, 0.5 * (1.0 - d)), 1e-12);
    }
}

}  // namespace

namespace {

// A zone with a damage curve only, after one with a yield curve: the welded
// yield stress stays (a zone without yield curve gives none, not 0).
TEST_F(FieldBuild, HazWithoutYieldCurveKeepsTheWeldedYieldStress) {
  read_deck_text(blocks(
      2, 2, 3, [](int32_t, int32_t, int32_t k) { return k < 2 ? 1 : 2; },
      std::string(kHazCurves) + "*INITIAL_STATE_HAZ\n6, 2, 6, 1, 7, 0\n"
                                "*INITIAL_STATE_HAZ\n6, 2, 6, 1, 0, 8\n"));
  run_build_to_initial_states();
  for (int32_t e = 1; e <= hexl_count(); ++e)
    for (int32_t p = 1; p <= 8; ++p) {
      if (element_pid_(e, kHexl) != part_u2i_(1, 0)) continue;
      const double d = 2.0 - point(e, p)[2];
      EXPECT_NEAR(sigy_level_(e, kHexl, p), zone_yield(d), 1e-9);
      EXPECT_NEAR(history(e, p, 4), zone_damage(d), 1e-12);
    }
}

}  // namespace

namespace {

// A part enclosed by another (the centre element of a 3 x 3 x 3 block) has
// no exterior face: its surface command changes nothing.
TEST_F(FieldBuild, SurfaceDamageOfAnEnclosedPartChangesNothing) {
  read_deck_text(blocks(
      3, 3, 3, [](int32_t i, int32_t j, int32_t k) { return i == 1 && j == 1 && k == 1 ? 2 : 1; },
      "*INITIAL_DAMAGE_SURFACE_RANDOM\n6, 2, 0.9, 2.0, 0.8, 1.0, 0, 0\n"));
  run_build_to_initial_states();
  for (int32_t e = 1; e <= hexl_count(); ++e)
    for (int32_t p = 1; p <= 8; ++p) EXPECT_EQ(damage_level_(e, kHexl, p), 0.0);
}

}  // namespace

namespace {

// A given as a function reference: the function sampler draws (seed 77
// replayed), so the points carry its samples.
TEST_F(FieldBuild, RandomDensityGivenAsFunction) {
  read_deck_text(one_part(3, "*PARAMETER\nseed = 77\n*FUNCTION\n9\n40*exp(-5*dmg)\n" +
                                 random_command("6, 1, fcn(9), 5.0, 1.0, 0.0, 0, 0")));
  run_build_to_initial_states();
  seed_generator(77);
  const int32_t f = curve_u2i_(9, 0);
  for (int32_t e = 1; e <= hexl_count(); ++e)
    for (int32_t p = 1; p <= 8; ++p)
      EXPECT_NEAR(damage_level_(e, kHexl, p),
                  initial_damage_distribution_compute_fcn_(element_volume_(e, kHexl) / 8, f, 1.0),
                  1e-12);
}

// The parameters of the command covering a part: the first in input order,
// by part or part set; D_max 0 reads as 1; none gives zeros.
TEST_F(FieldBuild, ParametersOfTheCoveringCommand) {
  read_deck_text(blocks(
      2, 1, 1, [](int32_t i, int32_t, int32_t) { return i + 1; },
      "*PART\n\"three\"\n3, 1\n*SET_PART\n\"both\"\n4\n1, 2\n*CURVE\n5\n0.0, 1.0\n"
      "1.0, 2.0\n" +
          random_command("7, 4, 2.0, 3.0, 0.0, 0.5, 5, 0") +
          random_command("6, 2, 7.0, 8.0, 0.9, 0.1, 5, 0") +
          "*INITIAL_YIELD_STRESS_RANDOM\n7, 4, 300.0, 8.0, 1.0, 0.0, 0.2\n"
          "*INITIAL_YIELD_STRESS_RANDOM\n6, 2, 500.0, 9.0, 2.0, 3.0, 0.3\n"));
  run_build_to_initial_states();
  double a, b, d_max, r, s0, m, low, high, rs;
  int32_t curve;
  initial_damage_distribution_get_parameters_(part_u2i_(2, 0), a, b, d_max, r, curve);
  EXPECT_EQ(a, 2.0);
  EXPECT_EQ(b, 3.0);
  EXPECT_EQ(d_max, 1.0);
  EXPECT_EQ(r, 0.5);
  EXPECT_EQ(curve, curve_u2i_(5, 0));
  initial_damage_distribution_get_parameters_(part_u2i_(3, 0), a, b, d_max, r, curve);
  EXPECT_EQ(a + b + d_max + r + curve, 0.0);
  initial_sigy_distribution_get_parameters_(part_u2i_(2, 0), s0, m, low, high, rs);
  EXPECT_EQ(s0, 300.0);
  EXPECT_EQ(m, 8.0);
  EXPECT_EQ(low, 1.0);
  EXPECT_EQ(high, 0.0);
  EXPECT_EQ(rs, 0.2);
  initial_sigy_distribution_get_parameters_(part_u2i_(3, 0), s0, m, low, high, rs);
  EXPECT_EQ(s0 + m + low + high + rs, 0.0);
}

// A weld part without elements has no weld surface: the base keeps its
// start-up state (yield stress A, no damage).
TEST_F(FieldBuild, HazOfAWeldWithoutFacesChangesNothing) {
  read_deck_text(one_part(2, std::string(kHazCurves) + "*INITIAL_STATE_HAZ\n6, 2, 6, 1, 7, 8\n"));
  run_build_to_initial_states();
  for (int32_t e = 1; e <= hexl_count(); ++e)
    for (int32_t p = 1; p <= 8; ++p) {
      EXPECT_EQ(sigy_level_(e, kHexl, p), 2.0e8);
      EXPECT_EQ(history(e, p, 4), 0.0);
    }
}

// A stepped weld (the upper layers of the first two columns) in a 6 x 3 x 5
// block: every base point gets the curves at the smallest measure to the
// weld surface found by a scan over all its faces, without the bucket grid.
TEST_F(FieldBuild, HazBucketGridMatchesAScanOfAllWeldFaces) {
  const auto weld = [](int32_t i, int32_t, int32_t k) { return k >= 3 || (k == 2 && i < 2); };
  read_deck_text(blocks(
      6, 3, 5, [&](int32_t i, int32_t j, int32_t k) { return weld(i, j, k) ? 2 : 1; },
      std::string(kHazCurves) + "*INITIAL_STATE_HAZ\n6, 2, 6, 1, 7, 8\n"));
  run_build_to_initial_states();
  const int32_t weld_part = part_u2i_(2, 0);
  std::vector<int32_t> surface;
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
    int32_t welded = 0, adjacent = 0;
    for (int32_t j = db_at(slot::ip_face_2, f); j < db_at(slot::ip_face_2, f + 1); ++j) {
      ++adjacent;
      welded += element_pid_(db_at(slot::ip_face_3, 2LL * j - 1),
                             db_at(slot::ip_face_3, 2LL * j)) == weld_part
                    ? 1
                    : 0;
    }
    if (welded == 1 && (adjacent == 1 || adjacent == 2)) surface.push_back(f);
  }
  ASSERT_GT(surface.size(), 50u);
  int32_t zone = 0;
  for (int32_t e = 1; e <= hexl_count(); ++e) {
    if (element_pid_(e, kHexl) == weld_part) continue;
    for (int32_t p = 1; p <= 8; ++p) {
      const auto x = point(e, p);
      double s = 0.0, none[3] = {};
      int32_t at = 0;
      distance_to_surface_(x.data(), surface.data(), static_cast<int32_t>(surface.size()), s, 1, 0,
                           0, none, at);
      const double y = s > 2.0 ? 350.0 : 200.0 + 75.0 * s;
      EXPECT_NEAR(sigy_level_(e, kHexl, p), y, 1e-9);
      EXPECT_NEAR(history(e, p, 4), std::max(0.0, 0.5 * (1.0 - s)), 1e-12);
      zone += s < 2.0 ? 1 : 0;
    }
  }
  EXPECT_GT(zone, 100);
}

}  // namespace
