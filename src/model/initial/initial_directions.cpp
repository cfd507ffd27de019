// Material frames of the integration points: nodal values interpolated over
// the corner nodes ("INITIAL_STATE_TEXTURE") and the frames of the material
// direction commands (wrap, vector, path), with the smoothing that gives
// elements without a frame of their own the frame of their neighbours.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "model/build/build_internal.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "initial_states.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "mesh_setup.h"
#include "messages.h"
#include "model_sets.h"
#include "model_tables.h"
#include "numerics.h"
#include "paths.h"
#include "shape_functions.h"
#include "model/tables/tables_internal.h"
#include "units.h"

namespace {

// Side file of the frames echoed by the direction commands ("(i8,6f10.5)").
constexpr int kUnitMaterialDirections = 301;
constexpr std::string_view kMaterialDirectionFile = "material_direction.out";

using Vec3 = std::array<double, 3>;
using Frame = std::array<double, 9>;

constexpr int kTitleLength = 160;
// Degrees per radian: an angle of 90 on the card becomes 1.5708.
constexpr double kDegree = 57.2957795130823;
// Each sweep carries frames one layer of elements further, so gaps deeper than 20 layers keep
// elements without a frame.
constexpr int kSmoothingSweeps = 20;
// Faces whose cosines with the axis differ by less than this count as equal, and the larger area
// decides.
constexpr double kFaceBand = 0.001;
// Caller code of the set routine: 5000 + direction type.
constexpr int32_t kDirectionCaller = 5000;

int32_t class_elements(int32_t cls) {
  return ig(kSolidCountFirst + cls - 1);
}

double dot(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// Unit vector; a zero vector stays zero.
Vec3 unit(Vec3 a) {
  const double l = std::sqrt(dot(a, a));
  if (l > 0.0)
    for (double& v : a) v /= l;
  return a;
}
// Axis k of a frame, from 0 to 2; axis 1 is words 3-5.
Vec3 part_of(const Frame& f, int k) {
  return {f[3 * k], f[3 * k + 1], f[3 * k + 2]};
}
Frame frame_of(const Vec3& e1, const Vec3& e2, const Vec3& e3) {
  return {e1[0], e1[1], e1[2], e2[0], e2[1], e2[2], e3[0], e3[1], e3[2]};
}
// A frame of zeros means that none was found.
bool is_zero(const Frame& f) {
  return std::all_of(f.begin(), f.end(), [](double v) { return v == 0.0; });
}

// Parametric point of integration point p as the interpolation reads it:
// priq and pric number their corners against pril (node 1 at L1 = 1), so
// their L1 and L3 change places.
std::array<double, 4> interpolation_point(int32_t cls, int32_t p) {
  std::array<double, 4> pt{};
  solid_integration_point_(cls, p, pt.data());
  // A point (0.7, 0.2, 0.1, z) is returned as (0.1, 0.2, 0.7, z).
  if (cls == kPriq || cls == kPric) std::swap(pt[0], pt[2]);
  return pt;
}

// Six values at point p of an element from the table of its corner nodes.
void interpolate_corners(int32_t cls, int32_t p, std::span<const int32_t> nodes,
                         std::span<const double> table, std::span<double, 6> out) {
  const std::array<double, 4> pt = interpolation_point(cls, p);
  if (is_tetrahedron(cls))
    init_weldsim_state_interpolate_tet_(pt, nodes, table, out);
  else if (is_hexahedron(cls))
    init_weldsim_state_interpolate_hex_(pt, nodes, table, out);
  else
    init_weldsim_state_interpolate_penta_(pt, nodes, table, out);
}

// The table has six values per node and nodes count from 1, so node 3 starts at entry 12. The
// number of weights sets how many nodes are read, and each of them must be at least 1.
void accumulate(std::span<const double> weights, std::span<const int32_t> nodes,
                std::span<const double> table, std::span<double, 6> out) {
  std::fill(out.begin(), out.end(), 0.0);
  for (size_t k = 0; k < weights.size(); ++k) {
    const size_t base = 6 * static_cast<size_t>(nodes[k] - 1);
    for (size_t j = 0; j < 6; ++j) out[j] += weights[k] * table[base + j];
  }
}

// ---- Material direction commands ------------------------------------------------------

constexpr int32_t kWrap = 1;
constexpr int32_t kVector = 2;
constexpr int32_t kPath = 3;

// One command, filled in two steps: read_direction_command takes the raw fields, then
// echo_and_set_up derives x, y, p0, angle and path_index according to kind. The type and entity
// choose the elements.
struct DirectionCommand {
  int32_t id = 0, type = 0, entity = 0, path = 0, kind = 0;
  std::array<double, 8> r{};
  std::array<int32_t, 8> function{};
  std::array<int32_t, 3> curve{};  // x components given as functions
  std::string title;
  // A zero y tells direct_element to take the third axis from an element face instead of from x
  // and y.
  Vec3 x{}, y{}, p0{};
  double angle = 0.0, echo = 0.0;
  int32_t path_index = 0;
};

DirectionCommand read_direction_command(int32_t k) {
  constexpr int32_t kw = kKeywordMaterialDirectionFamily;
  DirectionCommand c;
  c.id = tables::int_word(kw, k, 1);
  c.type = tables::int_word(kw, k, 2);
  c.entity = tables::int_word(kw, k, 3);
  c.path = tables::int_word(kw, k, 4);
  c.kind = tables::int_word(kw, k, 8);
  for (int j = 0; j < 8; ++j) {
    c.r[static_cast<size_t>(j)] = tables::real_word(kw, k, j + 1);
    // Word of the pool, counted from 1 over all commands, at which function j of this command
    // would stand.
    const int64_t w = keyword_record_length(kPoolR, kw) * (k - 1) + j + 1;
    c.function[static_cast<size_t>(j)] = tables::rounded(command_function(kw, w));
  }
  std::array<char, kTitleLength> title{};
  int32_t has_title = 0;
  // The character record is wider than the title, so the stride per command is the full record and
  // only its first 160 characters are used.
  const int64_t width = kTitleLength + keyword_record_length(kPoolC, kw);
  std::string_view source;
  if (db_filled_length(kPoolC, db_sub(slot::ip_ckey, kw)) >= width * k)
    source = tables::title_text(kw, k, width).substr(0, kTitleLength);
  set_title_(source, title, has_title, kTitleLength);
  c.title.assign(trimmed_fixed_text(title));
  return c;
}

void iline(std::string_view label, int32_t value) {
  write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
}
void cline(std::string_view label, std::string_view text) {
  write_cinfo_(info_label(label), text, kInfoLabelWidth, static_cast<int32_t>(text.size()));
}

void echo_and_set_up(DirectionCommand& c, int32_t k) {
  constexpr int32_t kw = kKeywordMaterialDirectionFamily;
  iline("  COMMAND ID", c.id);
  cline("  TITLE", c.title);
  static constexpr std::string_view kKinds[4] = {"", "wrap", "vector", "path"};
  cline("  Direction type", c.kind >= 1 && c.kind <= 3 ? kKinds[c.kind] : "");
  std::array<char, kEntityTypeNameWidth> name{};
  name.fill(' ');
  get_entity_type_(c.type, name);
  cline("  Entity type", trimmed_fixed_text(name));
  iline("  Entity ID", c.entity);
  if (c.kind == kVector) {
    for (int j = 0; j < 6; ++j) {
      const std::string label = std::string(j < 3 ? "  x" : "  y") + char('1' + j % 3);
      const int32_t f = c.function[static_cast<size_t>(j)];
      if (f != 0) {
        iline(label + " (function ID)", f);
        const int32_t index = curve_u2i_(f, 0);
        if (index == 0) error1_(kw, k, 3, j + 1, kMsgInvalidFunctionId, 1, f, 0, 0);
        // Components 1-3 are evaluated per element in direct_element, so their indices are kept.
        if (j < 3) c.curve[static_cast<size_t>(j)] = index;
      } else {
        write_rinfo_(info_label(label), c.r[static_cast<size_t>(j)], kInfoLabelWidth);
      }
    }
    write_blank_();
    c.x = {c.r[0], c.r[1], c.r[2]};
    // y is made a unit vector while x stays as given, since functions may still replace single
    // components of x. direct_element normalises the axes in the end.
    c.y = unit({c.r[3], c.r[4], c.r[5]});
    c.echo = c.r[7];
  } else if (c.kind == kPath) {
    iline("  Path ID", c.path);
    write_blank_();
    c.path_index = path_u2i_(c.path);
    if (c.path_index == 0) error1_(kw, k, 2, 4, kMsgInvalidPathId, 1, c.path, 0, 0);
  } else {
    write_blank_();
    // y stays zero for a wrap, so the third axis will come from a face.
    c.p0 = {c.r[0], c.r[1], c.r[2]};
    c.x = unit({c.r[3], c.r[4], c.r[5]});
    c.angle = c.r[6] / kDegree;
    c.echo = c.r[7];
  }
}

// Direction of the path at c: the tangent of the nearest branch, blended by
// distance with the nearest branch on the other side of c when there is one.
Vec3 path_direction(int32_t path, const Vec3& c) {
  std::vector<PathNearest> pieces;
  nearest_point_along_path_(c.data(), path, pieces);
  // No branch gives a zero direction, from which direct_element cannot form a frame.
  if (pieces.empty()) return {};
  const auto tangent = [&](size_t b) {
    return Vec3{pieces[b].direction[0], pieces[b].direction[1], pieces[b].direction[2]};
  };
  if (pieces.size() == 1) return tangent(0);
  size_t nearest = 0;
  double best = 1e20;
  for (size_t b = 0; b < pieces.size(); ++b)
    if (pieces[b].distance < best) best = pieces[b].distance, nearest = b;
  const Vec3 ql{pieces[nearest].point[0] - c[0], pieces[nearest].point[1] - c[1],
                pieces[nearest].point[2] - c[2]};
  size_t other = pieces.size();
  double limit = 1e20;
  for (size_t b = 0; b < pieces.size(); ++b) {
    if (b == nearest || !(pieces[b].distance < limit)) continue;
    const Vec3 qb{pieces[b].point[0] - c[0], pieces[b].point[1] - c[1], pieces[b].point[2] - c[2]};
    // A negative product means that the two nearest points lie on opposite sides of c. Among such
    // branches the closest one is kept.
    if (dot(ql, qb) < 0.0) other = b, limit = pieces[b].distance;
  }
  Vec3 tl = tangent(nearest);
  if (other == pieces.size()) return tl;
  Vec3 tm = tangent(other);
  // Branches may run in opposite senses; without the flip their tangents could cancel in the
  // blend.
  if (dot(tl, tm) < 0.0)
    for (double& v : tm) v = -v;
  const double dl = pieces[nearest].distance, dm = pieces[other].distance;
  // The nearer branch weighs more: distances 1 and 3 give w = 0.25 for the farther one. If both
  // are zero, each counts half.
  const double w = dl + dm > 0.0 ? dl / (dl + dm) : 0.5;
  return unit(
      {(1 - w) * tl[0] + w * tm[0], (1 - w) * tl[1] + w * tm[1], (1 - w) * tl[2] + w * tm[2]});
}

// Rotation of the frame (e1, e2) about e3 by theta.
Frame rotated(const Vec3& e1, const Vec3& e2, const Vec3& e3, double theta) {
  // Expects e1 and e2 as perpendicular unit vectors. A quarter turn gives r1 = e2 and r2 = -e1.
  const double c = std::cos(theta), s = std::sin(theta);
  const Vec3 r1{e1[0] * c + e2[0] * s, e1[1] * c + e2[1] * s, e1[2] * c + e2[2] * s};
  const Vec3 r2{e2[0] * c - e1[0] * s, e2[1] * c - e1[1] * s, e2[2] * c - e1[2] * s};
  return frame_of(r1, r2, e3);
}

void write_frame(int32_t e, int32_t cls, const Frame& f) {
  for (int32_t p = 1; p <= kClassPoints[cls]; ++p) init_state_texture_2_(e, cls, p, f);
}

struct Work {
  std::vector<int32_t> status;  // by element user ID: 0, 1 frame found, 2 waiting
  // Both are indexed by user ID, like status. previous is the state at the start of a sweep.
  std::vector<Frame> frames, previous;
  // Element and class of the neighbours, alternating; the buffer grows on demand and is reused.
  std::vector<int32_t> pairs;
  int32_t zero_frames = 0;  // elements left without a frame
};

// The file is opened with the first line written, so a run without echoes opens none.
// init_mat_direction_ closes it.
void echo_frame_line(int32_t uid, const Frame& f) {
  if (!unit_is_open(kUnitMaterialDirections))
    unit_open(kUnitMaterialDirections, output_folder_prefix() + std::string(kMaterialDirectionFile),
              UnitMode::kWrite);
  fwrite_unit(kUnitMaterialDirections, "(i8,6f10.5)", {uid, f[0], f[1], f[2], f[3], f[4], f[5]});
}

void direct_element(const DirectionCommand& c, int32_t e, int32_t cls, Work& w) {
  const int32_t uid = element_i2u_(e, cls);
  // status reaches up to the largest element ID, and slot 0 is unused.
  if (uid < 1 || uid >= static_cast<int32_t>(w.status.size())) return;
  // Set in advance; the two exits below change it to 2 or 0.
  w.status[static_cast<size_t>(uid)] = 1;
  Vec3 centre{};
  element_center_(e, cls, centre);
  Vec3 x = c.x;
  if (c.kind == kVector && (c.curve[0] != 0 || c.curve[1] != 0 || c.curve[2] != 0)) {
    // The evaluation position must be set before the functions are loaded, since they are taken at
    // the element centre.
    set_evaluation_position_(centre.data(), centre.data());
    for (size_t i = 0; i < 3; ++i)
      if (c.curve[i] != 0) load_curve_(c.curve[i], 0.0, x[i]);
  } else if (c.kind == kPath) {
    x = path_direction(c.path_index, centre);
  }
  Vec3 z{};
  int32_t face = 0;
  if (dot(c.y, c.y) > 0.0) {
    z = unit(cross(x, c.y));
  } else {
    face = material_direction_face_(e, cls, x, z);
    if (face == 0) {
      // No usable face was found, so the element waits for smooth() to derive a frame from its
      // neighbours.
      w.status[static_cast<size_t>(uid)] = 2;
      return;
    }
  }
  // The third axis is fixed and x is projected into the plane normal to it: x = (1,0,1) and z =
  // (0,0,1) give e2 = (0,1,0) and e1 = (1,0,0).
  Vec3 e2 = cross(z, x);
  Vec3 e1 = unit(cross(e2, z));
  e2 = unit(e2);
  z = unit(z);
  if (dot(z, z) == 0.0 || dot(e1, e1) == 0.0) {
    // Parallel x and y (or a zero x): no frame. The element keeps its
    // slots, is counted, and lends nothing to the smoothing.
    w.status[static_cast<size_t>(uid)] = 0;
    ++w.zero_frames;
    return;
  }
  Frame f = rotated(e1, e2, z, c.angle);
  // This frame is the one lent to waiting neighbours, also when the points below get frames of
  // their own.
  w.frames[static_cast<size_t>(uid)] = f;
  if (c.kind == kWrap && (cls == kHexq || cls == kHexc)) {
    // Each point its own frame on the curved element surface.
    Vec3 first = e1;
    for (int32_t p = 1; p <= kClassPoints[cls]; ++p) {
      std::array<double, 4> xi{};
      solid_integration_point_(cls, p, xi.data());
      Vec3 n{};
      init_state_normal_(e, cls, face, xi, n);
      // first is the x direction of the previous point, projected onto the surface here, so the
      // direction carries over from point to point.
      Vec3 p2 = unit(cross(n, first));
      Vec3 p1 = unit(cross(p2, n));
      n = unit(n);
      const Vec3 d{centre[0] - c.p0[0], centre[1] - c.p0[1], centre[2] - c.p0[2]};
      // The normal is turned to point away from the point p0 of the command.
      if (dot(d, n) < 0.0)
        for (double& v : n) v = -v;
      f = rotated(p1, p2, n, c.angle);
      init_state_texture_2_(e, cls, p, f);
      first = p1;
    }
  } else {
    write_frame(e, cls, f);
  }
  if (c.echo == 1.0) echo_frame_line(uid, f);
}

// Frames of the waiting elements from their neighbours' frames, 20 sweeps;
// then written to their points. An element that ends without any neighbour
// frame keeps its history and is counted.
void smooth(Work& w) {
  bool waiting = false;
  for (int32_t s : w.status) waiting = waiting || s == 2;
  if (!waiting) return;
  if (w.pairs.empty()) w.pairs.resize(2 * 64);
  for (int sweep = 0; sweep < kSmoothingSweeps; ++sweep) {
    // Each sweep reads the frames of the sweep before, so the result does not depend on the order
    // of the elements.
    w.previous = w.frames;
    for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
      for (int32_t e = 1; e <= class_elements(cls); ++e) {
        const int32_t uid = element_i2u_(e, cls);
        if (uid < 1 || uid >= static_cast<int32_t>(w.status.size()) ||
            w.status[static_cast<size_t>(uid)] != 2)
          continue;
        // A nonzero return asks for a larger buffer; it is doubled until the list fits.
        int32_t n = 0;
        while (element_neighbor_list_(e, cls, w.pairs, n) != 0) w.pairs.resize(2 * w.pairs.size());
        std::vector<const Frame*> near;
        for (int32_t j = 0; j < n; ++j) {
          const int32_t ne = w.pairs[2 * static_cast<size_t>(j)];
          const int32_t nc = w.pairs[2 * static_cast<size_t>(j) + 1];
          if (ne == e && nc == cls) continue;
          const int32_t nu = element_i2u_(ne, nc);
          if (nu < 1 || nu >= static_cast<int32_t>(w.status.size())) continue;
          const int32_t st = w.status[static_cast<size_t>(nu)];
          // Waiting neighbours take part too. Those still without a frame contribute zeros, which
          // change nothing in the average. The pointers stay valid because previous is not changed
          // during a sweep.
          if (st == 1 || st == 2) near.push_back(&w.previous[static_cast<size_t>(nu)]);
        }
        w.frames[static_cast<size_t>(uid)] = smoothed_frame_(near);
      }
    }
  }
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    for (int32_t e = 1; e <= class_elements(cls); ++e) {
      const int32_t uid = element_i2u_(e, cls);
      if (uid < 1 || uid >= static_cast<int32_t>(w.status.size()) ||
          w.status[static_cast<size_t>(uid)] != 2)
        continue;
      const Frame& f = w.frames[static_cast<size_t>(uid)];
      // Writing zeros would overwrite the history of the element, so it is only counted.
      if (is_zero(f)) {
        ++w.zero_frames;
        continue;
      }
      write_frame(e, cls, f);
    }
  }
}

}  // namespace

// ---- Interpolation over the corner nodes ----------------------------------------------

void init_weldsim_state_interpolate_tet_(std::span<const double, 4> pt,
                                         std::span<const int32_t> nodes,
                                         std::span<const double> table, std::span<double, 6> out) {
  // The four coordinates of a tetrahedron are themselves the weights; all are 0.25 at the
  // centroid.
  const double w[4] = {pt[0], pt[1], pt[2], pt[3]};
  accumulate(w, nodes, table, out);
}

void init_weldsim_state_interpolate_hex_(std::span<const double, 4> pt,
                                         std::span<const int32_t> nodes,
                                         std::span<const double> table, std::span<double, 6> out) {
  // Signs of the corner coordinates, in the node order of the element. A row in another place
  // would give a weight to the wrong node. At the centre each weight is 1/8.
  static constexpr int kSign[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                      {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  double w[8];
  for (int k = 0; k < 8; ++k)
    w[k] = (1 + kSign[k][0] * pt[0]) * (1 + kSign[k][1] * pt[1]) * (1 + kSign[k][2] * pt[2]) / 8.0;
  accumulate(w, nodes, table, out);
}

void init_weldsim_state_interpolate_penta_(std::span<const double, 4> pt,
                                           std::span<const int32_t> nodes,
                                           std::span<const double> table,
                                           std::span<double, 6> out) {
  const double lo = (1 - pt[3]) / 2, hi = (1 + pt[3]) / 2;
  // The order follows the element's nodes: 1, 2 and 5 on the lower side, 3, 4 and 6 on the upper.
  // The point (0.2, 0.3, 0.5, 0) gives 0.25, 0.15, 0.15, 0.25, 0.1, 0.1, which add up to 1.
  const double w[6] = {pt[2] * lo, pt[1] * lo, pt[1] * hi, pt[2] * hi, pt[0] * lo, pt[0] * hi};
  accumulate(w, nodes, table, out);
}

// Makes the file-local interpolation available to other sources.
void interpolate_corner_values_(int32_t cls, int32_t p, std::span<const int32_t> nodes,
                                std::span<const double> table, std::span<double, 6> out) {
  interpolate_corners(cls, p, nodes, table, out);
}

// ---- Texture -----------------------------------------------------------------------------

void init_state_texture_2_(int32_t e, int32_t cls, int32_t p, std::span<const double, 9> frame) {
  const int32_t type = element_mat_type_(e, cls);
  // An element without a valid material type, or whose material has no place for a texture, is
  // passed over silently. Otherwise the frame fills nine consecutive history variables.
  if (type < 1 || type > kMaterialTypeSlots) return;
  const int32_t first = location_of_texture_[type - 1];
  if (first == 0) return;
  for (int32_t j = 0; j < 9; ++j)
    store_history_variable_(e, cls, p, first + j, frame[static_cast<size_t>(j)]);
}

void init_state_texture_() {
  constexpr int32_t kw = kKeywordInitialStateTexture;
  const int32_t cards = keyword_command_count(kw);
  write_iinfo_("[ INITIAL MATERIAL DIRECTION ]", 0, 30, 0);
  write_blank_();
  cline("  Direction type", "node values");
  iline("  Number of nodes", cards);
  write_blank_();
  const int64_t nodes = ig(kNodeCount);
  // Indexed by node from 1, hence the extra entry. It tells nodes with given values from those
  // whose zeros are mere initial values.
  std::vector<int32_t> flag(static_cast<size_t>(nodes) + 1, 0);
  std::vector<double> values(6 * static_cast<size_t>(nodes) + 6, 0.0);
  for (int32_t i = 1; i <= cards; ++i) {
    const int32_t node = node_u2i_(tables::int_word(kw, i, 1), 0);
    if (node == 0) {
      // Only a warning: the node stays unflagged, so elements that use it as a corner get no frame
      // from here. If a node is given twice, the later card counts.
      warning0_(kw, i, 1, 1, kMsgInvalidNodeId);
      continue;
    }
    flag[static_cast<size_t>(node)] = 1;
    for (int j = 0; j < 6; ++j)
      values[6 * static_cast<size_t>(node - 1) + j] = tables::real_word(kw, i, j + 1);
  }
  std::array<int32_t, kMaxElementNodes> list{};
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    const size_t corners = static_cast<size_t>(kClassCorners[cls]);
    for (int32_t e = 1; e <= class_elements(cls); ++e) {
      list.fill(0);
      element_nodes_(e, cls, list);
      // Interpolation needs a value at each corner; one missing corner leaves the whole element
      // unchanged.
      bool all = true;
      for (size_t k = 0; k < corners && all; ++k)
        all = list[k] > 0 && flag[static_cast<size_t>(list[k])] == 1;
      if (!all) continue;
      const std::span<const int32_t> corner(list.data(), corners);
      for (int32_t p = 1; p <= kClassPoints[cls]; ++p) {
        std::array<double, 6> ab{};
        interpolate_corners(cls, p, corner, values, ab);
        const Vec3 a{ab[0], ab[1], ab[2]}, b{ab[3], ab[4], ab[5]};
        // The cards give two axes; the third is their cross product.
        init_state_texture_2_(e, cls, p, frame_of(a, b, cross(a, b)));
      }
    }
  }
}

// ---- Material directions -------------------------------------------------------------

double init_state_normal_(int32_t e, int32_t cls, int32_t face, std::span<const double, 4> xi,
                          std::span<double, 3> direction) {
  std::fill(direction.begin(), direction.end(), 0.0);
  // Other classes and face numbers outside 1-6 give a zero direction and a length of 0.
  if ((cls != kHexl && cls != kHexq && cls != kHexc) || face < 1 || face > 6) return 0.0;
  constexpr double kStep = static_cast<double>(0.01f);
  std::array<double, 4> moved{xi[0], xi[1], xi[2], xi[3]};
  // Faces 1-2, 3-4 and 5-6 belong to the axes 0, 1 and 2. Odd faces step forward and even ones
  // back, so face 4 moves the second coordinate by -0.01.
  const int axis = (face - 1) / 2;
  moved[static_cast<size_t>(axis)] += face % 2 == 1 ? kStep : -kStep;
  std::array<double, 3> a{}, b{};
  xi_coord_(e, cls, xi, a);
  xi_coord_(e, cls, moved, b);
  // The direction is the difference of the two positions in space, made a unit vector; its length
  // before that is returned.
  Vec3 d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double l = std::sqrt(dot(d, d));
  d = unit(d);
  std::copy(d.begin(), d.end(), direction.begin());
  return l;
}

int32_t material_direction_face_(int32_t e, int32_t cls, std::span<const double, 3> axis,
                                 std::span<double, 3> normal) {
  std::array<int32_t, 6> faces{};
  int32_t count = 0;
  element_face_list_(e, cls, faces, count);
  double best = 1.0, area = 0.0;
  int32_t chosen = 0;
  for (int32_t k = 1; k <= count; ++k) {
    const int32_t g = faces[static_cast<size_t>(k - 1)];
    if (g < 1 || db_at(slot::ip_face_thickness, g) == 0.0f) continue;
    // Entries first to next - 1 list the elements at the face as pairs of element and class.
    const int32_t first = db_at(slot::ip_face_2, g), next = db_at(slot::ip_face_2, g + 1);
    const auto owner_part = [](int32_t entry) {
      return element_pid_(db_at(slot::ip_face_3, 2LL * entry - 1),
                          db_at(slot::ip_face_3, 2LL * entry));
    };
    const int32_t p1 = owner_part(first);
    // A face with a single element is free, and its other side counts as part 0.
    const int32_t p2 = next - first > 1 ? owner_part(next - 1) : 0;
    // The same part on both sides makes it an inner face. What remains is the surface of the part,
    // where the material direction can be read.
    if (p1 == p2) continue;
    std::array<double, 3> n{};
    element_face_normal_(e, cls, k, n);
    const double d = std::abs(axis[0] * n[0] + axis[1] * n[1] + axis[2] * n[2]);
    const double face_area = db_at(slot::ip_face_area, g);
    // Looks for the face whose normal is closest to perpendicular to the axis. With a best value
    // of 0.2, a face at 0.198 wins outright, while one at 0.2005 wins only by a larger area. If
    // none qualifies, 0 is returned and normal is left as it was.
    if (d < best - kFaceBand || (d < best + kFaceBand && face_area > area)) {
      best = d;
      area = face_area;
      const Vec3 u = unit({n[0], n[1], n[2]});
      std::copy(u.begin(), u.end(), normal.begin());
      chosen = k;
    }
  }
  return chosen;
}

std::array<double, 9> smoothed_frame_(std::span<const std::array<double, 9>* const> near) {
  if (near.empty()) return {};
  Vec3 s1{}, s2{}, s3{};
  // Sum of (b.b) I - b b over the second axes, diagonal first, then xy, yz and xz. It does not
  // depend on the sign of b, so opposite axes support each other. The start value shifts all
  // eigenvalues alike and leaves the eigenvectors unchanged.
  double t[6] = {0.001, 0.001, 0.001, 0.0, 0.0, 0.0};
  for (const Frame* f : near) {
    const Vec3 a = part_of(*f, 0), b = part_of(*f, 1), c = part_of(*f, 2);
    for (size_t i = 0; i < 3; ++i) s1[i] += a[i], s2[i] += b[i], s3[i] += c[i];
    const double bb = dot(b, b);
    t[0] += bb - b[0] * b[0];
    t[1] += bb - b[1] * b[1];
    t[2] += bb - b[2] * b[2];
    t[3] -= b[0] * b[1];
    t[4] -= b[1] * b[2];
    t[5] -= b[0] * b[2];
  }
  s1 = unit(s1);
  s3 = unit(s3);
  double values[3], vectors[9];
  eigval_3x3_symm_(t, values);
  eigvec_3x3_symm_(t, values, vectors);
  // The eigenvector of the smallest eigenvalue is the line the second axes share. For b = (0,1,0)
  // and (0,-1,0) the diagonal is 2.001, 0.001, 2.001, so the y-axis is chosen, where a plain sum
  // would be zero.
  int smallest = 0;
  for (int k = 1; k < 3; ++k)
    if (values[k] < values[smallest]) smallest = k;
  const Vec3 r2{vectors[3 * smallest], vectors[3 * smallest + 1], vectors[3 * smallest + 2]};
  Vec3 f1{}, f2{};
  for (const Frame* f : near) {
    Vec3 a = part_of(*f, 0), b = part_of(*f, 1);
    // Each axis is turned to the side of its reference before it is summed, so that equal lines of
    // opposite sense do not cancel.
    const double sa = dot(a, s1) < 0.0 ? -1.0 : 1.0, sb = dot(b, r2) < 0.0 ? -1.0 : 1.0;
    for (size_t i = 0; i < 3; ++i) f1[i] += sa * a[i], f2[i] += sb * b[i];
  }
  const Vec3 e1 = unit(f1);
  const Vec3 e2 = unit(f2);
  const Vec3 e3 = cross(e1, e2);
  // The second axis is rebuilt from the third, because the two averages need not be perpendicular;
  // e1 keeps its direction.
  return frame_of(e1, cross(e3, e1), e3);
}

void init_mat_direction_() {
  constexpr int32_t kw = kKeywordMaterialDirectionFamily;
  const int32_t commands = keyword_command_count(kw);
  // If texture commands exist, init_state_texture_ writes this heading.
  if (keyword_command_count(kKeywordInitialStateTexture) == 0) {
    write_iinfo_("[ INITIAL MATERIAL DIRECTION ]", 0, 30, 0);
    write_blank_();
  }
  // One slot per user ID up to the largest, plus the unused slot 0; a negative largest ID counts
  // as 0.
  const size_t ids = static_cast<size_t>(std::max(ig(kLargestElementId), 0)) + 1;
  Work w;
  std::vector<int32_t> selected;
  for (int32_t k = 1; k <= commands; ++k) {
    DirectionCommand c = read_direction_command(k);
    echo_and_set_up(c, k);
    // Cleared for each command, so smoothing uses no frames from an earlier command. Where two
    // commands reach the same element, the later one overwrites its history.
    w.status.assign(ids, 0);
    w.frames.assign(ids, Frame{});
    w.zero_frames = 0;
    for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
      const int32_t n = class_elements(cls);
      if (n == 0) continue;
      selected.assign(static_cast<size_t>(n) + 1, 0);
      mark_elements_in_set_(c.type, c.entity, cls, selected, kDirectionCaller + c.kind);
      // The marks count from 0 while elements count from 1.
      for (int32_t e = 1; e <= n; ++e)
        if (selected[static_cast<size_t>(e - 1)] != 0) direct_element(c, e, cls, w);
    }
    // Runs after all classes are done, since a waiting element may border on one of another class.
    smooth(w);
    if (w.zero_frames > 0) iline("  Elements left without a frame", w.zero_frames);
  }
  if (unit_is_open(kUnitMaterialDirections)) unit_close(kUnitMaterialDirections);
}
