// Integration-point accessors: point positions and volume fractions, the
// record layouts of stress, strain, F, R, U and history, and the global-axes
// transformations.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "access_mesh.h"
#include "class_arrays.h"
#include "solid_kernels.h"

namespace {

class IpAccess : public AccessMesh {
 protected:
  void SetUp() override {
    AccessMesh::SetUp();
    build_standard_mesh();
  }
};

TEST_F(IpAccess, UnitCubePointsLieAtTheGaussAbscissae) {
  const double lo = 0.2113248654, hi = 0.7886751346;
  for (int32_t p = 1; p <= 8; ++p) {
    double x[3];
    ip_coord_(1, kHexl, p, x);
    // Point p has the signs of corner p.
    const double expected[3] = {(p == 2 || p == 3 || p == 6 || p == 7) ? hi : lo,
                                (p == 3 || p == 4 || p == 7 || p == 8) ? hi : lo, p >= 5 ? hi : lo};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], expected[i], 1e-6) << p << " " << i;
  }
  // The second cube is the first moved by one along x.
  double x[3];
  ip_coord_(2, kHexl, 1, x);
  EXPECT_NEAR(x[0], 1.0 + lo, 1e-6);
  // Initial positions do not follow the current ones.
  db_at(slot::ip_node_coord, 1) = -1.0;
  double x0[3];
  ip_coord_initial_(1, kHexl, 1, x0);
  EXPECT_NEAR(x0[0], lo, 1e-6);
  ip_coord_(1, kHexl, 1, x);
  EXPECT_LT(x[0], lo - 0.1);
}

TEST_F(IpAccess, PointOfATetrahedronAndOfAShell) {
  double x[3];
  ip_coord_(1, kTetl, 3, x);  // tetl ignores the point number
  EXPECT_DOUBLE_EQ(x[0], 0.25);
  EXPECT_DOUBLE_EQ(x[1], 0.25);
  EXPECT_DOUBLE_EQ(x[2], 1.25);
  ip_coord_(1, kShell, 1, x);
  EXPECT_EQ(x[0] + x[1] + x[2], 0.0);
  ip_coord_(1, 0, 1, x);
  EXPECT_EQ(x[0] + x[1] + x[2], 0.0);
  // The exported form by address.
  const int32_t e = 1, c = kHexl, p = 7;
  double y[3];
  ip_coord_(&e, &c, &p, y);
  ip_coord_(1, kHexl, 7, x);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(x[i], y[i]);
}

struct FractionCase {
  int32_t cls;
  double sum, tol;
};

TEST(IpVolumeFraction, FractionsOfAnElementAddUpToOne) {
  const FractionCase cases[] = {
      {kTetl, 1.0, 1e-15},      {kHexl, 1.0, 1e-15},      {kTetq, 1.000008, 1e-9},
      {kHexq, 0.9999875, 1e-9}, {kTetc, 1.0000068, 1e-9}, {kHexc, 0.9999, 1e-7},
      {kPril, 1.0, 1e-15},      {kPriq, 0.999996, 1e-6},  {kPric, 1.0, 2e-8}};
  for (const auto& c : cases) {
    double sum = 0.0;
    for (int32_t p = 1; p <= kClassPoints[c.cls]; ++p) sum += element_ip_vfrac_(p, c.cls);
    EXPECT_NEAR(sum, c.sum, c.tol) << c.cls;
    EXPECT_NEAR(sum, 1.0, 1.5e-4) << c.cls;
  }
  EXPECT_DOUBLE_EQ(element_ip_vfrac_(3, kTetq), 0.250002);
  EXPECT_DOUBLE_EQ(element_ip_vfrac_(5, kPril), 0.16666666666666666);
  EXPECT_EQ(element_ip_vfrac_(1, kShell), 0.0);
}

TEST_F(IpAccess, VolumesAndTheirTetrahedronPoint) {
  set_ip_volume_(1, kTetl, 4, 0.5);  // any point number means the single record
  EXPECT_EQ(ip_volume_(1, kTetl, 1), 0.5);
  const int32_t e = 1, c = kTetl, p = 2;
  EXPECT_EQ(ip_volume_(&e, &c, &p), 0.5);
  set_ip_initial_volume_(1, kTetl, 1, 0.6);
  EXPECT_EQ(ip_initial_volume_(&e, &c, &p), 0.6);
  EXPECT_EQ(ip_volume_(1, kShell, 1), 0.0);
  for (int32_t q = 1; q <= 8; ++q) {
    set_ip_volume_(2, kHexl, q, 0.1 * q);
    set_ip_initial_volume_(2, kHexl, q, 0.125);
  }
  EXPECT_DOUBLE_EQ(ip_volume_min_(2, kHexl), 0.1);
  EXPECT_DOUBLE_EQ(element_inivol_(2, kHexl), 1.0);
  EXPECT_EQ(ip_volume_min_(1, kTetl), 0.5);
  db_at(slot::ip_shell_volume, 1) = 0.02;
  EXPECT_EQ(ip_volume_min_(1, kShell), 0.02);
  EXPECT_EQ(element_inivol_(1, kShell), 0.02);
  EXPECT_EQ(ip_volume_min_(1, 0), 1e20);
  EXPECT_EQ(element_inivol_(1, 0), 0.0);
}

TEST_F(IpAccess, SixComponentRecordsFollowTheRecordRule) {
  const double s[6] = {1, 2, 3, 4, 5, 6};
  set_stress_tensor_(2, kHexl, 3, s);
  // Element 2, point 3: 6 * 8 * 1 + 6 * 2 + k.
  EXPECT_EQ(db_at(slot::ip_hexl_stress, 48 + 12 + 1), 1.0);
  EXPECT_EQ(db_at(slot::ip_hexl_stress, 48 + 12 + 6), 6.0);
  const double ds[6] = {1, 1, 1, 1, 1, 1};
  add_stress_(2, kHexl, 3, ds);
  double out[6];
  get_stress_tensor_(2, kHexl, 3, out);
  EXPECT_EQ(out[5], 7.0);
  EXPECT_DOUBLE_EQ(ip_pressure_(2, kHexl, 3), -3.0);
  // tetl: point 3 reads the single record.
  set_stress_tensor_(1, kTetl, 1, s);
  get_stress_tensor_(1, kTetl, 3, out);
  EXPECT_EQ(out[2], 3.0);
  // Other classes: zeros from the getter, nothing stored.
  get_stress_tensor_(1, kShell, 1, out);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(ip_pressure_(1, kShell, 1), 0.0);
}

TEST_F(IpAccess, StrainAndStretchRecords) {
  const double e[6] = {0.1, 0.2, 0.3, 0.04, 0.05, 0.06};
  set_strain_tensor_(1, kHexl, 8, e);
  add_strain_(1, kHexl, 8, e);
  double out[6];
  get_strain_tensor_(1, kHexl, 8, out);
  EXPECT_DOUBLE_EQ(out[3], 0.08);
  set_umat_tensor_(1, kHexl, 2, e);
  double u[6] = {9, 9, 9, 9, 9, 9};
  get_umat_(1, kHexl, 2, u);
  EXPECT_EQ(u[4], 0.05);
  get_umat_(1, kShell, 2, u);  // unchanged for other classes
  EXPECT_EQ(u[4], 0.05);
  get_umat_tensor_(1, kShell, 2, u);  // zeros for other classes
  EXPECT_EQ(u[4], 0.0);
}

// A stretch set from outside brings its inverse along: U U^-1 = I.
// A stretch set from outside (a state file, a mapped state) is where the
// next strain increment starts: F = R.U with that U gives no increment.
TEST_F(IpAccess, SetStretchIsTheNextIncrementsStart) {
  const double u[6] = {1.5, 1.2, 0.9, 0.1, -0.05, 0.02};  // xx yy zz xy yz zx
  set_umat_tensor_(1, kHexl, 3, u);
  double stored[6];
  for (int k = 1; k <= 6; ++k)
    stored[k - 1] = db_at(slot::ip_hexl_umat, point_value_index(kHexl, 1, 3, 6, k));
  const double m[9] = {u[0], u[3], u[5], u[3], u[1], u[4], u[5], u[4], u[2]};  // column major
  const double c = std::cos(0.7), s = std::sin(0.7);
  const double rz[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
  double f[9] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) f[i + 3 * j] += rz[i + 3 * k] * m[k + 3 * j];
  double r[9], deps[6];
  solid_kernels::point_strain_increment(f, r, stored, deps);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(deps[k], 0.0, 1e-14) << k;
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(stored[k], u[k], 1e-14) << k;
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(r[k], rz[k], 1e-14) << k;
}

TEST_F(IpAccess, GlobalStressUnderARotation) {
  // R = Rz(90 deg), column by column.
  const double r[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  const double s[6] = {1, 2, 3, 0, 0, 0};
  set_rmat_tensor_(1, kHexl, 5, r);
  set_stress_(1, kHexl, 5, s);
  double g[6];
  get_stress_tensor_global_(1, kHexl, 5, g);
  const double expected[6] = {2, 1, 3, 0, 0, 0};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(g[k], expected[k], 1e-14) << k;
  // A shear pair: xy = 1 turns into xy = -1 under the quarter turn.
  const double shear[6] = {0, 0, 0, 1, 0, 0};
  set_stress_(1, kHexl, 5, shear);
  get_stress_tensor_global_(1, kHexl, 5, g);
  EXPECT_NEAR(g[3], -1.0, 1e-14);
  double unchanged[6] = {7, 7, 7, 7, 7, 7};
  get_stress_tensor_global_(1, kShell, 1, unchanged);
  EXPECT_EQ(unchanged[0], 7.0);
}

TEST_F(IpAccess, GlobalStrainHasTensorShears) {
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double e[6] = {0.1, 0.2, 0.3, 0.04, 0.06, 0.08};
  set_rmat_tensor_(1, kTetl, 1, identity);
  set_strain_tensor_(1, kTetl, 1, e);
  double g[6], raw[6];
  get_strain_tensor_global_(1, kTetl, 1, g);
  get_strain_tensor_(1, kTetl, 1, raw);
  const double expected[6] = {0.1, 0.2, 0.3, 0.02, 0.03, 0.04};
  for (int k = 0; k < 6; ++k) {
    EXPECT_NEAR(g[k], expected[k], 1e-15) << k;
    EXPECT_EQ(raw[k], e[k]);
  }
}

TEST_F(IpAccess, HistoryVariablesFollowLochis) {
  set_history_layout(1, 3);  // material type 1: three variables per point
  write_history();
  // lochis(2) = 1 + nip * nsv of element 1.
  EXPECT_EQ(db_at(slot::ip_hexl_lochis, 2), 1 + 8 * 3);
  store_history_variable_(1, kHexl, 1, 2, 11.0);
  store_history_variable_(1, kHexl, 2, 2, 12.0);
  store_history_variable_(2, kHexl, 1, 1, 21.0);
  EXPECT_EQ(db_at(slot::ip_hexl_history, 2), 11.0);
  EXPECT_EQ(db_at(slot::ip_hexl_history, 2 + 3), 12.0);  // nsv places later
  EXPECT_EQ(db_at(slot::ip_hexl_history, 25), 21.0);
  double v = 0.0;
  get_history_variable_(1, kHexl, 2, 2, v);
  EXPECT_EQ(v, 12.0);
  double range[3] = {-1, -1, -1};
  get_history_variable_range_(1, kHexl, 1, 2, 1, range);  // k2 = k1 - 1: nothing
  EXPECT_EQ(range[0], -1.0);
  get_history_variable_range_(1, kHexl, 1, 1, 3, range);
  EXPECT_EQ(range[1], 11.0);
  get_history_variable_range_(1, kHexl, 1, 1, 3, std::span<double>(range, 1));  // bounded
}

TEST_F(IpAccess, DeformationGradientsAndTheirInverse) {
  const double f[9] = {2, 0, 0, 0, 4, 0, 0, 0, 0.5};
  set_deformation_gradient_(1, kHexl, 1, f);
  const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
  set_deformation_gradient_(1, kHexl, 2, singular);
  copy_invfmat_2_fmat0_(1, kHexl);
  double f0[9];
  get_init_deformation_gradient_(1, kHexl, 1, f0);
  EXPECT_DOUBLE_EQ(f0[0], 0.5);
  EXPECT_DOUBLE_EQ(f0[4], 0.25);
  EXPECT_DOUBLE_EQ(f0[8], 2.0);
  get_init_deformation_gradient_(1, kHexl, 2, f0);
  for (double v : f0) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(db_at(slot::ip_hexl_inifmat_flg, 1), 1);
  // Storing one point's initial gradient marks the element.
  set_init_deformation_gradient_(2, kHexl, 4, f);
  EXPECT_EQ(db_at(slot::ip_hexl_inifmat_flg, 2), 1);
  set_ini_fmat_(1, kTetl, 1, f);
  EXPECT_EQ(db_at(slot::ip_tetl_inifmat_flg, 1), 1);
  double out[9];
  get_deformation_gradient_(1, kHexl, 1, out);
  EXPECT_EQ(out[4], 4.0);
  double r[9] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
  get_rmat_tensor_(1, kShell, 1, r);
  EXPECT_EQ(r[0], 5.0);
}

TEST_F(IpAccess, ScalingTouchesOneElementOnly) {
  const double s[6] = {1, 1, 1, 1, 1, 1};
  for (int32_t p = 1; p <= 8; ++p) set_stress_(1, kHexl, p, s), set_stress_(2, kHexl, p, s);
  scale_stress_tensor_(1, kHexl, 0.0);
  double out[6];
  get_stress_tensor_(1, kHexl, 8, out);
  EXPECT_EQ(out[5], 0.0);
  get_stress_tensor_(2, kHexl, 1, out);
  EXPECT_EQ(out[0], 1.0);
}

TEST_F(IpAccess, StaticFieldValues) {
  ig(kFieldValueCount) = 2;
  store_field_value_(2, kHexl, 3, 2, 4.5);
  EXPECT_EQ(db_at(slot::ip_hexl_field, 2 * 8 + 2 * 2 + 2), 4.5);
  double values[2] = {};
  get_field_values_(2, kHexl, 3, values);
  EXPECT_EQ(values[1], 4.5);
  ig(kFieldValueCount) = 0;
  values[1] = -1.0;
  get_field_values_(2, kHexl, 3, values);
  EXPECT_EQ(values[1], -1.0);
}

}  // namespace
