// Mass properties of node groups for cluster and rolling mass scaling.
#include <algorithm>

#include "numerics.h"
#include "sms.h"

double sms_cluster_cg_(std::span<const int32_t> list, std::span<const double> masses,
                       std::span<const double> coord, double* cg, int32_t first, int32_t last) {
  double total = 0.0, moment[3] = {};
  for (int32_t p = first; p <= last; ++p) {
    const int32_t k = list[p - 1];
    if (k < 1) continue;
    const double m = masses[k - 1];
    total += m;
    for (int d = 0; d < 3; ++d) moment[d] += m * coord[3 * (k - 1) + d];
  }
  for (int d = 0; d < 3; ++d) cg[d] = total != 0.0 ? moment[d] / total : 0.0;
  return total;
}

void sms_cluster_inertia_(std::span<const int32_t> list, std::span<const double> masses,
                          std::span<const double> coord, double scale, double* inverse,
                          double& total, double* cg, int32_t inertia_flag, int32_t first,
                          int32_t last) {
  total = sms_cluster_cg_(list, masses, coord, cg, first, last);
  if (total == 0.0) return;
  double s[3][3] = {};  // sums of m x_i x_j
  for (int32_t p = first; p <= last; ++p) {
    const int32_t k = list[p - 1];
    if (k < 1) continue;
    const double m = masses[k - 1];
    const double* x = &coord[3 * (k - 1)];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s[i][j] += m * x[i] * x[j];
  }
  double inertia[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double about = s[i][j] - total * cg[i] * cg[j];
      inertia[i + 3 * j] = -about;
    }
  // Diagonal: sum over the other two axes.
  const double trace = (s[0][0] - total * cg[0] * cg[0]) + (s[1][1] - total * cg[1] * cg[1]) +
                       (s[2][2] - total * cg[2] * cg[2]);
  for (int i = 0; i < 3; ++i) inertia[4 * i] = trace - (s[i][i] - total * cg[i] * cg[i]);
  const double largest = std::max({inertia[0], inertia[4], inertia[8]});
  if (largest == 0.0) {
    std::fill_n(inverse, 9, 0.0);
    return;
  }
  double used[9];
  for (int q = 0; q < 9; ++q) used[q] = inertia_flag != 0 ? 0.0 : inertia[q] * scale;
  for (int i = 0; i < 3; ++i)
    used[4 * i] = inertia_flag != 0 ? largest * scale : (0.99 * inertia[4 * i] + 0.01 * largest) * scale;
  double det = 0.0;
  inv_3x3_(used, inverse, det);
}
