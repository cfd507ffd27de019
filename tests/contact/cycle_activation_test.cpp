// Activation of the contact triangles by the per-cycle set-up: faces that
// stop and start being exterior, reversed faces, tied corners, grown faces,
// the on-the-fly geometry test, and the contact time step of the start time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "cycle_fixture.h"
#include "element_classes.h"

namespace {

constexpr int32_t kInContact = 1;
constexpr int32_t kOutsideGeometry = 2;
// Contact mass of a triangle of a steel cube of 0.1 m: 0.1 x 7.8 kg.
const float kCubeTriangleMass = static_cast<float>(0.1 * 7800.0 * 0.001);

// Block 1 (nodes 1-8) under block 2 (nodes 9-16); `contact` follows.
std::string two_blocks(const std::string& contact) {
  ContactDeck d;
  d.part(1, 1).part(2, 1);
  d.hexahedron(1, {0.0, 0.0, 0.0}, {0.1, 0.1, 0.1});
  d.hexahedron(2, {0.0, 0.0, 0.1}, {0.1, 0.1, 0.1});
  d.add(contact);
  return d.str();
}
const std::string kContact = "*CONTACT\n1\n6, 1, 6, 2, 0.0, 1.0e9\n";

class Activation : public ContactCycleTest {
 protected:
  // The top face of block 2.
  int32_t top_face() const { return face_with({13, 14, 15, 16}); }
};

// The first set-up switches on every triangle of the two cubes with a tenth
// of its element's mass.
TEST_F(Activation, FirstCycleSwitchesEveryTriangleOn) {
  build_model(two_blocks(kContact));
  ASSERT_EQ(triangles(), 24);
  cycle();
  for (int32_t t = 1; t <= triangles(); ++t) {
    EXPECT_EQ(flags(t), kInContact) << t;
    EXPECT_EQ(dens(t), kCubeTriangleMass) << t;
    EXPECT_EQ(element(t)[1], kHexl) << t;
  }
  EXPECT_EQ(ig(kContactRebuild), 0);
}

// A face that stops being exterior switches its triangles off without a
// search; exterior again, they switch on with their mass and force one.
TEST_F(Activation, InteriorFaceSwitchesOffQuietlyAndBackOnWithASearch) {
  build_model(two_blocks(kContact));
  cycle();
  const int32_t f = top_face();
  const std::vector<int32_t> mine = triangles_of(f);
  ASSERT_EQ(mine.size(), 2u);
  db_at(slot::ip_face_ext, f) = 0;
  hold();
  cycle();
  EXPECT_FALSE(searched());
  EXPECT_EQ(ig(kContactRebuild), 0);
  for (int32_t t : mine) {
    EXPECT_EQ(flags(t) & kInContact, 0);
    EXPECT_EQ(dens(t), 0.0f);
  }
  db_at(slot::ip_face_ext, f) = 1;
  hold();
  cycle();
  EXPECT_TRUE(searched());
  EXPECT_EQ(ig(kContactRebuild), 0);
  for (int32_t t : mine) {
    EXPECT_EQ(flags(t), kInContact);
    EXPECT_EQ(dens(t), kCubeTriangleMass);
  }
}

struct ReversedCase {
  const char* name;
  int32_t exterior;  // flag given to the face between the two elements
  bool swapped;      // corners 1 and 3 exchanged
  bool first;        // the mass of the face's first listed element
};

class ReversedFace : public ContactCycleTest, public ::testing::WithParamInterface<ReversedCase> {};

// The face between the two elements of a row (a part that erodes, so its
// interior faces carry triangles): seen from the first element (-1) the
// triangles exchange corners 1 and 3 with their (xi, eta) and take the first
// element's mass, seen from the last (1) they keep their corners and take
// the last element's.
TEST_P(ReversedFace, TakesTheOwnerOfTheRemainingSide) {
  const ReversedCase& c = GetParam();
  ContactDeck d;
  d.part(1, 1).part(2, 1);
  d.hexahedron(1, {0.0, 0.0, -0.1}, {0.1, 0.1, 0.1});
  d.row(2, 2, {0.0, 0.0, 0.0}, 0.1);
  d.add(kContact);
  build_model(d.str(), 0.0, 1e-6, [] { db_at(slot::ip_part_rdata, 1000 + 6) = 1e-9; });
  const int32_t f = face_with({13, 14, 15, 16});
  ASSERT_GT(f, 0);
  const std::vector<int32_t> mine = triangles_of(f);
  ASSERT_FALSE(mine.empty());
  const int32_t entry = db_at(slot::ip_face_2, f);
  ASSERT_EQ(db_at(slot::ip_face_2, f + 1), entry + 2);
  const int32_t e1 = db_at(slot::ip_face_3, 2LL * entry - 1);
  const int32_t e2 = db_at(slot::ip_face_3, 2LL * entry + 1);
  db_at(class_arrays(kHexl).mass, e1) = 3.0;
  db_at(class_arrays(kHexl).mass, e2) = 5.0;
  cycle();
  for (int32_t t : mine) EXPECT_EQ(flags(t) & kInContact, 0);

  std::vector<std::array<int32_t, 3>> corners;
  std::vector<std::array<float, 6>> local;
  for (int32_t t : mine) corners.push_back(conn(t)), local.push_back(parloc(t));
  db_at(slot::ip_face_ext, f) = c.exterior;
  hold();
  cycle();
  EXPECT_TRUE(searched());
  for (size_t i = 0; i < mine.size(); ++i) {
    const int32_t t = mine[i];
    const auto& was = corners[i];
    const auto& p = local[i];
    EXPECT_EQ(flags(t), kInContact);
    if (c.swapped) {
      EXPECT_EQ(conn(t), (std::array<int32_t, 3>{was[2], was[1], was[0]}));
      EXPECT_EQ(parloc(t), (std::array<float, 6>{p[4], p[5], p[2], p[3], p[0], p[1]}));
    } else {
      EXPECT_EQ(conn(t), was);
      EXPECT_EQ(parloc(t), p);
    }
    EXPECT_EQ(element(t), (std::array<int32_t, 2>{c.first ? e1 : e2, kHexl}));
    EXPECT_EQ(dens(t), c.first ? 0.3f : 0.5f);
  }
}

INSTANTIATE_TEST_SUITE_P(Sides, ReversedFace,
                         ::testing::Values(ReversedCase{"seen_from_the_first", -1, true, true},
                                           ReversedCase{"seen_from_the_last", 1, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TiedCase {
  const char* name;
  int32_t merged_faces;  // flag of the command
  int32_t merge_face;    // merge-face entry of the corners
  bool active;
};

class TiedCorners : public Activation, public ::testing::WithParamInterface<TiedCase> {};

// A triangle whose three corners are tied with non-negative merge-face
// entries lies inside a tied interface and switches off, unless a command
// keeps merged faces.
TEST_P(TiedCorners, SwitchOffUnlessMergedFacesAreKept) {
  const TiedCase& c = GetParam();
  build_model(two_blocks(kContact + std::to_string(c.merged_faces) + "\n"));
  for (int32_t id = 13; id <= 16; ++id) {
    db_at(slot::ip_node_merge, node_u2i_(id, 0)) = 1;
    db_at(slot::ip_merge_n2f, node_u2i_(id, 0)) = c.merge_face;
  }
  cycle();
  for (int32_t t : triangles_of(top_face())) {
    EXPECT_EQ(flags(t) == kInContact, c.active) << t;
    EXPECT_EQ(dens(t) != 0.0f, c.active) << t;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TiedCorners,
                         ::testing::Values(TiedCase{"tied", 0, 0, false},
                                           TiedCase{"tied_merged_faces_kept", 1, 0, true},
                                           TiedCase{"negative_merge_face", 0, -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct GrowthCase {
  const char* name;
  double growth;  // face area / initial face area
  bool active;
};

class GrownFace : public Activation, public ::testing::WithParamInterface<GrowthCase> {};

// A face grown more than a thousandfold switches its triangles off.
TEST_P(GrownFace, ThousandfoldGrowthSwitchesOff) {
  const GrowthCase& c = GetParam();
  build_model(two_blocks(kContact));
  cycle();
  const int32_t f = top_face();
  db_at(slot::ip_face_area, f) = c.growth * db_at(slot::ip_face_ini_area, f);
  hold();
  cycle();
  for (int32_t t : triangles_of(f)) {
    EXPECT_EQ(flags(t) == kInContact, c.active) << t;
    EXPECT_EQ(dens(t) != 0.0f, c.active) << t;
  }
  EXPECT_FALSE(searched());
}

INSTANTIATE_TEST_SUITE_P(Cases, GrownFace,
                         ::testing::Values(GrowthCase{"grown_999_fold", 999.0, true},
                                           GrowthCase{"grown_1001_fold", 1001.0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// On-the-fly geometry: a box around both blocks. Its test runs at the first
// call and every 101st after it; block 2 carried out of the box stays in
// contact until the next test, which excludes it and forces a search; carried
// back, it stays excluded until the test after, which lets it in with a
// search.
TEST_F(Activation, GeometryTestRunsEvery101stCallAndItsVerdictHolds) {
  build_model(two_blocks("*GEOMETRY_BOX\n9, 0\n-1.0, -1.0, -1.0, 1.0, 1.0, 0.5\n" + kContact +
                         "0, 0.0, 0, 9\n"));
  std::vector<int32_t> lower, upper;
  for (int32_t t = 1; t <= triangles(); ++t) {
    ASSERT_EQ(db_at(slot::ip_csup_idgeo, t), 9);
    (node_i2u_(conn(t)[0]) <= 8 ? lower : upper).push_back(t);
  }
  auto expect_upper = [&](int32_t value, int call) {
    for (int32_t t : upper) EXPECT_EQ(flags(t), value) << "call " << call << " triangle " << t;
    for (int32_t t : lower) EXPECT_EQ(flags(t), kInContact) << "call " << call;
  };
  cycle();  // call 1: a test
  EXPECT_EQ(ig(kGeometryCheckCounter), 0);
  expect_upper(kInContact, 1);
  move(9, 16, {0.0, 0.0, 1.0});
  cycle();
  for (int call = 3; call <= 101; ++call) {
    hold();
    cycle();
    expect_upper(kInContact, call);
  }
  EXPECT_EQ(ig(kGeometryCheckCounter), 100);
  hold();
  cycle();  // call 102: a test
  EXPECT_EQ(ig(kGeometryCheckCounter), 0);
  EXPECT_TRUE(searched());
  expect_upper(kOutsideGeometry, 102);
  move(9, 16, {0.0, 0.0, -1.0});
  cycle();
  for (int call = 104; call <= 202; ++call) {
    hold();
    cycle();
    EXPECT_FALSE(searched()) << call;
    expect_upper(kOutsideGeometry, call);
  }
  hold();
  cycle();  // call 203: a test
  EXPECT_TRUE(searched());
  EXPECT_EQ(ig(kContactRebuild), 0);
  expect_upper(kInContact, 203);
}

struct TimeStepCase {
  const char* name;
  std::string commands;
  double stiffness;  // largest penalty stiffness; 0: the automatic one of the parts
};

class ContactTimeStep : public Activation, public ::testing::WithParamInterface<TimeStepCase> {};

// At the start time the contact time step is 2 sqrt(m / (A k)) over the
// active triangles (A = 0.005 m^2) with the largest stiffness of the
// commands, m a tenth of the cube's mass; a command without a stiffness
// takes the automatic stiffness of the triangle's part, which acts at the
// first touch as well, on the triangle's share of its corners' nodal masses
// (an eighth of the cube's mass each, shared by three to six triangles: m
// between a sixteenth and an eighth of the cube's mass). Later cycles leave
// it.
TEST_P(ContactTimeStep, AtTheStartTimeFromMassAreaAndStiffness) {
  const TimeStepCase& c = GetParam();
  build_model(two_blocks(c.commands));
  cycle();
  double stiffness = c.stiffness;
  if (stiffness == 0.0) {
    for (float k : db_view(slot::ip_csup_pstiff)) stiffness = std::max(stiffness, double{k});
    ASSERT_GT(stiffness, 0.0);
  }
  const double step = contact_rdat(1, csup_rdat::kContactTimeStep);
  const auto at = [&](double mass) { return 2.0 * std::sqrt(mass / (0.005 * stiffness)); };
  if (c.stiffness == 0.0) {
    const double cube = 10.0 * static_cast<double>(kCubeTriangleMass);
    EXPECT_GE(step, at(cube / 16.0) * (1.0 - 1e-12));
    EXPECT_LE(step, at(cube / 8.0) * (1.0 + 1e-12));
  } else {
    const double expected = at(static_cast<double>(kCubeTriangleMass));
    EXPECT_NEAR(step, expected, 1e-12 * expected);
  }
  contact_rdat(1, csup_rdat::kContactTimeStep) = 7.0;
  hold();
  cycle();
  EXPECT_EQ(contact_rdat(1, csup_rdat::kContactTimeStep), 7.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContactTimeStep,
    ::testing::Values(
        TimeStepCase{"penalty", kContact, 1.0e9},
        TimeStepCase{"largest_of_two", kContact + "*CONTACT\n2\n6, 2, 6, 1, 0.0, 4.0e9\n", 4.0e9},
        TimeStepCase{"stiffness_function",
                     "*FUNCTION\n9\n2.0e9\n*CONTACT\n1\n6, 1, 6, 2, 0.0, fcn(9)\n", 2.0e9},
        TimeStepCase{"automatic", "*CONTACT\n1\n6, 1, 6, 2, 0.0, 0.0\n", 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
