// Exterior faces after failures: flags and orientation, face types of the
// survivor, element and node marks, symmetry-plane and split faces, free
// nodes and what carries them, and lowered edge orders.
#include <gtest/gtest.h>

#include <cmath>

#include "elements_entry.h"
#include "material_layout.h"
#include "surface_mesh.h"

namespace solid_test {
namespace {

class ExteriorFaces : public SurfaceMesh {
 protected:
  // Two unit hexl side by side along x; the shared face lists element 1
  // first. Its type is written as 4 so that the rewrite to the survivor's
  // order shows.
  void two_hexes() {
    box_element(kHexl, 1.0);
    box_element(kHexl, 1.0, {1, 0, 0});
    faces_from_elements();
    for (size_t i = 0; i < faces_.size(); ++i)
      if (faces_[i].entries.size() == 2) shared_ = static_cast<int32_t>(i + 1);
    faces_[shared_ - 1].type = 4;
    build_surface();
  }
  int32_t shared_ = 0;
  int32_t element_ext(int32_t e) { return db_at(slot::ip_hexl_ext, e); }
  int32_t node_flag(slot::I s, const Vec3& x) { return db_at(s, node(x)); }
};

struct FailCase {
  int32_t fail1, fail2;
  int32_t ext;       // flag of the shared face
  int32_t ctip;      // its corners become crack-tip candidates
  int32_t survivor;  // element carrying it (0: none)
};
class SharedFace : public ExteriorFaces, public testing::WithParamInterface<FailCase> {};

TEST_P(SharedFace, FlagOrientationTypeAndMarks) {
  const FailCase& c = GetParam();
  two_hexes();
  set_fail(kHexl, 1, c.fail1);
  set_fail(kHexl, 2, c.fail2);
  mark_exterior_faces_();
  EXPECT_EQ(face_ext(shared_), c.ext);
  EXPECT_EQ(face_type(shared_), c.ext != 0 ? 2 : 4);
  for (const Vec3& x : {Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{1, 1, 1}, Vec3{1, 0, 1}})
    EXPECT_EQ(node_flag(slot::ip_node_ctip, x), c.ctip);
  if (c.survivor != 0) EXPECT_EQ(element_ext(c.survivor), 1);
  // A boundary face of the mesh as built is exterior with +1 and makes no
  // crack-tip candidates.
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
    if (f == shared_) continue;
    const auto& entry = faces_[f - 1].entries[0];
    const int32_t failed = entry.first == 1 ? c.fail1 : c.fail2;
    EXPECT_EQ(face_ext(f), failed != 0 ? 0 : 1) << "face " << f;
  }
  EXPECT_EQ(node_flag(slot::ip_node_ctip, {0, 0, 0}), 0);
}

INSTANTIATE_TEST_SUITE_P(Failures, SharedFace,
                         testing::Values(FailCase{0, 0, 0, 0, 0}, FailCase{1, 0, 1, 1, 2},
                                         FailCase{0, 1, -1, 1, 1}, FailCase{1, 1, 0, 0, 0},
                                         // Any non-zero failure value counts as failed.
                                         FailCase{7, 0, 1, 1, 2}, FailCase{0, 7, -1, 1, 1}));

TEST_F(ExteriorFaces, FailedElementsExposeNoFaceAndLoseTheirFlag) {
  two_hexes();
  mark_exterior_faces_();
  EXPECT_EQ(element_ext(1), 1);
  set_fail(kHexl, 1, 1);
  set_fail(kHexl, 2, 1);
  mark_exterior_faces_();
  EXPECT_EQ(element_ext(1), 0);
  EXPECT_EQ(element_ext(2), 0);
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) EXPECT_EQ(face_ext(f), 0);
  // Once exterior, always marked.
  EXPECT_EQ(node_flag(slot::ip_node_ext, {0, 0, 0}), 1);
}

TEST_F(ExteriorFaces, SymmetryPlaneFacesStayInterior) {
  two_hexes();
  db_at(slot::ip_symm_plane_face, 1) = 1;
  mark_exterior_faces_();
  EXPECT_EQ(face_ext(1), 1);  // no plane switched on
  ig(kSymmetryPlaneFirst + 1) = 1;
  mark_exterior_faces_();
  EXPECT_EQ(face_ext(1), 0);
  EXPECT_EQ(face_ext(3), 1);
}

TEST_F(ExteriorFaces, FacesWithASplitPartnerStayInterior) {
  two_hexes();
  db_at(slot::ip_split_face_neigh, 1) = 5;
  ig(kNodeSplitting) = 1;
  mark_exterior_faces_();
  EXPECT_EQ(face_ext(1), 0);
  // An exterior face keeps being recomputed.
  ig(kNodeSplitting) = 0;
  mark_exterior_faces_();
  ig(kNodeSplitting) = 1;
  mark_exterior_faces_();
  EXPECT_EQ(face_ext(1), 1);
}

TEST_F(ExteriorFaces, HigherOrderNodesOfAnExteriorFaceAreMarked) {
  two_hexes();
  const int32_t a = add_node({9, 9, 9}), b = add_node({9, 9, 8}), c = add_node({9, 9, 7});
  faces_.push_back(TestFace{{1, 2, 3, 0}, 3, {a, b, c}, {{1, kTetq}}});
  ig(kSolidCountFirst + kTetq - 1) = 1;
  build_surface();
  ig(kSolidCountFirst + kTetq - 1) = 1;
  put(slot::ip_tetq_fail, std::vector<int32_t>{0});
  put(slot::ip_tetq_ext, std::vector<int32_t>{0});
  put(slot::ip_tetq_node, std::vector<int32_t>(10, 1));
  mark_exterior_faces_();
  const int32_t f = ig(kFaceCount);
  EXPECT_EQ(face_ext(f), 1);
  EXPECT_EQ(face_type(f), 3);
  EXPECT_EQ(db_at(slot::ip_tetq_ext, 1), 1);
  for (int32_t n : {a, b, c}) EXPECT_EQ(db_at(slot::ip_node_ext, n), 1);
}

// ---- Free nodes ---------------------------------------------------------------------

class FreeNodes : public ExteriorFaces {
 protected:
  void SetUp() override {
    ExteriorFaces::SetUp();
    box_element(kHexl, 1.0);
    faces_from_elements();
    loose_ = add_node({5, 5, 5});
    build_surface();
  }
  int32_t is_free(int32_t n) { return db_at(slot::ip_node_free, n); }
  int32_t loose_ = 0;
};

TEST_F(FreeNodes, NodesOfLivingElementsAreCarried) {
  mark_exterior_faces_();
  for (int32_t n = 1; n <= 8; ++n) EXPECT_EQ(is_free(n), 0);
  EXPECT_EQ(is_free(loose_), 1);
  set_fail(kHexl, 1, 7);  // any failure value frees the nodes
  mark_exterior_faces_();
  for (int32_t n = 1; n <= 8; ++n) EXPECT_EQ(is_free(n), 1);
}

TEST_F(FreeNodes, ShellsSpringsAndIntactRebarCarryNodes) {
  set_fail(kHexl, 1, 1);
  ig(kShellCount) = 1;
  put(slot::ip_shell_node, std::vector<int32_t>{1, 2, 0, 0});
  ig(kSpringCount) = 1;
  put(slot::ip_spring_ptr_sn, std::vector<int32_t>{1, 2});
  put(slot::ip_spring_sn, std::vector<int32_t>{3});
  put(slot::ip_spring_ptr_mn, std::vector<int32_t>{1, 2});
  put(slot::ip_spring_mn, std::vector<int32_t>{4});
  ig(kRebarTrussCount) = 1;
  std::vector<int32_t> truss(100, 0), inode(200, 0);
  truss[0] = 1, truss[1] = 2;    // rebar nodes 1 and 2
  truss[6] = 5, truss[7] = 6;    // its ends as model nodes 5 and 6
  inode[1] = 5, inode[101] = 6;  // the rebar nodes' model nodes
  put(slot::ip_rebar_itruss, truss);
  put(slot::ip_rebar_inode, inode);
  std::vector<double> rtruss(100, 0.0);
  rtruss[7] = 0.999;
  put(slot::ip_rebar_rtruss, rtruss);
  mark_exterior_faces_();
  for (int32_t n = 1; n <= 6; ++n) EXPECT_EQ(is_free(n), 0) << n;
  EXPECT_EQ(is_free(7), 1);
  EXPECT_EQ(is_free(8), 1);
  db_at(slot::ip_rebar_rtruss, 8) = 1.0;  // the truss failed
  mark_exterior_faces_();
  EXPECT_EQ(is_free(5), 1);
  EXPECT_EQ(is_free(6), 1);
}

TEST_F(FreeNodes, AFreedMidEdgeNodeLowersTheEdgeOrderAtTheSecondPass) {
  // Edge 1 of order 2 with its middle node at the loose node; edge 2 of
  // order 3 whose second inner node is loose.
  edges_.push_back(TestEdge{{1, 2, loose_, 0, 2, 1}});
  edges_.push_back(TestEdge{{2, 3, 5, loose_, 3, 1}});
  edges_.push_back(TestEdge{{3, 4, 6, 7, 3, 1}});
  build_surface();
  mark_exterior_faces_();
  EXPECT_EQ(db_at(slot::ip_edge_1, 5), 2);  // free flags of the previous pass: none yet
  mark_exterior_faces_();
  EXPECT_EQ(db_at(slot::ip_edge_1, 5), 1);
  EXPECT_EQ(db_at(slot::ip_edge_1, 11), 2);
  EXPECT_EQ(db_at(slot::ip_edge_1, 17), 3);
}

}  // namespace
}  // namespace solid_test

// ---- Crack-tip flags ------------------------------------------------------------------

namespace solid_test {
namespace {

// Two hexl of one material of type 3 (history variable 27) or 50 (23) with a
// damage card: model code, failure type, GI.
class CrackTips : public ExteriorFaces {
 protected:
  void set_up(int32_t type, double model, double failure, double gi, int32_t gi_entry) {
    part_types_ = {type};
    two_hexes();
    set_history_layout_();
    nsv_ = material_type_entry(number_of_state_variables_, type);
    put(slot::ip_hexl_lochis, std::vector<int32_t>{1, 1 + 8 * nsv_});
    put(slot::ip_hexl_history, std::vector<double>(16 * nsv_, -5.0));
    std::vector<double> parm(200, 0.0);
    parm[79] = model, parm[80] = failure, parm[gi_entry - 1] = gi;
    put(slot::ip_mat_parm, parm);
    ig(kCrackTipMarking) = 1;
    // The node normals point along +z everywhere: an exposed face normal
    // along x bends away by 90 degrees.
    std::vector<double> normals;
    for (int64_t n = 0; n < node_count(); ++n) normals.insert(normals.end(), {0.0, 0.0, 1.0});
    put(slot::ip_node_norm, normals);
  }
  double history(int32_t e, int32_t p, int32_t k) {
    return db_at(slot::ip_hexl_history, (e - 1) * 8LL * nsv_ + (p - 1) * nsv_ + k);
  }
  int32_t nsv_ = 0;
};

TEST_F(CrackTips, ExposedFaceBendingAwayFlagsTheSurvivorsPoints) {
  set_up(3, 2.0, 1.0, 5.0, 83);
  set_fail(kHexl, 1, 1);
  mark_exterior_faces_();
  // Face normals of the exposed face: out of element 2, along -x.
  db_at(slot::ip_face_norm, 3LL * shared_ - 2) = -1.0;
  mark_crack_tip_elements_();
  for (int32_t p = 1; p <= 8; ++p) {
    EXPECT_EQ(history(2, p, 27), 1.0);
    EXPECT_EQ(history(2, p, 26), -5.0);
  }
  EXPECT_EQ(node_flag(slot::ip_node_ctip, {1, 0, 0}), 1);
  EXPECT_EQ(node_flag(slot::ip_node_ctip, {2, 0, 0}), 0);
}

TEST_F(CrackTips, ADotProductOfExactlyNineTenthsIsNoCrackTip) {
  set_up(50, 2.0, 0.0, 5.0, 83);
  set_fail(kHexl, 1, 1);
  mark_exterior_faces_();
  db_at(slot::ip_face_norm, 3LL * shared_ - 2) = std::sqrt(1.0 - 0.81);
  db_at(slot::ip_face_norm, 3LL * shared_) = 0.9;
  mark_crack_tip_elements_();
  for (int32_t p = 1; p <= 8; ++p) EXPECT_EQ(history(2, p, 23), 0.0);
  EXPECT_EQ(node_flag(slot::ip_node_ctip, {1, 0, 0}), 0);
}

struct UntouchedCase {
  int32_t type;
  double model, failure, gi;
  int32_t gi_entry, marking;
};
class CrackTipsUntouched : public CrackTips, public testing::WithParamInterface<UntouchedCase> {};

TEST_P(CrackTipsUntouched, OtherMaterialsAndSwitchesLeaveTheHistory) {
  const UntouchedCase& c = GetParam();
  set_up(c.type, c.model, c.failure, c.gi, c.gi_entry);
  ig(kCrackTipMarking) = c.marking;
  set_fail(kHexl, 1, 1);
  mark_exterior_faces_();
  mark_crack_tip_elements_();
  for (int32_t e = 1; e <= 2; ++e)
    for (int32_t p = 1; p <= 8; ++p)
      for (int32_t k = 1; k <= nsv_; ++k) EXPECT_EQ(history(e, p, k), -5.0);
}

INSTANTIATE_TEST_SUITE_P(Materials, CrackTipsUntouched,
                         testing::Values(UntouchedCase{3, 2.0, 1.0, 5.0, 83, 0},     // switch off
                                         UntouchedCase{3, 2.0, 2.0, 5.0, 83, 1},     // splitting
                                         UntouchedCase{3, 2.0, 1.0, 0.0, 83, 1},     // GI = 0
                                         UntouchedCase{1, 2.0, 1.0, 5.0, 83, 1},     // elastic
                                         UntouchedCase{3, 12.0, 3.0, 5.0, 93, 1}));  // HC, no split

TEST_F(CrackTips, SplitStageCopiesTheSplitRecordOfEachCornerNode) {
  set_up(3, 12.0, 2.0, 5.0, 93);
  ig(kNodeSplitting) = 1;
  // Node 1 (corner 1 of element 1) was split: its record 2 holds 17 in entry 10.
  std::vector<int32_t> n2g(2 * node_count(), 0), list(24, 0);
  const int32_t first = db_at(slot::ip_hexl_node, 1);
  n2g[2 * (first - 1)] = 2;
  list[12 + 9] = 17;
  put(slot::ip_split_n2g, n2g);
  put(slot::ip_split_list, list);
  put(slot::ip_split_face_neigh, std::vector<int32_t>(ig(kFaceCount), 0));
  mark_exterior_faces_();
  mark_crack_tip_elements_();
  EXPECT_EQ(history(1, 1, 27), 17.0);
  for (int32_t p = 2; p <= 8; ++p) EXPECT_EQ(history(1, p, 27), -5.0);
}

}  // namespace
}  // namespace solid_test
