// LOAD_FORCE_INTERACT set-up: the node and element lists of both sides, the
// pairing of every side-1 element with its partner (nearest centre, or the
// nearest points of two centre lines) and the head of "force_interact.out".
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "ascii_headers.h"
#include "class_arrays.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "load_history.h"
#include "loads/force_interact.h"
#include "loads_internal.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "model_entry.h"
#include "model_sets.h"
#include "model_tables.h"
#include "numerics.h"
#include "shadow_test.h"
#include "text.h"
#include "units.h"

namespace {

// Builds the node and element lists of each command's two sides in two passes over the same
// selection code: pass 1 counts and writes the title table, pass 2 stores. Running totals give
// each command its own contiguous range in lists that the commands share, and its integer record
// keeps the first and last entries. Pairing comes last in pass 2 because it reads the stored
// element lists back from the database. It either compares element centres or goes through a
// centre line built from each part's external faces.
constexpr int32_t kw = kKeywordLoadForceInteract;
constexpr double kFar = 1e20;

constexpr std::string_view kRuler =
    "#--------------------------------------------------------------|--------|";
constexpr std::string_view kHead =
    "#                            title                             |   id   |";

struct Command {
  int32_t ordinal;
  int32_t id, type1, entity1, type2, entity2, curve_id, mode, field7, volume_switch;
  int32_t title_line;
  int32_t line(int32_t card) const { return card + title_line; }
};

Command read_command(int32_t i) {
  Command c{};
  c.ordinal = i;
  c.id = command_record_integer(kw, i, 1);
  c.type1 = command_record_integer(kw, i, 2);
  c.entity1 = command_record_integer(kw, i, 3);
  c.type2 = command_record_integer(kw, i, 4);
  c.entity2 = command_record_integer(kw, i, 5);
  c.curve_id = command_record_integer(kw, i, 6);
  c.mode = command_record_integer(kw, i, 7);
  c.field7 = command_record_integer(kw, i, 8);
  c.volume_switch = command_record_integer(kw, i, 9);
  c.title_line = command_title_(kw, i, 160) == "-no title-" ? 0 : 1;
  return c;
}

// The mask is cleared first because the caller reuses it from command to command. "All" is
// rewritten as the part set kPartSetAllWithMaterial, so the marking routine gets a part set.
void mark_side(const Command& c, int32_t type, int32_t id, std::vector<int32_t>& mask) {
  std::fill(mask.begin(), mask.end(), 0);
  if (type == kEntityAll) {
    type = kEntityPartSet;
    id = kPartSetAllWithMaterial;
  }
  mark_entity_nodes(kw, c.ordinal, type, id, {mask.data(), mask.size()});
}

// Solid elements whose corner nodes are all marked, class by class and by index.
std::vector<std::array<int32_t, 2>> complete_elements(const std::vector<int32_t>& mask) {
  std::vector<std::array<int32_t, 2>> list;
  std::array<int32_t, kMaxElementNodes> nodes{};
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    const int32_t n = solid_element_count(cls);
    for (int32_t e = 1; e <= n; ++e) {
      // The nodes array is reused between elements, so an element for which the call returns less
      // than the corner count is skipped before its entries are read.
      if (element_nodes_(e, cls, nodes) < kClassCorners[cls]) continue;
      bool all = true;
      for (int32_t k = 0; k < kClassCorners[cls] && all; ++k) all = mask[nodes[k] - 1] != 0;
      if (all) list.push_back({e, cls});
    }
  }
  return list;
}

// The centre line of the part a side names (the side must be a part).
std::vector<CentrePoint> side_centre_line(const Command& c, int32_t entity) {
  const int32_t part = part_u2i_(entity, 0);
  const int32_t faces = ig(kFaceCount);
  std::vector<int32_t> pairs(2 * static_cast<size_t>(std::max(faces, 0)) + 2, 0);
  int32_t count = 0;
  get_external_part_faces_(part, pairs, count);
  std::vector<CentrePoint> points;
  int32_t point_count = 0;
  init_force_interact_center_line_(pairs, count, points, point_count);
  // An empty centre line has to be caught here: the nearest-point search would return 0, and
  // pair_centre_lines uses its result minus 1 as an index.
  if (point_count == 0)
    error0_(kw, c.ordinal, c.line(2), entity == c.entity1 ? 2 : 4, kMsgEmptySet, 1);
  return points;
}

struct Located {
  std::vector<std::array<int32_t, 2>> where;
  std::vector<std::array<double, 4>> xi;
};

Located locate(const Command& c, const std::vector<CentrePoint>& points, int32_t first,
               int32_t last, slot::I list, int32_t field) {
  Located l;
  l.where.resize(points.size());
  l.xi.resize(points.size());
  init_force_interact_center_point_location_(db_view(list), first, last, points,
                                             static_cast<int32_t>(points.size()), l.where, l.xi);
  // Each point of the line is checked, not just those chosen later, because pair_centre_lines
  // copies the element without testing for 0.
  for (const auto& w : l.where)
    if (w[0] == 0) error0_(kw, c.ordinal, c.line(2), field, kMsgInvalidValue, 1);
  return l;
}

// Tests each side-1 element against each side-2 element of the command. The arguments are
// inclusive 1-based ranges in the stored lists; the partner goes to the same entry number k in the
// enear_1 array.
void pair_nearest_centres(int32_t first1, int32_t last1, int32_t first2, int32_t last2) {
  for (int32_t k = first1; k <= last1; ++k) {
    std::array<double, 3> centre{};
    element_center_(db_at(slot::ip_forcint_element_1, 2LL * k - 1),
                    db_at(slot::ip_forcint_element_1, 2LL * k), centre);
    double nearest = kFar;
    for (int32_t j = first2; j <= last2; ++j) {
      const int32_t e = db_at(slot::ip_forcint_element_2, 2LL * j - 1);
      const int32_t cls = db_at(slot::ip_forcint_element_2, 2LL * j);
      std::array<double, 3> other{};
      element_center_(e, cls, other);
      double d2 = 0.0;
      for (int a = 0; a < 3; ++a) d2 += (other[a] - centre[a]) * (other[a] - centre[a]);
      const double d = std::sqrt(d2);
      // Strictly nearer, so at equal distance the partner earlier in the list stays.
      if (d < nearest) {
        nearest = d;
        db_at(slot::ip_forcint_enear_1, 2LL * k - 1) = e;
        db_at(slot::ip_forcint_enear_1, 2LL * k) = cls;
      }
    }
  }
}

// Goes in two hops: from the element's centre to the nearest point of its own line, then from that
// point to the nearest point of the other line. Both results are stored under the side-1 entry k,
// so enear_2 and xi_2 run parallel to the side-1 list, not the side-2 list.
void pair_centre_lines(const Command& c, int32_t first1, int32_t last1, int32_t first2,
                       int32_t last2) {
  const std::vector<CentrePoint> line1 = side_centre_line(c, c.entity1);
  const std::vector<CentrePoint> line2 = side_centre_line(c, c.entity2);
  const Located at1 = locate(c, line1, first1, last1, slot::ip_forcint_element_1, 2);
  const Located at2 = locate(c, line2, first2, last2, slot::ip_forcint_element_2, 4);
  const auto n1 = static_cast<int32_t>(line1.size()), n2 = static_cast<int32_t>(line2.size());
  for (int32_t k = first1; k <= last1; ++k) {
    std::array<double, 3> centre{};
    element_center_(db_at(slot::ip_forcint_element_1, 2LL * k - 1),
                    db_at(slot::ip_forcint_element_1, 2LL * k), centre);
    const int32_t p1 = init_force_interact_nearest_center_point_(centre, line1, n1);
    const int32_t p2 = init_force_interact_nearest_center_point_(line1[p1 - 1].x, line2, n2);
    for (int w = 0; w < 2; ++w) {
      db_at(slot::ip_forcint_enear_1, 2LL * k - 1 + w) = at1.where[p1 - 1][w];
      db_at(slot::ip_forcint_enear_2, 2LL * k - 1 + w) = at2.where[p2 - 1][w];
    }
    // Four coordinates per entry: k = 2 fills words 5 to 8.
    for (int w = 0; w < 4; ++w) {
      db_at(slot::ip_forcint_xi_1, 4LL * k - 3 + w) = at1.xi[p1 - 1][w];
      db_at(slot::ip_forcint_xi_2, 4LL * k - 3 + w) = at2.xi[p2 - 1][w];
    }
  }
}

// first is the 1-based entry of elements[0]: with first = 4 the first pair goes to words 7 and 8.
// An empty list writes nothing.
void store_elements(slot::I list, const std::vector<std::array<int32_t, 2>>& elements,
                    int32_t first) {
  for (size_t j = 0; j < elements.size(); ++j) {
    db_at(list, 2LL * (first + static_cast<int64_t>(j)) - 1) = elements[j][0];
    db_at(list, 2LL * (first + static_cast<int64_t>(j))) = elements[j][1];
  }
}

void write_title_line(const Command& c, bool first, bool last) {
  if (first) {
    unit_write_line(kUnitForceInteract, kRuler);
    unit_write_line(kUnitForceInteract, kHead);
    unit_write_line(kUnitForceInteract, kRuler);
  }
  std::array<char, kLongTitleWidth> display{};
  const std::string title = blank_padded(command_title_(kw, c.ordinal, 160), 160);
  title_adjust_({title.data(), title.size()}, display, c.id, 160);
  load_title_table_line(kUnitForceInteract, std::string_view(display.data(), 60), c.id, 60);
  if (last) load_title_table_end(kUnitForceInteract);
}

// Tells from parametric coordinates whether a point lies in an element, with 0.001 of slack so
// that points on a face or just outside are kept. Tetrahedra need all four values in 0..1 and
// hexahedra the first three in -1..1; what remains needs three values in 0..1 and the fourth in
// -1..1.
bool inside(int32_t cls, const std::array<double, 4>& xi) {
  constexpr double kTol = 0.001;
  if (is_tetrahedron(cls))
    return std::all_of(xi.begin(), xi.end(), [](double v) { return v >= -kTol && v <= 1 + kTol; });
  if (is_hexahedron(cls)) {
    const double m = std::max({std::abs(xi[0]), std::abs(xi[1]), std::abs(xi[2])});
    return m - 1.0 <= kTol;
  }
  for (int k = 0; k < 3; ++k)
    if (xi[k] < -kTol || xi[k] > 1 + kTol) return false;
  return std::abs(xi[3]) <= 1 + kTol;
}

// Three values per node, 1-based: node 5 starts at offset 12.
const double* node_x(const double* coord, int32_t node) {
  return coord + 3LL * (node - 1);
}

}  // namespace

std::array<double, 4> element_centre_point(int32_t cls) {
  if (is_tetrahedron(cls)) return {0.25, 0.25, 0.25, 0.25};
  if (is_prism(cls)) return {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 0.0};
  return {0.0, 0.0, 0.0, 0.0};
}

// The work can grow with the square of the face count. Each face gives at most one point, and a
// face with no later face on its line gives none, so the result may be empty.
void init_force_interact_center_line_(std::span<const int32_t> face_pairs, int32_t face_count,
                                      std::vector<CentrePoint>& points, int32_t& point_count) {
  points.clear();
  const int32_t* face1 = db_view(slot::ip_face_1).data();
  const double* centre = db_view(slot::ip_face_center).data();
  const double* coord = db_view(slot::ip_node_coord).data();
  auto corner = [&](int32_t f, int k) { return face1[6LL * (f - 1) + k]; };
  double thinnest = kFar;
  for (int32_t i = 0; i < face_count; ++i) {
    const int32_t f = face_pairs[2LL * i];
    // A triangle has 0 as its fourth corner; its third is used again so that the two vectors a and
    // b still span the face's plane.
    const int32_t c4 = corner(f, 3) == 0 ? corner(f, 2) : corner(f, 3);
    double a[3], b[3], n[3];
    for (int d = 0; d < 3; ++d) {
      a[d] = node_x(coord, corner(f, 2))[d] - node_x(coord, corner(f, 0))[d];
      b[d] = node_x(coord, c4)[d] - node_x(coord, corner(f, 1))[d];
    }
    cross_(a, b, n);
    const double length = std::sqrt(dot_(n, n));
    // A face without area has no normal, and the division below would be by zero.
    if (length <= 0.0) continue;
    for (double& v : n) v /= length;
    const double* cf = centre + 3LL * (f - 1);
    // Looking only at later faces keeps two opposite faces from giving the same midpoint twice.
    // The first hit in list order is taken, which need not be the nearest face.
    for (int32_t j = i + 1; j < face_count; ++j) {
      const int32_t g = face_pairs[2LL * j];
      int32_t hit = 0;
      double unused = 0.0;
      const double* x1 = node_x(coord, corner(g, 0));
      const double* x3 = node_x(coord, corner(g, 2));
      shadow_parloc_tri_(x1, node_x(coord, corner(g, 1)), x3, cf, n, hit, 0, unused);
      // A quadrilateral is tested as triangles 1-2-3 and 1-3-4, the second only when the first was
      // missed.
      if (hit == 0 && corner(g, 3) != 0)
        shadow_parloc_tri_(x1, x3, node_x(coord, corner(g, 3)), cf, n, hit, 0, unused);
      if (hit == 0) continue;
      const double* cg = centre + 3LL * (g - 1);
      CentrePoint p{};
      double d2 = 0.0;
      for (int d = 0; d < 3; ++d) {
        p.x[d] = 0.5 * (cf[d] + cg[d]);
        d2 += (cf[d] - cg[d]) * (cf[d] - cg[d]);
      }
      p.thickness = std::sqrt(d2);
      thinnest = std::min(thinnest, p.thickness);
      points.push_back(p);
      break;
    }
  }
  // Done after the loop because the thinnest value is final only then. With a thinnest point of 2,
  // a thickness of 5.9 stays and 6.0 goes.
  std::erase_if(points, [&](const CentrePoint& p) { return !(p.thickness < 3.0 * thinnest); });
  point_count = static_cast<int32_t>(points.size());
}

void init_force_interact_center_point_location_(std::span<const int32_t> elements, int32_t first,
                                                int32_t last, std::span<const CentrePoint> points,
                                                int32_t point_count,
                                                std::span<std::array<int32_t, 2>> where,
                                                std::span<std::array<double, 4>> xi) {
  const std::array<double, 3> no_direction{};
  for (int32_t p = 0; p < point_count; ++p) {
    where[p] = {0, 0};
    xi[p] = {0, 0, 0, 0};
    // The first element that accepts the point wins, so a point on a shared face goes to the
    // element earlier in the list.
    for (int32_t j = first; j <= last; ++j) {
      const int32_t e = elements[2LL * j - 2], cls = elements[2LL * j - 1];
      std::array<double, 4> s{};
      element_inside_parloc_(e, cls, points[p].x, s, 0.0001, no_direction, 0);
      if (!inside(cls, s)) continue;
      where[p] = {e, cls};
      xi[p] = s;
      break;
    }
  }
}

int32_t init_force_interact_nearest_center_point_(std::span<const double, 3> x,
                                                  std::span<const CentrePoint> points,
                                                  int32_t count) {
  int32_t best = 0;
  double nearest = kFar;
  for (int32_t p = 0; p < count; ++p) {
    double d2 = 0.0;
    for (int d = 0; d < 3; ++d) d2 += (points[p].x[d] - x[d]) * (points[p].x[d] - x[d]);
    const double d = std::sqrt(d2);
    if (d < nearest) {
      nearest = d;
      // Stored 1-based so that 0 can mean that nothing was found; callers subtract 1 before
      // indexing.
      best = p + 1;
    }
  }
  return best;
}

// Pass 1 returns the list lengths in c1 to c4 (nodes of sides 1 and 2, then elements of sides 1
// and 2); pass 2 writes the entries and leaves the four arguments alone. Without commands they are
// not set at all.
void init_force_interact_(int32_t pass, int32_t& c1, int32_t& c2, int32_t& c3, int32_t& c4) {
  const int32_t commands = command_count(kw);
  if (commands < 1) return;
  const int32_t n = ig(kNodeCount);
  std::vector<int32_t> mask1(static_cast<size_t>(std::max(n, 0)), 0), mask2(mask1);
  // Only pass 1 opens the file, since opening starts it afresh and a second opening would wipe the
  // title table.
  const bool history = pass == 1 && open_load_history(kUnitForceInteract, kSlotForceInteract);
  int32_t nodes1 = 0, nodes2 = 0, elements1 = 0, elements2 = 0;
  for (int32_t i = 1; i <= commands; ++i) {
    error_code_(kw, i, 0, 0);
    const Command c = read_command(i);
    const int32_t curve = curve_u2i_(c.curve_id, 0);
    if (curve == 0) error0_(kw, i, c.line(2), 5, kMsgInvalidCurveFunctionId, 1);
    const bool paired = c.mode == kFiNearestCentre || c.mode == kFiCentreLine;
    // Centre lines are made of the external faces of a part.
    if (c.mode == kFiCentreLine && (c.type1 != kEntityPart || c.type2 != kEntityPart))
      error0_(kw, i, c.line(2), c.type1 != kEntityPart ? 1 : 3, kMsgInvalidEntityType, 1);
    mark_side(c, c.type1, c.entity1, mask1);
    mark_side(c, c.type2, c.entity2, mask2);
    // Each record is 100 words and word numbers start at 1: word 11 of command 3 is position 211.
    const int64_t base = int64_t{kForceInteractWords} * (i - 1);
    auto word = [&](int w) -> int32_t& { return db_at(slot::ip_forcint_idata, base + w); };
    // The first entries must be taken before the totals grow, the last entries after. With 40
    // nodes so far and 25 marked, the record holds 41 and 65; a side with nothing marked gets a
    // last entry one below its first.
    if (pass == 2) {
      word(kFiNode1First) = nodes1 + 1;
      word(kFiNode2First) = nodes2 + 1;
      word(kFiElement1First) = elements1 + 1;
      word(kFiElement2First) = elements2 + 1;
    }
    if (history) write_title_line(c, i == 1, i == commands);
    for (int32_t k = 1; k <= n; ++k) {
      if (mask1[k - 1] != 0) {
        ++nodes1;
        if (pass == 2) db_at(slot::ip_forcint_node_1, nodes1) = k;
      }
      if (mask2[k - 1] != 0) {
        ++nodes2;
        if (pass == 2) db_at(slot::ip_forcint_node_2, nodes2) = k;
      }
    }
    const auto list1 = complete_elements(mask1), list2 = complete_elements(mask2);
    // A pair needs a partner: a side 2 without a whole element pairs nothing.
    if (paired && list2.empty()) error0_(kw, i, c.line(2), 4, kMsgEmptySet, 1);
    const int32_t first1 = elements1 + 1, first2 = elements2 + 1;
    // Must precede the pairing below, which reads the elements from these arrays.
    if (pass == 2) {
      store_elements(slot::ip_forcint_element_1, list1, first1);
      store_elements(slot::ip_forcint_element_2, list2, first2);
    }
    elements1 += static_cast<int32_t>(list1.size());
    elements2 += static_cast<int32_t>(list2.size());
    if (pass != 2) continue;
    word(kFiId) = c.id;
    word(kFiCurve) = curve;
    word(kFiMode) = c.mode;
    word(kFiField7) = c.field7;
    word(kFiVolumeSwitch) = c.volume_switch;
    word(kFiNode1First + 1) = nodes1;
    word(kFiNode2First + 1) = nodes2;
    word(kFiElement1First + 1) = elements1;
    word(kFiElement2First + 1) = elements2;
    if (c.mode == kFiNearestCentre) pair_nearest_centres(first1, elements1, first2, elements2);
    if (c.mode == kFiCentreLine) pair_centre_lines(c, first1, elements1, first2, elements2);
  }
  if (pass == 1) {
    c1 = nodes1;
    c2 = nodes2;
    c3 = elements1;
    c4 = elements2;
  }
}
