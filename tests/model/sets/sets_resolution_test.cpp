// Entity resolution on a mesh of two hexahedra (one failed), a tetrahedron
// and a shell: node, face, part and element selections, quiet mode and the
// messages of a caller keyword; face bucket sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "sets_test_support.h"

namespace {

// Parts 7 (hexahedra 11, 12; material 100), 9 (tetrahedron 20 and shell 30;
// material 200) and 11 (no material, no element). Hexahedron 12 has failed.
class SetsResolution : public SetsMesh {
 protected:
  void SetUp() override {
    SetsMesh::SetUp();
    // material() returns the value that part() takes as its material; the 0 given for part 11
    // below means none.
    const int32_t m1 = material(100, 1, 7850.0), m2 = material(200, 1, 2700.0);
    part(7, m1);
    part(9, m2);
    part(11, 0);
    const double c[12][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1},
                             {1, 1, 1}, {0, 1, 1}, {2, 0, 0}, {2, 1, 0}, {2, 0, 1}, {2, 1, 1}};
    for (int k = 0; k < 12; ++k) node(101 + k, c[k][0], c[k][1], c[k][2]);
    node(113, 0, 0, 2);
    // Elements name their part and nodes by position in order of creation, not by ID: part 1 is ID
    // 7, and nodes 1 to 8 are IDs 101 to 108.
    element(kHexl, 11, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    // Shares nodes 102, 103, 106 and 107 with hexahedron 11; nodes 109 to 112 belong to this
    // element alone, so they show whether a selection counts failed elements.
    element(kHexl, 12, 1, {2, 9, 10, 3, 6, 11, 12, 7});
    // Three of its nodes, 105, 106 and 108, are corners of hexahedron 11 as well; only 113 is its
    // own.
    element(kTetl, 20, 2, {5, 6, 8, 13});
    node(114, 5, 5, 5);
    node(115, 6, 5, 5);
    node(116, 6, 6, 5);
    // The 0 in fourth place makes the shell a triangle. Its nodes lie at x of 5 and more, outside
    // both geometries.
    element(kShell, 30, 2, {14, 15, 16, 0});
    build();
    write_face_sizes();
    // The 2 is the position among the hexahedra, which is element 12.
    set_element_failure_(2, kHexl, 1);
    // Geometry 1: x <= 1.5 (everything but the far hexahedron's end nodes);
    // geometry 2: 0.5 <= x <= 2.5.
    geometry(1, kGeoBox, {{6, -1}, {7, -1}, {8, -1}, {9, 1.5}, {10, 3}, {11, 3}});
    geometry(2, kGeoBox, {{6, 0.5}, {7, -1}, {8, -1}, {9, 2.5}, {10, 3}, {11, 3}});
  }

  // Type and ID are taken by value, so what the resolution writes back into them is lost here.
  // Tests that check those values call mark_nodes_in_entity_ themselves.
  std::vector<int32_t> nodes_of(int32_t type, int32_t id, int32_t caller = 0) {
    std::vector<int32_t> mask = node_mask();
    mark_nodes_in_entity_(mask, type, id, caller);
    return marked_ids(mask);
  }
};

struct NodeCase {
  const char* name;
  int32_t type, id;
  std::vector<int32_t> expected;
};

class SetsNodeResolution : public SetsResolution, public ::testing::WithParamInterface<NodeCase> {};

TEST_P(SetsNodeResolution, MarksTheEntityNodes) {
  const NodeCase& c = GetParam();
  // The 0 among the members is skipped, so the set holds nodes 101 and 113.
  set_command(kKeywordSetNode, {50, 101, 0, 113});
  set_command(kKeywordSetNode, {50, 102});  // a later record with the same ID is not used
  // Members start at the third value and are applied in order; a negative ID takes the nodes of
  // that geometry away. Geometry 1 without geometry 2 leaves the nodes at x = 0.
  set_command(kKeywordSetGeometry, {60, 0, 1, -2});
  // The same members in the other order: taking geometry 2 from an empty selection does nothing,
  // and geometry 1 is then added whole, so nodes 102, 103, 106 and 107 stay.
  set_command(kKeywordSetGeometry, {61, 0, -2, 1});
  set_command(kKeywordSetGeometry, {62, 0, 1, 0, -2});
  int32_t total = 0;
  set_command(kKeywordSetElement, {70, 20, 30});
  // Element sets are resolved from tables, not from the keyword records. Pass 1 counts the entries
  // and pass 2 fills the tables, so both must run before set 70 is used.
  init_element_set_(total, 1);
  init_element_set_(total, 2);
  EXPECT_EQ(nodes_of(c.type, c.id), c.expected) << c.name;
}

// Material 100 and part 7 cover the same two hexahedra, but the material keeps nodes 109 to 112 of
// the failed one and the part drops them.
const NodeCase kNodeCases[] = {
    {"node", kEntityNode, 113, {113}},
    {"node_set_first_record", kEntityNodeSet, 50, {101, 113}},
    {"material_includes_failed",
     kEntityMaterial,
     100,
     {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112}},
    {"material_with_shell", kEntityMaterial, 200, {105, 106, 108, 113, 114, 115, 116}},
    {"element_set", kEntityElementSet, 70, {105, 106, 108, 113, 114, 115, 116}},
    {"part_skips_failed", kEntityPart, 7, {101, 102, 103, 104, 105, 106, 107, 108}},
    {"part_without_elements", kEntityPart, 11, {}},
    {"geometry_set_minus", kEntityGeometrySet, 60, {101, 104, 105, 108, 113}},
    {"geometry_set_minus_first",
     kEntityGeometrySet,
     61,
     {101, 102, 103, 104, 105, 106, 107, 108, 113}},
    {"geometry_set_zero_member", kEntityGeometrySet, 62, {101, 104, 105, 108, 113}},
    {"geometry", kEntityGeometry, 2, {102, 103, 106, 107, 109, 110, 111, 112}},
    {"all",
     kEntityAll,
     0,
     {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116}},
};

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Entities, SetsNodeResolution, ::testing::ValuesIn(kNodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetsResolution, QuietModeReportsMissingEntitiesByMinusOne) {
  set_command(kKeywordSetNode, {50, 101});
  // Two outcomes are told apart: a missing ID of a type that can give nodes comes back as -1,
  // while a type that cannot gives type -1 and leaves the ID alone. Element 11 exists and is still
  // refused for its type.
  struct Quiet {
    int32_t type, id, type_after, id_after;
  };
  for (const Quiet q : {Quiet{kEntityNode, 999, 0, -1}, Quiet{kEntityNodeSet, 51, 1, -1},
                        Quiet{kEntityPart, 55, 6, -1}, Quiet{kEntityPartSet, 55, 7, -1},
                        Quiet{kEntityGeometrySet, 55, 8, -1}, Quiet{kEntityGeometry, 55, 9, -1},
                        Quiet{kEntityFaceSet, 1, -1, 1}, Quiet{kEntityElement, 11, -1, 11}}) {
    std::vector<int32_t> mask = node_mask();
    // The call writes its outcome into both variables, so it gets copies and the case itself stays
    // intact for the checks.
    int32_t type = q.type, id = q.id;
    mark_nodes_in_entity_(mask, type, id, 0);
    EXPECT_EQ(type, q.type_after) << q.type;
    EXPECT_EQ(id, q.id_after) << q.type;
    EXPECT_TRUE(marked_ids(mask).empty()) << q.type;
  }
}

TEST_F(SetsResolution, CallerKeywordTurnsMissingEntitiesIntoMessages) {
  std::vector<int32_t> mask = node_mask();
  int32_t type = kEntityFaceSet, id = 1;
  EXPECT_STOP_SAYING(mark_nodes_in_entity_(mask, type, id, kKeywordBcMotion),
                     "Invalid entity type");
  // Both variables are set anew before each call because the resolution may overwrite them.
  type = kEntityPart, id = 55;
  EXPECT_STOP_SAYING(mark_nodes_in_entity_(mask, type, id, kKeywordBcMotion), "Invalid part ID");
  type = kEntityPartSet, id = 55;
  EXPECT_STOP_SAYING(mark_nodes_in_entity_(mask, type, id, kKeywordBcMotion),
                     "Part set does not exist");
  type = kEntityNode, id = 999;
  EXPECT_STOP_SAYING(mark_nodes_in_entity_(mask, type, id, kKeywordBcMotion), "Invalid node ID");
}

// These calls pass caller 0 and still stop: quiet mode covers a set that is not found, not a
// faulty record. A record with an ID alone is empty, but one holding only zeros is accepted and
// marks nothing.
TEST_F(SetsResolution, NodeSetRecordChecks) {
  set_command(kKeywordSetNode, {50});
  set_command(kKeywordSetNode, {51, 101, 999});
  set_command(kKeywordSetNode, {52, 0, 0});
  std::vector<int32_t> mask = node_mask();
  int32_t id = 50;
  EXPECT_STOP_SAYING(mark_set_(id, kKeywordSetNode, mask, 0), "Empty set");
  id = 51;
  EXPECT_STOP_SAYING(mark_set_(id, kKeywordSetNode, mask, 0), "Invalid node ID");
  id = 52;
  mark_set_(id, kKeywordSetNode, mask, 0);
  EXPECT_EQ(id, 52);
  EXPECT_TRUE(marked_ids(mask).empty());
}

TEST_F(SetsResolution, FindSetGivesPositionsAndRecordNumber) {
  set_command(kKeywordSetElement, {70, 11});
  set_command(kKeywordSetElement, {71, 12, 20});
  // reserved starts at 5 so that the 0 expected afterwards must have been written by the call.
  int32_t id = 71, first = 0, last = 0, record = 0, reserved = 5;
  find_set_(id, kKeywordSetElement, first, last, record, reserved, 0);
  // The positions enclose the members without the set ID and include both ends: 5 to 6 are the two
  // elements 12 and 20.
  EXPECT_EQ(first, 5);
  EXPECT_EQ(last, 6);
  EXPECT_EQ(record, 8);
  EXPECT_EQ(reserved, 0);
  // A set that is not found is reported through the ID argument, which becomes -1.
  id = 72;
  find_set_(id, kKeywordSetElement, first, last, record, reserved, 0);
  EXPECT_EQ(id, -1);
}

TEST_F(SetsResolution, FacesOfPartsNodeSetsFaceSetsAndGeometries) {
  // Face numbering: hexahedron 11 faces 1-6, hexahedron 12 five more (its
  // face to 11 is shared), then the tetrahedron and the shell.
  const int32_t shared = face_of(kHexl, 1, 2);
  // Face numbers start at 1 and the mask at 0, hence the - 1 in each access below.
  std::vector<int32_t> mask = face_mask();
  int32_t id = 7;
  mark_faces_in_entity_(mask, kEntityPart, id, 0);
  for (int32_t local = 1; local <= 6; ++local) EXPECT_EQ(mask[face_of(kHexl, 1, local) - 1], 1);
  // The tetrahedron's face on the cube's top has its three corners there too.
  EXPECT_EQ(mask[face_of(kTetl, 1, 1) - 1], 1);
  // Six faces of hexahedron 11 and one of the tetrahedron. The other five faces of hexahedron 12
  // each have corners among nodes 109 to 112, which part 7 does not select because that element
  // has failed.
  EXPECT_EQ(std::count(mask.begin(), mask.end(), 1), 7);
  EXPECT_EQ(mask[shared - 1], 1);
  // A node set with the corners of one quadrilateral and of a triangle.
  set_command(kKeywordSetNode, {50, 114, 115, 116, 102, 103, 106, 107});
  mask = face_mask();
  id = 50;
  mark_faces_in_entity_(mask, kEntityNodeSet, id, 0);
  // A face is selected when all its corners are in the set: 102, 103, 106 and 107 give the shared
  // face, 114 to 116 the shell.
  EXPECT_EQ(mask[shared - 1], 1);
  EXPECT_EQ(mask[face_of(kShell, 1, 1) - 1], 1);
  EXPECT_EQ(std::count(mask.begin(), mask.end(), 1), 2);
  // A face set given in another corner order.
  set_command(kKeywordSetFace, {80, 107, 106, 102, 103});
  mask = face_mask();
  id = 80;
  mark_faces_in_entity_(mask, kEntityFaceSet, id, 0);
  EXPECT_EQ(mask[shared - 1], 1);
  EXPECT_EQ(std::count(mask.begin(), mask.end(), 1), 1);
  // Face centres inside geometry 2 (x from 0.5): the faces of hexahedron 12
  // and the shared face, not the shell's (at x 5..6, y 5..6, outside y <= 3).
  mask = face_mask();
  id = 2;
  mark_faces_in_entity_(mask, kEntityGeometry, id, 0);
  EXPECT_EQ(mask[shared - 1], 1);
  // The failed hexahedron keeps its faces here, since the centre alone decides. No total is
  // checked: four faces of hexahedron 11 have their centres at x = 0.5, right on the bound.
  for (int32_t local = 1; local <= 6; ++local) EXPECT_EQ(mask[face_of(kHexl, 2, local) - 1], 1);
  // Geometry set (1, -2): faces with centres in 1 but not in 2.
  set_command(kKeywordSetGeometry, {60, 0, 1, -2});
  std::vector<int32_t> minus = face_mask();
  id = 60;
  mark_faces_in_entity_(minus, kEntityGeometrySet, id, 0);
  // The shared face has its centre at x = 1, inside both geometries, so the negative member
  // removes it again.
  EXPECT_EQ(minus[shared - 1], 0);
  EXPECT_EQ(minus[face_of(kHexl, 1, 1) - 1], 1);  // x = 0 face
  id = 99;
  mark_faces_in_entity_(minus, kEntityGeometrySet, id, 0);
  EXPECT_EQ(id, -1);
}

TEST_F(SetsResolution, ElementMembershipAndPartLists) {
  // The starting value 9 shows that both entries are written: 1 for hexahedron 11 and 0 for the
  // failed hexahedron 12.
  std::vector<int32_t> flags(2, 9);
  mark_elements_in_set_(kEntityPart, 7, kHexl, flags, 0);
  EXPECT_EQ(flags, (std::vector<int32_t>{1, 0}));
  std::vector<int32_t> shells(1, 0);
  mark_elements_in_set_(kEntityPart, 9, kShell, shells, 0);
  EXPECT_EQ(shells[0], 1);
  // 200 is not an element class of this mesh; the call must return without touching the flags, so
  // the 7 stays.
  std::vector<int32_t> untouched(1, 7);
  mark_elements_in_set_(kEntityPart, 9, 200, untouched, 0);
  EXPECT_EQ(untouched[0], 7);
  // Part set -100: every part with a material.
  std::vector<int32_t> list;
  int32_t count = 0, set_id = kPartSetAllWithMaterial;
  mark_parts_in_set_(list, count, set_id, 0);
  // The list holds part IDs, not positions. Part 11 is left out because its material is 0, yet
  // naming it directly below still returns it.
  EXPECT_EQ(list, (std::vector<int32_t>{7, 9}));
  mark_parts_in_entity_(list, count, kEntityPart, 11, 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(list[0], 11);
}

TEST_F(SetsResolution, ElementSetIdNamingNoElementStopsInsteadOfAnEmptyPair) {
  add_keyword_position_record_(kKeywordSetElement, add_input_file_name_("sets.k"), 10, 0);
  // 25 names no element. The 0 before it is skipped without a message but still counts as a field,
  // so the message gives field 3.
  set_command(kKeywordSetElement, {70, 11, 0, 25});
  int32_t total = 0;
  EXPECT_STOP_SAYING(init_element_set_(total, 1),
                     "SET_ELEMENT at line 11,3 in file sets\\.k(.|\n)*Invalid element ID");
}

TEST_F(SetsResolution, ElementSetsCountDuplicatesAndRejectDoubleIds) {
  // Element 11 is listed twice and counted twice, and the empty set 71 adds nothing, so pass 1
  // gives 3.
  set_command(kKeywordSetElement, {70, 11, 20, 11});
  set_command(kKeywordSetElement, {71});
  int32_t total = 0;
  init_element_set_(total, 1);
  EXPECT_EQ(total, 3);
  init_element_set_(total, 2);
  // Set k owns the entries from ptr[k] up to but not including ptr[k + 1]: set 70 has 1 to 3, and
  // set 71 has none, as both its bounds are 4.
  EXPECT_EQ(db_at(slot::ip_element_set_ptr, 1), 1);
  EXPECT_EQ(db_at(slot::ip_element_set_ptr, 2), 4);
  EXPECT_EQ(db_at(slot::ip_element_set_ptr, 3), 4);
  // Each entry takes two places, so entry k has its element index at 2k - 1 and its class at 2k.
  // The pointers count entries, not places.
  EXPECT_EQ(db_at(slot::ip_element_set_list, 3), 1);  // tetrahedron 20: index 1, class 1
  EXPECT_EQ(db_at(slot::ip_element_set_list, 4), kTetl);
  EXPECT_EQ(db_at(slot::ip_element_set_list, 5), 1);
  EXPECT_EQ(db_at(slot::ip_element_set_list, 6), kHexl);
  // Unlike node sets, where the first record wins, a repeated element set ID stops in the counting
  // pass.
  set_command(kKeywordSetElement, {70, 12});
  EXPECT_STOP_SAYING(init_element_set_(total, 1), "Multiply defined element set ID");
}

// ---- Face bucket sort -------------------------------------------------------------------
class GeoBuckets : public SetsMesh {
 protected:
  struct Result {
    std::array<int32_t, 3> counts{};
    std::array<double, 6> box{};
    std::vector<int32_t> ptr, list;
    int32_t cells() const { return counts[0] * counts[1] * counts[2]; }
    // Cells are numbered from 1, and ptr holds positions in list that also start at 1. With ptr[0]
    // = 1 and ptr[1] = 3, cell 1 is the first two list values.
    std::vector<int32_t> cell(int32_t c) const {
      return {list.begin() + ptr[c - 1] - 1, list.begin() + ptr[c] - 1};
    }
  };
  // Allocates what the bucket sort fills: ptr has room for as many cells as there are faces plus a
  // closing bound, and list for ratio entries per face. A face may stand in several cells, so
  // ratio limits how fine the grid can get.
  Result sort(const std::vector<int32_t>& faces, int32_t ratio) {
    Result r;
    const int32_t n = static_cast<int32_t>(faces.size());
    r.ptr.assign(static_cast<size_t>(n) + 1, 0);
    r.list.assign(static_cast<size_t>(ratio) * n + 1, 0);
    bucket_sort_faces2_(faces, n, ratio, r.ptr, r.list, r.counts, r.box);
    return r;
  }
  // The x-normal faces of a row of four unit cubes, at x = 0, 1, 2, 3, 4.
  std::vector<int32_t> row_faces() {
    part(1, material(1, 1, 1.0));
    hex_block(4, 1, 1, 1.0, {0, 0, 0}, kIdentity, 1, 1, 1);
    build();
    std::vector<int32_t> faces;
    for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
      std::array<double, 3> lo, hi;
      face_xmin_xmax_(f, lo, hi);
      // A face normal to x has no extent in x. The exact comparison works because the cubes have
      // whole-number coordinates.
      if (lo[0] == hi[0]) faces.push_back(f);
    }
    return faces;
  }
};

TEST_F(GeoBuckets, SingleFaceIsOneCell) {
  const std::vector<int32_t> faces = row_faces();
  // Index 2 is the face at x = 2: the first cube brings the faces at x = 0 and 1, and the second
  // adds the next one.
  const Result r = sort({faces[2]}, 40);
  EXPECT_EQ(r.cells(), 1);
  EXPECT_EQ(r.cell(1), std::vector<int32_t>{faces[2]});
}

TEST_F(GeoBuckets, FaceOnACellBoundaryIsListedInBothCells) {
  const std::vector<int32_t> faces = row_faces();
  ASSERT_EQ(faces.size(), 5u);
  const Result r = sort(faces, 40);
  EXPECT_EQ(r.counts, (std::array<int32_t, 3>{4, 1, 1}));
  // The face at x = 2 lies on the boundary of cells 2 and 3.
  const int32_t middle = faces[2];
  const std::vector<int32_t> second = r.cell(2), third = r.cell(3);
  EXPECT_EQ(std::count(second.begin(), second.end(), middle) +
                std::count(third.begin(), third.end(), middle),
            2);
  // Within a cell the faces stand in decreasing input order.
  for (int32_t c = 1; c <= r.cells(); ++c) {
    const std::vector<int32_t> v = r.cell(c);
    for (size_t k = 1; k < v.size(); ++k)
      EXPECT_GT(std::find(faces.begin(), faces.end(), v[k - 1]) - faces.begin(),
                std::find(faces.begin(), faces.end(), v[k]) - faces.begin());
  }
  // A point is located in the cell that lists the face through it.
  const int32_t i =
      std::min(4, static_cast<int32_t>((3.5 - r.box[0]) / (r.box[3] - r.box[0]) * 4) + 1);
  // For a box from x = 0 to 4, 3.5 / 4 * 4 is 3.5, cut to 3, and adding 1 gives cell 4. The
  // std::min keeps a point on the upper bound in the last cell.
  EXPECT_EQ(i, 4);
}

TEST_F(GeoBuckets, LargeFaceCoarsensAndARatioOfOneEndsAtOneCell) {
  std::vector<int32_t> faces = row_faces();
  // A shell spanning the whole row.
  const int32_t a = node(901, 0, 0, 0.5), b = node(902, 4, 0, 0.5), c = node(903, 4, 1, 0.5),
                d = node(904, 0, 1, 0.5);
  element(kShell, 900, 1, {a, b, c, d});
  build();
  // The shell's face has the highest number because shells are numbered after the hexahedra, so
  // the row faces found before the second build keep theirs.
  faces.push_back(ig(kFaceCount));
  const Result r = sort(faces, 2);
  // Four cells along x would need 1 + 2 + 2 + 2 + 1 = 8 entries for the row faces and 4 for the
  // shell. That makes 12, which is not below the limit of 2 * 6, so the grid must be coarser.
  EXPECT_LT(r.ptr[static_cast<size_t>(r.cells())] - 1, 2 * 6);
  // With a ratio of 1 the limit is 6, and even one cell needs 6 entries. Coarsening has to end at
  // one cell anyway and must not go on forever.
  const Result one = sort(faces, 1);
  EXPECT_EQ(one.cells(), 1);
  EXPECT_EQ(one.cell(1).size(), faces.size());
}

TEST_F(GeoBuckets, ZeroExtentAndEmptyListsAreOneCell) {
  // Three nodes at the same point give a face box without extent in any direction, so no cell size
  // can be derived from it.
  const int32_t a = node(1, 1, 1, 1), b = node(2, 1, 1, 1), c = node(3, 1, 1, 1);
  part(1, material(1, 1, 1.0));
  element(kShell, 1, 1, {a, b, c, 0});
  build();
  const Result r = sort({1}, 40);
  EXPECT_EQ(r.cells(), 1);
  EXPECT_EQ(r.cell(1), std::vector<int32_t>{1});
  const Result e = sort({}, 40);
  EXPECT_EQ(e.cells(), 1);
  // Only the first pointer is checked, since for an empty list sort() gives ptr a single entry.
  EXPECT_EQ(e.ptr[0], 1);
}

}  // namespace

namespace {

TEST_F(SetsResolution, NodeSetCompletesEdgeAndFaceInteriorNodes) {
  // An edge 101-102 with an inside node 114, and the shared face with an
  // interior node 115.
  db_expand(slot::ip_edge_1, 7);
  // Fills the six values of edge 1: node positions 1 and 2 are its ends, 14 is the node inside,
  // and zeros fill the rest.
  for (int k = 1; k <= 6; ++k)
    db_at(slot::ip_edge_1, k) = (std::array<int32_t, 6>{1, 2, 14, 0, 0, 0})[k - 1];
  ig(kEdgeCount) = 1;
  const int32_t shared = face_of(kHexl, 1, 2);
  // Pointers to the interior nodes of each face: face f owns the entries from its own value up to
  // the next. Only the step from 1 to 2 after the shared face leaves an entry, so that face alone
  // has one. The loop runs one past the face count to write the closing bound.
  for (int32_t f = 1; f <= ig(kFaceCount) + 1; ++f) db_at(slot::ip_face_4, f) = f <= shared ? 1 : 2;
  db_expand(slot::ip_face_5, 2);
  db_at(slot::ip_face_5, 1) = 15;
  set_command(kKeywordSetNode, {50, 101, 102, 103, 106, 107});
  std::vector<int32_t> mask = node_mask();
  // Both ends of the edge and all four corners of the shared face are in the set, so nodes 114 and
  // 115 are added though the record does not list them.
  mark_nodes_in_set_(kEntityNodeSet, 50, mask, 0);
  EXPECT_EQ(marked_ids(mask), (std::vector<int32_t>{101, 102, 103, 106, 107, 114, 115}));
  // Without completion the plain resolution keeps the listed nodes only.
  mask = node_mask();
  int32_t type = kEntityNodeSet, id = 50;
  mark_nodes_in_entity_(mask, type, id, 0);
  EXPECT_EQ(marked_ids(mask), (std::vector<int32_t>{101, 102, 103, 106, 107}));
}

TEST_F(SetsResolution, NodeSetMessageNamesLineAndField) {
  add_keyword_position_record_(kKeywordSetNode, add_input_file_name_("nodes.k"), 20, 0);
  set_command(kKeywordSetNode, {50, 101, 102, 103, 104, 105, 106, 107, 108, 109, 998});
  std::vector<int32_t> mask = node_mask();
  int32_t id = 50;
  EXPECT_STOP_SAYING(mark_set_(id, kKeywordSetNode, mask, 0),
                     "SET_NODE at line 22,2 in file nodes\\.k(.|\n)*Invalid node ID");
}

}  // namespace
