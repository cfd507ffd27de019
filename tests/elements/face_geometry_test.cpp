// Face centres, normals, areas and sizes, the refresh rule, the exterior-face
// speeds and padding, the collapsed-face report, exact face areas and the
// element sizes the stable time step reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "elements_entry.h"
#include "file_names.h"
#include "logs.h"
#include "support/scratch_run.h"
#include "surface_mesh.h"
#include "units.h"

namespace solid_test {
namespace {

void expect_vec(const Vec3& a, const Vec3& b, double tol = 1e-14) {
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(a[d], b[d], tol) << "component " << d;
}

class FaceAreas : public SurfaceMesh {
 protected:
  // One face through the given corners (fourth 0 for a triangle).
  int32_t face_of(std::initializer_list<Vec3> corners) {
    TestFace f;
    int k = 0;
    for (const Vec3& x : corners) f.corners[k++] = add_node(x);
    f.type = k == 3 ? 1 : 2;
    f.entries.push_back({1, kShell});
    faces_.push_back(f);
    return static_cast<int32_t>(faces_.size());
  }
  void unit_square() { face_of({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}); }
};

struct SquareCase {
  int32_t ext;
  Vec3 normal;
};
class FaceAreaSquare : public FaceAreas, public testing::WithParamInterface<SquareCase> {};

TEST_P(FaceAreaSquare, AreaSizeCentreAndSignedNormal) {
  unit_square();
  build_surface();
  face_ext(1) = GetParam().ext;
  for (int d = 1; d <= 3; ++d) db_at(slot::ip_face_norm, d) = 9.0;
  compute_face_area_(0);
  EXPECT_DOUBLE_EQ(face_area(1), 1.0);
  EXPECT_DOUBLE_EQ(db_at(slot::ip_face_size, 1), std::sqrt(2.0));
  expect_vec(vec(slot::ip_face_center, 1), {0.5, 0.5, 0.0});
  expect_vec(face_norm(1), GetParam().normal);
}

INSTANTIATE_TEST_SUITE_P(Flags, FaceAreaSquare,
                         testing::Values(SquareCase{1, {0, 0, 1}}, SquareCase{-1, {0, 0, -1}},
                                         SquareCase{0, {9, 9, 9}}));

TEST_F(FaceAreas, TriangleTakesTheLongerOfEdgesOneThreeAndTwoThree) {
  face_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  build_surface();
  face_ext(1) = 1;
  compute_face_area_(0);
  EXPECT_DOUBLE_EQ(face_area(1), 0.5);
  EXPECT_DOUBLE_EQ(db_at(slot::ip_face_size, 1), std::sqrt(2.0));
  expect_vec(face_norm(1), {0, 0, 1});
  expect_vec(vec(slot::ip_face_center, 1), {1.0 / 3.0, 1.0 / 3.0, 0.0});
}

TEST_F(FaceAreas, StaticFaceKeepsAreaSizeAndNormalButMovesItsCentre) {
  unit_square();
  face_of({{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}});
  build_surface();
  face_ext(1) = face_ext(2) = 1;
  compute_face_area_(0);
  db_at(slot::ip_face_static, 1) = 1;
  db_at(slot::ip_face_static, 2) = 2;
  double* x = coord();
  for (int64_t k = 0; k < node_count(); ++k) x[3 * k] *= 2.0, x[3 * k + 2] += 1.0;
  compute_face_area_(0);
  EXPECT_DOUBLE_EQ(face_area(1), 1.0);
  EXPECT_DOUBLE_EQ(db_at(slot::ip_face_size, 1), std::sqrt(2.0));
  expect_vec(face_norm(1), {0, 0, 1});
  expect_vec(vec(slot::ip_face_center, 1), {1.0, 0.5, 1.0});
  // Static flag 2: nothing at all.
  expect_vec(vec(slot::ip_face_center, 2), {5.5, 0.5, 0.0});
}

struct RefreshCase {
  int32_t cycle;
  double time;
  int32_t mesh_changed, powder_burn;
  bool updated;
};
class FaceAreaRefresh : public FaceAreas, public testing::WithParamInterface<RefreshCase> {};

TEST_P(FaceAreaRefresh, WorksOnlyInItsCycles) {
  const RefreshCase& c = GetParam();
  unit_square();
  build_surface();
  face_ext(1) = 1;
  compute_face_area_(0);
  double* x = coord();
  for (int64_t k = 0; k < node_count(); ++k) x[3 * k] *= 3.0;
  ig(kRunCycleCounter) = c.cycle;
  rg(kCurrentTime) = c.time;
  ig(kErosionFlag) = c.mesh_changed;
  ig(kPowderBurnPresent) = c.powder_burn;
  compute_face_area_(0);
  EXPECT_DOUBLE_EQ(face_area(1), c.updated ? 3.0 : 1.0);
}

INSTANTIATE_TEST_SUITE_P(Cycles, FaceAreaRefresh,
                         testing::Values(RefreshCase{1, 1e-3, 0, 0, false},
                                         RefreshCase{2, 1e-3, 0, 0, false},
                                         RefreshCase{3, 1e-3, 0, 0, true},
                                         RefreshCase{7, 0.0, 0, 0, true},  // start time
                                         RefreshCase{7, 1e-3, 1, 0, true},
                                         RefreshCase{7, 1e-3, -1, 0, true},
                                         RefreshCase{7, 1e-3, 0, 1, true}));

TEST_F(FaceAreas, SpeedAndPaddingOnlyWithParticlesOrWaterEntry) {
  face_of({{0, 0, 0}, {1, 0, 0}, {1, 1, 0.2}, {0, 1, 0}});
  face_of({{3, 0, 0}, {4, 0, 0}, {3, 1, 0}});
  build_surface();
  face_ext(1) = 1;  // face 2 interior: never touched
  double* v = db_view(slot::ip_node_velo).data();
  v[0] = 3.0, v[1] = 4.0;  // node 1: speed 5
  v[3 * 2 + 2] = -2.0;
  db_at(slot::ip_face_vmax, 2) = -1.0;
  compute_face_area_(0);
  EXPECT_EQ(db_at(slot::ip_face_vmax, 1), 0.0);
  EXPECT_EQ(db_at(slot::ip_face_padding, 1), 0.0);
  ig(kParticleDomainPresent) = 1;
  compute_face_area_(0);
  EXPECT_DOUBLE_EQ(db_at(slot::ip_face_vmax, 1), 5.0);
  // Distances from the plane through the centre (0.5, 0.5, 0.05) normal to
  // the face normal: node 3 is the farthest.
  const Vec3 n = face_norm(1);
  const double d0 = n[0] * 0.5 + n[1] * 0.5 + n[2] * 0.05;
  const double far = std::abs(n[0] + n[1] + 0.2 * n[2] - d0);
  EXPECT_NEAR(db_at(slot::ip_face_padding, 1), 1.3 * far, 1e-15);
  EXPECT_EQ(db_at(slot::ip_face_vmax, 2), -1.0);
  // A face left out gets speed 0.
  ig(kParticleDomainPresent) = 0;
  ig(kSphWaterEntryContact) = 1;
  db_at(slot::ip_face_static, 1) = 2;
  compute_face_area_(0);
  EXPECT_EQ(db_at(slot::ip_face_vmax, 1), 0.0);
}

// ---- Collapsed faces ---------------------------------------------------------------

class CollapsedFaces : public FaceAreas {
 protected:
  void SetUp() override {
    FaceAreas::SetUp();
    ASSERT_TRUE(logs_.open("faces"));
  }
  void TearDown() override {
    logs_.close();
    FaceAreas::TearDown();
  }
  std::string attention() { return logs_.attention(); }
  ScratchLogs logs_;
};

TEST_F(CollapsedFaces, ReportedOnceAtTheFlagOneCall) {
  unit_square();
  // Two nodes of the triangle coincide (distinct node numbers).
  TestFace t;
  t.corners = {add_node({2, 0, 0}), add_node({3, 0, 0}), 0, 0};
  coords_.push_back({3, 0, 0});
  t.corners[2] = static_cast<int32_t>(coords_.size());
  t.type = 1;
  t.entries.push_back({1, kShell});
  faces_.push_back(t);
  build_surface();
  std::vector<int32_t> ids;
  for (int64_t k = 1; k <= node_count(); ++k) ids.push_back(static_cast<int32_t>(100 + k));
  put(slot::ip_node_i2u, ids);
  face_ext(1) = face_ext(2) = 1;
  compute_face_area_(0);
  EXPECT_EQ(attention(), "");
  compute_face_area_(1);
  EXPECT_EQ(face_area(2), 0.0);
  expect_vec(face_norm(2), {0, 0, 0});
  EXPECT_EQ(attention(), "Collapsed element faces\n\n       105       106       107         0\n\n");
}

// ---- Exact face areas ----------------------------------------------------------------

TEST_F(FaceAreas, ExactAreaOfFlatFacesCarriesTheStoredWeights) {
  // A parallelogram of area 2 x 3 = 6 and a triangle of area 0.5 * 4 * 3 = 6.
  face_of({{0, 0, 0}, {2, 0, 0}, {3, 3, 0}, {1, 3, 0}});
  face_of({{0, 0, 1}, {4, 0, 1}, {1, 3, 1}});
  build_surface();
  double a = 0.0;
  get_face_area_(1, a);
  EXPECT_NEAR(a, 6.0 * 3.9999600052833557 / 4.0, 1e-13);
  get_face_area_(2, a);
  EXPECT_NEAR(a, 6.0 * 0.9999998286366463, 1e-13);
}

TEST_F(FaceAreas, ExactAreaOfACurvedQuadraticFace) {
  // A 9-node face on a cylinder of radius 2 over 60 degrees and height 1:
  // area 2 pi / 3 to the accuracy of the quadratic geometry.
  const double r = 2.0, half = M_PI / 6.0;
  auto at = [&](double s, double t) {
    return Vec3{r * std::cos(s * half), r * std::sin(s * half), 0.5 * (t + 1.0)};
  };
  TestFace f;
  const double pos[9][2] = {{-1, -1}, {1, -1}, {1, 1},  {-1, 1}, {0, -1},
                            {1, 0},   {0, 1},  {-1, 0}, {0, 0}};
  for (int k = 0; k < 4; ++k) f.corners[k] = add_node(at(pos[k][0], pos[k][1]));
  for (int k = 4; k < 9; ++k) f.extra.push_back(add_node(at(pos[k][0], pos[k][1])));
  f.type = 4;
  f.entries.push_back({1, kShell});
  faces_.push_back(f);
  build_surface();
  double a = 0.0;
  get_face_area_(1, a);
  EXPECT_NEAR(a, r * 2.0 * half, 2e-3 * a);
  face_ext(1) = 1;
  compute_face_area_(0);
  EXPECT_LT(face_area(1), a);  // the flat face through the corners is smaller
}

// ---- Element sizes -------------------------------------------------------------------------

class ElementSizes : public SurfaceMesh {};

TEST_F(ElementSizes, HexlCubeAndItsScaleEntry) {
  box_element(kHexl, 2.0);
  box_element(kHexl, 2.0, {5, 0, 0});
  faces_from_elements();
  build_surface();
  db_at(slot::ip_hexl_size_sf, 8) = 0.75;  // last entry of element 2
  compute_face_area_(0);
  compute_element_size_();
  EXPECT_NEAR(db_at(slot::ip_hexl_esize, 1), 1.92, 1e-14);
  EXPECT_NEAR(db_at(slot::ip_hexl_esize, 2), 1.44, 1e-14);
}

TEST_F(ElementSizes, FaceGroupAddendsDivideTheirPairOfFaces) {
  // A 1 x 2 x 4 box: faces 1, 2 (normal x) have area 8, faces 3, 4 (y) 4,
  // faces 5, 6 (z) 2. Addend 3 on the x pair: 8 / 2 = 4 = the y pair.
  element(kHexl, [](const Vec3& u) { return Vec3{u[0], 2.0 * u[1], 4.0 * u[2]}; });
  faces_from_elements();
  build_surface();
  compute_face_area_(0);
  compute_element_size_();
  EXPECT_NEAR(db_at(slot::ip_hexl_esize, 1), 0.96 * 8.0 / 8.0, 1e-14);
  db_at(slot::ip_hexl_size_sf, 1) = 3.0;
  compute_element_size_();
  EXPECT_NEAR(db_at(slot::ip_hexl_esize, 1), 0.96 * 8.0 / 4.0, 1e-14);
}

TEST_F(ElementSizes, TetlGetsNineTenthsOfItsSmallestHeight) {
  element(kTetl, [](const Vec3& u) { return Vec3{3.0 * u[0], 2.0 * u[1], 1.0 * u[2]}; });
  faces_from_elements();
  build_surface();
  compute_face_area_(0);
  compute_element_size_();
  // Corners 0, 3e1, 2e2, e3: V = 1; the largest face is the slanted one,
  // area 0.5 |(-3, 2, 0) x (-3, 0, 1)| = 0.5 sqrt(4 + 9 + 36) = 3.5.
  EXPECT_NEAR(db_at(slot::ip_tetl_esize, 1), 0.9 * 3.0 * 1.0 / 3.5, 1e-14);
}

TEST_F(ElementSizes, PrismSideFacesCountSixTenths) {
  // Unit right-triangle cross-section, height 4: the side faces have areas
  // 4, 4 and 4 sqrt 2 (times 0.6), the end triangles 0.5; V = 2.
  element(kPril, [](const Vec3& u) { return Vec3{u[0], u[1], 4.0 * u[2]}; });
  faces_from_elements();
  build_surface();
  compute_face_area_(0);
  compute_element_size_();
  EXPECT_NEAR(db_at(slot::ip_pril_esize, 1), 0.8 * 2.0 / (0.6 * 4.0 * std::sqrt(2.0)), 1e-13);
}

// Every face counts with its own group's addend and weight: each face in
// turn made far the largest (area 100) decides the size, divided by the
// root of its group's addend (hexl pairs 1/2, 3/4, 5/6 with addends 0, 3,
// 8: divisors 1, 2, 3; pril sides with weight 0.6 and addend 3, ends with
// addend 8); with its number replaced by 0 (not a built face) it is passed
// over and one of the others decides.
void expect_each_face_in_its_group(SurfaceMesh& mesh, int32_t cls, double factor, double volume,
                                   const std::vector<double>& entries,
                                   const std::vector<double>& divisor) {
  const auto sf = cls == kHexl ? slot::ip_hexl_size_sf : slot::ip_pril_size_sf;
  const auto esize = cls == kHexl ? slot::ip_hexl_esize : slot::ip_pril_esize;
  for (size_t k = 0; k < entries.size(); ++k) db_at(sf, static_cast<int32_t>(k + 1)) = entries[k];
  const auto faces = class_arrays(cls).face;
  for (int32_t f = 1; f <= static_cast<int32_t>(divisor.size()); ++f) {
    const int32_t id = db_at(faces, f);
    const double area = db_at(slot::ip_face_area, id);
    db_at(slot::ip_face_area, id) = 100.0;
    compute_element_size_();
    const double largest = db_at(esize, 1);
    EXPECT_NEAR(largest, factor * volume / (100.0 * divisor[f - 1]), 1e-13) << "face " << f;
    db_at(faces, f) = 0;
    compute_element_size_();
    EXPECT_GT(db_at(esize, 1), 3.0 * largest) << "face " << f;
    db_at(faces, f) = id;
    db_at(slot::ip_face_area, id) = area;
  }
  (void)mesh;
}

TEST_F(ElementSizes, EachHexlFaceIsDividedByItsOwnPair) {
  element(kHexl, [](const Vec3& u) { return Vec3{u[0], 2.0 * u[1], 4.0 * u[2]}; });
  faces_from_elements();
  build_surface();
  compute_face_area_(0);
  expect_each_face_in_its_group(*this, kHexl, 0.96, 8.0, {0.0, 3.0, 8.0, 1.0},
                                {1.0, 1.0, 0.5, 0.5, 1.0 / 3.0, 1.0 / 3.0});
}

TEST_F(ElementSizes, EachPrismFaceIsDividedByItsOwnGroup) {
  element(kPril, [](const Vec3& u) { return Vec3{u[0], u[1], 4.0 * u[2]}; });
  faces_from_elements();
  build_surface();
  compute_face_area_(0);
  expect_each_face_in_its_group(*this, kPril, 0.8, 2.0, {3.0, 8.0, 1.0},
                                {0.3, 0.3, 0.3, 1.0 / 3.0, 1.0 / 3.0});
}

TEST_F(ElementSizes, FailedElementsAreSizedToo) {
  box_element(kHexl, 2.0);
  faces_from_elements();
  build_surface();
  set_fail(kHexl, 1, 1);
  compute_face_area_(0);
  compute_element_size_();
  EXPECT_NEAR(db_at(slot::ip_hexl_esize, 1), 1.92, 1e-14);
}

}  // namespace
}  // namespace solid_test
