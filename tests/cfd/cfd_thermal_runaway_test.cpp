// Battery points handing their vented gas to the gas cells: the listing in
// class order, the cell of a point (floor, so a point just below the grid is
// outside), the points that keep their gas (outside, blocked, no mass), the
// sums of several points in one cell, and the whole path on the host device
// (the buffers reach the gas, which gains exactly what the points vented).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "cfd/cfd_records.h"
#include "cfd_entry.h"
#include "cfd_gpu_support.h"
#include "element_state.h"

using namespace cfd_test;

namespace {

const std::string kBattery = "*MAT_BATTERY\n1, 2000.0, 1e9, 0.3\n0, 400.0, 0.1, 1e6\n";

// The structure as part 1 of material `material` (0: none).
std::string with_material(const Structure& s, int material) {
  std::string text = s.str();
  const std::string plain = "*PART\n\"structure\"\n1, 0\n";
  text.replace(text.find(plain), plain.size(),
               "*PART\n\"structure\"\n1, " + std::to_string(material) + "\n");
  return text;
}

std::string runaway_deck(const Structure& s, int material, const std::string& gas) {
  return "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*UNIT_SYSTEM\nSI\n" + gas + kBattery +
         with_material(s, material) + "*END\n";
}

double history(int32_t e, int32_t cls, int32_t q, int32_t k) {
  double v = 0.0;
  get_history_variable_(e, cls, q, k, v);
  return v;
}

void vent(int32_t e, int32_t cls, int32_t q, double energy, double mass) {
  store_history_variable_(e, cls, q, 11, energy);
  store_history_variable_(e, cls, q, 12, mass);
}

class ThermalRunaway : public CfdGpu {};

}  // namespace

// Without a battery element nothing is listed and nothing moves.
TEST_F(ThermalRunaway, BatteryMaterialWithoutElementsListsNone) {
  Structure s;
  s.hex_block(-0.2, -0.2, -0.2, 1, 1, 1, 0.3);
  build_gas(runaway_deck(s, 0, closed_box(4)));
  EXPECT_EQ(ig(kThermalRunawayCount), 0);
  EXPECT_EQ(db_view(slot::ip_runaway_list).size(), 0);
}

// Elements are listed in class order (tetrahedra, class 1, before hexahedra,
// class 2), ascending within a class.
TEST_F(ThermalRunaway, ListIsInClassOrder) {
  Structure s;
  s.hex_block(-0.2, -0.2, -0.2, 2, 1, 1, 0.1);
  s.tet(0.1, 0.1, 0.1, 0.1);
  build_gas(runaway_deck(s, 1, closed_box(4)));
  ASSERT_EQ(ig(kThermalRunawayCount), 3);
  const auto list = db_view(slot::ip_runaway_list);
  const std::vector<int32_t> got(list.begin(), list.end());
  EXPECT_EQ(got, (std::vector<int32_t>{1, 1, 1, 2, 2, 2}));
}

// Two linear tetrahedra, each with its one point at its centroid (0.25 and
// 0.35 along x, 0.25 along y and z: exact in single precision), on grids
// placed around them.
TEST_F(ThermalRunaway, TransferTable) {
  Structure s;
  s.tet(0.0, 0.0, 0.0, 1.0);
  s.tet(0.1, 0.0, 0.0, 1.0);
  build_gas(runaway_deck(s, 1, closed_box(4)));
  ASSERT_EQ(ig(kThermalRunawayCount), 2);
  const auto list = db_view(slot::ip_runaway_list);
  const std::vector<int32_t> pairs(list.begin(), list.end());
  struct Case {
    const char* name;
    float corner_x;
    int32_t code;         // code of every cell
    double mass;          // vented by each point
    double dbuf0, dbuf1;  // expected density buffers of cells 1 and 2 (x)
    bool first_keeps, second_keeps;
  };
  const float above = std::nextafter(0.25f, 1.0f);
  const Case cases[] = {
      // On the minimum corner: cell 1; both points in one cell add.
      {"on_corner", 0.25f, 0, 2.0, 4.0 / 0.5, 0.0, false, false},
      // Just below the corner: outside (floor), the point keeps its gas.
      {"below_corner", above, 0, 2.0, 2.0 / 0.5, 0.0, true, false},
      {"blocked", 0.25f, 2, 2.0, 0.0, 0.0, true, true},
      {"code_1_receives", 0.25f, 1, 2.0, 4.0 / 0.5, 0.0, false, false},
      // Vented energy without mass stays.
      {"no_mass", 0.25f, 0, 0.0, 0.0, 0.0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vent(1, 1, 1, 3.0, c.mass);
    vent(2, 1, 1, 3.0, c.mass);
    // Two cells of 1 x 0.5 x 1 along x, y and z from the corner.
    std::vector<float> ebuf(2, 0.0f), dbuf(2, 0.0f);
    std::vector<int32_t> block(2, c.code);
    const float corner[3] = {c.corner_x, 0.25f, 0.25f}, size[3] = {1.0f, 0.5f, 1.0f};
    thermal_runaway_burn_(pairs, ebuf.data(), dbuf.data(), block.data(), 2, 1, 1, corner, size);
    EXPECT_FLOAT_EQ(dbuf[0], static_cast<float>(c.dbuf0));
    EXPECT_FLOAT_EQ(ebuf[0], static_cast<float>(c.dbuf0 * 3.0 / 2.0));
    EXPECT_EQ(dbuf[1], 0.0f);
    EXPECT_EQ(history(1, 1, 1, 11), c.first_keeps ? 3.0 : 0.0);
    EXPECT_EQ(history(1, 1, 1, 12), c.first_keeps ? c.mass : 0.0);
    EXPECT_EQ(history(2, 1, 1, 11), c.second_keeps ? 3.0 : 0.0);
  }
  // A point kept outside hands its gas over once a later call finds it in
  // the grid.
  vent(1, 1, 1, 3.0, 2.0);
  vent(2, 1, 1, 0.0, 0.0);
  std::vector<float> ebuf(2, 0.0f), dbuf(2, 0.0f);
  std::vector<int32_t> block(2, 0);
  const float size[3] = {1.0f, 0.5f, 1.0f};
  const float outside[3] = {above, 0.25f, 0.25f}, inside[3] = {0.0f, 0.0f, 0.0f};
  thermal_runaway_burn_(pairs, ebuf.data(), dbuf.data(), block.data(), 2, 1, 1, outside, size);
  EXPECT_EQ(dbuf[0] + dbuf[1], 0.0f);
  thermal_runaway_burn_(pairs, ebuf.data(), dbuf.data(), block.data(), 2, 1, 1, inside, size);
  EXPECT_FLOAT_EQ(dbuf[0], 2.0f / 0.5f);
  EXPECT_EQ(history(1, 1, 1, 12), 0.0);
}

// A battery block venting into a closed box on the host device: the
// structure-load pass puts the gas into the buffers, the gas steps release
// it, and the gas holds the vented mass and energy; the points' accounts are
// empty afterwards.
TEST_F(ThermalRunaway, ClosedBoxGainsTheVentedGas) {
  Structure s;
  s.hex_block(-0.2, -0.2, -0.2, 2, 2, 2, 0.15);
  build_module(runaway_deck(s, 1, closed_box(6)));
  ASSERT_EQ(ig(kThermalRunawayCount), 8);
  const double mass0 = gas_mass(), energy0 = total(slot::ip_cfd_enrg) * volume();
  double vented_mass = 0.0, vented_energy = 0.0;
  const auto list = db_view(slot::ip_runaway_list);
  const std::vector<int32_t> pairs(list.begin(), list.end());
  const cfd::Grid g = grid;
  for (int round = 0; round < 3; ++round) {
    for (int32_t e = 1; e <= 8; ++e)
      for (int32_t q = 1; q <= 8; ++q) {
        const double m = 1e-5 * (e + q), energy = 2.5 * m / 0.4 * 1e5 / 1.2;
        vent(e, 2, q, energy, m);
        vented_mass += m, vented_energy += energy;
      }
    thermal_runaway_(nullptr, nullptr, &db_at(slot::ip_cfd_ebuf, 1), &db_at(slot::ip_cfd_dbuf, 1),
                     &db_at(slot::ip_cfd_block, 1), g.nx, g.ny, g.nz, g.lower.data(),
                     g.size.data());
    for (int32_t e = 1; e <= 8; ++e)
      for (int32_t q = 1; q <= 8; ++q) EXPECT_EQ(history(e, 2, q, 12), 0.0);
    for (int k = 0; k < 4; ++k) gpu_step(1e-6);
  }
  for (int k = 0; k < 20; ++k) gpu_step(1e-6);
  fetch();
  EXPECT_EQ(total(slot::ip_cfd_dbuf), 0.0);
  EXPECT_EQ(total(slot::ip_cfd_ebuf), 0.0);
  EXPECT_NEAR((gas_mass() - mass0) / vented_mass, 1.0, 1e-5 * mass0 / vented_mass);
  const double energy = total(slot::ip_cfd_enrg) * volume() + rg(kCfdEnergyFirst + 1);
  EXPECT_NEAR((energy - energy0) / vented_energy, 1.0, 1e-5 * energy0 / vented_energy);
}
