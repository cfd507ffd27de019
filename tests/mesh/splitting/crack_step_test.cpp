// The crack criterion and the split step on built blocks of splittable
// hexahedra: damage accumulation and the crack-tip rules; the decision's
// threshold, leader, mode and level rules; crack normals; renumbering and the
// final connectivity pass; a crack across the middle of a 2 x 2 x 2 block,
// which opens the same faces whatever the order the elements are stored in.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_state.h"
#include "globals.h"
#include "mesh/splitting/node_splitting.h"
#include "mesh/splitting/split_step.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "mesh_setup.h"
#include "model/build/build_test_support.h"
#include "model_entry.h"
#include "model_tables.h"
#include "split_invariants.h"
#include "split_mesh_deck.h"

namespace {

using split_check::rec;
using Vec = std::array<double, 3>;

class CrackStep : public BuildTest {
 protected:
  void build(const std::string& text) {
    read_deck_text(text);
    int32_t work_size = 0;
    build_model_stages(work_size);
    mass_.assign(static_cast<size_t>(ig(kNodeCount)), 1.0);
    // Past the first cycle, whose split levels start at the damage reached.
    rg(kCurrentTime) = rg(kStartTime) + 1.0e-6;
    // An unrotated state: every point's rotation is the identity.
    const std::array<double, 9> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int32_t e = 1; e <= solid_element_count(2); ++e)
      for (int32_t p = 1; p <= 8; ++p) {
        set_rmat_tensor_(e, 2, p, identity);
        set_deformation_gradient_(e, 2, p, identity);
      }
  }
  // Uniform stress at every point of every hexahedron.
  void stress(const std::array<double, 6>& s) {
    for (int32_t e = 1; e <= solid_element_count(2); ++e)
      for (int32_t p = 1; p <= 8; ++p) set_stress_tensor_(e, 2, p, s);
  }
  void stretch(const std::array<double, 9>& f) {
    for (int32_t e = 1; e <= solid_element_count(2); ++e)
      for (int32_t p = 1; p <= 8; ++p) set_deformation_gradient_(e, 2, p, f);
  }
  static double& dmg(int32_t r, int k) { return db_at(slot::ip_split_dmg, 2LL * (r - 1) + k); }
  static int32_t& idata(int32_t s, int k) {
    return db_at(slot::ip_split_idata, 10LL * (s - 1) + k);
  }
  static int32_t& field(int32_t r, int k) { return db_at(slot::ip_split_list, 12LL * (r - 1) + k); }
  // The split node whose first copy is the node of user ID id.
  static int32_t split_node_of(int32_t id) {
    const int32_t n = node_u2i_(id, 0);
    return db_at(slot::ip_split_n2g, 2LL * (n - 1) + 2);
  }
  void step() { node_splitting_2_({mass_.data(), mass_.size()}); }
  // Centres of the exterior faces that have a partner (open crack faces).
  static std::set<std::array<long, 3>> open_faces() {
    std::set<std::array<long, 3>> out;
    for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
      if (db_at(slot::ip_face_ext, f) != 1 || db_at(slot::ip_split_face_neigh, f) == 0) continue;
      std::array<long, 3> c{};
      for (int k = 0; k < 3; ++k) {
        double sum = 0.0;
        for (int q = 1; q <= 4; ++q)
          sum += db_at(slot::ip_node_coord,
                       3LL * (db_at(slot::ip_face_1, 6LL * (f - 1) + q) - 1) + k + 1);
        c[static_cast<size_t>(k)] = std::lround(sum * 250.0);
      }
      out.insert(c);
    }
    return out;
  }
  std::vector<double> mass_;
};

// A 2 x 2 x 2 block of unit hexahedra with the elements in the given order.
std::string block_deck(int32_t failure_type, const std::vector<int32_t>& order) {
  SplitDeck deck;
  deck.failure_type = failure_type;
  auto id = [](int32_t i, int32_t j, int32_t k) { return 1 + i + 3 * (j + 3 * k); };
  for (int32_t k = 0; k <= 2; ++k)
    for (int32_t j = 0; j <= 2; ++j)
      for (int32_t i = 0; i <= 2; ++i) deck.node(id(i, j, k), i, j, k);
  for (const int32_t e : order) {
    const int32_t i = e % 2, j = (e / 2) % 2, k = e / 4;
    deck.hexahedron(
        e + 1, 1,
        {id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k), id(i, j, k + 1),
         id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)});
  }
  return deck.str();
}

constexpr int32_t kCentre = 14;  // user ID of the block's centre node

TEST_F(CrackStep, TheCriterionAccumulatesPointDamage) {
  SplitDeck deck;
  deck.block(2, 1, 1);
  build(deck.str());
  const int32_t s = 1, r = split_check::first(s);
  const int32_t e = rec(r, 4), c = rec(r, 5), p = rec(r, 6);
  struct Row {
    double previous, value, level, value_after;
    int32_t active;
  } rows[] = {
      {0.3, 0.2, 0.5, 0.4, 0},
      {0.3, 0.8, 0.5, 1.0, 1},
      {0.5, 3.0, 0.2, 2.7, 1},
  };
  for (const Row& row : rows) {
    idata(s, 8) = 0;
    dmg(r, 1) = row.value;
    dmg(r, 2) = row.previous;
    set_damage_level_split_(e, c, p, row.level);
    node_splitting_1_();
    EXPECT_NEAR(dmg(r, 1), row.value_after, 1e-15);
    EXPECT_EQ(dmg(r, 2), row.level);
    EXPECT_EQ(idata(s, 8), row.active);
  }
  // A failed element's records keep their damage and level.
  set_failure_flag_(e, c, 1);
  dmg(r, 1) = 0.1;
  dmg(r, 2) = 0.2;
  set_damage_level_split_(e, c, p, 0.9);
  node_splitting_1_();
  EXPECT_EQ(dmg(r, 1), 0.1);
  EXPECT_EQ(dmg(r, 2), 0.2);
}

TEST_F(CrackStep, CockcroftLathamTipsFailAtOnceOnlyNextToACrackFront) {
  SplitDeck deck;
  deck.block(2, 1, 1);
  build(deck.str());
  const int32_t r = split_check::first(1);
  const int32_t m = element_mat_id_(rec(r, 4), rec(r, 5));
  db_at(slot::ip_mat_parm, 200LL * (m - 1) + 83) = -1.0;
  ASSERT_EQ(std::lround(db_at(slot::ip_mat_parm, 200LL * (m - 1) + 80)), 2);
  // One tip node alone has no crack-front edge: it accumulates as any other.
  for (int32_t q = split_check::first(1); q < split_check::end(1); ++q) field(q, 10) = 1;
  set_damage_level_split_(rec(r, 4), rec(r, 5), rec(r, 6), 0.25);
  node_splitting_1_();
  EXPECT_EQ(dmg(r, 1), 0.25);
  // With every split node at the front, the exterior faces carry front edges.
  for (int32_t q = 1; q < split_check::end(4); ++q) field(q, 10) = 1;
  double a = 0.0, n[3], rf = 0.0, t[3];
  std::array<double, 3> x{};
  ip_coord_(rec(r, 4), rec(r, 5), rec(r, 6), x);
  compute_crack_distance_(x.data(), split_check::first(1), split_check::end(1) - 1, a, n, rf, t);
  EXPECT_LT(a, 1.0);
  EXPECT_NEAR(std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]), 1.0, 1e-12);
  node_splitting_1_();
  EXPECT_EQ(dmg(r, 1), 1.0);
  EXPECT_EQ(idata(1, 8), 1);
}

TEST_F(CrackStep, DecisionThresholdLeaderModeAndLevelRules) {
  struct Row {
    const char* name;
    int32_t mode, copies, level;
    double damage, other;
    bool other_failed, separates;
  } rows[] = {
      {"damage 1.0 passes", 3, 1, 0, 1.0, 0.0, false, true},
      {"damage 0.999 does not", 3, 1, 0, 0.999, 0.0, false, false},
      {"a larger damage later in the group leads", 3, 1, 0, 3.0, 5.0, false, true},
      {"and a failed leader stops the group", 3, 1, 0, 3.0, 5.0, true, false},
      {"two copies in mode 3 need 4 r14 + 1", 3, 2, 2, 4.999, 0.0, false, false},
      {"and pass at 5", 3, 2, 2, 5.0, 0.0, false, true},
      {"mode 1 never", 1, 1, 0, 9.0, 0.0, false, false},
      {"mode 0 never", 0, 1, 0, 9.0, 0.0, false, false},
  };
  for (const Row& row : rows) {
    TearDown();
    SetUp();
    build(block_deck(3, {0, 1, 2, 3, 4, 5, 6, 7}));
    stress({0.0, 0.0, 1.0e8, 0.0, 0.0, 0.0});
    const int32_t s = split_node_of(kCentre);
    ASSERT_GT(s, 0);
    const int32_t first = split_check::first(s), last = split_check::end(s) - 1;
    step();  // copy counts 1
    idata(s, 2) = row.mode;
    idata(s, 8) = 1;
    for (int32_t r = first; r <= last; ++r) {
      field(r, 3) = row.level;
      dmg(r, 1) = 0.0;
    }
    if (row.copies == 2) {
      // A detached record of copy 2 makes the count 2 without touching the group.
      field(last, 2) = 2;
    }
    dmg(first, 1) = row.damage;
    dmg(first + 1, 1) = row.other;
    if (row.other_failed) set_failure_flag_(rec(first + 1, 4), rec(first + 1, 5), 1);
    step();
    int32_t top = 0;
    for (int32_t r = first; r <= last; ++r) top = std::max(top, field(r, 2));
    EXPECT_EQ(top > row.copies, row.separates) << row.name;
  }
}

TEST_F(CrackStep, ACrackAcrossTheMiddleOpensTheSameFacesInAnyStoredOrder) {
  std::set<std::array<long, 3>> reference;
  for (const auto& order :
       {std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}, std::vector<int32_t>{5, 2, 7, 0, 3, 6, 1, 4},
        std::vector<int32_t>{7, 6, 5, 4, 3, 2, 1, 0}}) {
    TearDown();
    SetUp();
    build(block_deck(3, order));
    stress({0.0, 0.0, 1.0e8, 0.0, 0.0, 0.0});
    step();
    const int32_t s = split_node_of(kCentre);
    const int32_t first = split_check::first(s), last = split_check::end(s) - 1;
    ASSERT_EQ(last - first + 1, 8);
    idata(s, 8) = 1;
    for (int32_t r = first; r <= last; ++r) dmg(r, 1) = 1.5;
    step();
    // The four lower elements take copy 2, the upper four keep copy 1.
    for (int32_t r = first; r <= last; ++r) {
      std::array<double, 3> x{};
      element_center_(rec(r, 4), rec(r, 5), x);
      EXPECT_EQ(rec(r, 2), x[2] < 1.0 ? 2 : 1) << "record " << r;
    }
    EXPECT_EQ(idata(s, 1), 2);
    EXPECT_EQ(idata(s, 6), 1) << "first-split flag";
    const auto faces = open_faces();
    EXPECT_EQ(faces.size(), 4u) << "the four middle faces, each pair at one centre";
    for (const auto& c : faces) EXPECT_EQ(c[2], 1000) << "faces of the plane z = 1";
    double area = 0.0;
    for (int32_t part = 1; part <= ig(kPartCount); ++part)
      area += db_at(slot::ip_part_rdata, 1000LL * (part - 1) + 106);
    EXPECT_DOUBLE_EQ(area, 8.0);
    if (reference.empty())
      reference = faces;
    else
      EXPECT_EQ(faces, reference);
  }
}

TEST_F(CrackStep, CrackNormalsPerMode) {
  build(block_deck(3, {0, 1, 2, 3, 4, 5, 6, 7}));
  step();
  const int32_t s = split_node_of(kCentre);
  const int32_t first = split_check::first(s), last = split_check::end(s) - 1;
  std::vector<int32_t> stamp(static_cast<size_t>(ig(kNodeCount)) + 1, 0);
  for (int32_t r = first; r <= last; ++r) dmg(r, 1) = 1.5;
  struct Row {
    const char* name;
    int32_t mode;
    std::array<double, 9> f;
    std::array<double, 6> sigma;
    Vec axis;
  } rows[] = {
      {"stretch along x", 2, {1.2, 0, 0, 0, 1, 0, 0, 0, 1}, {}, {1, 0, 0}},
      {"tension along y", 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 5e7, 0, 0, 0, 0}, {0, 1, 0}},
      {"tension along y, mode 5", 5, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 5e7, 0, 0, 0, 0}, {0, 1, 0}},
      {"tension is no shear in mode 4",
       4,
       {1, 0, 0, 0, 1, 0, 0, 0, 1},
       {0, 0, 5e7, 0, 0, 0},
       {0, 0, 1}},
      // Pure shear turns to the damage inertia; without node damage its
      // weights are zero and the direction is the x axis.
      {"shear in mode 6", 6, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {5e7, -5e7, 0, 0, 0, 0}, {1, 0, 0}},
  };
  for (const Row& row : rows) {
    stretch(row.f);
    stress(row.sigma);
    double n[3];
    split::crack_normal(s, first, row.mode, 0, stamp, n);
    EXPECT_GT(std::abs(n[0] * row.axis[0] + n[1] * row.axis[1] + n[2] * row.axis[2]), 0.999)
        << row.name;
  }
  // Damaged neighbours in the plane z = 1 around the centre: the normal is z.
  const int32_t c = rec(first, 1);
  std::fill(stamp.begin(), stamp.end(), 0);
  for (int32_t n = 1; n <= ig(kNodeCount); ++n) {
    const double z = db_at(slot::ip_node_coord, 3LL * n);
    db_at(slot::ip_split_ndmg, n) = std::abs(z - 1.0) < 1e-9 ? 1.0 : 0.0;
  }
  double dir[3];
  split::damage_inertia_direction_(first, last, 1, c, stamp, dir);
  EXPECT_GT(std::abs(dir[2]), 0.999);
  // A record whose damage has the integer part of the level adds nothing.
  stress({0.0, 5e7, 0.0, 0.0, 0.0, 0.0});
  for (int32_t r = first; r <= last; ++r) dmg(r, 1) = 0.5;
  double n[3];
  split::crack_normal(s, first, 3, 0, stamp, n);
  EXPECT_EQ(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 0.0);
}

TEST_F(CrackStep, RenumberingAndTheFinalPass) {
  build(block_deck(3, {0, 1, 2, 3, 4, 5, 6, 7}));
  step();
  // The node at (1, 1, 0) joins four elements of the lower layer.
  const int32_t s = split_node_of(1 + 1 + 3 * 1);
  const int32_t first = split_check::first(s), last = split_check::end(s) - 1;
  ASSERT_EQ(last - first + 1, 4);
  const int32_t copies[4] = {1, 3, 4, 0};
  for (int32_t r = first; r <= last; ++r) field(r, 2) = copies[r - first];
  idata(s, 1) = 4;
  split::StepFlags flags;
  split::split_final_pass(flags);
  const int32_t renumbered[4] = {1, 2, 3, 0};
  for (int32_t r = first; r <= last; ++r) EXPECT_EQ(rec(r, 2), renumbered[r - first]);
  EXPECT_EQ(idata(s, 1), 3);
  EXPECT_TRUE(flags.copies_changed);
  // All records detached: the count becomes 0.
  for (int32_t r = first; r <= last; ++r) field(r, 2) = 0;
  split::split_final_pass(flags);
  EXPECT_EQ(idata(s, 1), 0);
  // One group joined only through faces already open splits in two, the
  // part without the first record taking the new copy number.
  for (int32_t r = first; r <= last; ++r) field(r, 2) = 1;
  idata(s, 1) = 1;
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
    if (db_at(slot::ip_split_face_neigh, f) == 0) continue;
    double x = 0.0;
    for (int q = 1; q <= 4; ++q)
      x += db_at(slot::ip_node_coord, 3LL * (db_at(slot::ip_face_1, 6LL * (f - 1) + q) - 1) + 1);
    if (std::abs(x - 4.0) < 1e-9) db_at(slot::ip_face_ext, f) = 1;  // the plane x = 1
  }
  flags = {};
  split::split_final_pass(flags);
  EXPECT_EQ(idata(s, 1), 2);
  EXPECT_EQ(idata(s, 6), 1);
  for (int32_t r = first; r <= last; ++r) {
    std::array<double, 3> x{};
    element_center_(rec(r, 4), rec(r, 5), x);
    std::array<double, 3> x0{};
    element_center_(rec(first, 4), rec(first, 5), x0);
    EXPECT_EQ(rec(r, 2), (x[0] < 1.0) == (x0[0] < 1.0) ? 1 : 2);
  }
}

}  // namespace

namespace {

class CrackMending : public CrackStep {
 protected:
  // The record of the centre node whose element holds the face that is the
  // partner of face f, 0 when none.
  static int32_t across(int32_t s, int32_t f) {
    const int32_t v = db_at(slot::ip_split_face_neigh, f);
    for (int32_t r = split_check::first(s); r < split_check::end(s); ++r)
      for (int k = 7; k <= 9; ++k)
        if (rec(r, k) == v) return r;
    return 0;
  }
  // The face of record r parallel to face f.
  static int32_t parallel(int32_t r, int32_t f) {
    double nf[3], nh[3];
    split::face_normal(f, nf);
    for (int k = 7; k <= 9; ++k) {
      split::face_normal(rec(r, k), nh);
      if (std::abs(nf[0] * nh[0] + nf[1] * nh[1] + nf[2] * nh[2]) > 0.8) return rec(r, k);
    }
    return 0;
  }
  static void open(int32_t f) {
    db_at(slot::ip_face_ext, f) = 1;
    db_at(slot::ip_face_ext, db_at(slot::ip_split_face_neigh, f)) = 1;
  }
};

TEST_F(CrackMending, TwoOpenFacesOfASideProtectTheClosedOnesInAnyStoredOrder) {
  for (const auto& order : {std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7},
                            std::vector<int32_t>{6, 3, 0, 5, 7, 1, 4, 2}}) {
    TearDown();
    SetUp();
    build(block_deck(3, order));
    step();
    const int32_t s = split_node_of(kCentre);
    const int32_t first = split_check::first(s);
    ASSERT_EQ(split_check::end(s) - first, 8);
    // Corner 1 is the first record; faces A and B are its first two faces.
    const int32_t a = rec(first, 7), b = rec(first, 8);
    const int32_t corner3 = across(s, b);
    ASSERT_NE(corner3, 0);
    const int32_t f4 = parallel(corner3, a);
    ASSERT_NE(f4, 0);
    open(a);   // F1 between corners 1 and 2
    open(f4);  // F4 between corners 3 and 4
    // The new separation moves corner 1 alone across the closed face F2.
    field(first, 2) = 2;
    idata(s, 1) = 2;
    int32_t reject = 0;
    split::node_splitting_mend_branching_(s, 1, 2, reject);
    EXPECT_EQ(reject, 0);
    for (int32_t r = first; r < split_check::end(s); ++r)
      EXPECT_EQ(rec(r, 2), r == first || r == corner3 ? 2 : 1) << "record " << r;
    // Without open faces nothing is protected and the copy numbers stay.
    for (int32_t f = 1; f <= ig(kFaceCount); ++f) db_at(slot::ip_face_ext, f) = 0;
    for (int32_t r = first; r < split_check::end(s); ++r) field(r, 2) = r == first ? 2 : 1;
    split::node_splitting_mend_branching_(s, 1, 2, reject);
    for (int32_t r = first; r < split_check::end(s); ++r) EXPECT_EQ(rec(r, 2), r == first ? 2 : 1);
  }
}

// Corner 1 cut off by its three open faces; a new separation moves its three
// face neighbours into copy 2 across the closed faces that tie them to the
// rest. No merge of the two corners of the first such face and no bisection
// of the block keeps every guarded closed face whole: the separation is
// rejected and the copy numbers go back.
TEST_F(CrackMending, ASeparationNoRepairCanMendIsRejectedAndUndone) {
  for (const auto& order : {std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7},
                            std::vector<int32_t>{6, 3, 0, 5, 7, 1, 4, 2}}) {
    TearDown();
    SetUp();
    build(block_deck(3, order));
    step();
    const int32_t s = split_node_of(kCentre);
    const int32_t first = split_check::first(s);
    ASSERT_EQ(split_check::end(s) - first, 8);
    std::vector<int32_t> neighbours;
    for (int k = 7; k <= 9; ++k) {
      const int32_t r = across(s, rec(first, k));
      ASSERT_NE(r, 0);
      neighbours.push_back(r);
      open(rec(first, k));
    }
    for (const int32_t r : neighbours) field(r, 2) = 2;
    idata(s, 1) = 2;
    int32_t reject = 0;
    split::node_splitting_mend_branching_(s, 1, 2, reject);
    EXPECT_EQ(reject, 1);
    for (int32_t r = first; r < split_check::end(s); ++r) EXPECT_EQ(rec(r, 2), 1) << "record " << r;
  }
}

TEST_F(CrackMending, NodesOfOtherThanEightRecordsAreLeftAlone) {
  build(block_deck(3, {0, 1, 2, 3, 4, 5, 6, 7}));
  step();
  const int32_t s = split_node_of(1 + 1 + 3 * 1);  // four records
  const int32_t first = split_check::first(s);
  ASSERT_EQ(split_check::end(s) - first, 4);
  for (int32_t f = 1; f <= ig(kFaceCount); ++f)
    if (db_at(slot::ip_split_face_neigh, f) != 0) db_at(slot::ip_face_ext, f) = 1;
  field(first, 2) = 2;
  int32_t reject = 0;
  split::node_splitting_mend_branching_(s, 1, 2, reject);
  EXPECT_EQ(reject, 0);
  EXPECT_EQ(rec(first, 2), 2);
  for (int32_t r = first + 1; r < split_check::end(s); ++r) EXPECT_EQ(rec(r, 2), 1);
}

}  // namespace

namespace {

TEST_F(CrackStep, BrittleTipsDecayBelowTheLimitAndGrowAboveItUpToThree) {
  SplitDeck deck;
  deck.block(2, 1, 1);
  std::string text = deck.str();
  const auto at = text.find("*PROP_DAMAGE_CL");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 15, "*PROP_DAMAGE_BRITTLE");
  // A strength of 1e20 leaves the tip limit to the toughness alone.
  text.replace(text.find("1.0e12\n"), 7, "1.0e20, 1.0e6, 0.0, 2.0\n");
  build(text);
  const int32_t r = split_check::first(1);
  const int32_t e = rec(r, 4), c = rec(r, 5), p = rec(r, 6);
  const int32_t m = element_mat_id_(e, c);
  auto parm = [&](int k) -> double& { return db_at(slot::ip_mat_parm, 200LL * (m - 1) + k); };
  ASSERT_EQ(std::lround(parm(80)), 8);
  parm(82) = 0.0;  // no stress cap
  parm(83) = 1.0e6;
  parm(85) = 2.0;
  for (int32_t q = 1; q < split_check::end(4); ++q) field(q, 10) = 1;
  std::array<double, 3> x{};
  ip_coord_(e, c, p, x);
  double a = 0.0, n[3], rf = 0.0, t[3];
  compute_crack_distance_(x.data(), split_check::first(1), split_check::end(1) - 1, a, n, rf, t);
  ASSERT_LT(a, 1.0);
  const double limit = 1.0e6 / (1.1716 * std::sqrt(3.14159265358979323846 * a) * 1.37);
  const double period = 3.0 * rf / std::sqrt(parm(2) / parm(1));
  rg(kTimeStep) = 0.1 * period;
  const int32_t master = db_at(slot::ip_split_n2m, rec(r, 1));
  struct Row {
    double sigma, before, after;
    bool direction;
  } rows[] = {
      {0.5, 0.5, 0.4, false},   // below the limit: loses dt / T
      {0.5, 0.05, 0.0, false},  // never below 0
      {2.0, 0.5, 0.9, false},   // above: dt / T (sigma / limit)^2
      {2.0, 2.8, 3.0, true},    // capped at 3; at 1 or more the crack direction grows
  };
  for (const Row& row : rows) {
    stress({0.0, 0.0, row.sigma * limit, 0.0, 0.0, 0.0});
    set_damage_level_brittle_(e, c, p, row.before);
    dmg(r, 1) = 0.0;
    std::array<float, 4> cd{};
    for (int k = 0; k < 4; ++k) cd[k] = db_at(slot::ip_node_cdir, 4LL * (master - 1) + k + 1);
    node_splitting_1_();
    EXPECT_NEAR(damage_level_brittle_(e, c, p), row.after, 1e-9);
    EXPECT_NEAR(dmg(r, 1), row.after, 1e-9) << "the damage value follows the brittle damage";
    const float weight = db_at(slot::ip_node_cdir, 4LL * (master - 1) + 4);
    EXPECT_GE(weight - cd[3], row.direction ? 1.0f : 0.0f);
    if (!row.direction) EXPECT_EQ(weight, cd[3]);
  }
}

TEST_F(CrackStep, TheInterfaceGuardVetoesASplitBetweenMaterials) {
  // The lower layer of the block is of a second splittable material; with
  // the guard (a negative split mode) no crack opens along the interface.
  for (const int32_t guard : {1, 0}) {
    TearDown();
    SetUp();
    SplitDeck deck;
    deck.failure_type = 3;
    deck.interface_cracks = guard;
    deck.more_materials = "*MAT_JC\n\"second\"\n3, 7850.0, 2.1e11, 0.3, 11\n" +
                          std::string(kJcCard) + "*PROP_DAMAGE_CL\n\"second damage\"\n11, 3, " +
                          std::to_string(guard) + ", 0.0\n1.0e12\n*PART\n\"second\"\n3, 3\n";
    deck.block(2, 2, 2, 1.0, [](int32_t e) { return e <= 4 ? 3 : 1; });
    build(deck.str());
    stress({0.0, 0.0, 1.0e8, 0.0, 0.0, 0.0});
    step();
    const int32_t s = split_node_of(kCentre);
    ASSERT_GT(s, 0);
    EXPECT_EQ(idata(s, 2) < 0, guard == 1);
    const int32_t first = split_check::first(s), last = split_check::end(s) - 1;
    idata(s, 8) = 1;
    for (int32_t r = first; r <= last; ++r) dmg(r, 1) = 1.5;
    step();
    EXPECT_EQ(idata(s, 6), 1) << "the first-split flag stays even when vetoed";
    if (guard == 1) {
      for (int32_t r = first; r <= last; ++r) EXPECT_EQ(rec(r, 2), 1) << "restored";
      EXPECT_TRUE(open_faces().empty());
    } else {
      EXPECT_EQ(idata(s, 1), 2);
      EXPECT_EQ(open_faces().size(), 4u);
    }
  }
}

}  // namespace

namespace {

TEST_F(CrackStep, AnOpenedNineNodeFaceSeparatesTheNodesNextToItsSplitCorner) {
  SplitDeck deck;
  deck.cube(4, "ELEMENT_QHEX", 1, 1, 0.0, 0.0, 0.0);
  deck.cube(4, "ELEMENT_QHEX", 2, 1, 1.0, 0.0, 0.0);
  build(deck.str());
  step();  // copy counts 1
  // A face of the first element on the shared plane, and its node list.
  int32_t f = 0;
  for (int32_t r = 1; r < split_check::end(ig(kSplitRecordCount)) && f == 0; ++r)
    for (int k = 7; k <= 9 && f == 0; ++k)
      if (rec(r, 4) == 1 && rec(r, k) != 0 && db_at(slot::ip_split_face_neigh, rec(r, k)) != 0)
        f = rec(r, k);
  ASSERT_NE(f, 0);
  std::array<int32_t, 16> nodes{};
  get_face_nodes_(f, nodes);
  ASSERT_NE(nodes[8], 0) << "a nine-node face";
  auto split_of = [](int32_t n) { return db_at(slot::ip_split_n2g, 2LL * (n - 1) + 2); };
  auto own = [](int32_t n) { return db_at(slot::ip_split_n2g, 2LL * (n - 1) + 1); };
  // The split corner: corner 2 of the face; the new group's faces are the
  // corner faces of the first element's record there.
  const int32_t s = split_of(nodes[1]);
  const int32_t r = own(nodes[1]);
  std::vector<int32_t> faces;
  for (int k = 7; k <= 9; ++k)
    if (rec(r, k) != 0) faces.push_back(rec(r, k));
  split::split_higher_order_face_nodes_(split_check::first(s), split_check::end(s) - 1, f, faces);
  for (int position = 5; position <= 9; ++position) {
    const int32_t h = nodes[static_cast<size_t>(position - 1)];
    const int32_t k = split_of(h);
    ASSERT_GT(k, 0) << "position " << position;
    const bool moved = position == 5 || position == 6 || position == 9;
    EXPECT_EQ(rec(own(h), 2), moved ? 2 : 1) << "position " << position;
    EXPECT_EQ(idata(k, 6), moved ? 1 : 0) << "first-split flag at position " << position;
    for (int32_t u = split_check::first(k); u < split_check::end(k); ++u)
      if (u != own(h)) EXPECT_EQ(rec(u, 2), 1) << "the other element's copy stays";
  }
}

}  // namespace

namespace {

TEST_F(CrackStep, TheFrontOfASlitInTheMeshKeepsItsCrackTipFlags) {
  // A 2 x 2 x 1 block slit along y = 1 from x = 0 to the front x = 1: the
  // nodes at x = 0 of the slit plane are doubled.
  SplitDeck deck;
  auto id = [](int32_t i, int32_t j, int32_t k) { return 1 + i + 3 * (j + 3 * k); };
  for (int32_t k = 0; k <= 1; ++k)
    for (int32_t j = 0; j <= 2; ++j)
      for (int32_t i = 0; i <= 2; ++i) deck.node(id(i, j, k), i, j, k);
  deck.node(100, 0, 1, 0);
  deck.node(101, 0, 1, 1);
  int32_t e = 1;
  for (int32_t j = 0; j < 2; ++j)
    for (int32_t i = 0; i < 2; ++i) {
      auto n = [&](int32_t a, int32_t b, int32_t c) {
        if (a == 0 && b == 1 && j == 1) return c == 0 ? 100 : 101;
        return id(a, b, c);
      };
      deck.hexahedron(e++, 1,
                      {n(i, j, 0), n(i + 1, j, 0), n(i + 1, j + 1, 0), n(i, j + 1, 0), n(i, j, 1),
                       n(i + 1, j, 1), n(i + 1, j + 1, 1), n(i, j + 1, 1)});
    }
  build(deck.str());
  rg(kCurrentTime) = rg(kStartTime);
  const int32_t s = split_node_of(id(1, 1, 0));
  ASSERT_GT(s, 0);
  auto tips = [&] {
    int32_t set = 0;
    for (int32_t r = split_check::first(s); r < split_check::end(s); ++r) set += rec(r, 10);
    return set;
  };
  const int32_t records = split_check::end(s) - split_check::first(s);
  ASSERT_EQ(tips(), records) << "the set-up flags the front";
  step();  // the first cycle raises every copy count from 0 to 1
  EXPECT_EQ(tips(), records);
  // A node away from the slit stays unflagged.
  const int32_t away = split_node_of(id(2, 1, 0));
  ASSERT_GT(away, 0);
  for (int32_t r = split_check::first(away); r < split_check::end(away); ++r)
    EXPECT_EQ(rec(r, 10), 0);
}

}  // namespace

namespace {

TEST_F(CrackStep, AGroupWhollyInFrontOfThePlaneMovesItsNearestRecordAlone) {
  build(block_deck(3, {0, 1, 2, 3, 4, 5, 6, 7}));
  stress({0.0, 0.0, 1.0e8, 0.0, 0.0, 0.0});
  step();
  const int32_t s = split_node_of(kCentre);
  const int32_t first = split_check::first(s), last = split_check::end(s) - 1;
  // The lower four corners form copy group 2 already; the group of the
  // examined records is the upper four, all on one side of the plane z = 1.
  std::array<double, 3> c{};
  for (int32_t r = first; r <= last; ++r) {
    element_center_(rec(r, 4), rec(r, 5), c);
    field(r, 2) = c[2] < 1.0 ? 2 : 1;
    dmg(r, 1) = c[2] < 1.0 ? 0.0 : 5.5;  // two copies in mode 3: the threshold is 5
  }
  idata(s, 1) = 2;
  idata(s, 8) = 1;
  std::vector<int32_t> stamp;
  int32_t upper = first;
  while (field(upper, 2) != 1) ++upper;
  double n[3];
  split::crack_normal(s, upper, 3, 4, stamp, n);
  ASSERT_GT(std::abs(n[2]), 0.999);
  step();
  int32_t moved = 0;
  for (int32_t r = first; r <= last; ++r) moved += rec(r, 2) == 3 ? 1 : 0;
  // In front (n towards the upper elements) the nearest record moves alone;
  // behind, every record of the group moves.
  EXPECT_EQ(moved, n[2] > 0.0 ? 1 : 4);
  EXPECT_EQ(idata(s, 1), n[2] > 0.0 ? 3 : 2) << "renumbered when the group moved whole";
}

// The edge node (1, 0, 0) of the block has two records, one each side of
// the face x = 1; a crack plane through the node tilted away from both
// elements leaves both points behind it. The node still separates: every
// record of the node behind the plane, the farthest keeps the old copy.
TEST_F(CrackStep, AWholeNodeOnOneSideOfThePlaneStillSeparatesItsTwoRecords) {
  build(block_deck(3, {0, 1, 2, 3, 4, 5, 6, 7}));
  Vec n0{0.3, -0.7, -0.65};
  const double norm = std::sqrt(n0[0] * n0[0] + n0[1] * n0[1] + n0[2] * n0[2]);
  for (double& v : n0) v /= norm;
  const double sigma = 1.0e8;
  stress({sigma * n0[0] * n0[0], sigma * n0[1] * n0[1], sigma * n0[2] * n0[2],
          sigma * n0[0] * n0[1], sigma * n0[1] * n0[2], sigma * n0[2] * n0[0]});
  step();
  const int32_t s = split_node_of(2);
  const int32_t first = split_check::first(s), last = split_check::end(s) - 1;
  ASSERT_EQ(last - first + 1, 2);
  idata(s, 8) = 1;
  for (int32_t r = first; r <= last; ++r) dmg(r, 1) = 1.5;
  std::vector<int32_t> stamp;
  double n[3];
  split::crack_normal(s, first, 3, 0, stamp, n);
  ASSERT_GT(std::abs(n[0] * n0[0] + n[1] * n0[1] + n[2] * n0[2]), 0.999);
  // Both points on the same side of the plane through the node.
  const double* x = &db_at(slot::ip_node_coord, 3LL * (rec(first, 1) - 1) + 1);
  int32_t behind = 0;
  double t[2] = {};
  for (int32_t r = first; r <= last; ++r) {
    std::array<double, 3> p{};
    ip_coord_(rec(r, 4), rec(r, 5), rec(r, 6), p);
    double& d = t[r - first];
    for (int i = 0; i < 3; ++i) d += (p[static_cast<size_t>(i)] - x[i]) * n[i];
    behind += d < 0.0 ? 1 : 0;
  }
  ASSERT_EQ(behind, 2) << "both points behind the plane";
  step();
  // The farther point (the larger distance along n) keeps copy 1.
  const int32_t farther = t[0] > t[1] ? first : last;
  EXPECT_EQ(rec(farther, 2), 1);
  EXPECT_EQ(rec(farther == first ? last : first, 2), 2);
  EXPECT_EQ(idata(s, 1), 2);
}

}  // namespace

namespace {

TEST_F(CrackStep, SixtyFourPointCornersTakeTheLargerPointAndTheFirstCycleRow) {
  SplitDeck deck;
  deck.cube(6, "ELEMENT_CHEX", 1, 1, 0.0, 0.0, 0.0);
  deck.cube(6, "ELEMENT_CHEX", 2, 1, 1.0, 0.0, 0.0);
  build(deck.str());
  // A corner record of the first element.
  int32_t r = 0;
  for (int32_t q = 1; q < split_check::end(ig(kSplitRecordCount)) && r == 0; ++q)
    if (rec(q, 5) == 6 && rec(q, 6) >= 1 && rec(q, 6) <= 8) r = q;
  ASSERT_NE(r, 0);
  const int32_t e = rec(r, 4), p = rec(r, 6), p2 = rec(r, 11);
  ASSERT_EQ(p2, p + 56);
  // Rows of the points averaged in the first cycle (row p for point p).
  constexpr int32_t kRowSeventh[8] = {49, 52, 51, 50, 53, 54, 55, 56};
  const int32_t row_point = kRowSeventh[p - 1];
  struct Row {
    bool first_cycle;
    double value_after;
  } rows[] = {{true, 0.9}, {false, 0.4}};
  for (const Row& row : rows) {
    for (int32_t q = 1; q <= 64; ++q) set_damage_level_split_(e, 6, q, 0.0);
    set_damage_level_split_(e, 6, p, 0.2);
    set_damage_level_split_(e, 6, p2, 0.4);
    set_damage_level_split_(e, 6, row_point, 0.9);
    rg(kCurrentTime) = row.first_cycle ? rg(kStartTime) : rg(kStartTime) + 1e-6;
    dmg(r, 1) = 0.0;
    dmg(r, 2) = 0.0;
    node_splitting_1_();
    EXPECT_NEAR(dmg(r, 1), row.value_after, 1e-15) << (row.first_cycle ? "first cycle" : "later");
    EXPECT_EQ(dmg(r, 2), 0.4) << "the stored level is the larger of the two points";
  }
}

}  // namespace

namespace {

TEST_F(CrackStep, FailureTypeSevenSplitsAlongTheStretchWithItsInterfaceGuardKept) {
  for (const int32_t guard : {0, 1}) {
    TearDown();
    SetUp();
    SplitDeck deck;
    deck.failure_type = 7;
    deck.interface_cracks = guard;
    deck.block(2, 1, 1);
    build(deck.str());
    for (int32_t s = 1; s <= ig(kSplitRecordCount); ++s)
      EXPECT_EQ(idata(s, 2), guard == 1 ? -2 : 2) << "split node " << s;
  }
}

}  // namespace

namespace {

TEST_F(CrackStep, AColumnOpenOnTwoOppositePairsPassesItsCornersOn) {
  SplitDeck deck;
  deck.failure_type = 4;
  deck.block(3, 3, 1);
  build(deck.str());
  step();
  const int32_t centre = 5;  // the middle element of the layer
  std::array<int32_t, 6> faces{};
  int32_t count = 0;
  element_face_list_(centre, 2, faces, count);
  ASSERT_EQ(count, 6);
  std::array<int32_t, 64> nodes{};
  element_nodes_(centre, 2, nodes);
  struct Row {
    std::vector<int> open;
    bool column;
  } rows[] = {{{0, 1, 2, 3}, true}, {{0, 1, 2}, false}};
  for (const Row& row : rows) {
    for (int32_t f = 1; f <= ig(kFaceCount); ++f) db_at(slot::ip_face_ext, f) = 0;
    for (int32_t r = 1; r < split_check::end(ig(kSplitRecordCount)); ++r) dmg(r, 1) = 0.0;
    for (const int k : row.open) {
      const int32_t f = faces[static_cast<size_t>(k)];
      ASSERT_NE(db_at(slot::ip_split_face_neigh, f), 0) << "local face " << k + 1;
      db_at(slot::ip_face_ext, f) = 1;
    }
    split::split_disconnect_elements_();
    for (int k = 0; k < 8; ++k) {
      const int32_t own = db_at(slot::ip_split_n2g, 2LL * (nodes[static_cast<size_t>(k)] - 1) + 1);
      if (own == 0) continue;
      EXPECT_EQ(dmg(own, 1), row.column ? 12345.0 : 0.0) << "corner " << k + 1;
    }
  }
}

}  // namespace

namespace {

TEST_F(CrackStep, ANewGroupCutInTwoKeepsTheHalfOfTheSplitRecord) {
  build(block_deck(3, {0, 1, 2, 3, 4, 5, 6, 7}));
  stress({0.0, 0.0, 1.0e8, 0.0, 0.0, 0.0});
  step();
  const int32_t s = split_node_of(kCentre);
  const int32_t first = split_check::first(s), last = split_check::end(s) - 1;
  // The lower layer is cut already along x = 1: its four elements hang
  // together in two pairs only.
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
    if (db_at(slot::ip_split_face_neigh, f) == 0) continue;
    double x = 0.0, z = 0.0;
    for (int q = 1; q <= 4; ++q) {
      const int32_t n = db_at(slot::ip_face_1, 6LL * (f - 1) + q);
      x += db_at(slot::ip_node_coord, 3LL * (n - 1) + 1);
      z += db_at(slot::ip_node_coord, 3LL * (n - 1) + 3);
    }
    if (std::abs(x - 4.0) < 1e-9 && z < 4.0) db_at(slot::ip_face_ext, f) = 1;
  }
  idata(s, 8) = 1;
  for (int32_t r = first; r <= last; ++r) dmg(r, 1) = 1.5;
  // The seed of the check: the first lower record in stored order (the
  // split record itself when it is one).
  std::array<double, 3> seed{};
  for (int32_t r = last; r >= first; --r) {
    std::array<double, 3> c{};
    element_center_(rec(r, 4), rec(r, 5), c);
    if (c[2] < 1.0) seed = c;
  }
  step();
  // The lower elements take the new copy number; of those only the seed's
  // pair keeps it, the other pair returns to the old group.
  for (int32_t r = first; r <= last; ++r) {
    std::array<double, 3> c{};
    element_center_(rec(r, 4), rec(r, 5), c);
    const bool lower = c[2] < 1.0, same_side = (c[0] < 1.0) == (seed[0] < 1.0);
    EXPECT_EQ(rec(r, 2), lower && same_side ? 2 : 1) << "record " << r;
  }
  EXPECT_EQ(idata(s, 1), 2);
}

}  // namespace

// A 2 x 2 x 1 block cracked through its middle plane x = 1: every element
// keeps two block corners of its own and gains the two copies of the plane's
// edge nodes, four corners of its own, and so takes the lone size factor of
// an element with a free face of four corners; before the crack no element
// has more than two.
TEST_F(CrackStep, ElementsACrackLeavesWithFourCornersOfTheirOwnTakeTheLoneSizeFactor) {
  SplitDeck deck;
  deck.failure_type = 3;
  deck.block(2, 2, 1);
  build(deck.str());
  const int32_t elements = solid_element_count(2);
  ASSERT_EQ(elements, 4);
  auto factor = [](int32_t e) { return db_at(slot::ip_hexl_size_sf, 4LL * e); };
  stress({1.0e8, 0.0, 0.0, 0.0, 0.0, 0.0});
  step();
  for (int32_t e = 1; e <= elements; ++e) {
    EXPECT_EQ(element_global_corner_(e, 2), 2) << "element " << e;
    EXPECT_EQ(factor(e), 1.0) << "element " << e;
  }
  for (int32_t s = 1; s <= split::count(); ++s) {
    const int32_t first = split_check::first(s), end = split_check::end(s);
    const double x = db_at(slot::ip_node_coord, 3LL * (rec(first, 1) - 1) + 1);
    if (std::abs(x - 1.0) > 1e-9) continue;
    idata(s, 8) = 1;
    for (int32_t r = first; r < end; ++r) dmg(r, 1) = 1.5;
  }
  step();
  for (int32_t e = 1; e <= elements; ++e) {
    EXPECT_EQ(element_global_corner_(e, 2), 4) << "element " << e;
    EXPECT_EQ(factor(e), 0.75) << "element " << e;
  }
}
