// Build-time edits of the mesh: duplicated nodes merged in the keyword store,
// thickness subdivision into layer groups, and node moves by functions or by
// a grading law on the node table. The pure steps are declared here for the
// tests; the entries the model build calls are in build_placeholders.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "logs.h"

namespace mesh_edits {

inline constexpr int kTitleWidth = 160;

// A command's title as set_title_ returns it (trailing blanks removed) and
// whether the command has a title line (its cards then start one line later).
struct CommandTitle {
  std::string text;
  int32_t has_title = 0;
};
CommandTitle command_title(int32_t kw, int32_t k);

// Echo lines, labels 30 wide.
void echo_heading(std::string_view heading);
void echo_int(std::string_view label, int32_t value);
void echo_real(std::string_view label, double value);
void echo_text(std::string_view label, std::string_view text);
std::string entity_type_name(int32_t type);

// ---- Merge of duplicated nodes ---------------------------------------------------------
// The "NODE" list: one ID and five reals per record.
struct NodeList {
  std::span<int32_t> ids;
  std::span<double> reals;
  int64_t count = 0;
};

// Cell size c of the bucket grid over the widened bounding box of the nodes.
struct MergeGrid {
  double lower[3] = {0, 0, 0}, extent[3] = {0, 0, 0};
  double cell = 0.0;
  int64_t cells[3] = {1, 1, 1};
};
MergeGrid merge_grid(const NodeList& nodes);

// Representatives by user ID (0 = stays) of one command: nodes of mark 1
// within the tolerance of nodes of mark 2, searched by increasing ID, chains
// resolved. Marks and the result are indexed by user ID 0..largest.
std::vector<int32_t> merge_representatives(const NodeList& nodes, const MergeGrid& grid,
                                           std::span<const int32_t> mark1,
                                           std::span<const int32_t> mark2, double tolerance);

// Drops the nodes that have a representative from the node list and, with
// the same decision, from the hole marks (one per record, may be empty);
// node IDs of the refinement list (count records of 4) are replaced. Returns
// the number of removed nodes; nodes.count becomes the kept count.
int64_t compact_merged_nodes(NodeList& nodes, std::span<const int32_t> representative,
                             std::span<int32_t> hole_marks, std::span<int32_t> refine_list);

// ---- Cartesian redistribution ---------------------------------------------------------
struct GradingLaw {
  double c1 = 0, c2 = 0, c3 = 0, c4 = 0;
  double a = 0, b = 0;  // constants of the piecewise law
};
GradingLaw grading_law(double c1, double c2, double c3, double c4);
// Graded coordinate of K along an axis with range [lo, hi] and centre j
// (clamped into the range by the caller).
double graded_coordinate(const GradingLaw& law, double k, double j, double lo, double hi);

// ---- Thickness subdivision --------------------------------------------------------------
// Opposite local node of local node n (1..8) of a hexahedron whose thickness
// face is f (1..6), and of a prism node (1..6).
int32_t node_twin_hex(int32_t f, int32_t n);
int32_t node_twin_prism(int32_t n);

}  // namespace mesh_edits
