// Component generators: the shared command view, the pass state they append
// to and the helpers every generator uses (rounding, messages, echo, frames).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace components {

inline constexpr int kRecordReals = 87;
inline constexpr int kTitleWidth = 160;
inline constexpr int32_t kKeywordCodeBase = 2000;  // message keyword = 2000 + type
inline constexpr int64_t kMaxElementsPerCommand = 10000000;

// Component types (the type word of "COMPONENT_").
inline constexpr int32_t kBox = 1;
inline constexpr int32_t kSphere = 2;
inline constexpr int32_t kBolt = 3;
inline constexpr int32_t kPipe = 4;
inline constexpr int32_t kCylinder = 5;
inline constexpr int32_t kBoxIrregular = 6;
inline constexpr int32_t kSpherePrepacked = 7;

// One command as the driver hands it over.
struct Command {
  std::span<const double, kRecordReals> reals;
  std::string_view title;  // kTitleWidth characters; "-no title-" when blank
  int32_t blank_title = 0;  // 1: the command has no title line
  int32_t transform = 0;    // include transformation it was read under
  int32_t type = 0;

  // Real field f of card c (cards 1..11, fields from 1).
  double field(int card, int f) const;
  // Keyword code of the messages.
  int32_t code() const { return kKeywordCodeBase + type; }
  // Line of card c counted from the keyword line, the title line included.
  int32_t line(int card) const { return card + (blank_title == 1 ? 0 : 1); }
  // Numbered message at card c, field f (0: the card as a whole); stops.
  [[noreturn]] void fail(int card, int f, int32_t message) const;
  [[noreturn]] void fail(int card, int f, int32_t message, int32_t value) const;
};

// The keyword-store lists and counters of one pass. Records are appended
// behind the record counts; the node-ID offset and the running counters
// (the largest node and element IDs so far) number them.
struct Pass {
  int32_t pass = 1;
  std::span<int32_t> node_ids;    // "NODE" integers, 1 per record
  std::span<double> node_reals;   // "NODE" reals, 5 per record
  std::span<int32_t> hexahedra;   // "ELEMENT_SOLID", 10 per record
  std::span<int32_t> prisms;      // "ELEMENT_LPRISM", 10 per record
  int64_t node_records = 0, hexahedron_records = 0, prism_records = 0;
  int64_t node_offset = 0;
  int64_t node_counter = 0;     // largest node ID so far
  int64_t element_counter = 0;  // largest element ID so far
  // Totals of the pass.
  int64_t nodes = 0, hexahedron_total = 0, prism_total = 0;
  int32_t remesh_boxes = 0;
  std::span<int32_t> remesh_records;

  bool generating() const { return pass == 2; }
  // Appends a node with the next node ID (x, y, z, 0, 0).
  void node(const double* x);
  // Appends an element with the next element ID: 8 node IDs.
  void hexahedron(int32_t part, const std::array<int64_t, 8>& nodes);
  void prism(int32_t part, const std::array<int64_t, 8>& nodes);
};

// Nearest integer, halves away from zero; clamped to the 32-bit range, NaN 0.
int32_t nearest(double value);
// The same without the 32-bit clamp (counts are formed in 64 bits).
int64_t nearest64(double value);
// Truncation toward zero, clamped like nearest.
int32_t truncated(double value);

// A placement frame: origin and the three unit axes (global for system 0).
struct Frame {
  std::array<double, 3> origin{0, 0, 0};
  std::array<double, 3> x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  double h = 0.0;  // real 13 of the system (node systems: distance of nodes 1 and 2)
  bool global = true;
  // origin + p0 X + p1 Y + p2 Z.
  void place(const double* local, double* out) const;
};
// Frame of coordinate system `id` (0: global), checked for the command:
// message 13 from the lookup, 151 for cylindrical and function systems.
Frame command_frame(const Command& c, int32_t id, int card, int f);
// Internal part index of a part ID, 0 when it does not exist.
int32_t part_index(int32_t id);

// Echo lines (labels 30 wide).
void echo_title(const Command& c);
void echo_int(std::string_view label, int32_t value);
void echo_real(std::string_view label, double value);
void echo_text(std::string_view label, std::string_view text, int32_t n);
void echo_point(std::string_view label, const double* x);

// A structured block of points with storage extents e (indices 0..e[a], i
// fastest): 3 coordinates and a local node number per point; a negative
// number -m marks a duplicate of the point numbered m.
struct Block {
  std::array<int32_t, 3> e{0, 0, 0};
  std::vector<double> x;
  std::vector<int64_t> number;
  Block() = default;
  Block(int32_t e1, int32_t e2, int32_t e3);
  size_t at(int32_t i, int32_t j, int32_t k) const {
    return static_cast<size_t>(i) + static_cast<size_t>(e[0] + 1) * (static_cast<size_t>(j) + static_cast<size_t>(e[1] + 1) * static_cast<size_t>(k));
  }
};

// Surfaces of the projection: sphere (centre, radius), cylinder (two axis
// points, radius), wrap around the y axis (angle in radians).
inline constexpr int32_t kSurfaceSphere = 1;
inline constexpr int32_t kSurfaceCylinder = 2;
inline constexpr int32_t kSurfaceWrap = 3;
struct Surface {
  int32_t type = kSurfaceSphere;
  std::array<double, 7> p{};
};

// Marks every boundary point of b's region (extents rb) that lies strictly
// within |tolerance| of an unmarked boundary point of a's region (extents ra)
// with minus that point's number, the last such point winning. A negative
// tolerance merges a block with itself (a and b the same object).
void component_merge_(const Block& a, Block& b, const std::array<int32_t, 3>& ra,
                      const std::array<int32_t, 3>& rb, float tolerance);
// The same by comparing every pair of points (the reference of the faster
// search that component_merge_ uses between different blocks).
void component_merge_pairwise_(const Block& a, Block& b, const std::array<int32_t, 3>& ra,
                               const std::array<int32_t, 3>& rb, float tolerance);
// Moves face `face` (1..6; any other value: the whole region) of the region
// with extents r onto the surface, evens its spacing and carries the face
// motion linearly into the region; the opposite face stays. Cylinder mode 0
// moves radially from the axis, mode 1 away from the line through q along
// the axis. On return scratch holds every point's displacement. The number
// of relaxation iterations follows the largest extent, or `size` when larger
// (a cross-section projected once for all layers of an extruded block).
void component_project_(Block& block, std::vector<double>& scratch, const std::array<int32_t, 3>& r,
                        int32_t face, int32_t mode, const double* q, const Surface& s, int32_t size = 0);

void component_sphere_(const Command& c, Pass& p);
// The blocks of a sphere sector in unit space, shaped, swept through `angle`
// (radians) in `layers` layers and merged; inner: inner radius over outer.
struct SectorBlocks {
  std::vector<Block> blocks;
  std::vector<std::array<int32_t, 3>> ranges;
};
SectorBlocks sphere_sector_blocks(int64_t n, int32_t layers, double angle, double inner);
// 1 when two of the eight corner IDs are equal, then reordered into the
// prism form (quadrilateral face, then the collapsed edge's ends twice).
int32_t component_check_penta_(std::array<int64_t, 8>& nodes);
void component_cylinder_(const Command& c, Pass& p);
// Radius of the spheres of the prepacked centre table, and the table.
inline constexpr double kPrepackedTableRadius = 0.024;
std::span<const std::array<float, 3>> prepacked_centres();
void component_sphere_prepacked_(const Command& c, Pass& p);

// Registers the element-free cone of a cylinder command (card 2: the two
// points, radius 1 and radius 2, 0 meaning radius 1), placed like the mesh.
void define_element_free_component_(const Command& c, const Frame& frame, int32_t shape, int32_t part);
// Mass, centroid fraction K (distance of the centroid from the radius-1 end
// over the length) and centroidal moments of a solid truncated cone.
struct ConeMass {
  double mass = 0, fraction = 0, axial = 0, transverse = 0;
};
ConeMass cone_mass(double density, double length, double r1, double r2);
void component_box_(const Command& c, Pass& p);
void component_pipe_(const Command& c, Pass& p);
void component_bolt_(const Command& c, Pass& p);

// Bolt-set templates in the frame of a 12-diameter bolt, y along the axis.
struct BoltTemplate {
  std::span<const std::array<double, 3>> nodes;
  std::span<const std::array<int16_t, 8>> hexahedra;  // 1-based template nodes
};
const BoltTemplate& bolt_template();
const BoltTemplate& nut_template();
const BoltTemplate& washer_template();

}  // namespace components
