// The per-face body of the face loads: one face-load record (pressure, shear,
// air blast or bolt traction) integrated over its face with a fixed Gauss rule, giving per
// face node the force F_a and the normal (pressure) or tangential (shear)
// weight of its load. The body reads the face and node arrays it is given
// and writes only the record's own result slots, so records run in any
// order and in parallel; it runs on the host and, compiled for the device,
// in a kernel. A curve that is a function of the loaded point's state is
// evaluated through the caller's Field (host only).
#pragma once

#include <cstdint>

#include "device/qualifiers.h"
#include "loads/air_blast.h"
#include "numerics.h"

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
  BlastUnits blast;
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
  double p = air_blast_pressure_(rw[7], rw[8], rw[1], rw[9], rw[2], iw[2], a.time, a.blast);
  if (iw[8] == 1 && p < 0.0) p = 0.0;
  return p;
}

// The face's node data, gathered once per face: positions, and for a field
// function the initial positions and velocities too.
struct FaceGather {
  double x[kFaceRuleMaxNodes][3];
  double x0[kFaceRuleMaxNodes][3];
  double v[kFaceRuleMaxNodes][3];
};

// What the integration of one active record needs besides its face.
struct FaceLoadInput {
  int32_t ext;
  bool shear;
  // A bolt traction: s p per unit area against the current outward unit
  // normal `nb` of the bolt's reference face.
  bool bolt = false;
  // The reference face is still exterior: once the bolt's end is gone the
  // traction vanishes and shows no pressure either.
  bool bolt_acting = false;
  double nb[3] = {0.0, 0.0, 0.0};
  double s, p;      // scale; curve value (pressure or traction) of a constant curve
  double nf[3];     // outward unit normal of the face
  double vc[3];     // face-centre velocity
  double vs[3];     // flow velocity (shear)
  double distance;  // real word 5, published to a field function
  // 0: each point's own area factor. Otherwise the face's area A: every point
  // weighs A times its rule weight, the quadrilateral weights times 0.25 so
  // that the weights of a face sum to 1 (the loads that give a pressure per
  // face rather than per point).
  double area = 0.0;
};

// The integration over the rule's points of a face of N nodes: per node the
// force and the normal (pressure) or tangential (shear) weight; returns the
// pressure added to the face (p s at the first point, 0 for shear).
template <int N, class Field>
KESTROM_HD inline double face_integrate(const FaceRule& rule, const FaceGather& g,
                                        const FaceLoadInput& in, Field& field, double (*force)[3],
                                        double* weight) {
  // Unit normals and area factors of all points first: the points are
  // independent, so their square roots and divisions overlap.
  double nh[kFaceRuleMaxPoints][3], jac[kFaceRuleMaxPoints];
  const double half = rule.triangle ? 0.5 : 1.0;
  for (int q = 0; q < rule.points; ++q) {
    double as[3] = {0.0, 0.0, 0.0}, at[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < N; ++k)
      for (int d = 0; d < 3; ++d) {
        as[d] += rule.ds[q][k] * g.x[k][d];
        at[d] += rule.dt[q][k] * g.x[k][d];
      }
    cross_(as, at, nh[q]);
    if (rule.triangle)
      for (double& v : nh[q]) v *= half;
    normalize_(nh[q], jac[q]);
    if (in.area > 0.0) jac[q] = rule.triangle ? in.area : 0.25 * in.area;
    // The stored order gives the outward normal of a face whose flag is 1; a
    // face whose flag is -1 is stored the other way round.
    for (double& v : nh[q]) v *= in.ext;
  }
  for (int k = 0; k < N; ++k) force[k][0] = force[k][1] = force[k][2] = weight[k] = 0.0;
  double added = 0.0, p = in.p;
  for (int q = 0; q < rule.points; ++q) {
    const double* nq = rule.n[q];
    FacePoint pt;
    if constexpr (Field::kField) {
      pt = FacePoint{};
      for (int k = 0; k < N; ++k)
        for (int d = 0; d < 3; ++d) {
          pt.x[d] += nq[k] * g.x[k][d];
          pt.x0[d] += nq[k] * g.x0[k][d];
          pt.v[d] += nq[k] * g.v[k][d];
        }
      for (int d = 0; d < 3; ++d) pt.n[d] = nh[q][d];
      pt.distance = in.distance;
    }
    const double wq = rule.weight[q];
    if (in.shear) {
      double w[3];
      for (int d = 0; d < 3; ++d) {
        if constexpr (Field::kField)
          w[d] = pt.v[d] - in.vs[d];
        else
          w[d] = in.vc[d] - in.vs[d];
      }
      const double wn = dot_(w, nh[q]), wt2 = dot_(w, w) - wn * wn;
      double c = p;
      if constexpr (Field::kField) {
        for (int d = 0; d < 3; ++d) pt.v[d] = w[d];
        pt.normal_velocity = wn;
        pt.tangential_speed = wt2 > 0.0 ? sqrt(wt2) : 0.0;
        pt.tangential = true;
        c = field(pt);
      }
      double th[3], length;
      for (int d = 0; d < 3; ++d) th[d] = w[d] - wn * in.nf[d];
      normalize_(th, length);
      if (length == 0.0) continue;
      const double e = -in.s * c * jac[q];
      for (int k = 0; k < N; ++k) {
        const double coefficient = nq[k] * wq * e;
        for (int d = 0; d < 3; ++d) force[k][d] += coefficient * th[d];
        weight[k] += coefficient;
      }
      continue;
    }
    if constexpr (Field::kField) {
      pt.normal_velocity = dot_(pt.v, nh[q]);
      p = field(pt);
    }
    if (in.bolt) {
      const double o = in.bolt_acting ? -p * in.s * jac[q] : 0.0;
      for (int k = 0; k < N; ++k) {
        const double coefficient = nq[k] * wq * o;
        for (int d = 0; d < 3; ++d) force[k][d] += coefficient * in.nb[d];
        weight[k] += coefficient;
      }
      continue;
    }
    if (q == 0) added += p * in.s;
    const double o = -p * in.s * jac[q];
    for (int k = 0; k < N; ++k) {
      const double coefficient = nq[k] * wq * o;
      for (int d = 0; d < 3; ++d) force[k][d] += coefficient * nh[q][d];
      weight[k] += coefficient;
    }
  }
  return added;
}

// face_integrate for the node count of the face.
template <class Field>
KESTROM_HD inline double face_integrate_nodes(const FaceRule& rule, int32_t count,
                                              const FaceGather& g, const FaceLoadInput& in,
                                              Field& field, double (*force)[3], double* weight) {
  switch (count) {
    case 3:
      return face_integrate<3>(rule, g, in, field, force, weight);
    case 4:
      return face_integrate<4>(rule, g, in, field, force, weight);
    case 6:
      return face_integrate<6>(rule, g, in, field, force, weight);
    case 9:
      return face_integrate<9>(rule, g, in, field, force, weight);
    case 10:
      return face_integrate<10>(rule, g, in, field, force, weight);
    default:
      return face_integrate<16>(rule, g, in, field, force, weight);
  }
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
  double* out_force = a.force + 3 * s0;
  double* out_weight = a.weight + s0;
  double force[kFaceRuleMaxNodes][3], weight[kFaceRuleMaxNodes];
  a.face_pressure[r] = 0.0;
  a.area[r] = 0.0;
  FaceLoadInput in{};
  const bool blast = iw[1] == 0;
  const double start = blast ? 0.0 : rw[1], end = blast ? rw[6] : rw[2];
  in.ext = fn.type != 0 ? a.face_ext[f - 1] : 0;
  if (fn.type != 0) a.area[r] = face_flat_geometry(fn, a.coord, in.ext, in.nf);
  if (in.ext != 0 && a.time >= start && a.time <= end) {
    in.shear = !blast && iw[2] == -1;
    // Word 3 > 0 names the reference face of a bolt traction (only the
    // pre-stressed bolts write such a record).
    if (!blast && iw[2] > 0) {
      FaceNodeList reference;
      face_node_list(rules, a, iw[2], reference);
      if (reference.type != 0) {
        in.bolt = true;
        in.bolt_acting = a.face_ext[iw[2] - 1] != 0;
        face_flat_geometry(reference, a.coord, a.face_ext[iw[2] - 1], in.nb);
      }
    }
    in.s = rw[0];
    in.p = blast ? face_blast_pressure(a, iw, rw) : a.value[r];
    in.distance = rw[4];
    for (int d = 0; d < 3; ++d) in.vs[d] = a.flow[3 * r + d];
    FaceGather g;
    for (int k = 0; k < fn.count; ++k) {
      const int64_t b = 3LL * (fn.node[k] - 1);
      for (int d = 0; d < 3; ++d) {
        g.x[k][d] = a.coord[b + d];
        g.v[k][d] = a.velo[b + d];
        if constexpr (Field::kField) g.x0[k][d] = a.ini_coord[b + d];
      }
    }
    // Face-centre velocity: the mean of the corner velocities.
    for (int d = 0; d < 3; ++d) {
      double sum = 0.0;
      for (int k = 0; k < fn.corners; ++k) sum += g.v[k][d];
      in.vc[d] = sum / fn.corners;
    }
    a.face_pressure[r] =
        face_integrate_nodes(rules.type[fn.type], fn.count, g, in, field, force, weight);
  } else {
    for (int k = 0; k < fn.count; ++k) force[k][0] = force[k][1] = force[k][2] = weight[k] = 0.0;
  }
  for (int k = 0; k < fn.count; ++k) {
    for (int d = 0; d < 3; ++d) out_force[3 * k + d] = force[k][d];
    out_weight[k] = weight[k];
  }
}
