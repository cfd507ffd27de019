// Per-node work of the node-normal set-up: the smoothing parameters that the
// SMOOTH_MESH commands and the part smoothing angles give every node, and the
// refinement-interface flags. One object lives for one init_node_normal_2_
// call; the steps are exposed for the unit tests.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct SmoothingWork {
  std::vector<double> smooth_angle;       // radians; 0 = not set by a command
  std::vector<double> part_angle;         // smallest part smoothing angle (radians), 100 at none
  std::vector<double> edge_limit;         // largest edge length that may be curved
  std::vector<int32_t> angle_match;       // smallest angle-matching switch of the commands
  std::vector<int32_t> interior;          // 1: interior smoothing node
  std::vector<double> csys_axis;          // 3 per node
  std::vector<double> csys_origin;        // 3 per node
  std::vector<int32_t> csys_flag;         // 1: selected by a command with a coordinate system
  std::vector<int32_t> refine_flag;       // 1: refinement-interface node
  std::vector<int32_t> face_refine_flag;  // per face: every corner is an interface node
  int32_t csys_type = 0;                  // type of the system of the last command that names one
  // Curving work (per node): handled mid nodes, curving and relaxation
  // displacements (3 each), feature flags; per face: trimmed-hole flags.
  std::vector<int32_t> node_curved, node_feature, face_trim_flag;
  std::vector<double> node_disp, node_relax_disp;

  // Index from 1, as the node and face numbers.
  double& angle(int32_t n) { return smooth_angle[static_cast<size_t>(n - 1)]; }
};

// Work arrays sized for the current node and face counts, at their initial values.
void init_smoothing_work_(SmoothingWork& w);
// Refinement-interface node and face flags from two lists of node user IDs.
void init_smoothing_refine_flags_(SmoothingWork& w, std::span<const int32_t> first,
                                  std::span<const int32_t> second);
// Reads, echoes and applies the SMOOTH_MESH commands.
void init_smoothing_commands_(SmoothingWork& w);
// Nodes without a command angle take their smallest part smoothing angle.
void init_smoothing_part_angles_(SmoothingWork& w);
// ---- Feature-aware normal at an edge end ----------------------------------------------
// Surface faces at an edge end; grows as needed.
struct SmoothingFaceList {
  std::vector<int32_t> faces, labels;
  std::vector<double> normals;  // 3 per face
  std::vector<double> weights;
  double sum_b[3] = {0, 0, 0};  // normals of the listed faces that hold the other end
  void clear() {
    faces.clear();
    normals.clear();
    weights.clear();
    sum_b[0] = sum_b[1] = sum_b[2] = 0.0;
  }
};
struct EdgeEndNormal {
  double normal[3] = {0, 0, 0};     // N at the end; kept when the call ends early
  double arc = 0.0;                 // arc angle (radians); 100: the end is not curved
  double edge_face[3] = {0, 0, 0};  // unit sum of the normals of the faces holding the edge
  int32_t excluded = 0;             // 1: a region across the edge was dropped
  int32_t mode = 0;                 // in: 0 or 2 (closest to the reference); out: 0 -> 1 when flat
};
// Faces at node a of an edge a-b (part: the part of the edge's first element).
void init_smoothing_face_list_no_split_(int32_t a, int32_t b, int32_t part, const SmoothingWork& w,
                                        SmoothingFaceList& list);
// Faces of split group `group`; stop = 1 when b lies on a face of a linear element.
void init_smoothing_face_list_split_(int32_t b, int32_t group, const SmoothingWork& w,
                                     SmoothingFaceList& list, int32_t& stop);
// Normal at end a of edge a-b for the smoothing angle alpha; reference is read in mode 2.
void init_smoothing_normal_(int32_t a, int32_t b, int32_t part, double alpha, int32_t group,
                            const double* reference, const SmoothingWork& w,
                            SmoothingFaceList& list, EdgeEndNormal& out);

// ---- Curving of generated higher-order nodes ------------------------------------------------
// Steps after the node normals: edges of generated higher-order elements are
// curved, trimmed holes smoothed, the relaxation run and the face interior
// nodes placed. nf: nodes below and at it are input nodes and never move.
void curve_higher_order_nodes_(SmoothingWork& w, int32_t nf);
// The edge curving alone (the first of those steps).
void curve_edges_(SmoothingWork& w, int32_t nf);
// Interior nodes of 9-, 10- and 16-node faces on the curved face.
void place_face_interior_nodes_(const SmoothingWork& w, int32_t nf);
