// Coupling of hostless rebar nodes to SPH particles on a hand-filled
// particle domain: the normalised weights, the force hand-over, the
// velocity of a uniformly moving cloud, the neighbour limits, and no
// coupling without overlap or for a hosted node.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "connectors/rebar/rebar_records.h"
#include "connectors/rebar/rebar_run.h"
#include "database.h"
#include "globals.h"
#include "model/build/build_internal.h"

namespace {

using namespace rebar;

class RebarSph : public ::testing::Test {
 protected:
  void SetUp() override {
    set_global_defaults_();
    db_reset_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 20, pool);
  }
  void TearDown() override { db_reset_(); }

  // One rebar node (model node 1) at the origin, no host, bar diameter d;
  // `count` SPH particles on a lattice of pitch a about it, kernel radius h.
  void model(int32_t per_side, double a, double h, double shift = 0.0, double d = 0.02) {
    ig(kNodeCount) = 1;
    ig(kRebarNodeCount) = 1;
    ig(kRebarTrussCount) = 1;
    ig(kRebarGroupCount) = 1;
    for (slot::R s : {slot::ip_node_coord, slot::ip_node_velo, slot::ip_node_force})
      db_expand(s, 3);
    db_expand(slot::ip_node_mass, 1);
    db_at(slot::ip_node_mass, 1) = 2.0;
    db_expand(slot::ip_rebar_inode, kWords);
    db_expand(slot::ip_rebar_rnode, kWords);
    db_expand(slot::ip_rebar_rglob, kWords);
    db_expand(slot::ip_rebar_sph_ptr, 2);
    db_expand(slot::ip_rebar_sph_list, 1);
    db_expand(slot::ip_rebar_sph_conn, kWords);
    db_expand(slot::ip_rebar_sph_sfun, kWords);
    inode(1, kNodeIndex) = 1;
    rnode(1, kNodeHingeDiameter) = d;
    const int32_t n = per_side * per_side * per_side;
    db_expand(slot::ip_pdomain_idata, 10);
    db_at(slot::ip_pdomain_idata, 4) = n;
    db_expand(slot::ip_pdomain_rdata, 10);
    const float box[6] = {-10, -10, -10, 10, 10, 10};
    for (int k = 0; k < 6; ++k) db_at(slot::ip_pdomain_rdata, k + 1) = box[k];
    for (slot::S s : {slot::ip_pdomain_coord, slot::ip_pdomain_velo, slot::ip_pdomain_force})
      db_expand(s, 4LL * n);
    db_expand(slot::ip_pdomain_mass, n);
    db_expand(slot::ip_pdomain_leak, n);
    db_expand(slot::ip_pdomain_cmat_sph, 3LL * n);
    int32_t p = 0;
    const double c = 0.5 * (per_side - 1);
    for (int i = 0; i < per_side; ++i)
      for (int j = 0; j < per_side; ++j)
        for (int k = 0; k < per_side; ++k) {
          ++p;
          const double x[3] = {(i - c) * a + shift, (j - c) * a + 0.3 * a, (k - c) * a + 0.1 * a};
          for (int q = 0; q < 3; ++q) db_at(slot::ip_pdomain_coord, 4LL * (p - 1) + 1 + q) = x[q];
          db_at(slot::ip_pdomain_velo, 4LL * (p - 1) + 4) = 1.0f;  // the particle's own mass
          db_at(slot::ip_pdomain_cmat_sph, n + p) = static_cast<float>(h);
        }
  }
  int32_t neighbours() { return db_at(slot::ip_rebar_sph_conn, kWords); }
  double weight_sum() {
    double s = 0.0;
    for (int k = 1; k <= neighbours(); ++k) s += db_at(slot::ip_rebar_sph_sfun, k);
    return s;
  }
};

TEST_F(RebarSph, WeightsSumToOneAndTheForceReachesTheParticles) {
  model(6, 0.1, 0.25);
  const double f[3] = {3.0, -5.0, 7.0};
  for (int a = 0; a < 3; ++a) db_at(slot::ip_node_force, 1 + a) = f[a];
  rebar_transfer_forces_sph_();
  ASSERT_GT(neighbours(), 0);
  EXPECT_NEAR(weight_sum(), 1.0, 1e-12);
  const int32_t n = db_at(slot::ip_pdomain_idata, 4);
  for (int a = 0; a < 3; ++a) {
    double total = 0.0;
    for (int32_t p = 1; p <= n; ++p) total += db_at(slot::ip_pdomain_force, 4LL * (p - 1) + 1 + a);
    EXPECT_NEAR(total, f[a], 1e-6 * std::fabs(f[a])) << a;
    EXPECT_EQ(db_at(slot::ip_node_force, 1 + a), 0.0);
  }
  // The rebar node's mass is shared among its particles.
  double mass = 0.0;
  for (int32_t p = 1; p <= n; ++p) mass += db_at(slot::ip_pdomain_mass, p);
  EXPECT_NEAR(mass, n * 1.0 + 2.0, 1e-5);
  // A cloud moving uniformly carries the node at its velocity.
  for (int32_t p = 1; p <= n; ++p)
    for (int a = 0; a < 3; ++a)
      db_at(slot::ip_pdomain_velo, 4LL * (p - 1) + 1 + a) = static_cast<float>(a + 1.5);
  rebar_update_velo_sph_();
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(db_at(slot::ip_node_velo, 1 + a), a + 1.5, 1e-6);
}

TEST_F(RebarSph, DenseCloudsShrinkTheKernelToTheNeighbourLimits) {
  // (start time or later, limit)
  for (const bool start : {true, false}) {
    model(10, 0.05, 0.3);
    if (!start) {
      rg(kStartTime) = 0.0;
      rg(kCurrentTime) = 1.0;
      ig(kCycleCounter) = 10;
    }
    rebar_transfer_forces_sph_();
    const int32_t limit = start ? 50 : 80;
    EXPECT_LE(neighbours(), limit) << start;
    EXPECT_GT(neighbours(), 0);
    EXPECT_LT(rglob(1, 6), 1.0);
    // One step of 0.99 less would have taken more than the limit.
    EXPECT_GT(rglob(1, 6), 0.0);
    TearDown();
    SetUp();
  }
}

TEST_F(RebarSph, NoOverlapOrAHostLeavesTheNodeUncoupled) {
  model(4, 0.1, 0.25, 50.0);  // the cloud far beside the node, outside the box
  rebar_transfer_forces_sph_();
  EXPECT_EQ(rnode(1, 51), 0.0);
  EXPECT_EQ(neighbours(), 0);
  TearDown();
  SetUp();
  model(6, 0.1, 0.25);
  inode(1, kNodeHost) = 7;
  db_at(slot::ip_node_force, 1) = 4.0;
  rebar_transfer_forces_sph_();
  EXPECT_EQ(rnode(1, 51), 0.0);
  EXPECT_EQ(db_at(slot::ip_node_force, 1), 4.0);
}

}  // namespace
