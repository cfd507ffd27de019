// "COORDINATE_SYSTEM": construction of the local systems at the four set-up
// modes of the model build, their update in every cycle, the history file
// "coordinate_system.out" and the curve files of system motion.
#include "coordinate_systems.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "ascii_headers.h"
#include "class_arrays.h"
#include "clocks.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "expressions.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "include_transform.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_entry.h"
#include "model_tables.h"
#include "numerics.h"
#include "output_entry.h"
#include "model/tables/tables_internal.h"
#include "text.h"
#include "units.h"

using tables::int_word;
using tables::real_word;

namespace {

constexpr int32_t kw = kKeywordCoordinateSystem;
// Message contexts of the members of the family.
constexpr int32_t kMsgFixed = 4001;
constexpr int32_t kMsgNode = 4002;
constexpr int32_t kMsgCylindrical = 4003;
constexpr int32_t kMsgPoint = 4004;
constexpr int32_t kMsgFunction = 4005;
constexpr int kTitleLength = 160;
constexpr int kUnitCsys = 120;
constexpr int kUnitCsysCurve = 315;  // open only while one curve file is written
// Start value of the outside measure in find_host. It must exceed 1, because the final test there
// takes a best value above 1 to mean that no element was accepted.
constexpr double kNoHost = 1e20;

int32_t count() {
  return ig(kCoordinateSystemCount);
}
// Integer word w of system s, both counted from 1, in one flat array. Used here: 1 ID, 2 type, 3-5
// node indices, 8-9 host element and its class, 11-19 function indices, 20 curve switch.
int32_t& idat(int32_t s, int w) {
  return db_at(slot::ip_csys_idat, static_cast<int64_t>(kCsysIntWords) * (s - 1) + w);
}
// Real word w of system s, addressed the same way: 1-3 origin, 4-12 the three axes, 13 distance of
// nodes 1 and 2, 14 number of given directions, 15-17 velocity, 21-32 parametric points in the
// host, 41-52 the frame before the last update, 61-73 frame and time of the last curve row, 81-89
// the card values of a function system.
double& rdat(int32_t s, int w) {
  return db_at(slot::ip_csys_rdat, static_cast<int64_t>(kCsysRealWords) * (s - 1) + w);
}
// Callers read on from the returned word, so rptr(s, 4) stands for the nine axis components in
// words 4-12.
double* rptr(int32_t s, int w) {
  return &rdat(s, w);
}

// Card 1: ID, three reals, part, curve switch, type, include transform.
struct Command {
  int32_t id = 0, part = 0, curves = 0, type = 0, transform = 0;
  // A node system has its three node IDs in r[0] to r[2]. The other types have the origin there
  // and two directions, or two points for the point type, in r[3] to r[8].
  double r[9]{};
  bool has_title = false;
  std::string title;
};

// ID of the function that replaces real field 1-9 of command k. The function pool is indexed like
// the real pool: with 9 words per record, field 3 of command 2 would be word 12. Past the filled
// part the result is 0, meaning no function.
double function_id(int32_t k, int field) {
  const slot::R s = db_sub(slot::ip_rfcn, kw);
  const int64_t j = keyword_record_length(kPoolR, kw) * (k - 1) + field;
  return j <= db_filled_length(kPoolR, s) ? db_at(s, j) : 0.0;
}

Command read_command(int32_t k) {
  Command c;
  c.id = int_word(kw, k, 1);
  c.part = int_word(kw, k, 2);
  c.curves = int_word(kw, k, 3);
  c.type = int_word(kw, k, 4);
  c.transform = int_word(kw, k, 5);
  for (int i = 0; i < 9; ++i) c.r[i] = real_word(kw, k, i + 1);
  std::array<char, kTitleLength> title{};
  int32_t has_title = 0;
  // Titles are stored as 160 characters per command.
  std::string_view source;
  // Command 3 needs 480 filled characters. If the pool is shorter, the source stays empty and
  // nothing is read beyond its end.
  if (db_filled_length(kPoolC, db_sub(slot::ip_ckey, kw)) >= int64_t{kTitleLength} * k)
    source = tables::title_text(kw, k, kTitleLength);
  set_title_(source, title, has_title, kTitleLength);
  c.has_title = has_title != 0;
  c.title.assign(trimmed_fixed_text(title));
  return c;
}

// Line offset of card n of command c within its command.
int32_t card_line(const Command& c, int32_t n) {
  return n + (c.has_title ? 1 : 0);
}

// The test is exact because zero stands for a direction that was not given, not for a short one.
bool is_zero(const double* v) {
  return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0;
}

// Origin and axes into entries 1-12.
void store_frame(int32_t s, const double o[3], const CsysFrame& f) {
  for (int i = 0; i < 3; ++i) {
    rdat(s, 1 + i) = o[i];
    rdat(s, 4 + i) = f.x[i];
    rdat(s, 7 + i) = f.y[i];
    rdat(s, 10 + i) = f.z[i];
  }
  rdat(s, 14) = f.directions;
}

// c = a x b, b = c x a, all three normalised (a zero vector stays zero).
void orthonormal_axes(double* a, double* b, double* c) {
  double length = 0.0;
  // a keeps its direction and b loses its part along a: a = (1,0,0) and b = (1,1,0) give c =
  // (0,0,1), then b = (0,1,0). c must come first, since the second product overwrites b. Parallel
  // a and b leave b and c zero.
  cross_(a, b, c);
  cross_(c, a, b);
  normalize_(a, length);
  normalize_(b, length);
  normalize_(c, length);
}

// Frame of a node system from the positions of its nodes (0: absent).
void node_frame(int32_t s, const double* x1, const double* x2, const double* x3, bool has2,
                bool has3) {
  // Node 1 alone gives the global axes. Node 2 sets the x-axis from node 1 towards it, and node 3
  // puts the y-axis into the plane of the three nodes.
  double a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, c[3] = {0, 0, 1};
  if (has2) {
    for (int i = 0; i < 3; ++i) a[i] = x2[i] - x1[i];
    if (has3) {
      for (int i = 0; i < 3; ++i) b[i] = x3[i] - x1[i];
      orthonormal_axes(a, b, c);
    } else {
      double length = 0.0;
      normalize_(a, length);
      // Two nodes fix one axis; the other two are stored as zero rather than chosen arbitrarily.
      std::fill_n(b, 3, 0.0);
      std::fill_n(c, 3, 0.0);
    }
  }
  for (int i = 0; i < 3; ++i) {
    rdat(s, 1 + i) = x1[i];
    rdat(s, 4 + i) = a[i];
    rdat(s, 7 + i) = b[i];
    rdat(s, 10 + i) = c[i];
  }
  // 2 for three nodes, 1 for two, 0 for one. Node 3 without node 2 does not count.
  rdat(s, 14) = (has2 ? 1 : 0) + (has2 && has3 ? 1 : 0);
  // Distance of nodes 1 and 2 (the bolt sets sit midway between them).
  double d[3] = {0, 0, 0};
  if (has2)
    for (int i = 0; i < 3; ++i) d[i] = x2[i] - x1[i];
  rdat(s, 13) = std::sqrt(dot_(d, d));
}

// Node IDs arrive in the real fields of the card and are rounded back to integers.
int32_t node_field(const Command& c, int i) {
  return tables::rounded(c.r[i]);
}

// Node system in mode 1: positions from the node commands (the reader has
// already added the include node-ID offset to the fields).
void node_system_from_commands(int32_t s, const Command& c) {
  double x[3][3]{};
  bool has[3]{};
  for (int i = 0; i < 3; ++i) {
    const int32_t id = node_field(c, i);
    has[i] = id != 0;
    // An ID without a node command leaves its position at zero here; set_up checks the IDs in mode
    // 3.
    const int32_t k = id > 0 ? node_u2k_(id) : 0;
    if (k > 0)
      for (int j = 0; j < 3; ++j) x[i][j] = real_word(kKeywordNode, k, j + 1);
  }
  node_frame(s, x[0], x[1], x[2], has[1], has[1] && has[2]);
}

// Node i starts at word 3i - 2, so node 5 has words 13-15. An index below 1 gives the global
// origin, from a static array so that the pointer outlives the call.
const double* node_position(int32_t index) {
  static constexpr double kOrigin[3] = {0, 0, 0};
  if (index < 1) return kOrigin;
  return &db_at(slot::ip_node_coord, 3LL * index - 2);
}

// Mode 2 counterpart, with positions from the node arrays. Presence follows from the ID on the
// card, not from the index, so an ID that is not found still counts as a node, placed at the
// global origin.
void node_system_from_nodes(int32_t s, const Command& c) {
  int32_t n[3];
  for (int i = 0; i < 3; ++i) n[i] = node_field(c, i) != 0 ? node_u2i_(node_field(c, i), 0) : 0;
  const bool has2 = node_field(c, 1) != 0, has3 = has2 && node_field(c, 2) != 0;
  node_frame(s, node_position(n[0]), node_position(n[1]), node_position(n[2]), has2, has3);
}

// Message context of the invalid-directions message of a type.
int32_t directions_context(int32_t type) {
  switch (type) {
    case kCsysFixed:
      return kMsgFixed;
    case kCsysCylindrical:
      return kMsgCylindrical;
    case kCsysPoint:
      return kMsgPoint;
    default:
      return kw;
  }
}

// Frame of types 0, 2, 3, 4, 5 from the card values (fields already
// substituted by their functions for a function system in mode 4).
void directional_system(int32_t s, int32_t k, const Command& c) {
  double o[3] = {c.r[0], c.r[1], c.r[2]};
  double a[3] = {c.r[3], c.r[4], c.r[5]}, b[3] = {c.r[6], c.r[7], c.r[8]};
  // A point system gives points instead of directions. The origin is subtracted before it is
  // transformed itself, so that both terms are in the same coordinates: origin (1,0,0) and point
  // (3,0,0) give a = (2,0,0).
  if (c.type == kCsysPoint)
    for (int i = 0; i < 3; ++i) a[i] -= o[i], b[i] -= o[i];
  include_transform_coordinate_(o, c.transform);
  // A missing direction must stay exactly zero, because the frame builder recognises it by that.
  if (!is_zero(a)) include_transform_vector_(a, c.transform);
  if (!is_zero(b)) include_transform_vector_(b, c.transform);
  const CsysFrame f = csys_frame_from_directions(a, b);
  // Function systems keep a degenerate frame; the others name it.
  if (f.degenerate && c.type != kCsysFunction)
    error0_(directions_context(c.type), k, card_line(c, 2), 1, kMsgInvalidDirections, 1);
  store_frame(s, o, f);
  // A cylindrical system keeps only its central axis in words 4-6, so the other two axes are
  // cleared after the general store.
  if (c.type == kCsysCylindrical)
    for (int i = 7; i <= 12; ++i) rdat(s, i) = 0.0;
}

// Each command is compared with all earlier ones and the error names the later one. Three equal
// IDs therefore give three errors.
void check_duplicates() {
  const int32_t n = count();
  for (int32_t k = 2; k <= n; ++k)
    for (int32_t j = 1; j < k; ++j)
      if (int_word(kw, k, 1) == int_word(kw, j, 1))
        error0_(kw, k, 1, 1, kMsgMultiplyDefinedSystems, 1);
}

// ---- Lagrangian host element --------------------------------------------------------

// How far the parametric point lies outside the element's domain (0 inside).
double outside_measure(int32_t cls, const double* xi) {
  // Tetrahedra have four coordinates from 0 to 1, hexahedra three from -1 to 1. A hexahedron point
  // at (1.2, 0, 0) is 0.2 outside.
  if (is_tetrahedron(cls))
    return std::max(
        {0.0, -xi[0], -xi[1], -xi[2], -xi[3], xi[0] - 1.0, xi[1] - 1.0, xi[2] - 1.0, xi[3] - 1.0});
  if (is_hexahedron(cls))
    return std::max({0.0, std::fabs(xi[0]) - 1.0, std::fabs(xi[1]) - 1.0, std::fabs(xi[2]) - 1.0});
  // Remaining classes: three coordinates that must not be negative and a fourth from -1 to 1.
  return std::max({0.0, -xi[0], -xi[1], -xi[2], std::fabs(xi[3]) - 1.0});
}

// x must point to three values and xi to room for four, since the fixed-size spans are built from
// bare pointers.
void locate(int32_t e, int32_t cls, const double* x, double* xi) {
  static constexpr double kNoDirection[3] = {0, 0, 0};
  element_inside_parloc_(e, cls, std::span<const double, 3>(x, 3), std::span<double, 4>(xi, 4),
                         0.001, std::span<const double, 3>(kNoDirection, 3), 0);
}

// Searches the solid elements for the one that contains the origin and stores the parametric
// coordinates of three points in it. It reads origin and axes from the store, so
// directional_system must have run before.
void find_host(int32_t s, int32_t k, const Command& c) {
  constexpr double kInsideTolerance = 0.001;
  int32_t part = 0;
  if (c.part != 0) {
    part = part_u2i_(c.part, 0);
    if (part == 0) error1_(kw, k, card_line(c, 1), 5, kMsgInvalidPartId, 1, c.part, 0, 0);
  }
  const double* o = rptr(s, 1);
  const double* a = rptr(s, 4);
  const double* b = rptr(s, 7);
  double best = kNoHost;
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    const int32_t n = solid_element_count(cls);
    for (int32_t e = 1; e <= n; ++e) {
      if (part != 0 && element_pid_(e, cls) != part) continue;
      std::array<double, 6> box{};
      element_bounding_box_(e, cls, box);
      bool outside = false;
      double smallest = 1e30;
      for (int i = 0; i < 3 && !outside; ++i) {
        const double extent = box[i + 3] - box[i];
        smallest = std::min(smallest, extent);
        // Cheap rejection before the parametric search, with the box widened by a tenth of its
        // extent on both sides: a box from 0 to 2 accepts -0.2 to 2.2.
        outside = o[i] < box[i] - 0.1 * extent || o[i] > box[i + 3] + 0.1 * extent;
      }
      if (outside) continue;
      double xi[4] = {};
      double origin[3] = {o[0], o[1], o[2]};
      locate(e, cls, origin, xi);
      const double d = outside_measure(cls, xi);
      // The strict comparison keeps the first element found when two are equally good, as for an
      // origin on a shared face.
      if (d > kInsideTolerance || !(d < best)) continue;
      best = d;
      // Offset of the two axis points, small against the element so that they stay close to the
      // origin: a smallest box extent of 2 gives about 0.002.
      const double h = static_cast<double>(0.001f) * smallest;
      double p1[3], p2[3];
      for (int i = 0; i < 3; ++i) p1[i] = o[i] + h * a[i], p2[i] = o[i] + h * b[i];
      // Words 21-24, 25-28 and 29-32 hold the origin and the points along x and y. Being
      // parametric they move with the element, and update_lagrangian_system rebuilds the frame
      // from them.
      for (int i = 0; i < 4; ++i) rdat(s, 21 + i) = xi[i];
      locate(e, cls, p1, rptr(s, 25));
      locate(e, cls, p2, rptr(s, 29));
      idat(s, 8) = e;
      idat(s, 9) = cls;
      // Leaves the loop of this class only. Later classes cannot replace the host, because the
      // measure is never below 0.
      if (d == 0.0) break;
    }
  }
  // Accepted elements have a measure of at most 0.001, so a value above 1 can only be the start
  // value.
  if (best > 1.0) error0_(kw, k, card_line(c, 1), 2, kMsgCoordinateOriginOutsideElements, 1);
}

// ---- Function systems --------------------------------------------------------------

// Mode 4: function indices of the nine fields and their values at the start.
void bind_functions(int32_t s, int32_t k, Command& c) {
  for (int field = 1; field <= 9; ++field) {
    const int32_t id = tables::rounded(function_id(k, field));
    // 0 marks a field without a function; the update then uses its card value.
    idat(s, 10 + field) = 0;
    if (id <= 0) continue;
    const int32_t index = curve_u2i_(id, 0);
    if (index == 0) {
      // Card 1 starts with the ID, so fields 1-3 sit at positions 2-4. Fields 4-9 are positions
      // 1-6 of card 2; field 5 is position 2 there.
      const int32_t card = field <= 3 ? 1 : 2;
      const int32_t at = field <= 3 ? field + 1 : field - 3;
      error1_(kMsgFunction, k, card_line(c, card), at, kMsgInvalidFunctionId, 1, id, 0, 0);
    }
    idat(s, 10 + field) = index;
    double value = 0.0;
    load_curve_force_(index, rg(kCurrentTime), value);
    // The caller's command is changed, so directional_system and the echo work with the function
    // value instead of the card value.
    c.r[field - 1] = value;
  }
  for (int field = 1; field <= 9; ++field) rdat(s, 80 + field) = c.r[field - 1];
}

// ---- Echo and system table ----------------------------------------------------------

constexpr std::string_view kTypeNames[6] = {"fixed cartesian",   "node based cartesian",
                                            "fixed cylindrical", "fixed cartesian",
                                            "function",          "Lagrangian"};

void echo_vector(std::string_view label, const double* v) {
  write_rinfo_(info_label(label), v[0], kInfoLabelWidth);
  write_rinfo_(info_label(""), v[1], kInfoLabelWidth);
  write_rinfo_(info_label(""), v[2], kInfoLabelWidth);
}

void echo_system(int32_t s, const Command& c) {
  write_iinfo_(info_label("  COORDINATE SYSTEM ID"), c.id, kInfoLabelWidth, 1);
  write_cinfo_(info_label("  TITLE"), c.title, kInfoLabelWidth,
               static_cast<int32_t>(c.title.size()));
  // The clamp keeps the index inside the six names for any type number.
  const std::string_view name = kTypeNames[std::clamp(c.type, 0, 5)];
  write_cinfo_(info_label("  System type"), name, kInfoLabelWidth,
               static_cast<int32_t>(name.size()));
  if (c.type == kCsysNode) {
    write_iinfo_(info_label("  Node 1 (origin)"), node_field(c, 0), kInfoLabelWidth, 1);
    write_iinfo_(info_label("  Node 2"), node_field(c, 1), kInfoLabelWidth, 1);
    write_iinfo_(info_label("  Node 3"), node_field(c, 2), kInfoLabelWidth, 1);
  } else if (c.type == kCsysCylindrical) {
    echo_vector("  Origin", rptr(s, 1));
    echo_vector("  Central axis", rptr(s, 4));
    // The radial axis as given: the store keeps only the central axis.
    double a[3] = {c.r[3], c.r[4], c.r[5]}, b[3] = {c.r[6], c.r[7], c.r[8]};
    if (!is_zero(a)) include_transform_vector_(a, c.transform);
    if (!is_zero(b)) include_transform_vector_(b, c.transform);
    const CsysFrame f = csys_frame_from_directions(a, b);
    echo_vector("  Radial axis", f.y);
  } else {
    echo_vector("  Origin", rptr(s, 1));
    echo_vector("  Local x-axis", rptr(s, 4));
    echo_vector("  Local y-axis", rptr(s, 7));
    echo_vector("  Local z-axis", rptr(s, 10));
    if (c.type == kCsysLagrangian)
      write_cinfo_(info_label("  *CURVE file generation"), c.curves == 1 ? "yes" : "no",
                   kInfoLabelWidth, c.curves == 1 ? 3 : 2);
  }
  write_blank_();
}

// Needs the file that init_csys_ opens in mode 1, and writes nothing if that is not open.
void write_system_table() {
  if (ig(kLogFilesFlag) != 1 || !unit_is_open(kUnitCsys)) return;
  const std::string rule =
      "#----------------------------------------------------------------------------------|"
      "--------|";
  unit_write_line(kUnitCsys, rule);
  unit_write_line(kUnitCsys,
                  "#                                      title                                "
                  "       |   id   |");
  unit_write_line(kUnitCsys, rule);
  for (int32_t k = 1; k <= count(); ++k) {
    const Command c = read_command(k);
    std::array<char, kTitleLength> raw{}, adjusted{};
    // The array starts out as null characters, so the title is padded with blanks to the full
    // width first.
    raw.fill(' ');
    std::copy_n(c.title.begin(), std::min<size_t>(c.title.size(), raw.size()), raw.begin());
    title_adjust_(raw, adjusted, c.id, 80);
    const std::string title(adjusted.begin(), adjusted.begin() + 80);
    fwrite_unit(kUnitCsys, "(a2,a80,i10)", {"#%", title, c.id});
  }
  unit_write_line(kUnitCsys, "#");
}

// ---- Set-up of one system ------------------------------------------------------------

void set_up(int32_t s, int32_t k, int32_t mode) {
  // Words 1, 2 and 20 are rewritten in every mode. A node system takes its frame from the commands
  // in mode 1 and from the node arrays in mode 2, has its IDs checked in mode 3 and stores its
  // node indices in mode 4.
  Command c = read_command(k);
  idat(s, 1) = c.id;
  idat(s, 2) = c.type;
  idat(s, 20) = c.curves;
  if (c.type == kCsysNode) {
    if (mode == 1) node_system_from_commands(s, c);
    if (mode == 2) node_system_from_nodes(s, c);
    if (mode == 3)
      for (int i = 0; i < 3; ++i) {
        const int32_t id = node_field(c, i);
        // Node 1 is required, so an ID of 0 is also looked up for it; nodes 2 and 3 may be left
        // out. The error position is i + 2 because the system ID comes first on the card.
        if ((i == 0 || id != 0) && node_u2i_(id, 0) == 0)
          error1_(kMsgNode, k, card_line(c, 1), i + 2, kMsgInvalidNodeId, 1, id, 0, 0);
      }
    if (mode == 4)
      for (int i = 0; i < 3; ++i)
        idat(s, 3 + i) = node_field(c, i) != 0 ? node_u2i_(node_field(c, i), 0) : 0;
  } else {
    // The order matters: the functions supply the values the frame is built from, and the host
    // search reads the stored frame.
    if (mode == 4 && c.type == kCsysFunction) bind_functions(s, k, c);
    directional_system(s, k, c);
    if (mode == 4 && c.type == kCsysLagrangian) find_host(s, k, c);
  }
  // The previous frame starts equal to the current one.
  for (int i = 1; i <= 12; ++i) rdat(s, 40 + i) = rdat(s, i);
  if (mode == 4) echo_system(s, c);
}

// ---- Update ---------------------------------------------------------------------------

void update_function_system(int32_t s) {
  // The functions are taken at the current time: at the start of a cycle the
  // time variable of the expressions has not been advanced yet.
  expression_variable(kVarTime) = rg(kCurrentTime);
  double f[9];
  for (int field = 1; field <= 9; ++field) {
    f[field - 1] = rdat(s, 80 + field);
    const int32_t index = idat(s, 10 + field);
    if (index > 0) load_curve_force_(index, rg(kCurrentTime), f[field - 1]);
  }
  double a[3] = {f[3], f[4], f[5]}, b[3] = {f[6], f[7], f[8]}, c[3];
  orthonormal_axes(a, b, c);
  for (int i = 0; i < 3; ++i) {
    rdat(s, 1 + i) = f[i];
    rdat(s, 4 + i) = a[i];
    rdat(s, 7 + i) = b[i];
    rdat(s, 10 + i) = c[i];
  }
}

void update_lagrangian_system(int32_t s) {
  const int32_t e = idat(s, 8), cls = idat(s, 9);
  // Without a host the frame stays as it was set up.
  if (e < 1) return;
  double p[3][3];
  for (int j = 0; j < 3; ++j)
    coordinate_at_parametric_location_(e, cls, std::span<const double, 4>(rptr(s, 21 + 4 * j), 4),
                                       std::span<double, 3>(p[j], 3));
  double a[3], b[3], c[3];
  // The axes follow the material lines through the origin. The small offsets only set the lengths,
  // which the normalisation removes.
  for (int i = 0; i < 3; ++i) a[i] = p[1][i] - p[0][i], b[i] = p[2][i] - p[0][i];
  orthonormal_axes(a, b, c);
  for (int i = 0; i < 3; ++i) {
    rdat(s, 1 + i) = p[0][i];
    rdat(s, 4 + i) = a[i];
    rdat(s, 7 + i) = b[i];
    rdat(s, 10 + i) = c[i];
  }
}

void update_node_system(int32_t s) {
  const int32_t n1 = idat(s, 3), n2 = idat(s, 4), n3 = idat(s, 5);
  node_frame(s, node_position(n1), node_position(n2), node_position(n3), n2 > 0, n2 > 0 && n3 > 0);
  // The system moves with node 1, so it takes that node's velocity.
  for (int i = 0; i < 3; ++i)
    rdat(s, 15 + i) = n1 > 0 ? db_at(slot::ip_node_velo, 3LL * n1 - 2 + i) : 0.0;
}

// Time of the frame of an update after the time integration: in the run the
// nodes have moved by the step while the clock advances only at the end of
// the cycle.
double frame_time() {
  const bool running = ig(kModelBuildPhase) == 0;
  // At time 0.5 with a step of 0.01 a running job gives 0.51. A step of 1e10 or more is not added.
  return rg(kCurrentTime) + (running && rg(kTimeStep) < 1e10 ? rg(kTimeStep) : 0.0);
}

// The first row, at the start time, creates the files with zero rates; later rows are appended
// when due. A call that is not due returns before the stored frame is touched, so the next rates
// cover the whole interval since the last row.
void curve_output(int32_t s, int32_t position) {
  const double t = rg(kCurrentTime);
  double v[3] = {0, 0, 0}, w[3] = {0, 0, 0};
  int32_t append = 1;
  if (t == rg(kStartTime)) {
    append = 0;
  } else if (ascii_row_due_()) {
    // Rates over the interval between the frames themselves.
    const double dt = frame_time() - rdat(s, 73);
    // Without elapsed time the rates stay zero instead of being divided by zero.
    if (dt > 0.0) {
      for (int i = 0; i < 3; ++i) v[i] = (rdat(s, 1 + i) - rdat(s, 61 + i)) / dt;
      csys_angular_velocity(rptr(s, 64), rptr(s, 4), dt, w);
    }
  } else {
    return;
  }
  csys_output_curve_(idat(s, 1), v, w, position, append);
  // Saved after the rates are formed, as the reference for the next row.
  for (int i = 1; i <= 12; ++i) rdat(s, 60 + i) = rdat(s, i);
  rdat(s, 73) = frame_time();
}

void history_row(int32_t s) {
  std::array<FortItem, 15> items = {rg(kCurrentTime),
                                    idat(s, 1),
                                    idat(s, 2),
                                    0.0,
                                    0.0,
                                    0.0,
                                    0.0,
                                    0.0,
                                    0.0,
                                    0.0,
                                    0.0,
                                    0.0,
                                    0.0,
                                    0.0,
                                    0.0};
  // Items 0-2 are time, ID and type; the twelve zeros after them are overwritten with origin and
  // axes.
  for (int i = 0; i < 12; ++i) items[static_cast<size_t>(3 + i)] = rdat(s, 1 + i);
  fwrite_unit(kUnitCsys, "(e13.6,2i10,15e13.5)", items);
}

}  // namespace

CsysFrame csys_frame_from_directions(const double a_in[3], const double b_in[3]) {
  CsysFrame f;
  double a[3] = {a_in[0], a_in[1], a_in[2]}, b[3] = {b_in[0], b_in[1], b_in[2]};
  double length = 0.0;
  const bool a_given = !is_zero(a), b_given = !is_zero(b);
  if (!a_given && !b_given) {
    a[0] = 1.0, a[1] = a[2] = 0.0;
    b[1] = 1.0, b[0] = b[2] = 0.0;
  } else if (a_given && !b_given) {
    normalize_(a, length);
    f.directions = 1;
    const double ax = std::fabs(a[0]), ay = std::fabs(a[1]), az = std::fabs(a[2]);
    // The perpendicular vector is built from the largest component, so it cannot vanish: (0.8,
    // 0.6, 0) gives (-0.6, 0.8, 0), and (0, 0, 1) gives (1, 0, 0).
    if (ax >= ay && ax >= az) {
      b[0] = -a[1], b[1] = a[0], b[2] = 0.0;
    } else if (ay >= az) {
      b[0] = 0.0, b[1] = -a[2], b[2] = a[1];
    } else {
      b[0] = a[2], b[1] = 0.0, b[2] = -a[0];
    }
  } else if (!a_given) {
    a[0] = 1.0, a[1] = a[2] = 0.0;
    b[1] = 1.0;
  } else {
    normalize_(a, length);
    normalize_(b, length);
    f.directions = 2;
  }
  double c[3];
  cross_(a, b, c);
  // Parallel directions: the cross product vanishes up to round-off.
  f.degenerate = std::sqrt(dot_(c, c)) <= 1e-12 * std::sqrt(dot_(a, a) * dot_(b, b)) || is_zero(c);
  cross_(c, a, b);
  normalize_(a, length);
  normalize_(b, length);
  normalize_(c, length);
  // Only x survives for parallel directions. Clearing comes after the normalisation, which could
  // have blown round-off up to a unit vector.
  if (f.degenerate) std::fill_n(c, 3, 0.0), std::fill_n(b, 3, 0.0);
  std::copy_n(a, 3, f.x);
  std::copy_n(b, 3, f.y);
  std::copy_n(c, 3, f.z);
  return f;
}

// f0 and f are the nine axis components before and after dt, which must not be zero. The result is
// in the axes of f. For a turn of 0.1 about z in dt = 0.1, w[2] is sin(0.1)/0.1 = 0.998, so the
// value is accurate for small turns between frames.
void csys_angular_velocity(const double* f0, const double* f, double dt, double w[3]) {
  double da[3], db[3], dc[3];
  for (int i = 0; i < 3; ++i) {
    da[i] = (f[i] - f0[i]) / dt;
    db[i] = (f[3 + i] - f0[3 + i]) / dt;
    dc[i] = (f[6 + i] - f0[6 + i]) / dt;
  }
  const double* a = f;
  const double* b = f + 3;
  const double* c = f + 6;
  w[0] = 0.5 * (dot_(db, c) - dot_(dc, b));
  w[1] = 0.5 * (dot_(dc, a) - dot_(da, c));
  w[2] = 0.5 * (dot_(da, b) - dot_(db, a));
}

void init_csys_(int32_t mode) {
  const int32_t n = count();
  if (n == 0) return;
  check_duplicates();
  if (mode == 1 && ig(kLogFilesFlag) == 1) {
    const std::string name = file_name_slot(kSlotCoordinateSystem);
    if (unit_open(kUnitCsys, name, UnitMode::kWrite)) write_unit_system_out_(kUnitCsys);
  }
  if (mode == 4) {
    write_iinfo_("[ LOCAL COORDINATE SYSTEMS ]", 0, kInfoLabelWidth, 0);
    write_blank_();
  }
  for (int32_t k = 1; k <= n; ++k) {
    error_code_(kw, k, 0, 0);
    // Command k becomes system k, so both indices agree throughout.
    set_up(k, k, mode);
  }
  if (mode == 3) write_system_table();
}

void update_csys_(int32_t phase) {
  timer_start_(kClockGeometry);
  const int32_t n = count();
  int32_t position = 0;
  const bool log = ig(kLogFilesFlag) == 1;
  for (int32_t s = 1; s <= n; ++s) {
    // Saved before the update overwrites it. Types without an update below keep their frame.
    for (int i = 1; i <= 12; ++i) rdat(s, 40 + i) = rdat(s, i);
    const int32_t type = idat(s, 2);
    if (type == kCsysFunction) update_function_system(s);
    if (type == kCsysLagrangian) update_lagrangian_system(s);
    if (type == kCsysNode) update_node_system(s);
    // position rises only for systems that write curves, because the conditions before it are
    // tested first. It numbers their curves without gaps.
    if (log && idat(s, 20) == 1 && phase == 2) curve_output(s, ++position);
    if (log && phase == 1 && ascii_row_due_() && unit_is_open(kUnitCsys)) history_row(s);
  }
  timer_stop_(kClockGeometry);
}

void get_csys_data_(int32_t system, int32_t lookup, int32_t keyword, int32_t& type,
                    std::span<double, 3> origin, std::span<double, 3> x_axis,
                    std::span<double, 3> y_axis, std::span<double, 3> z_axis,
                    std::span<double, 3> velocity) {
  int32_t s = system;
  // With lookup 1 the argument is a user ID and the first match counts; otherwise it is already
  // the index.
  if (lookup == 1) {
    s = 0;
    for (int32_t k = 1; k <= count() && s == 0; ++k)
      if (idat(k, 1) == system) s = k;
    if (s == 0 && keyword != 0)
      error1_(keyword, -1, -1, -1, kMsgInvalidCoordinateSystemId, 1, system, 0, 0);
  }
  // A system that is not found gives type -1 and zero vectors. The error above is raised only if
  // the caller passes a keyword to report it under.
  if (s < 1 || s > count()) {
    type = -1;
    for (auto* v : {&origin, &x_axis, &y_axis, &z_axis, &velocity})
      std::fill(v->begin(), v->end(), 0.0);
    return;
  }
  type = idat(s, 2);
  for (int i = 0; i < 3; ++i) {
    origin[i] = rdat(s, 1 + i);
    x_axis[i] = rdat(s, 4 + i);
    y_axis[i] = rdat(s, 7 + i);
    z_axis[i] = rdat(s, 10 + i);
    velocity[i] = rdat(s, 15 + i);
  }
}

// Index 0 is the global system and copies the point. With a nonzero direction the point goes from
// global to local, otherwise back. For origin (1,0,0), x-axis (0,1,0) and y-axis (-1,0,0), the
// global point (1,2,0) is (2,0,0) locally. The two ways are inverse only for a full orthonormal
// frame.
void csys_transform_coordinate_(std::span<const double, 3> p, std::span<double, 3> r, int32_t index,
                                int32_t direction) {
  if (index == 0) {
    std::copy(p.begin(), p.end(), r.begin());
    return;
  }
  const double* o = rptr(index, 1);
  const double* e = rptr(index, 4);
  // The result is collected here first, so p and r may be the same storage.
  double out[3];
  if (direction != 0) {
    const double d[3] = {p[0] - o[0], p[1] - o[1], p[2] - o[2]};
    for (int j = 0; j < 3; ++j) out[j] = dot_(d, e + 3 * j);
  } else {
    for (int i = 0; i < 3; ++i) out[i] = o[i] + p[0] * e[i] + p[1] * e[3 + i] + p[2] * e[6 + i];
  }
  std::copy_n(out, 3, r.begin());
}

void csys_output_curve_(int32_t id, std::span<const double, 3> velocity,
                        std::span<const double, 3> angular_velocity, int32_t position,
                        int32_t append) {
  static constexpr std::string_view kNames[6] = {"csys_curve_vx_",   "csys_curve_vy_",
                                                 "csys_curve_vz_",   "csys_curve_ohmx_",
                                                 "csys_curve_ohmy_", "csys_curve_ohmz_"};
  const std::string number(trim_blanks(fortran_format("(i10)", {id})));
  for (int k = 0; k < 6; ++k) {
    const std::string name = std::string(kNames[k]) + number + ".k";
    // A unit reports a failed write or close, which ends the run.
    if (!unit_open(kUnitCsysCurve, name, append == 0 ? UnitMode::kWrite : UnitMode::kAppend))
      continue;
    // The header belongs to a new file only. Curve IDs are 100 times the position plus 1-6, so the
    // fourth file of the second system gets 204.
    if (append == 0) {
      fwrite_unit(kUnitCsysCurve, "(a6)", {"*CURVE"});
      fwrite_unit(kUnitCsysCurve, "(i8)", {100 * position + k + 1});
    }
    const double value = k < 3 ? velocity[k] : angular_velocity[k - 3];
    fwrite_unit(kUnitCsysCurve, "(e12.4,a1,e12.4)", {rg(kCurrentTime), ",", value});
    unit_close(kUnitCsysCurve);
  }
}
