// "TRIM_HOLE": cylindrical holes drilled into the linear solids of a part or
// part set while the model is built. For every row of the command's table
// the elements inside the hole go, the nodes left at the cut move onto the
// wall, and hexahedra left with six wall nodes and a free edge become
// prisms. Works on the keyword store before the node and element tables
// exist: pass 1 counts the prisms and holes, pass 2 repeats every decision,
// moves the nodes and rewrites the element records.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "include_transform.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh/edits/mesh_edits.h"
#include "mesh/trim/trim_hole.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_placeholders.h"
#include "model_sets.h"
#include "numerics.h"
#include "tables.h"

namespace {

using namespace mesh_edits;
using namespace trim_hole;
constexpr int32_t kw = kKeywordTrimHole;
constexpr int kHoleRecordWords = 20;

// Element kinds in the order every walk takes them, with their keywords,
// record lengths, element types of the inside test and local faces.
enum Kind : int { kTet = 0, kHex = 1, kPrism = 2 };
constexpr int32_t kKindKeyword[3] = {kKeywordElementLtet, kKeywordElementSolid,
                                     kKeywordElementLprism};
constexpr int kKindWords[3] = {6, 10, 10};
constexpr int kKindNodes[3] = {4, 8, 6};
constexpr int32_t kKindType[3] = {1, 2, 7};
constexpr int kKindFaces[3] = {4, 6, 5};
// Local faces; a triangle repeats its third node (a tetrahedron's face is
// marked by kTriangleFourth in the face collection).
constexpr int8_t kFaces[3][6][4] = {
    {{1, 3, 2, 2}, {1, 2, 4, 4}, {3, 4, 2, 2}, {1, 4, 3, 3}},
    {{1, 5, 8, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {4, 8, 7, 3}, {1, 4, 3, 2}, {5, 6, 7, 8}},
    {{1, 4, 3, 2}, {2, 3, 6, 5}, {5, 6, 4, 1}, {1, 2, 5, 5}, {3, 4, 6, 6}}};


// One element record with its node indices.
struct Element {
  std::array<int32_t, 10> words{};
  std::array<int32_t, 8> node{};
};

// The model as one call sees it: nodes, elements and the face list.
struct Model {
  int64_t nodes = 0;
  std::vector<int32_t> index_of;  // by node ID: node index (0 = none)
  std::vector<V3> x, deck;        // working and deck coordinates (index 1..)
  std::vector<Element> elements[3];
  std::vector<std::array<int32_t, 4>> faces;  // node indices
  std::vector<V3> face_normal;                // unit, deck coordinates (option 1)
  std::vector<uint8_t> exterior;              // 1 for a face of one element
  std::vector<V3> normal;                     // initial node normals
  bool prisms_created = false;
};

int32_t* node_ids(int64_t pos) {
  return &db_at(db_sub(slot::ip_ikey, kKeywordNode), pos);
}
double* node_reals(int64_t pos) {
  return &db_at(db_sub(slot::ip_rkey, kKeywordNode), 5 * (pos - 1) + 1);
}

int32_t node_index(const Model& m, int32_t kind, int64_t record, int field, int32_t id) {
  const int32_t i = id > 0 && static_cast<size_t>(id) < m.index_of.size() ? m.index_of[static_cast<size_t>(id)] : 0;
  if (i == 0) error1_(kKindKeyword[kind], static_cast<int32_t>(record), 1, field, kMsgInvalidNodeId, 1, id, 0, 0);
  return i;
}

// Node indices of a record; a prism whose sixth field repeats the fifth is
// the eight-field form a, b, c, d, e, e, f, f and has f in field 7.
void index_nodes(const Model& m, int32_t kind, int64_t record, Element& e) {
  e.node.fill(0);
  const int32_t* w = e.words.data() + 2;
  std::array<int, 6> fields = {0, 1, 2, 3, 4, 5};
  if (kind == kPrism && w[5] == w[4]) fields[5] = 6;
  for (int j = 0; j < kKindNodes[kind]; ++j) {
    const int f = kind == kPrism ? fields[static_cast<size_t>(j)] : j;
    e.node[static_cast<size_t>(j)] = node_index(m, kind, record, f + 3, w[f]);
  }
}

// Unit (P3 - P1) x (P4 - P2) of four points.
V3 quad_normal(const V3& p1, const V3& p2, const V3& p3, const V3& p4) {
  V3 n = cross(sub(p3, p1), sub(p4, p2));
  normalized(n);
  return n;
}

// Moves p along the unit t (in the surface) onto the cylinder of radius R,
// by the root of smaller magnitude; r is the unit radial direction of p at
// distance rho, d the axis. False when the line misses the cylinder.
bool slide(V3& p, const V3& r, double rho, double R, const V3& t, const V3& d) {
  const double along = dot(t, d);
  const V3 tp = {t[0] - along * d[0], t[1] - along * d[1], t[2] - along * d[2]};
  const double a = dot(tp, tp);
  if (a == 0.0) return false;
  // |rho r + s tp|^2 = R^2.
  const double w = dot(tp, r) * rho / a;
  const double disc = w * w + (R * R - rho * rho) / a;
  if (disc < 0.0) return false;
  const double s = w > 0.0 ? std::sqrt(disc) - w : -w - std::sqrt(disc);
  for (int k = 0; k < 3; ++k) p[k] += s * t[k];
  return true;
}
// The radial direction r laid into the surface of normal n.
V3 in_surface(const V3& r, const V3& n) {
  const double along = dot(r, n);
  V3 u = {r[0] - along * n[0], r[1] - along * n[1], r[2] - along * n[2]};
  normalized(u);
  return u;
}

Model load_model() {
  Model m;
  m.nodes = keyword_command_count(kKeywordNode);
  int32_t largest = 0;
  for (int64_t p = 1; p <= m.nodes; ++p) largest = std::max(largest, *node_ids(p));
  ig(kLargestNodeId) = std::max(ig(kLargestNodeId), largest);
  m.index_of.assign(static_cast<size_t>(std::max(largest, 0)) + 1, 0);
  m.x.assign(static_cast<size_t>(m.nodes) + 1, V3{0, 0, 0});
  for (int64_t p = 1; p <= m.nodes; ++p) {
    const int32_t id = *node_ids(p);
    if (id > 0) m.index_of[static_cast<size_t>(id)] = static_cast<int32_t>(p);
    const double* r = node_reals(p);
    m.x[static_cast<size_t>(p)] = {r[0], r[1], r[2]};
  }
  m.deck = m.x;
  for (int kind = 0; kind < 3; ++kind) {
    const int32_t key = kKindKeyword[kind];
    const int32_t n = keyword_command_count(key);
    const int64_t length = keyword_record_length(kPoolI, key);
    m.elements[kind].resize(static_cast<size_t>(n));
    for (int32_t r = 1; r <= n; ++r) {
      Element& e = m.elements[kind][static_cast<size_t>(r - 1)];
      for (int j = 0; j < kKindWords[kind]; ++j) e.words[static_cast<size_t>(j)] = db_at(db_sub(slot::ip_ikey, key), length * (r - 1) + j + 1);
      index_nodes(m, kind, r, e);
    }
  }
  // Face list and initial node normals from the deck coordinates; faces
  // shared by two elements add opposite normals.
  m.normal.assign(static_cast<size_t>(m.nodes) + 1, V3{0, 0, 0});
  for (int kind = 0; kind < 3; ++kind)
    for (const Element& e : m.elements[kind])
      for (int f = 0; f < kKindFaces[kind]; ++f) {
        std::array<int32_t, 4> q;
        for (int j = 0; j < 4; ++j) q[static_cast<size_t>(j)] = e.node[static_cast<size_t>(kFaces[kind][f][j] - 1)];
        if (std::find(q.begin(), q.end(), 0) != q.end()) continue;
        m.faces.push_back(q);
        const V3 &p1 = m.deck[static_cast<size_t>(q[0])], &p2 = m.deck[static_cast<size_t>(q[1])],
                 &p3 = m.deck[static_cast<size_t>(q[2])], &p4 = m.deck[static_cast<size_t>(q[3])];
        const V3 n = quad_normal(p1, p2, p3, p4);
        m.face_normal.push_back(n);
        if (kind == kTet) {
          V3 t = cross(sub(p2, p1), sub(p3, p1));
          normalized(t);
          for (int j = 0; j < 3; ++j)
            for (int a = 0; a < 3; ++a) m.normal[static_cast<size_t>(q[static_cast<size_t>(j)])][a] += t[a];
        } else {
          for (int j = 0; j < 4; ++j)
            for (int a = 0; a < 3; ++a) m.normal[static_cast<size_t>(q[static_cast<size_t>(j)])][a] += n[a];
        }
      }
  for (V3& n : m.normal)
    if (std::sqrt(dot(n, n)) > 0.01) normalized(n);
    else n = {0, 0, 0};
  // Faces that occur once: the surface of the deck mesh.
  std::vector<std::pair<std::array<int32_t, 4>, size_t>> keys(m.faces.size());
  for (size_t f = 0; f < m.faces.size(); ++f) {
    keys[f] = {m.faces[f], f};
    std::sort(keys[f].first.begin(), keys[f].first.end());
  }
  std::sort(keys.begin(), keys.end());
  m.exterior.assign(m.faces.size(), 0);
  for (size_t a = 0; a < keys.size();) {
    size_t b = a + 1;
    while (b < keys.size() && keys[b].first == keys[a].first) ++b;
    if (b == a + 1) m.exterior[keys[a].second] = 1;
    a = b;
  }
  return m;
}

struct Command {
  int32_t k = 0, id = 0, entity_type = 0, entity_id = 0, table = 0, option = 0, transform = 0;
  double radius = 0, length = 0, padding = 0;
  CommandTitle title;
  int32_t line() const { return 2 + title.has_title; }
  // The table.
  int32_t table_index = 0, columns = 0, rows = 0, table_transform = 0, table_title = 0;
  int64_t first = 0;
};

Command read_command(int32_t k) {
  Command c;
  c.k = k;
  const int64_t ai = keyword_record_length(kPoolI, kw) * (k - 1);
  const int64_t ar = keyword_record_length(kPoolR, kw) * (k - 1);
  const auto iw = [&](int64_t w) { return db_at(db_sub(slot::ip_ikey, kw), ai + w); };
  const auto rw = [&](int64_t w) { return db_at(db_sub(slot::ip_rkey, kw), ar + w); };
  c.id = iw(1);
  c.entity_type = iw(2);
  c.entity_id = iw(3);
  c.table = iw(4);
  c.option = iw(5);
  c.transform = iw(6);
  c.title = command_title(kw, k);
  c.table_index = table_u2i_(c.table);
  if (c.table_index == 0) error1_(kw, k, c.line(), 3, kMsgInvalidTableId, 1, c.table, 0, 0);
  const int64_t at = int64_t{kTableRecordWords} * (c.table_index - 1);
  c.columns = db_at(slot::ip_table_idata, at + kTableColumnCount);
  c.rows = std::max(0, db_at(slot::ip_table_idata, at + kTableRowCount));
  c.first = db_at(slot::ip_table_idata, at + kTableFirstCell);
  c.table_transform = db_at(slot::ip_table_idata, at + kTableTransform);
  c.table_title = db_at(slot::ip_table_idata, at + kTableHasTitle);
  // Fewer than three columns hold no point.
  if (c.columns < 3) error1_(kw, k, c.line(), 3, kMsgInvalidValue, 1, c.table, 0, 0);
  c.radius = 0.5 * rw(1);
  c.length = rw(2);
  c.padding = rw(3);
  include_transform_radius_(c.radius, c.transform);
  include_transform_radius_(c.length, c.transform);
  include_transform_radius_(c.padding, c.transform);
  if (!(c.radius > 0.0)) error0_(kw, k, c.line(), 4, kMsgValueNotPositive, 1);
  if (!(c.length > 0.0)) error0_(kw, k, c.line(), 5, kMsgValueNotPositive, 1);
  return c;
}

// Parts of the command, sorted for lookup.
std::vector<int32_t> part_list(const Command& c) {
  std::vector<int32_t> parts;
  if (c.entity_type == 6) {
    parts.push_back(c.entity_id);
  } else if (c.entity_type == 7) {
    int32_t count = 0, set = c.entity_id;
    mark_parts_in_set_(parts, count, set, 0);
    parts.resize(static_cast<size_t>(std::max(count, 0)));
    if (parts.empty()) error1_(kw, c.k, c.line(), 2, kMsgInvalidPartSetId, 1, c.entity_id, 0, 0);
  } else {
    // Another entity type would drill nothing and report success.
    error1_(kw, c.k, c.line(), 1, kMsgInvalidEntityType123, 1, c.entity_type, 0, 0);
  }
  std::sort(parts.begin(), parts.end());
  return parts;
}

struct Hole {
  V3 point{0, 0, 0}, axis{0, 0, 0};
};

// Per-command state of the drilling.
struct Drill {
  const Command& c;
  Model& m;
  int32_t pass;
  std::vector<int32_t> selected[3];  // element positions (0-based)
  std::vector<uint8_t> flag;         // selection flag by node index
  std::vector<int32_t> member, mark; // membership and drill mark by node index
  std::vector<uint8_t> wall;
  std::vector<int8_t> conversion;    // by hexahedron position
  std::vector<int32_t> collection;   // face collection, five words per entry
  int32_t new_prisms = 0;
  // Elements by node (global number: kind offset + position), so that a hole
  // visits only the elements at its nodes; a stamp per element.
  int64_t offset[4] = {0, 0, 0, 0};
  std::vector<int64_t> incidence_first;
  std::vector<int32_t> incidence, stamp;
  std::vector<uint8_t> chosen;       // selection by global element number
  std::vector<int32_t> drilled, walls, visit;
  int32_t current_stamp = 0;

  Drill(const Command& command, Model& model, int32_t p) : c(command), m(model), pass(p) {}

  const V3& x(int32_t i) const { return m.x[static_cast<size_t>(i)]; }
  int kind_of(int32_t g) const { return g < offset[1] ? kTet : g < offset[2] ? kHex : kPrism; }
  Element& element(int32_t g) {
    const int kind = kind_of(g);
    return m.elements[kind][static_cast<size_t>(g - offset[kind])];
  }
  // The elements at any of the nodes, each once, in global order.
  const std::vector<int32_t>& elements_at(const std::vector<int32_t>& nodes) {
    ++current_stamp;
    visit.clear();
    for (int32_t i : nodes)
      for (int64_t q = incidence_first[static_cast<size_t>(i)]; q < incidence_first[static_cast<size_t>(i) + 1]; ++q) {
        const int32_t g = incidence[static_cast<size_t>(q)];
        if (stamp[static_cast<size_t>(g)] == current_stamp) continue;
        stamp[static_cast<size_t>(g)] = current_stamp;
        visit.push_back(g);
      }
    std::sort(visit.begin(), visit.end());
    return visit;
  }
  void flag_wall(int32_t i) {
    if (wall[static_cast<size_t>(i)] != 0) return;
    wall[static_cast<size_t>(i)] = 1;
    walls.push_back(i);
  }

  void select(const std::vector<int32_t>& parts) {
    flag.assign(static_cast<size_t>(m.nodes) + 1, 0);
    for (int kind = 0; kind < 3; ++kind) {
      selected[kind].clear();
      for (size_t e = 0; e < m.elements[kind].size(); ++e) {
        const Element& el = m.elements[kind][e];
        if (!std::binary_search(parts.begin(), parts.end(), el.words[1])) continue;
        selected[kind].push_back(static_cast<int32_t>(e));
        for (int j = 0; j < kKindNodes[kind]; ++j) flag[static_cast<size_t>(el.node[static_cast<size_t>(j)])] = 1;
      }
    }
    flag[0] = 0;
    for (int kind = 0; kind < 3; ++kind) offset[kind + 1] = offset[kind] + static_cast<int64_t>(m.elements[kind].size());
    chosen.assign(static_cast<size_t>(offset[3]), 0);
    for (int kind = 0; kind < 3; ++kind)
      for (int32_t e : selected[kind]) chosen[static_cast<size_t>(offset[kind] + e)] = 1;
    incidence_first.assign(static_cast<size_t>(m.nodes) + 2, 0);
    for (int kind = 0; kind < 3; ++kind)
      for (const Element& el : m.elements[kind])
        for (int j = 0; j < kKindNodes[kind]; ++j) ++incidence_first[static_cast<size_t>(el.node[static_cast<size_t>(j)]) + 1];
    for (size_t i = 1; i < incidence_first.size(); ++i) incidence_first[i] += incidence_first[i - 1];
    incidence.assign(static_cast<size_t>(incidence_first.back()), 0);
    std::vector<int64_t> next(incidence_first.begin(), incidence_first.end() - 1);
    for (int kind = 0; kind < 3; ++kind)
      for (size_t e = 0; e < m.elements[kind].size(); ++e)
        for (int j = 0; j < kKindNodes[kind]; ++j)
          incidence[static_cast<size_t>(next[static_cast<size_t>(m.elements[kind][e].node[static_cast<size_t>(j)])]++)] =
              static_cast<int32_t>(offset[kind] + static_cast<int64_t>(e));
    stamp.assign(static_cast<size_t>(offset[3]), 0);
    member.assign(static_cast<size_t>(m.nodes) + 1, 0);
    mark.assign(static_cast<size_t>(m.nodes) + 1, 0);
    wall.assign(static_cast<size_t>(m.nodes) + 1, 0);
    conversion.assign(m.elements[kHex].size(), 0);
  }

  double cell(int32_t row, int col) const {
    return db_at(slot::ip_table_val, c.first + int64_t{row} * c.columns + col - 1);
  }

  // Hole geometry of table row `row` (0-based).
  Hole geometry(int32_t row) {
    Hole h;
    const int point_column = c.columns == 3 || c.columns == 6 ? 1 : 2;
    const int axis_column = c.columns == 6 ? 4 : c.columns == 7 ? 5 : 0;
    for (int a = 0; a < 3; ++a) h.point[static_cast<size_t>(a)] = cell(row, point_column + a);
    bool given = false;
    if (axis_column != 0) {
      for (int a = 0; a < 3; ++a) h.axis[static_cast<size_t>(a)] = cell(row, axis_column + a);
      given = normalized(h.axis) > 0.0;
    }
    include_transform_coordinate_(h.point.data(), c.table_transform);
    if (given) {
      include_transform_vector_(h.axis.data(), c.table_transform);
      return h;
    }
    // Nearest selected node; the lowest index wins a tie.
    int32_t nearest = 0;
    double best = 1e20;
    for (int32_t i = 1; i <= m.nodes; ++i) {
      if (flag[static_cast<size_t>(i)] == 0) continue;
      const V3 v = sub(x(i), h.point);
      const double d = dot(v, v);
      if (d < best) {
        best = d;
        nearest = i;
      }
    }
    if (nearest == 0) return h;
    // The faces around the nearest node with their use counts; the faces
    // used once are on the surface.
    collection.clear();
    int32_t count = 0;
    for (int kind = 0; kind < 3; ++kind)
      for (int32_t e : selected[kind]) {
        const Element& el = m.elements[kind][static_cast<size_t>(e)];
        const auto* end = el.node.begin() + kKindNodes[kind];
        if (std::find(el.node.begin(), end, nearest) == end) continue;
        for (int f = 0; f < kKindFaces[kind]; ++f) {
          std::array<int32_t, 4> q;
          for (int j = 0; j < 4; ++j) q[static_cast<size_t>(j)] = el.node[static_cast<size_t>(kFaces[kind][f][j] - 1)];
          if (std::find(q.begin(), q.end(), nearest) == q.end()) continue;
          if (kind == kTet) q[3] = 0;
          const int32_t at = face_in_list_(q, collection, count);
          if (at > 0) {
            ++collection[5 * static_cast<size_t>(at - 1) + 4];
          } else {
            collection.insert(collection.end(), {q[0], q[1], q[2], q[3], 1});
            ++count;
          }
        }
      }
    V3 normal = {0, 0, 0};
    for (int32_t e = 0; e < count; ++e) {
      const int32_t* q = &collection[5 * static_cast<size_t>(e)];
      if (q[4] != 1) continue;
      const V3 n = quad_normal(x(q[0]), x(q[1]), x(q[2]), x(q[3] == 0 ? q[2] : q[3]));
      for (int a = 0; a < 3; ++a) normal[a] += n[a];
    }
    normalized(normal);
    for (int a = 0; a < 3; ++a) h.axis[static_cast<size_t>(a)] = -normal[a];
    // Without an axis the hole would take a ball around the point.
    if (dot(h.axis, h.axis) == 0.0)
      error0_(kKeywordTable, c.table_index, 2 + c.table_title + row, 1, kMsgInvalidValue, 1);
    return h;
  }

  bool inside(const Hole& h, int32_t i) const {
    const V3 v = sub(x(i), h.point);
    const double a = dot(v, h.axis);
    const double q = dot(v, v) - a * a;
    const double rho = q > 0.0 ? std::sqrt(q) : 0.0;
    return a >= -0.01 * c.length && a <= 1.0099999904632568 * c.length && rho <= c.radius - c.padding;
  }

  void membership() {
    for (int32_t row = 0; row < c.rows; ++row) {
      const Hole h = geometry(row);
      for (int32_t i = 1; i <= m.nodes; ++i)
        if (flag[static_cast<size_t>(i)] != 0 && inside(h, i)) member[static_cast<size_t>(i)] = row + 1;
    }
  }

  // Elements that the axis of a hole without an inside node passes through.
  void thin_hole(const Hole& h) {
    V3 lo, hi;
    for (int a = 0; a < 3; ++a) {
      const double e = h.point[a] + c.length * h.axis[a];
      lo[a] = std::min(h.point[a], e);
      hi[a] = std::max(h.point[a], e);
    }
    std::array<double, 24> corners{};
    for (int kind = 0; kind < 3; ++kind)
      for (int32_t e : selected[kind]) {
        Element& el = m.elements[kind][static_cast<size_t>(e)];
        const int n = kKindNodes[kind];
        bool overlaps = true;
        for (int a = 0; a < 3 && overlaps; ++a) {
          double emin = 1e300, emax = -1e300;
          for (int j = 0; j < n; ++j) {
            const double v = x(el.node[static_cast<size_t>(j)])[a];
            emin = std::min(emin, v);
            emax = std::max(emax, v);
          }
          overlaps = emin <= hi[a] && emax >= lo[a];
        }
        if (!overlaps) continue;
        for (int j = 0; j < n; ++j)
          for (int a = 0; a < 3; ++a) corners[3 * static_cast<size_t>(j) + a] = x(el.node[static_cast<size_t>(j)])[a];
        bool hit = false;
        for (int j = 0; j < 20 && !hit; ++j) {
          double p[3];
          for (int a = 0; a < 3; ++a) p[a] = h.point[a] + (j / 19.0) * c.length * h.axis[a];
          hit = trim_hole_inside_element_(kKindType[kind], std::span<const double>(corners.data(), 3 * static_cast<size_t>(n)), p) == 1;
        }
        if (!hit) continue;
        for (int j = 0; j < n; ++j) flag_wall(el.node[static_cast<size_t>(j)]);
        if (pass == 2) el.words[0] = 0;
      }
  }

  // Removed elements give their other nodes to the wall; an element that
  // reaches into another hole of the command stays.
  void element_fate(int32_t k) {
    for (int32_t g : elements_at(drilled)) {
      const int kind = kind_of(g);
      Element& el = element(g);
      bool other = false;
      for (int j = 0; j < kKindNodes[kind]; ++j) {
        const int32_t mi = member[static_cast<size_t>(el.node[static_cast<size_t>(j)])];
        other |= mi != 0 && mi != k;
      }
      for (int j = 0; j < kKindNodes[kind]; ++j) {
        const int32_t i = el.node[static_cast<size_t>(j)];
        if ((mark[static_cast<size_t>(i)] == k) == other) flag_wall(i);
      }
      if (pass == 2) el.words[0] = other ? std::abs(el.words[0]) : -std::abs(el.words[0]);
    }
  }

  // Back onto the surface of the deck mesh along the axis: the nearest hit
  // of the exterior faces that look the node's way (an inner face would hold
  // the node inside the material).
  void project_to_deck_surface(V3& p, const V3& n, const V3& d) const {
    double best = 1e20;
    V3 hit = p;
    for (size_t f = 0; f < m.faces.size(); ++f) {
      if (m.exterior[f] == 0 || dot(m.face_normal[f], n) < 0.5) continue;
      const auto& q = m.faces[f];
      const V3 &o1 = m.deck[static_cast<size_t>(q[0])], &o2 = m.deck[static_cast<size_t>(q[1])],
               &o3 = m.deck[static_cast<size_t>(q[2])], &o4 = m.deck[static_cast<size_t>(q[3])];
      trim_hole_dist_tri_(o1.data(), o2.data(), o3.data(), p.data(), d.data(), best, hit.data());
      if (q[3] != q[2]) trim_hole_dist_tri_(o1.data(), o3.data(), o4.data(), p.data(), d.data(), best, hit.data());
    }
    p = hit;
  }

  void place_nodes(const Hole& h, int32_t k, int32_t hole_number) {
    const double R = c.radius;
    const V3& d = h.axis;
    std::sort(walls.begin(), walls.end());
    for (int32_t i : walls) {
      V3& p = m.x[static_cast<size_t>(i)];
      const V3 v = sub(p, h.point);
      const double a = dot(v, d);
      V3 r = {v[0] - a * d[0], v[1] - a * d[1], v[2] - a * d[2]};
      const double rho = std::sqrt(dot(r, r));
      if (rho == 0.0) continue;
      for (double& value : r) value /= rho;
      const V3& n = m.normal[static_cast<size_t>(i)];
      bool slid = false;
      if (std::fabs(dot(d, n)) < 0.99 && dot(n, n) > 0.0 && c.option == 0) {
        // Slide in the surface, perpendicular to the axis, onto the wall;
        // where that line misses the wall, along the radial direction laid
        // into the surface.
        V3 t = cross(d, n);
        normalized(t);
        slid = slide(p, r, rho, R, t, d) || slide(p, r, rho, R, in_surface(r, n), d);
      }
      if (!slid) {
        for (int a2 = 0; a2 < 3; ++a2) p[a2] += (R - rho) * r[a2];
        if (c.option == 1) project_to_deck_surface(p, n, d);
      }
      // The command-local row marks the node as this hole's, so that an
      // element reaching from a later row's hole into it stays.
      member[static_cast<size_t>(i)] = k;
      db_at(slot::ip_trim_nhole, i) = hole_number;
    }
  }

  // Selected tetrahedra and hexahedra at the wall nodes.
  void wall_elements() {
    for (int32_t g : elements_at(walls)) {
      const int kind = kind_of(g);
      if (kind == kPrism || chosen[static_cast<size_t>(g)] == 0) continue;
      Element& el = element(g);
      if (kind == kTet) {
        if (std::all_of(el.node.begin(), el.node.begin() + 4, [&](int32_t i) { return wall[static_cast<size_t>(i)] != 0; }))
          el.words[0] = 0;
        continue;
      }
      int32_t flagged = 0, code = 0;
      for (int j = 0; j < 8; ++j) {
        if (wall[static_cast<size_t>(el.node[static_cast<size_t>(j)])] != 0) ++flagged;
        else code += 1 << (j + 1);
      }
      if (flagged != 6) continue;
      ++new_prisms;
      if (const int32_t cs = trim_hole::conversion_case(code); cs != 0)
        conversion[static_cast<size_t>(g - offset[kHex])] = static_cast<int8_t>(cs);
    }
  }

  // The rows of the table; hole_number is the running hole number.
  void drill(int32_t& hole_number) {
    membership();
    for (int32_t row = 0; row < c.rows; ++row) {
      const int32_t k = row + 1;
      const Hole h = geometry(row);
      ++hole_number;
      if (pass == 2) {
        const int64_t at = int64_t{kHoleRecordWords} * (hole_number - 1);
        for (int a = 0; a < 3; ++a) {
          db_at(slot::ip_trim_rhole, at + 1 + a) = h.point[static_cast<size_t>(a)];
          db_at(slot::ip_trim_rhole, at + 4 + a) = h.axis[static_cast<size_t>(a)];
        }
        db_at(slot::ip_trim_rhole, at + 7) = c.radius;
      }
      drilled.clear();
      for (int32_t i = 1; i <= m.nodes; ++i) {
        if (flag[static_cast<size_t>(i)] == 0 || !inside(h, i)) continue;
        if (mark[static_cast<size_t>(i)] != 0) error0_(kw, c.k, c.line(), 3, kMsgIntersectingHoles, 1);
        mark[static_cast<size_t>(i)] = k;
        drilled.push_back(i);
      }
      for (int32_t i : walls) wall[static_cast<size_t>(i)] = 0;
      walls.clear();
      if (drilled.empty()) thin_hole(h);
      element_fate(k);
      if (pass == 2) place_nodes(h, k, hole_number);
      wall_elements();
    }
  }
};

// Converted hexahedra join the prisms; every record with an ID of 0 or
// below is dropped.
void convert_and_compact(Model& m, const Drill& d) {
  std::vector<Element> hexahedra;
  for (size_t e = 0; e < m.elements[kHex].size(); ++e) {
    const Element& el = m.elements[kHex][e];
    const int32_t cs = d.conversion[e];
    if (cs == 0) {
      hexahedra.push_back(el);
      continue;
    }
    const auto& row = trim_hole::conversion_row(cs);
    Element p;
    p.words[0] = el.words[0];
    p.words[1] = el.words[1];
    for (int j = 0; j < 8; ++j) p.words[static_cast<size_t>(j + 2)] = el.words[static_cast<size_t>(row[static_cast<size_t>(j)] + 1)];
    constexpr int kPrismField[6] = {0, 1, 2, 3, 4, 6};
    for (int j = 0; j < 6; ++j) p.node[static_cast<size_t>(j)] = el.node[static_cast<size_t>(row[static_cast<size_t>(kPrismField[j])] - 1)];
    m.elements[kPrism].push_back(p);
    m.prisms_created = true;
  }
  m.elements[kHex] = std::move(hexahedra);
  for (auto& list : m.elements)
    list.erase(std::remove_if(list.begin(), list.end(), [](const Element& e) { return e.words[0] <= 0; }), list.end());
}

void echo(const Command& c) {
  echo_text("  TITLE", c.title.text.substr(0, 40));
  echo_int("  Command ID", c.id);
  echo_text("  Entity type", entity_type_name(c.entity_type).substr(0, 10));
  echo_int("  Entity ID", c.entity_id);
  echo_int("  Table ID", c.table);
  echo_real("  Hole diameter", 2.0 * c.radius);
  echo_real("  Hole length", c.length);
  echo_real("  Trim padding", c.padding);
  echo_int("  Number of holes", c.rows);
  write_blank_();
}

// Pass 2: the moved coordinates and the edited element records back into
// the keyword store, with their counts.
void write_back(const Model& m) {
  for (int64_t p = 1; p <= m.nodes; ++p) {
    double* r = node_reals(p);
    for (int a = 0; a < 3; ++a) r[a] = m.x[static_cast<size_t>(p)][static_cast<size_t>(a)];
  }
  if (m.prisms_created) keyword_record_length(kPoolI, kKeywordElementLprism) = 10;
  constexpr int32_t kClass[3] = {kTetl, kHexl, kPril};
  for (int kind = 0; kind < 3; ++kind) {
    const int32_t key = kKindKeyword[kind];
    const auto& list = m.elements[kind];
    const int64_t length = keyword_record_length(kPoolI, key);
    const slot::I s = db_sub(slot::ip_ikey, key);
    // Prisms may outnumber the first pass's count (it did not see the
    // nodes that earlier holes moved): their records grow as written.
    const int64_t needed = length * static_cast<int64_t>(list.size());
    if (const int64_t room = db_capacity(kPoolI, s); room < needed) db_expand(s, needed - room);
    for (size_t r = 0; r < list.size(); ++r)
      for (int64_t j = 0; j < length; ++j)
        db_at(s, length * static_cast<int64_t>(r) + j + 1) = j < 10 ? list[r].words[static_cast<size_t>(j)] : 0;
    keyword_command_count(key) = checked_count(static_cast<int64_t>(list.size()));
    ig(kSolidCountFirst + kClass[kind] - 1) = keyword_command_count(key);
  }
}

}  // namespace

void init_trim_hole_1_(int32_t pass, int32_t& new_prisms, int32_t& holes) {
  if (pass == 1) echo_heading("[ TRIM HOLES ]");
  Model m = load_model();
  int32_t hole_number = 0;
  int64_t prisms = 0;
  const int32_t commands = keyword_command_count(kw);
  for (int32_t k = 1; k <= commands; ++k) {
    ig(kMessageCommandIndex) = k;
    const Command c = read_command(k);
    const std::vector<int32_t> parts = part_list(c);
    Drill d(c, m, pass);
    d.select(parts);
    d.drill(hole_number);
    prisms += d.new_prisms;
    if (pass != 2) continue;
    convert_and_compact(m, d);
    echo(c);
  }
  if (pass == 2) write_back(m);
  new_prisms = checked_count(prisms);
  holes = hole_number;
}

void init_trim_hole_(int32_t pass, int32_t& new_prisms, int32_t& holes) {
  new_prisms = holes = 0;
  init_trim_hole_1_(pass, new_prisms, holes);
}
