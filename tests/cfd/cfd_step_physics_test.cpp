// The gas step against gas dynamics: the shock tube against the exact
// Riemann solution, a closed box holding its mass and momentum, a TNT charge
// detonating in a closed box (energy, momentum, symmetry), the same bits on
// one and eight threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cfd_step_support.h"

using namespace cfd_test;

namespace {

// The exact solution of the Riemann problem of two ideal gases at rest.
struct Riemann {
  double p, u, rho_l, rho_r;          // star state
  double head, tail, contact, shock;  // wave speeds
};

Riemann exact_riemann(double rho_l, double p_l, double rho_r, double p_r, double gamma) {
  const double c_l = std::sqrt(gamma * p_l / rho_l), c_r = std::sqrt(gamma * p_r / rho_r);
  const double g1 = (gamma - 1.0) / (2.0 * gamma), g2 = (gamma + 1.0) / (2.0 * gamma);
  // f_K(p) and its slope: a shock above p_K, a rarefaction below.
  auto side = [&](double p, double rho, double pk, double ck, double& slope) {
    if (p > pk) {
      const double a = 2.0 / ((gamma + 1.0) * rho), b = (gamma - 1.0) / (gamma + 1.0) * pk;
      const double q = std::sqrt(a / (p + b));
      slope = q * (1.0 - 0.5 * (p - pk) / (p + b));
      return (p - pk) * q;
    }
    slope = 1.0 / (rho * ck) * std::pow(p / pk, -g2);
    return 2.0 * ck / (gamma - 1.0) * (std::pow(p / pk, g1) - 1.0);
  };
  double p = 0.5 * (p_l + p_r);
  for (int it = 0; it < 100; ++it) {
    double sl = 0.0, sr = 0.0;
    const double f = side(p, rho_l, p_l, c_l, sl) + side(p, rho_r, p_r, c_r, sr);
    const double next = std::max(p - f / (sl + sr), 1e-12 * p_r);
    if (std::fabs(next - p) < 1e-14 * p) break;
    p = next;
  }
  double sl = 0.0, sr = 0.0;
  Riemann r{};
  r.p = p;
  r.u = 0.5 * (side(p, rho_r, p_r, c_r, sr) - side(p, rho_l, p_l, c_l, sl));
  r.rho_l = rho_l * std::pow(p / p_l, 1.0 / gamma);
  const double k = (gamma - 1.0) / (gamma + 1.0);
  r.rho_r = rho_r * (p / p_r + k) / (k * p / p_r + 1.0);
  r.head = -c_l;
  r.tail = r.u - c_l * std::pow(p / p_l, g1);
  r.contact = r.u;
  r.shock = c_r * std::sqrt(g2 * p / p_r + g1);
  return r;
}

// Where a profile along the cell centres x first crosses `level`, searched
// from cell `from` toward cell `to` (linear between centres); NaN if never.
double crossing(const std::vector<double>& x, const std::vector<double>& v, double level, int from,
                int to) {
  const int s = to > from ? 1 : -1;
  for (int i = from; i != to; i += s) {
    const double a = v[i] - level, b = v[i + s] - level;
    if (a == 0.0) return x[i];
    if ((a < 0.0) != (b < 0.0)) return x[i] + (x[i + s] - x[i]) * a / (a - b);
  }
  return std::nan("");
}

double mean(const std::vector<double>& x, const std::vector<double>& v, double lo, double hi) {
  double s = 0.0;
  int n = 0;
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i] >= lo && x[i] <= hi) s += v[i], ++n;
  return n > 0 ? s / n : std::nan("");
}

}  // namespace

// Sod's tube in SI: 1 m, 200 cells, closed ends, to t = 0.2 L / sqrt(p_L/rho_L).
TEST_F(CfdStep, ShockTubeMatchesTheExactRiemannSolution) {
  const double rho_l = 1.0, p_l = 1e5, rho_r = 0.125, p_r = 1e4, gamma = 1.4;
  const double h = 0.005, t_end = 6.325e-4;
  build_gas(deck(domain("0, 0, 0, 1, 0.005, 0.005", h, "0, 0, 0.005, 0", "1, 1, 1, 1, 1, 1") +
                     box(1, "-1, -1, -1, 0.5, 1, 1") + box(2, "0.5, -1, -1, 2, 1, 1") +
                     user_gas(1, 1, rho_l, gamma, p_l / (gamma - 1)) +
                     user_gas(2, 2, rho_r, gamma, p_r / (gamma - 1)),
                 "*UNIT_SYSTEM\nSI\n"));
  ASSERT_EQ(grid.nx, 200);
  ASSERT_FLOAT_EQ(at(slot::ip_cfd_densg, 99), 1.0f);
  ASSERT_FLOAT_EQ(at(slot::ip_cfd_densg, 100), 0.125f);
  run_to(t_end);
  EXPECT_NEAR(t, t_end, 1e-12);

  const Riemann e = exact_riemann(rho_l, p_l, rho_r, p_r, gamma);
  // The star state as the problem states it.
  EXPECT_NEAR(e.p / p_l, 0.30313, 1e-4);
  EXPECT_NEAR(e.u / std::sqrt(p_l / rho_l), 0.92745, 1e-4);
  EXPECT_NEAR(e.rho_l, 0.42632, 1e-4);
  EXPECT_NEAR(e.rho_r, 0.26557, 1e-4);

  std::vector<double> x(200), rho(200), p(200), u(200);
  for (int i = 0; i < 200; ++i) {
    x[i] = centre(0, i + 1);
    rho[i] = at(slot::ip_cfd_densg, i);
    p[i] = at(slot::ip_cfd_pres, i);
    u[i] = at(slot::ip_cfd_velo, i, 4, 0);
  }
  const double x0 = 0.5, head = x0 + e.head * t_end, tail = x0 + e.tail * t_end;
  const double contact = x0 + e.contact * t_end, shock = x0 + e.shock * t_end;
  const double margin = 5 * h;
  EXPECT_NEAR(mean(x, p, tail + margin, shock - margin) / e.p, 1.0, 0.05);
  EXPECT_NEAR(mean(x, u, tail + margin, shock - margin) / e.u, 1.0, 0.05);
  EXPECT_NEAR(mean(x, rho, tail + margin, contact - margin) / e.rho_l, 1.0, 0.05);
  EXPECT_NEAR(mean(x, rho, contact + margin, shock - margin) / e.rho_r, 1.0, 0.05);

  // Waves: the shock and the contact where the density is half-way across
  // them, the fan edges by extending the fan's straight velocity profile
  // (u rises linearly from 0 to u*) from its quarter points.
  const double shock_at = crossing(x, rho, 0.5 * (e.rho_r + rho_r), 199, 0);
  const double contact_at = crossing(x, rho, 0.5 * (e.rho_l + e.rho_r), 100, 199);
  const double quarter = crossing(x, u, 0.25 * e.u, 0, 199);
  const double three_quarters = crossing(x, u, 0.75 * e.u, 0, 199);
  const double half_width = 0.5 * (three_quarters - quarter);
  EXPECT_NEAR(shock_at, shock, 3 * h);
  EXPECT_NEAR(contact_at, contact, 3 * h);
  EXPECT_NEAR(quarter - half_width, head, 3 * h);
  EXPECT_NEAR(three_quarters + half_width, tail, 3 * h);
}

namespace {

// A closed unit box of cells^3 cells centred on the origin.
std::string closed_box(int cells) {
  std::ostringstream s;
  s << "0, 0, " << 1.0 / cells << ", 1";
  return domain("-0.5, -0.5, -0.5, 0.5, 0.5, 0.5", 1.0 / cells, s.str(), "1, 1, 1, 1, 1, 1");
}

}  // namespace

// Air with a centred ball at five times the ambient pressure in a closed box:
// mass stays, and the momentum stays zero, over 1000 steps.
TEST_F(CfdStep, ClosedBoxKeepsMassAndMomentum) {
  build_gas(deck(closed_box(16) + sphere(1, 0.2) + user_gas(1, 1, 1.2, 1.4, 5 * 2.5e5),
                 "*UNIT_SYSTEM\nSI\n"));
  const double mass0 = gas_mass();
  double largest_drift = 0.0, largest_momentum = 0.0;
  run_to(1.0, 1000, [&] {
    largest_drift = std::max(largest_drift, std::fabs(gas_mass() / mass0 - 1.0));
    largest_momentum = std::max(largest_momentum, momentum_imbalance());
  });
  EXPECT_EQ(steps, 1000);
  EXPECT_LT(largest_drift, 1e-6);
  EXPECT_LT(largest_momentum, 1e-6);
}

namespace {

// A TNT ball of radius 0.12 m in the centre of a closed 1 m box of air,
// lit at its centre at time 0.
std::string charge_in_box(int cells) {
  return deck(closed_box(cells) + sphere(1, 0.12) + he(1, "TNT", 1) +
                  detonation(1, "0, 0, 0, 0, 0, 0, 0, 0"),
              "*UNIT_SYSTEM\nSI\n");
}

}  // namespace

// The charge detonates and expands: its chemical energy becomes gas energy
// (the three totals keep their sum), the momentum stays near zero and the
// pressure mirror-symmetric across the three mid-planes.
TEST_F(CfdStep, ChargeInClosedBoxKeepsItsEnergy) {
  const int cells = 32;
  build_gas(charge_in_box(cells));
  const double chemical0 = rg(kCfdEnergyFirst + 2);
  double internal0 = 0.0;
  for (int64_t c = 0; c < grid.n; ++c) internal0 += double(at(slot::ip_cfd_enrg, c)) * volume();
  const double total0 = internal0 + chemical0;
  // The ball's energy: its volume (as the cells sample it) times e0.
  EXPECT_NEAR(chemical0 / (4.0 / 3.0 * M_PI * std::pow(0.12, 3) * 7e9), 1.0, 0.05);
  double worst_energy = 0.0, worst_momentum = 0.0;
  auto mirror = [&](int64_t c, int axis) {
    int64_t idx[3] = {c % grid.nx, (c / grid.nx) % grid.ny, c / (int64_t{grid.nx} * grid.ny)};
    idx[axis] = grid.count(axis) - 1 - idx[axis];
    return idx[0] + grid.nx * (idx[1] + int64_t{grid.ny} * idx[2]);
  };
  double worst_symmetry = 0.0;
  run_to(1e-3, 100000, [&] {
    const double sum = rg(kCfdEnergyFirst) + rg(kCfdEnergyFirst + 1) + rg(kCfdEnergyFirst + 2);
    worst_energy = std::max(worst_energy, std::fabs(sum / total0 - 1.0));
    worst_momentum = std::max(worst_momentum, momentum_imbalance());
    if (steps % 10 == 0) {
      double largest = 0.0, worst = 0.0;
      for (int64_t c = 0; c < grid.n; ++c)
        largest = std::max(largest, double(at(slot::ip_cfd_pres, c)));
      for (int64_t c = 0; c < grid.n; ++c)
        for (int a = 0; a < 3; ++a)
          worst = std::max(worst, std::fabs(double(at(slot::ip_cfd_pres, c)) -
                                            at(slot::ip_cfd_pres, mirror(c, a))));
      worst_symmetry = std::max(worst_symmetry, worst / largest);
    }
  });
  EXPECT_NEAR(rg(kCfdEnergyFirst + 2), 0.0, 1e-4 * chemical0);
  EXPECT_LT(worst_energy, 0.03);
  EXPECT_LT(worst_momentum, 1e-4);
  EXPECT_LT(worst_symmetry, 1e-5);
}

// The same charge on one and on eight threads: the same bits.
TEST_F(CfdStep, SameBitsOnOneAndEightThreads) {
  const int saved = omp_get_max_threads();
  std::vector<float> results[2];
  const int threads[2] = {1, 8};
  for (int run = 0; run < 2; ++run) {
    omp_set_num_threads(threads[run]);
    reset_build();
    build_gas(charge_in_box(20));
    run_to(1.0, 60);
    results[run] = state();
  }
  omp_set_num_threads(saved);
  ASSERT_EQ(results[0].size(), results[1].size());
  EXPECT_EQ(std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(float)),
            0);
  EXPECT_GT(rg(kCfdEnergyFirst + 1), 0.0);  // the gas moves
}

// A ball of air at five times the ambient pressure in a box with open faces:
// the energy the gas loses is the energy booked as leaving through the faces.
TEST_F(CfdStep, OpenBoxBooksTheEnergyThatLeaves) {
  build_gas(deck(
      domain("-0.5, -0.5, -0.5, 0.5, 0.5, 0.5", 1.0 / 16, "0, 0, 0.0625, 1", "0, 0, 0, 0, 0, 0") +
          sphere(1, 0.2) + user_gas(1, 1, 1.2, 1.4, 5 * 2.5e5),
      "*UNIT_SYSTEM\nSI\n"));
  double internal0 = 0.0;
  for (int64_t c = 0; c < grid.n; ++c) internal0 += double(at(slot::ip_cfd_enrg, c)) * volume();
  double worst = 0.0;
  run_to(3e-3, 100000, [&] {
    const double gas = rg(kCfdEnergyFirst) + rg(kCfdEnergyFirst + 1);
    worst = std::max(worst, std::fabs((gas + rg(kCfdEnergyFirst + 3)) / internal0 - 1.0));
  });
  EXPECT_GT(rg(kCfdEnergyFirst + 3), 0.05 * internal0);
  EXPECT_LT(worst, 0.03);
}
