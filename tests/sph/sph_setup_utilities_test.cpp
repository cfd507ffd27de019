// Set-up utilities of the SPH model: the triangle check, the enclosed volume
// of a closed cube, the older inside lattice, and the removal of particles
// inside a closed structure with the compaction and ghost renumbering.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "model_sets.h"
#include "sph/build/sph_fill.h"
#include "sph/build/sph_setup_utilities.h"
#include "sph/services/sph_services.h"
#include "sph_build_fixture.h"
#include "support/scratch_run.h"
#include "surfaces.h"

namespace {

using namespace sph_test;

// Face records (six words: three nodes, no fourth, type 1), normals and
// interleaved node coordinates of a hand-made surface.
struct Faces {
  std::vector<int32_t> records, list;
  std::vector<double> reals, nodes;
  explicit Faces(const Surface& s) {
    for (int32_t t = 0; t < s.ntri(); ++t) {
      const int32_t* c = &s.triangles[3 * static_cast<size_t>(t)];
      records.insert(records.end(), {c[0], c[1], c[2], 0, 1, 0});
      reals.insert(reals.end(), {s.nx[t], s.ny[t], s.nz[t]});
      list.push_back(t + 1);
    }
    for (size_t k = 0; k < s.x.size(); ++k) nodes.insert(nodes.end(), {s.x[k], s.y[k], s.z[k]});
  }
};

TEST(SphFaceData, SilentOnTrianglesStopsOnAQuadrilateral) {
  const Faces f(cube(0.0, 1.0));
  testing::internal::CaptureStdout();
  sph::face_data_(f.list, 1, f.records);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  std::vector<int32_t> records = f.records;
  records[6 * 10 + 3] = 4;  // record 11 gets a fourth node
  EXPECT_STOP_SAYING(sph::face_data_(f.list, 1, records), "Error: not a triangle");
  // Record 12 lies beyond the eleven looked at.
  records[6 * 10 + 3] = 0;
  records[6 * 11 + 3] = 4;
  sph::face_data_(f.list, 1, records);
}

TEST(SphInsideLatticeOld, UnitShellAtPointThreeGivesSixtyFourPoints) {
  const Faces f(cube(0.0, 1.0));
  std::vector<double> points;
  std::vector<int32_t> flags;
  int64_t count = 0;
  int32_t first = 1, last = static_cast<int32_t>(f.list.size());
  sph::count_sph_in_old_(0, 0.3, 0.3, f.list, first, last, f.records, f.reals, f.nodes, points,
                         flags, count);
  ASSERT_EQ(count, 64);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 4);
  for (int32_t v : flags) EXPECT_EQ(v, 1);
  // Cell centres at pitch 0.25, k innermost.
  EXPECT_DOUBLE_EQ(points[0], 0.125);
  EXPECT_DOUBLE_EQ(points[2], 0.125);
  EXPECT_DOUBLE_EQ(points[5], 0.375);
  EXPECT_DOUBLE_EQ(points[3 * 63], 0.875);
  // A top height of 0.5 halves the z range (two cells).
  first = 1, last = static_cast<int32_t>(f.list.size());
  sph::count_sph_in_old_(0, 0.3, 0.5, f.list, first, last, f.records, f.reals, f.nodes, points,
                         flags, count);
  EXPECT_EQ(count, 4 * 4 * 2);
}

TEST(SphCleanupOld, RemovesTheBlockInsideAndCompactsWithGhosts) {
  const Faces f(cube(0.0, 1.0));
  const size_t faces = f.list.size();
  std::vector<int32_t> shell(faces, 0), active(faces, 1);
  // Particles 1..4: outside, inside, outside, inside; 5 a ghost of 2 (outside),
  // 6 a ghost of 3 (outside); 1 protected? no.
  const std::vector<std::array<float, 3>> at{{2, 2, 2}, {0.5f, 0.5f, 0.5f}, {-1, 0.5f, 0.5f},
                                             {0.25f, 0.75f, 0.5f}, {-0.5f, 0.5f, 0.5f},
                                             {1, 5, 0.5f}};
  const int64_t n = static_cast<int64_t>(at.size());
  std::vector<float> coord(4 * n), velo(4 * n), density(n);
  std::vector<int32_t> ghost{0, 0, 0, 0, 2, 3}, part(n);
  for (int64_t i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) coord[4 * i + c] = at[i][c];
    velo[4 * i + 3] = static_cast<float>(i + 1);
    density[i] = 10.0f * static_cast<float>(i + 1);
    part[i] = static_cast<int32_t>(i + 1);
  }
  sph::SphCompactArrays a{coord, velo, {density}, {part}, ghost};
  const int64_t kept =
      sph::init_sph_cleanup_2_old_(f.list, f.records, shell, active, f.reals, f.nodes, n, 0, a);
  // 2 and 4 inside; 5 mirrors 2 and goes with it; 1, 3, 6 stay in order.
  ASSERT_EQ(kept, 3);
  EXPECT_EQ(part[0], 1);
  EXPECT_EQ(part[1], 3);
  EXPECT_EQ(part[2], 6);
  EXPECT_EQ(velo[4 * 2 + 3], 6.0f);
  EXPECT_EQ(density[1], 30.0f);
  EXPECT_EQ(ghost[2], 2);  // 6 mirrored old 3, now 2
  EXPECT_EQ(ghost[0], 0);
  // Inactive faces close nothing; protected particles stay.
  std::vector<int32_t> none(faces, 0);
  EXPECT_EQ(sph::init_sph_cleanup_2_old_(f.list, f.records, shell, none, f.reals, f.nodes, kept, 0, a),
            kept);
}

// The unit cube as six outward quadrilaterals (type 2) over nodes 1..8 at
// (i, j, k) = node 1 + i + 2 j + 4 k.
struct QuadCube {
  std::vector<int32_t> records, list, nodes_used;
  std::vector<double> nodes;
  QuadCube() {
    for (int k = 0; k < 2; ++k)
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) nodes.insert(nodes.end(), {double(i), double(j), double(k)});
    const int32_t q[6][4] = {{1, 3, 4, 2}, {5, 6, 8, 7}, {1, 2, 6, 5},
                             {3, 7, 8, 4}, {1, 5, 7, 3}, {2, 4, 8, 6}};
    for (int f = 0; f < 6; ++f) {
      records.insert(records.end(), {q[f][0], q[f][1], q[f][2], q[f][3], 2, 0});
      list.push_back(f + 1);
    }
    for (int32_t n = 1; n <= 8; ++n) nodes_used.push_back(n);
  }
};

TEST(SphCleanupBuckets, SizeRuleAndRetry) {
  std::array<double, 3> size{};
  std::array<int32_t, 3> counts{};
  const std::array<double, 6> unit{0, 0, 0, 1, 1, 1};
  EXPECT_NEAR(sph::init_sph_cleanup_bucket_size_(8, unit, size, counts), 0.5, 1e-12);
  EXPECT_EQ(counts, (std::array<int32_t, 3>{2, 2, 2}));
  EXPECT_DOUBLE_EQ(size[0], 0.5);
  const std::array<double, 6> bar{0, 0, 0, 4, 1, 1};
  sph::init_sph_cleanup_bucket_size_(10, bar, size, counts);
  EXPECT_EQ(counts, (std::array<int32_t, 3>{5, 1, 1}));
  // Every face of a cube over 1000 cells spans many: a retry with a smaller target.
  const QuadCube c;
  sph::SphFaceBuckets b;
  int32_t retry = 0;
  double factor = 0.0;
  sph::init_sph_cleanup_bucket_sort_(c.list, c.records, c.nodes, {10, 10, 10}, unit,
                                     {0.1, 0.1, 0.1}, b, retry, factor);
  EXPECT_EQ(retry, 1);
  EXPECT_NEAR(factor, 40.0 * 6 / 600.0, 1e-12);
  sph::init_sph_cleanup_bucket_sort_(c.list, c.records, c.nodes, {2, 2, 2}, unit,
                                     {0.5, 0.5, 0.5}, b, retry, factor);
  EXPECT_EQ(retry, 0);
  EXPECT_EQ(b.faces.size(), 24u);
}

TEST(SphCleanupBuckets, RemovesInsideKeepsOutsideAndMirrorsGhosts) {
  const QuadCube c;
  const std::vector<std::array<float, 3>> at{{0.5f, 0.5f, 0.5f}, {0.2f, 0.3f, 0.9f},
                                             {1.5f, 0.5f, 0.5f}, {1.0005f, 0.5f, 0.5f},
                                             {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 3.0f}};
  // 5 is a ghost of 4 tested at x = +0.5; 6 is a ghost of 1 (removed with it).
  const int64_t n = static_cast<int64_t>(at.size());
  std::vector<float> coord(4 * n), velo(4 * n);
  std::vector<int32_t> ghost{0, 0, 0, 0, 4, 1}, id(n), remove(n, 0);
  for (int64_t i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) coord[4 * i + k] = at[i][k];
    id[i] = static_cast<int32_t>(i + 1);
  }
  std::vector<int32_t> solid(6, 0);
  sph::SphCompactArrays a{coord, velo, {}, {id}, ghost};
  const int64_t kept = sph::init_sph_cleanup_1_(c.nodes_used, c.list, c.records, solid, c.nodes,
                                                n, remove, {1, 0, 0}, a);
  ASSERT_EQ(kept, 2);
  EXPECT_EQ(id[0], 3);
  EXPECT_EQ(id[1], 4);
  EXPECT_EQ(ghost[0], 0);
  EXPECT_EQ(remove[0], 0);
  // Faces of shell parts bound nothing.
  std::vector<int32_t> shells(6, 1);
  std::vector<float> c2{0.5f, 0.5f, 0.5f, 0.0f};
  std::vector<float> v2(4, 0.0f);
  std::vector<int32_t> r2(1, 0);
  sph::SphCompactArrays b{c2, v2, {}, {}, {}};
  EXPECT_EQ(sph::init_sph_cleanup_1_(c.nodes_used, c.list, c.records, shells, c.nodes, 1, r2,
                                     {0, 0, 0}, b),
            1);
}

class SphEnclosedVolume : public SphBuild {};

TEST_F(SphEnclosedVolume, ClosedUnitCubePrintsOneThenZero) {
  read_deck_text(sph_deck(
      "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n*PART\n\"cube\"\n1, 1\n*NODE\n"
      "1, 0, 0, 0\n2, 1, 0, 0\n3, 0, 1, 0\n4, 1, 1, 0\n5, 0, 0, 1\n6, 1, 0, 1\n7, 0, 1, 1\n"
      "8, 1, 1, 1\n*ELEMENT_SOLID\n1, 1, 1, 2, 4, 3, 5, 6, 8, 7\n*GEOMETRY_PART\n30, 0\n1\n"));
  run_build_to_initial_states();
  int32_t id = 30, type = 0;
  GeoRecord record{};
  sph::get_sph_geo_data_(id, type, record, 0);
  ASSERT_EQ(type, kGeoPart);
  const sph::SphPartGeometry g = sph::sph_part_geometry_(record);
  ASSERT_GE(g.last, g.first);
  std::vector<int32_t> counters(2 * static_cast<size_t>(ig(kFaceCount)), 1);
  ig(180) = 3;
  testing::internal::CaptureStdout();
  const double v = sph::enclosed_shell_volume_(g.first, g.last, counters);
  const std::string line = testing::internal::GetCapturedStdout();
  EXPECT_NEAR(v, 1.0, 1e-12);
  EXPECT_NE(line.find("Enclosed volume SPH geometry"), std::string::npos) << line;
  EXPECT_NE(line.find("3"), std::string::npos) << line;
  testing::internal::CaptureStdout();
  EXPECT_EQ(sph::enclosed_shell_volume_(g.first, g.last, counters), 0.0);
  testing::internal::GetCapturedStdout();
}

}  // namespace
