// Powder grains without stiffness (E <= 0) as rigid bodies, once per cycle
// after the accelerations: the grain's mass, centre, inertia (its largest
// principal value in every direction), force and moment over its nodes that
// are not free, two half steps of the velocity and spin, and node velocities
// that carry each node to its rigid-body position over the coming step.
//
// Grains are independent: each writes its own nodes and record, in parallel;
// the impulse work is summed in grain order.
#include <algorithm>
#include <cmath>
#include <vector>

#include "cfd/coupling/powder_burn_cfd.h"
#include "database.h"
#include "globals.h"
#include "materials/powder/powder_burn.h"
#include "numerics.h"

namespace {

struct NodeArrays {
  const double* coord;
  const double* mass;
  const double* force;
  const int32_t* free_flag;
  const double* impulse;
  double* velo;
  double* acc;
};

// One grain's update; returns its impulse work.
double advance_grain(int32_t g, const NodeArrays& a, double dt, double dt_mid, double cap) {
  const int32_t first = db_at(slot::ip_sburn_ptr_node, g), end = db_at(slot::ip_sburn_ptr_node, g + 1);
  const int32_t* list = &db_at(slot::ip_sburn_node, 1);
  auto standing = [&](int32_t k) { return a.free_flag[list[k - 1] - 1] == 0; };
  // 1. Mass and centre.
  double m_sum = 0.0, mx[3] = {0.0, 0.0, 0.0};
  for (int32_t k = first; k < end; ++k) {
    if (!standing(k)) continue;
    const int32_t n = list[k - 1] - 1;
    m_sum += a.mass[n];
    for (int j = 0; j < 3; ++j) mx[j] += a.mass[n] * a.coord[3LL * n + j];
  }
  if (m_sum == 0.0) return 0.0;
  const double c[3] = {mx[0] / m_sum, mx[1] / m_sum, mx[2] / m_sum};
  // 2-3. Inertia about c, loads and reach.
  double s[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};  // xx, yy, zz, xy, yz, xz sums of m x x
  double force[3] = {0.0, 0.0, 0.0}, moment[3] = {0.0, 0.0, 0.0}, reach = 0.0;
  for (int32_t k = first; k < end; ++k) {
    if (!standing(k)) continue;
    const int32_t n = list[k - 1] - 1;
    const double m = a.mass[n];
    const double* x = a.coord + 3LL * n;
    const double* f = a.force + 3LL * n;
    s[0] += m * x[0] * x[0], s[1] += m * x[1] * x[1], s[2] += m * x[2] * x[2];
    s[3] += m * x[0] * x[1], s[4] += m * x[1] * x[2], s[5] += m * x[0] * x[2];
    const double r[3] = {x[0] - c[0], x[1] - c[1], x[2] - c[2]};
    double rf[3];
    cross_(r, f, rf);
    for (int j = 0; j < 3; ++j) force[j] += f[j], moment[j] += rf[j];
    reach = std::max(reach, std::sqrt(dot_(r, r)));
  }
  const double inertia[6] = {
      s[1] + s[2] - m_sum * (c[1] * c[1] + c[2] * c[2]),
      s[2] + s[0] - m_sum * (c[2] * c[2] + c[0] * c[0]),
      s[0] + s[1] - m_sum * (c[0] * c[0] + c[1] * c[1]),
      -s[3] + m_sum * c[0] * c[1],
      -s[4] + m_sum * c[1] * c[2],
      -s[5] + m_sum * c[0] * c[2]};
  double values[3];
  eigval_3x3_symm_(inertia, values);
  const double lambda = std::max({values[0], values[1], values[2]});
  // 4-5. First half step and the spin guard.
  double* v = &grain_r(g, grain_real::kVelocity);
  double* w = &grain_r(g, grain_real::kAngularVelocity);
  double acc[3], alpha[3];
  for (int j = 0; j < 3; ++j) {
    acc[j] = force[j] / m_sum;
    alpha[j] = lambda > 0.0 ? moment[j] / lambda : 0.0;
    v[j] += 0.5 * acc[j] * dt_mid;
    w[j] += 0.5 * alpha[j] * dt_mid;
  }
  if (cap != 0.0 && reach * std::sqrt(dot_(w, w)) > 0.1 * cap)
    for (int j = 0; j < 3; ++j) w[j] *= 0.99;
  // 6. Rotation over the step.
  double rot[9];
  rigid_rotation_(w, dt, rot);
  // 7-8. Second half step, new centre.
  double* centre = &grain_r(g, grain_real::kCentre);
  for (int j = 0; j < 3; ++j) {
    v[j] += 0.5 * acc[j] * dt_mid;
    w[j] += 0.5 * alpha[j] * dt_mid;
    centre[j] = c[j] + v[j] * dt;
  }
  // 9. Node velocities to the rigid positions, no acceleration.
  double work = 0.0;
  for (int32_t k = first; k < end; ++k) {
    if (!standing(k)) continue;
    const int32_t n = list[k - 1] - 1;
    const double* x = a.coord + 3LL * n;
    const double rel[3] = {x[0] - c[0], x[1] - c[1], x[2] - c[2]};
    for (int i = 0; i < 3; ++i) {
      const double moved = rot[i] * rel[0] + rot[i + 3] * rel[1] + rot[i + 6] * rel[2];
      const double old_velocity = a.velo[3LL * n + i];
      const double new_velocity = (moved + centre[i] - x[i]) / dt;
      a.velo[3LL * n + i] = new_velocity;
      a.acc[3LL * n + i] = 0.0;
      work += 0.5 * a.impulse[3LL * (k - 1) + i] * (new_velocity + old_velocity);
    }
  }
  // 10.
  for (int j = 0; j < 3; ++j) {
    grain_r(g, 27 + j) = force[j];
    grain_r(g, 30 + j) = moment[j];
  }
  return work;
}

}  // namespace

void slowburn_rigid_update_cfd_() {
  const double dt = rg(kTimeStep);
  const double dt_mid = 0.5 * (rg(kPreviousTimeStep) + dt);
  rg(kAveragedStep) = dt_mid;
  const DbView<int32_t> idata = db_view(slot::ip_sburn_idata);
  const int32_t grains = idata.size() >= 1 ? idata[0] : 0;
  if (grains == 0 || dt <= 0.0) return;
  const NodeArrays a{db_view(slot::ip_node_coord).data(), db_view(slot::ip_node_mass).data(),
                     db_view(slot::ip_node_force).data(), db_view(slot::ip_node_free).data(),
                     db_view(slot::ip_sburn_impulse).data(), db_view(slot::ip_node_velo).data(),
                     db_view(slot::ip_node_acc).data()};
  const double cap = rg(kNodeVelocityCap);
  static std::vector<double> work;
  work.assign(static_cast<size_t>(grains), 0.0);
  // Resolved before the parallel loop: the database is not touched by
  // name inside it.
  std::vector<uint8_t> rigid(static_cast<size_t>(grains), 0);
  for (int32_t g = 1; g <= grains; ++g)
    rigid[g - 1] = db_at(slot::ip_mat_parm, 200LL * (grain_i(g, grain_int::kMaterial) - 1) + 2) <= 0.0;
#pragma omp parallel for schedule(dynamic, 1) if (grains > 1)
  for (int32_t g = 1; g <= grains; ++g)
    if (rigid[g - 1]) work[g - 1] = advance_grain(g, a, dt, dt_mid, cap);
  double total = 0.0;
  for (double w : work) total += w;
  db_at(slot::ip_sburn_rdata, 1) += total;
}
