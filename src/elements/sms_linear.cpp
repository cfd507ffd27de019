// Linear selective mass scaling ("SMS_LINEAR"): per command, the forces of a
// node group are split into the part a field linear in position explains and
// the rest; the rest is divided by 1 + beta, which acts as beta-fold added
// mass on the non-linear motion only. A velocity filter damps the velocities
// that do not follow the fitted field.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "elements_entry.h"
#include "globals.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_sets.h"
#include "numerics.h"

namespace {

constexpr int64_t kWords = 100;  // integers and reals per command record

int32_t& idata(int32_t c, int k) { return db_at(slot::ip_sms_l_idata, kWords * (c - 1) + k); }
double& rdata(int32_t c, int k) { return db_at(slot::ip_sms_l_rdata, kWords * (c - 1) + k); }

// Translational direction d (0-2) of node k (1-based) has prescribed motion.
bool held(const int32_t* ptr_pre, int64_t n, int32_t k, int d) {
  const int64_t base = d * (n + 1) + k - 1;
  return ptr_pre != nullptr && ptr_pre[base + 1] > ptr_pre[base];
}

}  // namespace

void init_sms_linear_(int32_t& nodes, int32_t pass) {
  const int32_t commands = ig(kSmsLinearCount);
  const int32_t n = ig(kNodeCount);
  std::vector<int32_t> mask(static_cast<size_t>(n), 0);
  const bool factors = db_view(class_arrays(kTetl).sms).size() > 0 ||
                       db_view(class_arrays(kHexl).sms).size() > 0 ||
                       db_view(class_arrays(kPril).sms).size() > 0;
  int32_t total = 0;
  for (int32_t c = 1; c <= commands; ++c) {
    auto integer = [c](int j) { return command_record_integer(kKeywordSmsLinear, c, j); };
    auto real = [c](int j) { return command_record_real(kKeywordSmsLinear, c, j); };
    const double beta = real(1);
    double base = real(2);
    // A negative base would raise a negative number to a fractional power.
    if (base < 0.0) error0_(kKeywordSmsLinear, c, 2, 4, kMsgInvalidValue, 1);
    if (base == 0.0) base = 1.0;
    std::fill(mask.begin(), mask.end(), 0);
    int32_t type = integer(2), id = integer(3);
    mark_nodes_in_entity_(mask, type, id, kKeywordSmsLinear);
    const int32_t first = total + 1;
    for (int32_t k = 1; k <= n; ++k) {
      if (mask[k - 1] == 0 || db_at(slot::ip_node_rigid, k) != 0) continue;
      ++total;
      if (pass == 2) db_at(slot::ip_sms_l_node, total) = k;
    }
    if (pass == 1) {
      idata(c, 1) = integer(1);
      idata(c, 3) = total;
      for (int k = 0; k < 9; ++k) idata(c, 11 + k) = integer(4 + k);
      rdata(c, 1) = beta;
      rdata(c, 2) = base;
      for (int k = 0; k < 3; ++k) rdata(c, 11 + k) = real(3 + k);
      continue;
    }
    idata(c, 2) = first;
    if (!factors) continue;
    // Elements wholly in the group carry beta for the time step.
    std::array<int32_t, kMaxElementNodes> list{};
    for (int32_t cls = 1; cls <= 9; ++cls)
      for (int32_t e = 1; e <= solid_element_count(cls); ++e) {
        const int32_t ne = element_nodes_(e, cls, list);
        bool inside = true;
        for (int32_t i = 0; i < ne && inside; ++i) inside = list[i] >= 1 && mask[list[i] - 1] != 0;
        if (inside) store_sms_factor_(e, cls, beta);
      }
  }
  nodes = total;
}

void sms_linear_(std::span<double> forces, std::span<double> masses) {
  const int32_t commands = ig(kSmsLinearCount);
  if (commands <= 0) return;
  const int64_t n = ig(kNodeCount);
  const double* x = db_view(slot::ip_node_coord).data();
  double* v = db_view(slot::ip_node_velo).data();
  const int32_t* ptr_pre =
      db_view(slot::ip_node_ptr_pre).size() >= 3 * (n + 1) ? db_view(slot::ip_node_ptr_pre).data() : nullptr;
  const double dt = rg(kTimeStep), t_end = rg(kTerminationTime);
  for (int32_t c = 1; c <= commands; ++c) {
    const int32_t first = idata(c, 2), last = idata(c, 3);
    const double beta = rdata(c, 1), base = rdata(c, 2);
    const double x0[3] = {rdata(c, 11), rdata(c, 12), rdata(c, 13)};
    int32_t sigma[3][3];
    for (int d = 0; d < 3; ++d)
      for (int k = 0; k < 3; ++k) sigma[d][k] = idata(c, 11 + 3 * d + k);
    auto shape = [&](int32_t k, int d, double* phi) {
      for (int q = 0; q < 3; ++q) {
        const double w = x[3 * (k - 1) + q] - x0[q];
        phi[q] = sigma[d][q] == 2 ? std::abs(w) : w;
      }
    };
    // Least-squares fit of the accelerations per direction.
    double g[3][3] = {};
    for (int d = 0; d < 3; ++d) {
      double a[9] = {}, b[3] = {};
      for (int32_t p = first; p <= last; ++p) {
        const int32_t k = db_at(slot::ip_sms_l_node, p);
        const double m = masses[k - 1];
        const double f = held(ptr_pre, n, k, d) ? 0.0 : forces[3 * (k - 1) + d];
        double phi[3];
        shape(k, d, phi);
        for (int i = 0; i < 3; ++i) {
          b[i] += m * f * phi[i];
          for (int j = 0; j < 3; ++j) a[i + 3 * j] += m * m * phi[i] * phi[j];
        }
      }
      double inverse[9], det = 0.0;
      inv_3x3_(a, inverse, det);
      if (det == 0.0 || !std::isfinite(det)) continue;
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) g[d][i] += inverse[i + 3 * j] * b[j];
        if (sigma[d][i] == 0) g[d][i] = 0.0;
      }
    }
    auto fitted = [&](int32_t k, int d) {
      double phi[3];
      shape(k, d, phi);
      return phi[0] * g[d][0] + phi[1] * g[d][1] + phi[2] * g[d][2];
    };
    // Force split and the work it does in the step.
    double p_sum = 0.0, q_sum = 1e-20, work = 0.0;
    for (int32_t p = first; p <= last; ++p) {
      const int32_t k = db_at(slot::ip_sms_l_node, p);
      for (int d = 0; d < 3; ++d) {
        if (held(ptr_pre, n, k, d)) continue;
        double& f = forces[3 * (k - 1) + d];
        const double s = fitted(k, d);
        const double split = f / (1.0 + beta) + beta / (1.0 + beta) * masses[k - 1] * s;
        work += (f - split) * v[3 * (k - 1) + d] * dt;
        f = split;
        p_sum += v[3 * (k - 1) + d] * s;
        q_sum += s * s;
      }
    }
    rdata(c, 3) = work;
    // Velocity filter on the part that does not follow the fitted field.
    if (base == 1.0 || t_end <= 0.0) continue;
    const double factor = std::pow(base, dt / t_end), kappa = p_sum / q_sum;
    double energy = 0.0;
    for (int32_t p = first; p <= last; ++p) {
      const int32_t k = db_at(slot::ip_sms_l_node, p);
      for (int d = 0; d < 3; ++d) {
        if (held(ptr_pre, n, k, d)) continue;
        double& vel = v[3 * (k - 1) + d];
        const double u = kappa * fitted(k, d);
        const double filtered = (vel - u) * factor + u;
        energy += masses[k - 1] * (vel * vel - filtered * filtered);
        vel = filtered;
      }
    }
    rdata(c, 4) += (beta - 1.0) * 0.5 * energy;
  }
}
