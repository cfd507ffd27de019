// Anchors of the two-part connectors: the nodes of a part near the axis of a
// local coordinate system, or the solid element that the axis crosses, with
// the weights that place their centre on the axis and the axis direction
// the anchor takes as it deforms. The dampers use them with their rules
// (end and side nodes, nodes facing away left out); a connector with other
// rules passes its own parameters (a rivet, say, takes every node in reach:
// no facing test and no end nodes).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace anchors {

// Nodes captured in the cylinder of radius R and half-length h about the
// axis e1 through the origin o.
struct CaptureRule {
  double radius = 0.0, half_length = 0.0;
  // Nodes whose normal faces away from the origin ((x - o) . n > 0) are
  // not captured.
  bool skip_facing_away = true;
  // A node with |e1 . n| at or above this is an end node, else a side node.
  double end_cosine = 0.99;
};

// Captured nodes (internal indices), ascending: the end nodes and all.
struct Captured {
  std::vector<int32_t> end_nodes, all_nodes;
};

// Captures among the nodes whose mask entry (node n at n - 1) is not 0;
// coordinates and normals three per node.
Captured capture_nodes(std::span<const int32_t> mask, const double* coord, const double* normal,
                       const double* origin, const double* e1, const CaptureRule& rule);

// The anchor a capture gives: its end nodes when there are at least
// min_end_nodes, else all captured nodes when there are at least min_nodes,
// else the element the axis crosses.
struct ChoiceRule {
  int32_t min_end_nodes = 5, min_nodes = 4;
};
enum class AnchorKind { kEndNodes, kAllNodes, kElement };
AnchorKind choose_anchor(const Captured& c, const ChoiceRule& rule);

// The element of a part that the axis segment o -+ h e1 crosses: only
// hexahedra qualify (their parametric coordinates span [-1, 1]); the
// refined centre may lie at most `bound` from the centre in each parametric
// coordinate. element 0 when none qualifies.
struct CrossingRule {
  double bound = 1.01;
};
struct Crossing {
  int32_t element = 0, cls = 0, axis = 0;  // axis: the parametric direction 1, 2 or 3
  std::array<double, 4> centre{};          // parametric centre, coordinate `axis` 0
};
Crossing find_crossing_element(int32_t part, const double* origin, const double* e1,
                               double half_length, const CrossingRule& rule);

// Weights of an anchor and its weighted centre. An element anchor
// (element != 0) takes its shape functions at the parametric point xi; a
// node anchor the linear weights in the cross-section axes b1, b2 about
// the origin whose weighted centre lies on the axis, normalised to sum 1
// (equal weights when the nodes lie in a line or the linear weights sum to
// nothing).
void weights(std::span<const int32_t> nodes, std::span<double> w, const double* coord,
             const double* b1, const double* b2, const double* origin, double* centre,
             int32_t element, int32_t cls, const double* xi);

// Axis of an anchor, oriented along the reference vector. An element anchor
// goes from its parametric point with coordinate k at -1 to the one at +1
// (current coordinates); a node anchor takes the sum of its node normals,
// each turned towards the reference. A zero sum stays zero.
void axis(int32_t element, int32_t cls, int32_t k, const double* xi, std::span<const int32_t> nodes,
          const double* normal, const double* reference, double* out);

// The point sum w_j x_j of an anchor's nodes at the coordinates `coord`.
inline void weighted_centre(const int32_t* nodes, const double* w, int32_t count,
                            const double* coord, double* x0) {
  x0[0] = x0[1] = x0[2] = 0.0;
  for (int32_t j = 0; j < count; ++j) {
    const double* x = coord + 3 * (nodes[j] - 1);
    for (int a = 0; a < 3; ++a) x0[a] += w[j] * x[a];
  }
}

// One side of a two-part connector record: its anchor nodes, their weights
// and the force rows the connector leaves on them. Record i (1-based) owns
// entries ptr[i - 1] .. ptr[i] - 1 (1-based) of the side's lists.
template <typename Force>
struct Side {
  const int32_t* nodes;
  const double* w;
  Force* force;
  int32_t count;
};

template <typename Force>
inline Side<Force> side(const int32_t* ptr, const int32_t* node, const double* fun, Force* force,
                        int32_t i) {
  const int32_t first = ptr[i - 1];
  return {node + (first - 1), fun + (first - 1), force + 3 * int64_t{first - 1}, ptr[i] - first};
}

}  // namespace anchors
