// Element, face and node topology queries on hand-built meshes.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "access_mesh.h"

namespace {

class Topology : public AccessMesh {
 protected:
  void SetUp() override {
    AccessMesh::SetUp();
    build_standard_mesh();
  }
  // The face shared by the two cubes (corners 2, 3, 7, 6).
  int32_t shared_face() { return face_of(kHexl, 1, 2); }
  std::set<std::pair<int32_t, int32_t>> neighbours(int32_t e, int32_t c) {
    int32_t pairs[40], count;
    EXPECT_EQ(element_neighbor_list_(e, c, pairs, count), 0);
    std::set<std::pair<int32_t, int32_t>> out;
    for (int k = 0; k < count; ++k) out.insert({pairs[2 * k], pairs[2 * k + 1]});
    EXPECT_EQ(out.size(), static_cast<size_t>(count));  // each neighbour once
    return out;
  }
};

TEST_F(Topology, ElementNodesByClass) {
  int32_t nodes[64] = {};
  EXPECT_EQ(element_nodes_(2, kHexl, nodes), 8);
  EXPECT_EQ(std::vector<int32_t>(nodes, nodes + 8),
            (std::vector<int32_t>{2, 9, 10, 3, 6, 11, 12, 7}));
  EXPECT_EQ(element_nodes_(1, kShell, nodes), 4);
  EXPECT_EQ(nodes[3], 0);
  std::fill(std::begin(nodes), std::end(nodes), -1);
  EXPECT_EQ(element_nodes_(1, 55, nodes), 0);
  EXPECT_EQ(nodes[0], -1);  // nothing written for an unknown class
  // The exported form by address.
  const int32_t e = 1, c = kTetl;
  element_nodes_(&e, &c, nodes);
  EXPECT_EQ(std::vector<int32_t>(nodes, nodes + 4), (std::vector<int32_t>{5, 6, 8, 13}));
}

TEST_F(Topology, RebarTrussNodesComeFromItsRecord) {
  std::vector<int32_t> truss(100, 0);
  truss[6] = 3, truss[7] = 9;
  db_append(slot::ip_rebar_itruss, truss);
  int32_t nodes[2];
  EXPECT_EQ(element_nodes_(1, kRebarTruss, nodes), 2);
  EXPECT_EQ(nodes[0], 3);
  EXPECT_EQ(nodes[1], 9);
}

TEST_F(Topology, SecondNodeListIsWrittenForSolidsOnly) {
  const int32_t list[] = {21, 22, 23, 24};
  set_element_mnode_(1, kTetl, list);
  EXPECT_EQ(db_at(slot::ip_tetl_mnode, 3), 23);
  set_element_mnode_(1, kShell, list);  // nothing for shells
}

TEST_F(Topology, FaceTableAndElementFaces) {
  EXPECT_EQ(ig(kFaceCount), 6 + 5 + 4 + 1);
  const int32_t f = shared_face();
  EXPECT_EQ(face_of(kHexl, 2, 1), f);  // both cubes name the shared face
  EXPECT_EQ(face_type_(f), 2);
  EXPECT_EQ(face_type_(face_of(kTetl, 1, 1)), 1);
  EXPECT_EQ(element_face_(7, 1, kShell), element_face_(1, 1, kShell));
  EXPECT_EQ(element_face_(1, 1, 101), 0);
  EXPECT_EQ(element_edge_(1, 1, 55), 0);
}

TEST_F(Topology, FaceNodesOfHigherOrderFacesHaveNoGap) {
  // A 6-node triangle and a 9-node quadrilateral, built directly.
  const int32_t face1[] = {1, 2, 3, 0, 3, 3, 1, 2, 3, 4, 4, 4};
  const int32_t face4[] = {1, 4, 9};
  const int32_t face5[] = {41, 42, 43, 51, 52, 53, 54, 55};
  db_expand(slot::ip_face_1, -db_capacity(kPoolI, slot::ip_face_1));
  db_expand(slot::ip_face_4, -db_capacity(kPoolI, slot::ip_face_4));
  db_expand(slot::ip_face_5, -db_capacity(kPoolI, slot::ip_face_5));
  db_append(slot::ip_face_1, face1);
  db_append(slot::ip_face_4, face4);
  db_append(slot::ip_face_5, face5);
  int32_t nodes[16];
  get_face_nodes_(1, nodes);
  EXPECT_EQ(std::vector<int32_t>(nodes, nodes + 8),
            (std::vector<int32_t>{1, 2, 3, 41, 42, 43, 0, 0}));
  get_face_nodes_(2, nodes);
  EXPECT_EQ(std::vector<int32_t>(nodes, nodes + 10),
            (std::vector<int32_t>{1, 2, 3, 4, 51, 52, 53, 54, 55, 0}));
}

TEST_F(Topology, FaceFoundFromAnyStartAndDirection) {
  const int32_t f = shared_face();
  const int32_t queries[][4] = {{2, 3, 7, 6}, {3, 7, 6, 2}, {6, 7, 3, 2}, {7, 3, 2, 6}};
  for (const auto& q : queries) EXPECT_EQ(corner_nodes_2_face_id_(q, 0), f);
  const int32_t diagonal[] = {2, 7, 3, 6};  // same corners, not a cyclic order
  EXPECT_EQ(corner_nodes_2_face_id_(diagonal, 0), 0);
  const int32_t tri[] = {8, 5, 6, 0};
  EXPECT_EQ(corner_nodes_2_face_id_(tri, 0), face_of(kTetl, 1, 1));
}

TEST_F(Topology, OrderFilterKeepsOneFamily) {
  const int32_t q[] = {2, 3, 7, 6};
  EXPECT_EQ(corner_nodes_2_face_id_(q, 1), shared_face());
  EXPECT_EQ(corner_nodes_2_face_id_(q, 2), 0);  // no quadratic element
  const int32_t shell[] = {14, 15, 16, 0};
  EXPECT_NE(corner_nodes_2_face_id_(shell, 1), 0);
  EXPECT_EQ(corner_nodes_2_face_id_(shell, 2), 0);  // shells skipped from order 2 on
}

TEST_F(Topology, SplitCopyOfACornerStillFindsTheFace) {
  // Node 3 was split: copy 17 takes its place in the face table; the query
  // with the original corner number still finds the face.
  node(117, 1, 1, 0);
  const int32_t f = shared_face();
  db_at(slot::ip_face_1, 6LL * (f - 1) + 2) = 17;  // corner 3 -> 17
  std::vector<int32_t> n2g(2 * 17, 0);
  n2g[2 * 3 - 1] = 1, n2g[2 * 17 - 1] = 1;
  db_append(slot::ip_split_n2g, n2g);
  const int32_t ptr[] = {1, 3};
  db_append(slot::ip_split_ptr, ptr);
  std::vector<int32_t> records(24, 0);
  records[0] = 3, records[3] = 1, records[4] = kHexl;
  records[12] = 17, records[15] = 2, records[16] = kHexl;
  db_append(slot::ip_split_list, records);
  ig(kNodeSplitting) = 1;
  const int32_t q[] = {2, 3, 7, 6};
  EXPECT_EQ(corner_nodes_2_face_id_(q, 0), f);
  int32_t list[4], count;
  EXPECT_EQ(node_splitting_group_list_(3, list, count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(list[1], 17);
  EXPECT_EQ(node_splitting_group_(17), 1);
  EXPECT_EQ(node_splitting_group_list_(1, list, count), 0);
  EXPECT_EQ(count, 1);  // a node without group: itself
  EXPECT_EQ(split_node_2_node_list_(1, count, list), 0);
  EXPECT_EQ(count, 0);
  ig(kNodeSplitting) = 0;
  EXPECT_EQ(node_splitting_group_(17), 0);
}

TEST_F(Topology, ElementOfABoundaryFace) {
  int32_t e, c;
  const int32_t top[] = {5, 6, 7, 8};
  face_nodes_2_element_id_(top, e, c);
  EXPECT_EQ(e, 1);
  EXPECT_EQ(c, kHexl);
  const int32_t none[] = {1, 2, 10, 9};
  face_nodes_2_element_id_(none, e, c);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(c, 0);
  const int32_t shared[] = {2, 3, 7, 6};
  EXPECT_DB_STOP(face_nodes_2_element_id_(shared, e, c), "Error: Not an external face");
}

TEST_F(Topology, NeighboursShareACornerNode) {
  EXPECT_EQ(neighbours(1, kHexl), (std::set<std::pair<int32_t, int32_t>>{{2, kHexl}, {1, kTetl}}));
  // Node 6 is also a corner of the tetrahedron.
  EXPECT_EQ(neighbours(2, kHexl), (std::set<std::pair<int32_t, int32_t>>{{1, kHexl}, {1, kTetl}}));
  EXPECT_TRUE(neighbours(1, kShell).empty());  // an isolated element
}

TEST_F(Topology, NeighbourListRespectsItsCapacity) {
  int32_t pairs[2] = {-1, -1}, count = -1;
  EXPECT_EQ(element_neighbor_list_(1, kHexl, pairs, count), 1);
  EXPECT_EQ(count, 1);
  // The exported form: capacity in pairs; a guard after the buffer stays.
  int32_t buffer[3] = {0, 0, 777};
  const int32_t e = 1, c = kHexl, capacity = 1;
  EXPECT_EQ(element_neighbor_list_(&e, &c, buffer, &count, &capacity), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(buffer[2], 777);
  int32_t room[8];
  const int32_t four = 4;
  EXPECT_EQ(element_neighbor_list_(&e, &c, room, &count, &four), 0);
  EXPECT_EQ(count, 2);
}

TEST_F(Topology, FacesUsingANode) {
  int32_t faces[16], count;
  EXPECT_EQ(get_faces_using_node_(2, faces, count), 0);
  EXPECT_EQ(count, 5);  // three faces of each cube, the shared one once
  EXPECT_EQ(get_faces_using_node_(2, std::span<int32_t>(faces, 2), count), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(get_faces_using_node_2_(2, 11, faces, count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(get_faces_using_node_2_(2, 999, faces, count), 0);
  EXPECT_EQ(count, 0);
}

TEST_F(Topology, ExternalFacesOfAPart) {
  int32_t pairs[64], count;
  get_external_part_faces_(1, pairs, count);
  EXPECT_EQ(count, 10);  // the face between the two cubes is inside the part
  for (int k = 0; k < count; ++k) {
    EXPECT_NE(pairs[2 * k], shared_face());
    EXPECT_EQ(pairs[2 * k + 1], 1);
  }
  // Moving the second cube to part 2: the shared face bounds both parts,
  // with side +1 for the first element's part and -1 for the second's.
  db_at(slot::ip_hexl_pid, 2) = 2;
  get_external_part_faces_(2, pairs, count);
  bool shared_seen = false;
  for (int k = 0; k < count; ++k)
    if (pairs[2 * k] == shared_face()) shared_seen = pairs[2 * k + 1] == -1;
  EXPECT_TRUE(shared_seen);
  EXPECT_EQ(get_external_part_faces_(2, std::span<int32_t>(pairs, 3), count), 1);
  EXPECT_EQ(count, 1);
}

struct ExteriorCase {
  int32_t flag;
  int32_t live_id;  // user ID of the element delivered
  int32_t part;     // part of get_face_part_
};

TEST_F(Topology, TwoElementExteriorFaceDeliversTheLiveElement) {
  db_at(slot::ip_hexl_pid, 2) = 2;
  const int32_t f = shared_face();
  // +1: the first element (cube 11) failed; -1: the second (cube 12) failed.
  const ExteriorCase cases[] = {{1, 12, 2}, {-1, 11, 1}};
  for (const auto& c : cases) {
    db_at(slot::ip_face_ext, f) = c.flag;
    EXPECT_EQ(external_face_id_to_element_id_(f), c.live_id) << c.flag;
    int32_t part;
    get_face_part_(f, part);
    EXPECT_EQ(part, c.part) << c.flag;
    int32_t points[16];
    face_to_local_ip_list_(f, points);
    // Local face 2 of cube 11 is (2, 3, 7, 6); local face 1 of cube 12 is
    // (1, 5, 8, 4) in its own numbering.
    const std::vector<int32_t> expected =
        c.live_id == 11 ? std::vector<int32_t>{2, 3, 7, 6} : std::vector<int32_t>{1, 5, 8, 4};
    EXPECT_EQ(std::vector<int32_t>(points, points + 4), expected);
    EXPECT_EQ(points[4], 0);
  }
  // A face with one element delivers it whatever the flag.
  const int32_t bottom = face_of(kHexl, 1, 5);
  db_at(slot::ip_face_ext, bottom) = -1;
  EXPECT_EQ(external_face_id_to_element_id_(bottom), 11);
}

TEST_F(Topology, IntegrationPointsNextToExteriorFaces) {
  int32_t faces[3];
  double shares[3];
  // Point 1 of cube 11 (signs -, -, -): local faces 1, 3, 5, all exterior.
  ip_external_face_(1, kHexl, 1, faces, shares);
  EXPECT_EQ(faces[0], face_of(kHexl, 1, 1));
  EXPECT_EQ(faces[1], face_of(kHexl, 1, 3));
  EXPECT_EQ(faces[2], face_of(kHexl, 1, 5));
  for (double s : shares) EXPECT_DOUBLE_EQ(s, 0.25);
  // Point 2 (+, -, -): local face 2 is the shared, interior face.
  ip_external_face_(1, kHexl, 2, faces, shares);
  EXPECT_EQ(faces[0], 0);
  EXPECT_EQ(shares[0], 0.0);
  EXPECT_EQ(faces[1], face_of(kHexl, 1, 3));
  ip_external_face_(1, kTetl, 1, faces, shares);  // no faces for tetrahedra
  EXPECT_EQ(faces[0] + faces[1] + faces[2], 0);
}

TEST_F(Topology, CubicPrismPointsPickTheQuadrilateralFacesTheyLieNextTo) {
  // One cubic prism whose five faces are all exterior.
  std::vector<int32_t> face_list = {1, 2, 3, 4, 5};
  db_append(slot::ip_pric_face, face_list);
  ig(kSolidCountFirst + kPric - 1) = 1;
  for (int f = 1; f <= 5; ++f) db_at(slot::ip_face_ext, f) = 1;
  int32_t faces[3];
  double shares[3];
  // Point 1 near edge 1-4: faces 1 (L3 = 0) and 3 (L2 = 0), end face 4.
  ip_external_face_(1, kPric, 1, faces, shares);
  EXPECT_EQ(std::vector<int32_t>(faces, faces + 3), (std::vector<int32_t>{1, 3, 4}));
  // Point 7 (L3 small): face 1 only.
  ip_external_face_(1, kPric, 7, faces, shares);
  EXPECT_EQ(std::vector<int32_t>(faces, faces + 3), (std::vector<int32_t>{1, 0, 4}));
  // Point 28 at the centroid, upper layer: the end face 5 only.
  ip_external_face_(1, kPric, 28, faces, shares);
  EXPECT_EQ(std::vector<int32_t>(faces, faces + 3), (std::vector<int32_t>{0, 0, 5}));
  // The listed points of every face of the class agree with the face lists.
  for (int32_t f = 1; f <= 3; ++f) {
    std::set<int32_t> listed;
    for (int32_t p = 1; p <= 28; ++p) {
      ip_external_face_(1, kPric, p, faces, shares);
      if (faces[0] == f || faces[1] == f) listed.insert(p);
    }
    EXPECT_EQ(listed.size(), 12u) << f;
  }
}

TEST_F(Topology, ExteriorNodesAndSplitGroups) {
  db_at(slot::ip_node_ext, 5) = 1;
  EXPECT_EQ(node_external_(5), 1);
  EXPECT_EQ(node_external_(4), 0);
  EXPECT_EQ(node_splitting_master_(5), 5);
}

TEST_F(Topology, PartsAtANodeAndDummyElements) {
  int32_t parts[4], count;
  EXPECT_EQ(node_part_list_(6, count, parts), 0);
  EXPECT_EQ(count, 2);  // cubes (part 1) and the tetrahedron (part 2)
  EXPECT_EQ(check_node_dummy_(6), 0);
  db_at(slot::ip_part_matid, 2) = 5;  // material beyond the model's materials
  EXPECT_EQ(check_node_dummy_(13), 1);
  EXPECT_EQ(node_part_list_(6, count, std::span<int32_t>(parts, 1)), 1);
}

TEST_F(Topology, NodeWithoutElementsIsNoDummy) {
  node(130, 9, 9, 9);
  build();
  EXPECT_EQ(check_node_dummy_(17), 0);
}

TEST_F(Topology, GlobalCornersAreCornersOfOneElementOnly) {
  EXPECT_EQ(element_global_corner_(1, kHexl), 2);  // nodes 1 and 4
  EXPECT_EQ(element_global_corner_(2, kHexl), 4);  // nodes 9, 10, 11, 12
  EXPECT_EQ(element_global_corner_(1, kShell), 0);
}

TEST_F(Topology, ExteriorElementFlags) {
  mark_exterior_element_(2, kHexl);
  mark_exterior_element_(1, kShell);  // nothing for shells
  EXPECT_EQ(element_ext_(2, kHexl), 1);
  EXPECT_EQ(element_ext_(1, kShell), -1);
  reset_exterior_element_();
  EXPECT_EQ(element_ext_(2, kHexl), 0);
}

TEST_F(Topology, ThicknessOfTheUnitCube) {
  EXPECT_DOUBLE_EQ(element_thickness_(2, kHexl), 1.0);
  EXPECT_EQ(element_thickness_(1, kTetl), 0.0);
  set_element_part_thickness_(1, kHexl, 0.3);
  EXPECT_DOUBLE_EQ(element_part_thickness_(1, kHexl), static_cast<double>(0.3f));
  EXPECT_EQ(element_part_thickness_(1, kShell), 0.0);
}

TEST_F(Topology, PartCountsAndVolumes) {
  for (int p = 1; p <= 16; ++p) db_at(slot::ip_hexl_volume, p) = 0.125;
  db_at(slot::ip_tetl_volume, 1) = 1.0 / 3.0;
  EXPECT_DOUBLE_EQ(part_volume_(1), 2.0);
  EXPECT_EQ(part_num_element_(1), 2);
  EXPECT_EQ(part_num_element_(2), 1);  // the shell is not counted
  EXPECT_EQ(empty_part_(2), 0);
  db_at(slot::ip_tetl_pid, 1) = 1;
  EXPECT_EQ(empty_part_(2), 0);  // still has the shell
  db_at(slot::ip_shell_pid, 1) = 1;
  EXPECT_EQ(empty_part_(2), 1);
}

}  // namespace
