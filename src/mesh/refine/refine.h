// Element refinement at model build: the records shared by the face table,
// the three shape splitters, the node merge and the driver. Every table is
// numbered from 1 (entry 0 unused), as the face and node numbers that the
// splitters exchange are.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace refine {

// Four node positions of a face; a triangle repeats its third corner.
using Quad = std::array<int32_t, 4>;
using Vec3 = std::array<double, 3>;

// Refinement face table: faces of all linear solids, bucketed by their
// smallest node position (absolute value; negative entries mark faces of
// elements that are not refined).
struct FaceTable {
  std::vector<Quad> face;                      // 1..faces
  std::vector<int32_t> part;                   // part ID of the owner element
  std::vector<int32_t> first;                  // bucket start per node position, plus one
  std::vector<int32_t> exterior;               // 1 exterior, 0 interior
  std::vector<int32_t> node_first, node_list;  // faces touching each node position
  std::vector<std::array<int32_t, 2>> owner;   // hexahedron owners (store positions)
  std::vector<std::array<int32_t, 2>> split;   // divisions of the two in-plane directions
  std::vector<std::array<int32_t, 2>> side;    // coarse and fine interface flags
  int32_t count() const { return static_cast<int32_t>(face.size()) - 1; }
};

// Node records of the *NODE store by position: x, y, z, translational and
// rotational constraint code.
using NodeRecord = std::array<double, 5>;

struct NewNode {
  Vec3 xyz{};
  std::array<int32_t, 8> corner{};
  std::array<double, 8> weight{};
  std::array<int32_t, 2> face{};
  int32_t code = 0;  // constraint code, or the negated position of the entry merged into
  int32_t id = 0;    // final node ID of a surviving entry
};

using Child = std::array<int32_t, 10>;

// Per-element settings of the governing command.
struct Settings {
  std::array<int32_t, 3> level{};  // level, thickness level; splitters write final counts
  double min_length = 0.0;
  double angle = 0.0;  // radians
  int32_t direction = 0;
  std::array<int32_t, 3> keep{};
};

// One linear solid of the store: ID, part ID and its corner node IDs
// (4 for tetrahedra, 6 for prisms in corner order, 8 for hexahedra).
struct Element {
  int32_t id = 0, part = 0;
  std::array<int32_t, 8> node{};
};

struct Refinement {
  int32_t pass = 1;
  std::vector<NodeRecord> node;          // by position
  std::vector<int32_t> position_map;     // by user ID
  std::vector<Element> tet, prism, hex;  // by store position
  std::vector<Settings> tet_set, prism_set, hex_set;
  FaceTable faces;
  std::vector<double> curvature_limit, curvature_angle;
  std::vector<Vec3> curvature_vector;
  std::vector<NewNode> new_node{NewNode{}};  // 1..count
  std::vector<Child> child{Child{}};         // 1..count
  std::array<double, 6> box{1e20, -1e20, 1e20, -1e20, 1e20, -1e20};
  // Split tetrahedra and prisms: element ID and list position of the first child.
  std::vector<std::array<int32_t, 2>> replaced;
  int32_t highest_node = 0;     // running node number of the splitters
  int32_t highest_element = 0;  // highest element ID before refinement

  int32_t position(int32_t id) const {
    return id >= 1 && id < static_cast<int32_t>(position_map.size()) ? position_map[id] : 0;
  }
  const double* xyz_of_position(int32_t p) const { return node[p].data(); }
  const double* xyz_of(int32_t id) const { return node[position(id)].data(); }
  int32_t new_node_count() const { return static_cast<int32_t>(new_node.size()) - 1; }
  int32_t child_count() const { return static_cast<int32_t>(child.size()) - 1; }
  void widen_box(const double* p) {
    for (int a = 0; a < 3; ++a) {
      box[2 * a] = std::min(box[2 * a], p[a]);
      box[2 * a + 1] = std::max(box[2 * a + 1], p[a]);
    }
  }
  // Appends a new node; its provisional number is the next running number.
  int32_t add_node(const NewNode& n) {
    new_node.push_back(n);
    return ++highest_node;
  }
};

inline constexpr int kTetFace[4][3] = {{1, 3, 2}, {1, 2, 4}, {3, 4, 2}, {1, 4, 3}};
inline constexpr int kPrismFace[5][4] = {
    {1, 4, 3, 2}, {2, 3, 6, 5}, {5, 6, 4, 1}, {1, 2, 5, 5}, {3, 4, 6, 6}};
inline constexpr int kHexFace[6][4] = {{1, 5, 8, 4}, {2, 3, 7, 6}, {1, 2, 6, 5},
                                       {4, 8, 7, 3}, {1, 4, 3, 2}, {5, 6, 7, 8}};

// Bits (x, y, z) of a translational constraint code and the code of a bit
// pattern x + 2y + 4z.
inline constexpr int kIbc[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                   {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
inline constexpr int kJbc[8] = {0, 1, 2, 4, 3, 6, 5, 7};
// The constraint code that the corners spanning a new node (non-zero weight)
// have in common.
int32_t common_code(const Refinement& r, const NewNode& n);

// ---- Lookups over the face table ---------------------------------------------------
// Probe entries are node positions; a fourth entry 0 reads the third.
void face_normal_(const Quad& corners, const std::vector<NodeRecord>& node, double* normal);
int32_t find_face_id_(const Quad& probe, const FaceTable& t);
int32_t find_face_id2_(const Quad& probe, const FaceTable& t);
int32_t face_neighbor_(int32_t f, const FaceTable& t);
// 1 exterior, 0 interior, -1 inconsistent; the probe is rewritten in place.
int32_t external_face_check_(Quad& probe, int32_t part_id, const FaceTable& t);
void define_corner_node_curvature_vectors_(const FaceTable& t, const std::vector<NodeRecord>& node,
                                           const std::vector<double>& limit,
                                           std::vector<double>& angle, std::vector<Vec3>& vector);

// ---- Driver steps ----------------------------------------------------------------
// Node and element records of the keyword store; sets the highest node ID.
void read_store(Refinement& r);
// Reads every *REFINE command and gives each element the settings of the
// command with the highest level that selects it (the earlier one on equal
// levels); lowers the curvature limits of the nodes of matching elements.
void read_commands(Refinement& r);

// ---- Face table and thickness directions -------------------------------------------
void build_face_table(Refinement& r);
void find_keep_directions(Refinement& r);

// ---- Splitters, merge ---------------------------------------------------------------
void split_element_tet_(Refinement& r);
void split_element_prism_(Refinement& r);
void split_element_hex_(Refinement& r);
// Links merged entries to the first-created one and numbers the survivors
// from first_id + 1.
void merge_new_nodes(Refinement& r, int32_t first_id);
// End of a link chain.
inline int32_t chain_end(const Refinement& r, int32_t a) {
  while (r.new_node[a].code < 0) a = -r.new_node[a].code;
  return a;
}

}  // namespace refine
