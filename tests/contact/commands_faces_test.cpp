// Faces selected by the contact commands: on-the-fly geometries, accuracy
// levels, collapsed faces, interior faces, friction heat, the hexahedral
// exclusions and the contact node list.
#include <algorithm>
#include <string>
#include <vector>

#include "commands_fixture.h"

namespace {

constexpr int32_t kSelected = 1;

// Two steel cubes of 0.1 m, the upper one (part 2) on the lower one (part 1),
// two boxes around everything (geometries 3 and 5) and part set 9 of both.
ContactDeck two_blocks() {
  ContactDeck d;
  d.part(1, 1).part(2, 1);
  d.hexahedron(1, {0.0, 0.0, 0.0}, {0.1, 0.1, 0.1});
  d.hexahedron(2, {0.0, 0.0, 0.1}, {0.1, 0.1, 0.1});
  d.add(
      "*GEOMETRY_BOX\n3, 0\n-1.0, -1.0, -1.0, 1.0, 1.0, 1.0\n"
      "*GEOMETRY_BOX\n5, 0\n-1.0, -1.0, -1.0, 1.0, 1.0, 1.0\n"
      "*SET_PART\n9\n1, 2\n");
  return d;
}

// A CONTACT of the two parts with the on-the-fly geometry, accuracy level,
// sharp-edge accuracy and friction work to heat.
std::string contact_command(int32_t id, int32_t side1, int32_t side2, int32_t geometry,
                            int32_t accuracy = 0, int32_t sharp_edge = 0, double heat = 0.0) {
  return "*CONTACT\n" + std::to_string(id) + ", " + std::to_string(accuracy) + ", " +
         std::to_string(sharp_edge) + "\n6, " + std::to_string(side1) + ", 6, " +
         std::to_string(side2) + ", 0.0, 1.0e9\n0, 0.0, 0, " + std::to_string(geometry) +
         "\n0, 0, 0, 0.0, 0, 0, 0.0, " + std::to_string(heat) + "\n";
}

// ---- On-the-fly geometry --------------------------------------------------------------------

struct GeometryCase {
  int32_t first, second, expected;
};

class OnTheFlyGeometry : public ContactCommandsTest,
                         public ::testing::WithParamInterface<GeometryCase> {};

// The first command that selects a face gives it its geometry; a later one
// with another geometry leaves the face without one. Every triangle carries
// its face's geometry.
TEST_P(OnTheFlyGeometry, FacesSelectedTwiceKeepOnlyAnAgreedGeometry) {
  const GeometryCase& c = GetParam();
  ContactDeck d = two_blocks();
  d.add(contact_command(1, 1, 2, c.first)).add(contact_command(2, 1, 2, c.second));
  build(d.str());
  const int32_t triangles = ig(kContactTriangleCount);
  ASSERT_EQ(triangles, 24);
  for (int32_t t = 1; t <= triangles; ++t) EXPECT_EQ(db_at(slot::ip_csup_idgeo, t), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Commands, OnTheFlyGeometry,
                         ::testing::Values(GeometryCase{3, 5, 0}, GeometryCase{3, 3, 3},
                                           GeometryCase{0, 5, 0}, GeometryCase{5, 0, 0}),
                         [](const auto& info) {
                           return "geometries_" + std::to_string(info.param.first) + "_and_" +
                                  std::to_string(info.param.second);
                         });

// ---- Accuracy -------------------------------------------------------------------------------

struct AccuracyCase {
  const char* name;
  const char* commands;
  int32_t level, sharp_edge;  // expected on the faces of the upper cube
};

class Accuracy : public ContactCommandsTest, public ::testing::WithParamInterface<AccuracyCase> {};

// Every command that selects a face raises its accuracy level and sharp-edge
// accuracy to its own; none lowers them. Level 0 reads as 2.
TEST_P(Accuracy, CommandsRaiseButNeverLowerTheFaceLevels) {
  ContactDeck d = two_blocks();
  d.add(GetParam().commands);
  prepare(d.str());
  const std::vector<int32_t> accuracy = accuracy_after_pass_1();
  for (int32_t f : faces_with_bit(kSelected)) {
    EXPECT_EQ(accuracy[2 * (f - 1)], GetParam().level) << f;
    EXPECT_EQ(accuracy[2 * (f - 1) + 1], GetParam().sharp_edge) << f;
  }
  EXPECT_EQ(faces_with_bit(kSelected).size(), 12u);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Accuracy,
    ::testing::Values(
        AccuracyCase{"level_zero_reads_two", "*CONTACT\n1\n6, 1, 6, 2, 0.0, 1.0e9\n", 2, 0},
        AccuracyCase{"lower_contact_after_higher",
                     "*CONTACT\n1, 5, 1\n6, 1, 6, 2, 0.0, 1.0e9\n"
                     "*CONTACT\n2, 3, 0\n6, 1, 6, 2, 0.0, 1.0e9\n",
                     5, 1},
        AccuracyCase{"accuracy_command_raises",
                     "*CONTACT\n1, 3\n6, 1, 6, 2, 0.0, 1.0e9\n*CONTACT_ACCURACY\n1, 7, 9, 6, 1\n",
                     6, 1},
        AccuracyCase{"accuracy_command_does_not_lower",
                     "*CONTACT\n1, 4, 1\n6, 1, 6, 2, 0.0, 1.0e9\n*CONTACT_ACCURACY\n1, 7, 9, 3\n",
                     4, 1},
        AccuracyCase{"accuracy_command_level_zero_reads_two",
                     "*CONTACT\n1, 1\n6, 1, 6, 2, 0.0, 1.0e9\n*CONTACT_ACCURACY\n1, 7, 9\n", 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Collapsed faces ------------------------------------------------------------------------

// A tetrahedron flattened after the build so that one face has three
// collinear corners: that face alone is not selected.
TEST_F(ContactCommandsTest, FaceWithCollinearCornersIsNotSelected) {
  ContactDeck d;
  d.part(1, 1).tetrahedron(1,
                           {{{0.0, 0.0, 0.0}, {0.1, 0.0, 0.0}, {0.0, 0.1, 0.0}, {0.0, 0.0, 0.1}}});
  d.add("*CONTACT\n1\n6, 1, 6, 1, 0.0, 1.0e9\n");
  prepare(d.str());
  // Node 3 onto the line from node 1 to node 2.
  db_at(slot::ip_node_coord, 7) = 0.05;
  db_at(slot::ip_node_coord, 8) = 0.0;
  contact();
  const int32_t collinear = face_with({1, 2, 3});
  ASSERT_GT(collinear, 0);
  const std::vector<int32_t> selected = faces_with_bit(kSelected);
  EXPECT_EQ(selected.size(), 3u);
  EXPECT_EQ(std::count(selected.begin(), selected.end(), collinear), 0);
  EXPECT_EQ(ig(kContactTriangleCount), 3);
}

// ---- Interior faces -------------------------------------------------------------------------

struct InteriorCase {
  const char* name;
  int32_t internal_flag;
  double erosion_time_step;  // of the part
  bool interior_selected;
};

class InteriorFaces : public ContactCommandsTest,
                      public ::testing::WithParamInterface<InteriorCase> {};

// The face between two elements of a part that can fail inside is selected
// unless the internal-contact flag is exactly 1.
TEST_P(InteriorFaces, OnlyFlagOneKeepsInteriorFacesOfAFailingPartOut) {
  const InteriorCase& c = GetParam();
  ContactDeck d;
  d.part(1, 1).row(1, 2, {0.0, 0.0, 0.0}, 0.1);
  d.add("*CONTACT\n1\n6, 1, 6, 1, 0.0, 1.0e9\n0, 0.0, 0, 0\n0, 0, 0, 0.0, 0, " +
        std::to_string(c.internal_flag) + "\n");
  prepare(d.str());
  db_at(slot::ip_part_rdata, 6) = c.erosion_time_step;
  contact();
  const int32_t interior = face_with({5, 6, 7, 8});
  ASSERT_GT(interior, 0);
  ASSERT_EQ(db_at(slot::ip_face_ext, interior), 0);
  EXPECT_EQ((db_at(slot::ip_face_contact, interior) & kSelected) != 0, c.interior_selected);
  EXPECT_EQ(faces_with_bit(kSelected).size(), c.interior_selected ? 11u : 10u);
}

INSTANTIATE_TEST_SUITE_P(Parts, InteriorFaces,
                         ::testing::Values(InteriorCase{"eroding_part", 0, 1e-9, true},
                                           InteriorCase{"eroding_part_flag_one", 1, 1e-9, false},
                                           InteriorCase{"eroding_part_flag_two", 2, 1e-9, true},
                                           InteriorCase{"part_that_cannot_fail", 0, 0.0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Friction heat ----------------------------------------------------------------------------

struct HeatCase {
  double first, second;  // friction work to heat of the commands on parts 1 and 2
  int32_t zeroed;        // faces whose face heat becomes 0
};

class FrictionHeat : public ContactCommandsTest, public ::testing::WithParamInterface<HeatCase> {};

// Friction work to heat on a command zeroes the face heat of every face
// selected so far in the pass, those of earlier commands too; the other
// faces keep their start value.
TEST_P(FrictionHeat, ZeroesTheFacesSelectedSoFar) {
  const HeatCase& c = GetParam();
  ContactDeck d = two_blocks();
  d.add(contact_command(1, 1, 1, 0, 0, 0, c.first))
      .add(contact_command(2, 2, 2, 0, 0, 0, c.second));
  build(d.str());
  int32_t zeroed = 0, untouched = 0;
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
    zeroed += db_at(slot::ip_face_dq, f) == 0.0;
    untouched += db_at(slot::ip_face_dq, f) == -1e20;
  }
  EXPECT_EQ(zeroed, c.zeroed);
  EXPECT_EQ(untouched, ig(kFaceCount) - c.zeroed);
  EXPECT_EQ(ig(kFrictionHeatFlag), c.zeroed > 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, FrictionHeat,
                         ::testing::Values(HeatCase{0.0, 0.5, 12}, HeatCase{0.5, 0.0, 6},
                                           HeatCase{0.0, 0.0, 0}),
                         [](const auto& info) {
                           return std::string(info.param.first > 0.0 ? "first" : "no_first") +
                                  (info.param.second > 0.0 ? "_second" : "_no_second");
                         });

// ---- Exclusions and contact nodes ------------------------------------------------------------

// Opposite faces of a hexahedron exclude each other when both are exterior:
// in a row of two only the faces across the row.
TEST_F(ContactCommandsTest, OppositeExteriorFacesOfAHexahedronExcludeEachOther) {
  ContactDeck d;
  d.part(1, 1).row(1, 2, {0.0, 0.0, 0.0}, 0.1);
  d.add("*CONTACT\n1\n6, 1, 6, 1, 0.0, 1.0e9\n");
  build(d.str());
  // Row nodes: station i has nodes 4i + 1 (y 0, z 0), + 2 (y 1, z 0),
  // + 3 (y 1, z 1), + 4 (y 0, z 1).
  const struct {
    std::set<int32_t> face, opposite;
  } pairs[] = {{{1, 4, 5, 8}, {2, 3, 6, 7}},      // y = 0 and y = 0.1 of element 1
               {{1, 2, 5, 6}, {3, 4, 7, 8}},      // z = 0 and z = 0.1 of element 1
               {{5, 8, 9, 12}, {6, 7, 10, 11}},   // y of element 2
               {{5, 6, 9, 10}, {7, 8, 11, 12}}};  // z of element 2
  for (const auto& p : pairs) {
    const int32_t a = face_with(p.face), b = face_with(p.opposite);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(db_at(slot::ip_csup_exclude, a), b);
    EXPECT_EQ(db_at(slot::ip_csup_exclude, b), a);
  }
  for (const std::set<int32_t>& end : {std::set<int32_t>{1, 2, 3, 4}, {9, 10, 11, 12}})
    EXPECT_EQ(db_at(slot::ip_csup_exclude, face_with(end)), 0);
}

// The contact nodes are the nodes of the kept triangles, in ascending order.
TEST_F(ContactCommandsTest, ContactNodesAreTheTriangleNodesInAscendingOrder) {
  ContactDeck d = two_blocks();
  d.add(contact_command(1, 2, 2, 0));
  build(d.str());
  ASSERT_EQ(ig(kContactNodeCount), 8);
  for (int32_t k = 1; k <= 8; ++k) EXPECT_EQ(node_i2u_(db_at(slot::ip_csup_node, k)), 8 + k);
}

}  // namespace
