// Shared helpers of the foam, fabric and cable tests: curve tables for the
// table lookup, a damage step that sets D, and the rigid-rotation check of a
// loaded point.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "material_test_support.h"
#include "materials/models/curve_lookup.h"
#include "numerics.h"

// Curve records for TabulatedCurves: record k (from 1) holds the k-th list
// of (x, y) pairs.
struct CurveTable {
  std::vector<int32_t> idat;
  std::vector<double> val;
  int32_t add(const std::vector<std::pair<double, double>>& pairs) {
    const int32_t first = static_cast<int32_t>(val.size() / 2) + 1;
    for (const auto& [x, y] : pairs) val.push_back(x), val.push_back(y);
    const int32_t last = static_cast<int32_t>(val.size() / 2);
    std::vector<int32_t> words(10, 0);
    words[1] = first, words[2] = last, words[3] = 1;
    idat.insert(idat.end(), words.begin(), words.end());
    return static_cast<int32_t>(idat.size() / 10);
  }
  TabulatedCurves hook() const { return TabulatedCurves{idat.data(), val.data()}; }
};

// A damage step that raises D to a fixed value.
struct SetDamage {
  double to;
  KESTROM_HD void operator()(const double*, double& damage, double&, DamageInput&) const {
    if (damage < to) damage = to;
  }
};

// Largest magnitude of a tensor.
inline double largest(const double* t, int n = 6) {
  double m = 0.0;
  for (int i = 0; i < n; ++i) m = std::max(m, std::fabs(t[i]));
  return m;
}

// Drives the point to the deformation gradient `stretch` in `steps` cycles
// from the identity.
template <class Update>
void load_to(Driven& d, const double* stretch, int steps, Update&& update) {
  for (int k = 1; k <= steps; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i) {
      const double one = i % 4 == 0 ? 1.0 : 0.0;
      f[i] = one + k * (stretch[i] - one) / steps;
    }
    drive(d, f, update);
  }
}

// Loaded to `stretch`, then turned rigidly by 90 degrees in 200 cycles: the
// co-rotated stress and the history are unchanged (1e-10; stresses kept in
// the history may move by round-off of the stress scale), the global stress
// is R sigma0 R^T (1e-8).
template <class Update>
void expect_objective(Driven& d, const double* stretch, Update&& update) {
  const PointState held = d.point;
  double global0[6], global1[6], expected[6], turn[9];
  transform_tensor3_(d.point.stress, d.rot, global0, 0);
  rotate_rigidly(d, stretch, update, turn);
  const double scale = largest(held.stress);
  ASSERT_GT(scale, 0.0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  for (size_t i = 0; i < held.hist.size(); ++i)
    EXPECT_NEAR(d.point.hist[i], held.hist[i],
                1e-10 * std::max(1.0, std::fabs(held.hist[i])) + 1e-14 * scale)
        << "history " << i + 1;
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}
