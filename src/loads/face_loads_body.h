// The per-face body of the face loads: one face-load record (pressure, shear
// or air blast) integrated over its face with a fixed Gauss rule, giving per
// face node the force F_a and the normal (pressure) or tangential (shear)
// weight of its load. The body reads the face and node arrays it is given
// and writes only the record's own result slots, so records run in any
// order and in parallel; it runs on the host and, compiled for the device,
// in a kernel. A curve that is a function of the loaded point's state is
// evaluated through the caller's Field (host only).
#pragma once

#include <cstdint>

#include "device/qualifiers.h"
#include "numerics.h"

#if __has_include("loads/air_blast.h")
#include "loads/air_blast.h"
#define KESTROM_FACE_AIR_BLAST 1
#endif

inline constexpr int kFaceRuleMaxPoints = 16;
inline constexpr int kFaceRuleMaxNodes = 16;
inline constexpr int kFaceLoadWords = 10;

// The integration rule of one face type: points, weights, and the shape
// functions and their derivatives at the points (rows: points, columns:
// face nodes in stored order).
struct FaceRule {
  int32_t points = 0, nodes = 0, corners = 0;
  bool triangle = false;
  double weight[kFaceRuleMaxPoints] = {};
  double n[kFaceRuleMaxPoints][kFaceRuleMaxNodes] = {};
  double ds[kFaceRuleMaxPoints][kFaceRuleMaxNodes] = {};
  double dt[kFaceRuleMaxPoints][kFaceRuleMaxNodes] = {};
};
// The rules of face type codes 1..6 (entry 0 unused).
struct FaceRules {
  FaceRule type[7];
};

// The arrays of one pass of the bodies (first entries; 0-based indexing).
struct FaceLoadArrays {
  const int32_t* iface = nullptr;  // 10 integers per record
  double* rface = nullptr;         // 10 reals per record (air blast: word 10 rewritten)
  const int32_t* face1 = nullptr;  // 6 per face: corners, type code in word 5
  const int32_t* face4 = nullptr;  // first higher-order node of each face in face5 (1-based)
  const int32_t* face5 = nullptr;
  const int32_t* face_ext = nullptr;
  const double* coord = nullptr;
  const double* ini_coord = nullptr;
  const double* velo = nullptr;
  // Per record, from the caller: the curve value (pressure or traction) of
  // a record whose curve is no field function, and the flow velocity of a
  // shear record (3 values).
  const double* value = nullptr;
  const double* flow = nullptr;
  // Per record, its first result slot; the slots hold the record's face
  // nodes in stored order.
  const int64_t* slot_start = nullptr;
  // Results: per slot the force (3 values) and the weight; per record the
  // pressure it adds to its face and the face's current area.
  double* force = nullptr;
  double* weight = nullptr;
  double* face_pressure = nullptr;
  double* area = nullptr;
  double time = 0.0;
#if defined(KESTROM_FACE_AIR_BLAST)
  BlastUnits blast;
#endif
};

// The state of one integration point published to a field function.
struct FacePoint {
  double x[3], x0[3], v[3], n[3];
  double normal_velocity, tangential_speed, distance;
  bool tangential;  // shear: the tangential speed is part of the state
};

// Value of a record's curve that is no field function: the caller's value.
struct FaceCurveValue {
  static constexpr bool kField = false;
  KESTROM_HD double operator()(const FacePoint&) const { return 0.0; }
};

// Nodes of face f (1-based) in stored order: corners, then the higher-order
// nodes.
struct FaceNodeList {
  int32_t type = 0, count = 0, corners = 0;
  int32_t node[kFaceRuleMaxNodes] = {};
};
KESTROM_HD inline void face_node_list(const FaceRules& rules, const FaceLoadArrays& a, int32_t f,
                                      FaceNodeList& out) {
  const int32_t* w = a.face1 + 6LL * (f - 1);
  out.type = w[4] >= 1 && w[4] <= 6 ? w[4] : 0;
  const FaceRule& rule = rules.type[out.type];
  out.count = rule.nodes;
  out.corners = rule.corners;
  for (int k = 0; k < out.corners; ++k) out.node[k] = w[k];
  const int32_t first = out.count > out.corners ? a.face4[f - 1] : 0;
  for (int k = out.corners; k < out.count; ++k) out.node[k] = a.face5[first - 1 + k - out.corners];
}

// The flat area and the outward unit normal of a face from its corners (the
// diagonals of a quadrilateral, edges 1-3 and 2-3 of a triangle), as the face
// geometry of the model keeps them.
KESTROM_HD inline double face_flat_geometry(const FaceNodeList& fn, const double* coord,
                                            int32_t ext, double* normal) {
  const double* x1 = coord + 3LL * (fn.node[0] - 1);
  const double* x2 = coord + 3LL * (fn.node[1] - 1);
  const double* x3 = coord + 3LL * (fn.node[2] - 1);
  double d1[3], d2[3], length;
  if (fn.corners == 4) {
    const double* x4 = coord + 3LL * (fn.node[3] - 1);
    for (int d = 0; d < 3; ++d) d1[d] = x3[d] - x1[d], d2[d] = x4[d] - x2[d];
  } else {
    for (int d = 0; d < 3; ++d) d1[d] = x3[d] - x1[d], d2[d] = x3[d] - x2[d];
  }
  cross_(d1, d2, normal);
  normalize_(normal, length);
  for (int d = 0; d < 3; ++d) normal[d] *= ext;
  return length * 0.5;
}

// Pressure of an air-blast record at the current time: real words 8, 9, 2,
// 10, 3 and integer word 3; integer word 9 cuts the negative phase off. The
// decay coefficient is written back to real word 10.
KESTROM_HD inline double face_blast_pressure(const FaceLoadArrays& a, const int32_t* iw,
                                             double* rw) {
#if defined(KESTROM_FACE_AIR_BLAST)
  double p = air_blast_pressure_(rw[7], rw[8], rw[1], rw[9], rw[2], iw[2], a.time, a.blast);
  if (iw[8] == 1 && p < 0.0) p = 0.0;
  return p;
#else
  (void)a, (void)iw, (void)rw;
  return 0.0;
#endif
}

// Record r: clears its slots, writes its face's area, and, when its face is
// exterior and the time lies in its window, integrates its load.
template <class Field>
KESTROM_HD inline void face_load_record(const FaceRules& rules, const FaceLoadArrays& a, int64_t r,
                                        Field& field) {
  const int32_t* iw = a.iface + kFaceLoadWords * r;
  double* rw = a.rface + kFaceLoadWords * r;
  const int32_t f = iw[0];
  FaceNodeList fn;
  face_node_list(rules, a, f, fn);
  const int64_t s0 = a.slot_start[r];
  double* force = a.force + 3 * s0;
  double* weight = a.weight + s0;
  for (int k = 0; k < fn.count; ++k) force[3 * k] = force[3 * k + 1] = force[3 * k + 2] = 0.0;
  for (int k = 0; k < fn.count; ++k) weight[k] = 0.0;
  a.face_pressure[r] = 0.0;
  if (fn.type == 0) {
    a.area[r] = 0.0;
    return;
  }
  const int32_t ext = a.face_ext[f - 1];
  double nf[3];
  a.area[r] = face_flat_geometry(fn, a.coord, ext, nf);

  const bool blast = iw[1] == 0;
  const double start = blast ? 0.0 : rw[1], end = blast ? rw[6] : rw[2];
  if (ext == 0 || !(a.time >= start && a.time <= end)) return;
  const bool shear = !blast && iw[2] == -1;
  const double s = rw[0];
  double p = blast ? face_blast_pressure(a, iw, rw) : a.value[r];
  const double* vs = a.flow + 3 * r;

  // Face-centre velocity: the mean of the corner velocities.
  double vc[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < fn.corners; ++k)
    for (int d = 0; d < 3; ++d) vc[d] += a.velo[3LL * (fn.node[k] - 1) + d];
  for (int d = 0; d < 3; ++d) vc[d] /= fn.corners;

  const FaceRule& rule = rules.type[fn.type];
  for (int g = 0; g < rule.points; ++g) {
    const double* ng = rule.n[g];
    double as[3] = {0.0, 0.0, 0.0}, at[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < fn.count; ++k) {
      const double* x = a.coord + 3LL * (fn.node[k] - 1);
      for (int d = 0; d < 3; ++d) as[d] += rule.ds[g][k] * x[d], at[d] += rule.dt[g][k] * x[d];
    }
    double nh[3], jac;
    cross_(as, at, nh);
    if (rule.triangle)
      for (double& v : nh) v *= 0.5;
    normalize_(nh, jac);
    // The stored order gives the outward normal of a face whose flag is 1; a
    // face whose flag is -1 is stored the other way round.
    for (double& v : nh) v *= ext;

    FacePoint pt{};
    if constexpr (Field::kField) {
      for (int k = 0; k < fn.count; ++k) {
        const int64_t b = 3LL * (fn.node[k] - 1);
        for (int d = 0; d < 3; ++d) {
          pt.x[d] += ng[k] * a.coord[b + d];
          pt.x0[d] += ng[k] * a.ini_coord[b + d];
          pt.v[d] += ng[k] * a.velo[b + d];
        }
      }
      for (int d = 0; d < 3; ++d) pt.n[d] = nh[d];
      pt.distance = rw[4];
    }
    const double wg = rule.weight[g];
    if (shear) {
      double w[3];
      for (int d = 0; d < 3; ++d) w[d] = (Field::kField ? pt.v[d] : vc[d]) - vs[d];
      const double wn = dot_(w, nh), wt2 = dot_(w, w) - wn * wn;
      double c = p;
      if constexpr (Field::kField) {
        for (int d = 0; d < 3; ++d) pt.v[d] = w[d];
        pt.normal_velocity = wn;
        pt.tangential_speed = wt2 > 0.0 ? sqrt(wt2) : 0.0;
        pt.tangential = true;
        c = field(pt);
      }
      double th[3], length;
      for (int d = 0; d < 3; ++d) th[d] = w[d] - wn * nf[d];
      normalize_(th, length);
      if (length == 0.0) continue;
      const double e = -s * c * jac;
      for (int k = 0; k < fn.count; ++k) {
        const double coefficient = ng[k] * wg * e;
        for (int d = 0; d < 3; ++d) force[3 * k + d] += coefficient * th[d];
        weight[k] += coefficient;
      }
      continue;
    }
    if constexpr (Field::kField) {
      pt.normal_velocity = dot_(pt.v, nh);
      p = field(pt);
    }
    if (g == 0) a.face_pressure[r] += p * s;
    const double o = -p * s * jac;
    for (int k = 0; k < fn.count; ++k) {
      const double coefficient = ng[k] * wg * o;
      for (int d = 0; d < 3; ++d) force[3 * k + d] += coefficient * nh[d];
      weight[k] += coefficient;
    }
  }
}
