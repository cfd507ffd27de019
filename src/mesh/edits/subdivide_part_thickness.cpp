// "SUBDIVIDE_PART_THICKNESS": the hexahedra and prisms of a part one element
// thick are split through their thickness into layer groups of a five-column
// table. The surface is found by walking from the faces at the node nearest
// to a start point across faces whose normals agree within 60 degrees; new
// nodes and elements are appended to the keyword store (counted in pass 1,
// written in pass 2) and each element's own record becomes its last layer.
#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "include_transform.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh/edits/mesh_edits.h"
#include "mesh_access.h"
#include "messages.h"
#include "numerics.h"
#include "model/build/build_internal.h"
#include "model/build/build_placeholders.h"
#include "tables.h"

namespace mesh_edits {

namespace {
// By node n = 1..8, the opposite node for thickness faces f = 1..6.
constexpr int8_t kTwinHex[8][6] = {{2, 2, 4, 4, 5, 5}, {1, 1, 3, 3, 6, 6}, {4, 4, 2, 2, 7, 7},
                                   {3, 3, 1, 1, 8, 8}, {6, 6, 8, 8, 1, 1}, {5, 5, 7, 7, 2, 2},
                                   {8, 8, 6, 6, 3, 3}, {7, 7, 5, 5, 4, 4}};
// The thickness of a prism runs from triangle 1, 2, 5 to triangle 4, 3, 6, so the pairs are the
// same whichever triangle lies on the surface.
constexpr int8_t kTwinPrism[6] = {4, 3, 2, 1, 6, 5};
}  // namespace

// Faces 1-2, 3-4 and 5-6 are opposite pairs and share their twins. Node 3 with face 5 gives 7, and
// 7 gives 3 again; the lookup in both directions is what generate needs to pair surface and
// opposite nodes.
int32_t node_twin_hex(int32_t f, int32_t n) {
  return kTwinHex[n - 1][f - 1];
}
int32_t node_twin_prism(int32_t n) {
  return kTwinPrism[n - 1];
}

}  // namespace mesh_edits

namespace {

using namespace mesh_edits;
using V3 = std::array<double, 3>;
constexpr int32_t kw = kKeywordSubdividePartThickness;

// With nodes 1 to 4 around one side and 5 to 8 above them, this node order makes face_normal point
// out of the element. The surface walk depends on it: opposite faces of a layer get opposed
// normals, so only one of them can agree with the walk.
constexpr int8_t kHexFace[6][4] = {{1, 5, 8, 4}, {2, 3, 7, 6}, {1, 2, 6, 5},
                                   {4, 8, 7, 3}, {1, 4, 3, 2}, {5, 6, 7, 8}};
// Entries 4 and 5 are the triangles, with the last node repeated to fill four places; they are the
// only ones used as thickness faces.
constexpr int8_t kPrismFace[5][4] = {{1, 4, 3, 2}, {2, 3, 6, 5}, {5, 6, 4, 1}, {1, 2, 5, 5}, {3, 4, 6, 6}};

// A selected element: record position, its node IDs in local order (8 for a
// hexahedron, 6 for a prism), thickness face.
struct Element {
  int64_t record = 0;
  // Copy of the whole record (ID, part, eight node fields). generate overwrites the element's own
  // record, so everything it still needs is taken from this copy.
  std::array<int32_t, 10> words{};
  std::array<int32_t, 8> node{};
  // 0 until the surface walk reaches the element; elements left at 0 are dropped from the
  // selection and stay unchanged in the store.
  int32_t face = 0;
};

struct Row {
  int32_t part = 0, layers = 1, shared = 0;
  // A fraction of the thickness, or with mode 1 a length; in mode 1 a value of 0 or less takes the
  // thickness that the sum of column 3 leaves.
  double share = 0.0;
  // Layer l counts node planes from the near side of the group, 0 to layers. Only owned planes get
  // new nodes; the others are surface nodes, opposite nodes or planes of a later group.
  int32_t first = 0, end = 0;  // owned layers first .. end - 1
  int64_t before = 0;          // N(r - 1)
};

struct Subdivision {
  int32_t k = 0, id = 0, part = 0, table = 0, mode = 0, transform = 0;
  V3 start{0, 0, 0};
  CommandTitle title;
  int32_t card2() const { return 2 + title.has_title; }
  // The table.
  int32_t table_index = 0, table_part_offset = 0, table_title = 0;
  std::vector<Row> rows;
  int64_t total = 0;       // N(R)
  // Element layers over all rows with a part. Each selected element yields this many, one of them
  // in its own record, so per_element - 1 are added.
  int32_t per_element = 0; // T
  double share_sum = 0.0;  // column 3 over all rows
};

// The keyword-store lists.
struct Store {
  int64_t nodes = 0, hexahedra = 0, prisms = 0;
  int32_t* node_id(int64_t pos) { return &db_at(db_sub(slot::ip_ikey, kKeywordNode), pos); }
  double* node_x(int64_t pos) { return &db_at(db_sub(slot::ip_rkey, kKeywordNode), 5 * (pos - 1) + 1); }
  int32_t* solid(int64_t pos) { return &db_at(db_sub(slot::ip_ikey, kKeywordElementSolid), 10 * (pos - 1) + 1); }
  int32_t* prism(int64_t pos) { return &db_at(db_sub(slot::ip_ikey, kKeywordElementLprism), 10 * (pos - 1) + 1); }
};

Subdivision read_command(int32_t k) {
  Subdivision c;
  c.k = k;
  const int64_t ai = keyword_record_length(kPoolI, kw) * (k - 1);
  const int64_t ar = keyword_record_length(kPoolR, kw) * (k - 1);
  const auto iw = [&](int64_t w) { return db_at(db_sub(slot::ip_ikey, kw), ai + w); };
  c.id = iw(1);
  c.part = iw(2);
  c.table = iw(3);
  c.mode = iw(4);
  c.transform = iw(7);
  for (int a = 0; a < 3; ++a) c.start[static_cast<size_t>(a)] = db_at(db_sub(slot::ip_rkey, kw), ar + a + 1);
  include_transform_coordinate_(c.start.data(), c.transform);
  c.title = command_title(kw, k);
  return c;
}

// The cross product of the diagonals also serves triangles: with the fourth node equal to the
// third it reduces to the normal of the three distinct nodes.
V3 face_normal(Store& s, const std::array<int64_t, 4>& pos) {
  const double *x1 = s.node_x(pos[0]), *x2 = s.node_x(pos[1]), *x3 = s.node_x(pos[2]), *x4 = s.node_x(pos[3]);
  const V3 a = {x3[0] - x1[0], x3[1] - x1[1], x3[2] - x1[2]};
  const V3 b = {x4[0] - x2[0], x4[1] - x2[1], x4[2] - x2[2]};
  V3 n;
  cross_(a.data(), b.data(), n.data());
  double length = 0.0;
  normalize_(n.data(), length);
  return n;
}

// Reads the table rows and their layer bookkeeping (steps 13 and 14).
void read_table(Subdivision& c, int64_t surface_nodes) {
  const int32_t line = c.card2();
  c.table_index = table_u2i_(c.table);
  if (c.table_index == 0) error1_(kw, c.k, line, 2, kMsgInvalidTableId, 1, c.table, 0, 0);
  const int64_t at = int64_t{kTableRecordWords} * (c.table_index - 1);
  const int32_t columns = db_at(slot::ip_table_idata, at + kTableColumnCount);
  if (columns != 5) error1_(kw, c.k, line, 2, kMsgTableNeedsFiveColumns, 1, c.table, 0, 0);
  const int32_t rows = db_at(slot::ip_table_idata, at + kTableRowCount);
  const int64_t first = db_at(slot::ip_table_idata, at + kTableFirstCell);
  c.table_title = db_at(slot::ip_table_idata, at + kTableHasTitle);
  int32_t node_offset = 0, element_offset = 0;
  include_transform_id_off_(node_offset, element_offset, c.table_part_offset,
                            db_at(slot::ip_table_idata, at + kTableTransform));
  c.rows.assign(static_cast<size_t>(std::max(rows, 0)), Row{});
  c.share_sum = 0.0;
  for (int32_t r = 0; r < rows; ++r) {
    // Cells are stored row by row with columns counted from 1, so column 3 of the second row is at
    // first + 5 + 2.
    const auto cell = [&](int col) { return db_at(slot::ip_table_val, first + int64_t{r} * 5 + col - 1); };
    Row& row = c.rows[static_cast<size_t>(r)];
    row.part = static_cast<int32_t>(std::lround(cell(2)));
    row.share = cell(3);
    // An empty or zero layer count is raised to 1, which also keeps the division by row.layers in
    // generate defined.
    row.layers = std::max<int32_t>(1, static_cast<int32_t>(std::lround(cell(4))));
    row.shared = static_cast<int32_t>(std::lround(cell(5)));
    c.share_sum += row.share;
  }
  int64_t n = 0;
  c.per_element = 0;
  for (int32_t r = 0; r < rows; ++r) {
    Row& row = c.rows[static_cast<size_t>(r)];
    row.before = n;
    // A row of part 0 makes no nodes and no elements. It leaves n unchanged, so the next group
    // starts at the same offset, which layer_node relies on.
    if (row.part == 0) continue;
    // The first row starts on the existing surface nodes and so does not own plane 0; later rows
    // do.
    row.first = r == 0 ? 1 : 0;
    // The last row ends on the existing opposite nodes. Elsewhere a shared far plane is left to
    // the next group, while an unshared one is made here as well, giving separate nodes at the
    // interface. Two rows of 2 and 3 layers own planes 1 and 0 to 2 when shared, 4 in total, and 5
    // when not shared.
    row.end = r == rows - 1 ? row.layers : row.layers + 1 - row.shared;
    n += int64_t{row.end - row.first} * surface_nodes;
    c.per_element += row.layers;
  }
  c.total = n;
}

// Line of table row r (0-based) of the "TABLE" command: its card 1, then the rows.
int32_t table_row_line(const Subdivision& c, size_t r) {
  return 2 + c.table_title + static_cast<int32_t>(r);
}

// Table checks that keep every element of the stack the right way round.
void check_table(const Subdivision& c) {
  const int32_t table_k = c.table_index;
  // Without any row that has a part there is no last group for the element's own record, and the
  // search for last_row in generate would find nothing.
  if (c.per_element == 0) error1_(kw, c.k, c.card2(), 2, kMsgInvalidValue, 1, c.table, 0, 0);
  double f = 0.0;
  for (size_t r = 0; r < c.rows.size(); ++r) {
    const Row& row = c.rows[r];
    // A shared far layer needs a later group that makes it.
    if (row.part != 0 && row.shared == 1 && r + 1 < c.rows.size() &&
        std::none_of(c.rows.begin() + static_cast<std::ptrdiff_t>(r) + 1, c.rows.end(),
                     [](const Row& x) { return x.part != 0; }))
      error0_(kKeywordTable, table_k, table_row_line(c, r), 5, kMsgInvalidValue, 1);
    // Mode 1 gives lengths, which can only be checked against the local thickness at each surface
    // node; generate does that.
    if (c.mode == 1) continue;
    // The fractions add up over all rows, those of part 0 included, and the small margin allows
    // for rounding in sums that should reach 1.
    f += row.share;
    if (row.share < 0.0 || f > 1.0 + 1e-12)
      error0_(kKeywordTable, table_k, table_row_line(c, r), 3, kMsgInvalidValue, 1);
  }
}

struct Selection {
  std::vector<Element> hexahedra, prisms;
  std::vector<int64_t> position;   // by node ID: record position (0: none)
  std::vector<int32_t> surface;    // by position: surface number
  std::vector<V3> direction;       // by position
  int64_t surface_count = 0;
};

int64_t position_of(const Subdivision& c, const Selection& s, int32_t id) {
  // Element node IDs come from input, so range and presence are both tested before the position is
  // used as an index; 0 stands for no record.
  const int64_t p = id > 0 && static_cast<size_t>(id) < s.position.size() ? s.position[static_cast<size_t>(id)] : 0;
  if (p == 0) error1_(kw, c.k, c.card2(), 1, kMsgInvalidNodeId, 1, id, 0, 0);
  return p;
}

// Steps 1 and 3 to 12: the elements reached by the surface walk and the
// numbered surface nodes.
Selection select(const Subdivision& c, Store& st) {
  Selection s;
  int32_t largest = 0;
  for (int64_t p = 1; p <= st.nodes; ++p) largest = std::max(largest, *st.node_id(p));
  // Indexed directly by ID, so its size follows the largest ID and not the node count.
  s.position.assign(static_cast<size_t>(largest) + 1, 0);
  for (int64_t p = 1; p <= st.nodes; ++p) {
    const int32_t id = *st.node_id(p);
    if (id > 0) s.position[static_cast<size_t>(id)] = p;
  }
  // Marks the nodes used by the part, so that the start node cannot be picked from a neighbouring
  // part that lies closer to the start point.
  std::vector<uint8_t> of_part(static_cast<size_t>(st.nodes) + 1, 0);
  for (int kind = 0; kind < 2; ++kind) {
    const int64_t n = kind == 0 ? st.hexahedra : st.prisms;
    for (int64_t r = 1; r <= n; ++r) {
      const int32_t* w = kind == 0 ? st.solid(r) : st.prism(r);
      // Word 0 is the element ID, word 1 the part and words 2 to 9 the nodes, so local node n sits
      // in word n + 1.
      if (w[1] != c.part) continue;
      Element e;
      e.record = r;
      std::copy_n(w, 10, e.words.begin());
      const int nodes = kind == 0 ? 8 : 6;
      for (int j = 0; j < nodes; ++j) e.node[static_cast<size_t>(j)] = w[j + 2];
      // The eight-field prism a, b, c, d, e, e, f, f has f in field 7.
      if (kind == 1 && w[7] == w[6]) e.node[5] = w[8];
      for (int j = 0; j < nodes; ++j) of_part[static_cast<size_t>(position_of(c, s, e.node[static_cast<size_t>(j)]))] = 1;
      (kind == 0 ? s.hexahedra : s.prisms).push_back(e);
    }
  }
  if (s.hexahedra.empty() && s.prisms.empty())
    error1_(kw, c.k, c.card2(), 1, kMsgInvalidPartId, 1, c.part, 0, 0);
  // Start node: the part's node nearest to the start point.
  int64_t start = 0;
  double best = 1e20;
  for (int64_t p = 1; p <= st.nodes; ++p) {
    if (of_part[static_cast<size_t>(p)] == 0) continue;
    const double* x = st.node_x(p);
    const double d = std::sqrt((x[0] - c.start[0]) * (x[0] - c.start[0]) + (x[1] - c.start[1]) * (x[1] - c.start[1]) +
                               (x[2] - c.start[2]) * (x[2] - c.start[2]));
    // The strict comparison keeps the node with the lowest record position when several are
    // equally near.
    if (d < best) {
      best = d;
      start = p;
    }
  }
  const int32_t start_id = *st.node_id(start);
  // A zero vector means no direction yet; its product with a face normal is 0 and never passes the
  // 0.5 limit of the walk.
  s.direction.assign(static_cast<size_t>(st.nodes) + 1, V3{0, 0, 0});
  s.surface.assign(static_cast<size_t>(st.nodes) + 1, 0);
  auto holds = [&](const Element& e, int nodes) {
    return std::find(e.node.begin(), e.node.begin() + nodes, start_id) != e.node.begin() + nodes;
  };
  auto face_positions = [&](const Element& e, const int8_t* face) {
    std::array<int64_t, 4> p{};
    for (int j = 0; j < 4; ++j) p[static_cast<size_t>(j)] = position_of(c, s, e.node[static_cast<size_t>(face[j] - 1)]);
    return p;
  };
  // Overwrites what the nodes had before, so a node on several faces keeps the normal of the face
  // handled last.
  auto set_face_direction = [&](const std::array<int64_t, 4>& p, const V3& n) {
    for (int64_t q : p) s.direction[static_cast<size_t>(q)] = n;
  };
  // Start faces (steps 7 to 9).
  auto first_hex = std::find_if(s.hexahedra.begin(), s.hexahedra.end(), [&](const Element& e) { return holds(e, 8); });
  // Hexahedra take precedence: a prism supplies the start direction only if no hexahedron holds
  // the start node.
  if (first_hex != s.hexahedra.end()) {
    for (const auto& face : kHexFace) {
      std::array<int32_t, 4> ids{};
      for (int j = 0; j < 4; ++j) ids[static_cast<size_t>(j)] = first_hex->node[static_cast<size_t>(face[j] - 1)];
      if (std::find(ids.begin(), ids.end(), start_id) == ids.end()) continue;
      bool shared = false;
      // A face that another selected hexahedron also has lies inside the part and cannot be on the
      // surface. Free faces at the start node each set a direction, side faces at an edge of the
      // part included.
      for (auto o = s.hexahedra.begin(); o != s.hexahedra.end() && !shared; ++o) {
        if (o == first_hex) continue;
        for (const auto& other : kHexFace) {
          int equal = 0;
          for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b) equal += ids[static_cast<size_t>(a)] == o->node[static_cast<size_t>(other[b] - 1)];
          // Three matching nodes are enough, so the count exceeds 2 and need not reach 4.
          if (equal > 2) {
            shared = true;
            break;
          }
        }
      }
      if (shared) continue;
      const auto p = face_positions(*first_hex, face);
      set_face_direction(p, face_normal(st, p));
    }
  } else {
    auto first_prism = std::find_if(s.prisms.begin(), s.prisms.end(), [&](const Element& e) {
      return std::find(e.words.begin() + 2, e.words.end(), start_id) != e.words.end();
    });
    if (first_prism != s.prisms.end()) {
      int face = 0;
      // A prism node lies on exactly one of the two triangles, so the start node alone decides
      // which side is the surface.
      for (int f : {4, 5}) {
        const int8_t* t = kPrismFace[f - 1];
        for (int j = 0; j < 3; ++j)
          if (first_prism->node[static_cast<size_t>(t[j] - 1)] == start_id) face = f;
      }
      if (face != 0) {
        const auto p = face_positions(*first_prism, kPrismFace[face - 1]);
        set_face_direction(p, face_normal(st, p));
      }
    }
  }
  // Surface walk (step 10).
  for (bool changed = true; changed;) {
    changed = false;
    for (int kind = 0; kind < 2; ++kind)
      for (Element& e : kind == 0 ? s.hexahedra : s.prisms) {
        if (e.face != 0) continue;
        // No face can agree while none of the element's nodes has a direction.
        const int nodes = kind == 0 ? 8 : 6;
        if (std::none_of(e.node.begin(), e.node.begin() + nodes, [&](int32_t id) {
              const V3& d = s.direction[static_cast<size_t>(s.position[static_cast<size_t>(id)])];
              return d[0] != 0.0 || d[1] != 0.0 || d[2] != 0.0;
            }))
          continue;
        // Any hexahedron face may be the thickness face, but for a prism only its triangles.
        const int from = kind == 0 ? 1 : 4, to = kind == 0 ? 6 : 5;
        for (int f = from; f <= to; ++f) {
          const int8_t* face = kind == 0 ? kHexFace[f - 1] : kPrismFace[f - 1];
          const auto p = face_positions(e, face);
          const V3 n = face_normal(st, p);
          bool agrees = false;
          for (int64_t q : p) {
            const V3& d = s.direction[static_cast<size_t>(q)];
            // The normals have unit length, so 0.5 is the cosine of 60 degrees: a fold of 45
            // degrees gives 0.71 and passes, a side face at 90 degrees gives 0 and does not. One
            // agreeing node is enough.
            if (n[0] * d[0] + n[1] * d[1] + n[2] * d[2] > 0.5) agrees = true;
          }
          if (!agrees) continue;
          e.face = f;
          for (int64_t q : p) s.surface[static_cast<size_t>(q)] = 1;
          // Neighbours are then compared with this face and not with the start face, so a curved
          // surface can turn by more than 60 degrees in total.
          set_face_direction(p, n);
          changed = true;
        }
      }
  }
  // Compaction and the surface numbering (steps 11 and 12).
  for (auto* list : {&s.hexahedra, &s.prisms})
    list->erase(std::remove_if(list->begin(), list->end(), [](const Element& e) { return e.face == 0; }), list->end());
  // Flags become numbers 1 to S in order of record position. generate lists the surface nodes in
  // the same order, so number s belongs to entry s - 1 there.
  for (int64_t p = 1; p <= st.nodes; ++p)
    if (s.surface[static_cast<size_t>(p)] != 0) s.surface[static_cast<size_t>(p)] = static_cast<int32_t>(++s.surface_count);
  return s;
}

// Local nodes of the thickness face (3 distinct for a prism triangle).
int face_nodes(const Element& e, bool prism, std::array<int32_t, 4>& local) {
  const int8_t* face = prism ? kPrismFace[e.face - 1] : kHexFace[e.face - 1];
  for (int j = 0; j < 4; ++j) local[static_cast<size_t>(j)] = face[j];
  // The fourth entry of a triangle repeats the third, and a count of 3 keeps that node from being
  // handled twice.
  return prism ? 3 : 4;
}
int32_t twin(const Element& e, bool prism, int32_t n) {
  return prism ? node_twin_prism(n) : node_twin_hex(e.face, n);
}

struct Added {
  int64_t nodes = 0, hexahedra = 0, prisms = 0;
};

// Pass 2 of one command (steps 16 to 19).
Added generate(const Subdivision& c, Selection& s, Store& st) {
  const int64_t nn = st.nodes;
  const int32_t largest_node = ig(kLargestNodeId);
  // Filled for both sides of every selected element, by record position; only the entries of
  // surface nodes are read afterwards.
  std::vector<int64_t> opposite(static_cast<size_t>(nn) + 1, 0);
  for (int kind = 0; kind < 2; ++kind)
    for (const Element& e : kind == 0 ? s.hexahedra : s.prisms) {
      const int nodes = kind == 0 ? 8 : 6;
      for (int n = 1; n <= nodes; ++n)
        opposite[static_cast<size_t>(position_of(c, s, e.node[static_cast<size_t>(n - 1)]))] =
            position_of(c, s, e.node[static_cast<size_t>(twin(e, kind == 1, n) - 1)]);
    }
  // Surface nodes in numbering order: (position, opposite position).
  std::vector<std::pair<int64_t, int64_t>> surface;
  for (int64_t p = 1; p <= nn; ++p)
    if (s.surface[static_cast<size_t>(p)] != 0) surface.emplace_back(p, opposite[static_cast<size_t>(p)]);
  const int64_t S = s.surface_count;
  // Thickness already used by earlier groups at each surface node, needed per node because in mode
  // 1 the remaining width depends on the local thickness.
  std::vector<double> accumulated(static_cast<size_t>(S), 0.0);
  double earlier_share = 0.0;
  for (size_t r = 0; r < c.rows.size(); ++r) {
    const Row& row = c.rows[r];
    if (row.part == 0) {
      earlier_share += row.share;
      continue;
    }
    for (int64_t si = 0; si < S; ++si) {
      const double* xi = st.node_x(surface[static_cast<size_t>(si)].first);
      const double* xj = st.node_x(surface[static_cast<size_t>(si)].second);
      V3 u = {xj[0] - xi[0], xj[1] - xi[1], xj[2] - xi[2]};
      double length = 0.0;
      normalize_(u.data(), length);
      // With a thickness of 10 and shares 2, 0 and 3, the middle row gets 10 - 5 = 5, and the
      // three groups end at 2, 7 and 10.
      const double width = row.share > 0.0 ? row.share : length - c.share_sum;
      double& d = accumulated[static_cast<size_t>(si)];
      // A layer beyond the opposite face would turn its element inside out.
      if (c.mode == 1 && (width < 0.0 || d + width > length * (1.0 + 1e-12)))
        error0_(kKeywordTable, c.table_index, table_row_line(c, r), 3, kMsgInvalidValue, 1);
      for (int32_t l = row.first; l < row.end; ++l) {
        // The division is done in single precision and then widened, so 1 / 3 becomes 0.33333334;
        // a double division would shift the new coordinates in their last digits.
        const double lambda = static_cast<double>(static_cast<float>(l) / static_cast<float>(row.layers));
        // New nodes are stored by row, then plane, then surface node. With nn = 1000, before =
        // 100, S = 50 and first = 0, plane 1 at si = 0 goes to position 1151. The node ID uses the
        // same offset above largest_node, and layer_node repeats the formula, so the three must
        // change together.
        const int64_t pos = nn + row.before + int64_t{l - row.first} * S + si + 1;
        double* x = st.node_x(pos);
        if (c.mode == 1) {
          for (int a = 0; a < 3; ++a) x[a] = xi[a] + (d + lambda * width) * u[static_cast<size_t>(a)];
        } else {
          // Shares .25 and .75 with three layers in the second row put its plane 1 at f = 0.25 +
          // 0.75 / 3 = 0.5, halfway between the surface node and its opposite.
          const double f = earlier_share + lambda * row.share;
          for (int a = 0; a < 3; ++a) x[a] = (1.0 - f) * xi[a] + f * xj[a];
        }
        *st.node_id(pos) = static_cast<int32_t>(largest_node + row.before + int64_t{l - row.first} * S + si + 1);
      }
      d += width;
    }
    earlier_share += row.share;
  }
  // P(r, l, s): the node position at layer l of row r over surface node s.
  const size_t last_row = static_cast<size_t>(
      std::find_if(c.rows.rbegin(), c.rows.rend(), [](const Row& x) { return x.part != 0; }).base() -
      c.rows.begin() - 1);
  // For a shared far plane l equals row.end, and the formula runs on into the first block of the
  // next group with a part, which is its plane 0. With S = 100 and a first row of 2 layers, plane
  // 2 gets offset (2 - 1) * 100, exactly the next row's before. check_table makes sure such a
  // group follows.
  auto layer_node = [&](size_t r, int32_t l, int64_t si) -> int64_t {
    const Row& row = c.rows[r];
    if (r == 0 && l == 0) return surface[static_cast<size_t>(si)].first;
    if (r + 1 == c.rows.size() && l == row.layers) return surface[static_cast<size_t>(si)].second;
    return nn + row.before + int64_t{l - row.first} * S + si + 1;
  };
  const int64_t H = static_cast<int64_t>(s.hexahedra.size());
  const int32_t largest_element = ig(kLargestElementId);
  Added added;
  added.nodes = c.total;
  for (size_t r = 0; r < c.rows.size(); ++r) {
    const Row& row = c.rows[r];
    if (row.part == 0) continue;
    // The include offset is that of the table, not of this command, because the part IDs are
    // written in the table.
    const int32_t q = row.part + c.table_part_offset;
    if (part_u2i_(q, 0) == 0)
      error1_(kKeywordTable, c.table_index, table_row_line(c, r), 2, kMsgInvalidPartId, 1, q, 0, 0);
    for (int32_t k = 1; k <= row.layers; ++k)
      for (int kind = 0; kind < 2; ++kind)
        for (const Element& e : kind == 0 ? s.hexahedra : s.prisms) {
          const bool prism = kind == 1;
          // Starting from the element's own nodes and replacing the surface side by plane k - 1
          // and the twins by plane k keeps the local order, so each layer is oriented like the
          // original element.
          std::array<int32_t, 8> node = e.node;
          std::array<int32_t, 4> local{};
          const int count = face_nodes(e, prism, local);
          for (int j = 0; j < count; ++j) {
            const int32_t n = local[static_cast<size_t>(j)];
            const int64_t si = s.surface[static_cast<size_t>(position_of(c, s, e.node[static_cast<size_t>(n - 1)]))] - 1;
            node[static_cast<size_t>(n - 1)] = *st.node_id(layer_node(r, k - 1, si));
            node[static_cast<size_t>(twin(e, prism, n) - 1)] = *st.node_id(layer_node(r, k, si));
          }
          int32_t* w = nullptr;
          int32_t id = e.words[0];
          // Only the last layer of the last group reuses the original record, and with it the
          // element ID; its part changes to that of the group.
          if (k == row.layers && r == last_row) {
            w = prism ? st.prism(e.record) : st.solid(e.record);
          } else if (prism) {
            ++added.prisms;
            w = st.prism(st.prisms + added.prisms);
            // Prism IDs follow all added hexahedra: with T = 5, H = 10 and a largest ID of 1000,
            // hexahedra take 1001 to 1040 and prisms start at 1041.
            id = static_cast<int32_t>(largest_element + int64_t{c.per_element - 1} * H + added.prisms);
          } else {
            ++added.hexahedra;
            w = st.solid(st.hexahedra + added.hexahedra);
            id = static_cast<int32_t>(largest_element + added.hexahedra);
          }
          w[0] = id;
          w[1] = q;
          // Clears the two fields a prism does not fill, so a prism given in the eight-field form
          // is written back with six nodes and two zeros.
          std::fill(w + 2, w + 10, 0);
          for (int j = 0; j < (prism ? 6 : 8); ++j) w[j + 2] = node[static_cast<size_t>(j)];
        }
  }
  return added;
}

void echo(const Subdivision& c, const Added& a) {
  echo_text("  TITLE", c.title.text);
  echo_int("  Command ID", c.id);
  echo_int("  Part ID", c.part);
  echo_int("  Table ID", c.table);
  echo_real("  x0", c.start[0]);
  echo_real("  y0", c.start[1]);
  echo_real("  z0", c.start[2]);
  // Counts the rows of the table, that is the groups, not the element layers within them.
  echo_int("  Number of layers", static_cast<int32_t>(c.rows.size()));
  echo_int("  Number of added elements", static_cast<int32_t>(a.hexahedra + a.prisms));
  echo_int("  Number of added nodes", static_cast<int32_t>(a.nodes));
  write_blank_();
}

// Read again for every command, because in pass 2 the commands before it have appended records and
// raised the counts.
Store current_store() {
  Store st;
  st.nodes = keyword_command_count(kKeywordNode);
  st.hexahedra = keyword_command_count(kKeywordElementSolid);
  st.prisms = keyword_command_count(kKeywordElementLprism);
  return st;
}

}  // namespace

// Pass 1 changes no node or element and returns the numbers to be added; pass 2 writes at
// positions past the current counts, so the store must have room for these numbers by then. Both
// passes repeat selection and checks, and the returned counts stay 0 in pass 2.
void subdivide_part_thickness_(int32_t pass, int32_t& new_nodes, int32_t& new_hexahedra,
                               int32_t& new_prisms) {
  int64_t nodes = 0, hexahedra = 0, prisms = 0;
  new_nodes = new_hexahedra = new_prisms = 0;
  keyword_record_length(kPoolI, kKeywordNode) = 1;
  keyword_record_length(kPoolR, kKeywordNode) = 5;
  keyword_record_length(kPoolI, kKeywordElementSolid) = 10;
  keyword_record_length(kPoolI, kKeywordElementLprism) = 10;
  if (pass == 1) echo_heading("[ SUBDIVIDE PART THICKNESS ]");
  const int32_t commands = keyword_command_count(kw);
  std::set<int32_t> touched;      // parts subdivided or filled by earlier commands
  std::set<int32_t> subdivided;   // parts of earlier commands
  for (int32_t k = 1; k <= commands; ++k) {
    ig(kMessageCommandIndex) = k;
    Store st = current_store();
    int32_t largest = 0;
    for (int64_t p = 1; p <= st.nodes; ++p) largest = std::max(largest, *st.node_id(p));
    // generate numbers new nodes from this value, so it is set from the store before each command.
    ig(kLargestNodeId) = largest;
    Subdivision c = read_command(k);
    // The sizes of pass 1 hold only when no command acts on elements an
    // earlier one made or changed.
    if (touched.count(c.part) != 0) error1_(kw, k, c.card2(), 1, kMsgInvalidValue, 1, c.part, 0, 0);
    Selection s = select(c, st);
    read_table(c, s.surface_count);
    check_table(c);
    for (const Row& row : c.rows)
      if (row.part != 0 && subdivided.count(row.part + c.table_part_offset) != 0)
        error1_(kw, k, c.card2(), 1, kMsgInvalidValue, 1, c.part, 0, 0);
    // Entered only after the check above, so a command may give its own part to one of its layer
    // groups. If command 1 splits part 1 into parts 11 and 12, a later command may not split 1, 11
    // or 12, nor fill part 1.
    subdivided.insert(c.part);
    touched.insert(c.part);
    for (const Row& row : c.rows)
      if (row.part != 0) touched.insert(row.part + c.table_part_offset);
    const int64_t H = static_cast<int64_t>(s.hexahedra.size()), P = static_cast<int64_t>(s.prisms.size());
    if (pass == 1) {
      nodes += c.total;
      // Must match what generate appends: one element less than the number of layers, as the last
      // layer takes the original record.
      hexahedra += int64_t{c.per_element - 1} * H;
      prisms += int64_t{c.per_element - 1} * P;
      continue;
    }
    const Added a = generate(c, s, st);
    // The directory counts are raised only after generate, which uses the old counts in st as the
    // base for its positions. The global counts and largest IDs follow at once, since the next
    // command builds on them.
    keyword_command_count(kKeywordNode) = checked_count(st.nodes + a.nodes);
    keyword_command_count(kKeywordElementSolid) = checked_count(st.hexahedra + a.hexahedra);
    keyword_command_count(kKeywordElementLprism) = checked_count(st.prisms + a.prisms);
    ig(kNodeCount) = keyword_command_count(kKeywordNode);
    ig(kSolidCountFirst + kHexl - 1) = keyword_command_count(kKeywordElementSolid);
    ig(kSolidCountFirst + kPril - 1) = keyword_command_count(kKeywordElementLprism);
    ig(kLargestNodeId) = checked_count(int64_t{largest} + a.nodes);
    // Accumulates over the commands, unlike the largest node ID, which is found anew from the
    // store each time.
    ig(kLargestElementId) = checked_count(int64_t{ig(kLargestElementId)} + a.hexahedra + a.prisms);
    echo(c, a);
  }
  // Summed in 64 bits over all commands and narrowed once here.
  if (pass == 1) {
    new_nodes = checked_count(nodes);
    new_hexahedra = checked_count(hexahedra);
    new_prisms = checked_count(prisms);
  }
}
