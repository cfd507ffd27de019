// The inertia inverse of the fragment table and the table's text.
#include "sph/solver/sph_fragment_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sph_fragments {

// Inverts a fragment's symmetric inertia tensor and formats the fragment table's text.
// inertia_inverse first tries a closed-form inverse and calls symmetric_eigen only when the
// determinant is too small, relying on its ascending order to find the largest moment. The header
// and row text share nothing with the tensor code, and the header is the only state kept between
// calls.
void symmetric_eigen(const Sym3& s, std::array<double, 3>& values,
                     std::array<std::array<double, 3>, 3>& vectors) {
  double a[3][3] = {{s[0], s[3], s[5]}, {s[3], s[1], s[4]}, {s[5], s[4], s[2]}};
  double v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int sweep = 0; sweep < 50; ++sweep) {
    const double off = a[0][1] * a[0][1] + a[1][2] * a[1][2] + a[0][2] * a[0][2];
    const double diag = a[0][0] * a[0][0] + a[1][1] * a[1][1] + a[2][2] * a[2][2];
    // Both sums hold squares, so 1e-30 ends the sweeps once the off-diagonal part is about 1e-15
    // of the diagonal; 50 sweeps is only a cap.
    if (off <= 1e-30 * diag || off == 0.0) break;
    for (int p = 0; p < 2; ++p) {
      for (int q = p + 1; q < 3; ++q) {
        if (a[p][q] == 0.0) continue;
        const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
        // The smaller root keeps the turn within 45 degrees. With a[p][p] = a[q][q] = 2 and
        // a[p][q] = 1, theta is 0 and t is 1, and the diagonal becomes 1 and 3.
        const double t =
            (theta >= 0 ? 1.0 : -1.0) / (std::abs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1.0 / std::sqrt(t * t + 1), sn = t * c;
        for (int k = 0; k < 3; ++k) {  // columns p, q
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - sn * akq;
          a[k][q] = sn * akp + c * akq;
        }
        for (int k = 0; k < 3; ++k) {  // rows p, q
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - sn * aqk;
          a[q][k] = sn * apk + c * aqk;
        }
        for (int k = 0; k < 3; ++k) {
          const double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - sn * vkq;
          v[k][q] = sn * vkp + c * vkq;
        }
      }
    }
  }
  // Indices are sorted, not values, so each eigenvalue stays paired with its column of v.
  std::array<int, 3> order = {0, 1, 2};
  std::sort(order.begin(), order.end(), [&](int x, int y) { return a[x][x] < a[y][y]; });
  for (int k = 0; k < 3; ++k) {
    values[k] = a[order[k]][order[k]];
    for (int r = 0; r < 3; ++r) vectors[r][k] = v[r][order[k]];
  }
}

Sym3 inertia_inverse(const Sym3& m) {
  const double xx = m[0], yy = m[1], zz = m[2], xy = m[3], yz = m[4], zx = m[5];
  const double c11 = yy * zz - yz * yz, c12 = yz * zx - zz * xy, c13 = xy * yz - yy * zx;
  const double det = xx * c11 + xy * c12 + zx * c13;
  const double scale = (xx + yy + zz) / 3.0;
  // The cubed mean moment has the units of det, so the test is independent of the model's units.
  // Moments 0, 4, 4 give det 0 and go on to the eigenvalues, which yield 0, 0.25, 0.25.
  if (scale > 0.0 && std::abs(det) > 1e-12 * scale * scale * scale) {
    const double u = 1.0 / det;
    return {c11 * u, (xx * zz - zx * zx) * u, (xx * yy - xy * xy) * u,
            c12 * u, (zx * xy - xx * yz) * u, c13 * u};
  }
  std::array<double, 3> values{};
  std::array<std::array<double, 3>, 3> e{};
  symmetric_eigen(m, values, e);
  Sym3 inverse{0, 0, 0, 0, 0, 0};
  const double largest = values[2];
  // The negated test also catches a NaN, which then gives the zero inverse just as a zero tensor
  // does.
  if (!(largest > 0.0)) return inverse;
  for (int k = 0; k < 3; ++k) {
    if (!(values[k] > 1e-12 * largest)) continue;
    const double w = 1.0 / values[k];
    const double x = e[0][k], y = e[1][k], z = e[2][k];
    inverse[0] += w * x * x;
    inverse[1] += w * y * y;
    inverse[2] += w * z * z;
    inverse[3] += w * x * y;
    inverse[4] += w * y * z;
    inverse[5] += w * z * x;
  }
  return inverse;
}

const std::string& table_header() {
  // Built on the first call and kept until exit, so the returned reference stays valid.
  static const std::string header = [] {
    const std::string rule =
        "#---------|---------|------------|-------------|-------------|-------------|-------------|"
        "-------------|-------------|-------------|-------------|--------------|-------------|-----"
        "--------|-------------|------------\n";
    std::string text;
    for (const char* name :
         {"#$ Part Id ", "#! Fragment Id ", "#! Mass ", "#! CoG x ", "#! Cog y ", "#! CoG z ",
          "#! Velocity x ", "#! Velocity y ", "#! Velocity z ", "#! Spin x ", "#! Spin y ",
          "#! Spin z ", "#! X ", "#! Y ", "#! Z ", "#! Lc "}) {
      text += name;
      text += '\n';
    }
    text += rule;
    text +=
        "# Part    |Id       |Mass        |CoG x        |CoG y        |CoG z        |Velocity x   "
        "|Velocity y   |Velocity z   |Spin x       |Spin y       |Spin z        |X            |Y "
        "           |Z            |Lc\n";
    text += rule;
    return text;
  }();
  return header;
}

std::string table_row(const Row& r) {
  char line[512];
  const int n = std::snprintf(
      line, sizeof line,
      "%9i %9i % -9.6E % -9.6E % -9.6E % -9.6E % -9.6E % -9.6E % -9.6E % -9.6E % -9.6E % -9.6E "
      "% -9.6E % -9.6E % -9.6E % -9.6E\n",
      r.part, r.id, r.mass, r.cog[0], r.cog[1], r.cog[2], r.velocity[0], r.velocity[1],
      r.velocity[2], r.spin[0], r.spin[1], r.spin[2], r.extent[0], r.extent[1], r.extent[2],
      r.length);
  // snprintf returns the length it needed, which can exceed the buffer, or a negative value on
  // failure; the clamp keeps the copy inside line.
  return std::string(line, static_cast<size_t>(std::clamp(n, 0, int(sizeof line) - 1)));
}

}  // namespace sph_fragments
