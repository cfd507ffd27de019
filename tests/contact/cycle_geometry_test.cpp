// Triangle geometry of the per-cycle contact set-up: normal, area and
// heights of a known triangle, contact points on a curved quadratic face,
// face curvature, the characteristic length and the allowances, the double
// buffers and their parity, and results that do not depend on the thread
// count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "contact/contact_cycle_bodies.h"
#include "cycle_fixture.h"
#include "element_classes.h"
#include "shape_functions.h"

namespace {

using Vec3 = std::array<double, 3>;

constexpr int32_t kInContact = 1;
const std::string kContact = "*CONTACT\n1\n6, 1, 6, 2, 0.0, 1.0e9\n";

// Two steel cubes of edge a1 and a2, the second on top of the first.
std::string two_cubes(double a1 = 0.1, double a2 = 0.1) {
  ContactDeck d;
  d.part(1, 1).part(2, 1);
  d.hexahedron(1, {0.0, 0.0, 0.0}, {a1, a1, a1});
  d.hexahedron(2, {0.0, 0.0, a1}, {a2, a2, a2});
  d.add(kContact);
  return d.str();
}

class Geometry : public ContactCycleTest {
 protected:
  static Vec3 point(slot::R s, int64_t k) {
    return {db_at(s, 3 * k - 2), db_at(s, 3 * k - 1), db_at(s, 3 * k)};
  }
  static std::array<float, 4> record(slot::S s, int32_t t) {
    return {db_at(s, 4LL * t - 3), db_at(s, 4LL * t - 2), db_at(s, 4LL * t - 1), db_at(s, 4LL * t)};
  }
  static void normals() {
    using namespace slot;
    cpu_contact_calc_normal_area_(ip_csup_face, ip_csup_conn, ip_csup_area, ip_csup_norm,
                                  ip_csup_h1, ip_csup_h2, ip_csup_h3, ip_face_ext, ip_node_coord);
  }
  static double allowances() {
    using namespace slot;
    double w = 0.0;
    csup_node_penetration_gpu_(ip_csup_conn, ip_csup_npene, ip_csup_ptr_pene, ip_csup_pene,
                               ip_csup_gpu_pene, ip_csup_part, ip_csup_area, ip_csup_dens,
                               ip_csup_face, ip_csup_crv, ip_csup_active, ip_csup_fcrv,
                               ip_csup_gpu_crv, ip_face_1, ip_node_vabs, w);
    return w;
  }
};

// Corners (0,0,0), (3,0,0), (0,4,0): unit normal +z, area 6, and the heights
// of corners 1, 2, 3 above their opposite edges 2.4, 3 and 4 along the
// in-plane unit directions towards them.
TEST_F(Geometry, NormalAreaAndHeightsOfAKnownTriangle) {
  build_model(two_cubes());
  const std::array<int32_t, 3> c = conn(1);
  const Vec3 corner[3] = {{0.0, 0.0, 0.0}, {3.0, 0.0, 0.0}, {0.0, 4.0, 0.0}};
  for (int k = 0; k < 3; ++k)
    for (int d = 0; d < 3; ++d) db_at(slot::ip_node_coord, 3LL * c[k] - 2 + d) = corner[k][d];
  normals();
  EXPECT_EQ(db_at(slot::ip_csup_area, 1), 6.0f);
  EXPECT_EQ(record(slot::ip_csup_norm, 1), (std::array<float, 4>{0.0f, 0.0f, 1.0f, 6.0f}));
  const std::array<float, 4> h1 = record(slot::ip_csup_h1, 1);
  const std::array<float, 4> expected1 = {-0.8f, -0.6f, 0.0f, 2.4f};
  for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(h1[k], expected1[k]) << k;
  EXPECT_EQ(record(slot::ip_csup_h2, 1), (std::array<float, 4>{1.0f, 0.0f, 0.0f, 3.0f}));
  EXPECT_EQ(record(slot::ip_csup_h3, 1), (std::array<float, 4>{0.0f, 1.0f, 0.0f, 4.0f}));
}

// The face shape values of the device bodies are those of the face
// shape-function library, for every face type.
TEST(FaceShapeValues, MatchTheLibrary) {
  const double points[][2] = {{0.2, 0.3}, {-0.7, 0.45}, {0.0, 0.0}, {0.9, -0.1}, {1.0, 1.0}};
  for (int32_t type = 1; type <= 6; ++type)
    for (const auto& p : points) {
      const bool triangle = type % 2 == 1;
      const double a = triangle ? 0.5 * (p[0] + 1.0) * 0.6 : p[0];
      const double b = triangle ? 0.5 * (p[1] + 1.0) * 0.4 : p[1];
      const double xi[3] = {a, b, triangle ? 1.0 - a - b : 0.0};
      double mine[16] = {}, library[16] = {};
      csup_face_shape_values_(type, xi, mine);
      if (triangle)
        shapefun_tri2_(library, xi, type);
      else
        shapefun_quad2_(library, xi, type);
      for (int k = 0; k < csup_face_node_count_(type); ++k)
        EXPECT_NEAR(mine[k], library[k], 1e-15) << "type " << type << " node " << k + 1;
    }
}

// A 27-node hexahedron whose top and bottom faces are bent into the cylinder
// z = z0 + c x^2 (sagitta c a^2 = 0.01 over the half-width a = 0.05), and a
// linear tetrahedron. The points of the bent faces lie on the cylinder and
// those of the side faces in their planes; the bent faces measure their
// sagitta below their centre, the flat and the 3-node faces (0, 0).
class CurvedFace : public Geometry {
 protected:
  static constexpr double kHalfWidth = 0.05, kBend = 4.0, kHeight = 0.1;
  static constexpr double kSagitta = kBend * kHalfWidth * kHalfWidth;

  static std::string deck() {
    std::ostringstream nodes, hex;
    nodes.precision(17);
    hex << "*ELEMENT_QHEX\n1, 1";
    for (int32_t k = 1; k <= 27; ++k) {
      double pt[4];
      solid_node_point_(kHexq, k, pt);
      const double x = kHalfWidth * pt[0], y = kHalfWidth * pt[1];
      const double z = 0.5 * kHeight * (pt[2] + 1.0) + kBend * x * x;
      nodes << k << ", " << x << ", " << y << ", " << z << "\n";
      hex << ((k - 1) % 10 == 0 ? "\n" : ", ") << k;
    }
    nodes << "28, 0.0, 0.0, 0.3\n29, 0.1, 0.0, 0.3\n30, 0.0, 0.1, 0.3\n31, 0.0, 0.0, 0.4\n";
    return "*KEYWORD\n*TIME\n1.0e-4\n*UNIT_SYSTEM\nSI\n*MAT_ELASTIC\n1, 7800.0, 2.1e11, 0.3\n"
           "*PART\n\"bent\"\n1, 1\n*PART\n\"tet\"\n2, 1\n*NODE\n" +
           nodes.str() + hex.str() + "\n*ELEMENT_LTET\n2, 2, 28, 29, 30, 31\n" + kContact +
           "*END\n";
  }
  static Vec3 face_normal(int32_t f) {
    return {db_at(slot::ip_face_norm, 3LL * f - 2), db_at(slot::ip_face_norm, 3LL * f - 1),
            db_at(slot::ip_face_norm, 3LL * f)};
  }
};

TEST_F(CurvedFace, PointsLieOnTheFace) {
  build_model(deck());
  cycle();
  int64_t checked = 0;
  for (int32_t t = 1; t <= triangles(); ++t) {
    const int32_t f = face_of(t);
    if (db_at(slot::ip_face_1, 6LL * f - 1) != 4) continue;
    const Vec3 m = face_normal(f);
    for (int64_t k = db_at(slot::ip_csup_ptr_pene, t); k < db_at(slot::ip_csup_ptr_pene, t + 1);
         ++k) {
      const Vec3 p = point(slot::ip_csup_xc, k);
      ++checked;
      if (std::abs(m[2]) > 0.5) {
        const double z0 = db_at(slot::ip_face_center, 3LL * f) > kHeight / 2 ? kHeight : 0.0;
        EXPECT_NEAR(p[2], z0 + kBend * p[0] * p[0], 1e-12) << "face " << f << " point " << k;
        EXPECT_LE(std::abs(p[0]), kHalfWidth + 1e-12);
      } else if (std::abs(m[0]) > 0.5) {
        EXPECT_NEAR(std::abs(p[0]), kHalfWidth, 1e-12);
      } else {
        EXPECT_NEAR(std::abs(p[1]), kHalfWidth, 1e-12);
      }
    }
  }
  EXPECT_EQ(checked, 6 * 9);  // 3 x 3 points on each of the six faces
}

TEST_F(CurvedFace, CurvatureIsTheSagittaOnBentFacesAndZeroOnFlatOnes) {
  build_model(deck());
  cycle();
  int bent = 0, flat = 0, triangular = 0;
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
    if (db_at(slot::ip_face_ext, f) == 0) continue;
    const float above = db_at(slot::ip_csup_fcrv, 2LL * f - 1);
    const float below = db_at(slot::ip_csup_fcrv, 2LL * f);
    const int32_t type = db_at(slot::ip_face_1, 6LL * f - 1);
    const Vec3 m = face_normal(f);
    if (type == 4 && std::abs(m[2]) > 0.5) {
      // The middle row of nodes lies c a^2 below the plane of the corners,
      // on the side away from the normal when it points up.
      const float on_normal_side = m[2] > 0 ? above : below;
      const float away = m[2] > 0 ? below : above;
      EXPECT_EQ(on_normal_side, 0.0f) << f;
      EXPECT_NEAR(away, kSagitta, 1e-9) << f;
      ++bent;
    } else {
      EXPECT_NEAR(above, 0.0f, 1e-12) << f;
      EXPECT_NEAR(below, 0.0f, 1e-12) << f;
      ++(type == 1 ? triangular : flat);
    }
  }
  EXPECT_EQ(bent, 2);
  EXPECT_EQ(flat, 4);
  EXPECT_EQ(triangular, 4);
}

struct LengthCase {
  const char* name;
  double upper;          // edge of the upper cube
  bool all_off;          // every triangle switched off
  double (*expected)();  // characteristic length
};

class CharacteristicLength : public Geometry, public ::testing::WithParamInterface<LengthCase> {};

// W = max(sqrt(smallest area), 0.2 sqrt(mean area)) over the active
// triangles (0.2 in single precision); 1e10 with none active.
TEST_P(CharacteristicLength, FollowsItsRule) {
  const LengthCase& c = GetParam();
  build_model(two_cubes(0.1, c.upper));
  cycle();
  if (c.all_off)
    for (int32_t t = 1; t <= triangles(); ++t) db_at(slot::ip_csup_active, t) = 0;
  const double w = allowances();
  EXPECT_NEAR(w, c.expected(), 1e-7 * c.expected());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CharacteristicLength,
    ::testing::Values(
        // Equal triangles: the smallest area gives W.
        LengthCase{"equal_cubes", 0.1, false, [] { return std::sqrt(half_square(0.1)); }},
        // Twelve triangles of 5e-3 and twelve of 5e-5 m^2: 0.2 sqrt(mean)
        // = 0.01005 m exceeds sqrt(5e-5) = 0.00707 m.
        LengthCase{"small_and_large", 0.01, false,
                   [] {
                     return static_cast<double>(0.2f) *
                            std::sqrt((half_square(0.1) + half_square(0.01)) / 2.0);
                   }},
        LengthCase{"no_active_triangle", 0.1, true, [] { return 1e10; }}),
    [](const auto& info) { return std::string(info.param.name); });

struct AllowanceCase {
  const char* name;
  bool start_time;
  float point_penetration;  // of every point of the triangle
  bool zero_area;
  float expected;  // penetration allowance of the polygons
};

class Allowance : public Geometry, public ::testing::WithParamInterface<AllowanceCase> {};

// Triangle 1 of the lower cube (m = 0.78 kg, A = 0.005 m^2, rho = 7800, so a
// thickness m / (A rho) = 0.02 m) with face curvature (2e-3, 1e-3), corner
// penetrations 1e-3, 2e-3, 5e-4 and corner speeds up to 10 m/s (dt = 1e-6 s).
// Curvature allowance 1.5 x 2e-3; curvature pair 1.5 x (2e-3, 1e-3) +
// 1e-6 sqrt(A); penetration allowance the largest corner penetration, at the
// start time max(min(thickness, sqrt A), u + crv + v dt + 0.01 sqrt A) when
// A > 0.
TEST_P(Allowance, CurvatureAndPenetrationAllowances) {
  const AllowanceCase& c = GetParam();
  build_model(two_cubes());
  cycle();
  const int32_t t = 1, f = face_of(t);
  const std::array<int32_t, 3> corners = conn(t);
  db_at(slot::ip_csup_fcrv, 2LL * f - 1) = 2e-3f;
  db_at(slot::ip_csup_fcrv, 2LL * f) = 1e-3f;
  const float corner_penetration[3] = {1e-3f, 2e-3f, 5e-4f};
  const double speed[3] = {4.0, 10.0, 2.0};
  for (int k = 0; k < 3; ++k) {
    db_at(slot::ip_csup_npene, 5LL * corners[k] - 4) = corner_penetration[k];
    db_at(slot::ip_node_vabs, corners[k]) = speed[k];
  }
  for (int64_t k = db_at(slot::ip_csup_ptr_pene, t); k < db_at(slot::ip_csup_ptr_pene, t + 1); ++k)
    db_at(slot::ip_csup_pene, k) = c.point_penetration;
  if (c.zero_area) db_at(slot::ip_csup_area, t) = 0.0f;
  rg(kCurrentTime) = c.start_time ? rg(kStartTime) : rg(kStartTime) + 1e-6;
  // An inactive triangle keeps its curvature allowance and gets no allowance.
  db_at(slot::ip_csup_active, 2) = 0;
  db_at(slot::ip_csup_crv, 2) = 9.0f;
  allowances();
  const double root = c.zero_area ? 0.0 : std::sqrt(half_square(0.1));
  EXPECT_FLOAT_EQ(db_at(slot::ip_csup_crv, t), 3e-3f);
  EXPECT_FLOAT_EQ(db_at(slot::ip_csup_gpu_crv, 2LL * t - 1),
                  static_cast<float>(3e-3 + 1e-6 * root));
  EXPECT_FLOAT_EQ(db_at(slot::ip_csup_gpu_crv, 2LL * t), static_cast<float>(1.5e-3 + 1e-6 * root));
  EXPECT_FLOAT_EQ(db_at(slot::ip_csup_gpu_pene, t), c.expected);
  EXPECT_EQ(db_at(slot::ip_csup_crv, 2), 9.0f);
  EXPECT_EQ(db_at(slot::ip_csup_gpu_pene, 2), 0.0f);
}

const double kRootA = std::sqrt(half_square(0.1));
INSTANTIATE_TEST_SUITE_P(
    Cases, Allowance,
    ::testing::Values(AllowanceCase{"later_cycle", false, 0.05f, false, 2e-3f},
                      // u + crv + v dt + 0.01 sqrt A = 1e-3 + 3e-3 + 1e-5 + 7.07e-4 < 0.02.
                      AllowanceCase{"start_thickness", true, 1e-3f, false, 0.02f},
                      AllowanceCase{"start_reach", true, 0.05f, false,
                                    static_cast<float>(0.05 + 3e-3 + 1e-5 + 0.01 * kRootA)},
                      AllowanceCase{"start_zero_area", true, 0.05f, true, 2e-3f}),
    [](const auto& info) { return std::string(info.param.name); });

// The face and point buffers: the first cycle writes the current slot
// (ip_csup_xf, ip_csup_xc at cycle 0) from the node coordinates and the
// previous slot from the previous ones; an ordinary cycle writes only its
// current slot (ip_csup_xf0 at cycle 1); a forced cycle both.
TEST_F(Geometry, PreviousSlotWrittenOnlyInTheFirstAndForcedCycles) {
  build_model(two_cubes());
  const int64_t n = ig(kNodeCount), nf = ig(kFaceCount), np = ig(kContactPointCount);
  for (int64_t i = 1; i <= 3 * n; ++i)
    db_at(slot::ip_node_old_coord, i) = db_at(slot::ip_node_coord, i) - 1e-3;
  // Face node coordinates as the buffers should hold them.
  auto expect_face = [&](slot::R buffer, slot::R source, const char* what) {
    for (int32_t f = 1; f <= nf; ++f)
      for (int a = 1; a <= 4; ++a) {
        const int32_t node = db_at(slot::ip_face_1, 6LL * (f - 1) + a);
        for (int d = 0; d < 3; ++d)
          ASSERT_EQ(db_at(buffer, 48LL * (f - 1) + 3 * (a - 1) + d + 1),
                    db_at(source, 3LL * node - 2 + d))
              << what << " face " << f;
      }
  };
  auto poison = [](slot::R buffer, int64_t length) {
    for (int64_t i = 1; i <= length; ++i) db_at(buffer, i) = 12345.0;
  };
  auto untouched = [](slot::R buffer, int64_t length) {
    for (int64_t i = 1; i <= length; ++i)
      if (db_at(buffer, i) != 12345.0) return false;
    return true;
  };

  cycle();  // cycle 0 at the start time
  expect_face(slot::ip_csup_xf, slot::ip_node_coord, "cycle 0 current");
  expect_face(slot::ip_csup_xf0, slot::ip_node_old_coord, "cycle 0 previous");
  // The points of the previous slot sit 1e-3 below those of the current.
  for (int64_t k = 1; k <= np; ++k)
    for (int d = 0; d < 3; ++d)
      EXPECT_NEAR(point(slot::ip_csup_xc0, k)[d], point(slot::ip_csup_xc, k)[d] - 1e-3, 1e-15);

  move(9, 16, {0.0, 0.0, 1e-4});
  poison(slot::ip_csup_xf, 48 * nf);
  cycle();  // cycle 1, ordinary: xf0 current, xf untouched
  EXPECT_FALSE(searched());
  expect_face(slot::ip_csup_xf0, slot::ip_node_coord, "cycle 1 current");
  EXPECT_TRUE(untouched(slot::ip_csup_xf, 48 * nf));

  move(9, 16, {0.0, 0.0, 1e-4});
  ig(kContactRebuild) = 1;
  poison(slot::ip_csup_xf0, 48 * nf);
  cycle();  // cycle 2, forced: xf current, xf0 previous rewritten
  EXPECT_TRUE(searched());
  expect_face(slot::ip_csup_xf, slot::ip_node_coord, "cycle 2 current");
  expect_face(slot::ip_csup_xf0, slot::ip_node_old_coord, "cycle 2 previous");
}

// The previous points of a cycle are where the points were a cycle before:
// after the whole model moves by d, each previous point sits d below its
// current one, in ordinary cycles (whose previous slot the cycle before
// filled) and in forced ones alike, and an ordinary cycle's previous points
// are the last cycle's current points bit for bit.
TEST_F(Geometry, PreviousPointsAreThoseOfTheCycleBefore) {
  build_model(two_cubes());
  const int64_t n = ig(kNodeCount), np = ig(kContactPointCount);
  ASSERT_GT(np, 0);
  auto points = [np](slot::R s) {
    std::vector<double> all;
    for (int64_t i = 1; i <= 3 * np; ++i) all.push_back(db_at(s, i));
    return all;
  };
  auto expect_moved = [&](slot::R current, slot::R previous, const Vec3& d, const char* what) {
    for (int64_t k = 1; k <= np; ++k)
      for (int c = 0; c < 3; ++c)
        ASSERT_NEAR(point(previous, k)[c], point(current, k)[c] - d[static_cast<size_t>(c)], 1e-15)
            << what << " point " << k;
  };
  struct Step {
    Vec3 d;
    bool forced;
    const char* what;
  };
  const Step steps[] = {{{0.0, 0.0, 1e-4}, false, "cycle 1"},
                        {{2e-4, -1e-4, 0.0}, false, "cycle 2"},
                        {{0.0, 3e-4, 0.0}, true, "cycle 3, forced"},
                        {{-1e-4, 0.0, 2e-4}, false, "cycle 4"}};
  hold();
  cycle();  // cycle 0 at the start time
  for (const Step& s : steps) {
    const bool odd = (ig(kRunCycleCounter) & 1) != 0;
    const slot::R current = odd ? slot::ip_csup_xc0 : slot::ip_csup_xc;
    const slot::R previous = odd ? slot::ip_csup_xc : slot::ip_csup_xc0;
    const std::vector<double> before = points(previous);
    move(1, static_cast<int32_t>(n), s.d);
    if (s.forced) ig(kContactRebuild) = 1;
    cycle();
    expect_moved(current, previous, s.d, s.what);
    if (!s.forced) EXPECT_EQ(points(previous), before) << s.what;
  }
}

// ---- Thread count -------------------------------------------------------------------------------

// Two rows of 300 distorted hexahedra, the upper one turning and sliding over
// 12 cycles: the geometry, the travel box and the budgets come out bitwise
// equal at 1 and 4 threads.
class ThreadCount : public Geometry {
 protected:
  struct Result {
    std::vector<double> reals;
    std::vector<float> singles;
  };
  template <class T>
  static void append(std::vector<T>& out, DbView<T> view) {
    out.insert(out.end(), view.begin(), view.end());
  }
  Result run(int threads) {
    omp_set_num_threads(threads);
    ContactDeck d;
    d.part(1, 1).part(2, 1);
    d.row(1, 300, {0.0, 0.0, 0.0}, 0.01);
    d.row(2, 300, {0.0, 0.0, 0.01}, 0.01);
    d.add(kContact);
    build_model(d.str());
    const int32_t nodes = ig(kNodeCount);
    for (int32_t id = 1; id <= nodes; ++id)
      for (int k = 0; k < 3; ++k) x(id)[k] += 1e-4 * std::sin(1.7 * id + 2.3 * k);
    Result r;
    for (int c = 0; c < 12; ++c) {
      const int64_t n = ig(kNodeCount);
      for (int64_t i = 1; i <= 3 * n; ++i)
        db_at(slot::ip_node_old_coord, i) = db_at(slot::ip_node_coord, i);
      for (int32_t id = nodes / 2 + 1; id <= nodes; ++id) {
        double* p = x(id);
        p[0] += 2e-5 * (1.0 + 0.1 * c) + 1e-6 * p[1];
        p[1] -= 1e-6 * p[0];
      }
      cycle();
      r.reals.push_back(rg(kSearchBudget));
      r.reals.push_back(contact_rdat(1, csup_rdat::kDisplacementSpread));
    }
    using namespace slot;
    for (slot::R s : {ip_csup_xf, ip_csup_xf0, ip_csup_xc, ip_csup_xc0})
      append(r.reals, db_view(s));
    for (slot::S s : {ip_csup_area, ip_csup_norm, ip_csup_h1, ip_csup_h2, ip_csup_h3, ip_csup_fcrv,
                      ip_csup_crv, ip_csup_gpu_crv, ip_csup_gpu_pene, ip_csup_ndisp, ip_csup_dens})
      append(r.singles, db_view(s));
    r.reals.push_back(allowances());
    return r;
  }
};

TEST_F(ThreadCount, GeometryBoxesAndBudgetsAreBitwiseEqual) {
  const Result one = run(1);
  ASSERT_GT(triangles(), 2 * 2048);
  ASSERT_GT(ig(kContactPointCount), 4 * 256);
  TearDown();
  SetUp();
  const Result four = run(4);
  ASSERT_EQ(one.reals.size(), four.reals.size());
  ASSERT_EQ(one.singles.size(), four.singles.size());
  EXPECT_EQ(std::memcmp(one.reals.data(), four.reals.data(), one.reals.size() * sizeof(double)), 0);
  EXPECT_EQ(
      std::memcmp(one.singles.data(), four.singles.data(), one.singles.size() * sizeof(float)), 0);
}

}  // namespace
