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

#include "cfd_riemann.h"
#include "cfd_step_support.h"

using namespace cfd_test;

// Sod's tube in SI: 1 m, 200 cells, closed ends, to t = 0.2 L / sqrt(p_L/rho_L).
TEST_F(CfdStep, ShockTubeMatchesTheExactRiemannSolution) {
  build_gas(shock_tube_deck());
  ASSERT_EQ(grid.nx, 200);
  ASSERT_FLOAT_EQ(at(slot::ip_cfd_densg, 99), 1.0f);
  ASSERT_FLOAT_EQ(at(slot::ip_cfd_densg, 100), 0.125f);
  run_to(ShockTube::kEnd);
  EXPECT_NEAR(t, ShockTube::kEnd, 1e-12);
  expect_exact_shock_tube(shock_tube_profiles());
}

// Air with a centred ball at five times the ambient pressure in a closed box:
// mass stays, and the momentum stays zero, over 1000 steps.
TEST_F(CfdStep, ClosedBoxKeepsMassAndMomentum) {
  build_gas(ball_in_box(16));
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
