// Selective mass scaling: the scaled mass matrix of the set-up and the solve
// of the accelerations against known answers (rigid translation, lone nodes,
// held directions), and the withdrawal of a failed element's term.
#include <cmath>
#include <vector>

#include "model/build/build_setup_services.h"
#include "sms.h"
#include "time_step_mesh.h"

namespace solid_test {
namespace {

constexpr double kDensity = 7850.0;

class Sms : public TimeStepMesh {
 protected:
  // Tables, masses and the scaled matrix with factor beta on part 1.
  void set_up_sms(double beta, double target = 0.0) {
    assemble({Steel{}});
    lump_masses(kDensity);
    build_matrix(beta, target);
  }

  void build_matrix(double beta, double target) {
    const int32_t n = static_cast<int32_t>(node_count());
    node_to_elements(n);
    part(1, 4) = target;
    part(1, 5) = beta;
    ig(kSelectiveMassScaling) = 1;
    put(slot::ip_sms_reorder, std::vector<int32_t>(2 * n, 0));
    put(slot::ip_sms_row, std::vector<int32_t>(n + 1, 0));
    init_sms_1_();
    int32_t entries = 0;
    init_sms_2_(1, entries);
    put(slot::ip_sms_col, std::vector<int32_t>(entries, 0));
    put(slot::ip_sms_val, std::vector<float>(entries, 0.0f));
    put(slot::ip_sms_precon, std::vector<double>(n, 0.0));
    put(slot::ip_sms_bc, std::vector<int32_t>(3 * n, 1));
    put(slot::ip_node_acc, std::vector<double>(3 * n, 0.0));
    init_sms_2_(2, entries);
  }

  void node_to_elements(int32_t n) {
    std::vector<std::vector<int32_t>> of(n + 1);
    for (int32_t c = 1; c <= 9; ++c)
      for (size_t e = 0; e < elements_[c].size(); ++e)
        for (int32_t k : elements_[c][e]) of[k].push_back(static_cast<int32_t>(e + 1)), of[k].push_back(c);
    std::vector<int32_t> ptr{1}, list;
    for (int32_t k = 1; k <= n; ++k) {
      list.insert(list.end(), of[k].begin(), of[k].end());
      ptr.push_back(ptr.back() + static_cast<int32_t>(of[k].size() / 2));
    }
    list.push_back(0);
    put(slot::ip_node_ccon1, ptr);
    put(slot::ip_node_ccon2, list);
  }

  // Stored entry (r, c) of the matrix before scaling (0 when not stored).
  double unscaled(int32_t r, int32_t c) {
    const double* s = db_view(slot::ip_sms_precon).data();
    for (int32_t q = db_at(slot::ip_sms_row, r); q < db_at(slot::ip_sms_row, r + 1); ++q)
      if (db_at(slot::ip_sms_col, q) == c) return db_at(slot::ip_sms_val, q) / (s[r - 1] * s[c - 1]);
    return 0.0;
  }

  // Solves for the accelerations of the forces.
  std::vector<double> solve(const std::vector<double>& forces, double tolerance = 1e-20) {
    const int32_t n = static_cast<int32_t>(node_count());
    put(slot::ip_node_force, forces);
    std::vector<double> w(3 * n);
    sms_solve_(n, {w.data(), size_t(n)}, {w.data() + n, size_t(n)}, {w.data() + 2 * n, size_t(n)},
               tolerance);
    return {db_view(slot::ip_node_acc).data(), db_view(slot::ip_node_acc).data() + 3 * n};
  }

  double mass(int32_t k) { return db_at(slot::ip_node_mass, k); }
  double element_mass(int32_t c, int32_t e) { return db_at(class_arrays(c).mass, e); }
};

// A single tetrahedron with factor 1: before scaling each diagonal holds the
// lumped mass plus three pair terms M / 12, each coupling -M / 12.
TEST_F(Sms, SingleTetrahedronMatrix) {
  box_element(kTetl, 0.01);
  set_up_sms(1.0);
  const double m = element_mass(kTetl, 1);
  for (int32_t r = 1; r <= 4; ++r) {
    EXPECT_NEAR(2.0 * unscaled(r, r), mass(r) + 3.0 * m / 12.0, 1e-6 * m) << r;
    for (int32_t c = r + 1; c <= 4; ++c) EXPECT_NEAR(unscaled(r, c), -m / 12.0, 1e-6 * m);
  }
  // CPU layout: one triangle, the scaled diagonal stored as one half.
  EXPECT_EQ(ig(kSmsEntryCount), 4 + 6 + 1);
  for (int32_t r = 1; r <= 4; ++r)
    EXPECT_NEAR(db_at(slot::ip_sms_val, db_at(slot::ip_sms_row, r)), 0.5, 1e-6);
}

// Uniform nodal forces m g on a free block: the scaled mass holds nothing on
// rigid translation, so every node accelerates at g.
TEST_F(Sms, RigidTranslationAcceleratesAtG) {
  row_of_cubes(3, 0.01);
  set_up_sms(10.0);
  const int32_t n = static_cast<int32_t>(node_count());
  std::vector<double> f(3 * n);
  for (int32_t k = 1; k <= n; ++k)
    for (int d = 0; d < 3; ++d) f[3 * (k - 1) + d] = mass(k) * (d == 1 ? -9.81 : 2.0);
  const std::vector<double> a = solve(f);
  for (int32_t k = 0; k < n; ++k) {
    EXPECT_NEAR(a[3 * k], 2.0, 1e-6);
    EXPECT_NEAR(a[3 * k + 1], -9.81, 1e-5);
    EXPECT_NEAR(a[3 * k + 2], 2.0, 1e-6);
  }
}

// A force on one node of a scaled block is shared with its neighbours: the
// node accelerates less than F / m, the momentum F = sum m a is kept.
TEST_F(Sms, PointForceKeepsMomentum) {
  row_of_cubes(2, 0.01);
  set_up_sms(5.0);
  const int32_t n = static_cast<int32_t>(node_count());
  std::vector<double> f(3 * n, 0.0);
  f[0] = 100.0;
  const std::vector<double> a = solve(f);
  double momentum = 0.0;
  for (int32_t k = 1; k <= n; ++k) momentum += mass(k) * a[3 * (k - 1)];
  EXPECT_NEAR(momentum, 100.0, 1e-4);
  EXPECT_LT(a[0], 100.0 / mass(1));
  for (int32_t k = 0; k < n; ++k) EXPECT_EQ(a[3 * k + 1], 0.0);  // no force in y: no iteration
}

// Boundary codes and rigid bodies hold their directions; a node of no element
// gets F / m.
TEST_F(Sms, HeldDirectionsAndLoneNodes) {
  row_of_cubes(2, 0.01);
  const int32_t lone = add_node({1.0, 1.0, 1.0});
  assemble({Steel{}});
  lump_masses(kDensity);
  db_at(slot::ip_node_mass, lone) = 2.0;
  build_matrix(3.0, 0.0);
  const int32_t n = static_cast<int32_t>(node_count());
  // Node 1 fully fixed, node 2 held in x, node 3 in a rigid body.
  db_at(slot::ip_node_bc, 1) = 7;
  db_at(slot::ip_node_bc, 2) = 1;
  ig(kRigidBodyCount) = 1;
  put(slot::ip_rigid_nptr, std::vector<int32_t>{1, 2});
  put(slot::ip_rigid_node, std::vector<int32_t>{3});
  std::vector<double> f(3 * n, 0.0);
  for (int32_t k = 1; k <= n; ++k)
    for (int d = 0; d < 3; ++d) f[3 * (k - 1) + d] = 10.0 * (d + 1);
  const std::vector<double> a = solve(f);
  for (int d = 0; d < 3; ++d) {
    EXPECT_EQ(a[d], 0.0);
    EXPECT_EQ(a[6 + d], 0.0);
    EXPECT_NEAR(a[3 * (lone - 1) + d], 10.0 * (d + 1) / 2.0, 1e-12);
  }
  EXPECT_EQ(a[3], 0.0);
  EXPECT_NE(a[4], 0.0);
  EXPECT_NE(a[5], 0.0);
}

// A target step limits the factor to (target / element step)^2; a factor
// below the limit stays.
TEST_F(Sms, TargetStepLimitsTheFactor) {
  box_element(kHexl, 0.01);
  set_up_sms(10.0, 3.2e-6);
  const double dt = rg(kPreviousTimeStep);
  EXPECT_NEAR(sms_factor_(1, kHexl), (3.2e-6 / dt) * (3.2e-6 / dt), 1e-5);
  EXPECT_NEAR(db_at(class_arrays(kHexl).mscale, 1), 1.0, 0.0);
  EXPECT_NEAR(db_at(class_arrays(kHexl).mscale, 2), 1.0, 0.0);
}

// A failed element gives up its term at the factor the matrix holds (entry
// 2), also when it is not mass scaled in the cycle (entry 1 = 0), once.
TEST_F(Sms, FailedElementWithdrawsItsTerm) {
  row_of_cubes(2, 0.01);
  set_up_sms(2.0);
  // Two nodes of the first cube's x = 0 face, which the second cube lacks.
  const double m = element_mass(kHexl, 1);
  std::vector<int32_t> face;
  for (int32_t k : elements_[kHexl][0])
    if (coords_[k - 1][0] == 0.0) face.push_back(k);
  ASSERT_EQ(face.size(), 4u);
  const int32_t a = face[0], b = face[1];
  ASSERT_NEAR(unscaled(std::min(a, b), std::max(a, b)), -2.0 * m / 56.0, 1e-6 * m);
  fail(kHexl, 1) = 1;
  factor(kHexl, 1, 1) = 0.0;
  step();
  EXPECT_NEAR(unscaled(std::min(a, b), std::max(a, b)), 0.0, 1e-9 * m);
  EXPECT_EQ(factor(kHexl, 1, 2), 0.0);
  EXPECT_EQ(ig(kSmsMatrixChanged), 1);
  const double diagonal = unscaled(a, a);
  step();
  EXPECT_EQ(unscaled(a, a), diagonal);
}

// The GPU layout (breadth-first numbering, both triangles, 0-based after the
// hand-over) gives the accelerations of the CPU layout: a full-storage solve
// stands in for the GPU module.
TEST_F(Sms, BothLayoutsGiveTheSameAccelerations) {
  row_of_cubes(3, 0.01);
  box_element(kTetl, 0.01, {0.03, 0.0, 0.0});
  set_up_sms(4.0);
  const int32_t n = static_cast<int32_t>(node_count());
  std::vector<double> f(3 * n);
  for (int32_t i = 0; i < 3 * n; ++i) f[i] = std::sin(1.3 * i) * 1e-2;
  db_at(slot::ip_node_bc, 2) = 3;
  const std::vector<double> cpu = solve(f);

  sms_select_gpu_layout_(true);
  init_sms_1_();
  int32_t entries = 0;
  init_sms_2_(1, entries);
  put(slot::ip_sms_col, std::vector<int32_t>(entries, 0));
  put(slot::ip_sms_val, std::vector<float>(entries, 0.0f));
  put(slot::ip_sms_force, std::vector<double>(3 * n, 0.0));
  put(slot::ip_sms_acc, std::vector<double>(3 * n, 0.0));
  init_sms_2_(2, entries);
  sms_gpu_init_();
  sms_select_gpu_layout_(false);
  const int32_t* row = db_view(slot::ip_sms_row).data();
  const int32_t* col = db_view(slot::ip_sms_col).data();
  const float* val = db_view(slot::ip_sms_val).data();
  EXPECT_EQ(row[0], 0);
  // Full matrix from the rows; every coupling stored twice with one value.
  std::vector<double> a(static_cast<size_t>(n) * n, 0.0);
  for (int32_t r = 0; r < n; ++r) {
    EXPECT_EQ(col[row[r]], r);  // the diagonal first
    for (int32_t q = row[r]; q < row[r + 1]; ++q) a[r + static_cast<size_t>(n) * col[q]] = val[q];
  }
  for (int32_t r = 0; r < n; ++r)
    for (int32_t c = 0; c < n; ++c) EXPECT_EQ(a[r + size_t(n) * c], a[c + size_t(n) * r]);
  put(slot::ip_sms_bc, std::vector<int32_t>(3 * n, 1));
  put(slot::ip_node_force, f);
  sms_gpu_dbl1_();
  // Conjugate gradients on the held system, all three directions.
  const int32_t* bc = db_view(slot::ip_sms_bc).data();
  const double* rhs = db_view(slot::ip_sms_force).data();
  double* y = db_view(slot::ip_sms_acc).data();
  for (int d = 0; d < 3; ++d) {
    std::vector<double> x(n, 0.0), r(n), p(n), q(n);
    for (int32_t k = 0; k < n; ++k) r[k] = p[k] = bc[3 * k + d] ? rhs[3 * k + d] : 0.0;
    double rho = 0.0;
    for (double v : r) rho += v * v;
    for (int it = 0; it < 3 * n && rho > 1e-40; ++it) {
      double pq = 0.0;
      for (int32_t i = 0; i < n; ++i) {
        q[i] = 0.0;
        if (bc[3 * i + d])
          for (int32_t j = 0; j < n; ++j) q[i] += a[i + size_t(n) * j] * p[j];
        pq += p[i] * q[i];
      }
      const double alpha = rho / pq;
      double next = 0.0;
      for (int32_t i = 0; i < n; ++i) {
        x[i] += alpha * p[i];
        r[i] -= alpha * q[i];
        next += r[i] * r[i];
      }
      for (int32_t i = 0; i < n; ++i) p[i] = r[i] + next / rho * p[i];
      rho = next;
    }
    for (int32_t k = 0; k < n; ++k) y[3 * k + d] = x[k];
  }
  sms_gpu_dbl2_();
  for (int32_t i = 0; i < 3 * n; ++i)
    EXPECT_NEAR(db_at(slot::ip_node_acc, i + 1), cpu[i], 1e-6 * std::abs(cpu[i]) + 1e-9) << i;
  EXPECT_EQ(cpu[3 * 1 + 2], 0.0);  // code 3 holds z
}

// The breadth-first numbering numbers every node once and is its own inverse
// pair.
TEST_F(Sms, BreadthFirstNumberingIsAPermutation) {
  row_of_cubes(4, 0.01);
  add_node({1.0, 0.0, 0.0});
  assemble({Steel{}});
  const int32_t n = static_cast<int32_t>(node_count());
  node_to_elements(n);
  std::vector<int32_t> reorder(2 * n, 0);
  sms_breadth_first_numbering_(n, reorder);
  std::vector<int32_t> seen(n + 1, 0);
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t number = reorder[2 * (k - 1)];
    ASSERT_GE(number, 1);
    ASSERT_LE(number, n);
    ++seen[number];
    EXPECT_EQ(reorder[2 * (number - 1) + 1], k);
  }
  for (int32_t k = 1; k <= n; ++k) EXPECT_EQ(seen[k], 1);
  EXPECT_EQ(reorder[0], 1);
}

}  // namespace
}  // namespace solid_test
