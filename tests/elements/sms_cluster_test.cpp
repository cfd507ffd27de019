// Cluster mass scaling per step: the blend with the rigid-body forces keeps
// the total force; sf = 0 changes nothing; direction codes of hexahedra.
#include <cmath>
#include <vector>

#include "class_arrays.h"
#include "model/build/build_setup_services.h"
#include "sms.h"
#include "solid_mesh.h"

namespace solid_test {
namespace {

class SmsCluster : public SolidMesh {
 protected:
  void set_up(double sf) {
    const int32_t n = 5;
    ig(kNodeCount) = n;
    put(slot::ip_node_coord, std::vector<double>{0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 1, 1, 1});
    put(slot::ip_node_velo, std::vector<double>(3 * n, 0.5));
    put(slot::ip_node_rigid, std::vector<int32_t>(n, 0));
    put(slot::ip_sms_cluster_ptr, std::vector<int32_t>{1, 6});
    put(slot::ip_sms_cluster_node, std::vector<int32_t>{1, 2, 3, 4, 5});
    std::vector<double> data(20, 0.0);
    data[0] = 1.0;
    data[1] = sf + 1.0;
    put(slot::ip_sms_cluster_data, data);
    put(slot::ip_sms_cluster_sf, std::vector<double>{sf});
    ig(kMassScalingClusterCount) = 1;
  }
};

TEST_F(SmsCluster, BlendKeepsTheTotalForce) {
  for (double sf : {0.0, 2.0, 1e6}) {
    set_up(sf);
    std::vector<double> f = {1, 2, 3, -4, 5, 6, 7, -8, 9, 10, 11, -12, 13, 14, 15};
    std::vector<double> m = {1.0, 2.0, 1.5, 0.5, 3.0};
    const std::vector<double> before = f;
    sms_cluster_(f, m, 2);
    for (int d = 0; d < 3; ++d) {
      double a = 0.0, b = 0.0;
      for (int k = 0; k < 5; ++k) a += before[3 * k + d], b += f[3 * k + d];
      EXPECT_NEAR(b, a, 1e-12 * std::abs(a)) << sf;
    }
    if (sf == 0.0) EXPECT_EQ(f, before);
    // Cluster velocity: momentum over mass.
    EXPECT_NEAR(db_at(slot::ip_sms_cluster_data, 6), 0.5, 1e-12);
  }
}

// A very large sf moves the cluster nearly rigidly: a push on one node is
// spread over the cluster and the total force stays.
TEST_F(SmsCluster, LargeFactorMovesRigidly) {
  set_up(1e9);
  std::vector<double> f(15, 0.0);
  f[0] = 12.0;  // one push along x at node 1
  std::vector<double> m = {1.0, 2.0, 1.5, 0.5, 3.0};
  sms_cluster_(f, m, 2);
  // The push is shared by every node of the cluster; the total stays.
  double total = 0.0;
  for (int k = 0; k < 5; ++k) total += f[3 * k];
  EXPECT_NEAR(total, 12.0, 1e-9);
  EXPECT_LT(f[0], 12.0);
}

// Code 1 of a hexahedron sets only its xi entry; code 7 all three; a
// tetrahedron takes the command with code 1.
TEST_F(SmsCluster, DirectionCodes) {
  box_element(kHexl, 1.0);
  box_element(kTetl, 1.0, {2.0, 0.0, 0.0});
  build();
  put(class_arrays(kHexl).cluster_id, std::vector<int32_t>{9, 9, 9});
  put(class_arrays(kTetl).cluster_id, std::vector<int32_t>{0});
  store_element_cluster_id_(1, kHexl, 1, 4);
  EXPECT_EQ(db_at(class_arrays(kHexl).cluster_id, 1), 4);
  EXPECT_EQ(db_at(class_arrays(kHexl).cluster_id, 2), 0);
  EXPECT_EQ(db_at(class_arrays(kHexl).cluster_id, 3), 0);
  store_element_cluster_id_(1, kHexl, 5, 2);
  EXPECT_EQ(db_at(class_arrays(kHexl).cluster_id, 1), 0);
  EXPECT_EQ(db_at(class_arrays(kHexl).cluster_id, 2), 2);
  EXPECT_EQ(db_at(class_arrays(kHexl).cluster_id, 3), 2);
  store_element_cluster_id_(1, kTetl, 1, 3);
  EXPECT_EQ(db_at(class_arrays(kTetl).cluster_id, 1), 3);
}

}  // namespace
}  // namespace solid_test
