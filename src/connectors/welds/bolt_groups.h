// Bolts meshed with solid elements: the nodes of a part split into bodies
// (nodes joined through chains of elements by their corner nodes), and each
// body located: centre of gravity, axis of symmetry oriented from the
// compact end (a head) to the far end (the tip), length along the axis and
// the multiplicity by which the model's symmetry planes cut it. Used by the
// pre-stressed bolts and the bolt failure at model build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bolts {

// Global word: the number of bolt entries (bolts pre-stressed with a nut or
// in a blind hole).
inline constexpr int kBoltPairCount = 1221;

// Groups of nodes: group k (1-based) holds list positions ptr[k - 1] ..
// ptr[k] - 1 (1-based) of `list` (internal node numbers).
struct Groups {
  std::vector<int32_t> list;
  std::vector<int32_t> ptr{1};
  int32_t count() const { return static_cast<int32_t>(ptr.size()) - 1; }
  int32_t first(int32_t k) const { return ptr[static_cast<size_t>(k - 1)]; }
  int32_t end(int32_t k) const { return ptr[static_cast<size_t>(k)]; }
  int32_t node(int32_t position) const { return list[static_cast<size_t>(position - 1)]; }
};

struct Location {
  double centre[3] = {0.0, 0.0, 0.0};
  double axis[3] = {0.0, 0.0, 1.0};
  double length = 0.0;
  double multiplicity = 1.0;
};

}  // namespace bolts

// Splits the marked nodes (mask: one entry per node, index 0 unused, non-zero
// for the part's nodes; consumed) into groups, each in breadth-first order,
// layer after layer, ascending node order within a layer; only corner nodes
// enter a group. Layers have no size limit.
bolts::Groups prestress_sort_(std::vector<int32_t>& mask);

// Locates every group. `kw` and `command` give the context of message 82 (a
// node on all three symmetry planes). A group without mass is located with
// unit masses (its centre the mean of its nodes).
std::vector<bolts::Location> prestress_location_(int32_t kw, int32_t command,
                                                 const bolts::Groups& groups);

namespace bolts {

// Whether every corner node of exterior face f lies in the node set (one
// flag per node, index 0 unused); triangles repeat their third corner.
bool face_in_set(int32_t f, const std::vector<uint8_t>& in_set);

// The node set of group k as flags per node.
std::vector<uint8_t> group_flags(const Groups& g, int32_t k, int32_t nodes);

}  // namespace bolts
