// Rigid motion of the petrify groups: every cycle each group's mass, centre,
// velocity, inertia and angular momentum are gathered from its nodes, the
// momenta are advanced one step under the resultant force and moment, the
// body is turned by the angular velocity of the advanced angular momentum,
// and each node gets the rigid body's velocity at its new position (not the
// chord to it, which would lose spin every cycle), so that the next cycle
// finds the same momenta again. The new positions are stored for the time
// integration to place the nodes exactly there. Nodes
// with translational boundary codes restrict the rigid motion: the group's
// velocity and acceleration are those of least kinetic-energy change that
// leave every fixed component of those nodes at rest (a quarter model on its
// symmetry planes only slides along the shot line).
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "database.h"
#include "globals.h"
#include "mesh/activation/petrify.h"
#include "mesh_entry.h"
#include "numerics.h"

namespace {

using Vec = std::array<double, 3>;

// List positions per block of the group sums.
constexpr int64_t kBlock = 4096;

// Partial sums of one block: mass, first moments, momentum and the inertia
// about the origin (13 values), or angular momentum, force and moment (9).
struct Sums {
  std::array<double, 13> v{};
};

// R = B Rz B^T: the rotation by theta about the unit axis n = w / |w|, with
// B = (p, n x p, n) and p perpendicular to n, built from the component of w
// of largest magnitude.
std::array<double, 9> rotation(const Vec& w, double length, double theta) {
  std::array<double, 9> r{1, 0, 0, 0, 1, 0, 0, 0, 1};  // row-major
  if (length == 0.0) return r;
  const Vec n{w[0] / length, w[1] / length, w[2] / length};
  const double ax = std::abs(w[0]), ay = std::abs(w[1]), az = std::abs(w[2]);
  Vec p = ax >= ay && ax >= az ? Vec{-w[1], w[0], 0.0}
          : ay >= az           ? Vec{0.0, -w[2], w[1]}
                               : Vec{w[2], 0.0, -w[0]};
  double lp = 0.0;
  normalize_(p.data(), lp);
  Vec q{};
  cross_(n.data(), p.data(), q.data());
  const double c = std::cos(theta), s = std::sin(theta);
  // B Rz B^T = c (p p^T + q q^T) + s (q p^T - p q^T) + n n^T.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[3 * i + j] =
          c * (p[i] * p[j] + q[i] * q[j]) + s * (q[i] * p[j] - p[i] * q[j]) + n[i] * n[j];
  return r;
}

// Eigen-decomposition of a symmetric 6 x 6 matrix by cyclic Jacobi rotations;
// entries that are exactly zero are never rotated, so a matrix that leaves an
// unknown untouched keeps that unit vector exactly. Columns of q are the
// eigenvectors of the values in d.
void jacobi6(std::array<double, 36>& g, std::array<double, 36>& q, std::array<double, 6>& d) {
  q.fill(0.0);
  for (int i = 0; i < 6; ++i) q[7 * i] = 1.0;
  for (int sweep = 0; sweep < 60; ++sweep) {
    double off = 0.0, diag = 0.0;
    for (int i = 0; i < 6; ++i) {
      diag += g[7 * i] * g[7 * i];
      for (int j = i + 1; j < 6; ++j) off += g[6 * i + j] * g[6 * i + j];
    }
    if (off == 0.0 || off <= 1e-32 * diag) break;
    for (int p = 0; p < 6; ++p)
      for (int r = p + 1; r < 6; ++r) {
        const double gpr = g[6 * p + r];
        if (gpr == 0.0) continue;
        const double theta = (g[6 * r + r] - g[6 * p + p]) / (2.0 * gpr);
        const double t = (theta >= 0.0 ? 1.0 : -1.0) /
                         (std::abs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        for (int k = 0; k < 6; ++k) {  // columns p and r
          const double a = g[6 * k + p], b = g[6 * k + r];
          g[6 * k + p] = c * a - s * b;
          g[6 * k + r] = s * a + c * b;
        }
        for (int k = 0; k < 6; ++k) {  // rows p and r
          const double a = g[6 * p + k], b = g[6 * r + k];
          g[6 * p + k] = c * a - s * b;
          g[6 * r + k] = s * a + c * b;
        }
        g[6 * p + r] = g[6 * r + p] = 0.0;
        for (int k = 0; k < 6; ++k) {
          const double a = q[6 * k + p], b = q[6 * k + r];
          q[6 * k + p] = c * a - s * b;
          q[6 * k + r] = s * a + c * b;
        }
      }
  }
  for (int i = 0; i < 6; ++i) d[i] = g[7 * i];
}

// The rigid motions that keep the fixed components of the group's coded
// nodes at rest: with u = (V, l w) (l a length of the group, so that both
// halves weigh alike), every fixed component a of a node at r from the centre
// asks e_a . V + (r x e_a) . w = 0. The null space of the summed constraint
// rows is spanned by `basis` (count columns of 6); the generalised mass in u
// is diag(M, M, M) and I / l^2. Maps a generalised momentum or force
// (P, L / l) to the admissible u = N (N^T Ms N)^-1 N^T (P, L / l).
struct Admissible {
  bool constrained = false;
  int count = 0;
  std::array<double, 36> basis{};
  std::array<double, 36> reduced{};  // (N^T Ms N)^-1, count x count
  double length = 1.0;

  void map(const Vec& linear, const Vec& angular, Vec& out_linear, Vec& out_angular) const {
    const double in[6] = {linear[0], linear[1], linear[2], angular[0] / length,
                          angular[1] / length, angular[2] / length};
    double y[6] = {}, z[6] = {}, u[6] = {};
    for (int a = 0; a < count; ++a)
      for (int k = 0; k < 6; ++k) y[a] += basis[6 * k + a] * in[k];
    for (int a = 0; a < count; ++a)
      for (int b = 0; b < count; ++b) z[a] += reduced[6 * a + b] * y[b];
    for (int k = 0; k < 6; ++k)
      for (int a = 0; a < count; ++a) u[k] += basis[6 * k + a] * z[a];
    for (int d = 0; d < 3; ++d) {
      out_linear[d] = u[d];
      out_angular[d] = u[3 + d] / length;
    }
  }
};

// Inverts the symmetric positive definite count x count matrix a (rows of
// 6) by Gauss-Jordan elimination with the largest pivot of its column.
void invert_small(std::array<double, 36> a, int n, std::array<double, 36>& inv) {
  inv.fill(0.0);
  for (int i = 0; i < n; ++i) inv[7 * i] = 1.0;
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r)
      if (std::abs(a[6 * r + col]) > std::abs(a[6 * pivot + col])) pivot = r;
    if (pivot != col)
      for (int k = 0; k < 6; ++k) {
        std::swap(a[6 * col + k], a[6 * pivot + k]);
        std::swap(inv[6 * col + k], inv[6 * pivot + k]);
      }
    const double p = a[6 * col + col];
    if (p == 0.0) continue;
    for (int k = 0; k < n; ++k) {
      a[6 * col + k] /= p;
      inv[6 * col + k] /= p;
    }
    for (int r = 0; r < n; ++r) {
      if (r == col) continue;
      const double f = a[6 * r + col];
      if (f == 0.0) continue;
      for (int k = 0; k < n; ++k) {
        a[6 * r + k] -= f * a[6 * col + k];
        inv[6 * r + k] -= f * inv[6 * col + k];
      }
    }
  }
}

// Fixed-axis flags of a translational boundary code: 1 x, 2 y, 3 z, 4 x and
// y, 5 y and z, 6 z and x, 7 all.
constexpr int kFixedAxes[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                  {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};

// The admissible motions of the group of list positions a .. b - 1 about its
// centre c (Admissible); not constrained when no counted node has a code.
template <class NodeAt, class Counted>
Admissible admissible(int64_t a, int64_t b, const NodeAt& node_at, const Counted& counted,
                      std::span<const int32_t> code, std::span<const double> coord, const Vec& c,
                      double mass, const std::array<double, 9>& inertia) {
  Admissible out;
  if (code.empty()) return out;
  const double trace = inertia[0] + inertia[4] + inertia[8];
  out.length = trace > 0.0 ? std::sqrt(0.5 * trace / mass) : 1.0;
  std::array<double, 36> g{};
  for (int64_t k = a; k < b; ++k) {
    const size_t i = node_at(k);
    if (!counted(i) || i >= code.size()) continue;
    const int32_t cc = code[i];
    if (cc < 1 || cc > 7) continue;
    const Vec r{coord[3 * i] - c[0], coord[3 * i + 1] - c[1], coord[3 * i + 2] - c[2]};
    for (int ax = 0; ax < 3; ++ax) {
      if (!kFixedAxes[cc][ax]) continue;
      out.constrained = true;
      // Row (e_a, (r x e_a) / l).
      double row[6] = {0, 0, 0, 0, 0, 0};
      row[ax] = 1.0;
      const Vec e{ax == 0 ? 1.0 : 0.0, ax == 1 ? 1.0 : 0.0, ax == 2 ? 1.0 : 0.0};
      row[3] = (r[1] * e[2] - r[2] * e[1]) / out.length;
      row[4] = (r[2] * e[0] - r[0] * e[2]) / out.length;
      row[5] = (r[0] * e[1] - r[1] * e[0]) / out.length;
      for (int p = 0; p < 6; ++p)
        for (int q = 0; q < 6; ++q) g[6 * p + q] += row[p] * row[q];
    }
  }
  if (!out.constrained) return out;
  std::array<double, 36> q{};
  std::array<double, 6> d{};
  jacobi6(g, q, d);
  double largest = 0.0;
  for (double v : d) largest = std::max(largest, std::abs(v));
  for (int j = 0; j < 6; ++j) {
    if (std::abs(d[j]) > 1e-10 * largest) continue;
    for (int k = 0; k < 6; ++k) out.basis[6 * k + out.count] = q[6 * k + j];
    ++out.count;
  }
  // N^T Ms N with Ms = diag(M, M, M, I / l^2).
  const double l2 = out.length * out.length;
  std::array<double, 36> reduced{};
  for (int x = 0; x < out.count; ++x)
    for (int y = 0; y < out.count; ++y) {
      double s = 0.0;
      for (int k = 0; k < 3; ++k) s += out.basis[6 * k + x] * mass * out.basis[6 * k + y];
      for (int k = 0; k < 3; ++k)
        for (int h = 0; h < 3; ++h)
          s += out.basis[6 * (3 + k) + x] * inertia[3 * k + h] / l2 * out.basis[6 * (3 + h) + y];
      reduced[6 * x + y] = s;
    }
  invert_small(reduced, out.count, out.reduced);
  return out;
}

}  // namespace

void petrify_update_velocity_1_(std::span<const int32_t> ptr, std::span<const int32_t> list,
                                std::span<double> coord_new, std::span<const double> coord,
                                std::span<double> velo, std::span<double> acc,
                                std::span<const double> force, std::span<const double> mass,
                                std::span<const double> addmass, std::span<const int32_t> free,
                                std::span<const int32_t> code) {
  const double delta = 0.5 * (rg(kPreviousTimeStep) + rg(kTimeStep));
  rg(kAveragedStep) = delta;
  const auto node_at = [&](int64_t k) {
    return static_cast<size_t>(list[static_cast<size_t>(k - 1)]) - 1;
  };
  const auto counted = [&](size_t i) { return i >= free.size() || free[i] == 0; };
  const auto node_mass = [&](size_t i) {
    return mass[i] + (i < addmass.size() ? addmass[i] : 0.0);
  };
  std::vector<Sums> parts;
  for (size_t g = 0; g + 1 < ptr.size(); ++g) {
    const int64_t a = ptr[g], b = ptr[g + 1];
    if (b <= a) break;
    // The sums are taken over fixed blocks of list positions and added in
    // block order, so that any thread count gives the same bits.
    const int64_t blocks = (b - a + kBlock - 1) / kBlock;
    parts.assign(static_cast<size_t>(blocks), Sums{});
#pragma omp parallel for schedule(static) if (blocks > 1)
    for (int64_t q = 0; q < blocks; ++q) {
      Sums& u = parts[static_cast<size_t>(q)];
      for (int64_t k = a + q * kBlock; k < std::min(b, a + (q + 1) * kBlock); ++k) {
        const size_t i = node_at(k);
        if (!counted(i)) continue;
        const double m = node_mass(i);
        const double x = coord[3 * i], y = coord[3 * i + 1], z = coord[3 * i + 2];
        u.v[0] += m;
        u.v[1] += m * x, u.v[2] += m * y, u.v[3] += m * z;
        for (int d = 0; d < 3; ++d) u.v[4 + d] += m * velo[3 * i + d];
        u.v[7] += m * (y * y + z * z);
        u.v[8] += m * (z * z + x * x);
        u.v[9] += m * (x * x + y * y);
        u.v[10] -= m * x * y;
        u.v[11] -= m * y * z;
        u.v[12] -= m * z * x;
      }
    }
    Sums t1{};
    for (const Sums& u : parts)
      for (int j = 0; j < 13; ++j) t1.v[j] += u.v[j];
    const double m_sum = t1.v[0];
    if (m_sum == 0.0) continue;
    const Vec c{t1.v[1] / m_sum, t1.v[2] / m_sum, t1.v[3] / m_sum};
    const Vec v{t1.v[4] / m_sum, t1.v[5] / m_sum, t1.v[6] / m_sum};
    const double ixx = t1.v[7] - m_sum * (c[1] * c[1] + c[2] * c[2]);
    const double iyy = t1.v[8] - m_sum * (c[2] * c[2] + c[0] * c[0]);
    const double izz = t1.v[9] - m_sum * (c[0] * c[0] + c[1] * c[1]);
    const double ixy = t1.v[10] + m_sum * c[0] * c[1];
    const double iyz = t1.v[11] + m_sum * c[1] * c[2];
    const double izx = t1.v[12] + m_sum * c[2] * c[0];
    const std::array<double, 9> inertia{ixx, ixy, izx, ixy, iyy, iyz, izx, iyz, izz};
    std::array<double, 9> inverse{};
    double det = 0.0;
    inv_3x3_(inertia.data(), inverse.data(), det);
    // Angular momentum, resultant force and moment about the centre.
    parts.assign(static_cast<size_t>(blocks), Sums{});
#pragma omp parallel for schedule(static) if (blocks > 1)
    for (int64_t q = 0; q < blocks; ++q) {
      Sums& u = parts[static_cast<size_t>(q)];
      for (int64_t k = a + q * kBlock; k < std::min(b, a + (q + 1) * kBlock); ++k) {
        const size_t i = node_at(k);
        if (!counted(i)) continue;
        const double m = node_mass(i);
        Vec r{}, dv{}, fi{}, h{};
        for (int d = 0; d < 3; ++d) {
          r[d] = coord[3 * i + d] - c[d];
          dv[d] = velo[3 * i + d] - v[d];
          fi[d] = force[3 * i + d];
        }
        cross_(r.data(), dv.data(), h.data());
        for (int d = 0; d < 3; ++d) u.v[d] += m * h[d];
        cross_(r.data(), fi.data(), h.data());
        for (int d = 0; d < 3; ++d) u.v[3 + d] += fi[d], u.v[6 + d] += h[d];
      }
    }
    Sums t2{};
    for (const Sums& u : parts)
      for (int j = 0; j < 9; ++j) t2.v[j] += u.v[j];
    const auto times = [&](const double* u) {
      return Vec{inverse[0] * u[0] + inverse[1] * u[1] + inverse[2] * u[2],
                 inverse[3] * u[0] + inverse[4] * u[1] + inverse[5] * u[2],
                 inverse[6] * u[0] + inverse[7] * u[1] + inverse[8] * u[2]};
    };
    Vec omega = times(&t2.v[0]), alpha = times(&t2.v[6]);
    Vec v1{}, c1{}, w{};
    const Admissible adm = admissible(a, b, node_at, counted, code, coord, c, m_sum, inertia);
    if (adm.constrained) {
      const Vec momentum{m_sum * v[0], m_sum * v[1], m_sum * v[2]};
      const Vec spin{t2.v[0], t2.v[1], t2.v[2]}, f{t2.v[3], t2.v[4], t2.v[5]},
          moment{t2.v[6], t2.v[7], t2.v[8]};
      Vec vel{}, lin{};
      adm.map(momentum, spin, vel, omega);
      adm.map(f, moment, lin, alpha);
      for (int d = 0; d < 3; ++d) {
        v1[d] = vel[d] + delta * lin[d];
        c1[d] = c[d] + delta * v1[d];
        w[d] = omega[d] + delta * alpha[d];
      }
    } else {
      for (int d = 0; d < 3; ++d) {
        v1[d] = v[d] + delta * t2.v[3 + d] / m_sum;
        c1[d] = c[d] + delta * v1[d];
        w[d] = omega[d] + delta * alpha[d];
      }
    }
    // The angular velocity of the advanced angular momentum L1 = L + delta T
    // at an orientation turned by q from the present one: q I^-1 q^T L1.
    Vec l1{};
    for (int d = 0; d < 3; ++d) l1[d] = t2.v[d] + delta * t2.v[6 + d];
    const auto spin_at = [&](const std::array<double, 9>& q) {
      Vec a1{}, w_at{};
      for (int d = 0; d < 3; ++d) a1[d] = q[d] * l1[0] + q[3 + d] * l1[1] + q[6 + d] * l1[2];
      const Vec b1 = times(a1.data());
      for (int d = 0; d < 3; ++d)
        w_at[d] = q[3 * d] * b1[0] + q[3 * d + 1] * b1[1] + q[3 * d + 2] * b1[2];
      return w_at;
    };
    const auto norm = [](const Vec& u) { return std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]); };
    // A free group turns with the angular velocity of the half-turned body
    // (midpoint rule), so that a tumbling body keeps its energy to second
    // order; a restricted group turns with the admissible spin.
    if (!adm.constrained) {
      const double first = norm(w);
      const Vec mid = spin_at(rotation(w, first, 0.5 * first * delta));
      w = mid;
    }
    const double length = norm(w);
    const std::array<double, 9> r = rotation(w, length, length * delta);
    // The angular velocity at the new orientation: the advanced angular
    // momentum through the turned inertia. A restricted group keeps the
    // admissible spin it turned with.
    const Vec w1 = adm.constrained ? w : spin_at(r);
    // Each node to its rigid position with the rigid velocity there; nodes
    // of no active element stay where they are.
#pragma omp parallel for schedule(static) if (b - a > kBlock)
    for (int64_t k = a; k < b; ++k) {
      const size_t i = node_at(k);
      double* x1 = &coord_new[3 * static_cast<size_t>(k - 1)];
      if (!counted(i)) {
        for (int d = 0; d < 3; ++d) x1[d] = coord[3 * i + d];
        continue;
      }
      const Vec rel{coord[3 * i] - c[0], coord[3 * i + 1] - c[1], coord[3 * i + 2] - c[2]};
      Vec arm{};
      for (int d = 0; d < 3; ++d) {
        arm[d] = r[3 * d] * rel[0] + r[3 * d + 1] * rel[1] + r[3 * d + 2] * rel[2];
        x1[d] = c1[d] + arm[d];
      }
      Vec spin{};
      cross_(w1.data(), arm.data(), spin.data());
      for (int d = 0; d < 3; ++d) {
        velo[3 * i + d] = v1[d] + spin[d];
        acc[3 * i + d] = 0.0;
      }
    }
  }
}

void petrify_update_velocity_() {
  if (ig(kPetrifyCount) < 1 || ig(kNodeCount) < 1) return;
  const auto ro = [](slot::R s) { return std::span<const double>(db_view(s).span()); };
  petrify_update_velocity_1_(db_view(slot::ip_petrify_ptr).span(),
                             db_view(slot::ip_petrify_node).span(),
                             db_view(slot::ip_petrify_coord).span(), ro(slot::ip_node_coord),
                             db_view(slot::ip_node_velo).span(), db_view(slot::ip_node_acc).span(),
                             ro(slot::ip_node_force), ro(slot::ip_node_mass),
                             ro(slot::ip_node_addmass), db_view(slot::ip_node_free).span(),
                             db_view(slot::ip_node_bc).span());
}
