// SPH geometry records and inside tests: record rules, primitives with and
// without tolerance, composites left to right, the part-surface ray test
// against the box it meshes, the front-face preference, the earlier-geometry
// count and the part node count.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "mesh_access.h"
#include "model/build/build_test_support.h"
#include "sph/services/sph_services.h"
#include "support/scratch_run.h"

namespace {

// Hexahedron of part `part` over [lo, hi], nodes and element numbered from
// `first`.
std::string hexahedron(int32_t first, int32_t part, std::array<double, 3> lo,
                       std::array<double, 3> hi) {
  std::ostringstream d;
  d << "*NODE\n";
  const int order[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                           {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  for (int n = 0; n < 8; ++n) {
    d << first + n;
    for (int a = 0; a < 3; ++a) d << ", " << (order[n][a] ? hi[a] : lo[a]);
    d << "\n";
  }
  d << "*ELEMENT_SOLID\n" << first << ", " << part;
  for (int n = 0; n < 8; ++n) d << ", " << first + n;
  d << "\n";
  return d.str();
}

// The 4 x 4 x 4 block [0, 4]^3 of part 1, two stacked pairs of hexahedra of
// part 2 for the front-face cases, a part without elements, and geometries.
std::string geometry_deck(const std::string& extra = "") {
  std::string deck = hexl_block_deck(4);
  deck.replace(deck.find("1, 0\n*NODE"), 4, "1, 1");
  std::string more =
      "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n*PART\n\"pairs\"\n2, 1\n"
      "*PART\n\"none\"\n3, 1\n";
  // Behind faces at z = 1 (tops of B), front faces at z = 1.05 and 1.06.
  more += hexahedron(1001, 2, {10, 10, 0}, {11, 11, 1});
  more += hexahedron(1011, 2, {10, 10, 1.05}, {11, 11, 2});
  more += hexahedron(1021, 2, {20, 20, 0}, {21, 21, 1});
  more += hexahedron(1031, 2, {20, 20, 1.06}, {21, 21, 2});
  more +=
      "*GEOMETRY_BOX\n1, 0\n0.0, 0.0, 0.0, 2.0, 2.0, 0.0\n"
      "*GEOMETRY_SPHERE\n5, 0\n0.0, 0.0, 0.0, 1.0\n"
      "*GEOMETRY_SPHERE\n7, 0\n0.5, 0.0, 0.0, 0.5\n"
      "*GEOMETRY_COMPOSITE\n10, 0\n5, -7\n"
      "*GEOMETRY_COMPOSITE\n11, 0\n21, -22, 23\n"
      "*GEOMETRY_COMPOSITE\n12, 0\n0, 5\n"
      "*GEOMETRY_BOX\n21, 0\n0.0, 0.0, 0.0, 2.0, 2.0, 2.0\n"
      "*GEOMETRY_BOX\n22, 0\n1.0, 1.0, 1.0, 3.0, 3.0, 3.0\n"
      "*GEOMETRY_BOX\n23, 0\n1.5, 1.5, 1.5, 4.0, 4.0, 4.0\n"
      "*GEOMETRY_PART\n30, 0\n1\n"
      // [0, 1]^3 in its own axes: x' along y, y' along -x, origin (5, 0, 0).
      "*GEOMETRY_BOX\n31, -1\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 0.0, 1.0\n"
      "0.0, -1.0, 0.0, 0.0, 5.0, 0.0, 0.0\n";
  deck.insert(deck.rfind("*END"), more + extra);
  return deck;
}

class SphGeometry : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    read_deck_text(geometry_deck());
    run_build_to_initial_states();
  }
  int32_t inside_2(int32_t id, std::array<double, 3> p, double t = 0.0) {
    int32_t type = 0, in = -1;
    GeoRecord r;
    sph::get_sph_geo_data_(id, type, r, 0);
    sph::geometry_inside_sph_2_(p.data(), r, type, in, t);
    return in;
  }
  int32_t inside_24101(int32_t id, std::array<float, 3> p) {
    int32_t type = 0, in = -1;
    GeoRecord r;
    sph::get_sph_geo_data_(id, type, r, 0);
    sph::geometry_inside_sph_(p.data(), r, type, in, 0.0);
    return in;
  }
  // Model face whose corners have the centroid c.
  int32_t face_at(std::array<double, 3> c) {
    for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
      double m[3] = {0, 0, 0};
      for (int k = 1; k <= 4; ++k) {
        const int32_t n = db_at(slot::ip_face_1, 6LL * (f - 1) + k);
        for (int a = 0; a < 3; ++a)
          m[a] += 0.25 * db_at(slot::ip_node_coord, 3LL * (n - 1) + a + 1);
      }
      if (std::abs(m[0] - c[0]) + std::abs(m[1] - c[1]) + std::abs(m[2] - c[2]) < 1e-9) return f;
    }
    return 0;
  }
};

}  // namespace

// Records: a box corner pair 0 on z is unbounded there, a box without its own
// axes gets value 7 = 1e-6 x the model's size, a part record keeps its frame
// word, an unknown ID answers -1 without a message.
TEST_F(SphGeometry, Records) {
  int32_t id = 1, type = 0;
  GeoRecord r;
  sph::get_sph_geo_data_(id, type, r, 0);
  EXPECT_EQ(type, kGeoBox);
  EXPECT_EQ(r[2], -1e20);
  EXPECT_EQ(r[5], 1e20);
  EXPECT_EQ(r[3], 2.0);
  EXPECT_DOUBLE_EQ(r[6], 1e-6 * 21.0);  // nodes span 0..21
  EXPECT_EQ(r[15], 0.0);
  id = 30;
  sph::get_sph_geo_data_(id, type, r, 0);
  EXPECT_EQ(type, kGeoPart);
  EXPECT_EQ(r[0], 1.0);
  EXPECT_EQ(r[15], 0.0);
  // A box with its own axes keeps value 7, an axis component.
  id = 31;
  sph::get_sph_geo_data_(id, type, r, 0);
  EXPECT_EQ(type, kGeoBox);
  EXPECT_EQ(r[6], 0.0);
  EXPECT_EQ(r[7], 1.0);
  EXPECT_EQ(r[15], -1.0);
  EXPECT_EQ(inside_2(31, {4.5, 0.5, 0.5}), 1);
  EXPECT_EQ(inside_2(31, {5.5, 0.5, 0.5}), 0);
  id = 404;
  sph::get_sph_geo_data_(id, type, r, 0);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(type, 0);
}

// Composites left to right, in both inside tests; a zero member ends the
// list, a member naming no geometry has no effect.
TEST_F(SphGeometry, Composites) {
  struct Row {
    const char* what;
    int32_t id;
    std::array<double, 3> p;
    int32_t inside;
  };
  const Row rows[] = {
      {"(5, -7): in 5 only", 10, {-0.5, 0.0, 0.0}, 1},
      {"(5, -7): in 5 and 7", 10, {0.5, 0.0, 0.0}, 0},
      {"(5, -7): in neither", 10, {1.5, 0.0, 0.0}, 0},
      {"(A, -B, C): in A and B, not C", 11, {1.2, 1.2, 1.2}, 0},
      {"(A, -B, C): in B and C", 11, {2.5, 2.5, 2.5}, 1},
      {"(A, -B, C): in A only", 11, {0.5, 0.5, 0.5}, 1},
      {"first member 0", 12, {0.0, 0.0, 0.0}, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(inside_2(row.id, row.p), row.inside) << row.what;
    const std::array<float, 3> pf{static_cast<float>(row.p[0]), static_cast<float>(row.p[1]),
                                  static_cast<float>(row.p[2])};
    EXPECT_EQ(inside_24101(row.id, pf), row.inside) << row.what << " (particle test)";
  }
  // A member naming no geometry (the geometry store refuses one in a deck).
  const GeoRecord unknown{99, 5};
  const double origin[3] = {0.0, 0.0, 0.0};
  const float origin_f[3] = {0.0f, 0.0f, 0.0f};
  int32_t in = -1;
  sph::geometry_inside_sph_2_(origin, unknown, kGeoCombination, in, 0.0);
  EXPECT_EQ(in, 1);
  in = -1;
  sph::geometry_inside_sph_(origin_f, unknown, kGeoCombination, in, 0.0);
  EXPECT_EQ(in, 1);
}

// The ray test of the meshed block [0, 4]^3 agrees with the box test on
// random points beyond 1e-6 of the surface.
TEST_F(SphGeometry, PartRayTestAgreesWithTheBox) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> u(-0.5, 4.5);
  int64_t wrong = 0, decided = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::array<double, 3> p{u(random), u(random), u(random)};
    double gap = 1e300;
    bool in = true;
    for (int a = 0; a < 3; ++a) {
      gap = std::min({gap, std::abs(p[a]), std::abs(p[a] - 4.0)});
      in = in && p[a] > 0.0 && p[a] < 4.0;
    }
    if (gap < 1e-6) continue;
    ++decided;
    wrong += inside_2(30, p) != (in ? 1 : 0);
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(decided, 19000);
  // Just before the first face along the ray (the axis of fewest buckets):
  // inside within the tolerance only.
  int32_t id = 30, type = 0;
  GeoRecord r;
  sph::get_sph_geo_data_(id, type, r, 0);
  const int64_t s = std::lround(r[1]);
  int32_t counts[3];
  for (int a = 0; a < 3; ++a) counts[a] = db_at(slot::ip_geo_list_nbuk, 3 * (s - 1) + a + 1);
  const int axis =
      counts[0] <= counts[1] && counts[0] <= counts[2] ? 0 : (counts[1] <= counts[2] ? 1 : 2);
  std::array<double, 3> q{2.5, 2.5, 2.5};
  q[axis] = -1e-3;
  EXPECT_EQ(inside_2(30, q, 2e-3), 1) << "within the tolerance";
  EXPECT_EQ(inside_2(30, q, 0.0), 0);
}

// A face seen from the front beats one seen from behind up to about 11 %
// farther away, in either order of the list.
TEST_F(SphGeometry, FrontFaceWinsWithinElevenPercent) {
  struct Row {
    double x, front_z;
    int32_t inside;
  };
  for (const Row& row : {Row{10.5, 1.05, 0}, Row{20.5, 1.06, 1}}) {
    const int32_t behind = face_at({row.x, row.x, 1.0});
    const int32_t front = face_at({row.x, row.x, row.front_z});
    ASSERT_GT(behind, 0);
    ASSERT_GT(front, 0);
    const double p[3] = {row.x, row.x, 0.5};
    for (const std::vector<int32_t>& list :
         {std::vector<int32_t>{behind, front}, std::vector<int32_t>{front, behind}}) {
      int32_t in = 0;
      sph::geo_point_inside_part_sph_(p, list, 1, 2, in, 3, 0.0);
      EXPECT_EQ(in, row.inside) << row.front_z << " first " << list[0];
    }
  }
}

// Earlier geometries: none for the first, none for an overlap-exempt
// geometry, part geometries skipped in fill mode.
TEST_F(SphGeometry, EarlierGeometries) {
  // SPH command data: geometry j's ID at position 2j + 3.
  std::vector<int32_t> list(12, 0);
  list[4] = 21, list[6] = 5, list[8] = 30, list[10] = 23;
  const double p[3] = {0.5, 0.5, 0.5};
  struct Row {
    const char* what;
    int32_t k;
    std::vector<int32_t> fill, overlap;
    int32_t count;
  };
  const Row rows[] = {
      {"first geometry", 1, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
      {"all three earlier", 4, {0, 0, 0, 0}, {0, 0, 0, 0}, 3},
      {"overlap allowed", 4, {0, 0, 0, 0}, {0, 0, 0, 1}, 0},
      {"part in fill mode", 4, {0, 0, 1, 0}, {0, 0, 0, 0}, 2},
      {"only the box", 2, {0, 0, 0, 0}, {0, 0, 0, 0}, 1},
  };
  for (const Row& row : rows) {
    int32_t count = -1;
    sph::inside_previous_geometry_sph_(list, p, row.k, row.fill, row.overlap, count, 0.0);
    EXPECT_EQ(count, row.count) << row.what;
  }
}

// Node counts of parts: the block's 125 nodes once each, four separate
// hexahedra, none for a part without elements.
TEST_F(SphGeometry, PartNodeCounts) {
  for (auto [id, expected] : {std::pair{1, 125}, std::pair{2, 32}, std::pair{3, 0}}) {
    int32_t count = -1;
    sph::count_nodes_(part_u2i_(id, 0), count);
    EXPECT_EQ(count, expected) << id;
  }
}

// Primitives of hand-made records, with and without tolerance.
TEST(SphPrimitives, InsideTests) {
  GeoRecord box{}, sphere{}, cone{}, hollow{}, ellipsoid{}, framed{};
  box = {0, 0, 0, 1, 1, 1};
  sphere = {0, 0, 0, 2.0, 1.0};
  cone = {0, 0, 0, 0, 0, 10, 2.0, 0.0, 1.0, 0.0};    // solid cone, radius 2 -> 1
  hollow = {0, 0, 0, 0, 0, 10, 2.0, 0.0, 2.0, 1.0};  // cylinder 2 with a conical hole 0 -> 1
  ellipsoid = {0, 0, 0, 3.0, 2.0, 1.0};
  // A box [0, 1]^3 in its own frame: x' along global y, y' along -x, origin
  // (5, 0, 0).
  framed = {0, 0, 0, 1, 1, 1, 0, 1, 0, -1, 0, 0, 5, 0, 0, -1};
  struct Row {
    const char* what;
    int32_t type;
    const GeoRecord* r;
    std::array<double, 3> p;
    double t;
    int32_t inside;
  };
  const Row rows[] = {
      {"box face, t = 0", kGeoBox, &box, {1.0, 0.5, 0.5}, 0.0, 0},
      {"box face, t = 1e-9", kGeoBox, &box, {1.0, 0.5, 0.5}, 1e-9, 1},
      {"box inside", kGeoBox, &box, {0.5, 0.5, 0.5}, 0.0, 1},
      {"sphere at the inner radius", kGeoSphere, &sphere, {1.0, 0.0, 0.0}, 0.0, 1},
      {"sphere at the outer radius", kGeoSphere, &sphere, {2.0, 0.0, 0.0}, 0.0, 0},
      {"sphere hole", kGeoSphere, &sphere, {0.5, 0.0, 0.0}, 0.0, 0},
      {"cone near A", kGeoPipe, &cone, {1.9, 0.0, 0.1}, 0.0, 1},
      {"cone near B, outside", kGeoPipe, &cone, {1.5, 0.0, 9.0}, 0.0, 0},
      {"cone beyond B", kGeoPipe, &cone, {0.0, 0.0, 10.5}, 0.0, 0},
      {"cone beyond B within t", kGeoPipe, &cone, {0.0, 0.0, 10.05}, 0.1, 1},
      {"hollow pipe near the axis at A", kGeoPipe, &hollow, {0.1, 0.0, 0.5}, 0.0, 1},
      {"hollow pipe axis at B", kGeoPipe, &hollow, {0.0, 0.0, 9.5}, 0.0, 0},
      {"hollow pipe wall at B", kGeoPipe, &hollow, {1.5, 0.0, 9.5}, 0.0, 1},
      {"ellipsoid inside", kGeoEllipsoid, &ellipsoid, {2.9, 0.0, 0.0}, 0.0, 1},
      {"ellipsoid outside", kGeoEllipsoid, &ellipsoid, {0.0, 0.0, 1.01}, 0.0, 0},
      {"own frame inside", kGeoBox, &framed, {4.5, 0.5, 0.5}, 0.0, 1},
      {"own frame outside", kGeoBox, &framed, {5.5, 0.5, 0.5}, 0.0, 0},
  };
  for (const Row& row : rows) {
    int32_t in = 0;
    sph::geometry_inside_1_sph_(row.p.data(), *row.r, row.type, in, row.t);
    EXPECT_EQ(in, row.inside) << row.what;
    int32_t in2 = -1;
    sph::geometry_inside_sph_2_(row.p.data(), *row.r, row.type, in2, row.t);
    EXPECT_EQ(in2, row.inside) << row.what;
  }
  int32_t any = -1;
  sph::geometry_inside_sph_2_(box.data(), box, 0, any, 0.0);
  EXPECT_EQ(any, 1) << "type 0";
}

// Inverse of 3 x 3 matrices, stored column after column.
TEST(SphPrimitives, Inverse3x3) {
  const double a[9] = {2, 1, 0, 0, 3, 1, 1, 0, 4};
  double b[9], det = 0.0;
  sph::sph_inv_3x3_(a, b, det);
  EXPECT_DOUBLE_EQ(det, 2 * 12 - 0 + 1 * 1);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      double s = 0.0;
      for (int k = 0; k < 3; ++k) s += a[k * 3 + r] * b[c * 3 + k];
      EXPECT_NEAR(s, r == c ? 1.0 : 0.0, 1e-14);
    }
  const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 0};
  sph::sph_inv_3x3_(singular, b, det);
  EXPECT_EQ(det, 0.0);
  for (double v : b) EXPECT_EQ(v, 0.0);
}

// The record errors stop the run with their numbered messages.
class SphGeometryRecordDeathTest : public BuildTest {};
TEST_F(SphGeometryRecordDeathTest, ReportedUnderTheirMessages) {
  struct Row {
    const char* what;
    const char* geometries;
    int32_t id;
    const char* text;
  };
  const Row rows[] = {
      {"second command of an ID",
       "*GEOMETRY_BOX\n4, 0\n0,0,0,1,1,1\n*GEOMETRY_BOX\n4, 0\n0,0,0,2,2,2\n", 4,
       "Multiply defined geometry ID"},
      {"unknown coordinate system", "*GEOMETRY_BOX\n4, 77\n0,0,0,1,1,1\n", 4,
       "Invalid coordinate system ID"},
      {"seed node not a node", "*GEOMETRY_SEED_NODE\n4, 0\n9999\n", 4, "Invalid node ID"},
  };
  for (const Row& row : rows) {
    std::string deck = hexl_block_deck(1);
    deck.insert(deck.rfind("*END"), row.geometries);
    int32_t id = row.id, type = 0;
    GeoRecord r;
    EXPECT_STOP_SAYING(
        {
          read_deck_text(deck);
          run_build();
          sph::get_sph_geo_data_(id, type, r, kKeywordSph);
        },
        row.text)
        << row.what;
  }
}

// The stops of the SPH set-up keep their line on standard output and end
// through the orderly stop: exit code 1 and a record in the error file.
TEST_F(SphGeometryRecordDeathTest, SetUpStopsLeaveAnErrorRecord) {
  struct Row {
    void (*stop)();
    const char* line;
    const char* record;
  };
  const Row rows[] = {
      {sph::sph_stop_allocation_failed_, "SPH module CPU memory allocation failed",
       "Failed to allocate CPU memory"},
      {sph::sph_stop_box2tmap_too_small_, "Error: Box2tMap too small",
       "Not enough memory allocated"},
      {sph::sph_stop_too_many_particles_,
       "SPH module, trying to create too many SPH particles, aborting",
       "Invalid number of particles"},
  };
  for (const Row& row : rows) {
    std::filesystem::remove(folder_ / "kestrom.err");
    EXPECT_STOP_SAYING(
        {
          read_deck_text("*KEYWORD\n*SPH\n1\n*END\n");
          row.stop();
        },
        row.line);
    std::ifstream err(folder_ / "kestrom.err");
    const std::string all((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find(row.record), std::string::npos) << row.line << ": " << all;
  }
}
