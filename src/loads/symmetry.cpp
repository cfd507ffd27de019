// BC_SYMMETRY: up to three symmetry planes. Surface nodes within the
// tolerance of a plane are snapped onto it and get a plane code; faces in a
// plane are flagged; elements the tolerance would flatten are rejected.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "class_arrays.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "loads.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "units.h"

namespace {

// Turns the symmetry command into plane codes for nodes, flags for faces and a table of plane
// directions, moving node coordinates on the way. init_symmetry_ first measures face sizes on the
// untouched coordinates, fills the three plane slots and then snaps the candidate nodes plane by
// plane. A code from 0 to 7 packs the planes a node lies on, and kPlanes unpacks it. Face flags
// and the codes of edge and face nodes are derived from the corner codes, so they have to follow
// the node search. The raw marks of that search are kept apart for the collapse check, and the
// printed summary comes last, when the codes are final.
constexpr int32_t kw = kKeywordBcSymmetry;
constexpr int32_t kRigidMaterial = 4;
const char* const kPlaneLabels[8] = {"0  ", "X  ", "Y  ", "Z  ", "XY ", "YZ ", "ZX ", "XYZ"};
// Planes 1, 2, 3 of each code: note codes 5 (planes 2, 3) and 6 (planes 1, 3).
constexpr int32_t kPlanes[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                   {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
// Most nodes of an element that may lie in one plane: its largest face.
constexpr int32_t kCollapseLimit[10] = {0, 3, 4, 6, 9, 10, 16, 4, 9, 16};

// Inverse of kPlanes: finds the row equal to three 0/1 flags, so {0, 1, 1} gives 5. The flags must
// be exactly 0 or 1; another value matches no row and falls through to 0, the code for no plane.
int32_t plane_code(const int32_t* flags) {
  for (int32_t c = 0; c < 8; ++c)
    if (kPlanes[c][0] == flags[0] && kPlanes[c][1] == flags[1] && kPlanes[c][2] == flags[2]) return c;
  return 0;
}
// Intersects two codes plane by plane, the minimum of two 0/1 flags acting as a logical AND. Codes
// 4 (planes 1, 2) and 6 (planes 1, 3) share plane 1 and give 1; codes 1 and 2 share nothing and
// give 0.
int32_t common_code(int32_t a, int32_t b) {
  const int32_t f[3] = {std::min(kPlanes[a][0], kPlanes[b][0]), std::min(kPlanes[a][1], kPlanes[b][1]),
                        std::min(kPlanes[a][2], kPlanes[b][2])};
  return plane_code(f);
}

// Node numbers count from 1 and so do the array words: node 2 starts at word 4. The pointer gives
// direct write access, which is how the node search moves a node.
double* coord(int32_t k) { return &db_at(slot::ip_node_coord, 3LL * (k - 1) + 1); }
double* initial(int32_t k) { return &db_at(slot::ip_node_ini_coord, 3LL * (k - 1) + 1); }

// Parallel or zero inputs leave r at zero instead of dividing by zero. The caller relies on this
// for plane slots that are not in use, whose normals are zero.
void unit_cross(const double* a, const double* b, double* r) {
  r[0] = a[1] * b[2] - a[2] * b[1];
  r[1] = a[2] * b[0] - a[0] * b[2];
  r[2] = a[0] * b[1] - a[1] * b[0];
  const double len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  if (len > 0.0)
    for (int c = 0; c < 3; ++c) r[c] /= len;
}

// Slots are indexed from 0, and a slot that no input fills keeps a zero point and a zero normal.
// Whether a slot is in use is not recorded here but in the globals from kSymmetryPlaneFirst on.
struct Planes {
  double point[3][3] = {};
  double normal[3][3] = {};
  bool obsolete = false;
};

// Plane k from a coordinate system (origin, local x-axis) or, obsolete, a
// node (coordinates, node normal).
void define_plane(Planes& p, int32_t k, int32_t id) {
  // The coordinate system lookup comes first, so an ID that exists both as a system and as a node
  // means the system. The node is tried only when this lookup gives 0.
  const int32_t c = csys_u2i_(id, 0);
  if (c != 0) {
    for (int i = 0; i < 3; ++i) {
      p.point[k][i] = db_at(slot::ip_csys_rdat, 100LL * (c - 1) + i + 1);
      p.normal[k][i] = db_at(slot::ip_csys_rdat, 100LL * (c - 1) + i + 4);
    }
    return;
  }
  const int32_t node = node_u2i_(id, 0);
  if (node == 0) error0_(kw, 1, 0, 0, kMsgInvalidCoordinateSystemId90, 1);
  // One flag serves all three slots, so the caller warns once however many planes were given by a
  // node.
  p.obsolete = true;
  for (int i = 0; i < 3; ++i) {
    p.point[k][i] = coord(node)[i];
    p.normal[k][i] = db_at(slot::ip_node_norm, 3LL * (node - 1) + i + 1);
  }
}

// One millionth of the longest side of the box around all nodes: a model of 2 by 1 by 0.5 gets
// 2e-6. With no nodes the start values give a negative result, which the caller raises to 0.
double automatic_tolerance(int32_t n) {
  double lo[3] = {1e10, 1e10, 1e10}, hi[3] = {-1e10, -1e10, -1e10};
  for (int32_t k = 1; k <= n; ++k)
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], coord(k)[c]);
      hi[c] = std::max(hi[c], coord(k)[c]);
    }
  return 1e-6 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
}

// Smallest face size met by each corner node.
std::vector<double> characteristic_lengths(int32_t n) {
  // Entry k - 1 belongs to node k. A node that is no face corner keeps 1e20, so the check for a
  // large tolerance does not react to it.
  std::vector<double> h(static_cast<size_t>(n) + 1, 1e20);
  const int32_t faces = ig(kFaceCount);
  for (int32_t f = 1; f <= faces; ++f) {
    int32_t c[4];
    for (int i = 0; i < 4; ++i) c[i] = db_at(slot::ip_face_1, 6LL * (f - 1) + i + 1);
    // A triangle repeats its third corner as the fourth. The cross product of the diagonals then
    // becomes that of two triangle sides, and the same half-length formula gives the triangle's
    // area.
    if (c[3] == 0) c[3] = c[2];
    if (c[0] < 1 || c[1] < 1 || c[2] < 1) continue;
    double d1[3], d2[3], x[3];
    for (int i = 0; i < 3; ++i) {
      d1[i] = coord(c[2])[i] - coord(c[0])[i];
      d2[i] = coord(c[3])[i] - coord(c[1])[i];
    }
    x[0] = d1[1] * d2[2] - d1[2] * d2[1];
    x[1] = d1[2] * d2[0] - d1[0] * d2[2];
    x[2] = d1[0] * d2[1] - d1[1] * d2[0];
    // Half the length of the cross product is the face area, and its root is a length: a 2 by 2
    // square has diagonals whose cross product is 8 long, so area 4 and size 2.
    const double size = std::sqrt(0.5 * std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]));
    for (int i = 0; i < 4; ++i) h[c[i] - 1] = std::min(h[c[i] - 1], size);
  }
  return h;
}

// Takes the node lists from the stored plane codes, so it has to run after the edge and face nodes
// have received theirs. A node of code 4 is listed under both plane 1 and plane 2.
void echo(int32_t cartesian, const int32_t* ids, double tolerance, const Planes& p,
          const std::vector<std::array<int32_t, 3>>& marks) {
  write_iinfo_("[ SYMMETRY PLANES ]", 0, 19, 0);
  write_blank_();
  write_cinfo_(info_label("  Cartesian planes"), kPlaneLabels[cartesian], kInfoLabelWidth, 3);
  write_iinfo_(info_label("  Coordinate system 1"), ids[0], kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Coordinate system 2"), ids[1], kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Coordinate system 3"), ids[2], kInfoLabelWidth, 1);
  write_rinfo_(info_label("  Tolerance"), tolerance, kInfoLabelWidth);
  write_blank_();
  const int32_t n = ig(kNodeCount);
  int32_t number = 0;
  for (int k = 0; k < 3; ++k) {
    if (ig(kSymmetryPlaneFirst + k) == 0) continue;
    // Counts the planes in use, so the printed ID can differ from the slot: with only slots 2 and
    // 3 filled, they are printed as 1 and 2.
    ++number;
    std::vector<int32_t> ids_on{};
    for (int32_t node = 1; node <= n; ++node)
      if (kPlanes[db_at(slot::ip_symm_plane_node, node)][k] != 0) ids_on.push_back(node_i2u_(node));
    write_iinfo_(info_label("  Symmetry plane ID"), number, kInfoLabelWidth, 1);
    write_iinfo_(info_label("  Number of nodes on plane"), static_cast<int32_t>(ids_on.size()),
                 kInfoLabelWidth, 1);
    const char* point_labels[3] = {"  x-coordinate", "  y-coordinate", "  z-coordinate"};
    const char* normal_labels[3] = {"  x-normal", "  y-normal", "  z-normal"};
    for (int i = 0; i < 3; ++i) write_rinfo_(info_label(point_labels[i]), p.point[k][i], kInfoLabelWidth);
    for (int i = 0; i < 3; ++i) write_rinfo_(info_label(normal_labels[i]), p.normal[k][i], kInfoLabelWidth);
    write_blank_();
    if (!ids_on.empty()) write_ibnfo_(5001, number, ids_on);
  }
  (void)marks;
}

}  // namespace

void init_symmetry_() {
  const int32_t n = ig(kNodeCount);
  error_code_(kw, 1, 0, 0);
  const int32_t cartesian = command_record_integer(kw, 1, 1);
  const int32_t ids[3] = {command_record_integer(kw, 1, 2), command_record_integer(kw, 1, 3),
                          command_record_integer(kw, 1, 4)};
  double tolerance = command_record_real(kw, 1, 1);
  // The value indexes kPlanes and kPlaneLabels, which have eight rows each, hence the range 0 to
  // 7.
  if (cartesian < 0 || cartesian > 7) error0_(kw, 1, 0, 0, kMsgInvalidSymmetryPlaneCombination, 1);

  // Candidates: exterior nodes and rebar nodes.
  std::vector<char> candidate(static_cast<size_t>(n) + 1, 0);
  for (int32_t k = 1; k <= n; ++k) candidate[k - 1] = db_at(slot::ip_node_ext, k) != 0;
  for (int32_t r = 1; r <= ig(kRebarNodeCount); ++r) {
    const int32_t k = db_at(slot::ip_rebar_inode, r);
    if (k >= 1 && k <= n) candidate[k - 1] = 1;
  }
  // Has to come before the node search: snapping moves corners, and sizes measured afterwards
  // would already contain the effect of the tolerance they are meant to judge.
  const std::vector<double> h = characteristic_lengths(n);
  // For input by coordinate systems cartesian is 0, so this clears all three slots and the loop
  // over the IDs below turns on those that are given.
  for (int k = 0; k < 3; ++k) ig(kSymmetryPlaneFirst + k) = kPlanes[cartesian][k];
  // Exactly zero asks for the automatic value. The clamp that follows turns a negative tolerance
  // into 0, and the value stored in the globals is the one really used.
  if (tolerance == 0.0) tolerance = automatic_tolerance(n);
  tolerance = std::max(tolerance, 0.0);
  rg(kSymmetryTolerance) = tolerance;

  Planes p;
  if (cartesian != 0 && ids[0] != 0) {
    // Reported as an input error: the build ends after its input checks.
    error0_(kw, 1, 0, 0, kMsgInvalidSymmetryPlaneCombination, 0);
    // The slots were already filled from cartesian. Left set, they would read as planes in use
    // although no node has been searched for them.
    for (int k = 0; k < 3; ++k) ig(kSymmetryPlaneFirst + k) = 0;
    return;
  }
  if (cartesian != 0) {
    // The points stay zero, so Cartesian planes pass through the global origin, and plane k has
    // the unit vector k as its normal.
    for (int k = 0; k < 3; ++k) p.normal[k][k] = 1.0;
  } else {
    for (int k = 0; k < 3; ++k) {
      if (ids[k] == 0) continue;
      ig(kSymmetryPlaneFirst + k) = 1;
      define_plane(p, k, ids[k]);
    }
  }
  if (p.obsolete) {
    write_tattention_("Obsolete symmetry plane definition, see manual description of *BC_SYMMETRY", 80);
    write_battention_();
  }

  // Node search: each plane snaps the already moved position.
  std::vector<std::array<int32_t, 3>> marks(static_cast<size_t>(n) + 1, {0, 0, 0});
  bool large = false, positive[3] = {}, negative[3] = {};
  for (int32_t i = 1; i <= n; ++i) {
    if (!candidate[i - 1]) continue;
    // A pointer into the model array, not a copy: the shift for one plane changes the position
    // from which the next plane's distance is measured.
    double* x = coord(i);
    for (int k = 0; k < 3; ++k) {
      if (ig(kSymmetryPlaneFirst + k) == 0) continue;
      double d = 0.0;
      for (int c = 0; c < 3; ++c) d += (x[c] - p.point[k][c]) * p.normal[k][c];
      const bool takes = k == 0 ? std::abs(d) <= tolerance : std::abs(d) < tolerance;
      if (takes) {
        marks[i - 1][k] = 1;
        // Removes the signed distance along the normal, which is an exact projection for a normal
        // of unit length. With normal (1, 0, 0) through the origin, x = 0.001 gives d = 0.001 and
        // x becomes 0.
        for (int c = 0; c < 3; ++c) x[c] -= d * p.normal[k][c];
        // Compares with the smallest face at this node: where that face has size 1, a tolerance
        // above 0.3 sets the warning. It is only a warning, and the node stays snapped.
        if (tolerance > 0.3 * h[i - 1]) large = true;
      } else if (d > tolerance) {
        // Nodes taken by the plane count for neither side, so a model that ends at the plane
        // leaves one of the two flags false.
        positive[k] = true;
      } else if (d < -tolerance) {
        negative[k] = true;
      }
    }
    db_at(slot::ip_symm_plane_node, i) = plane_code(marks[i - 1].data());
  }
  if (large) {
    write_tattention_("Suspiciously large symmetry plane tolerance", 80);
    write_battention_();
  }

  // Faces whose corners all lie on one common plane.
  const int32_t faces = ig(kFaceCount);
  for (int32_t f = 1; f <= faces; ++f) {
    int32_t c[4];
    for (int i = 0; i < 4; ++i) c[i] = db_at(slot::ip_face_1, 6LL * (f - 1) + i + 1);
    if (c[3] == 0) c[3] = c[2];
    int32_t flag = 0;
    // The corners must share one plane, not merely lie on some plane each. Corner codes 1, 4, 4
    // and 6 share plane 1 and set the flag; 1, 1, 2 and 2 do not. The flag says yes or no and does
    // not tell which plane.
    for (int k = 0; k < 3 && flag == 0; ++k) {
      bool all = true;
      for (int i = 0; i < 4; ++i) all = all && c[i] >= 1 && kPlanes[db_at(slot::ip_symm_plane_node, c[i])][k] != 0;
      flag = all ? 1 : 0;
    }
    db_at(slot::ip_symm_plane_face, f) = flag;
  }
  // Higher-order nodes take the planes common to their corners.
  for (int32_t e = 1; e <= ig(kEdgeCount); ++e) {
    const int64_t b = 6LL * (e - 1);
    const int32_t a = db_at(slot::ip_edge_1, b + 1), z = db_at(slot::ip_edge_1, b + 2);
    if (a < 1 || z < 1) continue;
    const int32_t code = common_code(db_at(slot::ip_symm_plane_node, a), db_at(slot::ip_symm_plane_node, z));
    // Words 3 and 4 of an edge hold its inner nodes, zero where there is none. The common code of
    // the two ends replaces whatever the node search gave them, so an inner node does not keep a
    // plane that one end lacks.
    for (int m = 3; m <= 4; ++m) {
      const int32_t node = db_at(slot::ip_edge_1, b + m);
      if (node > 0) db_at(slot::ip_symm_plane_node, node) = code;
    }
  }
  for (int32_t f = 1; f <= faces; ++f) {
    const int32_t type = db_at(slot::ip_face_1, 6LL * (f - 1) + 5);
    if (type != 4 && type != 5 && type != 6) continue;
    std::array<int32_t, 16> nodes{};
    get_face_nodes_(f, nodes);
    // Type 5 has three corners and one inner node at position 10, type 4 has four corners and one
    // at position 9, and type 6 has four corners and inner nodes at 13 to 16. The inner nodes take
    // the planes shared by all corners.
    const int corners = type == 5 ? 3 : 4;
    int32_t code = db_at(slot::ip_symm_plane_node, nodes[0]);
    for (int i = 1; i < corners; ++i) code = common_code(code, db_at(slot::ip_symm_plane_node, nodes[i]));
    const int first = type == 5 ? 10 : type == 4 ? 9 : 13, last = type == 6 ? 16 : first;
    for (int j = first; j <= last; ++j)
      if (nodes[j - 1] > 0) db_at(slot::ip_symm_plane_node, nodes[j - 1]) = code;
  }
  // Every node a plane took keeps its snapped position, so constrained nodes
  // lie on their planes and the collapse check sees every plane.
  for (int32_t i = 1; i <= n; ++i)
    for (int c = 0; c < 3; ++c) initial(i)[c] = coord(i)[c];

  // Collapse check of the deformable solid elements.
  std::array<int32_t, kMaxElementNodes> nodes{};
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls)
    for (int32_t e = 1; e <= solid_element_count(cls); ++e) {
      if (element_mat_type_(e, cls) == kRigidMaterial) continue;
      const int32_t count = element_nodes_(e, cls, nodes);
      // Counts the marks of the node search rather than the plane codes, because the codes of edge
      // and face nodes have been replaced since. Each plane is counted on its own, so nodes spread
      // over two planes do not add up.
      int32_t on[3] = {0, 0, 0};
      for (int32_t j = 0; j < count; ++j)
        if (nodes[j] >= 1)
          for (int k = 0; k < 3; ++k) on[k] += marks[nodes[j] - 1][k];
      if (std::max({on[0], on[1], on[2]}) > kCollapseLimit[cls])
        error1_(kw, 1, 0, 0, kMsgElementCollapsedBySymmetryTolerance, 1, element_i2u_(e, cls), 0, 0);
    }

  // Directions and points.
  double* dir = &db_at(slot::ip_symm_plane_dir, 1);
  // Entries 0 to 8 of dir are the three normals. Entries 9 to 17 are the unit directions of the
  // lines where planes 1 and 2, 2 and 3, and 3 and 1 meet, zero when one of the pair is not in
  // use.
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c) {
      dir[3 * k + c] = p.normal[k][c];
      db_at(slot::ip_symm_plane_coord, 3 * k + c + 1) = p.point[k][c];
    }
  unit_cross(p.normal[0], p.normal[1], dir + 9);
  unit_cross(p.normal[1], p.normal[2], dir + 12);
  unit_cross(p.normal[2], p.normal[0], dir + 15);

  const char* order[3] = {"1st", "2nd", "3rd"};
  for (int k = 0; k < 3; ++k) {
    // Informs only: the set-up goes on with candidate nodes beyond the tolerance on both sides of
    // the plane.
    if (!(positive[k] && negative[k])) continue;
    write_tattention_("Nodes are located on both sides of " + std::string(order[k]) + " symmetry plane", 80);
    write_tattention_("  point on plane:" + fortran_format("(3e12.4)", {p.point[k][0], p.point[k][1], p.point[k][2]}), 80);
    write_tattention_("  plane normal:" + fortran_format("(3e12.4)", {p.normal[k][0], p.normal[k][1], p.normal[k][2]}), 80);
    write_battention_();
  }
  echo(cartesian, ids, tolerance, p, marks);
}
