// Node-splitting records: the named arrays of the model database that describe
// the node copies of every split node (a node position shared by elements of
// splittable materials, one copy per element corner).
//
// Layouts, all fields counted from 1:
// - ip_split_ptr: the records of split node s are ip_split_list records
//   ptr(s) .. ptr(s + 1) - 1; one end entry after the last split node.
// - ip_split_list: twelve integers per record: 1 node copy, 2 copy number,
//   3 split level, 4 element index, 5 element class, 6 integration point,
//   7-9 corner faces, 10 crack-tip flag, 11 second integration point.
// - ip_split_idata: ten integers per split node: 1 copy count, 2 split mode,
//   6 first-split flag, 8 active flag.
// - ip_split_rdata: fifteen reals per split node: 14 threshold increment.
// - ip_split_n2g: two integers per node: its own record and its split node.
// - ip_split_n2m: the master node of every node (the identity at build).
// - ip_split_dmg: two reals per record (damage value, previous level);
//   ip_split_ndmg one per node.
// - ip_split_face_neigh: the partner face of every face (mutual), 0 for none.
// - ip_split_edge_ptr / ip_split_edge_neigh: the partner edges of edge e are
//   entries edge_ptr(e) .. edge_ptr(e + 1) - 1.
// - ip_split_csoft: five reals per face: cohesive energy, cohesive strength,
//   largest opening, opening and force of the last cycle (the force's sign
//   bit set once the pair has parted, csoft::parted).
// - ip_node_cdir: four 32-bit reals per node (crack direction and weight).
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "database.h"
#include "globals.h"

namespace split {

inline constexpr int kRecordWidth = 12;
inline constexpr int kNodeWidth = 10;
inline constexpr int kRealWidth = 15;
inline constexpr int kCsoftWidth = 5;
inline constexpr int kMatWidth = 200;

// Record fields.
inline constexpr int kNode = 1;
inline constexpr int kCopy = 2;
inline constexpr int kLevel = 3;
inline constexpr int kElement = 4;
inline constexpr int kClass = 5;
inline constexpr int kPoint = 6;
inline constexpr int kFaceFirst = 7;
inline constexpr int kTip = 10;
inline constexpr int kPoint2 = 11;
// Split-node integers and reals.
inline constexpr int kCopyCount = 1;
inline constexpr int kMode = 2;
inline constexpr int kFirstSplit = 6;
inline constexpr int kActive = 8;
inline constexpr int kThresholdIncrement = 14;

// Material parameters as numbered on the damage and failure cards (1-based
// position in the 200-real record of ip_mat_parm).
inline constexpr int kParmStrength21 = 12;
inline constexpr int kParmStrength34 = 13;
inline constexpr int kParmFailureType = 81;
inline constexpr int kParmCohesiveEnergy = 83;
inline constexpr int kParmInterfaceCracks = 98;
inline constexpr int kParmSplitIncrement = 104;

inline int32_t count() {
  return ig(kSplitRecordCount);
}
inline int32_t& ptr(int64_t s) {
  return db_at(slot::ip_split_ptr, s);
}
inline int32_t& field(int64_t r, int k) {
  return db_at(slot::ip_split_list, kRecordWidth * (r - 1) + k);
}
inline int32_t& idata(int64_t s, int k) {
  return db_at(slot::ip_split_idata, kNodeWidth * (s - 1) + k);
}
inline double& rdata(int64_t s, int k) {
  return db_at(slot::ip_split_rdata, kRealWidth * (s - 1) + k);
}
inline int32_t& n2g(int64_t n, int k) {
  return db_at(slot::ip_split_n2g, 2 * (n - 1) + k);
}
inline int32_t& face_neigh(int64_t f) {
  return db_at(slot::ip_split_face_neigh, f);
}
inline double mat_parm(int32_t m, int k) {
  return db_at(slot::ip_mat_parm, int64_t{kMatWidth} * (m - 1) + k);
}
// Nearest integer, halves away from zero.
inline int32_t nearest(double v) {
  return static_cast<int32_t>(std::lround(v));
}

inline double& dmg(int64_t r, int k) {
  return db_at(slot::ip_split_dmg, 2 * (r - 1) + k);
}

// Copy counts from the copy numbers (the largest, at least 1); true when a
// count changed.
bool update_copy_counts();
// Every copy group of a split node that is not fully separated moves as one node.
void synchronise_groups(std::span<const double> masses);
// Records of failed elements leave their groups; left[s - 1] is set to 1 for
// every split node s a record left.
void detach_failed_elements(std::vector<char>& left);
// The elements with a corner at a split node whose copy count differs from
// counts[s - 1], or that a record left, take the lone size factor when their
// corners now stand alone.
void reform_lone_corner_factors(const std::vector<int32_t>& counts, const std::vector<char>& left);

}  // namespace split

// Worker of node_splitting_edge_order_: widens (lowest, highest) by the
// orders of the faces shared by other copies of the split nodes of a and b.
void node_splitting_edge_order_1_(int32_t a, int32_t b, int32_t& lowest, int32_t& highest);
// The split step of a cycle on the nodal masses of the acceleration stage.
void node_splitting_2_(std::span<const double> masses);
// The crack criterion of a cycle: the damage of every split record.
void node_splitting_1_();
// Distance a from point x to the nearest crack-front edge of the exterior
// corner faces of records first..last, the normal n of that edge's face, its
// area over the edge length r and the unit direction t in the face plane
// across the edge, away from the face centre; a = r = 1e20 without an edge.
void compute_crack_distance_(const double* x, int32_t first, int32_t last, double& a, double* n,
                             double& r, double* t);
