// Merge scale factors of the solid elements: an element with enough corner
// nodes of its own (no other element uses them) is held less stiffly.
#include "database/access_mesh.h"
#include "model/build/build_internal.h"
#include "model/build/build_placeholders.h"

namespace {

class MergeFactors : public AccessMesh {
 protected:
  // Internal indices of nodes with IDs first..first + n - 1 on a line.
  std::vector<int32_t> nodes_from(int32_t first, int32_t n) {
    std::vector<int32_t> list;
    for (int32_t k = 0; k < n; ++k) list.push_back(node(first + k, first + k, 0.1 * k, 0.0));
    return list;
  }
};

TEST_F(MergeFactors, CornersOfNoOtherElementDecide) {
  part(7, material(100, 1, 7850.0));
  const std::vector<int32_t> cube = nodes_from(1, 8);
  const std::vector<int32_t> tets = nodes_from(11, 6);
  const std::vector<int32_t> wedge = nodes_from(21, 4);
  const std::vector<int32_t> loose = nodes_from(31, 3);
  // A cube that shares 3 corners with a prism keeps 5 of its own: 0.75.
  element(kHexl, 1, 7, cube);
  // The prism has 3 of its own: 1. A second prism shares 2 nodes with the
  // first tetrahedron and has 4 of its own: 0.75.
  element(kPril, 2, 7, {cube[5], cube[6], cube[7], loose[0], loose[1], loose[2]});
  element(kPril, 3, 7, {tets[0], tets[1], wedge[0], wedge[1], wedge[2], wedge[3]});
  // Two tetrahedra sharing an edge have 2 corners of their own each: 1.
  element(kTetl, 4, 7, {tets[0], tets[1], tets[2], tets[3]});
  element(kTetl, 5, 7, {tets[2], tets[3], tets[4], tets[5]});
  build();
  db_expand(slot::ip_hexl_size_sf, 4);
  db_expand(slot::ip_pril_size_sf, 6);
  db_expand(slot::ip_tetl_size_sf, 4);
  db_at(slot::ip_tetl_size_sf, 4) = 0.5;  // a lower stored factor stays
  set_merge_scale_factors();
  EXPECT_EQ(db_at(slot::ip_hexl_size_sf, 4), 0.75);
  EXPECT_EQ(db_at(slot::ip_pril_size_sf, 3), 1.0);
  EXPECT_EQ(db_at(slot::ip_pril_size_sf, 6), 0.75);
  EXPECT_EQ(db_at(slot::ip_tetl_size_sf, 2), 1.0);
  EXPECT_EQ(db_at(slot::ip_tetl_size_sf, 4), 0.5);
  // The other entries of a tuple are left alone.
  EXPECT_EQ(db_at(slot::ip_hexl_size_sf, 1), 0.0);
}

TEST_F(MergeFactors, TetrahedraByTheirOwnCorners) {
  part(7, material(100, 1, 7850.0));
  const std::vector<int32_t> n = nodes_from(1, 5);
  const std::vector<int32_t> apart = nodes_from(11, 5);
  // Three tetrahedra over five nodes: one or no corner of their own.
  element(kTetl, 1, 7, {n[0], n[1], n[2], n[3]});
  element(kTetl, 2, 7, {n[3], n[4], n[1], n[2]});
  element(kTetl, 3, 7, {n[0], n[1], n[2], n[4]});
  // A tetrahedron touching another at one node has 3 of its own.
  element(kTetl, 4, 7, {apart[0], apart[1], apart[2], apart[3]});
  element(kTetl, 5, 7, {apart[3], n[0], n[1], n[2]});
  build();
  db_expand(slot::ip_tetl_size_sf, 10);
  set_merge_scale_factors();
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(db_at(slot::ip_tetl_size_sf, 2 * k), 1.0) << k;
  EXPECT_EQ(db_at(slot::ip_tetl_size_sf, 8), 0.75);
  EXPECT_EQ(db_at(slot::ip_tetl_size_sf, 10), 1.0);
}

TEST_F(MergeFactors, HexahedraWithAFreeFaceOfTheirOwn) {
  part(7, material(100, 1, 7850.0));
  const std::vector<int32_t> n = nodes_from(1, 16);
  // Three hexahedra in a row: the two ends keep four corners of their own,
  // the middle one none.
  element(kHexl, 1, 7, {n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]});
  element(kHexl, 2, 7, {n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11]});
  element(kHexl, 3, 7, {n[8], n[9], n[10], n[11], n[12], n[13], n[14], n[15]});
  build();
  db_expand(slot::ip_hexl_size_sf, 12);
  set_merge_scale_factors();
  EXPECT_EQ(db_at(slot::ip_hexl_size_sf, 4), 0.75);
  EXPECT_EQ(db_at(slot::ip_hexl_size_sf, 8), 1.0);
  EXPECT_EQ(db_at(slot::ip_hexl_size_sf, 12), 0.75);
}

}  // namespace
