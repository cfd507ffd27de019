// Material directions of the result database on hand-set materials: the
// direction of one point under known deformation gradients, the layer and
// sheet rules, the counts of both passes, and records 1056 and 1057.
#include <gtest/gtest.h>

#include <cmath>

#include "element_state.h"
#include "output_entry.h"
#include "resultdb_fixture.h"

namespace {

constexpr double kTol = 1e-12;

// Builds a small hexl model by hand and reads back its directions. The tests change the global
// location_of_texture_ table, so it is copied in SetUp and put back in TearDown; without that, the
// entries set here would leak into later tests.
class Directions : public ResultDbTest {
 protected:
  void SetUp() override {
    ResultDbTest::SetUp();
    std::copy(std::begin(location_of_texture_), std::end(location_of_texture_), saved_.begin());
  }
  void TearDown() override {
    std::copy(saved_.begin(), saved_.end(), std::begin(location_of_texture_));
    ResultDbTest::TearDown();
  }
  // n hexl elements of one material of type `type` with the given
  // properties (1-based parameter, value) and failure flags.
  void model(int32_t type, const std::vector<std::pair<int, double>>& parm,
             const std::vector<int32_t>& fail) {
    layout(type, 12);
    location_of_texture_[type - 1] = 1;
    materials({{type}});
    for (const auto& [p, v] : parm) db_at(slot::ip_mat_parm, p) = v;
    put(slot::ip_mat_i2u, std::vector<int32_t>{77});
    parts({{5, 1}});
    nodes(8);
    const int32_t n = static_cast<int32_t>(fail.size());
    solids(kHexl, std::vector<int32_t>(fail.size(), 1), fail);
    // Three words per user ID, with the row of ID u starting at 3 * (u - 1). Element 1 has ID
    // 1001, so its internal number goes to word 3000 and its class to word 3002; rows left at zero
    // belong to unused IDs.
    std::vector<int32_t> u2i(3 * (1000 + n), 0);
    for (int32_t e = 1; e <= n; ++e) {
      u2i[3 * (1000 + e - 1)] = e;
      u2i[3 * (1000 + e - 1) + 2] = kHexl;
    }
    put(slot::ip_element_u2i, u2i);
    ig(kLargestElementId) = 1000 + n;
    std::vector<double> identity;
    for (int64_t k = 0; k < 9LL * 8 * n; ++k) identity.push_back(k % 9 % 4 == 0 ? 1.0 : 0.0);
    put(class_arrays(kHexl).fmat, identity);
    // The current time must differ from the start time, otherwise the initial gradient would be
    // used in place of the identity stored here.
    rg(kStartTime) = 0.0;
    rg(kCurrentTime) = 1.0;
  }
  // History variables 1-based k.. of every point of element e.
  static void history_of(int32_t e, int32_t k, const std::vector<double>& values) {
    for (int32_t p = 1; p <= 8; ++p)
      for (size_t j = 0; j < values.size(); ++j)
        store_history_variable_(e, kHexl, p, k + static_cast<int32_t>(j), values[j]);
  }
  static void gradient(int32_t e, const double (&f)[9], bool initial = false) {
    for (int32_t p = 1; p <= 8; ++p) {
      if (initial)
        set_init_deformation_gradient_(e, kHexl, p, f);
      else
        set_deformation_gradient_(e, kHexl, p, f);
    }
  }
  struct Filled {
    int32_t elements = 0, directions = 0, materials = 0;
    std::vector<int32_t> per, eptr, dptr, ids, mats;
    std::vector<double> values;
  };
  // Runs the two passes in their required order: pass 1 takes null arrays and returns the counts,
  // which size the arrays that pass 2 fills. The pointer arrays have one entry more than there are
  // materials, for the end of the last range.
  static Filled collect() {
    Filled f;
    collect_element_directions_(f.elements, f.directions, f.materials, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, 1);
    f.per.assign(f.materials, 0);
    f.eptr.assign(f.materials + 1, 0);
    f.dptr.assign(f.materials + 1, 0);
    f.ids.assign(f.elements, 0);
    f.mats.assign(f.materials, 0);
    f.values.assign(3 * f.directions, 0.0);
    // Kept apart from f.materials so that the count after pass 2 can be compared with the one from
    // pass 1. With no elements pass 2 is skipped and the check holds trivially.
    int32_t listed = f.materials;
    if (f.elements > 0)
      collect_element_directions_(f.elements, f.directions, listed, f.per.data(), f.eptr.data(),
                                  f.dptr.data(), f.ids.data(), f.values.data(), f.mats.data(), 2);
    EXPECT_EQ(listed, f.materials);
    return f;
  }
  static void expect_vector(const double* v, double x, double y, double z) {
    EXPECT_NEAR(v[0], x, kTol);
    EXPECT_NEAR(v[1], y, kTol);
    EXPECT_NEAR(v[2], z, kTol);
  }
  std::array<int32_t, kMaterialTypeSlots> saved_{};
};

TEST_F(Directions, RotationCarriesTheTextureDirections) {
  model(3, {}, {0});
  history_of(1, 1, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  const double c = std::cos(0.3), s = std::sin(0.3);
  // F(i, j) at i + 3 (j - 1): a rotation about z.
  const double r[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
  gradient(1, r);
  const Filled f = collect();
  ASSERT_EQ(f.directions, 3);
  expect_vector(&f.values[0], c, s, 0);
  expect_vector(&f.values[3], -s, c, 0);
  expect_vector(&f.values[6], 0, 0, 1);
  EXPECT_EQ(f.ids, std::vector<int32_t>{1001});
  EXPECT_EQ(f.mats, std::vector<int32_t>{77});
}

TEST_F(Directions, ShearTiltsTheSecondDirection) {
  model(3, {}, {0});
  // The stored e_y is carried by F and scaled back to unit length: F e_y = (0.4, 1, 0), divided by
  // 1.077, gives about (0.371, 0.928, 0). A plane normal would have kept e_y under this shear, so
  // the test tells the two rules apart.
  history_of(1, 1, {0, 1, 0});
  const double g = 0.4;
  const double shear[9] = {1, 0, 0, g, 1, 0, 0, 0, 1};
  gradient(1, shear);
  double w[3];
  get_vec_direction_(1, kHexl, 3, 3, 1, 1, w);
  const double n = std::sqrt(1 + g * g);
  expect_vector(w, g / n, 1 / n, 0);
}

TEST_F(Directions, LayersTurnTheReferenceVectorsByTheirAngles) {
  // Parameter 15 is the number of layers, and their angles start at 16. Each direction is
  // cos(angle) a + sin(angle) b: angle 0 gives a, and 0.7 gives about (0, 0.644, 0.765).
  model(26, {{15, 2.0}, {16, 0.0}, {17, 0.7}}, {0});
  history_of(1, 2, {0, 0, 1, 0, 1, 0});  // a = e_z, b = e_y
  const Filled f = collect();
  ASSERT_EQ(f.per, std::vector<int32_t>{2});
  expect_vector(&f.values[0], 0, 0, 1);
  expect_vector(&f.values[3], 0, std::sin(0.7), std::cos(0.7));
}

TEST_F(Directions, SheetDirectionsCarryTheBisector) {
  model(33, {}, {0});
  history_of(1, 1, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  const Filled f = collect();
  // Three vectors are stored, but the output holds the first, the unit bisector of the first two,
  // and the second; the stored e_z does not appear.
  ASSERT_EQ(f.directions, 3);
  expect_vector(&f.values[0], 1, 0, 0);
  expect_vector(&f.values[3], std::sqrt(0.5), std::sqrt(0.5), 0);
  expect_vector(&f.values[6], 0, 1, 0);
}

TEST_F(Directions, InitialGradientAppliesAtTheStartTime) {
  model(3, {}, {0});
  history_of(1, 1, {1, 0, 0});
  // A quarter turn about z: its first column is (0, 1, 0), so e_x becomes e_y. The current
  // gradient stays the identity, so the two results show which gradient was read.
  const double r[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  gradient(1, r, true);
  double w[3];
  rg(kCurrentTime) = rg(kStartTime);
  get_vec_direction_(1, kHexl, 1, 3, 1, 1, w);
  expect_vector(w, 0, 1, 0);
  rg(kCurrentTime) = 1.0;
  get_vec_direction_(1, kHexl, 1, 3, 1, 1, w);
  expect_vector(w, 1, 0, 0);
}

TEST_F(Directions, CountsOfMaterialsAndElements) {
  struct Case {
    int32_t type;
    std::vector<std::pair<int, double>> parm;
    std::vector<int32_t> fail;
    int32_t perElement, elements, materials;
  };
  // Parameter 15 is rounded to a whole number of layers, 2.5 to 3 and 2.4 to 2. With flags 0, 1
  // and 2 two elements remain, because flag 1 alone drops an element. When all are dropped the
  // material is left out too, while the count per element still reads 3.
  const Case cases[] = {
      {44, {{19, 1.0}, {21, 2.0}}, {0}, 2, 1, 1},
      {26, {{15, 2.5}}, {0}, 3, 1, 1},
      {26, {{15, 2.4}}, {0}, 2, 1, 1},
      {3, {}, {0, 1, 2}, 3, 2, 1},
      {3, {}, {1, 1}, 3, 0, 0},
      {1, {}, {0}, 0, 0, 0},
      {45, {}, {0}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    model(c.type, c.parm, c.fail);
    const double* parm = &db_at(slot::ip_mat_parm, 1);
    EXPECT_EQ(collect_element_ndir_(parm, c.type, 1), c.perElement);
    const Filled f = collect();
    EXPECT_EQ(f.elements, c.elements);
    EXPECT_EQ(f.directions, c.elements * c.perElement);
    EXPECT_EQ(f.materials, c.materials);
    if (c.materials > 0) {
      // Both arrays count from 1. Two elements with three directions each give {1, 3} and {1, 7}.
      EXPECT_EQ(f.eptr, (std::vector<int32_t>{1, 1 + c.elements}));
      EXPECT_EQ(f.dptr, (std::vector<int32_t>{1, 1 + c.elements * c.perElement}));
    }
  }
  // Both passes agree on the failed-flag 2 element: it is listed.
  model(3, {}, {0, 1, 2});
  EXPECT_EQ(collect().ids, (std::vector<int32_t>{1001, 1003}));
}

TEST_F(Directions, RecordsCarryIdsAndThirtyValues) {
  std::vector<int32_t> ids = {11, 12, 13, 14, 15};
  std::vector<double> values(30);
  for (int k = 0; k < 30; ++k) values[k] = 0.25 * k;
  const zek_test::File f = records(0, [&](ZekWriter& w) {
    w.setMatDir(3, 77, 5, ids.data());
    w.setMatDirVector(3, 77, 2, 30, values.data());
  });
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.records.size(), 2u);
  const zek_test::Record& a = f.records[0];
  EXPECT_EQ(a.bytes.size(), 16u + 20);
  EXPECT_EQ(a.kind(), 1056);
  EXPECT_EQ(a.frame(), 3);
  EXPECT_EQ(a.word(2), 77);
  EXPECT_EQ(a.word(3), 5);
  EXPECT_EQ(a.word(4), 11);
  const zek_test::Record& b = f.records[1];
  EXPECT_EQ(b.kind(), 1057);
  EXPECT_EQ(b.word(3), 2);
  // Thirty values are five elements times two directions times three components; the header
  // carries the 2 but not the 30. Multiples of 0.25 are exact in float, so the narrowed values can
  // be compared exactly.
  ASSERT_EQ(b.bytes.size(), 16u + 30 * 4);
  for (int k = 0; k < 30; ++k) EXPECT_EQ(b.real(4 + k), 0.25f * k);
}

}  // namespace
