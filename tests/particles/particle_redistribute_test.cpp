// PARTICLE_REDISTRIBUTE on particle SPH lattices: the new radii follow the
// function and keep the summed cubed radius, the masses follow the cubed
// radius ratio, surface particles stay fixed, the iteration lines, the
// stops, and the kernel's normalisation.
#include "particles/setup/particle_redistribute.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "model/build/build_test_support.h"
#include "particles/particle_records.h"
#include "particles_entry.h"
#include "support/scratch_run.h"

namespace {

using pdomain::kCoordWords;
using pdomain::kVeloWords;

// Water particles over the box 0..2 x 0..1 x 0..1 (sub-domain 4), the
// functions and the redistribution commands.
std::string sph_deck(const std::string& extra) {
  return "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n*MAT_FLUID\n\"water\"\n1, 1000.0, 2.2e9, 0.0, "
         "-1.0e5, 0, 0\n0.0\n*FUNCTION\n21\n1.0\n*FUNCTION\n22\n1.0 + x / 2.0\n"
         "*FUNCTION\n23\nx - 1.0\n"
         "*PARTICLE_DOMAIN\n0, 0, 2000\n0.0, 0.0, 0.0, 2.0, 1.0, 1.0\n0, 0, 0, 0, 0, 0\n0.0, 0, 0\n"
         "*PARTICLE_SPH\n\"water\"\n4, 0\n1                            0\n0.0\n0.0\n" +
         extra + "*END\n";
}
std::string redistribute(int subdomain, int function) {
  std::ostringstream s;
  s << "*PARTICLE_REDISTRIBUTE\n0\n" << subdomain << ", 0, 0, " << function << "\n";
  return s.str();
}

struct Particles {
  std::vector<float> coord, velo, mass, ini;
  std::vector<int32_t> leak;
  bool operator==(const Particles&) const = default;
};
Particles particles() {
  Particles p;
  const int64_t n = ig(kParticleCount);
  for (int64_t i = 1; i <= kCoordWords * n; ++i)
    p.coord.push_back(db_at(slot::ip_pdomain_coord, i));
  for (int64_t i = 1; i <= kVeloWords * n; ++i) p.velo.push_back(db_at(slot::ip_pdomain_velo, i));
  for (int64_t i = 1; i <= 3 * n; ++i) p.ini.push_back(db_at(slot::ip_pdomain_ini_coord, i));
  for (int64_t i = 1; i <= n; ++i) p.mass.push_back(db_at(slot::ip_pdomain_mass, i));
  for (int64_t i = 1; i <= n; ++i) p.leak.push_back(db_at(slot::ip_pdomain_leak, i));
  return p;
}

class Redistribute : public BuildTest {
 protected:
  void build(const std::string& text, bool capture = true) {
    read_deck_text(text);
    BuildState s;
    run_build_to_particles(s);
    if (capture) testing::internal::CaptureStdout();
    build_particles(s);
    if (capture) screen_ = testing::internal::GetCapturedStdout();
  }
  // Lines " k R1 R2" of the relaxation.
  int64_t iteration_lines() const {
    const std::regex line("^ [0-9]+ [-+0-9.eE]+ [-+0-9.eE]+$");
    std::istringstream in(screen_);
    int64_t count = 0;
    for (std::string l; std::getline(in, l);) count += std::regex_match(l, line);
    return count;
  }
  std::string screen_;
};

}  // namespace

// A constant function leaves radii, masses and (no particle being closer
// than the mean radius on the lattice) the positions.
TEST_F(Redistribute, ConstantFunctionChangesNothing) {
  build(sph_deck(""));
  const Particles before = particles();
  ASSERT_GT(ig(kParticleCount), 1000);
  TearDown();
  SetUp();
  build(sph_deck(redistribute(4, 21)));
  const Particles after = particles();
  ASSERT_EQ(after.coord.size(), before.coord.size());
  for (size_t k = 0; k < before.coord.size(); ++k)
    ASSERT_NEAR(after.coord[k], before.coord[k], 1e-6 * std::fabs(before.coord[k]) + 1e-9) << k;
  for (size_t k = 0; k < before.mass.size(); ++k) {
    ASSERT_NEAR(after.mass[k], before.mass[k], 1e-6 * before.mass[k]);
    ASSERT_EQ(after.velo[kVeloWords * k + 3], after.mass[k]);
  }
  EXPECT_EQ(iteration_lines(), 500);
}

// f = 1 + x / 2 from 1 to 2 along the box: radii in the ratio of f at the
// particles, masses in its cube, the summed cubed radius kept; positions
// written to the initial coordinates, masses to velocity word 4. Commands
// compound: a constant one after it keeps the graded sizes, a second graded
// one grades again the sizes and places the first left (f at those places).
TEST_F(Redistribute, GradedRadiiAndMasses) {
  build(sph_deck(""));
  const Particles before = particles();
  struct Case {
    std::string commands;
    bool after_first;
    int lines;
  };
  const Case cases[] = {
      {redistribute(4, 22), false, 500},
      {redistribute(4, 22) + redistribute(4, 21), false, 1000},
      {redistribute(4, 22) + redistribute(4, 22), true, 1000},
  };
  Particles first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    const Particles& start = c.after_first ? first : before;
    TearDown();
    SetUp();
    build(sph_deck(c.commands));
    const Particles after = particles();
    if (first.leak.empty()) first = after;
    EXPECT_EQ(iteration_lines(), c.lines);
    double cubes_before = 0.0, cubes_after = 0.0, scale = 0.0;
    int64_t placed = 0;
    for (size_t k = 0; k < before.leak.size(); ++k) {
      if (before.leak[k] != 0) continue;
      ++placed;
      const double r0 = start.coord[kCoordWords * k + 3], r = after.coord[kCoordWords * k + 3];
      cubes_before += r0 * r0 * r0;
      cubes_after += r * r * r;
      const double f = 1.0 + start.coord[kCoordWords * k] / 2.0;
      const double ratio = r / r0 / f;
      if (scale == 0.0) scale = ratio;
      ASSERT_NEAR(ratio, scale, 1e-6 * scale) << k;
      const double q = r / r0;
      ASSERT_NEAR(after.mass[k], q * q * q * start.mass[k], 1e-6 * after.mass[k]);
      ASSERT_EQ(after.velo[kVeloWords * k + 3], after.mass[k]);
      for (int a = 0; a < 3; ++a) ASSERT_EQ(after.ini[3 * k + a], after.coord[kCoordWords * k + a]);
    }
    ASSERT_GT(placed, 1000);
    // Equal starting radii keep their summed cube; graded ones need not.
    if (!c.after_first) EXPECT_NEAR(cubes_after, cubes_before, 1e-6 * cubes_before);
  }
}

// Particles set on a jittered dense lattice: those whose close neighbours
// (nearer than 0.625 (r_i + r_j)) lie mostly on one side keep their
// positions bitwise, the others move; one and four threads agree.
TEST_F(Redistribute, SurfaceParticlesStayFixedAndThreadsAgree) {
  build(sph_deck(redistribute(4, 21)));
  const int64_t n = ig(kParticleCount);
  const double spacing = 0.08, r = 0.1;
  std::vector<std::array<float, 3>> at;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t ix = i % 12, iy = i / 12 % 12, iz = i / 144;
    const double jitter = 0.01 * std::sin(1.7 * static_cast<double>(i) + 0.3);
    const double jitter2 = 0.01 * std::cos(2.3 * static_cast<double>(i));
    at.push_back({static_cast<float>(ix * spacing + jitter),
                  static_cast<float>(iy * spacing - jitter2),
                  static_cast<float>(iz * spacing + 0.5 * jitter)});
  }
  const auto start = [&]() {
    for (int64_t i = 1; i <= n; ++i) {
      for (int a = 0; a < 3; ++a)
        db_at(slot::ip_pdomain_coord, kCoordWords * (i - 1) + a + 1) =
            at[static_cast<size_t>(i - 1)][a];
      db_at(slot::ip_pdomain_coord, kCoordWords * (i - 1) + 4) = static_cast<float>(r);
      db_at(slot::ip_pdomain_leak, i) = 0;
    }
  };
  // The fixed flags from every pair.
  std::vector<bool> fixed(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    double side[3] = {0.0, 0.0, 0.0};
    int64_t close = 0;
    for (int64_t j = 0; j < n; ++j) {
      if (j == i) continue;
      double e[3], d2 = 0.0;
      for (int a = 0; a < 3; ++a) {
        e[a] = double{at[static_cast<size_t>(i)][a]} - at[static_cast<size_t>(j)][a];
        d2 += e[a] * e[a];
      }
      const double d = std::sqrt(d2);
      if (d < 0.625 * 2.0 * r) {
        ++close;
        for (int a = 0; a < 3; ++a) side[a] += e[a] / d;
      }
    }
    fixed[static_cast<size_t>(i)] =
        std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]) /
            static_cast<double>(std::max<int64_t>(close, 1)) >
        static_cast<double>(0.1f);
  }
  const int threads = omp_get_max_threads();
  std::vector<Particles> results;
  for (int t : {1, 4}) {
    omp_set_num_threads(t);
    start();
    testing::internal::CaptureStdout();
    init_sph_redistribute_();
    testing::internal::GetCapturedStdout();
    results.push_back(particles());
  }
  omp_set_num_threads(threads);
  EXPECT_TRUE(results[0] == results[1]);
  int64_t kept = 0, moved = 0;
  for (int64_t i = 0; i < n; ++i) {
    bool same = true;
    for (int a = 0; a < 3; ++a)
      same = same && results[0].coord[kCoordWords * static_cast<size_t>(i) + a] ==
                         at[static_cast<size_t>(i)][a];
    if (fixed[static_cast<size_t>(i)]) {
      ASSERT_TRUE(same) << i;
      ++kept;
    } else {
      moved += !same;
    }
  }
  EXPECT_GT(kept, 100);
  EXPECT_GT(moved, 100);
}

// An unknown function and one that is not positive at the particles stop the
// set-up naming the command.
TEST_F(Redistribute, StopsOnFunctionsThatGiveNoSize) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_STOP_SAYING(build(sph_deck(redistribute(4, 99)), false),
                     "Error in command \\*PARTICLE_REDISTRIBUTE(.|\n)*Invalid curve/function ID "
                     "\\(99\\)");
  EXPECT_STOP_SAYING(
      build(sph_deck(redistribute(4, 23)), false),
      "Error in command \\*PARTICLE_REDISTRIBUTE(.|\n)*Invalid function ID \\(23\\)");
}

// A sub-domain ID that names none: nothing changes, the 500 lines are still
// written.
TEST_F(Redistribute, UnknownSubdomainChangesNothing) {
  build(sph_deck(""));
  const Particles before = particles();
  TearDown();
  SetUp();
  build(sph_deck(redistribute(8, 22)));
  EXPECT_TRUE(particles() == before);
  EXPECT_EQ(iteration_lines(), 500);
}

// 4 pi times the integral of W r^2 over 0..h is 1 (Simpson's rule).
TEST(RedistributionKernel, IntegratesToOne) {
  for (double h : {0.3, 1.0, 2.5}) {
    const int steps = 20000;
    double sum = 0.0;
    for (int k = 0; k <= steps; ++k) {
      const double rr = h * k / steps;
      const double w = (k == 0 || k == steps) ? 1.0 : (k % 2 == 1 ? 4.0 : 2.0);
      sum += w * pdomain::redistribution_kernel(rr, h) * rr * rr;
    }
    EXPECT_NEAR(4.0 * std::numbers::pi * sum * h / steps / 3.0, 1.0, 1e-6) << h;
  }
}

// A lattice graded by an earlier command and evened out by the next one, so
// the old radii are the larger ones: the first iteration's density residual
// (the largest |rho0 / rho - 1| of the particles that may move) equals the
// one summed over every pair, with rho0 from the old sizes and rho from the
// new ones, each pair counted within its own reach.
TEST_F(Redistribute, ShrinkingRadiiSeeEveryPair) {
  build(sph_deck("*FUNCTION\n24\n1.0 / (1.0 + 2.0 * x)\n" + redistribute(4, 24)));
  const int64_t n = ig(kParticleCount);
  ASSERT_GT(n, 1000);
  const double spacing = 0.08;
  std::vector<std::array<double, 3>> x(static_cast<size_t>(n));
  std::vector<double> r(static_cast<size_t>(n)), m(static_cast<size_t>(n)), f(r);
  double cubes = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t ix = i % 12, iy = i / 12 % 12, iz = i / 144;
    const double jitter = 0.01 * std::sin(1.7 * static_cast<double>(i) + 0.3);
    const double jitter2 = 0.01 * std::cos(2.3 * static_cast<double>(i));
    const float at[3] = {static_cast<float>(ix * spacing + jitter),
                         static_cast<float>(iy * spacing - jitter2),
                         static_cast<float>(iz * spacing + 0.5 * jitter)};
    const size_t u = static_cast<size_t>(i);
    for (int a = 0; a < 3; ++a) {
      db_at(slot::ip_pdomain_coord, kCoordWords * i + a + 1) = at[a];
      x[u][a] = at[a];
    }
    db_at(slot::ip_pdomain_coord, kCoordWords * i + 4) =
        static_cast<float>(0.07 * (1.0 + 2.0 * at[0]));
    db_at(slot::ip_pdomain_leak, i + 1) = 0;
    r[u] = db_at(slot::ip_pdomain_coord, kCoordWords * i + 4);
    m[u] = db_at(slot::ip_pdomain_velo, kVeloWords * i + 4);
    f[u] = 1.0 / (1.0 + 2.0 * x[u][0]);
    cubes += f[u] * f[u] * f[u];
  }
  testing::internal::CaptureStdout();
  init_sph_redistribute_();
  std::istringstream screen(testing::internal::GetCapturedStdout());
  int k = 0;
  double r1 = 0.0, r2 = 0.0;
  for (std::string line; std::getline(screen, line) && k != 1;)
    std::istringstream(line) >> k >> r1 >> r2;
  ASSERT_EQ(k, 1);
  const Particles after = particles();
  const double scale =
      static_cast<float>(std::cbrt(static_cast<float>(static_cast<double>(n) / cubes)));
  std::vector<double> rho0(static_cast<size_t>(n)), rho(rho0), side(3 * static_cast<size_t>(n));
  std::vector<int64_t> close(static_cast<size_t>(n));
  const auto reach = [&](size_t i) { return std::max(r[i], scale * f[i] * r[i]); };
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
    rho0[i] += pdomain::redistribution_kernel(0.0, 2.5 * r[i]) * m[i];
    rho[i] += pdomain::redistribution_kernel(0.0, 2.5 * scale * f[i] * r[i]) * after.mass[i];
    for (size_t j = i + 1; j < static_cast<size_t>(n); ++j) {
      double e[3], d2 = 0.0;
      for (int a = 0; a < 3; ++a) e[a] = x[i][a] - x[j][a], d2 += e[a] * e[a];
      const double d = std::sqrt(d2);
      const double h0 = 1.25 * (r[i] + r[j]), h = 1.25 * (reach(i) + reach(j));
      if (d < h0) {
        rho0[i] += m[j] * pdomain::redistribution_kernel(d, h0);
        rho0[j] += m[i] * pdomain::redistribution_kernel(d, h0);
      }
      if (d < h) {
        rho[i] += after.mass[j] * pdomain::redistribution_kernel(d, h);
        rho[j] += after.mass[i] * pdomain::redistribution_kernel(d, h);
      }
      if (d < 0.5 * h0) {
        ++close[i], ++close[j];
        for (int a = 0; a < 3; ++a) side[3 * i + a] += e[a] / d, side[3 * j + a] -= e[a] / d;
      }
    }
  }
  double expected = 0.0;
  int64_t free_particles = 0;
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
    const double length = std::sqrt(side[3 * i] * side[3 * i] + side[3 * i + 1] * side[3 * i + 1] +
                                    side[3 * i + 2] * side[3 * i + 2]);
    if (length / static_cast<double>(std::max<int64_t>(close[i], 1)) > static_cast<double>(0.1f))
      continue;
    ++free_particles;
    expected = std::max(expected, std::fabs(rho0[i] / rho[i] - 1.0));
  }
  ASSERT_GT(free_particles, 100);
  EXPECT_NEAR(r2, expected, 1e-6 * expected);
}
