// The GPU gas module on the host device, driven through the GPU driver:
// sizing and allocation, closed boxes holding mass, momentum and symmetry,
// the shock tube against the exact solution and against the CPU step, the
// readback and the exchanges, two modules in one process and the same bits
// on one and eight threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cfd_gpu_support.h"
#include "device/host_runtime.h"

using namespace cfd_test;

// The module takes the domain's grid and gas constants, and its memory
// prediction counts what it allocates.
TEST_F(CfdGpu, ModuleIsSizedAllocatedAndStepped) {
  build_module(ball_in_box(8));
  const CFD& m = module();
  EXPECT_EQ(m.grid().nx, 8u);
  EXPECT_EQ(m.grid().n, 512u);
  EXPECT_FLOAT_EQ(m.grid().dx, 0.125f);
  EXPECT_EQ(m.grid().bc[0], 1);
  EXPECT_FLOAT_EQ(m.gas().p0, rdata(cfd::rdata::kAmbientPressure));
  EXPECT_FLOAT_EQ(m.gas().rho0, rdata(cfd::rdata::kAmbientDensity));
  EXPECT_EQ(module().getAllocatedSize(), 2u);  // a few kB in one 2 MB unit
  const double mass0 = gas_mass();
  gpu_run_to(1.0, 10);
  EXPECT_EQ(steps, 10);
  EXPECT_NEAR(gas_mass() / mass0, 1.0, 1e-6);
  EXPECT_GT(rg(kCfdEnergyFirst + 1), 0.0);  // the ball expands
  EXPECT_GT(rg(kCfdTimeStep), 0.0);
  EXPECT_FALSE(getPendingTermination());
  EXPECT_GT(module().getTimerTotal(), 0.0f);
  // The teardown gives every block back and reports the four gas rows.
  solver.reset();
  EXPECT_EQ(hostdev::live_allocations(), 0u);
  EXPECT_EQ(alloct::getAllocatedSize(alloct::kPinned), 0u);
  const std::string log = text_of("gpu.info");
  for (const char* row : {"\n  Fluid mechanics", "\n   flux and velocity ",
                          "\n   density and energy ", "\n   advection ", "\n   diffusion "})
    EXPECT_NE(log.find(row), std::string::npos) << row;
  EXPECT_EQ(log.find("sph mark cells"), std::string::npos);
}

// Closed box: the mass stays to 1e-6 and the momentum near zero over 1000
// steps.
TEST_F(CfdGpu, ClosedBoxKeepsMassAndMomentum) {
  build_module(ball_in_box(16));
  const double mass0 = gas_mass();
  double largest_drift = 0.0, largest_momentum = 0.0;
  gpu_run_to(1.0, 1000, [&] {
    largest_drift = std::max(largest_drift, std::fabs(gas_mass() / mass0 - 1.0));
    largest_momentum = std::max(largest_momentum, momentum_imbalance());
  });
  EXPECT_EQ(steps, 1000);
  EXPECT_LT(largest_drift, 1e-6);
  EXPECT_LT(largest_momentum, 1e-4);  // single-precision rounding of the mirror images
}

// A detonating charge in a closed box: the chemical energy is released
// (the account falls to 0), the momentum stays near zero and the pressure
// mirror-symmetric across the three mid-planes.
TEST_F(CfdGpu, ChargeInClosedBoxStaysSymmetric) {
  const int cells = 24;
  build_module(charge_in_box(cells));
  const double chemical0 = rg(kCfdEnergyFirst + 2);
  ASSERT_GT(chemical0, 0.0);
  auto mirror = [&](int64_t c, int axis) {
    int64_t idx[3] = {c % grid.nx, (c / grid.nx) % grid.ny, c / (int64_t{grid.nx} * grid.ny)};
    idx[axis] = grid.count(axis) - 1 - idx[axis];
    return idx[0] + grid.nx * (idx[1] + int64_t{grid.ny} * idx[2]);
  };
  double worst_symmetry = 0.0, worst_momentum = 0.0;
  gpu_run_to(5e-4, 400, [&] {
    worst_momentum = std::max(worst_momentum, momentum_imbalance());
    if (steps % 20 != 0) return;
    double largest = 0.0, worst = 0.0;
    for (int64_t c = 0; c < grid.n; ++c)
      largest = std::max(largest, double(at(slot::ip_cfd_pres, c)));
    for (int64_t c = 0; c < grid.n; ++c)
      for (int a = 0; a < 3; ++a)
        worst = std::max(worst, std::fabs(double(at(slot::ip_cfd_pres, c)) -
                                          at(slot::ip_cfd_pres, mirror(c, a))));
    worst_symmetry = std::max(worst_symmetry, worst / largest);
  });
  EXPECT_NEAR(rg(kCfdEnergyFirst + 2), 0.0, 1e-4 * chemical0);
  EXPECT_LT(worst_momentum, 1e-4);
  EXPECT_LT(worst_symmetry, 1e-5);
}

// The detonating charge in the closed box keeps its energy: internal,
// kinetic and chemical energy within 3 % of their start at every step while
// the products expand, reflect and ring.
TEST_F(CfdGpu, ChargeInClosedBoxKeepsItsEnergy) {
  build_module(charge_in_box(16));
  double internal0 = 0.0;
  for (int64_t c = 0; c < grid.n; ++c) internal0 += double(at(slot::ip_cfd_enrg, c)) * volume();
  const double total0 = internal0 + rg(kCfdEnergyFirst + 2);
  double worst = 0.0, fastest = 0.0;
  gpu_run_to(2e-3, 400, [&] {
    const double sum = rg(kCfdEnergyFirst) + rg(kCfdEnergyFirst + 1) + rg(kCfdEnergyFirst + 2);
    worst = std::max(worst, std::fabs(sum / total0 - 1.0));
    fastest = std::max(fastest, rg(kCfdEnergyFirst + 1));
  });
  EXPECT_GT(steps, 300);
  EXPECT_LT(worst, 0.03);
  EXPECT_GT(fastest, 0.2 * total0);  // a good share of the energy was motion
}

// A user explosive with TNT's constants and an afterburn energy whose time
// constant is far below the gas step: the afterburn releases q7 rho eta V in
// the cells' first burning step, so the chemical account holds V (e0 + ea)
// and falls to zero by the detonation and the afterburn together; the gas
// gains the afterburn energy over the same charge without it.
TEST_F(CfdGpu, AfterburnReleasesItsEnergyOnceInAClosedBox) {
  auto charge = [](double ea) {
    std::ostringstream s;
    s << "*CFD_HE\n1, 2\nUSER, 1, 0\n1630, 3.712e11, 3.23e9, 4.15, 0.95, 0.3, 7e9, 6930\n"
      << ea << ", 1e-9\n0\n";
    return deck(closed_box(16) + sphere(1, 0.12) + s.str() +
                    detonation(1, "0, 0, 0, 0, 0, 0, 0, 0"),
                "*UNIT_SYSTEM\nSI\n");
  };
  const double ea = 3e9;
  auto gas_energy = [&] { return rg(kCfdEnergyFirst) + rg(kCfdEnergyFirst + 1); };
  double chemical[2], gained[2];
  for (int with = 0; with < 2; ++with) {
    if (with == 1) reset_build();
    build_module(charge(with ? ea : 0.0));
    chemical[with] = rg(kCfdEnergyFirst + 2);
    double internal0 = 0.0;
    for (int64_t c = 0; c < grid.n; ++c) internal0 += double(at(slot::ip_cfd_enrg, c)) * volume();
    gpu_run_to(2e-4, 200);
    EXPECT_NEAR(rg(kCfdEnergyFirst + 2), 0.0, 1e-5 * chemical[with]) << with;
    gained[with] = gas_energy() - internal0;
  }
  const double ball = chemical[0] / 7e9;  // the charge's volume as the cells sample it
  EXPECT_NEAR(chemical[1] - chemical[0], ball * ea, 1e-5 * ball * ea);
  // The afterburn energy reaches the gas as the detonation energy does.
  EXPECT_NEAR((gained[1] - gained[0]) / (ball * ea), 1.0, 0.02);
  EXPECT_NEAR(gained[0] / chemical[0], 1.0, 0.02);
}

// Sod's tube on the module: the exact solution within the CPU test's
// tolerances, and the density profile within 3 % of the jump of the CPU
// step's (L1 over the tube).
TEST_F(CfdGpu, ShockTubeMatchesTheExactSolutionAndTheCpuStep) {
  build_gas(shock_tube_deck());
  run_to(ShockTube::kEnd);
  const ShockTube cpu = shock_tube_profiles();
  reset_build();
  build_module(shock_tube_deck());
  gpu_run_to(ShockTube::kEnd);
  EXPECT_NEAR(t, ShockTube::kEnd, 1e-12);
  const ShockTube gpu = shock_tube_profiles();
  expect_exact_shock_tube(gpu);
  double l1 = 0.0;
  for (int i = 0; i < ShockTube::kCells; ++i) l1 += std::fabs(gpu.rho[i] - cpu.rho[i]);
  l1 /= ShockTube::kCells * (ShockTube::kRhoL - ShockTube::kRhoR);
  EXPECT_LT(l1, 0.03);
}

// The eight step results are the folds of the fields before the step's
// smoothing: it mixes velocities (never raising the largest speed) and turns
// the kinetic energy the mixing loses into internal energy, so the fields
// it leaves hold the folded total energy within the single-precision sum's
// rounding, with a little less kinetic energy.
TEST_F(CfdGpu, ReadbackIsTheFoldOfTheFields) {
  build_module(ball_in_box(10, "0, 0, 0, 0, 0, 0"));
  gpu_run_to(1.0, 5);
  const float* r = module().stepResults();
  double internal = 0.0, kinetic = 0.0;
  float largest_speed2 = 0.0f;
  const double vol = volume();
  for (int64_t c = 0; c < grid.n; ++c) {
    const float vx = at(slot::ip_cfd_velo, c, 4, 0), vy = at(slot::ip_cfd_velo, c, 4, 1),
                vz = at(slot::ip_cfd_velo, c, 4, 2);
    const float u2 = vx * vx + vy * vy + vz * vz;
    internal += double(at(slot::ip_cfd_enrg, c)) * vol;
    kinetic += 0.5 * double(at(slot::ip_cfd_densg, c)) * vol * u2;
    largest_speed2 = std::max(largest_speed2, u2);
  }
  EXPECT_GE(r[5], largest_speed2);
  EXPECT_NEAR(r[5] / largest_speed2, 1.0, 5e-3);
  EXPECT_NEAR((double(r[6]) + double(r[7])) / (internal + kinetic), 1.0, 1e-5);
  EXPECT_GE(double(r[7]), kinetic);
  EXPECT_NEAR(r[7] / kinetic, 1.0, 1e-3);
  EXPECT_GT(r[7], 0.0f);
  EXPECT_DOUBLE_EQ(rg(kCfdEnergyFirst), double(r[6]));
  EXPECT_DOUBLE_EQ(rg(kCfdEnergyFirst + 1), double(r[7]));
  EXPECT_FLOAT_EQ(rdata(cfd::rdata::kMaxGasSpeed), std::sqrt(r[5]));
  EXPECT_FLOAT_EQ(rdata(cfd::rdata::kMaxSoundSpeed), std::sqrt(r[3]));
  EXPECT_FLOAT_EQ(r[4], 1.0f);  // no unreacted explosive
  EXPECT_GT(rg(kCfdEnergyFirst + 3), 0.0);  // open faces: energy leaves
}

// Gas at rest: the next gas step is h / (2 c) of the largest sound speed.
TEST_F(CfdGpu, NextStepAtRestIsHalfTheCellCrossing) {
  build_module(deck(closed_box(10), "*UNIT_SYSTEM\nSI\n"));
  gpu_step(1e-6);
  const float* r = module().stepResults();
  EXPECT_EQ(r[5], 0.0f);
  EXPECT_EQ(r[1], 0.0f);
  EXPECT_DOUBLE_EQ(rg(kCfdTimeStep), double(module().grid().dx) / (2.0 * std::sqrt(double(r[3]))));
  EXPECT_NEAR(std::sqrt(r[3]), std::sqrt(1.4 * 1e5 / 1.2), 1.0);
}

// get and set: what is set comes back bit for bit; a null array leaves the
// device's copy; the material block round trip is exact.
TEST_F(CfdGpu, ExchangeRoundTripsAreExact) {
  build_module(ball_in_box(6));
  gpu_run_to(1.0, 3);
  const int64_t n = grid.n;
  std::vector<float> dens(n), pres(n), eta(n), enrg(n), velo(4 * n), mom(3);
  for (int64_t c = 0; c < n; ++c) {
    dens[c] = 1.0f + 0.001f * c, pres[c] = 2e5f + c, eta[c] = 0.0f, enrg[c] = 3e5f - c;
    for (int d = 0; d < 3; ++d) velo[4 * c + d] = 0.5f * d - 0.01f * c;
    velo[4 * c + 3] = 0.0f;
  }
  solver->setCFDData(packCFDSetDataParam(dens.data(), pres.data(), velo.data(), eta.data(),
                                         enrg.data()));
  std::vector<float> back_d(n), back_p(n), back_e(n), back_h(n), back_v(4 * n);
  const int32_t wait = 1;
  solver->getCFDData(packCFDGetDataParam(back_d.data(), back_p.data(), back_v.data(), back_h.data(),
                                         back_e.data(), mom.data(), &wait));
  EXPECT_EQ(back_d, dens);
  EXPECT_EQ(back_p, pres);
  EXPECT_EQ(back_e, enrg);
  EXPECT_EQ(back_h, eta);
  EXPECT_EQ(back_v, velo);
  // Only the pressure set: the others stay.
  std::vector<float> pres2(n, 7.0f);
  solver->setCFDData(packCFDSetDataParam(nullptr, pres2.data(), nullptr, nullptr, nullptr));
  solver->getCFDData(packCFDGetDataParam(back_d.data(), back_p.data(), back_v.data(), back_h.data(),
                                         back_e.data(), mom.data(), &wait));
  EXPECT_EQ(back_p, pres2);
  EXPECT_EQ(back_d, dens);
  EXPECT_EQ(back_v, velo);
  std::vector<float> prop(9 * n), back_prop(9 * n);
  for (int64_t k = 0; k < 9 * n; ++k) prop[k] = 0.25f * k;
  solver->setCFDDatabaseData(packCFDDatabaseDataParam(prop.data()));
  solver->getCFDDatabaseData(packCFDDatabaseDataParam(back_prop.data()));
  EXPECT_EQ(back_prop, prop);
}

// The pressures of listed cells are the module's own, in list order, a
// cell listed twice twice; a longer list grows the gather's arrays, an
// empty one changes nothing, and the teardown gives them back.
TEST_F(CfdGpu, PressureAtListedCellsIsTheModulesPressure) {
  build_module(ball_in_box(6));
  gpu_run_to(1.0, 3);
  const int64_t n = grid.n;
  const std::vector<float> field(&db_at(slot::ip_cfd_pres, 1), &db_at(slot::ip_cfd_pres, 1) + n);
  ASSERT_NE(*std::min_element(field.begin(), field.end()),
            *std::max_element(field.begin(), field.end()));
  std::vector<int32_t> every;  // all cells, last first: more than the first list's room
  for (int64_t c = n - 1; c >= 0; --c) every.push_back(int32_t(c));
  const std::vector<int32_t> lists[] = {{int32_t(n - 1), 0, 7, 7, int32_t(n / 2)}, {}, every};
  for (const std::vector<int32_t>& list : lists) {
    std::vector<float> values(list.size(), -1.0f);
    solver->getCFDPressureAt({list.data(), uint32_t(list.size()), values.data()});
    for (size_t k = 0; k < list.size(); ++k) EXPECT_EQ(values[k], field[list[k]]) << k;
  }
  solver.reset();
  EXPECT_EQ(hostdev::live_allocations(), 0u);
}

// The momentum the read returns is the sum of the transported momentum.
TEST_F(CfdGpu, ReadReturnsTheTotalMomentum) {
  build_module(deck(closed_box(8, "0, 0, 0, 0, 0, 0") + sphere(1, 0.2, "0.1, 0, 0") +
                        user_gas(1, 1, 1.2, 1.4, 5 * 2.5e5),
                    "*UNIT_SYSTEM\nSI\n"));
  gpu_run_to(1.0, 4);
  const float mx = rdata(cfd::rdata::kTotalMomentum), my = rdata(cfd::rdata::kTotalMomentum + 1);
  double fold = 0.0, scale = 0.0;
  for (int64_t c = 0; c < grid.n; ++c) {
    const double m = double(at(slot::ip_cfd_densg, c)) * volume();
    fold += m * at(slot::ip_cfd_velo, c, 4, 0);
    scale += m * std::fabs(at(slot::ip_cfd_velo, c, 4, 0));
  }
  EXPECT_GT(scale, 0.0);
  // The sum is of the momentum before the smoothing of the step.
  EXPECT_NEAR(mx, fold, 0.02 * scale);
  EXPECT_NEAR(my, 0.0, 1e-4 * scale);
}

// Modules of different grids one after the other in one process: each
// steps with its own grid and gas constants. The 8^3 box gives the same bits
// again after a 12^3 box has stepped, and the 12^3 box of gas at rest sums
// the internal energy of all of its cells.
TEST_F(CfdGpu, ModulesOfDifferentGridsInOneProcess) {
  auto small_box = [&] {
    solver.reset();
    reset_build();
    build_module(ball_in_box(8));
    gpu_run_to(1.0, 6);
    return state();
  };
  const std::vector<float> first = small_box();
  solver.reset();
  reset_build();
  build_module(deck(closed_box(12), "*UNIT_SYSTEM\nSI\n"));
  ASSERT_EQ(module().grid().nx, 12u);
  double internal = 0.0;
  for (int64_t c = 0; c < grid.n; ++c) internal += double(at(slot::ip_cfd_enrg, c)) * volume();
  gpu_step(1e-6);
  EXPECT_NEAR(module().stepResults()[6] / internal, 1.0, 1e-5);
  EXPECT_EQ(module().stepResults()[5], 0.0f);
  EXPECT_EQ(small_box(), first);
}

// The same charge on one and on eight threads: the same bits.
TEST_F(CfdGpu, SameBitsOnOneAndEightThreads) {
  const int saved = omp_get_max_threads();
  std::vector<float> results[2];
  const int threads[2] = {1, 8};
  for (int run = 0; run < 2; ++run) {
    solver.reset();
    reset_build();
    build_module(charge_in_box(20));
    omp_set_num_threads(threads[run]);
    gpu_run_to(1.0, 40);
    results[run] = state();
  }
  omp_set_num_threads(saved);
  ASSERT_EQ(results[0].size(), results[1].size());
  EXPECT_EQ(std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(float)),
            0);
  EXPECT_GT(rg(kCfdEnergyFirst + 1), 0.0);
}

// What a host source puts into the energy buffer reaches the gas once, a
// tenth of the cell's energy a step, also without geometry updates.
TEST_F(CfdGpu, HostEnergyBufferReachesTheGasOnce) {
  build_module(deck(closed_box(6), "*UNIT_SYSTEM\nSI\n"));
  ASSERT_EQ(idata(cfd::idata::kGeometryUpdateOn), 0);
  const float e0 = at(slot::ip_cfd_enrg, 0);
  at(slot::ip_cfd_ebuf, 0) = 0.15f * e0;
  gpu_step(1e-7);
  EXPECT_FLOAT_EQ(at(slot::ip_cfd_ebuf, 0), 0.05f * e0);
  gpu_step(1e-7);
  EXPECT_EQ(at(slot::ip_cfd_ebuf, 0), 0.0f);
  gpu_step(1e-7);
  fetch();
  double added = 0.0;
  for (int64_t c = 0; c < grid.n; ++c) added += double(at(slot::ip_cfd_enrg, c)) - e0;
  EXPECT_NEAR(added / (0.15 * e0), 1.0, 1e-3);
}

// A domain without gas: no divergence and no sound speed, so the divergence
// bound of the next step, 0.1 over the single-precision 1e-6, holds it.
TEST_F(CfdGpu, NextStepWithoutDivergence) {
  build_module(deck(domain("0, 0, 0, 1, 1, 1", 0.25, "0, 0, 0.25, 0", "1, 1, 1, 1, 1, 1"),
                    "*UNIT_SYSTEM\nSI\n"));
  gpu_step(1e-6);
  EXPECT_DOUBLE_EQ(rg(kCfdTimeStep), 0.1 / double(1e-6f));
  EXPECT_NEAR(rg(kCfdTimeStep), 100000.00025, 1e-5);
}
