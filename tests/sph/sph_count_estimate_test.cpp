// The particle-count estimate of the SPH set-up: the cell rule per axis, the
// 32-bit bound, rows without part geometries, included rows, the face mask
// and the row count.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "sph/build/sph_count_estimate.h"
#include "sph_build_fixture.h"

namespace {

using namespace sph_test;

constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();

TEST(SphEstimateBound, CellsPerAxisAndTheProduct) {
  struct Case {
    std::array<double, 6> box;
    double spacing;
    int32_t bound;
  };
  const Case cases[] = {
      {{0, 0, 0, 1.25, 1.25, 1.25}, 0.125, 1000},        // exactly ten spacings
      {{0, 0, 0, 1.25, 1.25, 1.25}, 0.12499999, 1331},   // slightly above
      {{0, 0, 0, 1.25, 1.25, 0.0}, 0.125, 0},            // flat box
      {{1e15, 1e15, 1e15, -1e15, -1e15, -1e15}, 0.1, 1}, // untouched box
      {{1e15, 1e15, 1e15, -1e15, -1e15, -1e15}, 1e15, kLargest},  // n = -2 per axis
      {{0, 0, 0, 1e4, 1e4, 1e4}, 1e-2, kLargest},        // beyond 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spacing);
    EXPECT_EQ(sph::sph_estimate_bound_(c.box, c.spacing), c.bound);
  }
}

TEST(SphEstimateBox, FaceListedTwiceIsTakenOnceAndNanTakesTheTriangle) {
  // Two triangles over four nodes; face 1 listed twice.
  const std::vector<int32_t> face_1{1, 2, 3, 0, 1, 0, 1, 3, 4, 0, 1, 0};
  const std::vector<double> nodes{0, 0, 0, 2, 0, 0, 2, 3, 0, 0, 3, 5};
  const std::vector<int32_t> list{1, 1, 2};
  std::vector<int32_t> mask{1, 0, 0, 0};
  std::array<double, 6> box{1e15, std::nan(""), 1e15, -1e15, -1e15, -1e15};
  sph::count_sph_in_get_min_coarse_(1, list, 1, 3, mask, face_1, nodes, box);
  EXPECT_EQ(mask[0], 2);
  EXPECT_EQ(mask[2], 0);  // face 2 not marked: not taken
  EXPECT_EQ(box[0], 0.0);
  EXPECT_EQ(box[1], 0.0);
  EXPECT_EQ(box[3], 2.0);
  EXPECT_EQ(box[4], 3.0);
  EXPECT_EQ(box[5], 0.0);
}

class SphEstimate : public SphBuild {
 protected:
  // The command's data for rows (part, geometry, spacing 1, spacing 3).
  static void rows(const std::vector<std::array<double, 4>>& r, std::vector<int32_t>& ints,
                   std::vector<double>& reals) {
    ints.assign(3, 0);
    reals.assign(4, 0.0);
    for (const auto& row : r) {
      ints.push_back(static_cast<int32_t>(row[0]));
      ints.push_back(static_cast<int32_t>(row[1]));
      for (double v : {row[2], 0.0, row[3], 0.0, 0.0, 0.0}) reals.push_back(v);
    }
    ints.push_back(-14378);
  }
  void model() {
    std::ostringstream d;
    d << "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n*PART\n\"block\"\n1, 1\n"
         "*PART\n\"other\"\n2, 1\n*NODE\n";
    const double e = 1.25;
    int id = 1;
    for (int k = 0; k < 2; ++k)
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) d << id++ << ", " << i * e << ", " << j * e << ", " << k * e << "\n";
    d << "*ELEMENT_SOLID\n1, 1, 1, 2, 4, 3, 5, 6, 8, 7\n"
         "*GEOMETRY_PART\n30, 0\n1\n*GEOMETRY_BOX\n40, 0\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n"
         "*GEOMETRY_SPHERE\n41, 0\n0.0, 0.0, 0.0, 1.0\n";
    read_deck_text(sph_deck(d.str()));
    run_build_to_initial_states();
  }
};

TEST_F(SphEstimate, RowsOfPartGeometriesBoundTheCells) {
  model();
  std::vector<int32_t> ints;
  std::vector<double> reals;
  struct Case {
    std::vector<std::array<double, 4>> rows;
    std::vector<int32_t> included;
    int32_t bound;
  };
  const Case cases[] = {
      {{{2, 40, 0.1, 0.0}, {2, 41, 0.1, 0.0}}, {}, 1},
      {{{2, 30, 0.125, 0.0}}, {}, 1000},
      // The smaller third spacing of another row sets the cell.
      {{{2, 30, 0.125, 0.0}, {2, 40, 0.5, 0.0625}}, {}, 8000},
      {{{2, 30, 0.125, 0.0}, {2, 40, 0.125, 0.0}}, {2}, kLargest},
  };
  for (const Case& c : cases) {
    rows(c.rows, ints, reals);
    const sph::SphEstimate e = sph::init_num_sph_max_coarse_(ints, reals, c.included);
    EXPECT_EQ(e.bound, c.bound);
    EXPECT_EQ(ig(180), static_cast<int32_t>(c.rows.size()));
    EXPECT_EQ(ig(kSphPresent), 0);
  }
  rows({{2, 30, 0.125, 0.0}, {2, 40, 0.2, 0.0}}, ints, reals);
  EXPECT_EQ(sph::init_num_sph_max_(ints, reals), 1000);
}

}  // namespace
