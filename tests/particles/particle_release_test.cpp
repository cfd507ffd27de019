// The impulse release of the particle contacts on a hand-made surface: the
// temporal smoothing's series alpha, alpha (1 - alpha), ..., one smoothing
// pass between coplanar faces (0.9 I and 0.1 I; nothing across a fold),
// equal quarters on a face moving as a whole, interior nodes cleared, the
// weights of a small face beside large ones capped at its impulse, the
// uniform-load weights and the velocity-weighted shares.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "database.h"
#include "globals.h"
#include "model/build/build_test_support.h"
#include "particles/contact/particle_contact.h"
#include "particles/particle_domain.h"
#include "units_system.h"

namespace {

using namespace pdomain;

// Faces 1 and 2: unit squares side by side in z = 0 (nodes 1..6); face 3
// folded up 30 degrees at the edge x = 0 of face 1 (nodes 7, 8). All normals
// point +z (face 3: tilted), every node on the exterior surface.
class Release : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    ig(kNodeCount) = 8;
    ig(kFaceCount) = 3;
    create_array(slot::ip_face_1, 6 * 3);
    create_array(slot::ip_face_ext, 3);
    create_array(slot::ip_face_norm, 3 * 3);
    create_array(slot::ip_face_area, 3);
    create_array(slot::ip_face_neigh, 4 * 3);
    for (slot::R r : {slot::ip_node_velo, slot::ip_node_norm, slot::ip_node_force,
                      slot::ip_node_pforce, slot::ip_node_coord})
      create_array(r, 3 * 8);
    create_array(slot::ip_node_ext, 8);
    create_array(slot::ip_node_free, 8);
    create_array(slot::ip_pdomain_idata, 100);
    create_array(slot::ip_pdomain_rdata, 100);
    create_array(slot::ip_pdomain_face_imp, 6 * 3);
    create_array(slot::ip_pdomain_impulse, 3 * 8);
    create_array(slot::ip_sburn_dimp, 8);
    const int32_t faces[3][6] = {{1, 2, 5, 4, 2, 0}, {2, 3, 6, 5, 2, 0}, {7, 1, 4, 8, 2, 0}};
    const double normals[3][3] = {{0, 0, 1}, {0, 0, 1}, {-0.5, 0, std::sqrt(0.75)}};
    const int32_t neigh[3][4] = {{0, 2, 0, 3}, {0, 0, 0, 1}, {0, 1, 0, 0}};
    for (int f = 0; f < 3; ++f) {
      for (int k = 0; k < 6; ++k) db_at(slot::ip_face_1, 6 * f + k + 1) = faces[f][k];
      for (int k = 0; k < 4; ++k) db_at(slot::ip_face_neigh, 4 * f + k + 1) = neigh[f][k];
      for (int a = 0; a < 3; ++a) db_at(slot::ip_face_norm, 3 * f + a + 1) = normals[f][a];
      db_at(slot::ip_face_ext, f + 1) = 1;
      db_at(slot::ip_face_area, f + 1) = 1.0;
    }
    for (int k = 1; k <= 8; ++k) {
      db_at(slot::ip_node_ext, k) = 1;
      db_at(slot::ip_node_norm, 3 * k) = 1.0;
    }
    db_at(slot::ip_pdomain_idata, 1) = 1;  // air particles: arrival times kept
    rg(kTimeStep) = rg(kPreviousTimeStep) = 1e-6;
    rg(kCurrentTime) = 0.25;
    rg(kModelScaleFactorFirst + kQuantityVelocity - 1) = 1.0;  // SI: V_ref = 1000
  }
  void smoothing(double tau, double s) {
    db_at(slot::ip_pdomain_rdata, dreal::kImpulseSmoothing) = static_cast<float>(tau);
    db_at(slot::ip_pdomain_rdata, dreal::kSpatialSmoothing) = static_cast<float>(s);
  }
  void load(int f, double ix, double iy, double iz) {
    db_at(slot::ip_pdomain_face_imp, 6 * (f - 1) + 1) = ix;
    db_at(slot::ip_pdomain_face_imp, 6 * (f - 1) + 3) = iy;
    db_at(slot::ip_pdomain_face_imp, 6 * (f - 1) + 5) = iz;
  }
  void clear() {
    for (int k = 1; k <= 18; ++k) db_at(slot::ip_pdomain_face_imp, k) = 0.0;
    for (int k = 1; k <= 24; ++k) db_at(slot::ip_node_force, k) = 0.0;
  }
  double impulse(int f, int a) { return db_at(slot::ip_pdomain_face_imp, 6 * (f - 1) + 2 * a + 1); }
  // Impulse released at node k in this call (force times the mid step).
  double released(int k, int a) { return db_at(slot::ip_node_force, 3 * (k - 1) + a + 1) * 1e-6; }
};

TEST_F(Release, TemporalSmoothingReleasesAGeometricSeries) {
  for (const double tau : {0.0, 3e-6}) {
    clear();
    for (int k = 1; k <= 24; ++k) db_at(slot::ip_pdomain_impulse, k) = 0.0f;
    smoothing(tau, 0.0);
    const double alpha = tau == 0.0 ? 1.0 : 1.0 - std::exp(-1e-6 / tau);
    load(1, 0.0, 0.0, -4.0);
    double total = 0.0;
    for (int cycle = 0; cycle < 6; ++cycle) {
      particle_domain_release_();
      const double want = -alpha * std::pow(1.0 - alpha, cycle);  // per node: a quarter of -4
      EXPECT_NEAR(released(1, 2), want, 1e-6 * std::fabs(want) + 1e-12) << tau << " " << cycle;
      total += released(1, 2);
      clear();
    }
    EXPECT_NEAR(total, -(1.0 - std::pow(1.0 - alpha, 6)), 1e-6);
  }
  EXPECT_DOUBLE_EQ(rg(kParticleMidStep), 1e-6);
  EXPECT_EQ(db_at(slot::ip_pdomain_idata, dint::kReleaseCalls), 12);
}

TEST_F(Release, OnePassHandsATenthToTheCoplanarNeighbour) {
  smoothing(0.0, 1.0);
  load(1, 0.0, 0.0, -1.0);
  particle_domain_release_();
  EXPECT_NEAR(impulse(1, 2), -0.9, 1e-12);
  EXPECT_NEAR(impulse(2, 2), -0.1, 1e-12);
  for (int a = 0; a < 3; ++a) EXPECT_EQ(impulse(3, a), 0.0);  // folded by 30 degrees
  // Quarters of each face to its nodes: node 1 only on face 1, node 2 on both.
  EXPECT_NEAR(released(1, 2), -0.225, 1e-7);
  EXPECT_NEAR(released(2, 2), -0.25, 1e-7);
  EXPECT_NEAR(released(3, 2), -0.025, 1e-7);
  EXPECT_EQ(released(7, 2), 0.0);
  // Entry 1 of the nodal particle load counts impulse against the normal,
  // entry 2 is the arrival time.
  EXPECT_NEAR(db_at(slot::ip_node_pforce, 1), 0.225, 1e-7);
  EXPECT_EQ(db_at(slot::ip_node_pforce, 2), 0.25);
  EXPECT_EQ(db_at(slot::ip_node_pforce, 3 * 6 + 2), 0.0);  // node 7: nothing arrived
}

TEST_F(Release, NoPassBelowAHalfButVelocityWeightedShares) {
  smoothing(0.0, 0.4);
  // Nodes 1 and 4 move along the normal (into the gas) at 1000 m/s.
  db_at(slot::ip_node_velo, 3) = db_at(slot::ip_node_velo, 12) = 1000.0;
  load(1, 0.0, 0.0, -1.0);
  particle_domain_release_();
  EXPECT_NEAR(impulse(2, 2), 0.0, 1e-15);
  // d = 1000, 0, 0, 1000 with V_ref = 1000: shares 2 : 1 : 1 : 2 of 6.
  EXPECT_NEAR(released(1, 2), -2.0 / 6.0, 1e-6);
  EXPECT_NEAR(released(2, 2), -1.0 / 6.0, 1e-6);
  EXPECT_NEAR(released(5, 2), -1.0 / 6.0, 1e-6);
  EXPECT_NEAR(released(4, 2), -2.0 / 6.0, 1e-6);
}

TEST_F(Release, AFaceMovingAsAWholeIsSpreadInQuarters) {
  smoothing(0.0, 0.4);
  for (int k = 1; k <= 6; ++k) db_at(slot::ip_node_velo, 3 * k) = 300.0;
  load(1, 2.0, 0.0, -1.0);
  particle_domain_release_();
  for (int k : {1, 2, 4, 5}) {
    EXPECT_NEAR(released(k, 0), 0.5, 1e-6) << k;
    EXPECT_NEAR(released(k, 2), -0.25, 1e-6) << k;
  }
}

TEST_F(Release, InteriorNodesKeepNoImpulse) {
  smoothing(3e-6, 0.0);
  db_at(slot::ip_node_ext, 2) = 0;
  load(1, 0.0, 0.0, -4.0);
  particle_domain_release_();
  EXPECT_EQ(released(2, 2), 0.0);
  for (int a = 1; a <= 3; ++a) EXPECT_EQ(db_at(slot::ip_pdomain_impulse, 3 + a), 0.0f);
  EXPECT_NE(db_at(slot::ip_pdomain_impulse, 3), 0.0f);  // node 1 keeps its remainder
}

TEST_F(Release, PowderBurnSeesTheStoredImpulse) {
  ig(kPowderBurnPresent) = 1;
  smoothing(0.0, 0.0);
  load(1, 0.0, 3.0, -4.0);
  particle_domain_release_();
  EXPECT_NEAR(db_at(slot::ip_sburn_dimp, 1), 1.25, 1e-6);
  EXPECT_EQ(db_at(slot::ip_sburn_dimp, 3), 0.0f);
  ig(kPowderBurnPresent) = 0;
}

// A face beside four coplanar faces 16 times its area would hand on
// 4 x 0.1 x 4 = 1.6 of its normal impulse; its weights are scaled to sum 1.
TEST_F(Release, SmallFaceBesideLargeOnesHandsOnAtMostItsImpulse) {
  ig(kFaceCount) = 3;
  smoothing(0.0, 1.0);
  db_at(slot::ip_face_norm, 7) = 0.0, db_at(slot::ip_face_norm, 9) = 1.0;  // face 3 flat too
  for (int k = 1; k <= 4; ++k) db_at(slot::ip_face_neigh, k) = 0;
  db_at(slot::ip_face_neigh, 1) = 2, db_at(slot::ip_face_neigh, 2) = 3;
  db_at(slot::ip_face_neigh, 3) = 2, db_at(slot::ip_face_neigh, 4) = 3;
  db_at(slot::ip_face_area, 2) = db_at(slot::ip_face_area, 3) = 16.0;
  load(1, 0.0, 0.0, -1.0);
  particle_domain_release_();
  EXPECT_NEAR(impulse(1, 2), 0.0, 1e-12);  // not reversed
  EXPECT_NEAR(impulse(2, 2), -0.5, 1e-12);
  EXPECT_NEAR(impulse(3, 2), -0.5, 1e-12);
}

TEST(ReleaseWeights, UniformLoadWeightsByFaceType) {
  struct Case {
    int32_t type;
    int count;
    double sum;
  } cases[] = {{0, 0, 0.0}, {1, 3, 0.999999}, {2, 4, 1.0},  {3, 6, 1.0},
               {4, 9, 1.0}, {5, 10, 1.0},     {6, 16, 1.0}, {7, 0, 0.0}};
  for (const Case& c : cases) {
    double w[16];
    get_sf_(c.type, w);
    EXPECT_NEAR(std::accumulate(w, w + 16, 0.0), c.sum, 2e-6) << c.type;
    for (int k = c.count; k < 16; ++k) EXPECT_EQ(w[k], 0.0) << c.type << " " << k;
  }
  double w[16];
  get_sf_(3, w);
  EXPECT_EQ(w[0], 0.0);
  EXPECT_EQ(w[3], 1.0 / 3.0);
  get_sf_(4, w);
  EXPECT_EQ(w[8], 0.444444);
}

TEST(ReleaseWeights, VelocityWeightedSharesOfARecedingFace) {
  const int32_t nodes[3] = {1, 2, 3};
  const double normal[3] = {0, 0, 1};
  struct Case {
    double vz[3];
    double share[3];
  } cases[] = {
      // Standing: the fixed weights renormalised.
      {{0, 0, 0}, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
      // Receding at V_ref or faster as a whole: the fixed weights renormalised.
      {{-1000, -1000, -1000}, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
      {{-2500, -2500, -2500}, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
      // One node receding faster: beta = 2000, shares 2000 : 0 : 1000.
      {{0, -2000, -1000}, {2.0 / 3, 0.0, 1.0 / 3}},
  };
  for (const Case& c : cases) {
    const double velo[9] = {0, 0, c.vz[0], 0, 0, c.vz[1], 0, 0, c.vz[2]};
    double w[16];
    get_sf_(1, w);
    adjust_sf2_ref_(w, nodes, 3, normal, velo, 1000.0);
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(std::isfinite(w[k]));
      EXPECT_NEAR(w[k], c.share[k], 1e-12) << c.vz[1] << " " << k;
    }
  }
}

}  // namespace
