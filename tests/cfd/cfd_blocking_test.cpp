// Cells blocked by the structure: the sample lattices of each element class,
// the three thick-structure modes against cells counted by hand, the gas of
// partly blocked cells, the emptied cells, and a turned plate that no open
// path crosses, at set-up and in the geometry update of the gas step.
#include "cfd/cfd_blocking.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "cfd/cfd_records.h"
#include "cfd/setup/cfd_setup.h"
#include "cfd_test_support.h"
#include "database.h"
#include "element_state.h"
#include "globals.h"

using namespace cfd_test;

namespace {

constexpr double kH = 0.125;  // cell size of the unit domain: 8 cells per axis

// The unit domain coupled to every element, in a thick-structure mode.
std::string unit_domain(int mode, const std::string& box = "0, 0, 0, 1, 1, 1") {
  return domain(box, kH, "100, 0, 0.125, 1, 2, 0, 0, " + std::to_string(mode));
}

std::vector<int32_t> codes() {
  const cfd::Grid g = cfd::domain_grid();
  return std::vector<int32_t>(&db_at(slot::ip_cfd_block, 1), &db_at(slot::ip_cfd_block, 1) + g.n);
}
int64_t count_of(const std::vector<int32_t>& c, int32_t code) {
  return std::count(c.begin(), c.end(), code);
}
int32_t code_at(const std::vector<int32_t>& c, int i, int j, int k) {
  return c[cfd::domain_grid().at(i, j, k)];
}

// The geometry update of the gas step on the domain's arrays.
void geometry_update() {
  const cfd::Grid g = cfd::domain_grid();
  auto s = [](slot::S k) { return &db_at(k, 1); };
  cfd::cfd_geometry_update_(
      &db_at(slot::ip_cfd_idata, 1), &db_at(slot::ip_cfd_rdata, 1), &db_at(slot::ip_cfd_solid, 1),
      s(slot::ip_cfd_densg), s(slot::ip_cfd_eta), s(slot::ip_cfd_enrg),
      &db_at(slot::ip_cfd_block, 1), s(slot::ip_cfd_ohm), s(slot::ip_cfd_dbuf),
      s(slot::ip_cfd_ebuf), &db_at(slot::ip_cfd_clock, 1), &db_at(slot::ip_face_center, 1), g.nx,
      g.ny, g.nz, g.lower.data(), g.upper.data(), g.size.data());
}

// Samples of one element (element 1 of class cls) into fresh codes.
int64_t samples(int32_t cls, int32_t mode, const cfd::SampleRules& rules,
                std::vector<int32_t>* marked = nullptr) {
  const cfd::Grid g = cfd::domain_grid();
  std::vector<int32_t> c(static_cast<size_t>(g.n), 0);
  const int32_t solid[2] = {1, cls};
  const int64_t n =
      cfd::mark_structure_cells(g, mode, solid, &db_at(slot::ip_face_center, 1), c.data(), rules);
  if (marked != nullptr) *marked = c;
  return n;
}

}  // namespace

// The lattices: a hexahedron of edge h has 4 points per axis (8 in mixed
// mode), a tetrahedron and a prism of legs h n = lround(sqrt(3) + 1.5) = 3
// (prisms doubled in mixed mode), a square shell of side h 3 x 3.
TEST_F(CfdSetup, SampleLatticesPerClass) {
  struct Case {
    const char* name;
    int32_t cls;
    int64_t thin, mixed;
  } cases[] = {{"hexahedron", 2, 64, 512},
               {"tetrahedron", 1, 10, 10},
               {"prism", 7, 3 * 6, 6 * 21},
               {"shell", 100, 9, 9}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    reset_build();
    Structure s;
    if (k.cls == 2) s.hex_block(0.3, 0.3, 0.3, 1, 1, 1, kH);
    if (k.cls == 1) s.tet(0.3, 0.3, 0.3, kH);
    if (k.cls == 7) s.prism(0.3, 0.3, 0.3, kH);
    if (k.cls == 100) s.shell(0.3, 0.3, 0.3, kH);
    build(structure_deck(unit_domain(0), s));
    EXPECT_EQ(samples(k.cls, cfd::kThin, cfd::kSetupSampling), k.thin);
    EXPECT_EQ(samples(k.cls, cfd::kMixed, cfd::kSetupSampling), k.mixed);
  }
}

// An element that crosses the domain's lower face marks only the cells
// inside; one less than a cell below it maps to the first cell at set-up,
// while the geometry update skips it as outside the box.
TEST_F(CfdSetup, ElementsAtTheDomainBorder) {
  struct Case {
    const char* name;
    double x0, hx;
    int64_t setup_cells, run_cells;
  } cases[] = {{"crossing the lower face", -0.26, 0.5, 2, 2},
               {"less than a cell below", -0.1, 0.08, 1, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    reset_build();
    Structure s;
    s.hex_block(k.x0, 0.26, 0.26, 1, 1, 1, k.hx, 0.1, 0.1);
    build(structure_deck(unit_domain(0, "0, 0, 0, 1, 1, 1"), s));
    std::vector<int32_t> c;
    samples(2, cfd::kThin, cfd::kSetupSampling, &c);
    EXPECT_EQ(count_of(c, 2), k.setup_cells);
    EXPECT_EQ(code_at(c, 1, 3, 3), 2);
    if (k.setup_cells == 2) EXPECT_EQ(code_at(c, 2, 3, 3), 2);
    samples(2, cfd::kThin, cfd::kRunSampling, &c);
    EXPECT_EQ(count_of(c, 2), k.run_cells);
  }
}

// A failed element marks nothing, so its cells reopen at the next update;
// shells block at set-up only.
TEST_F(CfdSetup, FailedElementsAndShellsAtTheUpdate) {
  {
    SCOPED_TRACE("failed element");
    Structure s;
    s.hex_block(0.26, 0.26, 0.26, 1, 1, 1, 0.1);
    build(structure_deck(unit_domain(0), s));
    EXPECT_EQ(count_of(codes(), 2), 1);
    geometry_update();
    EXPECT_EQ(count_of(codes(), 2), 1);
    EXPECT_EQ(count_of(codes(), 1), 6);
    set_element_failure_(1, 2, 1);
    geometry_update();
    EXPECT_EQ(count_of(codes(), 0), 512);
  }
  reset_build();
  {
    SCOPED_TRACE("shell");
    Structure s;
    s.shell(0.26, 0.26, 0.3, 0.1);
    build(structure_deck(unit_domain(0), s));
    EXPECT_EQ(code_at(codes(), 3, 3, 3), 2);
    geometry_update();
    EXPECT_EQ(count_of(codes(), 0), 512);
  }
}

// One blocked cell in open gas: its six face neighbours become 1 in modes
// thin and mixed (a small element covers all eight octants), at set-up and
// at the update alike.
TEST_F(CfdSetup, OneBlockedCellAndItsLayer) {
  for (int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    reset_build();
    Structure s;
    s.hex_block(0.4075, 0.4075, 0.4075, 1, 1, 1, 0.06);
    build(structure_deck(unit_domain(mode), s));
    for (bool update : {false, true}) {
      if (update) geometry_update();
      const std::vector<int32_t> c = codes();
      EXPECT_EQ(count_of(c, 2), 1);
      EXPECT_EQ(code_at(c, 4, 4, 4), 2);
      EXPECT_EQ(count_of(c, 1), 6);
      for (auto [i, j, k] :
           {std::array{3, 4, 4}, {5, 4, 4}, {4, 3, 4}, {4, 5, 4}, {4, 4, 3}, {4, 4, 5}})
        EXPECT_EQ(code_at(c, i, j, k), 1);
    }
  }
}

// A plate whose front face and edges lie on cell faces (to the rounding of
// the single-precision grid) blocks its own cells and no more, whichever way
// that rounding goes: one layer of 15 x 15 mm hexahedra two elements thick at
// every cell size of a refinement, the wall layer in front of it, at set-up
// and in the geometry update.
TEST_F(CfdSetup, PlateOnCellFacesBlocksItsOwnCells) {
  const double front = 0.25, thickness = 0.004, side = 0.15;
  for (double h : {0.01, 0.01 / std::sqrt(2.0), 0.00625, 0.005, 0.01 / 2.4}) {
    SCOPED_TRACE(h);
    reset_build();
    Structure s;
    s.hex_block(0.0, 0.0, front, 10, 10, 2, side / 10, side / 10, thickness / 2);
    const int across = static_cast<int>(std::ceil(side / h - 1e-6));
    const double z0 = front - 4 * h;
    std::ostringstream box;
    box.precision(17);
    box << "0, 0, " << z0 << ", " << (across + 2) * h << ", " << (across + 2) * h << ", "
        << front + 4 * h;
    std::ostringstream card;
    card.precision(17);
    card << "100, 0, " << h << ", 1, 2, 0, 0, 0";
    build(structure_deck(domain(box.str(), h, card.str()), s));
    for (bool update : {false, true}) {
      if (update) geometry_update();
      const std::vector<int32_t> c = codes();
      EXPECT_EQ(count_of(c, 2), int64_t{across} * across);
      EXPECT_EQ(code_at(c, 1, 1, 5), 2);
      EXPECT_EQ(code_at(c, across, across, 5), 2);
      EXPECT_EQ(code_at(c, 1, 1, 4), 1);
      EXPECT_EQ(code_at(c, across + 1, 1, 5), 1);
    }
  }
}

// Mode thick: a block four cells thick is covered (1) on its surface and
// blocked (2) inside; no layer around it. Mode thin: all 64 cells blocked
// and emptied, and an explosive in them is gone, never lit.
TEST_F(CfdSetup, ThickBlockAndEmptiedCells) {
  const std::string charge = box(1, "0, 0, 0, 1, 1, 1") + he(1, "TNT", 1) +
                             detonation(1, "0.07, 0.07, 0.07, 0, 0.2, 0, 0, 0");
  for (int mode : {1, 0}) {
    SCOPED_TRACE(mode);
    reset_build();
    Structure s;
    s.hex_block(0.26, 0.26, 0.26, 4, 4, 4, 0.12);
    build(structure_deck(unit_domain(mode) + charge, s));
    const std::vector<int32_t> c = codes();
    if (mode == 1) {
      EXPECT_EQ(count_of(c, 2), 8);
      EXPECT_EQ(count_of(c, 1), 56);
      EXPECT_EQ(code_at(c, 4, 5, 4), 2);
      EXPECT_EQ(code_at(c, 3, 5, 4), 1);
      continue;
    }
    EXPECT_EQ(count_of(c, 2), 64);
    EXPECT_EQ(count_of(c, 1), 4 * 4 * 6);
    const cfd::Grid g = cfd::domain_grid();
    for (int64_t k = 1; k <= g.n; ++k) {
      const float t = db_at(slot::ip_cfd_tdet, k);
      if (c[k - 1] != 2) {
        // The rest is explosive: lit within R = 0.2 or never reached.
        EXPECT_TRUE(t == 1e20f || (t > 0.0f && t < 1e-4f)) << k << " " << t;
        continue;
      }
      EXPECT_EQ(db_at(slot::ip_cfd_enrg, k), 0.0f);
      EXPECT_EQ(db_at(slot::ip_cfd_ohm, k), 0.0f);
      EXPECT_EQ(db_at(slot::ip_cfd_eta, k), 0.0f);
      EXPECT_EQ(db_at(slot::ip_cfd_pres, k), 0.0f);
      EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_densg, k), float(1.2 / 1.3 * 1e-6));
      EXPECT_EQ(t, -1e20f);
    }
  }
}

// Mixed mode: points in four octants of a cell leave it open, a fifth
// octant blocks it, whether a hexahedron or a tetrahedron (which sets its
// octant bits like the others) marks it.
TEST_F(CfdSetup, MixedModeOctantVote) {
  struct Case {
    const char* name;
    int fifth;  // 0 none, 2 a hexahedron, 1 a tetrahedron
    int32_t code;
  } cases[] = {{"four octants", 0, 0}, {"fifth by a hexahedron", 2, 2}, {"fifth by a tet", 1, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    reset_build();
    Structure s;
    s.hex_block(0.255, 0.255, 0.255, 1, 1, 1, 0.115, 0.115, 0.055);  // the lower half of (3,3,3)
    if (k.fifth == 2) s.hex_block(0.33, 0.33, 0.33, 1, 1, 1, 0.03);
    if (k.fifth == 1) s.tet(0.33, 0.33, 0.33, 0.03);
    build(structure_deck(unit_domain(2), s));
    const std::vector<int32_t> c = codes();
    EXPECT_EQ(code_at(c, 3, 3, 3), k.code);
    EXPECT_EQ(count_of(c, 1), k.code == 2 ? 6 : 0);
  }
}

// Mode thick: the cells of a plate one cell thick keep gas from their two
// open neighbours (above and below): their mean, or a tenth of the density
// and energy when one holds explosive, whose fraction is its share of mass.
TEST_F(CfdSetup, ThickPlateCellsTakeTheGasAround) {
  const double e_air = 2.5e5, rho_air = 1.2, e_he = 1e5 / 0.3, rho_he = 1630.0;
  struct Case {
    const char* name;
    std::string charge;
    double eta, rho, e;
  } cases[] = {
      {"air", "", 0.0, rho_air, e_air},
      {"explosive above", box(1, "-1, -1, 0.5, 2, 2, 2") + he(1, "TNT", 1),
       rho_he / (rho_he + rho_air), 0.1 * (rho_he + rho_air) / 2, 0.1 * (e_he + e_air) / 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    reset_build();
    Structure s;
    s.hex_block(-0.1, -0.1, 0.38, 12, 12, 1, 0.1, 0.1, 0.11);
    build(structure_deck(unit_domain(1) + k.charge, s));
    const std::vector<int32_t> c = codes();
    EXPECT_EQ(count_of(c, 1), 64);
    const cfd::Grid g = cfd::domain_grid();
    for (int i = 1; i <= 8; i += 3) {
      const int64_t cell = g.at(i, 5, 4) + 1;
      EXPECT_EQ(c[cell - 1], 1);
      EXPECT_NEAR(db_at(slot::ip_cfd_eta, cell), k.eta, 1e-6);
      EXPECT_NEAR(db_at(slot::ip_cfd_densg, cell), k.rho, 1e-6 * k.rho);
      EXPECT_NEAR(db_at(slot::ip_cfd_enrg, cell), k.e, 1e-6 * k.e);
    }
  }
}

namespace {

// Cells of code 0 or below reached from cell (1, 1, 1) across faces.
std::vector<char> flood_open(const std::vector<int32_t>& c) {
  const cfd::Grid g = cfd::domain_grid();
  std::vector<char> seen(c.size(), 0);
  std::vector<std::array<int64_t, 3>> stack;
  if (c[0] <= 0) stack.push_back({1, 1, 1}), seen[0] = 1;
  while (!stack.empty()) {
    const auto [i, j, k] = stack.back();
    stack.pop_back();
    const std::array<int64_t, 3> next[6] = {{i - 1, j, k}, {i + 1, j, k}, {i, j - 1, k},
                                            {i, j + 1, k}, {i, j, k - 1}, {i, j, k + 1}};
    for (const auto& n : next) {
      if (n[0] < 1 || n[1] < 1 || n[2] < 1 || n[0] > g.nx || n[1] > g.ny || n[2] > g.nz) continue;
      const int64_t m = g.at(n[0], n[1], n[2]);
      if (seen[m] || c[m] > 0) continue;
      seen[m] = 1;
      stack.push_back(n);
    }
  }
  return seen;
}

// A plate of hexahedra one cell thick, turned 30 degrees about z, through
// the middle (1, 1) of a 2 x 2 domain of 16 x 16 x 2 cells, beyond it at
// both ends.
Structure turned_plate() {
  Structure s;
  s.turn = std::numbers::pi / 6.0;
  const double c = std::cos(s.turn), sn = std::sin(s.turn);
  const double u = c + sn, v = c - sn;  // (1, 1) in the plate's frame
  s.hex_block(u - kH / 2, v - 2.5, -0.05, 1, 40, 1, kH, kH, 0.35);
  return s;
}

}  // namespace

// In each mode, at set-up and at the update, the gas on one side of the
// turned plate finds no open path to the other.
TEST_F(CfdSetup, TurnedPlateLeavesNoOpenPath) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    reset_build();
    build(structure_deck(
        domain("0, 0, 0, 2, 2, 0.25", kH, "100, 0, 0.125, 1, 2, 0, 0, " + std::to_string(mode)),
        turned_plate()));
    const cfd::Grid g = cfd::domain_grid();
    for (bool update : {false, true}) {
      SCOPED_TRACE(update ? "update" : "set-up");
      if (update) geometry_update();
      const std::vector<int32_t> c = codes();
      EXPECT_GT(count_of(c, mode == 1 ? 1 : 2), 16);
      const std::vector<char> seen = flood_open(c);
      EXPECT_GT(std::count(seen.begin(), seen.end(), 1), 50);
      EXPECT_EQ(seen[g.at(16, 16, 1)], 0);
      EXPECT_EQ(seen[g.at(16, 1, 2)], 0);
      EXPECT_EQ(seen[g.at(1, 16, 2)], 1);
    }
  }
}

// The codes at 1 and 8 threads, bit for bit, at set-up and at the update.
TEST_F(CfdSetup, BlockingSameBitsForAnyThreadCount) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    std::vector<std::vector<int32_t>> runs;
    for (int threads : {1, 8}) {
      reset_build();
      omp_set_num_threads(threads);
      build(structure_deck(
          domain("0, 0, 0, 2, 2, 0.25", kH, "100, 0, 0.125, 1, 2, 0, 0, " + std::to_string(mode)),
          turned_plate()));
      std::vector<int32_t> v = codes();
      geometry_update();
      const std::vector<int32_t> u = codes();
      v.insert(v.end(), u.begin(), u.end());
      runs.push_back(v);
    }
    omp_set_num_threads(omp_get_num_procs());
    EXPECT_EQ(runs[0], runs[1]);
  }
}
