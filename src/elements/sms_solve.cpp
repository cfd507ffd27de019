// Selective mass scaling: the per-cycle solve M_sms a = F.
//
// The matrix is stored scaled (S M S, unit diagonal, s_r = 1 / sqrt(D_r)), so
// conjugate gradients on (S M S) y = S F with a = S y is the Jacobi
// preconditioned iteration. The three directions share the matrix and run
// concurrently, each on one thread with sums in node order, so the result
// does not depend on the number of threads.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "database.h"
#include "elements_entry.h"
#include "fortio.h"
#include "globals.h"
#include "units.h"

namespace {

constexpr int32_t kMaxIterations = 200;

// Directions (x, y, z) left free by boundary codes 0-7.
constexpr int32_t kFreeByCode[8][3] = {{1, 1, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0},
                                       {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};

// Holds the directions of boundary codes and rigid-body nodes in the flags
// (three per entry, entry of node k at number(k)).
template <class Number>
void hold_constrained(int32_t n, int32_t* bc, Number number) {
  const int32_t* code = db_view(slot::ip_node_bc).data();
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t c = code[k - 1];
    if (c <= 0 || c > 7) continue;
    int32_t* f = bc + 3LL * (number(k) - 1);
    for (int d = 0; d < 3; ++d) f[d] = std::min(f[d], kFreeByCode[c][d]);
  }
  const int32_t bodies = ig(kRigidBodyCount);
  if (bodies <= 0) return;
  const int32_t* ptr = db_view(slot::ip_rigid_nptr).data();
  const int32_t* node = db_view(slot::ip_rigid_node).data();
  for (int32_t q = ptr[0]; q < ptr[bodies]; ++q) {
    int32_t* f = bc + 3LL * (number(node[q - 1]) - 1);
    f[0] = f[1] = f[2] = 0;
  }
}

struct Direction {
  double* p;
  double* r;
  double* q;
  bool slow = false;
};

// Conjugate gradients for direction d; x is written into acc.
void solve_direction(int32_t n, int d, Direction& w, const int32_t* row, const int32_t* col,
                     const float* val, const double* s, const int32_t* bc, const double* force,
                     double* acc, double tolerance) {
  double* p = w.p;
  double* r = w.r;
  double* q = w.q;
  for (int32_t k = 0; k < n; ++k) {
    acc[3LL * k + d] = 0.0;
    r[k] = bc[3LL * k + d] == 0 ? 0.0 : force[3LL * k + d] * s[k];
    p[k] = r[k];
  }
  double rho0 = 0.0;
  for (int32_t k = 0; k < n; ++k) rho0 += r[k] * r[k];
  double rho = rho0;
  if (rho0 == 0.0) return;
  for (int32_t it = 1; it <= kMaxIterations; ++it) {
    std::fill_n(q, n, 0.0);
    for (int32_t k = 0; k < n; ++k) {
      const double pk = p[k];
      double qk = 0.0;
      for (int32_t e = row[k] - 1; e < row[k + 1] - 1; ++e) {
        const double v = val[e];
        const int32_t c = col[e] - 1;
        qk += v * p[c];
        q[c] += v * pk;
      }
      q[k] += qk;
    }
    double pq = 0.0;
    for (int32_t k = 0; k < n; ++k) {
      if (bc[3LL * k + d] == 0) q[k] = 0.0;
      pq += p[k] * q[k];
    }
    const double alpha = rho / pq;
    double rho1 = 0.0;
    for (int32_t k = 0; k < n; ++k) {
      acc[3LL * k + d] += alpha * p[k];
      r[k] -= alpha * q[k];
      rho1 += r[k] * r[k];
    }
    const double beta = rho1 / rho;
    for (int32_t k = 0; k < n; ++k) p[k] = beta * p[k] + r[k];
    if (it == kMaxIterations) w.slow = true;
    if (rho1 / rho0 <= tolerance) break;
    rho = rho1;
  }
}

}  // namespace

void sms_solve_(int32_t n, std::span<double> w1, std::span<double> w2, std::span<double> w3,
                double tolerance) {
  if (n < 1) return;
  int32_t* bc = db_view(slot::ip_sms_bc).data();
  hold_constrained(n, bc, [](int32_t k) { return k; });
  // Directions y and z need their own work vectors; kept between cycles.
  static std::vector<double> extra;
  if (extra.size() < 6u * static_cast<size_t>(n)) extra.resize(6u * static_cast<size_t>(n));
  Direction w[3] = {{w1.data(), w2.data(), w3.data()},
                    {extra.data(), extra.data() + n, extra.data() + 2LL * n},
                    {extra.data() + 3LL * n, extra.data() + 4LL * n, extra.data() + 5LL * n}};
  const int32_t* row = db_view(slot::ip_sms_row).data();
  const int32_t* col = db_view(slot::ip_sms_col).data();
  const float* val = db_view(slot::ip_sms_val).data();
  const double* s = db_view(slot::ip_sms_precon).data();
  const double* force = db_view(slot::ip_node_force).data();
  double* acc = db_view(slot::ip_node_acc).data();
#pragma omp parallel for num_threads(3) schedule(static, 1) if (n > 256)
  for (int d = 0; d < 3; ++d)
    solve_direction(n, d, w[d], row, col, val, s, bc, force, acc, tolerance);
  for (const Direction& dir : w)
    if (dir.slow) list_write(kUnitScreen, "Warning: Slow convergence in SMS");
  for (int32_t k = 0; k < n; ++k)
    for (int d = 0; d < 3; ++d) acc[3LL * k + d] *= s[k];
}

void sms_gpu_dbl1_() {
  const int32_t n = ig(kNodeCount);
  const int32_t* reorder = db_view(slot::ip_sms_reorder).data();
  int32_t* bc = db_view(slot::ip_sms_bc).data();
  hold_constrained(n, bc, [reorder](int32_t k) { return reorder[2 * (k - 1)]; });
  const double* force = db_view(slot::ip_node_force).data();
  const double* s = db_view(slot::ip_sms_precon).data();
  double* f = db_view(slot::ip_sms_force).data();
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t t = reorder[2 * (k - 1)];
    for (int d = 0; d < 3; ++d) f[3LL * (t - 1) + d] = force[3LL * (k - 1) + d] * s[t - 1];
  }
}

void sms_gpu_dbl2_() {
  const int32_t n = ig(kNodeCount);
  const int32_t* reorder = db_view(slot::ip_sms_reorder).data();
  const double* s = db_view(slot::ip_sms_precon).data();
  const double* y = db_view(slot::ip_sms_acc).data();
  double* acc = db_view(slot::ip_node_acc).data();
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t k = reorder[2 * (i - 1) + 1];
    for (int d = 0; d < 3; ++d) acc[3LL * (k - 1) + d] = y[3LL * (i - 1) + d] * s[i - 1];
  }
}
