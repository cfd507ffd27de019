// "TRANSFORM_MESH_CARTESIAN" and "TRANSFORM_MESH_CYLINDRICAL": the nodes of
// an entity move by displacements given as functions of their position in a
// local system, in the order of the transformation IDs. The node table holds
// the moved coordinates before the initial coordinates are taken.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "coordinate_systems.h"
#include "curves.h"
#include "database.h"
#include "expressions.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh/edits/mesh_edits.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_placeholders.h"
#include "model_sets.h"
#include "numerics.h"

namespace {

using namespace mesh_edits;
using V3 = std::array<double, 3>;

// Radius, angle and the second group of coordinates of the current point.
constexpr int kVarRadius = 174;
constexpr int kVarTheta = 175;
constexpr int kVarLocalX = 176;

// Upper end of the accepted ID range, 1 to 9999999. The driver never picks a command whose ID lies
// outside it, so such a command moves no node.
constexpr int32_t kMaxTransformId = 9999999;

double dot(const V3& a, const V3& b) {
  return dot_(a.data(), b.data());
}
V3 cross(const V3& a, const V3& b) {
  V3 c;
  cross_(a.data(), b.data(), c.data());
  return c;
}
V3 normalized(V3 v) {
  double length = 0.0;
  normalize_(v.data(), length);
  return v;
}

// One command as read from the keyword pool: kw tells the two variants apart and k is its 1-based
// number within that keyword. The error calls locate a bad field through kw, k and line().
struct Transform {
  int32_t kw = 0, k = 0;
  std::array<int32_t, 8> w{};  // ID, entity type, entity ID, system, fid1..fid4
  CommandTitle title;
  int32_t line() const { return 1 + title.has_title; }
  bool cylindrical() const { return kw == kKeywordTransformMeshCylindrical; }
};

Transform read_transform(int32_t kw, int32_t k) {
  Transform t;
  t.kw = kw;
  t.k = k;
  // Records have a fixed length per keyword and k counts from 1, so command 1 starts at offset 0
  // and its eight words are entries 1 to 8.
  const int64_t at = keyword_record_length(kPoolI, kw) * (k - 1);
  for (int j = 0; j < 8; ++j) t.w[static_cast<size_t>(j)] = db_at(db_sub(slot::ip_ikey, kw), at + j + 1);
  t.title = command_title(kw, k);
  return t;
}

struct System {
  V3 o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
};
// ID 0 means the global axes, which the Cartesian variant accepts. The cylindrical variant needs
// an axis and therefore reports an error for 0, as both variants do for an unknown ID.
System system_of(const Transform& t) {
  System s;
  const int32_t id = t.w[3];
  const int32_t i = id == 0 ? 0 : csys_u2i_(id, 0);
  if (i == 0) {
    if (id != 0 || t.cylindrical()) error0_(t.kw, t.k, t.line(), 4, kMsgInvalidCoordinateSystemId, 1);
    return s;
  }
  // Each system's reals start with the origin (words 1-3), followed by the X, Y and Z axes (4-6,
  // 7-9, 10-12).
  const int64_t at = int64_t{kCsysRealWords} * (i - 1);
  for (int a = 0; a < 3; ++a) {
    s.o[static_cast<size_t>(a)] = db_at(slot::ip_csys_rdat, at + 1 + a);
    s.x[static_cast<size_t>(a)] = db_at(slot::ip_csys_rdat, at + 4 + a);
    s.y[static_cast<size_t>(a)] = db_at(slot::ip_csys_rdat, at + 7 + a);
    s.z[static_cast<size_t>(a)] = db_at(slot::ip_csys_rdat, at + 10 + a);
  }
  return s;
}

void echo(const Transform& t) {
  echo_int("  TRANSFORMATION ID", t.w[0]);
  echo_text("  TITLE", t.title.text);
  echo_text("  Type", t.cylindrical() ? "cylindrical" : "cartesian");
  echo_text("  Entity type", entity_type_name(t.w[1]));
  echo_int("  Entity ID", t.w[2]);
  echo_int("  Coordinate system ID", t.w[3]);
  const int functions = t.cylindrical() ? 4 : 3;
  for (int f = 1; f <= functions; ++f) echo_int("  fid" + std::to_string(f), t.w[static_cast<size_t>(3 + f)]);
}

// Internal indices of the command's functions (0: not given).
std::array<int32_t, 4> functions_of(const Transform& t) {
  std::array<int32_t, 4> f{};
  const int count = t.cylindrical() ? 4 : 3;
  for (int j = 0; j < count; ++j) {
    const int32_t id = t.w[static_cast<size_t>(4 + j)];
    if (id == 0) continue;
    f[static_cast<size_t>(j)] = curve_u2i_(id, 0);
    // Fields 1 to 4 are the ID, entity type, entity ID and system, so function j (from 0) is
    // reported as field 5 + j.
    if (f[static_cast<size_t>(j)] == 0)
      error0_(t.kw, t.k, t.line(), 5 + j, kMsgInvalidCurveFunctionId, 1);
  }
  return f;
}

// Entry i of the mask belongs to node i + 1; nonzero means the node is moved. An id of -1 after
// the marking call is reported as an invalid entity.
std::vector<int32_t> selected_nodes(const Transform& t) {
  std::vector<int32_t> mask(static_cast<size_t>(std::max(ig(kNodeCount), 0)), 0);
  int32_t type = t.w[1], id = t.w[2];
  mark_nodes_in_entity_(mask, type, id, 0);
  if (id == -1) error0_(t.kw, t.k, t.line(), 3, kMsgInvalidEntityId, 1);
  return mask;
}

// A function that was not given contributes no displacement. The abscissa is a constant 0, so
// position reaches the function only through the expression variables, which must be set for the
// current node before this is called.
double value_of(int32_t f) {
  if (f == 0) return 0.0;
  double v = 0.0;
  load_curve_(f, 0.0, v);
  return v;
}

void publish(const V3& local) {
  for (int a = 0; a < 3; ++a) {
    expression_variable(kVarX + a) = local[static_cast<size_t>(a)];
    expression_variable(kVarLocalX + a) = local[static_cast<size_t>(a)];
  }
}

// Nodes count from 1 with three consecutive coordinates: node 2 occupies entries 4, 5 and 6.
V3 node_at(int64_t n) {
  return {db_at(slot::ip_node_coord, 3 * n - 2), db_at(slot::ip_node_coord, 3 * n - 1),
          db_at(slot::ip_node_coord, 3 * n)};
}
void set_node(int64_t n, const V3& x) {
  for (int a = 0; a < 3; ++a) db_at(slot::ip_node_coord, 3 * n - 2 + a) = x[static_cast<size_t>(a)];
}

int32_t transform_cartesian(const Transform& t) {
  const System s = system_of(t);
  echo(t);
  const std::array<int32_t, 4> f = functions_of(t);
  const std::vector<int32_t> mask = selected_nodes(t);
  int32_t count = 0;
  for (size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] == 0) continue;
    V3 x = node_at(static_cast<int64_t>(i) + 1);
    const V3 d = {x[0] - s.o[0], x[1] - s.o[1], x[2] - s.o[2]};
    const V3 local = {dot(d, s.x), dot(d, s.y), dot(d, s.z)};
    publish(local);
    expression_variable(kVarRadius) = std::hypot(local[0], local[1]);
    const double u1 = value_of(f[0]), u2 = value_of(f[1]), u3 = value_of(f[2]);
    // Only the displacement is turned back to global axes and added to the global position, so the
    // system's origin drops out here.
    for (int a = 0; a < 3; ++a)
      x[static_cast<size_t>(a)] += u1 * s.x[static_cast<size_t>(a)] + u2 * s.y[static_cast<size_t>(a)] +
                                   u3 * s.z[static_cast<size_t>(a)];
    set_node(static_cast<int64_t>(i) + 1, x);
    ++count;
  }
  return count;
}

// Sum of the unit normals of the exterior faces at each node (by index).
std::vector<V3> exterior_normal_sums() {
  const int64_t n = std::max(ig(kNodeCount), 0);
  std::vector<V3> sum(static_cast<size_t>(n), V3{0, 0, 0});
  const int64_t faces = ig(kFaceCount);
  for (int64_t f = 1; f <= faces; ++f) {
    // Consecutive entries of the offset table bound the elements attached to a face; exactly one
    // attached element makes the face exterior.
    if (db_at(slot::ip_face_2, f + 1) - db_at(slot::ip_face_2, f) != 1) continue;
    std::array<int32_t, 4> c{};
    for (int j = 0; j < 4; ++j) c[static_cast<size_t>(j)] = db_at(slot::ip_face_1, 6 * (f - 1) + j + 1);
    // A triangle repeats its third corner. The cross product of the diagonals then becomes (p3 -
    // p1) x (p3 - p2), which still points along the triangle's normal.
    if (c[3] == 0) c[3] = c[2];
    if (c[0] < 1 || c[1] < 1 || c[2] < 1) continue;
    const V3 p1 = node_at(c[0]), p2 = node_at(c[1]), p3 = node_at(c[2]), p4 = node_at(c[3]);
    const V3 normal = normalized(cross({p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]},
                                       {p4[0] - p2[0], p4[1] - p2[1], p4[2] - p2[2]}));
    for (int j = 0; j < 4; ++j) {
      const int32_t node = c[static_cast<size_t>(j)];
      // A repeated corner receives the normal once, so a triangle does not count double at its
      // third node.
      if (std::find(c.begin(), c.begin() + j, node) != c.begin() + j) continue;
      for (int a = 0; a < 3; ++a) sum[static_cast<size_t>(node - 1)][static_cast<size_t>(a)] += normal[static_cast<size_t>(a)];
    }
  }
  return sum;
}

int32_t transform_cylindrical(const Transform& t) {
  // Taken before this command moves any node, so every node is classified on the same surface.
  // Each command recomputes it because an earlier one may have changed the shape.
  const std::vector<V3> normal_sum = exterior_normal_sums();
  const System s = system_of(t);
  echo(t);
  const std::array<int32_t, 4> f = functions_of(t);
  const std::vector<int32_t> mask = selected_nodes(t);
  const bool same_radial = f[0] != 0 && f[0] == f[1];
  int32_t count = 0;
  for (size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] == 0) continue;
    V3 x = node_at(static_cast<int64_t>(i) + 1);
    V3 d = {x[0] - s.o[0], x[1] - s.o[1], x[2] - s.o[2]};
    const double h = dot(d, s.x), b = dot(d, s.y), c = dot(d, s.z);
    // Local X is the cylinder axis; removing the axial part of d leaves the outward radial
    // direction.
    const V3 u = normalized({d[0] - h * s.x[0], d[1] - h * s.x[1], d[2] - h * s.x[2]});
    const double rho = std::hypot(b, c);
    double theta = 0.0;
    if (rho > 0.0) {
      theta = std::acos(std::clamp(b / rho, -1.0, 1.0)) * 180.0 / std::numbers::pi;
      if (c <= 0.0) theta = -theta;
      // The negative Y side is -180 so that theta lies in [-180, 180).
      if (theta == 180.0) theta = -180.0;
    }
    // The sum is not normalized: four faces whose normals point radially outwards give about 4, a
    // node off the surface gives 0. Between -0.1 and 0.1 the node is neither inner nor outer and
    // moves radially only if both radial functions are the same.
    const double side = dot(u, normal_sum[i]);
    const bool outer = side > 0.1, inner = side < -0.1;
    publish({h, b, c});
    expression_variable(kVarRadius) = rho;
    expression_variable(kVarTheta) = theta;
    double q = 0.0;
    if (inner) q = value_of(f[0]);
    else if (outer) q = value_of(f[1]);
    else if (same_radial) q = value_of(f[0]);
    const double p = value_of(f[2]);
    for (int a = 0; a < 3; ++a) x[static_cast<size_t>(a)] += q * u[static_cast<size_t>(a)] + p * s.x[static_cast<size_t>(a)];
    if (f[3] != 0) {
      const double phi = value_of(f[3]) * std::numbers::pi / 180.0;
      // The rotation acts on the position after the radial and axial moves, so the offset is taken
      // again. The angle itself still comes from the variables of the unmoved node.
      d = {x[0] - s.o[0], x[1] - s.o[1], x[2] - s.o[2]};
      const double ha = dot(d, s.x);
      const V3 perp = {d[0] - ha * s.x[0], d[1] - ha * s.x[1], d[2] - ha * s.x[2]};
      const V3 turned = cross(s.x, perp);
      const double cp = std::cos(phi), sp = std::sin(phi);
      for (int a = 0; a < 3; ++a) {
        const size_t j = static_cast<size_t>(a);
        // Rotation about local X: the axial part stays and the perpendicular part turns. With phi
        // = 90 degrees, a point on local +Y goes to +Z in a right-handed system.
        x[j] = s.o[j] + ha * s.x[j] + perp[j] * cp + turned[j] * sp;
      }
    }
    set_node(static_cast<int64_t>(i) + 1, x);
    ++count;
  }
  return count;
}

}  // namespace

void init_transform_mesh_() {
  std::vector<Transform> all;
  // Cylindrical commands enter the list first, but execution follows the IDs, not this order.
  for (int32_t kw : {kKeywordTransformMeshCylindrical, kKeywordTransformMeshCartesian})
    for (int32_t k = 1; k <= keyword_command_count(kw); ++k) all.push_back(read_transform(kw, k));
  if (all.empty()) return;
  echo_heading("[ TRANSFORM MESH ]");
  for (size_t a = 0; a < all.size(); ++a)
    for (size_t b = a + 1; b < all.size(); ++b)
      if (all[a].w[0] == all[b].w[0]) {
        ig(kMessageCommandIndex) = all[b].k;
        error0_(all[b].kw, all[b].k, all[b].line(), 1, kMsgMultiplyDefinedTransformationId, 1);
      }
  std::vector<bool> done(all.size(), false);
  for (size_t step = 0; step < all.size(); ++step) {
    size_t pick = all.size();
    // Picks the smallest valid ID not yet done: IDs 30, 10, 20 run as 10, 20, 30. The order
    // matters because each transform writes to the node table that the next one reads.
    for (size_t a = 0; a < all.size(); ++a) {
      const int32_t id = all[a].w[0];
      if (done[a] || id < 1 || id > kMaxTransformId) continue;
      if (pick == all.size() || id < all[pick].w[0]) pick = a;
    }
    // Nothing left but IDs out of range.
    if (pick == all.size()) break;
    done[pick] = true;
    const Transform& t = all[pick];
    ig(kMessageCommandIndex) = t.k;
    const int32_t count = t.cylindrical() ? transform_cylindrical(t) : transform_cartesian(t);
    echo_int("  Number of nodes", count);
    write_blank_();
  }
}
