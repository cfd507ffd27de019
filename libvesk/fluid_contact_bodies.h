// Per-thread work of the particle contact with finite-element faces in the
// fluid module: the swept-box bucket range of a contact face, the contact
// search keys, the projection of a particle onto a face (Newton in the
// face's parameters and the node-vector offset), the contact thickness and
// the mass-scaled penalty force. Double precision; particle records single.
#pragma once

#include <cmath>
#include <cstdint>

#include "sph_neighbours.h"

namespace vesk {

inline constexpr uint32_t kBucketSlots = 80;  // bucket slots per contact face

// Faults a contact kernel flags for its launcher to report.
inline constexpr uint32_t kFaultTooManyBuckets = 1;
inline constexpr uint32_t kFaultFaceType = 2;

// The uniform bucket grid: origin, edge and counts per axis.
struct BucketGrid {
  double origin[3];
  double edge[3];
  uint32_t count[3];
  KESTROM_HD uint32_t unused_key() const { return count[0] * count[1] * count[2]; }
};

// Faces, their extra nodes and the nodes with their vectors (three doubles
// each); face numbers and node numbers from 1.
struct FaceMesh {
  const int32_t* faces;  // six per face: four corners, type, not read
  const int32_t* extraStart;
  const int32_t* extraList;
  const double* nodes;
  const double* vectors;
};

// Extra nodes of a face type: 3, 5, 7 and 12 for types 3 to 6.
KESTROM_HD inline int extra_nodes(int32_t type) {
  switch (type) {
    case 3:
      return 3;
    case 4:
      return 5;
    case 5:
      return 7;
    case 6:
      return 12;
    default:
      return 0;
  }
}

// Bucket range [low, high) per axis of the box swept by face `face` (from 1)
// in dt, widened by 0.2 of its largest edge on every side.
KESTROM_HD inline void swept_bucket_range(uint32_t face, const FaceMesh& mesh, double dt,
                                          const BucketGrid& grid, uint32_t low[3],
                                          uint32_t high[3]) {
  const int32_t* row = mesh.faces + 6 * uint64_t(face - 1);
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  const auto sweep = [&](int32_t node) {
    const double* x = mesh.nodes + 3 * uint64_t(node - 1);
    const double* v = mesh.vectors + 3 * uint64_t(node - 1);
    for (int a = 0; a < 3; ++a) {
      const double moved = x[a] + dt * v[a];
      lo[a] = fmin(lo[a], fmin(x[a], moved));
      hi[a] = fmax(hi[a], fmax(x[a], moved));
    }
  };
  for (int k = 0; k < 4; ++k) {
    if (row[k] > 0) sweep(row[k]);
  }
  const int extra = extra_nodes(row[4]);
  if (extra > 0) {
    const int32_t* list = mesh.extraList + (mesh.extraStart[face - 1] - 1);
    for (int e = 0; e < extra; ++e) sweep(list[e]);
  }
  const double widest = fmax(hi[0] - lo[0], fmax(hi[1] - lo[1], hi[2] - lo[2]));
  for (int a = 0; a < 3; ++a) {
    const double t_low = trunc((lo[a] - 0.2 * widest - grid.origin[a]) / grid.edge[a]);
    const double t_high = trunc((hi[a] + 0.2 * widest - grid.origin[a]) / grid.edge[a]);
    const double n = grid.count[a];
    low[a] = static_cast<uint32_t>(fmin(fmax(0.0, t_low), n));
    high[a] = static_cast<uint32_t>(fmax(0.0, fmin(t_high + 1.0, n)));
  }
}

// Search key of particle i: 2 beyond a * b, else 1 with flag 0, 0 otherwise.
KESTROM_HD inline void contact_search_key_body(uint32_t i, uint32_t* keys, uint32_t* index,
                                               const float* distances, float a, float b,
                                               const int32_t* flags) {
  const double reach = double(a) * double(b);
  keys[i] = double(distances[i]) > reach ? 2u : (flags[i] == 0 ? 1u : 0u);
  index[i] = i;
}

// What the projection of a particle onto a face found.
struct Projection {
  bool accepted = false;
  bool contact = false;
  float s = 0.f;  // distance * |c|, negative behind the face
  double normal[3] = {0, 0, 0};
};

// Projects p onto the four-corner face (a triangle repeats its third corner)
// moving along its node vectors: x(xi, eta, tau) = sum N_k (X_k + tau V_k).
// Accepted within 0.003 of the face and with c * tau inside the thickness t
// on its side; in contact when also behind it.
KESTROM_HD inline Projection project_on_face(const double X[4][3], const double V[4][3],
                                             const double p[3], double t) {
  const auto cross = [](const double* u, const double* w, double* out) {
    out[0] = u[1] * w[2] - u[2] * w[1];
    out[1] = u[2] * w[0] - u[0] * w[2];
    out[2] = u[0] * w[1] - u[1] * w[0];
  };
  const auto norm = [](const double* u) { return sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]); };
  double d02[3], d13[3], s1[3], s2[3], area_normal[3];
  for (int a = 0; a < 3; ++a) {
    d02[a] = X[2][a] - X[0][a];
    d13[a] = X[3][a] - X[1][a];
    s1[a] = X[1][a] + X[2][a] - X[0][a] - X[3][a];
    s2[a] = X[2][a] + X[3][a] - X[0][a] - X[1][a];
  }
  cross(d02, d13, area_normal);
  const double area = norm(area_normal) / 2;
  const double length = fmax(norm(s1), norm(s2)) / 2;
  const double sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
  double xi = 0, eta = 0, tau = 0;
  double a[3], b[3], v[3], n[3];
  // The point, its parameter derivatives (at the parameters clamped to the
  // face), the interpolated vector and the unit normal at (xi, eta, tau).
  const auto evaluate = [&](double r[3]) {
    const double cx = fmin(1.0, fmax(-1.0, xi)), cy = fmin(1.0, fmax(-1.0, eta));
    for (int c = 0; c < 3; ++c) r[c] = a[c] = b[c] = v[c] = 0;
    for (int k = 0; k < 4; ++k) {
      const double N = (1 + sx[k] * xi) * (1 + sy[k] * eta) / 4;
      const double dxi = sx[k] * (1 + sy[k] * cy) / 4, deta = sy[k] * (1 + sx[k] * cx) / 4;
      for (int c = 0; c < 3; ++c) {
        const double node = X[k][c] + tau * V[k][c];
        r[c] += N * node;
        a[c] += dxi * node;
        b[c] += deta * node;
        v[c] += N * V[k][c];
      }
    }
    for (int c = 0; c < 3; ++c) r[c] -= p[c];
    cross(a, b, n);
    const double len = norm(n);
    for (double& c : n) c = len > 0 ? c / len : 0.0;
  };
  bool failed = false, converged = false;
  double r[3];
  for (int it = 0; it < 101 && !failed; ++it) {
    evaluate(r);
    if (it > 0 && r[0] * r[0] + r[1] * r[1] + r[2] * r[2] <= 1e-7 * area) {
      converged = true;
      break;
    }
    // [a b v] delta = r by Cramer's rule.
    double bv[3], va[3], ab[3];
    cross(b, v, bv);
    cross(v, a, va);
    cross(a, b, ab);
    const double det = a[0] * bv[0] + a[1] * bv[1] + a[2] * bv[2];
    double d[3] = {0, 0, 0};
    if (det != 0) {
      d[0] = (r[0] * bv[0] + r[1] * bv[1] + r[2] * bv[2]) / det;
      d[1] = (r[0] * va[0] + r[1] * va[1] + r[2] * va[2]) / det;
      d[2] = (r[0] * ab[0] + r[1] * ab[1] + r[2] * ab[2]) / det;
    }
    const double step = sqrt(d[0] * d[0] + d[1] * d[1]);
    if (step > 0.5) {
      for (double& c : d) c *= 0.5 / step;
    }
    xi -= d[0], eta -= d[1], tau -= d[2];
    failed = fmax(fabs(xi), fabs(eta)) - 1 > 0.5 || fabs(tau) > length;
  }
  if (!converged) failed = true;
  evaluate(r);
  Projection out;
  const double c = n[0] * v[0] + n[1] * v[1] + n[2] * v[2];
  const double distance = failed || c < 0.2 ? 1e10 : tau;
  const double dc = c * distance;
  const bool on_face = fmax(1.0, fmax(fabs(xi), fabs(eta))) - 1 < 0.003;
  out.accepted = on_face && ((dc > 0 && dc < t) || (dc > -t && dc <= 0));
  out.s = static_cast<float>(distance * fabs(c));
  out.contact = out.accepted && out.s < 0.f;
  for (int k = 0; k < 3; ++k) out.normal[k] = n[k];
  return out;
}

// The four corners and their vectors of face `face` (from 1): types 1 and 2;
// a triangle (type 1) takes its third corner as the fourth. False for any
// other type.
KESTROM_HD inline bool face_corners_and_vectors(uint32_t face, const FaceMesh& mesh, double X[4][3],
                                                double V[4][3]) {
  const int32_t* row = mesh.faces + 6 * uint64_t(face - 1);
  if (row[4] != 1 && row[4] != 2) return false;
  for (int k = 0; k < 4; ++k) {
    const int32_t node = row[4] == 1 && k == 3 ? row[2] : row[k];
    for (int a = 0; a < 3; ++a) {
      X[k][a] = mesh.nodes[3 * uint64_t(node - 1) + a];
      V[k][a] = mesh.vectors[3 * uint64_t(node - 1) + a];
    }
  }
  return true;
}

// The contact thickness of particle j against contact face f, g its current
// contact face (0 none), s_v its speed plus the face's.
KESTROM_HD inline double contact_thickness(uint32_t g, uint32_t f, const double* normals,
                                           const double* lengths, double speed, double dt, double h,
                                           double penetration) {
  if (g == 0) return 1.5 * speed * dt + 0.01 * h;
  const double* ng = normals + 3 * uint64_t(g - 1);
  const double* nf = normals + 3 * uint64_t(f - 1);
  const double cosine = ng[0] * nf[0] + ng[1] * nf[1] + ng[2] * nf[2];
  if (cosine <= -0.9) return 1.1 * speed * dt;
  const double theta = acos(fmin(0.8, fmax(-0.8, cosine)));
  const double q = theta < 1.5708 ? fabs(sin(theta)) : 1.0;
  return 0.006 * lengths[g - 1] * q + 1.5 * speed * dt + 0.01 * h + penetration;
}

// The contact faces: per contact-face index k its contact face number (from
// 1) and owner value; per contact face f, at f - 1, the active flag, unit
// normal, speed and length.
struct ContactFaces {
  const uint32_t* list;
  const int32_t* owners;
  const int32_t* active;
  const double* normals;
  const double* lengths;
  const double* speeds;
};

// The sorted bucket slots: the bucket grid with its upper corner, the bucket
// bounds and the sorted slot entries (80 k + slot).
struct SortedBuckets {
  BucketGrid grid;
  double upper[3];
  const uint32_t* start;
  const uint32_t* end;
  const uint32_t* entries;
};

// A particle's contact state: its contact face (0 none) and penetration.
struct ParticleContact {
  uint32_t* face;
  double* penetration;
};

struct AssignmentOut {
  uint32_t* key;  // 0 with a face, 1 without
  uint32_t* keyIndex;
  uint32_t* face;  // the face found, else the no-face value
  uint32_t* faceIndex;
};

// The first face that candidate i (particle j = candidates[i]) penetrates,
// searched in the buckets within R of it (x outermost); returns the faults
// met (faces of a type the projection does not handle).
KESTROM_HD inline uint32_t assign_contact_body(uint32_t i, const uint32_t* state,
                                               const AssignmentOut& out,
                                               const SortedBuckets& buckets, const ContactFaces& cf,
                                               const FaceMesh& mesh, const ParticleContact& contact,
                                               const Real4<float>* positions,
                                               const Real4<float>* velocities, double R, double dt,
                                               const uint32_t* candidates, uint32_t no_face) {
  const uint32_t j = candidates[i];
  out.keyIndex[i] = i;
  out.faceIndex[i] = i;
  if (state[j] != 0) {
    out.key[i] = 1;
    out.face[i] = no_face;
    return 0;
  }
  const Real4<float> q = positions[j];
  const double p[3] = {q.x, q.y, q.z};
  const Real4<float> vj = velocities[j];
  const double speed = sqrt(double(vj.x) * vj.x + double(vj.y) * vj.y + double(vj.z) * vj.z);
  const BucketGrid& g = buckets.grid;
  bool inside = true;
  uint32_t lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  for (int a = 0; a < 3; ++a) {
    inside = inside && p[a] >= g.origin[a] && p[a] <= buckets.upper[a];
    const double l = floor((p[a] - R - g.origin[a]) / g.edge[a]);
    const double u = floor((p[a] + R - g.origin[a]) / g.edge[a]) + 1;
    lo[a] = static_cast<uint32_t>(fmin(fmax(0.0, l), double(g.count[a])));
    hi[a] = static_cast<uint32_t>(fmax(0.0, fmin(u, double(g.count[a]))));
  }
  uint32_t found = 0, faults = 0;
  for (uint32_t x = lo[0]; inside && x < hi[0] && found == 0; ++x)
    for (uint32_t y = lo[1]; y < hi[1] && found == 0; ++y)
      for (uint32_t z = lo[2]; z < hi[2] && found == 0; ++z) {
        const uint32_t bucket = (z * g.count[1] + y) * g.count[0] + x;
        for (uint32_t e = buckets.start[bucket]; e < buckets.end[bucket] && found == 0; ++e) {
          const uint32_t k = buckets.entries[e] / kBucketSlots;
          const uint32_t f = cf.list[k];
          if (cf.owners[k] == static_cast<int32_t>(j) - 1 || cf.active[f - 1] == 0) continue;
          const double t =
              contact_thickness(contact.face[j], f, cf.normals, cf.lengths,
                                speed + cf.speeds[f - 1], dt, q.w, contact.penetration[j]);
          double X[4][3], V[4][3];
          if (!face_corners_and_vectors(f, mesh, X, V)) {
            faults |= kFaultFaceType;
            continue;
          }
          const Projection pr = project_on_face(X, V, p, t);
          if (!pr.contact) continue;
          contact.face[j] = f;
          contact.penetration[j] = fabs(double(pr.s));
          found = f;
        }
      }
  out.key[i] = found != 0 ? 0u : 1u;
  out.face[i] = found != 0 ? found : no_face;
  return faults;
}

// The penalty force of the springs and dampers of the contacting particles.
struct PenaltyLaw {
  double offset;  // contact thickness less the stored penetration
  double first_length, second_length;
  int32_t length_switch;  // 0: the second length
};

struct PenaltyOut {
  uint32_t* face;   // contact face per particle
  double* damping;  // C v_n n, component blocks of stride `stride`
  uint32_t stride;
  Real4<float>* force;  // gains K p n - C v_n n
  double* cleared;
};

// Contact entry i (particle j = list[i]) projected again onto its face (the
// contact face's face number from the map): in contact, the penetration is
// renewed and the force gains K p n - C v_n n, K = min(0.1 m / L^2, 1e20),
// C = 0.1 m / L; otherwise no force and the state is kept. Returns the
// faults met.
KESTROM_HD inline uint32_t penalty_body(uint32_t i, const Real4<float>* positions,
                                        const Real4<float>* velocities, const uint32_t* list,
                                        const uint32_t* particle_faces, const uint32_t* face_map,
                                        const FaceMesh& mesh, double* penetration,
                                        const PenaltyLaw& law, const PenaltyOut& out) {
  const uint32_t j = list[i];
  const uint32_t cf = particle_faces[j];
  for (int a = 0; a < 3; ++a) out.damping[j + uint64_t(a) * out.stride] = 0;
  out.cleared[j] = 0;
  if (cf == 0) return 0;
  double X[4][3], V[4][3];
  if (!face_corners_and_vectors(face_map[cf - 1], mesh, X, V)) return kFaultFaceType;
  const Real4<float> q = positions[j];
  const double p[3] = {q.x, q.y, q.z};
  const Projection pr = project_on_face(X, V, p, law.offset + penetration[j]);
  if (!pr.contact) return 0;
  out.face[j] = cf;
  penetration[j] = fabs(double(pr.s));
  const Real4<float> v = velocities[j];
  const double* n = pr.normal;
  const double vn = v.x * n[0] + v.y * n[1] + v.z * n[2];
  const double L = law.length_switch == 0 ? law.second_length : law.first_length;
  const double m = v.w;
  const double K = fmin(0.1 * m / (L * L), 1e20);
  const double C = 0.1 * m / L;
  float* f[3] = {&out.force[j].x, &out.force[j].y, &out.force[j].z};
  for (int a = 0; a < 3; ++a) {
    out.damping[j + uint64_t(a) * out.stride] = C * vn * n[a];
    *f[a] -= static_cast<float>(C * vn * n[a] - K * penetration[j] * n[a]);
  }
  return 0;
}

}  // namespace vesk
