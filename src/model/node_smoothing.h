// Per-node work of the node-normal set-up: the smoothing parameters that the
// SMOOTH_MESH commands and the part smoothing angles give every node, and the
// refinement-interface flags. One object lives for one init_node_normal_2_
// call; the steps are exposed for the unit tests.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct SmoothingWork {
  std::vector<double> smooth_angle;  // radians; 0 = not set by a command
  std::vector<double> part_angle;    // smallest part smoothing angle (radians), 100 at none
  std::vector<double> edge_limit;    // largest edge length that may be curved
  std::vector<int32_t> angle_match;  // smallest angle-matching switch of the commands
  std::vector<int32_t> interior;     // 1: interior smoothing node
  std::vector<double> csys_axis;     // 3 per node
  std::vector<double> csys_origin;   // 3 per node
  std::vector<int32_t> csys_flag;    // 1: selected by a command with a coordinate system
  std::vector<int32_t> refine_flag;  // 1: refinement-interface node
  std::vector<int32_t> face_refine_flag;  // per face: every corner is an interface node
  int32_t csys_type = 0;  // type of the system of the last command that names one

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
// Curves the edges and places the face nodes of generated higher-order
// elements onto the smooth surface.
void curve_higher_order_nodes_(SmoothingWork& w);
