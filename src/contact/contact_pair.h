// The triangle-pair penalty force of the contact worker thread: one contact
// point against one master triangle. The force pass calls it once per tried
// pair; it runs the pair body (contact_pair_body.h) and adds what the pair
// produces to the nodal forces, pressures and friction, the node penetration
// record, the per-triangle stiffness, the per-face wear, heat and
// mass-scaling demand, the part contact flags and the sums of the command
// record.
//
// Everything runs on the contact worker thread, one pair after another; no
// array written here is read or written by another thread until the worker
// has been joined.
#pragma once

#include <cstdint>

#include "contact/contact_pair_body.h"

// The arrays of one force pass: the first element of each named array (so
// entry j of a 1-based layout is at [j - 1]), with the coordinate double
// buffers already in (current, previous) order, and the run values. Taken
// once per pass by csup_pair_arrays_; valid until a pool grows.
struct CsupPairArrays {
  int32_t ncontact = 0;  // command records in idat and rdat
  double time = 0.0, time_step = 0.0, start_time = 0.0, min_time_step = 0.0;

  int32_t* idat = nullptr;  // 100 per command
  double* rdat = nullptr;   // 100 per command

  // Per triangle.
  const int32_t* conn = nullptr;     // 3 nodes
  const int32_t* edge = nullptr;     // 3 edge flags
  const int32_t* element = nullptr;  // element index and family
  const float* h1 = nullptr;         // 4 each
  const float* h2 = nullptr;
  const float* h3 = nullptr;
  const float* crv = nullptr;
  const float* dens = nullptr;
  const float* parloc = nullptr;  // 6
  const float* slide = nullptr;   // list variant
  float* dt = nullptr;            // 2

  // Per contact point.
  const double* xc = nullptr;   // 3, current
  const double* xc0 = nullptr;  // 3, previous
  const double* xi = nullptr;   // 3
  const double* qw = nullptr;
  float* pene = nullptr;
  float* offset = nullptr;
  float* fvec = nullptr;  // 3
  // 10: the last cycle's damping force, command and normal spring force;
  // this cycle's.
  float* fdamp = nullptr;
  float* dmin = nullptr;  // 2

  // Per face.
  const int32_t* face_1 = nullptr;  // 6: corners, type
  const double* xf = nullptr;       // 48, current
  const double* xf0 = nullptr;      // 48, previous
  const double* face_t = nullptr;
  double* face_dq = nullptr;
  float* mscale = nullptr;       // 2
  float* fwear = nullptr;        // ip_cont_fwear
  float* face_cforce = nullptr;  // 6, list variant

  // Per node.
  const int32_t* node_i2u = nullptr;
  const double* node_coord = nullptr;
  const double* node_norm = nullptr;
  const double* node_ini_coord = nullptr;
  float* force = nullptr;  // 3
  float* pressure = nullptr;
  float* friction = nullptr;
  float* npene = nullptr;  // 5
  float* wear = nullptr;   // ip_cont_wear

  // Per part.
  double* part_rdata = nullptr;  // 1000
};

// The arrays of the model database for a pass in which the lowest bit of
// step_parity picks the current coordinate buffers (0: ip_csup_xf and
// ip_csup_xc), with the counts and run values of the global records.
CsupPairArrays csup_pair_arrays_(int32_t step_parity);

// One tried pair as the force pass resolves it: point k of triangle i
// against triangle j under command cid.
struct CsupPairCall {
  int32_t cid = 0;  // |part-pair table entry|
  int32_t point = 0;
  int32_t tri_i = 0, tri_j = 0;
  int32_t face_i = 0, face_j = 0;
  int32_t part_i = 0, part_j = 0;
  // Node lists of the two faces (16 entries each, get_face_nodes_).
  const int32_t* face_nodes_i = nullptr;
  const int32_t* face_nodes_j = nullptr;
  double normal_i[3] = {}, normal_j[3] = {};
  double area_i = 0.0, area_j = 0.0;  // half the face areas
  double density_i = 0.0;             // part_density_ of |part_i|
  int32_t point_count = 0;            // contact points of triangle i
  double w_tri = 1.0;                 // first ip_csup_wtri value of i
  double reference_penetration = 0.0;
  // Command parameters: the penalty stiffness k (stiffness function at t,
  // else the card value, else the smaller automatic part stiffness), 0.1 k,
  // sqrt(k) x damping coefficient, the friction coefficient and functions.
  double stiffness = 0.0;
  double tangential_stiffness = 0.0;
  double damping = 0.0;
  double friction_coefficient = 0.0;
  int32_t friction_function = 0;
  int32_t wear_function_point = 0;   // the point's side
  int32_t wear_function_master = 0;  // the master's side
  double max_initial_penetration = 0.0;
  double initial_penetration_offset = 0.0;
  double edge_angle_sine = 0.0;
  int32_t sharp_edge = 0;      // the point's edge is sharper than the edge angle
  int32_t edge_nodes[4] = {};  // first four integers of the point's edge record
  double displacement_spread = 0.0;
  double side_weight = 1.0;  // 2 when the reversed part pair has the same command
};

// The extra inputs of the list variant.
struct CsupListCall {
  float location[4] = {};    // (xi, eta) on j's face, unused, edge distance
  int32_t last_partner = 0;  // j is the point's kept partner and its last contact
  double sticking_strength = 0.0;
  double max_penetration_offset = 0.0;
  int32_t one_way = 0;
};

// The pair, projection variant. Returns the master triangle j when the
// point is in contact with it, else 0; distance receives the distance of
// the point from j for the caller's countdown. A command index beyond the
// command records (the particle-domain self-contact) gives 0 and distance
// 0 and touches nothing.
int32_t csup_triangle_to_triangle_(const CsupPairCall& call, const CsupPairArrays& a,
                                   double& distance);
// The pair, list variant (location from the device contact module).
int32_t csup_triangle_to_triangle_gpu_(const CsupPairCall& call, const CsupListCall& list,
                                       const CsupPairArrays& a, double& distance);

// What one tried pair adds to the arrays that many points share (nodal
// forces, pressures, friction, penetration records and wear, triangle
// stiffness, face heat, wear, force sums and mass-scaling demand, part
// flags, command sums), kept so that a pass can add the pairs of all its
// points in one fixed order whatever thread computed them.
struct CsupPairRecord {
  int32_t cid = 0;
  int32_t point = 0;
  int32_t tri_i = 0, tri_j = 0;
  int32_t face_i = 0, face_j = 0;
  int32_t part_i = 0, part_j = 0;
  int32_t face_nodes_i[csup_pair::kFaceNodes] = {};
  int32_t face_nodes_j[csup_pair::kFaceNodes] = {};
  int32_t nodes_i[3] = {}, nodes_j[3] = {};
  bool wear_i = false, wear_j = false;
  CsupPairResult r;
};

// The pair, projection variant, with the point's own slots (penetration,
// offset, spring, nearest distance) written at once and the rest kept in
// `record`; `shared` tells whether the record adds anything. Reads only
// what no other pair of the pass writes, so pairs of different points may
// run at the same time.
int32_t csup_triangle_to_triangle_record_(const CsupPairCall& call, const CsupPairArrays& a,
                                          double& distance, CsupPairRecord& record, bool& shared);
// Adds a kept pair record to the arrays, as the pair routine itself does.
void csup_apply_pair_record_(const CsupPairRecord& record, const CsupPairArrays& a);

// Mass-scaling factor of a triangle's element: sqrt(1 + s) max(m, 1) with m
// the element's mass-scaling factor and s its selective-mass-scaling contact
// factor.
double csup_mscale_factor_(int32_t triangle);
double csup_mscale_factor_of_(int32_t element, int32_t family);

// Clears the pairs that hold elastic energy, before a force pass adds the
// pass's (csup_book_failed_face_energy_, contact_entry.h, reads them).
void csup_clear_pass_energies_();

// Publishes the contact variables that friction and wear functions read.
void csup_publish_contact_variables_(const CsupContactVariables& v);
