// Ties of particle sub-domains on hand-built records: pair springs
// 0.1 m_k / l^2 (tension and compression, the largest step, partners out of
// play, a particle paired with itself), and face ties on the top face of a
// unit hexahedron (reference distance in the first cycle of a run that does
// not start at 0, spring beyond it, damping on the relative velocity, forces
// shared by the face nodes, the command's force sum, non-exterior faces).
#include "particles/sph/particle_sph_merge.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "database.h"
#include "face_projection.h"
#include "globals.h"
#include "mesh_access.h"
#include "model/build/build_test_support.h"

namespace {

using namespace pdomain;

struct PairCase {
  std::string name;
  float x2;       // partner position on x (particle 1 at the origin)
  float stored;   // largest step seen before the cycle
  int32_t leak2;  // partner out of play
  double force;   // expected x force on particle 2
  float stored_after;
};

// d0 = 0.1, m_k = 2, dt = 1e-3.
TEST(SphPairTies, SpringsOnHandBuiltPairs) {
  const PairCase cases[] = {
      {"stretched", 0.12f, 0.0f, 0, -0.1 * 2 / 1e-6 * (0.12f - 0.1f), 1e-3f},
      {"compressed", 0.08f, 0.0f, 0, -0.1 * 2 / 1e-6 * (0.08f - 0.1f), 1e-3f},
      {"larger step seen", 0.12f, 2e-3f, 0, -0.1 * 2 / 4e-6 * (0.12f - 0.1f), 2e-3f},
      {"partner out of play", 0.12f, 0.0f, 1, 0.0, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t record[10] = {1, 1, 1};
    const int32_t partner[1] = {2};
    float val[4] = {0.1f, 2.0f, c.stored, 0.0f};
    const float coord[8] = {0, 0, 0, 0.05f, c.x2, 0, 0, 0.05f};
    const int32_t leak[2] = {0, c.leak2};
    float force[8] = {};
    merge_sph_sph_1_({record, partner, val, 1}, coord, leak, force, 1e-3);
    EXPECT_NEAR(force[4], c.force, 1e-6 * std::fabs(c.force) + 1e-9);
    EXPECT_EQ(force[0], -force[4]);  // momentum kept
    EXPECT_EQ(force[1], 0.0f);
    EXPECT_EQ(force[5], 0.0f);
    EXPECT_EQ(val[2], c.stored_after);
  }
}

// A sub-domain tied to itself pairs a particle with itself at s = 0: no force
// and no NaN; its other pairs still act.
TEST(SphPairTies, SelfPairGivesNoForce) {
  const int32_t record[10] = {1, 1, 2};
  const int32_t partner[2] = {1, 2};
  float val[8] = {0.0f, 1.0f, 0.0f, 0.0f, 0.1f, 1.0f, 0.0f, 0.0f};
  const float coord[8] = {0, 0, 0, 0.05f, 0.11f, 0, 0, 0.05f};
  const int32_t leak[2] = {0, 0};
  float force[8] = {};
  merge_sph_sph_1_({record, partner, val, 1}, coord, leak, force, 1e-3);
  for (float f : force) EXPECT_TRUE(std::isfinite(f));
  EXPECT_NEAR(force[4], -0.1 / 1e-6 * (0.11f - 0.1f), 1e-3);
  EXPECT_EQ(force[0] + force[4], 0.0f);
}

class SphFaceTies_ : public BuildTest {
 protected:
  int32_t face = 0;
  std::vector<double> node_velo, node_force;
  std::array<double, 3> xi{}, normal{};
  double dn = 0.0;
  int32_t irec[10] = {};
  float rrec[10] = {};
  double merge_data[50] = {};
  float coord[4] = {}, velo[4] = {}, force[4] = {};

  // The top face (z = 1) of a unit hexahedron; a particle 0.05 above its
  // centre tied to it with mass 2.
  void SetUp() override {
    BuildTest::SetUp();
    build_deck(hexl_block_deck(1));
    std::set<int32_t> top;
    for (int32_t id = 5; id <= 8; ++id) top.insert(node_u2i_(id, 0));
    for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
      std::set<int32_t> have;
      for (int k = 1; k <= 4; ++k) have.insert(db_at(slot::ip_face_1, 6LL * (f - 1) + k));
      if (have == top) face = f;
    }
    ASSERT_GT(face, 0);
    ensure_array(slot::ip_face_ext, ig(kFaceCount));
    db_at(slot::ip_face_ext, face) = 1;
    node_velo.assign(3 * 8, 0.0);
    node_force.assign(3 * 8, 0.0);
    double dist = 0.0;
    face_parloc_point_(std::array<double, 3>{0.5, 0.5, 1.05}, face, xi, dn, dist, 1);
    face_normal_at_parametric_location_(face, xi, normal);
    ASSERT_NEAR(std::fabs(dn), 0.05, 1e-12);
    const int32_t iw[4] = {1, 1, face, face_type_(face)};
    for (int k = 0; k < 4; ++k) irec[k] = iw[k];
    const float rw[5] = {float(xi[0]), float(xi[1]), float(xi[2]), float(dn), 2.0f};
    for (int k = 0; k < 5; ++k) rrec[k] = rw[k];
    merge_data[19] = -7.0;
    place(0.0);
  }
  // The particle `off` above its target point along the face normal.
  void place(double off) {
    for (int a = 0; a < 3; ++a)
      coord[a] = static_cast<float>((a == 2 ? 1.0 : 0.5) + (dn + off) * normal[a]);
    coord[3] = 0.05f;
  }
  void cycle(double time) {
    for (float& f : force) f = 0.0f;
    node_force.assign(3 * 8, 0.0);
    merge_sph_fe_1_({irec, rrec, 1}, coord, velo, force, node_velo.data(), node_force.data(),
                    merge_data, 1, time, 0.5, 1e-3, 1e20);
  }
  std::array<double, 3> node_sum() const {
    std::array<double, 3> s{};
    for (int n = 0; n < 8; ++n)
      for (int a = 0; a < 3; ++a) s[a] += node_force[3 * n + a];
    return s;
  }
};

// A run starting at t = 0.5 with its particle 0.02 off the target: the first
// cycle takes 0.02 as reference and does not pull; 0.01 further the spring
// pulls with 0.05 m / h^2 * 0.01 (h = dt without a particle step limit).
TEST_F(SphFaceTies_, ReferenceInTheFirstCycleThenSpring) {
  place(0.02);
  cycle(0.5);
  EXPECT_NEAR(rrec[5], 0.02, 1e-6);
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(force[a], 0.0, 1e-6);
  place(0.03);
  cycle(0.501);
  const double f = 0.05 * 2.0 / 1e-6 * 0.01;
  const std::array<double, 3> nodes = node_sum();
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR(force[a], -f * normal[a], 1e-3 * f);
    EXPECT_NEAR(nodes[a], f * normal[a], 1e-3 * f);
    EXPECT_NEAR(merge_data[a], f * normal[a], 1e-3 * f);
  }
  // Closer than the reference only damping acts (none at rest).
  place(0.01);
  cycle(0.502);
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(force[a], 0.0, 1e-6);
}

// Damping 0.5 m / h on the particle's velocity relative to the face; each of
// the four corner nodes of the face takes a quarter at its centre.
TEST_F(SphFaceTies_, DampingOnTheRelativeVelocity) {
  cycle(0.5);
  velo[0] = 1.0f;
  std::array<int32_t, 16> nodes{};
  get_face_nodes_(face, nodes);
  for (int k = 0; k < 4; ++k) node_velo[3 * (nodes[k] - 1) + 1] = 2.0;
  cycle(0.501);
  const double kd = 0.5 * 2.0 / 1e-3;
  EXPECT_NEAR(force[0], -kd * 1.0, 1e-6 * kd);
  EXPECT_NEAR(force[1], -kd * -2.0, 1e-6 * kd);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(node_force[3 * (nodes[k] - 1)], 0.25 * kd, 1e-6 * kd);
    EXPECT_NEAR(node_force[3 * (nodes[k] - 1) + 1], -0.5 * kd, 1e-6 * kd);
  }
  EXPECT_NEAR(merge_data[0], kd, 1e-6 * kd);
}

TEST_F(SphFaceTies_, NoForceWhileTheFaceIsNotExterior) {
  cycle(0.5);
  velo[0] = 1.0f;
  db_at(slot::ip_face_ext, face) = 0;
  cycle(0.501);
  for (int a = 0; a < 3; ++a) EXPECT_EQ(force[a], 0.0f);
  EXPECT_EQ(merge_data[0], 0.0);
}

}  // namespace
