// Reference-state reset of moved elements: one element per class away from
// the origin and pre-deformed, its nodes moved (compressed to half the
// volume, rotated rigidly), then re-based; the deformation gradient of the
// next cycle, the volumes, the initial volumes and the element size against
// closed forms, and the classes and failed elements the reset leaves alone.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "class_arrays.h"
#include "elements/solid_mesh.h"
#include "mesh_entry.h"

namespace {

using namespace solid_test;

// Pre-deformation x = A X + b with every entry non-zero.
const double kA[9] = {1.05, 0.03, -0.02, 0.04, 0.97, 0.01, -0.03, 0.02, 1.02};
Vec3 predeformed(const Vec3& X) {
  Vec3 y;
  for (int i = 0; i < 3; ++i)
    y[i] = kA[i] * X[0] + kA[i + 3] * X[1] + kA[i + 6] * X[2] + 0.3 * (i + 1);
  return y;
}
// Elements are laid along x, 3 apart; each is moved about its own centre.
const Vec3 kOrigin = {1.3, 2.1, 0.7};
Vec3 centre_of(const Vec3& X) {
  const double slot = std::floor((X[0] - kOrigin[0]) / 3.0 + 1e-9);
  return {kOrigin[0] + 3.0 * slot + 0.5, kOrigin[1] + 0.5, kOrigin[2] + 0.5};
}

class TrimReset : public SolidMesh {
 protected:
  // One element of each class in `classes`, pre-deformed and cycled once so
  // that F, the volumes and the stresses are those of a running model.
  void make(std::initializer_list<int32_t> classes) {
    int slot = 0;
    for (int32_t cls : classes)
      box_element(cls, 1.0, {kOrigin[0] + 3.0 * slot++, kOrigin[1], kOrigin[2]});
    build();
    move_nodes(predeformed);
    element_cycle(material_);
  }
  // Moves every current position y to centre + M (y - centre), the centre
  // that of the element the node belongs to (in reference coordinates).
  void move_current(const double* m) {
    double* x = coord();
    for (int64_t n = 0; n < node_count(); ++n) {
      const Vec3 c = predeformed(centre_of(coords_[n]));
      double y[3];
      for (int i = 0; i < 3; ++i) y[i] = x[3 * n + i] - c[i];
      for (int i = 0; i < 3; ++i)
        x[3 * n + i] = c[i] + m[i] * y[0] + m[i + 3] * y[1] + m[i + 6] * y[2];
    }
  }
  static std::vector<double> copy(const double* a, int64_t n) { return {a, a + n}; }
  Elastic material_{2.0e11, 0.25};
};

// Half the volume: ratio 0.5, every point's V and V0 halved, the element
// size from the new shape, and the next cycle's F equal to the F before the
// move.
TEST_F(TrimReset, HalfTheVolumeKeepsTheDeformation) {
  make({kHexl, kHexc, kPric});
  struct Before {
    std::vector<double> fmat, volume, inivol;
  } before[10];
  for (int32_t cls : {kHexl, kHexc, kPric}) {
    const SolidArrays a = solid_arrays_(cls);
    const int nq = kClassPoints[cls];
    before[cls] = {copy(a.fmat, 9 * nq), copy(a.volume, nq),
                   cls == kHexl ? copy(a.inivol, nq) : std::vector<double>{}};
  }
  const double half[9] = {1, 0, 0, 0, 1, 0, 0, 0, 0.5};
  move_current(half);
  for (int32_t cls : {kHexl, kHexc, kPric}) {
    SCOPED_TRACE(cls);
    double ratio = -1.0;
    element_set_inifmat_(1, cls, ratio);
    EXPECT_NEAR(ratio, 0.5, 1e-12);
    const SolidArrays a = solid_arrays_(cls);
    EXPECT_EQ(db_at(class_arrays(cls).inifmat_flg, 1), 1);
    for (int q = 0; q < kClassPoints[cls]; ++q) {
      EXPECT_NEAR(a.volume[q], 0.5 * before[cls].volume[q], 1e-12 * before[cls].volume[q]);
      if (cls == kHexl) EXPECT_NEAR(a.inivol[q], 0.5 * before[cls].inivol[q], 1e-12);
    }
  }
  compute_dxi_dx_();
  compute_strain_();
  for (int32_t cls : {kHexl, kHexc, kPric}) {
    const SolidArrays a = solid_arrays_(cls);
    for (int i = 0; i < 9 * kClassPoints[cls]; ++i)
      EXPECT_NEAR(a.fmat[i], before[cls].fmat[i], 1e-12) << "class " << cls << " entry " << i;
  }
}

// The size 1.8 / sqrt(m), m the largest squared row norm of the inverse
// Jacobian: a unit cube compressed to half its height has rows of norm 2,
// 2 and 4, so h = 0.45; the prism family keeps its stored size.
TEST_F(TrimReset, ElementSizeFromTheNewShape) {
  for (int32_t cls : {kHexl, kHexc, kPric})
    box_element(cls, 1.0, {kOrigin[0] + 3.0 * cls, 0.5, 0.5});
  build();
  solid_arrays_(kPric).esize[0] = 0.123;
  double* x = coord();
  for (int64_t n = 0; n < node_count(); ++n) x[3 * n + 2] = 0.5 + 0.5 * (x[3 * n + 2] - 0.5);
  for (int32_t cls : {kHexl, kHexc, kPric}) {
    double ratio = 0.0;
    element_set_inifmat_(1, cls, ratio);
    EXPECT_NEAR(ratio, 0.5, 1e-12);
  }
  EXPECT_NEAR(solid_arrays_(kHexl).esize[0], 0.45, 1e-12);
  EXPECT_NEAR(solid_arrays_(kHexc).esize[0], 0.45, 1e-12);
  EXPECT_EQ(solid_arrays_(kPric).esize[0], 0.123);
}

// A rigid rotation of the moved element is not a deformation: F and the
// stresses after a cycle at rest are those before the rotation.
TEST_F(TrimReset, RigidRotationChangesNothing) {
  make({kHexl, kHexc, kPric});
  std::vector<double> fmat[10], stress[10];
  for (int32_t cls : {kHexl, kHexc, kPric}) {
    const SolidArrays a = solid_arrays_(cls);
    fmat[cls] = copy(a.fmat, 9 * kClassPoints[cls]);
    stress[cls] = copy(a.stress, 6 * kClassPoints[cls]);
  }
  const double c = std::cos(0.7), s = std::sin(0.7);
  // Rotation by 0.7 about (1, 1, 1)/sqrt(3), column order.
  const double k = 1.0 / 3.0;
  double q[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) q[i + 3 * j] = (i == j ? c : 0.0) + (1.0 - c) * k;
  const double w = s / std::sqrt(3.0);
  q[1] += w, q[2] -= w, q[3] -= w, q[5] += w, q[6] += w, q[7] -= w;
  move_current(q);
  for (int32_t cls : {kHexl, kHexc, kPric}) {
    double ratio = 0.0;
    element_set_inifmat_(1, cls, ratio);
    EXPECT_NEAR(ratio, 1.0, 1e-12);
  }
  element_cycle(material_);
  for (int32_t cls : {kHexl, kHexc, kPric}) {
    SCOPED_TRACE(cls);
    const SolidArrays a = solid_arrays_(cls);
    double largest = 0.0;
    for (double v : stress[cls]) largest = std::max(largest, std::fabs(v));
    ASSERT_GT(largest, 1e8);
    for (int i = 0; i < 9 * kClassPoints[cls]; ++i) EXPECT_NEAR(a.fmat[i], fmat[cls][i], 1e-12);
    for (int i = 0; i < 6 * kClassPoints[cls]; ++i)
      EXPECT_NEAR(a.stress[i], stress[cls][i], 1e-12 * largest);
  }
}

// A second reset without a move or a cycle in between: ratio 1 and the same
// F_ini, volumes and size, bit for bit.
TEST_F(TrimReset, SecondResetWithoutAMoveRepeatsTheFirst) {
  make({kHexl, kHexc, kPric});
  const double shear[9] = {1, 0, 0, 0.2, 0.9, 0, 0, 0.1, 1.1};
  move_current(shear);
  for (int32_t cls : {kHexl, kHexc, kPric}) {
    SCOPED_TRACE(cls);
    const int nq = kClassPoints[cls];
    double ratio = 0.0;
    element_set_inifmat_(1, cls, ratio);
    EXPECT_NEAR(ratio, 0.9 * 1.1, 1e-12);
    const SolidArrays a = solid_arrays_(cls);
    const std::vector<double> ini = copy(a.ini_fmat, 9 * nq), volume = copy(a.volume, nq),
                              inivol = cls == kHexl ? copy(a.inivol, nq) : std::vector<double>{};
    const double size = a.esize != nullptr ? a.esize[0] : 0.0;
    element_set_inifmat_(1, cls, ratio);
    EXPECT_EQ(ratio, 1.0);
    EXPECT_EQ(copy(a.ini_fmat, 9 * nq), ini);
    EXPECT_EQ(copy(a.volume, nq), volume);
    if (a.esize != nullptr) EXPECT_EQ(a.esize[0], size);
    if (cls == kHexl)
      for (int q = 0; q < nq; ++q) EXPECT_NEAR(a.inivol[q], inivol[q], 1e-15 * inivol[q]);
  }
}

// A failed hexc: every array as it was and no ratio, but the compose flag
// set; the classes without a reset: nothing written.
TEST_F(TrimReset, FailedElementsAndOtherClassesAreLeftAlone) {
  make({kTetl, kHexl, kTetq, kHexq, kTetc, kHexc, kPril, kPriq, kPric});
  solid_arrays_(kHexc).fail[0] = 1;
  const double half[9] = {1, 0, 0, 0, 1, 0, 0, 0, 0.5};
  const SolidArrays a = solid_arrays_(kHexc);
  const int nq = kClassPoints[kHexc];
  move_current(half);
  const auto snapshot = [&] {
    std::vector<double> all = copy(a.fmat, 9 * nq);
    for (const auto& part : {copy(a.ini_fmat, 9 * nq), copy(a.volume, nq),
                             copy(a.dxi_dx, kSolidInverseEntries[kHexc] * nq), copy(a.esize, 1)})
      all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const std::vector<double> before = snapshot();
  double ratio = -3.0;
  element_set_inifmat_(1, kHexc, ratio);
  EXPECT_EQ(ratio, -3.0);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(db_at(class_arrays(kHexc).inifmat_flg, 1), 1);
  for (int32_t cls : {kTetl, kTetq, kHexq, kTetc, kPril, kPriq, 0, 10}) {
    element_set_inifmat_(1, cls, ratio);
    EXPECT_EQ(ratio, -3.0) << cls;
    if (cls >= 1 && cls <= 9) EXPECT_EQ(db_at(class_arrays(cls).inifmat_flg, 1), 0) << cls;
  }
}

}  // namespace
