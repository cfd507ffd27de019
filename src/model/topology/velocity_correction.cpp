// Nodal velocity values of higher-order meshes whose augmentation sums
// reproduce the velocities wanted at the nodes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "database.h"
#include "globals.h"
#include "logs.h"
#include "model_masses.h"

namespace {

constexpr int kMaxSweeps = 100;
// Smaller models run the sweeps on one thread.
constexpr int32_t kParallelNodes = 4096;
// Relative residual at which the sweeps stop (a single-precision constant).
const double kTolerance = static_cast<double>(1e-6f);
// Own weights at or below this keep the wanted velocity.
constexpr double kSmallOwnWeight = 1e-6;

double squared(const double* v) {
  return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

}  // namespace

void correct_node_velocities_(std::span<double> velocity) {
  const int32_t nodes = ig(kNodeCount);
  if (nodes <= 0) return;
  // Without augmentation lists every node is a corner node: nothing to do.
  const bool lists = db_capacity(kPoolI, slot::ip_icon1) > nodes &&
                     db_capacity(kPoolI, slot::ip_node_type) >= nodes;
  if (!lists) return;
  const int32_t* icon1 = db_view(slot::ip_icon1).data();
  const int32_t* icon2 = db_view(slot::ip_icon2).data();
  const double* rcon2 = db_view(slot::ip_rcon2).data();
  const int32_t* type = db_view(slot::ip_node_type).data();
  const double* v = velocity.data();
  std::vector<double> c(velocity.begin(), velocity.begin() + 3LL * nodes);
  std::vector<double> next(c.size());

  double g = 0.0, h = 0.0;
  int sweeps = 0;
  do {
    ++sweeps;
#pragma omp parallel for schedule(static) if (nodes > kParallelNodes)
    for (int32_t n = 1; n <= nodes; ++n) {
      double* out = &next[3 * static_cast<size_t>(n - 1)];
      const double* want = v + 3LL * (n - 1);
      const int32_t first = icon1[n - 1], end = icon1[n];
      if (type[n - 1] == 1 || first >= end) {
        std::copy_n(want, 3, out);
        continue;
      }
      double own = 1.0, s[3] = {0.0, 0.0, 0.0};
      for (int32_t j = first; j < end; ++j) {
        const int32_t m = icon2[j - 1];
        if (m == n) {
          own = rcon2[j - 1];
          continue;
        }
        for (int i = 0; i < 3; ++i) s[i] += rcon2[j - 1] * c[3 * static_cast<size_t>(m - 1) + i];
      }
      for (int i = 0; i < 3; ++i) out[i] = own > kSmallOwnWeight ? (want[i] - s[i]) / own : want[i];
    }
#pragma omp parallel for schedule(static) if (nodes > kParallelNodes)
    for (int32_t n = 1; n <= nodes; ++n) {
      double* cn = &c[3 * static_cast<size_t>(n - 1)];
      for (int i = 0; i < 3; ++i)
        cn[i] = 0.5 * cn[i] + 0.5 * next[3 * static_cast<size_t>(n - 1) + i];
      if (type[n - 1] == 1) continue;
      // Held to the largest wanted speed of the node's list (stated scaling:
      // by the ratio of the squared magnitudes).
      double largest = 0.0;
      for (int32_t j = icon1[n - 1]; j < icon1[n]; ++j)
        largest = std::max(largest, squared(v + 3LL * (icon2[j - 1] - 1)));
      const double size = squared(cn);
      if (size > largest)
        for (int i = 0; i < 3; ++i) cn[i] *= largest / size;
    }
    g = 0.0, h = 0.0;
#pragma omp parallel for schedule(static) reduction(max : g, h) if (nodes > kParallelNodes)
    for (int32_t n = 1; n <= nodes; ++n) {
      const double* want = v + 3LL * (n - 1);
      h = std::max(h, squared(want));
      if (type[n - 1] == 1) continue;
      double r[3] = {want[0], want[1], want[2]};
      for (int32_t j = icon1[n - 1]; j < icon1[n]; ++j)
        for (int i = 0; i < 3; ++i)
          r[i] -= rcon2[j - 1] * c[3 * static_cast<size_t>(icon2[j - 1] - 1) + i];
      g = std::max(g, squared(r));
    }
  } while (h != 0.0 && std::sqrt(g / h) > kTolerance && sweeps < kMaxSweeps);

  if (h != 0.0 && std::sqrt(g / h) > kTolerance) {
    constexpr std::string_view kText =
        "Warning: initial velocities at higher-order nodes not converged";
    write_tinfo_(kText, static_cast<int32_t>(kText.size()));
    write_rinfo_(info_label("  Relative residual"), std::sqrt(g / h), kInfoLabelWidth);
    write_blank_();
  }
  std::copy(c.begin(), c.end(), velocity.begin());
}
