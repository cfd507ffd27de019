// The work of moving faces reaches the gas: a plate driven at constant speed
// into closed air gives the gas p A v t, and a free plate pushed by the gas
// takes as kinetic energy what the gas loses through its faces, also when the
// load reaches it only after a delay. The gas runs its CPU stages under the
// step driver (loads, then the gas step, in every cycle).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cfd/cfd_records.h"
#include "cfd_entry.h"
#include "cfd_step_support.h"

using namespace cfd_test;

namespace {

constexpr double kDt = 1e-6;
constexpr double kSide = 0.1, kP0 = 1e5, kCell = 0.05, kThickness = 0.02;

// A closed tube [0, 0.1]^2 x [0, 1] of cells 0.05 with a plate of two
// prisms 0.02 thick (triangle faces normal to z, factor 1) inside one cell
// layer; the plate's cells are walls.
class FaceWork : public CfdStep {
 protected:
  int64_t plate_layer = 0;
  void build_tube(double plate_z, const std::string& commands = "") {
    Structure s;
    s.prism_plate(0.0, 0.0, plate_z, kSide, kThickness);
    build_gas(structure_deck(domain("0, 0, 0, 0.1, 0.1, 1.0", kCell, "6, 1, 0.05, 1, 0, 0, 0, 0",
                                    "1, 1, 1, 1, 1, 1") +
                                 commands,
                             s));
    plate_layer = static_cast<int64_t>(plate_z / kCell) + 1;
    for_each_cell(grid, [&](int64_t, int64_t, int64_t k, int64_t c) {
      code(c) = k == plate_layer ? 2 : 0;
      if (k == plate_layer) at(slot::ip_cfd_densg, c) = 1e-6f, at(slot::ip_cfd_enrg, c) = 0.0f,
                            at(slot::ip_cfd_pres, c) = 0.0f;
    });
    rg(kTimeStep) = kDt;
    rg(kTimeStepScaleFactor) = 0.9;
    rg(kTimeStepMax) = 1e10;
    rg(kCurrentTime) = 0.0;
  }
  void set_plate_velocity(double v) {
    auto velo = db_view(slot::ip_node_velo);
    for (int64_t k = 2; k < static_cast<int64_t>(velo.size()); k += 3) velo[k] = v;
  }
  // The gas energy with what its buffers still hold.
  double gas_energy() const {
    double buffered = 0.0;
    for (int64_t c = 0; c < grid.n; ++c) buffered += double(at(slot::ip_cfd_ebuf, c));
    return rg(kCfdEnergyFirst) + rg(kCfdEnergyFirst + 1) + rg(kCfdEnergyFirst + 3) +
           buffered * grid.volume();
  }
  static double force_z() {
    double f = 0.0;
    const auto force = db_view(slot::ip_node_cfd_force);
    for (int64_t k = 2; k < static_cast<int64_t>(force.size()); k += 3) f += force[k];
    return f;
  }
  // The energy the face work put into the buffers in this call.
  double loads() {
    double before = 0.0, after = 0.0;
    for (int64_t c = 0; c < grid.n; ++c) before += double(at(slot::ip_cfd_ebuf, c));
    cfd_(2);
    for (int64_t c = 0; c < grid.n; ++c) after += double(at(slot::ip_cfd_ebuf, c));
    return (after - before) * grid.volume();
  }
  void gas_step() {
    cfd_(1);
    rg(kCurrentTime) += kDt;
  }
};

TEST_F(FaceWork, DrivenPlateGivesTheGasPAV) {
  // The plate's lower faces stand in the last cell layer, facing the gas.
  build_tube(0.99);
  const double v = 20.0;  // into the gas, against the normal -z
  set_plate_velocity(-v);
  gas_step();  // the first gas step, t = 0
  const int cycles = 1000;
  double deposits = 0.0, pav = 0.0;
  for (int k = 0; k < cycles; ++k) {
    deposits += loads();
    // p A v dt with p the mean pressure of the cells in front of the faces.
    double p = 0.0;
    for (int64_t j = 1; j <= grid.ny; ++j)
      for (int64_t i = 1; i <= grid.nx; ++i)
        p += at(slot::ip_cfd_pres, grid.at(i, j, plate_layer - 1)) / double(grid.nx * grid.ny);
    pav += p * kSide * kSide * v * kDt;
    gas_step();
  }
  EXPECT_NEAR(deposits, pav, 0.02 * pav);
  // The air in front stays near the ambient pressure.
  const double expected = kP0 * kSide * kSide * v * (cycles * kDt);
  EXPECT_NEAR(deposits, expected, 0.02 * expected);
  EXPECT_GT(db_at(slot::ip_cfd_idata, cfd::idata::kGasStepCount), 10);
}

// A free plate of mass M between high-pressure gas below (z < z_d) and air
// above takes as kinetic energy the work its faces return to the gas, to a
// share of the energy exchanged both ways as the gas rings in the tube: the
// work of a gas step is booked with the pressure after it and the velocity
// at its end, an error of first order in the gas step (measured: 0.7 % with
// the driver at the plate, 1.4 % when the shock reaches it after 0.19 ms).
TEST_F(FaceWork, FreePlateEnergyBalance) {
  struct Case {
    const char* name;
    double driver_top;  // the driver gas ends there; the plate stands at 0.51
    double tolerance;   // of the energy exchanged
  } cases[] = {{"driver at the plate", 0.5, 0.01}, {"load after a delay", 0.2, 0.02}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    reset_build();
    const std::string driver =
        box(1, "-1, -1, -1, 1, 1, " + std::to_string(k.driver_top)) +
        "*CFD_GAS\n1, 1\nUSER, 1, 0\n2.4, 1.4, 5e5, 717, 0\n0\n";
    build_tube(0.51, driver);
    const double mass = 1.0;
    double v = 0.0, work = 0.0, first_load = -1.0, exchanged = 0.0;
    gas_step();
    for (int c = 0; c < 16000; ++c) {
      work += loads();
      const double f = force_z();
      if (f != 0.0 && first_load < 0.0) first_load = rg(kCurrentTime);
      const double before = v;
      v += f / mass * kDt;
      exchanged += std::fabs(0.5 * mass * (v * v - before * before));
      set_plate_velocity(v);
      gas_step();
    }
    const double kinetic = 0.5 * mass * v * v;
    ASSERT_GT(kinetic, 1e-3);
    // Within 1 % of the energy the plate and the gas exchanged.
    EXPECT_NEAR(-work, kinetic, k.tolerance * exchanged);
    if (k.driver_top < 0.5) EXPECT_GT(first_load, 1e-4);
  }
}

}  // namespace
