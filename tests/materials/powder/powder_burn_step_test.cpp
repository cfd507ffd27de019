// The powder-burn step on a model built in-process from a deck (one
// propellant brick of edge 0.01), with the gas impulses that the particle
// domain would deliver written into the node impulse array by the test:
// ignition at its time, burning by the node's own pressure ("Local burn"),
// the burn rate as a function of the gas pressure, the ignition's minimum
// rate, and the rigid-grain step.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "elements_entry.h"
#include "globals.h"
#include "mesh_access.h"
#include "materials/powder/powder_burn.h"
#include "model/build/build_test_support.h"
#include "model_entry.h"
#include "surface_geometry.h"

namespace {

constexpr double kDt = 1e-7;

// curve: the card line of the burn-rate curve or function with ID 5.
std::string deck(const std::string& rate, double young, double local, double ti, double pi,
                 const std::string& ignite = "") {
  char card[400];
  std::snprintf(card, sizeof card,
                "*MAT_POWDER_BURN\n1, 1600.0, %g, 0.3, 0, 0, 0\n"
                "0.0, 1.4, 4.0e6, 1.0, 5, %g, %g, 0.0\n%g, 1.0e7, 1.0e8, 0.5, 293.0\n",
                young, ti, pi, local);
  return "*KEYWORD\n*TIME\n1.0e-3\n" + rate + card +
         "*PART\n\"grain\"\n1, 1\n*ELEMENT_SOLID\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n*NODE\n"
         "1, 0, 0, 0\n2, 0.01, 0, 0\n3, 0.01, 0.01, 0\n4, 0, 0.01, 0\n"
         "5, 0, 0, 0.01\n6, 0.01, 0, 0.01\n7, 0.01, 0.01, 0.01\n8, 0, 0.01, 0.01\n" +
         ignite + "*END\n";
}

const std::string kConstantRate = "*CURVE\n5\n0.0, 5.0\n1.0, 5.0\n";

class PowderBurnStep : public BuildTest {
 protected:
  void build(const std::string& text) {
    read_deck_text(text);
    int32_t work_size = 0;
    process_input_data_(work_size);
    rg(kTimeStep) = rg(kPreviousTimeStep) = kDt;
    rg(kCurrentTime) = 0.0;
    ASSERT_EQ(db_at(slot::ip_sburn_idata, 1), 1);
  }
  // One burn step at time t.
  void step(double t) {
    rg(kCurrentTime) = t;
    compute_face_area_(0);
    update_node_normal_2_(node_normal_arrays_());
    slowburn_update_geometry_();
  }
  double x(int32_t node, int k) { return db_at(slot::ip_node_coord, 3LL * (node - 1) + k + 1); }
  float& impulse(int32_t node) { return db_at(slot::ip_sburn_dimp, node); }
};

// The ignition command's grain waits until t is strictly past its time.
TEST_F(PowderBurnStep, IgnitionWaitsForItsTime) {
  build(deck(kConstantRate, 1e9, 0.0, 1e20, 1e20,
             "*POWDER_BURN_IGNITE\n1\n0.0, 0.0, 0.0, 2.0e-7, 1.0e-3, 600.0, 0.0, 0.0\n"));
  EXPECT_EQ(grain_i(1, grain_int::kIgnition), -1);
  EXPECT_EQ(grain_r(1, grain_real::kTemperature), 600.0);
  EXPECT_EQ(grain_r(1, grain_real::kIgnitionEighth), 1.0);
  step(1e-7);
  step(2e-7);
  EXPECT_EQ(grain_i(1, grain_int::kIgnition), -1);
  EXPECT_EQ(x(1, 0), 0.0);
  EXPECT_EQ(grain_r(1, grain_real::kRate), 0.0);
  step(3e-7);
  EXPECT_EQ(grain_i(1, grain_int::kIgnition), 1);
  // A cube corner moves along its diagonal: each coordinate by r dt.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(x(1, k), 5.0 * kDt, 1e-10 * 5.0 * kDt);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(x(7, k), 0.01 - 5.0 * kDt, 1e-12);
  EXPECT_EQ(grain_r(1, grain_real::kRate), 5.0);
}

// "Local burn": with gas impulses on the face x = 0 only, just the nodes
// whose own pressure reaches "pi" move.
TEST_F(PowderBurnStep, LocalBurnMovesOnlyThePressedNodes) {
  const double pi = 1e6;
  build(deck(kConstantRate, 1e9, 1.0, 0.0, pi));
  compute_face_area_(0);
  for (int32_t d : {1, 4, 5, 8}) {
    const double area = db_at(slot::ip_node_area, d);
    ASSERT_GT(area, 0.0);
    impulse(d) = static_cast<float>(100.0 * 1.001 * pi * area * kDt);
  }
  step(1e-7);
  for (int32_t d : {1, 4, 5, 8}) {
    EXPECT_GE(db_at(slot::ip_sburn_pnode, d), pi);
    EXPECT_EQ(impulse(d), 0.0f);
  }
  for (int32_t d : {1, 4, 5, 8}) EXPECT_GT(x(d, 0), 1e-8) << d;
  for (int32_t d : {2, 3, 6, 7}) {
    EXPECT_EQ(x(d, 0), 0.01) << d;
    EXPECT_EQ(db_at(slot::ip_sburn_pnode, d), 0.0f);
  }
  // The grain's rate is the area-weighted mean over its surface: half burns.
  EXPECT_NEAR(grain_r(1, grain_real::kRate), 2.5, 1e-12);
}

// A burn rate a p^n written as a function of the gas pressure: under
// impulses that keep the smoothed pressure at p0 the surface recedes at
// a p0^n; the ignition's minimum rate wins when larger.
TEST_F(PowderBurnStep, RateFromTheGasPressure) {
  const double a = 2e-3, n = 0.5, p0 = 4e6;
  const std::string rate = "*FUNCTION\n5\n2.0e-3*p^0.5\n";
  build(deck(rate, 1e9, 0.0, 0.0, 0.0));
  grain_r(1, grain_real::kPressure) = p0;
  double moved = 0.0;
  for (int k = 1; k <= 5; ++k) {
    compute_face_area_(0);
    update_node_normal_2_(node_normal_arrays_());
    // Impulses summing to p0 dt A over the surface nodes (their areas sum
    // to the burning area A of the step).
    for (int32_t d = 1; d <= 8; ++d)
      impulse(d) = static_cast<float>(p0 * kDt * db_at(slot::ip_node_area, d));
    step(k * kDt);
    const double r = a * std::pow(p0, n);
    EXPECT_NEAR(grain_r(1, grain_real::kPressure), p0, 1e-8 * p0);
    EXPECT_NEAR(grain_r(1, grain_real::kRate), r, 1e-8 * r);
    moved += grain_r(1, grain_real::kRate) * kDt;
    EXPECT_NEAR(x(1, 0), moved, 1e-8 * moved);
  }
  grain_r(1, grain_real::kMinimumRate) = 50.0;
  const double before = x(1, 0);
  step(6 * kDt);
  EXPECT_EQ(grain_r(1, grain_real::kRate), 50.0);
  EXPECT_NEAR(x(1, 0) - before, 50.0 * kDt, 1e-8 * 50.0 * kDt);
}

// The set-up of the brick: pointers, lists, mass and energy.
TEST_F(PowderBurnStep, SetUpOfOneBrick) {
  build(deck(kConstantRate, 1e9, 0.0, 1e20, 1e20,
             "*POWDER_BURN_IGNITE\n1\n0.0, 0.0, 0.0, 0.0, 1.0e-3, 600.0, 0.0, 7.0\n"
             "*POWDER_BURN_IGNITE\n2\n0.0, 0.0, 0.0, 1.0e-4, 1.0e-3, 700.0, 3.0, 0.0\n"));
  EXPECT_EQ(db_at(slot::ip_sburn_ptr_node, 1), 1);
  EXPECT_EQ(db_at(slot::ip_sburn_ptr_node, 2), 9);
  EXPECT_EQ(db_at(slot::ip_sburn_ptr_element, 2), 2);
  for (int32_t k = 1; k <= 8; ++k) EXPECT_EQ(db_at(slot::ip_sburn_node, k), k);
  EXPECT_NEAR(grain_r(1, grain_real::kInitialMass), 1.6e-3, 1e-15);
  EXPECT_NEAR(rg(kUnburnedChemicalEnergy), 1.6e-3 * 4.0e6, 1e-9);
  // The later command overwrites the earlier one.
  EXPECT_EQ(grain_r(1, grain_real::kIgnitionTime), 1e-4);
  EXPECT_EQ(grain_r(1, grain_real::kTemperature), 700.0);
  EXPECT_EQ(grain_r(1, grain_real::kMinimumRate), 3.0);
  EXPECT_EQ(grain_r(1, grain_real::kIgnitionEighth), 1.0);
  EXPECT_EQ(db_at(slot::ip_sburn_rdata, 2), 0.0);
}

// The particle-domain part table is searched whole: an entry past the
// hundred-and-first is found.
TEST_F(PowderBurnStep, LinkSearchesTheWholePartTable) {
  build(deck(kConstantRate, 1e9, 0.0, 1e20, 1e20));
  create_array(slot::ip_pdomain_ipart, 10 * 150);
  for (int k = 1; k <= 150; ++k) db_at(slot::ip_pdomain_ipart, 10LL * (k - 1) + 1) = 1000 + k;
  db_at(slot::ip_pdomain_ipart, 10LL * 119 + 1) = 1;  // entry 120 holds part 1
  slowburn_subdomain_();
  EXPECT_EQ(grain_i(1, grain_int::kParticlePart), 120);
}

// A grain whose part asks for particles but has no entry stops the run with
// message 280 (exit code 1) instead of ending it in silence.
TEST_F(PowderBurnStep, MissingPartEntryStops) {
  build(deck(kConstantRate, 1e9, 0.0, 1e20, 1e20));
  db_at(slot::ip_part_rdata, 121) = 500.0;
  EXPECT_EXIT(
      {
        dup2(2, 1);
        slowburn_subdomain_();
      },
      ::testing::ExitedWithCode(1), "Invalid number of particles");
}

// A node on a flat face (the middle of the top of a 2 x 2 x 1 block)
// recedes by r per unit time.
TEST_F(PowderBurnStep, FlatFaceRecedesAtTheRate) {
  std::string nodes = "*NODE\n", elements = "*ELEMENT_SOLID\n";
  auto id = [](int i, int j, int k) { return 1 + i + 3 * j + 9 * k; };
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i)
        nodes += std::to_string(id(i, j, k)) + ", " + std::to_string(0.01 * i) + ", " +
                 std::to_string(0.01 * j) + ", " + std::to_string(0.01 * k) + "\n";
  int e = 0;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      elements += std::to_string(++e) + ", 1";
      for (int n : {id(i, j, 0), id(i + 1, j, 0), id(i + 1, j + 1, 0), id(i, j + 1, 0),
                    id(i, j, 1), id(i + 1, j, 1), id(i + 1, j + 1, 1), id(i, j + 1, 1)})
        elements += ", " + std::to_string(n);
      elements += "\n";
    }
  std::string text = deck(kConstantRate, 1e9, 0.0, 1e20, 1e20,
                          "*POWDER_BURN_IGNITE\n1\n0.0, 0.0, 0.0, 0.0, 1.0e-3, 600.0, 0.0, 0.0\n");
  const size_t from = text.find("*ELEMENT_SOLID"), to = text.find("*POWDER_BURN_IGNITE");
  text = text.substr(0, from) + elements + nodes + text.substr(to);
  build(text);
  const int32_t top = id(1, 1, 1);
  for (int k = 1; k <= 20; ++k) step(k * kDt);
  const double recession = 5.0 * 20 * kDt;
  EXPECT_NEAR(x(top, 2), 0.01 - recession, 1e-10 * recession);
  EXPECT_NEAR(x(top, 0), 0.01, 1e-15);
  EXPECT_NEAR(x(top, 1), 0.01, 1e-15);
  // The bottom middle node recedes upward by the same amount.
  EXPECT_NEAR(x(id(1, 1, 0), 2), recession, 1e-10 * recession);
}

// The propellant keeps its shear and bulk moduli in the stiffness record, so
// a deformable grain limits the time step.
TEST_F(PowderBurnStep, PropellantStiffnessRecord) {
  build(deck(kConstantRate, 1e9, 0.0, 1e20, 1e20));
  const double* stiff = &db_at(class_arrays(kHexl).stiffness, 1);
  EXPECT_DOUBLE_EQ(stiff[0], 1e9 / (2.0 * 1.3));
  EXPECT_DOUBLE_EQ(stiff[1], 1e9 / (3.0 * 0.4));
}

// Gas sampling with hand-placed particles around the brick: the cell
// temperature (e/m) f_v^2 / 860.12..., a monatomic gas (xi = 0) without its
// infinite internal term, ti = 0 taking the sample, and gas cooler than the
// grain reporting the grain's temperature in the history.
TEST_F(PowderBurnStep, GasSamplingAroundTheGrain) {
  build(deck(kConstantRate, 1e9, 0.0, 1e20, 1e20));
  compute_face_area_(0);
  update_node_normal_2_(node_normal_arrays_());
  rg(kTimeStep) = kDt;
  const int n = 400;  // a multiple of 16
  db_at(slot::ip_pdomain_idata, 1) = n;
  db_at(slot::ip_pdomain_idata, 2) = 0;
  for (slot::S k : {slot::ip_pdomain_mass, slot::ip_pdomain_xi, slot::ip_pdomain_eint})
    create_array(k, n);
  create_array(slot::ip_pdomain_active, n);
  create_array(slot::ip_pdomain_coord, 4 * n);
  create_array(slot::ip_pdomain_velo, 4 * n);
  // 50 particles on each corner node of the brick (so every node's cell
  // holds gas): mass 1e-6, velocity (30, 0, 0) and internal energy 450 m,
  // half of them with xi = 1 (e/xi = 450 m), half monatomic (xi = 0, the
  // internal term left out): 675 per unit mass in every sampled cell.
  for (int k = 0; k < n; ++k) {
    const int node = 1 + k % 8;
    db_at(slot::ip_pdomain_active, k + 1) = 1;
    db_at(slot::ip_pdomain_mass, k + 1) = 1e-6f;
    db_at(slot::ip_pdomain_xi, k + 1) = (k / 8) % 2 == 0 ? 1.0f : 0.0f;
    db_at(slot::ip_pdomain_eint, k + 1) = 1e-6f * 450.0f;
    for (int d = 0; d < 3; ++d)
      db_at(slot::ip_pdomain_coord, 4 * k + d + 1) = static_cast<float>(x(node, d));
    db_at(slot::ip_pdomain_velo, 4 * k + 1) = 30.0f;
  }
  slowburn_update_temperature_();
  const double t = grain_r(1, grain_real::kGasTemperature);
  EXPECT_NEAR(t, 675.0 / 860.1206896551723, 1e-6 * t);
  EXPECT_NEAR(grain_r(1, grain_real::kGasVelocity), 30.0, 1e-5);
  // Far cooler than the grain's 293: the points report 293.
  double h = 0.0;
  get_history_variable_(1, kHexl, 1, 1, h);
  EXPECT_EQ(h, 293.0);
  get_history_variable_(1, kHexl, 8, 4, h);
  EXPECT_NEAR(h, 30.0, 1e-5);
}

// Gas release from a burning grain into its part entry's particles: whole
// particles of the burnt mass, the rest carried to the next step (released
// mass follows rho W dt within one particle), the grain mass lowered by the
// particles only, and the unreleased powder energy plus the particles'
// energy kept.
TEST_F(PowderBurnStep, GasReleaseIntoThePartEntry) {
  build(deck(kConstantRate, 1e9, 0.0, 1e20, 1e20,
             "*POWDER_BURN_IGNITE\n1\n0.0, 0.0, 0.0, -1.0, 1.0e-3, 600.0, 0.0, 0.0\n"));
  const int n = 1000;
  const float mp = 1e-7f;
  create_array(slot::ip_pdomain_ipart, 10);
  db_at(slot::ip_pdomain_ipart, 1) = 1;  // part user ID
  db_at(slot::ip_pdomain_ipart, 3) = n;  // reserved
  db_at(slot::ip_pdomain_ipart, 5) = 1;  // first particle
  db_at(slot::ip_pdomain_ipart, 6) = 0;  // released
  db_at(slot::ip_pdomain_idata, 1) = n;
  db_at(slot::ip_pdomain_idata, 2) = 0;
  for (slot::S k : {slot::ip_pdomain_mass, slot::ip_pdomain_xi, slot::ip_pdomain_eint,
                    slot::ip_pdomain_rad, slot::ip_pdomain_tinit, slot::ip_pdomain_tdeath})
    create_array(k, n);
  create_array(slot::ip_pdomain_active, n);
  create_array(slot::ip_pdomain_leak, n);
  create_array(slot::ip_pdomain_coord, 4 * n);
  create_array(slot::ip_pdomain_old_coord, 4 * n);
  create_array(slot::ip_pdomain_velo, 4 * n);
  for (int k = 1; k <= n; ++k) db_at(slot::ip_pdomain_mass, k) = mp;
  slowburn_subdomain_();
  ASSERT_EQ(grain_i(1, grain_int::kParticlePart), 1);
  const double energy0 = rg(kUnburnedChemicalEnergy);
  double burnt = 0.0;
  for (int k = 1; k <= 30; ++k) {
    // The burn of this step follows the volume rate left by the last one.
    burnt += 1600.0 * grain_r(1, grain_real::kVolumeRate) * kDt;
    const double m_before = grain_r(1, grain_real::kMass);
    const int32_t r_before = db_at(slot::ip_pdomain_ipart, 6);
    step(k * kDt);
    const int32_t released = db_at(slot::ip_pdomain_ipart, 6);
    if (k > 1)
      EXPECT_NEAR(grain_r(1, grain_real::kMass), m_before - (released - r_before) * double(mp),
                  1e-18);
    EXPECT_NEAR(released * double(mp) + grain_r(1, grain_real::kBurntUnreleased), burnt,
                1e-12 * burnt + 1e-20);
    EXPECT_LT(grain_r(1, grain_real::kBurntUnreleased), double(mp));
  }
  const int32_t released = db_at(slot::ip_pdomain_ipart, 6);
  ASSERT_GT(released, 100);
  double held = 0.0;
  for (int k = 1; k <= n; ++k) {
    if (k > released) {
      EXPECT_EQ(db_at(slot::ip_pdomain_active, k), 0);
      continue;
    }
    EXPECT_EQ(db_at(slot::ip_pdomain_active, k), 1);
    double v2 = 0.0;
    for (int d = 1; d <= 3; ++d) v2 += std::pow(double(db_at(slot::ip_pdomain_velo, 4 * k - 4 + d)), 2);
    held += db_at(slot::ip_pdomain_eint, k) + 0.5 * double(mp) * v2;
    // On a face of the brick (receded by at most 30 r dt).
    double inside = 0.0;
    for (int d = 1; d <= 3; ++d) {
      const double xd = db_at(slot::ip_pdomain_coord, 4 * k - 4 + d);
      inside = std::max(inside, std::fabs(xd - 0.005));
    }
    EXPECT_NEAR(inside, 0.005, 30 * 5.0 * kDt);
  }
  EXPECT_NEAR(rg(kUnburnedChemicalEnergy) + held, energy0, 1e-10 * energy0);
}

// Grains of the grain deck: bricks 1 and 2 share node 7 (grain 1), brick 3
// touches brick 2 without a shared node (grain 2), and the steel brick 4
// sharing a face with brick 3 joins grain 2's element list but not its
// nodes, gaining no chemical energy.
TEST_F(PowderBurnStep, GrainsFromSharedNodes) {
  std::ifstream in(std::string(KESTROM_TEST_SOURCE_DIR) + "/decks/powder_burn/grains.k");
  std::stringstream text;
  text << in.rdbuf();
  read_deck_text(text.str());
  int32_t work_size = 0;
  process_input_data_(work_size);
  ASSERT_EQ(db_at(slot::ip_sburn_idata, 1), 2);
  EXPECT_EQ(grain_i(1, grain_int::kPart), 1);
  EXPECT_EQ(db_at(slot::ip_sburn_ptr_node, 2) - db_at(slot::ip_sburn_ptr_node, 1), 15);
  EXPECT_EQ(db_at(slot::ip_sburn_ptr_node, 3) - db_at(slot::ip_sburn_ptr_node, 2), 8);
  EXPECT_EQ(db_at(slot::ip_sburn_ptr_element, 2), 3);
  EXPECT_EQ(db_at(slot::ip_sburn_ptr_element, 3), 5);
  // Grain 2 lists brick 3 and the steel brick 4, in user-ID order.
  std::vector<int32_t> ids;
  for (int32_t k = 3; k <= 4; ++k)
    ids.push_back(element_i2u_(db_at(slot::ip_sburn_element, 2 * k - 1),
                               db_at(slot::ip_sburn_element, 2 * k)));
  EXPECT_EQ(ids, (std::vector<int32_t>{3, 4}));
  // Grain 2's nodes: those of brick 3 only (user IDs 20..27).
  for (int32_t k = db_at(slot::ip_sburn_ptr_node, 2); k < db_at(slot::ip_sburn_ptr_node, 3); ++k) {
    const int32_t id = node_i2u_(db_at(slot::ip_sburn_node, k));
    EXPECT_TRUE(id >= 20 && id <= 27) << id;
  }
  EXPECT_NEAR(rg(kUnburnedChemicalEnergy), 3 * 1.6e-3 * 4.0e6, 1e-8);
  // Only grain 1 is ignited (the second sphere passes through node 20).
  EXPECT_EQ(grain_i(1, grain_int::kIgnition), -1);
  EXPECT_EQ(grain_i(2, grain_int::kIgnition), 0);
  EXPECT_EQ(grain_r(2, grain_real::kTemperature), 293.0);
}

}  // namespace
