// MAT_LEE_TARVER at one point: the JWL functions against their closed
// forms, the start values, an unreacted point below the ignition threshold,
// the equilibrium of the phase pressures at constant mixture volume (and
// its absence for F up to 0.001), the bounds of the reaction step, the bulk
// viscosity, a fully reacted point, the energy account, the iteration cap
// and objectivity of the unreacted solid.
#include "materials/models/mat_lee_tarver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_names.h"
#include "materials/material_test_support.h"
#include "materials/models/mat_lee_tarver_cpu.h"
#include "numerics.h"
#include "support/scratch_run.h"

namespace {

namespace h = lee_tarver_hist;

constexpr double kDt = 1e-9;
constexpr double kUnreactedJwl[5] = {7.781e13, -5.031e9, 11.3, 1.13, 0.8938};
constexpr double kProductsJwl[5] = {6.5467e11, 7.1236e9, 4.45, 1.2, 0.35};
constexpr double kE0r = 6.9e9;

struct LtCard {
  double a_y = 0.2e9, b_y = 0.0, n_y = 1.0;
  double a = 0.22, b = 0.667, c = 0.667, d = 0.111, e = 0.333, g = 1.0;
  double i = 5e7, x = 20.0, y = 1.0, z = 2.0;
  double f1 = 0.02, f2 = 0.8, f3 = 0.8, g1 = 5e-3, g2 = 1e-14;
};

Record lt_record(const LtCard& k) {
  using namespace lee_tarver_slot;
  Record r{};
  r[mat_slot::kDensity] = 1903.0;
  r[mat_slot::kShearModulus] = 3.54e9;
  r[mat_slot::kBulkModulus] = jwl_bulk_(kUnreactedJwl[0], kUnreactedJwl[1], kUnreactedJwl[2],
                                        kUnreactedJwl[3], kUnreactedJwl[4], 1.0, 0.0, 0.0);
  r[kA] = k.a_y, r[kB] = k.b_y, r[kN] = k.n_y;
  for (int j = 0; j < 5; ++j)
    r[kUnreacted + j] = kUnreactedJwl[j], r[kProducts + j] = kProductsJwl[j];
  r[kReleasedEnergy] = kE0r;
  r[kIgnitionMu] = k.a, r[kExpB] = k.b, r[kExpC] = k.c, r[kExpD] = k.d, r[kExpE] = k.e;
  r[kExpG] = k.g, r[kIgnitionRate] = k.i, r[kExpX] = k.x, r[kExpY] = k.y, r[kExpZ] = k.z;
  r[kF1] = k.f1, r[kF2] = k.f2, r[kF3] = k.f3, r[kG1] = k.g1, r[kG2] = k.g2;
  init_mat_lee_tarver_cmat_(r.data());
  return r;
}

// Counts the diagnostics and keeps the last one.
struct Notes {
  int* count;
  LeeTarverIteration* last;
  void operator()(const LeeTarverIteration& it) const {
    ++*count;
    *last = it;
  }
};

struct Point {
  PointState p{h::kCount};
  double bulk = 0.0;
  int notes = 0;
  LeeTarverIteration last{};
  explicit Point(const Record& r, double v0 = 1e-9) {
    init_mat_lee_tarver_point(r.data(), p.hist.data(), v0, 1e-9, 1.25);
  }
};

void update(const Record& r, Point& q, const double* deps, bool first = false, double dt = kDt) {
  for (int i = 0; i < 6; ++i) q.p.strain[i] += deps[i];
  q.bulk = 0.0;
  mat_lee_tarver_point(deps, q.p.stress, q.p.hist.data(), r.data(), q.bulk, dt, first,
                       Notes{&q.notes, &q.last});
}

double p_u_of(double v, double e) {
  return jwl_pressure_(kUnreactedJwl[0], kUnreactedJwl[1], kUnreactedJwl[2], kUnreactedJwl[3],
                       kUnreactedJwl[4], v, e);
}
double p_r_of(double v, double e) {
  return jwl_pressure_(kProductsJwl[0], kProductsJwl[1], kProductsJwl[2], kProductsJwl[3],
                       kProductsJwl[4], v, e);
}

// Both JWL functions against their closed forms evaluated in long double.
TEST(Jwl, PressureAndBulkAgainstTheirClosedForms) {
  for (double v : {0.3, 0.7, 1.0, 1.6, 4.0, 12.0})
    for (double e : {-1e9, 0.0, 3e9}) {
      const double* c = kProductsJwl;
      const long double a = c[0], b = c[1], r1 = c[2], r2 = c[3], w = c[4], lv = v, le = e;
      const long double p = a * (1 - w / (r1 * lv)) * std::exp(-r1 * lv) +
                            b * (1 - w / (r2 * lv)) * std::exp(-r2 * lv) + w * le;
      const double got = jwl_pressure_(c[0], c[1], c[2], c[3], c[4], v, e);
      EXPECT_NEAR(got, static_cast<double>(p), 1e-14 * std::fabs(static_cast<double>(p)) + 1e-3)
          << v << " " << e;
      const long double k = (r1 - w / lv - w / (r1 * lv * lv)) * a * std::exp(-r1 * lv) +
                            (r2 - w / lv - w / (r2 * lv * lv)) * b * std::exp(-r2 * lv) +
                            w * (le + p);
      const double expected = k > 0 ? static_cast<double>(k) : 0.0;
      EXPECT_NEAR(jwl_bulk_(c[0], c[1], c[2], c[3], c[4], v, e, got), expected,
                  1e-14 * expected + 1e-3);
    }
}

// The start values, and the unreacted pressure at V = 1 and E0_u is 0.
TEST(LeeTarver, StartValues) {
  const Record r = lt_record({});
  Point q(r, 2e-9);
  const double e0 = lee_tarver_initial_energy(r.data());
  EXPECT_NEAR(p_u_of(1.0, e0), 0.0, 1e-14 * kUnreactedJwl[0]);
  EXPECT_EQ(q.p.hist[h::kEnergyUnreacted], e0);
  EXPECT_EQ(q.p.hist[h::kInitialVolume], 2e-9);
  EXPECT_EQ(q.p.hist[h::kEnergyAccount], e0 * 2e-9);
  EXPECT_EQ(q.p.hist[h::kVolumeUnreacted], 1.0);
  EXPECT_EQ(q.p.hist[h::kVolumeProducts], 1.0);
  EXPECT_NEAR(q.p.hist[h::kViscousLength], 1e-3 / 1.25, 1e-15);
  EXPECT_EQ(r[lee_tarver_slot::kP0], 1.0);
  Record given = lt_record({});
  given[lee_tarver_slot::kLength] = 0.004;
  Point l(given);
  EXPECT_NEAR(l.p.hist[h::kViscousLength], 0.004 / 1.25, 1e-15);
}

// Below the ignition threshold: F stays 0, the switch off, the mean stress
// is minus the unreacted JWL pressure of V_u and its energy, and the
// deviator yields on A (B = 0).
TEST(LeeTarver, UnreactedBelowIgnition) {
  const Record r = lt_record({});
  Point q(r);
  for (int s = 0; s < 300; ++s) {
    const double deps[6] = {-5e-4, 0, 0, 0, 0, 0};
    update(r, q, deps, false, 1.0);  // dt 1 s: no bulk viscosity to speak of
  }
  const double v_u = q.p.hist[h::kVolumeUnreacted];
  EXPECT_NEAR(v_u, std::exp(-0.15), 1e-12);
  EXPECT_GT(1.0 - v_u, 0.1);
  EXPECT_EQ(q.p.hist[h::kReacted], 0.0);
  EXPECT_EQ(q.p.hist[h::kIgnited], 0.0);
  const double p = -(q.p.stress[0] + q.p.stress[1] + q.p.stress[2]) / 3.0;
  const double e = q.p.hist[h::kEnergyUnreacted] / v_u;
  EXPECT_NEAR(p, p_u_of(v_u, e), 1e-9 * p);
  EXPECT_NEAR(p, q.p.hist[h::kPressureUnreacted] + q.p.hist[h::kViscousPressure], 1e-9 * p);
  const double m = -p;
  const double s[6] = {q.p.stress[0] - m, q.p.stress[1] - m, q.p.stress[2] - m,
                       q.p.stress[3],     q.p.stress[4],     q.p.stress[5]};
  EXPECT_NEAR(eff_mises_(s), 0.2e9, 1e-9 * 0.2e9);
  EXPECT_GT(q.p.hist[h::kPlasticStrain], 0.0);
  // Energy of the compression: -integral p dV per unit initial volume.
  EXPECT_GT(q.p.hist[h::kEnergyUnreacted], lee_tarver_initial_energy(r.data()));
}

// The JWL isentrope through (v0, e0), e per unit initial volume: its
// constant C, pressure A exp(-R1 V) + B exp(-R2 V) + C V^-(1 + omega) and
// energy A/R1 exp(-R1 V) + B/R2 exp(-R2 V) + C/omega V^-omega.
struct Isentrope {
  const double* c;
  double k;
  Isentrope(const double* jwl, double v0, double e0) : c(jwl) {
    k = c[4] * (e0 - c[0] / c[2] * std::exp(-c[2] * v0) - c[1] / c[3] * std::exp(-c[3] * v0)) *
        std::pow(v0, c[4]);
  }
  double pressure(double v) const {
    return c[0] * std::exp(-c[2] * v) + c[1] * std::exp(-c[3] * v) + k * std::pow(v, -1.0 - c[4]);
  }
  double energy(double v) const {
    return c[0] / c[2] * std::exp(-c[2] * v) + c[1] / c[3] * std::exp(-c[3] * v) +
           k / c[4] * std::pow(v, -c[4]);
  }
};

// Each phase alone follows its JWL isentrope dE = -p dV (no bulk viscosity
// to speak of at dt = 1 s): the unreacted solid compressed hydrostatically
// from V = 1 to 0.95, the products of a point burnt at V = 0.95 expanded to
// V = 3. Pressure and energy on the closed form at every step (1e-5 of the
// pressure, 1e-5 of the whole work).
TEST(LeeTarver, EachPhaseFollowsItsJwlIsentrope) {
  LtCard k;
  k.a = 0.5;  // out of reach: no ignition
  const Record r = lt_record(k);
  const double e0 = lee_tarver_initial_energy(r.data());
  struct Case {
    const char* name;
    double f, v_start, v_end, energy;
    int pressure_slot, energy_slot;
    const double* jwl;
  };
  for (const Case& c : {Case{"unreacted", 0.0, 1.0, 0.95, e0, h::kPressureUnreacted,
                             h::kEnergyUnreacted, kUnreactedJwl},
                        Case{"products", 1.0, 0.95, 3.0, 1.2 * kE0r, h::kPressureProducts,
                             h::kEnergyProducts, kProductsJwl}}) {
    Point q(r);
    q.p.hist[h::kReacted] = c.f;
    q.p.hist[h::kVolumeUnreacted] = q.p.hist[h::kVolumeProducts] = c.v_start;
    if (c.f == 1.0) q.p.hist[h::kEnergyUnreacted] = 0.0;
    q.p.hist[c.energy_slot] = c.energy;
    const Isentrope s(c.jwl, c.v_start, c.energy);
    const int steps = 1000;
    const double d = std::log(c.v_end / c.v_start) / (3 * steps);
    double worst_p = 0.0, worst_e = 0.0;
    for (int i = 1; i <= steps; ++i) {
      const double deps[6] = {d, d, d, 0, 0, 0};
      update(r, q, deps, false, 1.0);
      const double v = c.v_start * std::exp(3 * d * i);
      const double p = -(q.p.stress[0] + q.p.stress[1] + q.p.stress[2]) / 3.0;
      worst_p = std::max(worst_p, std::fabs(p / s.pressure(v) - 1.0));
      worst_p = std::max(worst_p, std::fabs(q.p.hist[c.pressure_slot] / s.pressure(v) - 1.0));
      worst_e = std::max(worst_e, std::fabs(q.p.hist[c.energy_slot] - s.energy(v)));
    }
    EXPECT_NEAR(q.p.hist[h::kVolumeUnreacted + (c.f == 1.0 ? 1 : 0)], c.v_end, 1e-12) << c.name;
    EXPECT_LT(worst_p, 1e-5) << c.name;
    EXPECT_LT(worst_e, 1e-5 * std::fabs(s.energy(c.v_end) - c.energy)) << c.name;
  }
}

// A mixture that does not react: through the pressure equilibrium of its
// phases and a compression and expansion, its energy E_u + E_r changes by
// the work -integral p dV of the mixture pressure (1e-3 of the work).
TEST(LeeTarver, MixtureEnergyChangesByItsPressureWork) {
  LtCard k;
  k.a = 0.5;
  const Record r = lt_record(k);
  Point q(r);
  const double f = 0.4;
  q.p.hist[h::kReacted] = f;
  q.p.hist[h::kEnergyUnreacted] = (1.0 - f) * lee_tarver_initial_energy(r.data());
  q.p.hist[h::kEnergyProducts] = f * 0.5 * kE0r;
  const double zero[6] = {};
  update(r, q, zero, false, 1.0);  // the phases come to one pressure
  double energy = q.p.hist[h::kEnergyUnreacted] + q.p.hist[h::kEnergyProducts];
  const double start = energy;
  double v = 1.0, p = -(q.p.stress[0] + q.p.stress[1] + q.p.stress[2]) / 3.0, work = 0.0;
  for (int i = 0; i < 600; ++i) {
    const double d = (i < 200 ? std::log(0.95) : std::log(1.3 / 0.95) / 2.0) / 600.0;
    const double deps[6] = {d, d, d, 0, 0, 0};
    update(r, q, deps, false, 1.0);
    const double v_now = v * std::exp(3 * d);
    const double p_now = -(q.p.stress[0] + q.p.stress[1] + q.p.stress[2]) / 3.0;
    work -= 0.5 * (p + p_now) * (v_now - v);
    v = v_now, p = p_now;
  }
  energy = q.p.hist[h::kEnergyUnreacted] + q.p.hist[h::kEnergyProducts];
  EXPECT_EQ(q.p.hist[h::kReacted], f);
  EXPECT_NEAR(energy - start, work, 1e-3 * std::fabs(work));
  EXPECT_GT(std::fabs(work), 0.01 * start);
}

// A mixed state at rest, not ignited (no reaction), with the phases at
// different pressures.
Point mixed(const Record& r, double f, double v_u, double v_r) {
  Point q(r);
  q.p.hist[h::kReacted] = f;
  q.p.hist[h::kVolumeUnreacted] = v_u;
  q.p.hist[h::kVolumeProducts] = v_r;
  q.p.hist[h::kEnergyUnreacted] = (1.0 - f) * v_u * 1e9;
  q.p.hist[h::kEnergyProducts] = f * v_r * kE0r;
  return q;
}

// With F up to 0.001 the phases keep their volumes; above it the volume
// exchange brings the pressures together (error below 0.01 of the scale)
// with the mixture volume kept (1e-12 here, 1e-6 asked).
TEST(LeeTarver, EquilibriumOfThePhasePressures) {
  const Record r = lt_record({});
  for (double f : {0.0005, 0.001, 0.01, 0.3, 0.9}) {
    Point q = mixed(r, f, 0.85, 1.4);
    const double zero[6] = {};
    const double v_mix = (1.0 - f) * 0.85 + f * 1.4;
    const double scale = std::max(std::fabs(p_u_of(0.85, 1e9)), std::fabs(p_r_of(1.4, kE0r)));
    update(r, q, zero, true);
    const double v_u = q.p.hist[h::kVolumeUnreacted], v_r = q.p.hist[h::kVolumeProducts];
    const double p_u = q.p.hist[h::kPressureUnreacted], p_r = q.p.hist[h::kPressureProducts];
    EXPECT_NEAR((1.0 - f) * v_u + f * v_r, v_mix, 1e-12) << f;
    EXPECT_NEAR(q.p.hist[h::kMisfit], 1.0 - v_mix, 1e-12) << f;
    if (f <= 0.001) {
      EXPECT_EQ(v_u, 0.85);
      EXPECT_EQ(v_r, 1.4);
      EXPECT_GT(std::fabs(p_u - p_r), 0.1 * std::fabs(p_u));
    } else {
      EXPECT_LE(std::fabs(p_u - p_r), 0.01 * (0.001 * kE0r + scale)) << f;
      EXPECT_NE(v_u, 0.85);
    }
    EXPECT_EQ(q.notes, 0);
    // The mixture pressure is the mass-weighted phase pressure.
    const double p = -(q.p.stress[0] + q.p.stress[1] + q.p.stress[2]) / 3.0;
    EXPECT_NEAR(p, (1.0 - f) * p_u + f * p_r, 1e-9 * std::fabs(p));
  }
}

// The reaction never takes F above 1; a fully reacted point carries only the
// products' pressure (no deviator, no unreacted stiffness).
TEST(LeeTarver, ReactionEndsAtOneAndLeavesAHydrostaticStress) {
  LtCard k;
  k.g1 = 1.0, k.f2 = 1.0;  // a growth far beyond one step
  const Record r = lt_record(k);
  Point q = mixed(r, 0.999, 0.7, 0.7);
  q.p.hist[h::kIgnited] = 1.0;
  q.p.stress[0] = -2e10, q.p.stress[1] = q.p.stress[2] = -1.8e10, q.p.stress[3] = 1e8;
  const double zero[6] = {};
  update(r, q, zero, true);
  EXPECT_EQ(q.p.hist[h::kReacted], 1.0);
  const double shear[6] = {1e-3, -5e-4, -5e-4, 2e-3, 1e-3, 0};
  update(r, q, shear, true);
  EXPECT_EQ(q.p.hist[h::kReacted], 1.0);
  EXPECT_EQ(q.p.stress[3], 0.0);
  EXPECT_EQ(q.p.stress[4], 0.0);
  EXPECT_EQ(q.p.stress[0], q.p.stress[1]);
  EXPECT_EQ(q.p.stress[0], q.p.stress[2]);
  EXPECT_NEAR(-q.p.stress[0], q.p.hist[h::kPressureProducts], 1e-12 * std::fabs(q.p.stress[0]));
  EXPECT_EQ(q.p.hist[h::kPressureUnreacted], 0.0);
}

// Bulk viscosity: only in compression and not in the first cycle; q adds to
// the mixture pressure and is kept for the next step.
TEST(LeeTarver, BulkViscosityInCompressionAfterTheFirstCycle) {
  const Record r = lt_record({});
  struct Case {
    double d;
    bool first;
    bool viscous;
  };
  for (const Case& c :
       {Case{-1e-3, true, false}, Case{1e-3, false, false}, Case{-1e-3, false, true}}) {
    Point q(r);
    const double deps[6] = {c.d, c.d, c.d, 0, 0, 0};
    update(r, q, deps, c.first);
    const double qv = q.p.hist[h::kViscousPressure];
    if (!c.viscous) {
      EXPECT_EQ(qv, 0.0);
      continue;
    }
    const double rate = 3e-3 / kDt, l = q.p.hist[h::kViscousLength], rho = 1903.0;
    const double c0 = std::sqrt(q.bulk / rho);
    EXPECT_NEAR(qv, rho * l * rate * (1.5 * l * rate + 0.06 * c0), 1e-9 * qv);
    const double p = -(q.p.stress[0] + q.p.stress[1] + q.p.stress[2]) / 3.0;
    EXPECT_NEAR(p, q.p.hist[h::kPressureUnreacted] + qv, 1e-9 * p);
  }
}

// Compressed beyond a the point ignites and burns: F grows within [0, 1],
// the energy account is E0_u V0 + V0 e0_r F, and the mixture volume follows
// the strain.
TEST(LeeTarver, IgnitionGrowthAndEnergyAccount) {
  const Record r = lt_record({});
  const double v0 = 1e-9;
  Point q(r, v0);
  double f_last = 0.0;
  double ev = 0.0;
  for (int s = 0; s < 400; ++s) {
    const double d = s < 100 ? -1e-3 : 0.0;
    const double deps[6] = {d, d, d, 0, 0, 0};
    ev += 3 * d;
    update(r, q, deps, s == 0);
    const double f = q.p.hist[h::kReacted];
    EXPECT_GE(f, f_last);
    EXPECT_LE(f, 1.0);
    f_last = f;
    const double v_mix =
        (1.0 - f) * q.p.hist[h::kVolumeUnreacted] + f * q.p.hist[h::kVolumeProducts];
    EXPECT_NEAR(v_mix, std::exp(ev), 1e-9) << s;
  }
  EXPECT_EQ(q.p.hist[h::kIgnited], 1.0);
  EXPECT_GT(f_last, 0.5);
  EXPECT_NEAR(q.p.hist[h::kEnergyAccount],
              lee_tarver_initial_energy(r.data()) * v0 + v0 * kE0r * f_last, 1e-12 * v0 * kE0r);
}

// A state whose equilibrium does not settle: the iterations from the 51st
// on are reported, the 100th says it stops, and the update finishes with
// finite values.
TEST(LeeTarver, IterationCapFinishesTheStep) {
  const Record r = lt_record({});
  Point q = mixed(r, 0.5, 0.4, 0.05);
  const double zero[6] = {};
  update(r, q, zero, true);
  EXPECT_EQ(q.notes, kLeeTarverIterationCap - kLeeTarverQuietIterations);
  EXPECT_EQ(q.last.iteration, kLeeTarverIterationCap);
  EXPECT_TRUE(q.last.capped);
  for (double s : q.p.stress) EXPECT_TRUE(std::isfinite(s));
  for (double v : q.p.hist) EXPECT_TRUE(std::isfinite(v));
}

// The CPU diagnostics: the lines of an iteration go to
// "lee_tarver_equilibrium.txt" in the output folder; the capped iteration
// says that it keeps its last state.
TEST(LeeTarver, CpuDiagnosticsFile) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kestrom_lee_tarver_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  set_output_folder(folder.string());
  output_file_names_();
  LeeTarverIteration it{};
  it.iteration = 100, it.capped = true, it.f = 0.5, it.dv_u = 1e-3, it.p_u = 2e9, it.p_r = 1e9;
  LeeTarverCpuNotes{1e-6, 3, 2, 0}(it);
  std::ifstream in(folder / "lee_tarver_equilibrium.txt");
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  for (const char* key : {"dV:", "V: ", "p: ", "K: ", "e: ", "  100 ",
                          "equilibrium not reached after 100 iterations: the last state is kept"})
    EXPECT_NE(all.find(key), std::string::npos) << key << "\n" << all;
  set_output_folder("");
  output_file_names_();
  std::filesystem::remove_all(folder);
}

// A note that does not reach the disk closes the file; the check after the
// parallel update ends the run naming it.
TEST(LeeTarverDeath, LostDiagnosticsStopTheRunAfterTheUpdate) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("kestrom_lee_tarver_full_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::remove(folder / "lee_tarver_equilibrium.txt");
  std::filesystem::create_symlink("/dev/full", folder / "lee_tarver_equilibrium.txt");
  set_output_folder(folder.string());
  output_file_names_();
  LeeTarverIteration it{};
  it.iteration = 100, it.capped = true;
  auto note = [&](double t) { LeeTarverCpuNotes{t, 3, 2, 0}(it); };
  EXPECT_STOP_SAYING(
      {
        note(1e-6);
        note(2e-6);
        std::puts(" Notes written");
        lee_tarver_stop_if_notes_lost_();
      },
      " Notes written\n(.*\n)? Error: Unable to write data to disk\\.\n.*File: "
      ".*/lee_tarver_equilibrium\\.txt \\(No space left on device\\)");
  set_output_folder("");
  output_file_names_();
  std::filesystem::remove_all(folder);
}

// Objectivity of the unreacted solid past yield (no ignition: the
// threshold is out of reach).
TEST(LeeTarver, RigidRotationAfterStretch) {
  LtCard k;
  k.a = 0.5;
  const Record r = lt_record(k);
  Point start(r);
  Driven d(start.p);
  auto step = [&](PointState& p, const double* deps) {
    double bulk = 0.0;
    mat_lee_tarver_point(deps, p.stress, p.hist.data(), r.data(), bulk, 1.0, false,
                         NoLeeTarverNotes{});
  };
  const double stretch[9] = {0.98, 0.02, 0.0, 0.025, 1.01, 0.0, 0.0, 0.0, 0.99};
  for (int s = 1; s <= 100; ++s) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + s * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, step);
  }
  ASSERT_GT(d.point.hist[h::kPlasticStrain], 1e-3);
  drive(d, stretch, step);  // at rest: no bulk viscosity of the loading left
  const PointState held = d.point;
  rotate_rigidly(d, stretch, step);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(held.stress[i]));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < h::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], held.hist[i], 1e-10 * std::fabs(held.hist[i])) << i;
}

}  // namespace
