// The penalty law of a soil or SPH particle pressed on a structure face, as a
// host-and-device body on plain values: the contact mass of the face by face
// type, the stiffness from the penalty value (per unit area when negative, a
// factor on a mass-based stiffness otherwise), the normal spring, the Coulomb
// friction spring with its slip energy, the damping of soil particles, the
// impulse handed to the face and the damping work of the step. Nothing is
// allocated or kept between calls.
#pragma once

#include <cmath>
#include <cstdint>

#include "device/qualifiers.h"

namespace soil_contact_law {

inline constexpr double kOneThird = 1.0 / 3.0;

// Number of nodes of a face of type 1..6 (3-, 4-, 6-, 9-, 10- and 16-node).
KESTROM_HD inline int32_t face_nodes(int32_t type) {
  constexpr int32_t kNodes[7] = {0, 3, 4, 6, 9, 10, 16};
  return type >= 1 && type <= 6 ? kNodes[type] : 0;
}

// Fixed weight of node k (1-based) of a face of type 1..6: the share of the
// face's damping force and contact mass that node k takes.
KESTROM_HD inline double face_node_weight(int32_t type, int32_t k) {
  switch (type) {
    case 1:
      return kOneThird;
    case 2:
      return 0.25;
    case 3:
      return k <= 3 ? 0.0 : kOneThird;
    case 4:
      return k <= 4 ? 0.027778 : (k <= 8 ? 0.111111 : 0.444444);
    case 5:
      return k <= 3 ? 0.03333333 : (k <= 9 ? 0.075 : 0.45);
    case 6:
      return k <= 4 ? 0.015625 : (k <= 12 ? 0.046875 : 0.140625);
    default:
      return 0.0;
  }
}

// Contact mass of a face of type `type` and area `area` seen by a particle
// of radius r: linear triangles take the mass of their first node, 9- and
// 16-node quadrilaterals 36 times that of their centre node, each scaled by
// the share of the face that the particle's disc covers (at most 1); the
// other types sum their node masses with the fixed weights. node_mass holds
// the masses of the face nodes in face order.
KESTROM_HD inline double face_contact_mass(int32_t type, float r, double area,
                                           const double* node_mass) {
  const float r2 = r * r;
  const double cover = area > 0.0 ? fmin(1.0, 3.14159 * double{r2} / area) : 1.0;
  switch (type) {
    case 1:
      return cover * node_mass[0];
    case 4:
      return 36.0 * node_mass[8] * cover;
    case 6:
      return 36.0 * node_mass[15] * cover;
    default: {
      double m = 0.0;
      for (int32_t k = 1; k <= face_nodes(type); ++k)
        m += face_node_weight(type, k) * node_mass[k - 1];
      return m;
    }
  }
}

// One contact of a particle with a face.
struct Input {
  double m_particle = 0.0;  // particle mass
  float r_particle = 0.0f;  // particle radius
  double m_face = 0.0;      // contact mass of the face
  double face_area = 0.0;
  double penalty = 0.0;         // s_p: < 0 stiffness per area, >= 0 factor on m/dt^2
  double mu = 0.0;              // friction coefficient
  double dt_old = 0.0;          // previous time step
  double dt = 0.0;              // time step about to be taken
  double dt_mid = 0.0;          // (dt_old + dt) / 2
  double dt_largest = 0.0;      // largest particle time step (domain real 48)
  double p = 0.0;               // penetration q' <= 0
  double n[3] = {0, 0, 0};      // unit face normal of the location
  double nc[3] = {0, 0, 0};     // contact normal
  double g_rel[3] = {0, 0, 0};  // particle velocity minus face velocity at the foot point
  double v[3] = {0, 0, 0};      // particle velocity
  bool sph = false;             // SPH particles are not damped
};

struct Result {
  double kappa = 0.0;
  double normal[3] = {0, 0, 0};    // kappa p nc
  double friction[3] = {0, 0, 0};  // kappa u
  double damping[3] = {0, 0, 0};   // sqrt(kappa m_eff) v_n n, soil only
  double impulse[3] = {0, 0, 0};   // on the face: (normal + friction + damping) dt_mid
  double step_limit = 1e20;        // 1/2 sqrt(m_eff / kappa) for a per-area penalty
  double slip_energy = 0.0;        // friction work of the slip of this step
  double damping_work = 0.0;       // 1/2 dt (v . damping)
  double elastic = 0.0;            // 1/2 kappa (p^2 + |u|^2): held by the two springs
};

// The law: the particle takes minus normal + friction + damping, the face
// the impulse. spring is the tangential spring displacement of the particle
// (updated, 32-bit as the particle arrays keep it): the relative motion of
// the step is added, its normal part removed, and its length limited to
// mu |p|; the cut-back length times kappa mu |p| is the slip energy.
KESTROM_HD inline Result contact(const Input& in, float* spring) {
  Result r;
  const double m_eff = fmin(in.m_face, in.m_particle);
  const float r2 = in.r_particle * in.r_particle;
  const double pi = 3.14159265358979323846;
  if (in.penalty < 0.0) {
    r.kappa = fabs(in.penalty) * fmin(in.face_area, pi * double{r2});
    if (r.kappa > 0.0) r.step_limit = 0.5 * sqrt(m_eff / r.kappa);
  } else {
    const double dtk = fmax(in.dt_old, in.dt_largest);
    r.kappa = dtk > 0.0 ? 0.1 * in.penalty * m_eff / (dtk * dtk) : 0.0;
  }
  for (int a = 0; a < 3; ++a) r.normal[a] = r.kappa * in.p * in.nc[a];
  if (in.mu > 0.0) {
    double u[3];
    for (int a = 0; a < 3; ++a) u[a] = double{spring[a]} + in.g_rel[a] * in.dt;
    const double un = u[0] * in.n[0] + u[1] * in.n[1] + u[2] * in.n[2];
    for (int a = 0; a < 3; ++a) u[a] -= un * in.n[a];
    const float s = static_cast<float>(sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]));
    const double bound = in.mu * fabs(in.p);
    if (double{s} > bound) {
      const double scale = bound / double{s};
      for (int a = 0; a < 3; ++a) u[a] *= scale;
      r.slip_energy = r.kappa * bound * (double{s} - bound);
    }
    for (int a = 0; a < 3; ++a) {
      spring[a] = static_cast<float>(u[a]);
      r.friction[a] = r.kappa * u[a];
    }
    r.elastic = 0.5 * r.kappa * (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  }
  r.elastic += 0.5 * r.kappa * in.p * in.p;
  if (!in.sph) {
    const double vn = in.g_rel[0] * in.n[0] + in.g_rel[1] * in.n[1] + in.g_rel[2] * in.n[2];
    const double c = sqrt(r.kappa * m_eff);
    for (int a = 0; a < 3; ++a) r.damping[a] = c * vn * in.n[a];
  }
  double power = 0.0;
  for (int a = 0; a < 3; ++a) {
    r.impulse[a] = (r.normal[a] + r.friction[a] + r.damping[a]) * in.dt_mid;
    power += in.v[a] * r.damping[a];
  }
  r.damping_work = 0.5 * in.dt * power;
  return r;
}

}  // namespace soil_contact_law
