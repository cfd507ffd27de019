// Eroded elements into gas: the hexahedron of a linked explosive part opens
// the blocked cells whose centres it holds with the part's gas, moving with
// it; the second state under a negative activation function; gas and empty
// kinds; the undetonated total; the detonation point waiting for the part
// lights only the opened cells; one download and upload per switching step.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "cfd/cfd_blocking.h"
#include "cfd/cfd_records.h"
#include "cfd/step/cfd_driver.h"
#include "cfd_entry.h"
#include "curves.h"
#include "cfd_step_support.h"
#include "mesh/activation/activation.h"

using namespace cfd_test;

namespace {

constexpr float kTntDensity = 1630.0f, kTntE0 = 7e9f, kTntSpeed = 6930.0f;

// The unit hexahedron of part 1 in a domain [-0.5, 1.5]^3 of cells 0.25:
// the 4 x 4 x 4 cells i, j, k = 3 ... 6 lie inside it, all blocked but one.
class ErodedGas : public CfdStep {
 protected:
  static constexpr int64_t kOpenI = 4, kOpenJ = 5, kOpenK = 6;  // the open cell
  void build_linked(const std::string& activation = "0", const std::string& extra = "") {
    build_gas(deck(domain("-0.5, -0.5, -0.5, 1.5, 1.5, 1.5", 0.25) + part_geometry(1, 1) +
                       he_linked(2, 1) + extra +
                       detonation(3, "0.5, 0.5, 0.5, 0, 0, 1, 1, " + activation),
                   "*UNIT_SYSTEM\nSI\n"));
    for_each_cell(grid, [&](int64_t i, int64_t j, int64_t k, int64_t c) {
      const bool in = i >= 3 && i <= 6 && j >= 3 && j <= 6 && k >= 3 && k <= 6;
      code(c) = in && !(i == kOpenI && j == kOpenJ && k == kOpenK) ? cfd::kCodeBlocked : 0;
      at(slot::ip_cfd_densg, c) = 0.5f;
      at(slot::ip_cfd_tdet, c) = -1e20f;
    });
    auto velo = db_view(slot::ip_node_velo);
    for (int64_t k = 0; k < static_cast<int64_t>(velo.size()); k += 3)
      velo[k] = 2.0, velo[k + 1] = -1.0, velo[k + 2] = 0.5;
    rg(kTimeStep) = 3e-7;
    rg(kCfdTimeStep) = 1e-5;
  }
  static double& part(int k) { return db_at(slot::ip_part_rdata, k); }
  int64_t open_cell() const { return grid.at(kOpenI, kOpenJ, kOpenK); }
};

TEST_F(ErodedGas, OpensTheCellsItHolds) {
  struct Case {
    const char* name;
    std::string activation, extra;
    double kind;
    int32_t products;
    float density, omega, eta, eoff, jwl_a;
  } cases[] = {
      {"explosive, state A", "0", "", 2, 1, kTntDensity, 0.3f, 1, kTntE0 / kTntDensity, 3.712e11f},
      {"explosive, negative activation: state B", "7", "*CURVE\n7\n0.0, -1.0\n1.0, -1.0\n", 2, 0,
       kTntDensity, 5.0f, 1, 6.0f / kTntDensity, 1.0f},
      {"explosive, positive activation: state A", "7", "*CURVE\n7\n0.0, 1.0\n1.0, 1.0\n", 2, 1,
       kTntDensity, 0.3f, 1, kTntE0 / kTntDensity, 3.712e11f},
      {"gas", "0", "", 1, -5, 2.5f, 0.4f, 0, 0, 0},
      {"another kind: empty", "0", "", 3, -5, 0, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    reset_build();
    build_linked(k.activation, k.extra);
    part(300) = k.kind;
    if (k.kind == 1) part(301) = 2.5, part(302) = 0.4;
    const double wc = rg(kCfdEnergyFirst + 2);
    // What the replaced cells held leaves the undetonated total.
    double held = 0.0;
    for_each_cell(grid, [&](int64_t, int64_t, int64_t, int64_t c) {
      if (code(c) == cfd::kCodeBlocked)
        held += double(at(slot::ip_cfd_eoff, c)) * at(slot::ip_cfd_densg, c) * at(slot::ip_cfd_eta, c);
    });
    int32_t products = -5;
    cfd_replace_eroded_element_with_gas_(1, 2, 1, products);
    EXPECT_EQ(products, k.products);
    int64_t opened = 0;
    for_each_cell(grid, [&](int64_t i, int64_t j, int64_t kk, int64_t c) {
      const bool in = i >= 3 && i <= 6 && j >= 3 && j <= 6 && kk >= 3 && kk <= 6;
      if (!in || c == open_cell()) {
        EXPECT_EQ(at(slot::ip_cfd_densg, c), 0.5f);  // gas and outside cells keep their state
        return;
      }
      ++opened;
      EXPECT_EQ(code(c), cfd::kCodeReleased);
      EXPECT_EQ(at(slot::ip_cfd_densg, c), k.density);
      EXPECT_EQ(at(slot::ip_cfd_prop, c), k.density);
      EXPECT_EQ(at(slot::ip_cfd_ohm, c), k.omega);
      EXPECT_EQ(at(slot::ip_cfd_eta, c), k.eta);
      EXPECT_FLOAT_EQ(at(slot::ip_cfd_eoff, c), k.eoff);
      EXPECT_EQ(at(slot::ip_cfd_prop, c + 2 * grid.n), k.jwl_a);
      EXPECT_EQ(at(slot::ip_cfd_enrg, c), 0.0f);
      EXPECT_EQ(at(slot::ip_cfd_tdet, c), 1e20f);
      EXPECT_FLOAT_EQ(at(slot::ip_cfd_velo, c, 4, 0), 2.0f);
      EXPECT_FLOAT_EQ(at(slot::ip_cfd_velo, c, 4, 1), -1.0f);
      EXPECT_FLOAT_EQ(at(slot::ip_cfd_velo, c, 4, 2), 0.5f);
    });
    EXPECT_EQ(opened, 63);
    EXPECT_EQ(db_at(slot::ip_cfd_idata, cfd::idata::kGeometryUpdateCountdown), 1);
    EXPECT_EQ(rg(kCfdTimeStep), 3e-7);
    // The explosive's energy joins the undetonated total, which its lighting
    // takes back; what the cells held before leaves it.
    const double volume = grid.volume();
    EXPECT_NEAR(rg(kCfdEnergyFirst + 2) - wc,
                (63 * double(k.eoff) * k.density * k.eta - held) * volume,
                1e-6 * (63 * double(kTntE0) * volume));
  }
}

// The point bound to the part waits at set-up; the step after a hand-over
// starts it at its time: only the opened cells are lit, at r / D + t, and
// open; it starts once. A start function not above 0 holds it back.
TEST_F(ErodedGas, WaitingPointLightsTheOpenedCells) {
  build_linked();
  const int32_t* idet = &db_at(slot::ip_cfd_idet, 1);
  EXPECT_EQ(idet[10], 0);  // waiting
  rg(kCurrentTime) = 1e-4;
  int32_t products = 0;
  cfd_replace_eroded_element_with_gas_(1, 2, 1, products);
  ASSERT_EQ(products, 1);
  activate_element_cfd_detonation_path_(&db_at(slot::ip_cfd_idata, 1), &db_at(slot::ip_cfd_rdata, 1),
                                        &db_at(slot::ip_cfd_idet, 1), &db_at(slot::ip_cfd_rdet, 1),
                                        &db_at(slot::ip_cfd_tdet, 1), &db_at(slot::ip_cfd_eta, 1),
                                        &db_at(slot::ip_cfd_block, 1), products);
  EXPECT_EQ(db_at(slot::ip_cfd_idet, 11), 1);
  int64_t lit = 0;
  for_each_cell(grid, [&](int64_t i, int64_t j, int64_t k, int64_t c) {
    const float t = at(slot::ip_cfd_tdet, c);
    if (c == open_cell() || !(i >= 3 && i <= 6 && j >= 3 && j <= 6 && k >= 3 && k <= 6)) {
      EXPECT_EQ(t, -1e20f);
      return;
    }
    EXPECT_EQ(code(c), cfd::kCodeOpen);
    const double r = std::sqrt(std::pow(grid.centre_single(0, i) - 0.5, 2) +
                               std::pow(grid.centre_single(1, j) - 0.5, 2) +
                               std::pow(grid.centre_single(2, k) - 0.5, 2));
    EXPECT_GE(double(t), 1e-4 + r / kTntSpeed * (1 - 1e-5));
    EXPECT_LT(double(t), 1e-4 + 2.0 * r / kTntSpeed + 1e-9);
    ++lit;
  });
  EXPECT_EQ(lit, 63);
  // Started once: a second step relights nothing.
  for (int64_t c = 0; c < grid.n; ++c) at(slot::ip_cfd_tdet, c) = 5.0f;
  activate_element_cfd_detonation_path_(&db_at(slot::ip_cfd_idata, 1), &db_at(slot::ip_cfd_rdata, 1),
                                        &db_at(slot::ip_cfd_idet, 1), &db_at(slot::ip_cfd_rdet, 1),
                                        &db_at(slot::ip_cfd_tdet, 1), &db_at(slot::ip_cfd_eta, 1),
                                        &db_at(slot::ip_cfd_block, 1), products);
  for (int64_t c = 0; c < grid.n; ++c) EXPECT_EQ(at(slot::ip_cfd_tdet, c), 5.0f);
}

// A start function whose value at t is 0 holds the point back.
TEST_F(ErodedGas, StartFunctionNotAboveZeroWaits) {
  build_linked("0", "*CURVE\n9\n0.0, 0.0\n1.0, 0.0\n");
  rg(kCurrentTime) = 1e-4;
  int32_t products = 0;
  cfd_replace_eroded_element_with_gas_(1, 2, 1, products);
  db_at(slot::ip_cfd_idet, 7) = curve_u2i_(9, 0);
  activate_element_cfd_detonation_path_(&db_at(slot::ip_cfd_idata, 1), &db_at(slot::ip_cfd_rdata, 1),
                                        &db_at(slot::ip_cfd_idet, 1), &db_at(slot::ip_cfd_rdet, 1),
                                        &db_at(slot::ip_cfd_tdet, 1), &db_at(slot::ip_cfd_eta, 1),
                                        &db_at(slot::ip_cfd_block, 1), products);
  EXPECT_EQ(db_at(slot::ip_cfd_idet, 11), 0);
  for (int64_t c = 0; c < grid.n; ++c)
    EXPECT_TRUE(at(slot::ip_cfd_tdet, c) == -1e20f || at(slot::ip_cfd_tdet, c) == 1e20f);
  EXPECT_EQ(at(slot::ip_cfd_tdet, grid.at(4, 4, 4)), 1e20f);
}

// One download before the first hand-over of a switching step, one upload
// after the last, on the GPU gas path (a test double of the module).
int gets = 0, sets = 0, prop_gets = 0, prop_sets = 0;
void fake_run(int32_t*, float*, float*, float*, float*, float*, float*, float*, double*, double*,
              double*, double*, double*, const float*, float*, float*, const double*, const float*,
              const int32_t*) {}
void fake_get(float*, float*, float*, float*, float*, float*, const int32_t* wait, float*) {
  EXPECT_EQ(*wait, 1);
  ++gets;
}
void fake_set(float*, float*, float*, float*, float*, float*) { ++sets; }
void fake_prop_get(float*) { ++prop_gets; }
void fake_prop_set(float*) { ++prop_sets; }
void fake_pressure(float*, float*, float*, const double*, const float*) {}

TEST_F(ErodedGas, OneTransferEachWayPerSwitchingStep) {
  build_linked();
  cfd::driver::gpu_entries() = {fake_run, fake_get, fake_set, fake_prop_get, fake_prop_set,
                                fake_pressure};
  ig(kGpuCfd) = 1;
  gets = sets = prop_gets = prop_sets = 0;
  rg(kCurrentTime) = 1e-4;
  activate_element_gas_hand_over_(1, 2, 1);
  activate_element_gas_hand_over_(1, 2, 1);
  EXPECT_EQ(gets, 1);
  EXPECT_EQ(prop_gets, 1);
  EXPECT_EQ(sets, 0);
  activate_element_gas_finish_();
  EXPECT_EQ(sets, 1);
  EXPECT_EQ(prop_sets, 1);
  EXPECT_EQ(db_at(slot::ip_cfd_idet, 11), 1);  // the point started with the products flag
  // The next switching step downloads again.
  activate_element_gas_hand_over_(1, 2, 1);
  activate_element_gas_finish_();
  EXPECT_EQ(gets, 2);
  EXPECT_EQ(sets, 2);
  cfd::driver::reset_gpu_entries();
  ig(kGpuCfd) = 0;
}

}  // namespace
