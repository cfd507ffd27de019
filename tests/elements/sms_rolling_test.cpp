// Rolling mass scaling per step: added mass follows the group's rigid-body
// acceleration; without added mass nothing changes.
#include <cmath>
#include <vector>

#include "sms.h"
#include "solid_mesh.h"

namespace solid_test {
namespace {

class SmsRolling : public SolidMesh {
 protected:
  // Five nodes off any plane, one command over all of them.
  void set_up(double sf) {
    coords_ = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {1, 1, 1}};
    const int32_t n = 5;
    ig(kNodeCount) = n;
    std::vector<double> x;
    for (const Vec3& c : coords_) x.insert(x.end(), c.begin(), c.end());
    put(slot::ip_node_coord, x);
    put(slot::ip_node_velo, std::vector<double>(3 * n, 0.0));
    mass_ = {1.0, 2.0, 1.5, 0.5, 3.0};
    put(slot::ip_node_mass, mass_);
    put(slot::ip_sms_roll_idata, std::vector<int32_t>{1, n});
    put(slot::ip_sms_roll_rdata, std::vector<double>{sf, 0.0});
    put(slot::ip_sms_roll_list, std::vector<int32_t>{1, 2, 3, 4, 5});
    put(slot::ip_sms_roll_energy, std::vector<double>(n, 1.0));
    ig(kSmsRollingCount) = 1;
  }
  std::vector<double> mass_;
};

// Forces m (a0 + alpha x (x - c)) on the physical masses; with sf = 1 each
// node then moves at that rigid acceleration whatever its added mass.
TEST_F(SmsRolling, AddedMassFollowsTheRigidAcceleration) {
  set_up(1.0);
  const double a0[3] = {1.0, -2.0, 0.5}, alpha[3] = {0.3, -0.1, 0.2};
  double total = 0.0, c[3] = {};
  for (int k = 0; k < 5; ++k) {
    total += mass_[k];
    for (int d = 0; d < 3; ++d) c[d] += mass_[k] * coords_[k][d];
  }
  for (double& v : c) v /= total;
  std::vector<double> f(15), rigid(15), effective(5);
  for (int k = 0; k < 5; ++k) {
    const double r[3] = {coords_[k][0] - c[0], coords_[k][1] - c[1], coords_[k][2] - c[2]};
    const double ar[3] = {alpha[1] * r[2] - alpha[2] * r[1], alpha[2] * r[0] - alpha[0] * r[2],
                          alpha[0] * r[1] - alpha[1] * r[0]};
    for (int d = 0; d < 3; ++d) {
      rigid[3 * k + d] = a0[d] + ar[d];
      f[3 * k + d] = mass_[k] * rigid[3 * k + d];
    }
    effective[k] = mass_[k] * (1.0 + k);  // added mass 0, m, 2m, ...
  }
  // The group's inertia has its diagonal raised by 1 % of its largest entry,
  // so the rotational part is recovered to about 1 %.
  sms_rolling_(f, effective);
  for (int k = 0; k < 5; ++k)
    for (int d = 0; d < 3; ++d)
      EXPECT_NEAR(f[3 * k + d] / effective[k], rigid[3 * k + d], 1e-2 * std::abs(rigid[3 * k + d]) + 1e-12)
          << k << " " << d;
}

TEST_F(SmsRolling, NoAddedMassNoChangeNoEnergy) {
  set_up(0.5);
  std::vector<double> f = {1, 2, 3, -4, 5, 6, 7, -8, 9, 10, 11, -12, 13, 14, 15};
  std::vector<double> v(15);
  for (int i = 0; i < 15; ++i) v[i] = 0.1 * i;
  put(slot::ip_node_velo, v);
  const std::vector<double> before = f;
  std::vector<double> effective = mass_;
  sms_rolling_(f, effective);
  EXPECT_EQ(f, before);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(db_at(slot::ip_sms_roll_energy, k), 0.0);
  EXPECT_EQ(db_at(slot::ip_sms_roll_rdata, 2), 0.0);
}

}  // namespace
}  // namespace solid_test
