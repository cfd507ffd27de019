// Rigid motion of the petrify groups: every cycle each group's mass, centre,
// velocity, inertia and angular velocity are gathered from its nodes, the
// rigid body is advanced one step under the resultant force and moment, and
// each node gets the chord velocity to its new rigid position, which is also
// stored for the time integration to place the node exactly there.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "database.h"
#include "globals.h"
#include "mesh/petrify.h"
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

}  // namespace

void petrify_update_velocity_1_(std::span<const int32_t> ptr, std::span<const int32_t> list,
                                std::span<double> coord_new, std::span<const double> coord,
                                std::span<double> velo, std::span<double> acc,
                                std::span<const double> force, std::span<const double> mass,
                                std::span<const double> addmass, std::span<const int32_t> free) {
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
    const Vec omega = times(&t2.v[0]), alpha = times(&t2.v[6]);
    Vec v1{}, c1{}, w{};
    for (int d = 0; d < 3; ++d) {
      v1[d] = v[d] + delta * t2.v[3 + d] / m_sum;
      c1[d] = c[d] + delta * v1[d];
      w[d] = omega[d] + 0.5 * delta * alpha[d];
    }
    const double length = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    const std::array<double, 9> r = rotation(w, length, length * delta);
    // Each node to its rigid position with the chord velocity; nodes of no
    // active element stay where they are.
#pragma omp parallel for schedule(static) if (b - a > kBlock)
    for (int64_t k = a; k < b; ++k) {
      const size_t i = node_at(k);
      double* x1 = &coord_new[3 * static_cast<size_t>(k - 1)];
      if (!counted(i)) {
        for (int d = 0; d < 3; ++d) x1[d] = coord[3 * i + d];
        continue;
      }
      const Vec rel{coord[3 * i] - c[0], coord[3 * i + 1] - c[1], coord[3 * i + 2] - c[2]};
      for (int d = 0; d < 3; ++d) {
        x1[d] = c1[d] + r[3 * d] * rel[0] + r[3 * d + 1] * rel[1] + r[3 * d + 2] * rel[2];
        velo[3 * i + d] = (x1[d] - coord[3 * i + d]) / delta;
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
                             ro(slot::ip_node_addmass), db_view(slot::ip_node_free).span());
}
