// The set stores and their checks, part sets before the mesh tables, and the
// echoes of sets and geometries in the info and binary info files.
#include <gtest/gtest.h>

#include <algorithm>

#include "sets_test_support.h"

namespace {

// The values of one part set command: its ID, the ID of a selecting geometry or 0 for none, and
// six zeros. Parts listed by hand are passed separately, as text lines.
std::vector<int32_t> part_set_values(int32_t id, int32_t geometry = 0) {
  return {id, geometry, 0, 0, 0, 0, 0, 0};
}

// Parts 1..5 with a material, part 6 without.
class SetsPartSets : public LoggedSetsMesh {
 protected:
  // Part 6 gets no material on purpose. The tests use it to show that such a part stays out of a
  // set even when it is listed or lies inside the selecting geometry.
  void SetUp() override {
    LoggedSetsMesh::SetUp();
    const int32_t m = material(1, 1, 1.0);
    for (int32_t id = 1; id <= 5; ++id) part(id, m);
    part(6, 0);
  }
  // Reads the built store, so build_part_sets has to run first.
  std::vector<int32_t> parts_of(int32_t set_id) {
    std::vector<int32_t> list;
    int32_t count = 0;
    mark_parts_in_set_(list, count, set_id, 0);
    return list;
  }
  // Pass 1 must come before pass 2. Bad input already stops in pass 1, which is why the tests for
  // stops below call that pass alone.
  int32_t build_part_sets() {
    int32_t total = 0;
    init_part_set_(total, 1);
    init_part_set_(total, 2);
    return total;
  }
};

TEST_F(SetsPartSets, StorePointersOfSetsOfTwoNoneAndThree) {
  build();
  set_command(kKeywordSetPart, part_set_values(10), "first", {"1, 2"});
  set_command(kKeywordSetPart, part_set_values(20), "second");
  set_command(kKeywordSetPart, part_set_values(30), "third", {"3..5", "6"});
  // The total is 2 + 0 + 3: part 6 is listed in the third set but has no material and is not
  // stored.
  EXPECT_EQ(build_part_sets(), 5);
  // Set number n owns the list entries from pointer n up to, but not including, pointer n + 1. The
  // equal pointers 3 and 3 are the empty second set, and the fourth pointer closes the third.
  for (int32_t k = 1; k <= 4; ++k)
    EXPECT_EQ(db_at(slot::ip_part_set_ptr, k), (std::array{1, 3, 3, 6})[k - 1]);
  EXPECT_EQ(parts_of(10), (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(parts_of(20).empty());
  EXPECT_EQ(parts_of(30), (std::vector<int32_t>{3, 4, 5}));
  // The echo: the empty set is listed without parts and raises its attention.
  write_part_set_info_();
  const auto info = info_lines();
  EXPECT_NE(std::find(info.begin(), info.end(), "[ PART SETS ]"), info.end());
  EXPECT_NE(std::find(info.begin(), info.end(), labelled("  TITLE", "second")), info.end());
  // Three sets but two captions, since the empty set has no list to introduce.
  EXPECT_EQ(std::count(info.begin(), info.end(), "  Parts in set:"), 2);
  const auto att = attention_lines();
  EXPECT_NE(std::find(att.begin(), att.end(), "Empty part set with id 20"), att.end());
  EXPECT_EQ(ig(kAttentionFlagBase + 7), 1);
  const auto records = bnfo_records();
  ASSERT_EQ(records.size(), 3u);  // 2004 also for the empty set
  EXPECT_EQ(records[1], (std::vector<int32_t>{kBnfoPartSet, 20}));
  EXPECT_EQ(records[2], (std::vector<int32_t>{kBnfoPartSet, 30, 3, 4, 5}));
}

TEST_F(SetsPartSets, ExclusionWinsInEitherOrder) {
  build();
  // A negative number takes a part out of the set. Sets 10 and 11 differ in whether the exclusion
  // comes after or before the listing, and part 5 is missing from both.
  set_command(kKeywordSetPart, part_set_values(10), "", {"5, 4", "-5"});
  set_command(kKeywordSetPart, part_set_values(11), "", {"-5", "5, 3"});
  set_command(kKeywordSetPart, part_set_values(12), "", {"6, 2, 99"});
  build_part_sets();
  EXPECT_EQ(parts_of(10), (std::vector<int32_t>{4}));
  EXPECT_EQ(parts_of(11), (std::vector<int32_t>{3}));
  EXPECT_EQ(parts_of(12), (std::vector<int32_t>{2}));  // no material, beyond the largest ID
}

TEST_F(SetsPartSets, DuplicateIdStops) {
  build();
  set_command(kKeywordSetPart, part_set_values(10), "", {"1"});
  set_command(kKeywordSetPart, part_set_values(10), "", {"2"});
  int32_t total = 0;
  EXPECT_STOP_SAYING(init_part_set_(total, 1), "Multiply defined part set ID");
}

TEST_F(SetsPartSets, MissingGeometryStops) {
  // Part 1: a cube inside; part 2: a quadratic prism inside (no corner is
  // tested); part 6 (no material): a cube inside; part 3: a cube outside.
  hex_block(1, 1, 1, 1.0, {0, 0, 0}, kIdentity, 1, 1, 1);
  hex_block(1, 1, 1, 1.0, {0, 0, 0.5}, kIdentity, 6, 101, 2);
  hex_block(1, 1, 1, 1.0, {5, 5, 5}, kIdentity, 3, 201, 3);
  std::vector<int32_t> prism;
  // The 18 nodes run from x = 0.1 to 0.27, all well inside the box, so a test of this element's
  // corners would select part 2.
  for (int32_t k = 0; k < 18; ++k) prism.push_back(node(301 + k, 0.1 + 0.01 * k, 0.2, 0.3));
  element(kPriq, 4, 2, prism);
  build();
  geometry(1, kGeoBox, {{6, -1}, {7, -1}, {8, -1}, {9, 2}, {10, 2}, {11, 2}});
  set_command(kKeywordSetPart, part_set_values(10, 1), "by box");
  // Set 10 is valid, so the stop can only come from this set, whose geometry 77 does not exist.
  set_command(kKeywordSetPart, part_set_values(11, 77), "missing");
  int32_t total = 0;
  EXPECT_STOP_SAYING(init_part_set_(total, 1), "Invalid geometry ID");
}

TEST_F(SetsPartSets, GeometrySelection) {
  hex_block(1, 1, 1, 1.0, {0, 0, 0}, kIdentity, 1, 1, 1);
  hex_block(1, 1, 1, 1.0, {0, 0, 0.5}, kIdentity, 6, 101, 2);
  hex_block(1, 1, 1, 1.0, {5, 5, 5}, kIdentity, 3, 201, 3);
  std::vector<int32_t> prism;
  for (int32_t k = 0; k < 18; ++k) prism.push_back(node(301 + k, 0.1 + 0.01 * k, 0.2, 0.3));
  element(kPriq, 4, 2, prism);
  build();
  geometry(1, kGeoBox, {{6, -1}, {7, -1}, {8, -1}, {9, 2}, {10, 2}, {11, 2}});
  // The set lists no parts by hand, so its content comes from the box alone.
  set_command(kKeywordSetPart, part_set_values(10, 1), "by box");
  build_part_sets();
  EXPECT_EQ(parts_of(10), (std::vector<int32_t>{1}));
}

// Before the node tables: the NODE and element commands give the corners,
// and the plane's default tolerance comes from the NODE coordinates.
class SetsPartSetsBeforeMesh : public SetsPartSets {
 protected:
  void SetUp() override {
    SetsPartSets::SetUp();
    build();  // parts only; no node table
    // Index 0 holds the number of integers per command and index 1 the number of reals. They must
    // match what the two helpers below append: one integer and five reals for a node, and ten
    // integers for an element, namely its ID, its part and eight nodes.
    keyword_record_length(0, kKeywordNode) = 1;
    keyword_record_length(1, kKeywordNode) = 5;
    keyword_record_length(0, kKeywordElementLhex) = 10;
    auto node_command = [&](int32_t id, double x) {
      db_append(db_sub(slot::ip_ikey, kKeywordNode), std::vector<int32_t>{id});
      db_append(db_sub(slot::ip_rkey, kKeywordNode), std::vector<double>{x, 0, 0, 0, 0});
      ++keyword_command_count(kKeywordNode);
    };
    // The nodes lie on a line along x, which is enough here because the geometries under test tell
    // the two elements apart by x alone.
    for (int32_t k = 0; k < 8; ++k) node_command(11 + k, 0.0 + 0.1 * k);  // x 0 .. 0.7
    for (int32_t k = 0; k < 8; ++k) node_command(21 + k, 4.0 + 0.1 * k);  // x 4 .. 4.7
    auto hex = [&](int32_t id, int32_t pid, int32_t first) {
      std::vector<int32_t> r{id, pid};
      for (int32_t k = 0; k < 8; ++k) r.push_back(first + k);
      db_append(db_sub(slot::ip_ikey, kKeywordElementLhex), r);
      ++keyword_command_count(kKeywordElementLhex);
    };
    hex(1, 2, 11);
    hex(2, 4, 21);
  }
};

TEST_F(SetsPartSetsBeforeMesh, BoxAndPlaneUseTheNodeCommands) {
  // Makes sure the node table is empty, so that the selection has to take its coordinates from the
  // commands.
  ASSERT_EQ(ig(kNodeCount), 0);
  geometry(1, kGeoBox, {{6, 3}, {7, -1}, {8, -1}, {9, 5}, {10, 1}, {11, 1}});
  // Plane x <= 4 + tolerance: the default tolerance 1e-6 x 4.7 keeps x = 4
  // inside.
  geometry(2, kGeoPlane, {{6, 4}, {9, 1}});
  // The tolerance is about 4.7e-6, so this plane reaches only to 3.9999947 and part 4 at x = 4
  // stays out. With the plane at 4, a single corner of part 4 lies within reach, and that is
  // enough to select the part.
  geometry(3, kGeoPlane, {{6, 3.99999}, {9, 1}});
  set_command(kKeywordSetPart, part_set_values(10, 1));
  set_command(kKeywordSetPart, part_set_values(11, 2));
  set_command(kKeywordSetPart, part_set_values(12, 3));
  build_part_sets();
  EXPECT_EQ(parts_of(10), (std::vector<int32_t>{4}));
  EXPECT_EQ(parts_of(11), (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(parts_of(12), (std::vector<int32_t>{2}));
}

TEST_F(SetsPartSetsBeforeMesh, GeometriesNeedingTheMeshAreRefused) {
  geometry(1, kGeoPart, {{6, 1}});
  geometry(2, kGeoSeedNode, {{6, 11}});
  // A combination of the sphere 4 and, with a negative sign, the seed node geometry 2. The sphere
  // needs no mesh on its own; geometry 5 is a sphere too, but placed in a coordinate system.
  geometry(3, kGeoCombination, {{6, 4}, {7, -2}});
  geometry(4, kGeoSphere, {{9, 1}});
  geometry(5, kGeoSphere, {{9, 1}}, 7);  // in a coordinate system
  for (int32_t g : {1, 3, 5}) {
    int32_t total = 0;
    EXPECT_STOP_SAYING(
        {
          set_command(kKeywordSetPart, part_set_values(10 + g, g));
          init_part_set_(total, 1);
        },
        "Invalid value")
        << g;
  }
}

// ---- Node, element, geometry and face set echoes ----------------------------------------
class SetsEchoes : public LoggedSetsMesh {
 protected:
  void SetUp() override {
    LoggedSetsMesh::SetUp();
    part(1, material(1, 1, 1.0));
    hex_block(2, 1, 1, 1.0, {0, 0, 0}, kIdentity, 1, 1, 1);
    build();
    write_face_sizes();
  }
};

TEST_F(SetsEchoes, NodeSetsCountNodesAndFlagEmptySets) {
  // After the set ID come nodes 3, 1, 1 and a 0. The zero is skipped and the repeated node counts
  // once, so the set has two nodes, written in ascending order.
  set_command(kKeywordSetNode, {50, 3, 1, 1, 0}, "corners");
  set_command(kKeywordSetNode, {51, 0}, "zeros");
  write_node_set_info_();
  const auto info = info_lines();
  EXPECT_NE(std::find(info.begin(), info.end(), "[ NODE SETS ]"), info.end());
  EXPECT_NE(std::find(info.begin(), info.end(), labelled("  SET ID", "50")), info.end());
  EXPECT_NE(std::find(info.begin(), info.end(), labelled("  TITLE", "corners")), info.end());
  EXPECT_NE(std::find(info.begin(), info.end(), labelled("  Number of nodes", "2")), info.end());
  const auto records = bnfo_records();
  // Only set 50 gets a record. The empty node set writes none, unlike an empty part set.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], (std::vector<int32_t>{kBnfoNodeSet, 50, 1, 3}));
  const auto att = attention_lines();
  EXPECT_NE(std::find(att.begin(), att.end(), "Empty node set with id 51"), att.end());
  EXPECT_EQ(ig(kAttentionFlagBase + 8), 1);
}

TEST_F(SetsEchoes, ElementSetsCountListedElementsWithDuplicates) {
  // Element 2 is listed twice and counts twice, in the echo and in the record: element sets keep
  // duplicates where node sets drop them. The zero between them is skipped.
  set_command(kKeywordSetElement, {70, 2, 0, 2}, "twice");
  set_command(kKeywordSetElement, {71}, "none");
  int32_t total = 0;
  init_element_set_(total, 1);
  init_element_set_(total, 2);
  write_element_set_info_();
  const auto info = info_lines();
  EXPECT_NE(std::find(info.begin(), info.end(), labelled("  Number of elements", "2")), info.end());
  const auto records = bnfo_records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], (std::vector<int32_t>{kBnfoElementSet, 70, 2, 2}));
  EXPECT_EQ(ig(kAttentionFlagBase + 13), 1);
}

TEST_F(SetsEchoes, GeometrySetsAreCheckedAndListed) {
  geometry(1, kGeoSphere, {{9, 1}});
  geometry(2, kGeoSphere, {{9, 2}});
  set_command(kKeywordSetGeometry, {60, 0, 1, -2, 2, 0, -1}, "pair");
  init_geo_set_();
  const auto info = info_lines();
  const auto caption = std::find(info.begin(), info.end(), "  Geometries in set:");
  ASSERT_NE(caption, info.end());
  // The IDs are printed right-aligned in ten columns, with the sign kept, so -2 and 2 are separate
  // members.
  EXPECT_EQ(*(caption + 1), "         1        -2         2");
  // Geometry 9 does not exist and stands after seven zeros. The check still finds it, so a zero
  // does not end the list.
  set_command(kKeywordSetGeometry, {61, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9});
  EXPECT_STOP_SAYING(init_geo_set_(), "Invalid geometry ID");
  // Set 61 with its missing geometry is still stored at this point, yet the repeated ID 60 is what
  // gets reported.
  set_command(kKeywordSetGeometry, {60, 0, 1});
  EXPECT_STOP_SAYING(init_geo_set_(), "Duplicated geometry set ID");
}

TEST_F(SetsEchoes, FaceSetsFindFacesByCornersAndRefuseOthers) {
  // The end face x = 0 of the first cube, corners in another order.
  set_command(kKeywordSetFace, {80, 7, 1, 4, 10}, "end");
  int32_t total = 0;
  init_face_set_(total, 1);
  EXPECT_EQ(total, 1);
  init_face_set_(total, 2);
  const int32_t face = db_at(slot::ip_face_set_list, 1);
  EXPECT_EQ(face, face_of(kHexl, 1, 1));
  const auto records = bnfo_records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], (std::vector<int32_t>{kBnfoFaceSet, 80, face}));
  write_face_list_();
  // The record has two leading values and then four for each face of the model.
  EXPECT_EQ(bnfo_records().back().size(), 2 + 4 * static_cast<size_t>(ig(kFaceCount)));
  // Nodes 1, 2 and 3 lie in a row along one edge of the block, so no face has them as corners. The
  // zero fourth corner is left out of the message.
  set_command(kKeywordSetFace, {81, 1, 2, 3, 0});
  EXPECT_STOP_SAYING(init_face_set_(total, 2), "Invalid face with nodes: 1 2 3");
}

// ---- Geometry echo ------------------------------------------------------------------------
TEST_F(SetsEchoes, GeometriesEchoAndListTheirNodesAndFaces) {
  // The box reaches 0.1 beyond the first cube on all sides, so it holds that cube's eight nodes
  // and none at x = 2.
  geometry(3, kGeoBox, {{6, -0.1}, {7, -0.1}, {8, -0.1}, {9, 1.1}, {10, 1.1}, {11, 1.1}});
  geometry(4, kGeoCombination, {{6, 3}});
  // The specimen lies near x = 100, far from the mesh, and therefore has no nodes. It adds no
  // binary records either.
  geometry(5, kGeoSpecimen, {{6, 100}, {9, 101}, {12, 1}, {13, 1}});
  build_geometries();
  const auto info = info_lines();
  auto at = [&](const std::string& line) { return std::find(info.begin(), info.end(), line); };
  ASSERT_NE(at("[ GEOMETRIES ]"), info.end());
  EXPECT_NE(at(labelled("  Type", "box")), info.end());
  EXPECT_NE(at(labelled("  Coordinate system ID", "global")), info.end());
  EXPECT_NE(at(labelled("  Type", "composite")), info.end());
  EXPECT_NE(at(labelled("  Geometry 1", "3")), info.end());
  EXPECT_EQ(std::count(info.begin(), info.end(), labelled("  Number of nodes", "8")), 1);
  // The specimen has no type line: its ID, title and counts.
  const auto specimen = at(labelled("  GEOMETRY ID", "5"));
  ASSERT_NE(specimen, info.end());
  EXPECT_EQ(*(specimen + 1), labelled("  TITLE", "geometry 5"));
  EXPECT_EQ(*(specimen + 2), labelled("  Number of nodes", "0"));
  const auto records = bnfo_records();
  // Box and combination: node and face records with their own IDs.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0][0], kBnfoGeometryFirst);
  EXPECT_EQ(records[0][1], 3);
  EXPECT_EQ(std::vector<int32_t>(records[0].begin() + 2, records[0].end()),
            (std::vector<int32_t>{1, 2, 4, 5, 7, 8, 10, 11}));
  EXPECT_EQ(records[1][0], kBnfoGeometrySecond);
  // Two leading values and six faces: the five outer faces of the first cube and the one it shares
  // with the second. The other faces have corners at x = 2, outside the box.
  EXPECT_EQ(records[1].size(), 2u + 6u);
  EXPECT_EQ(records[2][1], 4);
  EXPECT_EQ(records[3][1], 4);
}

TEST_F(SetsEchoes, EfpChecks) {
  // The values differ from those of the next test only in entries 11 and 12. With 10 and 2 the
  // radius comparison stops the run; with 0.1 and 1 it is passed and a later check stops instead.
  geometry(1, kGeoEfp, {{11, 10}, {12, 2}, {13, 1}, {14, 3}});
  EXPECT_STOP_SAYING(build_geometries(), "R2 must be larger than R1");
}

TEST_F(SetsEchoes, EfpDishDeeperThanItsLength) {
  geometry(1, kGeoEfp, {{11, 0.1}, {12, 1}, {13, 1}, {14, 3}});
  EXPECT_STOP_SAYING(build_geometries(), "R2 is too small");
}

}  // namespace

namespace {

TEST_F(SetsPartSets, MassAndCentreOfGravityEcho) {
  // Part 1: a cube centred at (1000, 0.01, 5) of mass 2; part 2: a massless
  // cube.
  hex_block(1, 1, 1, 1.0, {999.5, -0.49, 4.5}, kIdentity, 1, 1, 1);
  hex_block(1, 1, 1, 1.0, {0, 0, 0}, kIdentity, 2, 101, 2);
  build();
  // The mass is written straight into the element table after the build. Element 2 keeps none,
  // which makes part 2 massless.
  db_at(slot::ip_hexl_mass, 1) = 2.0;
  set_command(kKeywordSetPart, part_set_values(10), "heavy", {"1"});
  set_command(kKeywordSetPart, part_set_values(11), "massless", {"2"});
  build_part_sets();
  write_part_set_info_();
  const auto info = info_lines();
  const auto heavy = std::find(info.begin(), info.end(), labelled("  TITLE", "heavy"));
  ASSERT_NE(heavy, info.end());
  EXPECT_EQ(*(heavy + 1), labelled("  Mass", "2.0"));
  EXPECT_EQ(*(heavy + 2), labelled("  x-center of gravity", "1000.0"));
  // The centre at y = 0.01 is echoed as 0.0 beside an x of 1000.0.
  EXPECT_EQ(*(heavy + 3), labelled("  y-center of gravity", "0.0"));
  EXPECT_EQ(*(heavy + 4), labelled("  z-center of gravity", "5.0"));
  const auto massless = std::find(info.begin(), info.end(), labelled("  TITLE", "massless"));
  ASSERT_NE(massless, info.end());
  // The three centre lines follow the title and the mass line, and the value starts at column 30.
  // Dividing by a mass of zero would give NaN, so the check asks for a plain 0.0.
  for (int k = 2; k <= 4; ++k) EXPECT_EQ((massless + k)->substr(30), "0.0");
}

}  // namespace
