// The physics of one contact pair: a contact point k on its own triangle i
// against a master triangle j. The projection of the point onto j, the
// normal penalty force with viscous damping, Coulomb friction through an
// elastic tangential spring, wear, heat and the mass-scaling demand, all
// computed from plain values into one result record that the caller adds to
// nodes, faces, parts and command records.
//
// Two variants share the body. The projection variant projects the point
// onto j itself (candidate lists of the CPU search). The list variant takes
// the location of the point on j from the candidate list of the device
// contact module (parametric coordinates and an edge distance), may carry a
// tensile force up to a sticking strength, and sums the face forces.
//
// The body asks its environment (a template parameter) for what is not a
// plain value: face shape functions, node normals, the mass-scaling factor of
// a triangle, and friction and wear functions with the contact variables
// they read:
//   env.face_shape(type, pt, n, dn_dxi, dn_deta)  values and derivatives
//   env.face_values(type, pt, n)                  values only
//   env.node_normal(node, normal)                 unit node normal
//   env.mscale_factor(side)                       side 0: triangle i, 1: j
//   env.publish(variables)                        before any function
//   env.friction_coefficient(variables)           friction function value
//   env.wear(side)                                wear function at 0
// pt holds (xi, eta, 1 - xi - eta) for triangular faces (types 1, 3, 5) and
// (xi, eta) for quadrilateral faces (types 2, 4, 6).
#pragma once

#include <cmath>
#include <cstdint>

#include "device/qualifiers.h"
#include "numerics.h"

namespace csup_pair {

inline constexpr int32_t kFaceNodes = 16;  // nodes of the largest face type

// Nodes of face types 1-6 (3-, 4-, 6-, 9-, 10-, 16-node faces); 0 otherwise.
KESTROM_HD inline int32_t face_node_count(int32_t type) {
  constexpr int32_t kCount[7] = {0, 3, 4, 6, 9, 10, 16};
  return type >= 1 && type <= 6 ? kCount[type] : 0;
}
// Corner nodes: 3 for the triangular types 1, 3, 5, else 4.
KESTROM_HD inline int32_t face_corner_count(int32_t type) {
  return type % 2 == 1 ? 3 : 4;
}
KESTROM_HD inline bool triangular_face(int32_t type) {
  return type % 2 == 1;
}

// Thickness of the element behind a triangle: its element carries ten times
// the triangle's contact mass over the face area (twice the half area).
KESTROM_HD inline double element_thickness(double mass, double density, double half_area) {
  const double rho_area = density * half_area;
  return rho_area > 0.0 ? 5.0 * mass / rho_area : 0.0;
}

// Factor of the point size on the largest triangle height by the number of
// contact points of the triangle.
KESTROM_HD inline double point_size_factor(int32_t points) {
  switch (points) {
    case 1:
      return 0.5;
    case 3:
      return 0.25;
    case 6:
      return 0.17;
    default:
      return 0.1;
  }
}

}  // namespace csup_pair

// Everything the pair body reads, resolved by the caller for this pair.
struct CsupPairInput {
  bool list_variant = false;

  // The two triangles: unit normals, half the areas of their faces, the
  // masses they carry (ip_csup_dens), their node triples, their faces' node
  // lists (csup_pair::kFaceNodes entries, corner nodes first) and types.
  double normal_i[3] = {}, normal_j[3] = {};
  double area_i = 0.0, area_j = 0.0;
  double mass_i = 0.0, mass_j = 0.0;
  double density_i = 0.0;  // density of the point's part
  int32_t nodes_i[3] = {}, nodes_j[3] = {};
  const int32_t* face_nodes_i = nullptr;
  const int32_t* face_nodes_j = nullptr;
  int32_t face_type_i = 1, face_type_j = 1;
  bool same_face = false;
  double heights_i[3] = {};  // altitudes of triangle i (point size)
  double size_i = 0.0;       // list variant: size value of triangle i (ip_csup_slide)
  int32_t point_count = 0;   // contact points of triangle i
  double w_tri = 1.0;        // force weight of triangle i

  // Master triangle of the projection: height records H_1..H_3, corner
  // coordinates, the face-node coordinates of its face (current, previous;
  // three per node), the corners' parametric coordinates on the face, and the
  // curvature allowances of both triangles with the edge flags of i.
  double h_j[3][4] = {};
  double corners_j[3][3] = {};
  const double* xf_j = nullptr;
  const double* xf0_j = nullptr;
  double parloc_j[6] = {};
  double crv_i = 0.0, crv_j = 0.0;
  int32_t edge_flags_i[3] = {};

  // The sharp edge that goes with the point.
  bool sharp_edge = false;
  int32_t edge_nodes[4] = {};

  // The point: current and previous position, coordinates on its own face,
  // quadrature weight, and the reference penetration q.
  double xc[3] = {}, xc0[3] = {}, xi[3] = {};
  double qw = 0.0;
  double reference_penetration = 0.0;

  // Contact parameters resolved for this cycle.
  double stiffness = 0.0;             // k
  double tangential_stiffness = 0.0;  // k_t
  double damping = 0.0;               // sqrt(k) x damping coefficient
  double friction = 0.0;              // constant friction coefficient
  bool friction_function = false;
  bool wear_function_i = false, wear_function_j = false;
  double max_initial_penetration = 0.0;
  double initial_penetration_offset = 0.0;
  double edge_angle_sine = 0.0;
  double displacement_spread = 0.0;
  double side_weight = 1.0;  // 2 when the reversed part pair has the same command

  // Run values.
  double time = 0.0, start_time = 0.0, time_step = 0.0, min_time_step = 0.0;

  // For the contact variables: temperatures of both faces, the mean current
  // and initial positions of triangle i's nodes.
  double temperature_i = 0.0, temperature_j = 0.0;
  double centre_i[3] = {}, initial_centre_i[3] = {};

  // List variant: location of the point on j (xi, eta, unused, edge
  // distance), the kept-partner flag, the sticking strength, the largest
  // penetration offset and the command's one-way flag.
  double location[4] = {};
  bool last_partner = false;
  double sticking_strength = 0.0;
  double max_penetration_offset = 0.0;
  bool one_way = false;
};

// What the pair keeps of the point from cycle to cycle, read and written.
struct CsupPointState {
  double penetration = 0.0;  // ip_csup_pene
  double offset = 0.0;       // ip_csup_offset
  double spring[3] = {};     // ip_csup_fvec
  // Damping forces (ip_csup_fdamp): the last cycle's, whose work over the
  // step after it the first pair that finds the point's motion books, and
  // this cycle's, set by the pair in contact.
  double damping_before[3] = {};
  double damping[3] = {};
  // The normal spring force F_n of the last cycle and of this one, for the
  // work it does in the step after its last contact.
  double spring_force_before = 0.0;
  double spring_force = 0.0;
  double nearest = 0.0;  // ip_csup_dmin(2): smallest distance of the cycle
};

// The values that friction and wear functions read.
struct CsupContactVariables {
  double pressure = 0.0;
  double position[3] = {};
  double temperature = 0.0;
  double sliding_speed = 0.0;
  double initial_position[3] = {};
  double velocity[3] = {};
};

// Result of the projection of the point onto the master triangle.
struct CsupProjection {
  int32_t state = 0;  // 1 contact, -1 touching, 0 none
  bool inside = false;
  double gap = 0.0;
  double penetration = 0.0;  // effective: the gap beyond the offset
  double motion[3] = {};     // relative displacement increment u
  bool moved = false;        // motion holds the point's motion relative to j
  double distance = 0.0;
  double shape[csup_pair::kFaceNodes] = {};  // master face shape functions
  // Where the point lies on j: (xi, eta) on the master face, 0, and the
  // distance from the edge that the motion points to (projection variant).
  double location[4] = {};
};

// Everything the pair adds to the model.
struct CsupPairResult {
  bool contact = false;  // the point is in contact with j: j is its partner
  double distance = 0.0;

  // Stiffness for the contact time step (k qw A_i on both triangles).
  bool stiffness_added = false;
  double stiffness_share = 0.0;

  // The rest is valid when forces is true.
  bool forces = false;
  double gap = 0.0;
  double normal[3] = {};  // master normal at the projected point
  int32_t count_i = 0, count_j = 0;
  double shape_i[csup_pair::kFaceNodes] = {};
  double shape_j[csup_pair::kFaceNodes] = {};
  double force[3] = {};          // total pair force F_tot
  double normal_part[3] = {};    // normal force with damping F
  double friction_part[3] = {};  // friction force F_f
  double normal_force = 0.0;     // F_n
  double friction_force = 0.0;   // F_t
  double wear_i = 0.0, wear_j = 0.0;
  double heat = 0.0;  // to each of the two faces
  double elastic_energy = 0.0;
  double friction_work = 0.0;
  double damping_work = 0.0;
  double contact_area = 0.0;  // 2 A_w
  double penetration = 0.0;   // the point's gap and offset after the call
  double offset = 0.0;
  double demand_i = -1.0, demand_j = -1.0;  // mass-scaling demand, -1 none
  double pressure = 0.0;                    // published contact pressure
  double location[4] = {};                  // of the projection
  double thickness = 0.0;                   // element thickness of the point's side (forces only)
};

namespace csup_pair_detail {

struct Setup {
  double a0 = 0.0;    // initial gap allowance
  double size = 0.0;  // h_s
  double half_thickness = 0.0;
  double c = 0.0;  // n_i . n_j
  bool adjacent = false;
};

KESTROM_HD inline double max3(double a, double b, double c) {
  return fmax(a, fmax(b, c));
}

// Outside distance of a point with barycentric coordinates lam and gap g.
KESTROM_HD inline double outside_distance(const CsupPairInput& in, const double* lam, double g) {
  double e = 0.0;
  for (int m = 0; m < 3; ++m) e = fmax(e, -lam[m] * in.h_j[m][3]);
  const double dn = fmax(fabs(g) - in.crv_i - in.crv_j, 0.0);
  return sqrt(e * e + dn * dn);
}

// ((dt_min - tau) / tau)^2: the mass factor that brings the contact time
// tau of a triangle up to the minimum time step.
KESTROM_HD inline double mass_scaling_demand(double tau, double dt_min) {
  const double r = (dt_min - tau) / tau;
  return r * r;
}

KESTROM_HD inline bool below(const double* lam, const double* bound) {
  return lam[0] < bound[0] || lam[1] < bound[1] || lam[2] < bound[2];
}

// (xi, eta) of the barycentric coordinates on j's face, with the third area
// coordinate for a triangular face.
KESTROM_HD inline void face_point(const CsupPairInput& in, const double* lam, double* pt) {
  pt[0] = lam[0] * in.parloc_j[0] + lam[1] * in.parloc_j[2] + lam[2] * in.parloc_j[4];
  pt[1] = lam[0] * in.parloc_j[1] + lam[1] * in.parloc_j[3] + lam[2] * in.parloc_j[5];
  pt[2] = csup_pair::triangular_face(in.face_type_j) ? 1.0 - pt[0] - pt[1] : 0.0;
}

// Position on the master face from its shape values over a face-node
// coordinate buffer.
KESTROM_HD inline void face_position(const double* n, int32_t count, const double* xf, double* p) {
  p[0] = p[1] = p[2] = 0.0;
  for (int32_t a = 0; a < count; ++a)
    for (int i = 0; i < 3; ++i) p[i] += n[a] * xf[3 * a + i];
}

// Steps shared by both projections once the master face point is known:
// relative motion, admission limit, offset and decision. edge_distance is
// the point's distance from the edge towards which it moves, compared with
// 1.5 times the tangential slip.
KESTROM_HD inline void decide(const CsupPairInput& in, const Setup& s, const double* nj,
                              double edge_distance, double touching, double lower,
                              CsupPointState& pt, CsupProjection& out) {
  const double* u = out.motion;
  const double g = out.gap;
  // Motion allowance.
  const double sn = -dot_(nj, u);
  const double st = sqrt(fmax(dot_(u, u) - sn * sn, 0.0));
  const double L = sn <= 0.0 ? 0.7 * sn + 0.7 * st : 1.5 * sn + 0.7 * st;
  // Admission limit, widened at an edge the point slides over.
  double G = fmax(0.0, 1.1 * pt.penetration + s.a0 + L);
  if (g > G && pt.penetration == 0.0 && s.c < -0.8 && !s.adjacent && edge_distance < 1.5 * st)
    G += fmin(sqrt(1.0 - fmin(s.c * s.c, 1.0)) * s.size, s.half_thickness);
  if (in.list_variant && in.reference_penetration > 0.0) G += in.max_penetration_offset;
  // Offset.
  const double lo = L + pt.penetration;
  if (in.time == in.start_time) {
    pt.offset = fmin(in.initial_penetration_offset, g);
  } else {
    if (lo < g && g < G) pt.offset = fmax(pt.offset, g - lo);
    pt.offset = fmax(fmin(pt.offset, g), 0.0);
  }
  // Decision.
  if (g <= lower || g >= G) {
    if (fabs(g) < touching) {
      out.state = -1;
      out.inside = true;
      pt.penetration = 0.0;
    }
  } else {
    out.state = 1;
    out.inside = true;
    double p = fmax(1.0 - pt.offset / g, 0.0) * g;
    if (is_nan_(p)) p = 0.0;
    out.penetration = p;
    pt.penetration = g;
  }
  out.distance = fabs(g);
}

// Largest ratio of the lagged viscous force of a spring with central
// differences that stays stable at s = dt omega / 2: (1 - s^2) / (2 s), none
// from s = 1 on.
KESTROM_HD inline double stable_damping_ratio(double s) {
  if (!(s < 1.0)) return 0.0;
  return s > 0.0 ? (1.0 - s * s) / (2.0 * s) : 1e30;
}

// The face nodes of a linear hexahedron carry a quarter of its mass per
// contact triangle, 2.5 times the contact mass of the triangle (a tenth).
inline constexpr double kFaceMassShare = 2.5;
// The default damping coefficient, within the bound at the contact step.
inline constexpr double kDefaultDampingCoefficient = 0.1;

// Viscous coefficient of the pair: sqrt(m A_m) sqrt(k) times the damping
// coefficient. A coefficient above the default is bounded so that the
// damped contact spring of the point stays stable at this time step: its
// stiffness w_tri k A_w on its share qw of the face mass of the two sides
// (their reduced mass); the bound never takes it below the default's value.
KESTROM_HD inline double damping_force(const CsupPairInput& in, double k, double Aw) {
  const double mass = fmin(in.mass_i, in.mass_j);
  const double Am = in.qw * fmin(in.area_i, in.area_j);
  double c = sqrt(mass * Am) * in.damping;
  const double reduced =
      in.mass_i + in.mass_j > 0.0 ? in.mass_i * in.mass_j / (in.mass_i + in.mass_j) : 0.0;
  const double spring = in.w_tri * k * Aw, point_mass = in.qw * kFaceMassShare * reduced;
  const double coefficient = in.stiffness > 0.0 ? in.damping / sqrt(in.stiffness) : 0.0;
  if (spring > 0.0 && point_mass > 0.0 && coefficient > kDefaultDampingCoefficient) {
    const double s = 0.5 * in.time_step * sqrt(spring / point_mass);
    const double bound = 2.0 * stable_damping_ratio(s) * sqrt(spring * point_mass);
    c = fmin(c, fmax(bound, c * kDefaultDampingCoefficient / coefficient));
  }
  return c;
}

}  // namespace csup_pair_detail

// Projection of the point onto master triangle j (projection variant):
// barycentric coordinates on the flat triangle, the refined point on the
// curved master face, the relative motion, the admission limit, the offset
// and the decision. nj (in/out) is the master normal, replaced by the face
// normal at the projected point once the refined projection is reached.
template <class Env>
KESTROM_HD void csup_gauss_(const CsupPairInput& in, const csup_pair_detail::Setup& s, double* nj,
                            CsupPointState& pt, Env& env, CsupProjection& out) {
  using namespace csup_pair_detail;
  out = CsupProjection{};
  const double* xc = in.xc;
  const double* X3 = in.corners_j[2];
  // Barycentric coordinates on the flat triangle and the normal gap.
  const double r[3] = {xc[0] - X3[0], xc[1] - X3[1], xc[2] - X3[2]};
  double lam[3];
  lam[0] = dot_(in.h_j[0], r) / in.h_j[0][3];
  lam[1] = dot_(in.h_j[1], r) / in.h_j[1][3];
  lam[2] = 1.0 - lam[0] - lam[1];
  double P[3], d[3];
  for (int i = 0; i < 3; ++i)
    P[i] = lam[0] * in.corners_j[0][i] + lam[1] * in.corners_j[1][i] + lam[2] * X3[i];
  for (int i = 0; i < 3; ++i) d[i] = P[i] - xc[i];
  double g = dot_(nj, d);
  // Tolerances of the barycentric bounds: wider for a penetrating point.
  double tau[3];
  for (int m = 0; m < 3; ++m) {
    const double ratio = g / in.h_j[m][3];
    tau[m] = g <= 0.0 || in.time <= in.start_time ? 0.1 : (ratio < 1.0 ? ratio + 0.1 : 1.1);
  }
  const double minus_tau[3] = {-tau[0], -tau[1], -tau[2]};
  if (below(lam, minus_tau) ||
      fabs(g) >= 0.5 * s.size + in.reference_penetration + in.crv_i + in.crv_j) {
    out.distance = outside_distance(in, lam, g);
    return;
  }
  // Tighter bounds for a penetrating point; an edge flag closes its bound.
  double bound[3];
  for (int m = 0; m < 3; ++m) {
    if (g > 0.0) {
      const double t = fmin(0.4 * g / in.h_j[m][3], 0.2 * tau[m]);
      bound[m] = in.edge_flags_i[m] == 1 ? 0.0 : -t;
    } else {
      bound[m] = -tau[m];
    }
  }
  if (below(lam, bound)) {
    out.distance = outside_distance(in, lam, g);
    return;
  }
  // Refined projection on the curved master face.
  const int32_t count = csup_pair::face_node_count(in.face_type_j);
  double pt_face[3], n[csup_pair::kFaceNodes], ds[csup_pair::kFaceNodes], dt[csup_pair::kFaceNodes];
  face_point(in, lam, pt_face);
  env.face_shape(in.face_type_j, pt_face, n, ds, dt);
  double t1[3] = {}, t2[3] = {};
  for (int32_t a = 0; a < count; ++a)
    for (int i = 0; i < 3; ++i) {
      t1[i] += in.xf_j[3 * a + i] * ds[a];
      t2[i] += in.xf_j[3 * a + i] * dt[a];
    }
  face_position(n, count, in.xf_j, P);
  // The face normal there, turned to the side the triangle faces: the
  // reversed triangles of a shell face oppose their face's orientation.
  double face_normal[3];
  cross_(t1, t2, face_normal);
  double length;
  normalize_(face_normal, length);
  const double side = dot_(face_normal, nj) < 0.0 ? -1.0 : 1.0;
  for (int i = 0; i < 3; ++i) nj[i] = side * face_normal[i];
  for (int i = 0; i < 3; ++i) d[i] = P[i] - xc[i];
  g = dot_(nj, d);
  double dt_plane[3];
  for (int i = 0; i < 3; ++i) dt_plane[i] = d[i] - g * nj[i];
  lam[0] -= dot_(in.h_j[0], dt_plane) / in.h_j[0][3];
  lam[1] -= dot_(in.h_j[1], dt_plane) / in.h_j[1][3];
  lam[2] = 1.0 - lam[0] - lam[1];
  if (below(lam, bound)) {
    out.distance = outside_distance(in, lam, g);
    return;
  }
  // The master face point of the corrected coordinates, now and a cycle ago.
  face_point(in, lam, pt_face);
  env.face_values(in.face_type_j, pt_face, out.shape);
  double P0[3];
  face_position(out.shape, count, in.xf_j, P);
  face_position(out.shape, count, in.xf0_j, P0);
  for (int i = 0; i < 3; ++i) out.motion[i] = (xc[i] - in.xc0[i]) - (P[i] - P0[i]);
  out.moved = true;
  for (int i = 0; i < 3; ++i) d[i] = P[i] - xc[i];
  out.gap = dot_(nj, d);
  // The corner towards which the relative motion points most (first of
  // equals) and the point's distance from the edge opposite it.
  int m = 0;
  double best = dot_(in.h_j[0], out.motion) / in.h_j[0][3];
  for (int c = 1; c < 3; ++c) {
    const double v = dot_(in.h_j[c], out.motion) / in.h_j[c][3];
    if (v > best) best = v, m = c;
  }
  const double edge_distance = in.h_j[m][3] * lam[m];
  out.location[0] = pt_face[0];
  out.location[1] = pt_face[1];
  out.location[3] = edge_distance;
  const double touching = 0.001 * fmin(in.h_j[0][3], fmin(in.h_j[1][3], in.h_j[2][3]));
  decide(in, s, nj, edge_distance, touching, 0.0, pt, out);
}

// Projection of the list variant: the location on the master face comes
// with the candidate; the master normal is the triangle's. A point separated
// by less than the sticking strength over the stiffness is still in contact.
template <class Env>
KESTROM_HD void csup_gauss_gpu_(const CsupPairInput& in, const csup_pair_detail::Setup& s,
                                const double* nj, CsupPointState& pt, Env& env,
                                CsupProjection& out) {
  using namespace csup_pair_detail;
  out = CsupProjection{};
  const int32_t count = csup_pair::face_node_count(in.face_type_j);
  double pt_face[3] = {in.location[0], in.location[1], 0.0};
  if (csup_pair::triangular_face(in.face_type_j)) pt_face[2] = 1.0 - pt_face[0] - pt_face[1];
  env.face_values(in.face_type_j, pt_face, out.shape);
  double P[3], P0[3], d[3];
  face_position(out.shape, count, in.xf_j, P);
  face_position(out.shape, count, in.xf0_j, P0);
  for (int i = 0; i < 3; ++i) out.motion[i] = (in.xc[i] - in.xc0[i]) - (P[i] - P0[i]);
  out.moved = true;
  for (int i = 0; i < 3; ++i) d[i] = P[i] - in.xc[i];
  out.gap = dot_(nj, d);
  for (int i = 0; i < 4; ++i) out.location[i] = in.location[i];
  const double lower =
      in.sticking_strength > 0.0 && in.stiffness > 0.0 ? -in.sticking_strength / in.stiffness : 0.0;
  decide(in, s, nj, fabs(in.location[3]), 0.001 * s.size, lower, pt, out);
}

// The pair: facing and adjacency tests, projection, stiffness for the time
// step, forces, friction, wear, heat, sums and mass-scaling demand. The
// point state is read and updated; everything that the caller adds to the
// model comes back in out.
template <class Env>
KESTROM_HD void csup_pair_body_(const CsupPairInput& in, CsupPointState& pt, Env& env,
                                CsupPairResult& out) {
  using namespace csup_pair_detail;
  out = CsupPairResult{};
  // Stiffness of the pair, never more than the smaller face allows.
  double k = in.stiffness, kt = in.tangential_stiffness;
  if (in.area_i > in.area_j) {
    const double ratio = in.area_j / in.area_i;
    k *= ratio;
    kt *= ratio;
  }
  // Facing test.
  Setup s;
  s.c = dot_(in.normal_i, in.normal_j);
  if (s.c > 0.0) return;
  if (s.c > -in.edge_angle_sine && !(in.list_variant && in.last_partner)) {
    if (!in.sharp_edge) return;
    for (int e = 0; e < 4; ++e) {
      const int32_t node = in.edge_nodes[e];
      if (node == 0 || (node != in.nodes_i[0] && node != in.nodes_i[1] && node != in.nodes_i[2]))
        continue;
      double normal[3];
      env.node_normal(node, normal);
      if (dot_(in.normal_j, normal) > -0.1) return;
    }
  }
  // Adjacency: one face, or faces that share a corner.
  s.adjacent = in.same_face;
  if (!s.adjacent) {
    const int32_t ci = csup_pair::face_corner_count(in.face_type_i);
    const int32_t cj = csup_pair::face_corner_count(in.face_type_j);
    for (int32_t a = 0; a < ci && !s.adjacent; ++a)
      for (int32_t b = 0; b < cj; ++b) {
        if (in.face_nodes_i[a] == 0 || in.face_nodes_i[a] != in.face_nodes_j[b]) continue;
        if (s.c > -0.5) return;
        s.adjacent = true;
        break;
      }
  }
  // Initial gap allowance, point size and half thickness.
  const double rho_area = in.density_i * in.area_i;
  const double thickness = rho_area > 0.0 ? in.mass_i / rho_area : 0.0;
  if (in.time == in.start_time && !s.adjacent)
    s.a0 = in.max_initial_penetration != 0.0 ? in.max_initial_penetration
                                             : 0.2 * thickness * fabs(s.c);
  const double height =
      in.list_variant ? in.size_i : max3(in.heights_i[0], in.heights_i[1], in.heights_i[2]);
  s.size = height * csup_pair::point_size_factor(in.point_count);
  s.half_thickness = 0.5 * thickness;
  // The point's gap and offset of the last cycle (gap 0 out of contact).
  const double last_penetration = pt.penetration, last_offset = pt.offset;
  // Projection.
  double nj[3] = {in.normal_j[0], in.normal_j[1], in.normal_j[2]};
  CsupProjection proj;
  if (in.list_variant) {
    csup_gauss_gpu_(in, s, nj, pt, env, proj);
  } else {
    csup_gauss_(in, s, nj, pt, env, proj);
  }
  for (int i = 0; i < 4; ++i) out.location[i] = proj.location[i];
  const double dt = in.list_variant ? fmax(in.time_step, 1e-20) : in.time_step;
  double v[3];
  for (int i = 0; i < 3; ++i) v[i] = proj.motion[i] / dt;
  // A damping force works over the mean of the relative velocities before
  // and after it (the kinetic energy it takes in its step): the last
  // cycle's force takes its second half with this cycle's motion, once, in
  // the first pair that finds the motion, in contact or not. A pair that
  // leaves the point outside j has no motion to take it with.
  if (proj.moved) {
    out.damping_work = 0.5 * dt * dot_(pt.damping_before, v);
    for (int i = 0; i < 3; ++i) pt.damping_before[i] = 0.0;
  }
  double D = proj.distance;
  pt.nearest = fmin(pt.nearest, D);
  // Stiffness for the contact time step.
  const double p = proj.penetration;
  // A parting (no spring force this cycle): the spring of the last cycle
  // stored F_n p / 2, but its force works over the whole step after it, the
  // separation u.n; the motion takes F_n (u.n - p) / 2 more than it held.
  if (proj.moved) {
    if (pt.spring_force_before > 0.0 && !(proj.state == 1 && p != 0.0)) {
      const double parted = dot_(nj, proj.motion);
      out.damping_work -=
          0.5 * pt.spring_force_before * (parted - fmax(last_penetration - last_offset, 0.0));
    }
    pt.spring_force_before = 0.0;
  }
  double tau_i = 1e20, tau_j = 1e20, f_i = 1.0, f_j = 1.0;
  const double lower =
      in.sticking_strength > 0.0 && in.stiffness > 0.0 ? -in.sticking_strength / in.stiffness : 0.0;
  if (D < in.displacement_spread || (in.list_variant ? p >= lower : p > 0.0)) {
    f_i = env.mscale_factor(0);
    f_j = env.mscale_factor(1);
    tau_i = sqrt(in.mass_i * f_i / (k * in.area_i));
    tau_j = sqrt(in.mass_j * f_j / (k * in.area_i));
    out.stiffness_added = true;
    out.stiffness_share = k * in.qw * in.area_i;
  }
  if (proj.inside) {
    D = 0.0;
    pt.nearest = 0.0;
  }
  out.distance = D;
  out.contact = proj.state == 1;
  if (proj.state == 0 || p == 0.0) return;

  // In contact with j and pushed. The element behind the point's face is
  // ten times its triangle's contact mass over the face area (2 A_i).
  out.forces = true;
  out.thickness = csup_pair::element_thickness(in.mass_i, in.density_i, in.area_i);
  out.gap = proj.gap;
  for (int i = 0; i < 3; ++i) out.normal[i] = nj[i];
  out.count_j = csup_pair::face_node_count(in.face_type_j);
  for (int32_t a = 0; a < out.count_j; ++a) out.shape_j[a] = proj.shape[a];
  const double Aw = in.qw * in.area_i;
  out.count_i = csup_pair::face_node_count(in.face_type_i);
  {
    double xi[3] = {in.xi[0], in.xi[1], in.xi[2]};
    env.face_values(in.face_type_i, xi, out.shape_i);
  }
  // Normal force and damping.
  const double Fn = in.w_tri * k * p * Aw;
  const double vn = dot_(nj, v);
  double vt[3];
  for (int i = 0; i < 3; ++i) vt[i] = v[i] - vn * nj[i];
  const double speed_t = sqrt(dot_(vt, vt));
  const double sign = vn > 0.0 ? 1.0 : (vn < 0.0 ? -1.0 : 0.0);
  const double cd = damping_force(in, k, Aw) * fabs(vn);
  double F[3];
  for (int i = 0; i < 3; ++i) {
    F[i] = -Fn * nj[i] + cd * sign * nj[i];
    pt.damping[i] = cd * sign * nj[i];
  }
  pt.spring_force = Fn;
  // The whole normal force, elastic and viscous, that presses the point on j.
  const double normal_load = Fn - cd * sign;
  // Contact variables and the friction coefficient.
  double mu = in.friction;
  out.pressure = in.side_weight * 0.5 * Fn / (Aw * in.w_tri);
  if (in.friction_function || in.wear_function_i || in.wear_function_j) {
    CsupContactVariables vars;
    vars.pressure = out.pressure;
    vars.temperature = 0.5 * (in.temperature_i + in.temperature_j);
    vars.sliding_speed = speed_t;
    for (int i = 0; i < 3; ++i) {
      vars.position[i] = in.centre_i[i];
      vars.initial_position[i] = in.initial_centre_i[i];
      vars.velocity[i] = v[i];
    }
    env.publish(vars);
    if (in.friction_function) mu = env.friction_coefficient(vars);
  }
  // Friction: an elastic spring that slips at mu times the whole normal
  // force. A slip books the work of the spring force over this cycle's
  // slide, the force taken at the mean of last cycle's (K times the spring
  // then) and this cycle's, less the energy the spring gains; on a sticking
  // spring that difference is nil, so sticking books nothing.
  double Ft = 0.0, spring_length = 0.0, ratio = 1.0, Ff[3] = {}, friction_work = 0.0;
  if (mu > 0.0) {
    const double K = in.w_tri * kt * Aw;
    const double old_energy = 0.5 * K * dot_(pt.spring, pt.spring);
    double slide[3];
    for (int i = 0; i < 3; ++i) slide[i] = vt[i] * dt;
    const double old_work = K * dot_(pt.spring, slide);
    double t[3];
    for (int i = 0; i < 3; ++i) t[i] = pt.spring[i] + vt[i] * dt;
    const double tn = dot_(nj, t);
    for (int i = 0; i < 3; ++i) t[i] -= tn * nj[i];
    normalize_(t, spring_length);
    const double Fmax = mu * fmax(normal_load, 0.0);
    Ft = in.w_tri * kt * Aw * spring_length;
    if (Ft > Fmax && !(in.list_variant && Fn <= 0.0)) {
      ratio = Fmax / Ft;
      Ft = Fmax;
    }
    for (int i = 0; i < 3; ++i) {
      pt.spring[i] = t[i] * spring_length * ratio;
      Ff[i] = Ft * t[i];
    }
    if (ratio < 1.0)
      friction_work =
          0.5 * (old_work + dot_(Ff, slide)) - (0.5 * K * dot_(pt.spring, pt.spring) - old_energy);
  }
  for (int i = 0; i < 3; ++i) {
    out.normal_part[i] = F[i];
    out.friction_part[i] = Ff[i];
    out.force[i] = F[i] + Ff[i];
  }
  out.normal_force = Fn;
  out.friction_force = Ft;
  // Wear.
  const double wear_scale = in.list_variant && in.one_way ? 2.0 : 1.0;
  if (in.wear_function_i) out.wear_i = wear_scale * in.w_tri * env.wear(0) * Aw * dt;
  if (in.wear_function_j) out.wear_j = wear_scale * in.w_tri * env.wear(1) * Aw * dt;
  // Heat and work.
  out.friction_work = friction_work;
  out.damping_work += 0.5 * cd * fabs(vn) * dt;
  out.heat = 0.5 * (out.friction_work + out.damping_work);
  // A first touch: the spring came on within the step, but its force works
  // from the step's start, over the whole approach -u.n rather than over
  // the penetration p it stores; the difference, F_n (-u.n - p) / 2, leaves
  // the motion with the touch (a parting gives it back, above). The start's
  // overlaps are the initial state.
  if (last_penetration == 0.0 && p > 0.0 && in.time > in.start_time)
    out.damping_work += 0.5 * Fn * (-vn * dt - p);
  // Sums of the command.
  out.penetration = pt.penetration;
  out.offset = pt.offset;
  out.elastic_energy = 0.5 * ((pt.penetration - pt.offset) * Fn + ratio * Ft * spring_length);
  out.contact_area = 2.0 * Aw;
  // Mass-scaling demand.
  const double dt_min = in.min_time_step;
  if (tau_i < dt_min) out.demand_i = mass_scaling_demand(tau_i, dt_min) * f_i;
  if (tau_j < dt_min) out.demand_j = mass_scaling_demand(tau_j, dt_min) * f_j;
}
