// Periodic boundary conditions: frames and pairs of a cube periodic in x and
// of a 90-degree sector, the matching tolerance, the faults that stop the
// set-up, and the tying of a pair's forces.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "loads.h"
#include "loads/periodic_body.h"
#include "mesh_access.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "model/build/build_test_support.h"

namespace {

// A block of nx x ny x nz linear hexahedra with nodes at x0 + i dx etc.;
// node sets 1 (x = x0) and 2 (x = x0 + nx dx).
std::string block_deck(int nx, int ny, int nz, double dx, double shift = 0.0) {
  std::ostringstream d;
  d.precision(17);
  d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*MAT_ELASTIC\n1, 7800.0, 2.0e11, 0.3\n"
    << "*PART\n\"block\"\n1, 1\n*NODE\n";
  auto id = [&](int i, int j, int k) { return 1 + i + (nx + 1) * (j + (ny + 1) * k); };
  for (int k = 0; k <= nz; ++k)
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i) {
        // The shift moves one node of the far side within the plane.
        const double s = (i == nx && j == 1 && k == 1) ? shift : 0.0;
        d << id(i, j, k) << ", " << i * dx << ", " << j * dx + s << ", " << k * dx << "\n";
      }
  d << "*ELEMENT_SOLID\n";
  int e = 1;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i)
        d << e++ << ", 1, " << id(i, j, k) << ", " << id(i + 1, j, k) << ", " << id(i + 1, j + 1, k)
          << ", " << id(i, j + 1, k) << ", " << id(i, j, k + 1) << ", " << id(i + 1, j, k + 1)
          << ", " << id(i + 1, j + 1, k + 1) << ", " << id(i, j + 1, k + 1) << "\n";
  for (int side = 0; side < 2; ++side) {
    d << "*SET_NODE\n" << side + 1 << "\n";
    const int i = side == 0 ? 0 : nx;
    // Eight IDs to a line.
    int count = 0;
    for (int k = 0; k <= nz; ++k)
      for (int j = 0; j <= ny; ++j)
        d << (count++ % 8 == 0 ? (count > 1 ? "\n" : "") : ", ") << id(i, j, k);
    d << "\n";
  }
  return d.str();
}

// A quarter ring (radii 1 and 2, height 1) of two hexahedra across the angle;
// node set 1 in the plane y = 0, node set 2 in the plane x = 0.
std::string sector_deck() {
  std::ostringstream d;
  d.precision(17);
  d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*MAT_ELASTIC\n1, 7800.0, 2.0e11, 0.3\n"
    << "*PART\n\"sector\"\n1, 1\n*NODE\n";
  auto id = [](int a, int r, int z) { return 1 + a + 3 * (r + 2 * z); };
  for (int z = 0; z <= 1; ++z)
    for (int r = 0; r <= 1; ++r)
      for (int a = 0; a <= 2; ++a) {
        const double angle = a * M_PI / 4.0, radius = 1.0 + r;
        const double x = a == 2 ? 0.0 : radius * std::cos(angle);
        const double y = a == 0 ? 0.0 : radius * std::sin(angle);
        d << id(a, r, z) << ", " << x << ", " << y << ", " << z * 1.0 << "\n";
      }
  d << "*ELEMENT_SOLID\n";
  for (int a = 0; a < 2; ++a)
    d << a + 1 << ", 1, " << id(a, 0, 0) << ", " << id(a, 1, 0) << ", " << id(a + 1, 1, 0) << ", "
      << id(a + 1, 0, 0) << ", " << id(a, 0, 1) << ", " << id(a, 1, 1) << ", " << id(a + 1, 1, 1)
      << ", " << id(a + 1, 0, 1) << "\n";
  d << "*SET_NODE\n1\n"
    << id(0, 0, 0) << ", " << id(0, 1, 0) << ", " << id(0, 0, 1) << ", " << id(0, 1, 1) << "\n";
  d << "*SET_NODE\n2\n"
    << id(2, 0, 0) << ", " << id(2, 1, 0) << ", " << id(2, 0, 1) << ", " << id(2, 1, 1) << "\n";
  return d.str();
}

class Periodic : public BuildTest {
 protected:
  // Builds the deck with the commands and sets the periodic conditions up.
  void set_up(const std::string& deck, const std::string& commands) {
    read_deck_text(deck + commands + "*END\n");
    run_build_to_initial_states();
    ig(kBcPeriodicCount) = command_count(kKeywordBcPeriodic);
    const int64_t n = ig(kBcPeriodicCount);
    create_array(slot::ip_bc_periodic_idata, 100 * n);
    create_array(slot::ip_bc_periodic_rdata, 100 * n);
    create_array(slot::ip_bc_periodic_ptr, n + 1);
    int32_t pairs = 0;
    init_bc_periodic_(1, pairs);
    create_array(slot::ip_bc_periodic_list, 2LL * pairs);
    init_bc_periodic_(2, pairs);
  }
  static const double* coord(int32_t n) { return &db_at(slot::ip_node_coord, 3LL * n - 2); }
  static double frame(int w) { return db_at(slot::ip_bc_periodic_rdata, w); }
  static std::vector<std::pair<int32_t, int32_t>> pairs(int32_t l) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t k = db_at(slot::ip_bc_periodic_ptr, l); k < db_at(slot::ip_bc_periodic_ptr, l + 1);
         ++k)
      out.emplace_back(db_at(slot::ip_bc_periodic_list, 2 * k - 1),
                       db_at(slot::ip_bc_periodic_list, 2 * k));
    return out;
  }
};
using PeriodicDeathTest = Periodic;

constexpr const char* kCommand = "*BC_PERIODIC\n\"x cell\"\n7\n1, 1, 1, 2\n";

}  // namespace

// A unit cube periodic in x: N1 = N2 along x, T1 along z, every node paired
// with the node of equal y and z, the pairs in decreasing side-1 order.
TEST_F(Periodic, CubePairsNodesOfEqualYAndZ) {
  set_up(block_deck(2, 2, 2, 0.5), kCommand);
  EXPECT_EQ(ig(kPeriodicPairCount), 9);
  EXPECT_EQ(db_at(slot::ip_bc_periodic_idata, 1), 7);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(frame(11 + k), frame(21 + k), 1e-15) << "normal " << k;
    EXPECT_NEAR(std::abs(frame(11 + k)), k == 0 ? 1.0 : 0.0, 1e-15);
    EXPECT_NEAR(std::abs(frame(14 + k)), k == 2 ? 1.0 : 0.0, 1e-15) << "T1 " << k;
  }
  const auto list = pairs(1);
  ASSERT_EQ(list.size(), 9u);
  for (size_t p = 0; p < list.size(); ++p) {
    const double* a = coord(list[p].first);
    const double* b = coord(list[p].second);
    EXPECT_EQ(a[0], 0.0);
    EXPECT_EQ(b[0], 1.0);
    EXPECT_EQ(a[1], b[1]);
    EXPECT_EQ(a[2], b[2]);
    if (p > 0) EXPECT_LT(list[p].first, list[p - 1].first);
  }
}

// A 90-degree sector: pairs at equal radius and height; a radial force on one
// node of a pair is the same radial force, in its own frame, on the other.
TEST_F(Periodic, SectorPairsEqualRadiusAndHeight) {
  set_up(sector_deck(), kCommand);
  const auto list = pairs(1);
  ASSERT_EQ(list.size(), 4u);
  for (auto [i, j] : list) {
    const double* a = coord(i);
    const double* b = coord(j);
    EXPECT_NEAR(std::hypot(a[0], a[1]), std::hypot(b[0], b[1]), 1e-12);
    EXPECT_EQ(a[2], b[2]);
  }
  PeriodicFrames fr{};
  for (int k = 0; k < 3; ++k) {
    fr.n1[k] = frame(11 + k), fr.t1[k] = frame(14 + k), fr.u1[k] = frame(17 + k);
    fr.n2[k] = frame(21 + k), fr.t2[k] = frame(24 + k), fr.u2[k] = frame(27 + k);
  }
  // Side 1 lies in y = 0 (radial direction x), side 2 in x = 0 (radial y).
  double fi[3] = {4.0, 0.0, 0.0}, fj[3] = {0.0, 0.0, 0.0};
  periodic_tie_pair(fr, fi, fj, 1.0, 1.0);
  EXPECT_NEAR(fi[0], 2.0, 1e-14);
  EXPECT_NEAR(fj[1], 2.0, 1e-14);
  EXPECT_NEAR(fi[1], 0.0, 1e-14);
  EXPECT_NEAR(fj[0], 0.0, 1e-14);
}

// The tying keeps the pair's force sum (translation) and gives both nodes the
// same acceleration; opposite normal forces on equal masses cancel.
TEST(PeriodicTie, SumKeptAndEqualAccelerations) {
  PeriodicFrames fr{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
  struct Case {
    double fi[3], fj[3], mi, mj;
  };
  const Case cases[] = {{{1.5, -2.0, 7.0}, {0.25, 3.0, -1.0}, 2.0, 0.5},
                        {{3.0, 0.0, 0.0}, {-3.0, 0.0, 0.0}, 1.0, 1.0},
                        {{1e-3, 4e5, -2.0}, {0.0, 0.0, 0.0}, 7.0, 3.0}};
  for (const Case& c : cases) {
    double fi[3] = {c.fi[0], c.fi[1], c.fi[2]}, fj[3] = {c.fj[0], c.fj[1], c.fj[2]};
    periodic_tie_pair(fr, fi, fj, c.mi, c.mj);
    for (int k = 0; k < 3; ++k) {
      const double sum = c.fi[k] + c.fj[k];
      EXPECT_NEAR(fi[k] + fj[k], sum, 1e-14 * (std::abs(c.fi[k]) + std::abs(c.fj[k]) + 1.0));
      EXPECT_NEAR(fi[k] / c.mi, fj[k] / c.mj, 1e-14 * (std::abs(sum) + 1.0));
    }
  }
}

// Smallest face area 1e-4 on side 1: tolerance 1e-5. A far-side node moved in
// its plane by less than that still pairs; by more, the set-up stops (the
// side's centre moves by a ninth of the shift, the node by the rest).
TEST_F(Periodic, ToleranceFollowsTheSmallestFaceArea) {
  set_up(block_deck(2, 2, 2, 0.01, 0.9e-5), kCommand);
  EXPECT_EQ(pairs(1).size(), 9u);
}

TEST_F(PeriodicDeathTest, FaultsStopNamingTheCommand) {
  struct Case {
    std::string deck, commands;
  };
  const Case cases[] = {
      // A far-side node beyond the tolerance: a side-1 node without partner.
      {block_deck(2, 2, 2, 0.01, 1.3e-5), kCommand},
      // Sides of different node counts.
      {block_deck(2, 2, 2, 0.5) + "*SET_NODE\n3\n3, 6, 9\n",
       "*BC_PERIODIC\n\"x cell\"\n7\n1, 1, 1, 3\n"},
      // Both sides the same nodes: each node would serve two pairs.
      {block_deck(2, 2, 2, 0.5), "*BC_PERIODIC\n\"x cell\"\n7\n1, 1, 1, 1\n"},
  };
  for (const Case& c : cases)
    EXPECT_STOP_SAYING(set_up(c.deck, c.commands), "Surfaces do not match");
  EXPECT_STOP_SAYING(set_up(block_deck(1, 1, 1, 1.0), "*BC_PERIODIC\n\"all\"\n7\n100, 0, 1, 2\n"),
                     "Invalid entity type");
}
