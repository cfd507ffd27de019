// *REFINE at model build: selected linear tetrahedra, prisms and hexahedra of
// the raw keyword store are split into hexahedral children (stacked prisms
// when a prism's triangle stays whole). The new node and element records are
// appended to the store before the node and element tables exist, so the rest
// of the build sees the refined mesh. Pass 1 counts, pass 2 writes on the
// grown store; both make the same decisions. The last step lists the faces and
// nodes where a finer region meets a coarser one.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "element_classes.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_placeholders.h"
#include "model/sets/sets_internal.h"
#include "model/tables/tables_internal.h"
#include "model_sets.h"
#include "model_tables.h"
#include "refine.h"

namespace {

constexpr int32_t kwr = kKeywordRefine;
constexpr int32_t kMaxLevel = 100;
constexpr double kDegree = 0.01745328888888889;

}  // namespace

namespace refine {

void read_store(Refinement& r) {
  const int32_t records = keyword_command_count(kKeywordNode);
  int32_t highest = 0;
  for (int32_t k = 1; k <= records; ++k)
    highest = std::max(highest, tables::int_word(kKeywordNode, k, 1));
  r.position_map.assign(static_cast<size_t>(highest) + 1, 0);
  r.node.assign(static_cast<size_t>(records) + 1, NodeRecord{});
  for (int32_t k = 1; k <= records; ++k) {
    const int32_t id = tables::int_word(kKeywordNode, k, 1);
    if (id >= 1) r.position_map[id] = k;
    for (int w = 0; w < 5; ++w) r.node[k][w] = tables::real_word(kKeywordNode, k, w + 1);
  }
  r.highest_node = highest;
  ig(kLargestNodeId) = highest;
  auto read = [](int32_t cls, int corners, std::vector<Element>& out) {
    const int32_t n = keyword_command_count(kClassKeyword[cls]);
    out.assign(static_cast<size_t>(n) + 1, Element{});
    for (int32_t k = 1; k <= n; ++k) {
      int32_t ids[kMaxElementNodes] = {};
      Element& e = out[k];
      get_element_keyword_data_(k, cls, e.id, e.part, std::span(ids, kClassNodes[cls]));
      for (int c = 0; c < corners; ++c) e.node[c] = ids[c];
    }
  };
  read(kTetl, 4, r.tet);
  read(kPril, 6, r.prism);
  read(kHexl, 8, r.hex);
  r.tet_set.assign(r.tet.size(), Settings{});
  r.prism_set.assign(r.prism.size(), Settings{});
  r.hex_set.assign(r.hex.size(), Settings{});
  r.curvature_limit.assign(r.node.size(), 100.0);
}

void read_commands(Refinement& r) {
  const int32_t commands = keyword_command_count(kwr);
  for (int32_t c = 1; c <= commands; ++c) {
    const int32_t type = tables::int_word(kwr, c, 1), id = tables::int_word(kwr, c, 2);
    const int32_t n = std::min(tables::int_word(kwr, c, 3), kMaxLevel);
    const int32_t geometry = tables::int_word(kwr, c, 4);
    // The thickness level is capped like the level.
    const int32_t m = std::min(tables::int_word(kwr, c, 5), kMaxLevel);
    // A negative level or minimum length has no meaning (a level of 0 takes
    // no element but gives its angle to the corners), and a direction code
    // names the constrained axes (0 to 7).
    if (n < 0) error1_(kwr, c, 1, 3, kMsgInvalidValue, 1, tables::int_word(kwr, c, 3), 0, 0);
    if (tables::real_word(kwr, c, 1) < 0.0) error0_(kwr, c, 1, 6, kMsgInvalidValue, 1);
    if (tables::int_word(kwr, c, 6) < 0 || tables::int_word(kwr, c, 6) > 7)
      error1_(kwr, c, 1, 8, kMsgInvalidValue, 1, tables::int_word(kwr, c, 6), 0, 0);
    if (std::max(n, m) == 1) continue;
    // A negative thickness level would give negative division counts.
    if (m < 0) error1_(kwr, c, 1, 5, kMsgInvalidValue, 1, m, 0, 0);
    const double min_length = tables::real_word(kwr, c, 1);
    const double theta = tables::real_word(kwr, c, 2) * kDegree;
    const int32_t direction = tables::int_word(kwr, c, 6);
    std::vector<int32_t> parts;
    std::set<int32_t> members;
    if (type == kEntityElementSet) {
      int32_t set_id = id, first = 0, last = 0, record = 0, reserved = 0;
      find_set_(set_id, kKeywordSetElement, first, last, record, reserved, 0);
      if (set_id == -1) error1_(kwr, c, 1, 2, kMsgInvalidElementSetId, 1, id, 0, 0);
      for (int32_t q = first; q <= last; ++q)
        members.insert(db_at(db_sub(slot::ip_ikey, kKeywordSetElement), q));
    } else if (type == kEntityPart) {
      if (part_u2i_(id, 0) == 0) error1_(kwr, c, 1, 2, kMsgInvalidPartId, 1, id, 0, 0);
      parts.push_back(id);
    } else if (type == kEntityPartSet) {
      int32_t set_id = id, count = 0;
      mark_parts_in_set_(parts, count, set_id, 0);
      if (set_id == -1 || count <= 0) error1_(kwr, c, 1, 2, kMsgInvalidPartSetId, 1, id, 0, 0);
      parts.resize(static_cast<size_t>(count));
    } else if (type != kEntityAll) {
      error1_(kwr, c, 1, 1, kMsgInvalidEntityType, 1, type, 0, 0);
    }
    std::optional<GeoQuery> geo;
    if (geometry != 0) {
      error_code_(0, 0, 0, 0);
      geo.emplace(geometry, 0);
      if (!geo->ok()) error1_(kwr, c, 1, 4, kMsgInvalidGeometryId, 1, geometry, 0, 0);
    }
    auto visit = [&](std::vector<Element>& elements, std::vector<Settings>& settings, int corners,
                     int32_t cls) {
      for (size_t k = 1; k < elements.size(); ++k) {
        const Element& e = elements[k];
        const bool match = type == kEntityAll ||
                           (type == kEntityElementSet
                                ? members.count(e.id) != 0
                                : std::find(parts.begin(), parts.end(), e.part) != parts.end());
        if (!match) continue;
        for (int j = 0; j < corners; ++j) {
          const int32_t p = r.position(e.node[j]);
          if (p == 0) continue;
          double& limit = r.curvature_limit[p];
          if (theta < limit || std::isnan(limit)) limit = theta;
        }
        if (geo) {
          double centre[3] = {};
          for (int j = 0; j < corners; ++j) {
            const double* x = r.xyz_of(e.node[j]);
            for (int a = 0; a < 3; ++a) centre[a] += x[a] / corners;
          }
          if (!geo->inside(centre, 0.0)) continue;
        }
        if (cls == kTetl && n > 2) error1_(kwr, c, 1, 3, kMsgTetRefineLevelAboveTwo, 1, n, 0, 0);
        if (cls == kPril && n % 2 != 0) error1_(kwr, c, 1, 3, kMsgPrismRefineLevelOdd, 1, n, 0, 0);
        Settings& s = settings[k];
        if (s.level[0] < n) {
          s.level = {n, m, 0};
          s.min_length = min_length;
          s.angle = theta;
          if (cls == kHexl) s.direction = direction;
        }
      }
    };
    visit(r.tet, r.tet_set, 4, kTetl);
    visit(r.prism, r.prism_set, 6, kPril);
    visit(r.hex, r.hex_set, 8, kHexl);
  }
}

}  // namespace refine

namespace {

using namespace refine;

// Interface step: faces whose neighbour across them is divided less are
// fine, the neighbour faces coarse; their corners and the new nodes on them
// make the master and slave lists.
void list_interfaces(Refinement& r, std::vector<int32_t>& slave, int32_t& slave_count,
                     std::vector<int32_t>& master, int32_t& master_count,
                     std::vector<int32_t>& master_faces, int32_t& face_count) {
  slave_count = master_count = face_count = 0;
  FaceTable& t = r.faces;
  std::vector<int32_t> id_of(r.node.size(), 0);
  for (size_t u = 1; u < r.position_map.size(); ++u)
    if (r.position_map[u] != 0) id_of[r.position_map[u]] = static_cast<int32_t>(u);
  auto put = [&](std::vector<int32_t>& list, int32_t& count, int32_t value) {
    if (r.pass == 2) {
      if (static_cast<size_t>(count) >= list.size()) list.resize(static_cast<size_t>(count) + 1, 0);
      list[static_cast<size_t>(count)] = value;
    }
    ++count;
  };
  int32_t face_entries = 0;
  for (int32_t f = 1; f <= t.count(); ++f) {
    const int32_t g = face_neighbor_(f, t);
    if (g == 0) continue;
    if (!(t.split[g][0] < t.split[f][0] || t.split[g][1] < t.split[f][1])) continue;
    t.side[f][1] = 1;
    t.side[g][0] = 1;
    for (int k = 0; k < 4; ++k) {
      const int32_t id = id_of[std::abs(t.face[g][k])];
      put(master_faces, face_entries, id);
      put(master, master_count, id);
    }
    ++face_count;
  }
  for (int32_t a = 1; a <= r.new_node_count(); ++a) {
    const NewNode& nn = r.new_node[a];
    const int32_t id = r.new_node[chain_end(r, a)].id;
    bool coarse = false, fine = false;
    for (int32_t f : nn.face) {
      if (f == 0) continue;
      coarse = coarse || t.side[f][0] != 0;
      fine = fine || t.side[f][1] != 0;
    }
    if (coarse) put(master, master_count, id);
    if (fine) put(slave, slave_count, id);
  }
}

// Moves the records with a non-zero element ID down; returns the number kept.
int32_t compact(int32_t kw, int32_t records, int64_t length) {
  const slot::I s = db_sub(slot::ip_ikey, kw);
  int32_t kept = 0;
  for (int32_t k = 1; k <= records; ++k) {
    if (db_at(s, length * (k - 1) + 1) == 0) continue;
    ++kept;
    if (kept != k)
      for (int64_t w = 1; w <= length; ++w)
        db_at(s, length * (kept - 1) + w) = db_at(s, length * (k - 1) + w);
  }
  return kept;
}

// Element sets that listed a split tetrahedron or prism hold its first
// child instead, as they hold the first child of a split hexahedron, which
// keeps the parent's ID; the parent's ID no longer names an element.
void carry_element_sets(const Refinement& r, const std::vector<int32_t>& child_id) {
  if (r.replaced.empty()) return;
  std::map<int32_t, int32_t> first_child;
  for (const auto& [id, position] : r.replaced)
    first_child[id] = child_id[static_cast<size_t>(position)];
  const slot::I s = db_sub(slot::ip_ikey, kKeywordSetElement);
  for (const sets_detail::SetRecord& set : sets_detail::set_records(kKeywordSetElement))
    for (int64_t p = set.head + 1; p < set.end; ++p)
      if (const auto it = first_child.find(db_at(s, p)); it != first_child.end())
        db_at(s, p) = it->second;
}

}  // namespace

void split_elements_(int32_t pass, int32_t& new_nodes, int32_t& new_hexahedra, int32_t& new_prisms,
                     std::vector<int32_t>& slave_list, int32_t& slave_count,
                     std::vector<int32_t>& master_list, int32_t& master_count,
                     std::vector<int32_t>& refine_faces, int32_t& refine_face_count) {
  new_nodes = 0;
  // Without linear solids there is nothing to split (the commands may
  // still refine rebar, which checks them itself).
  if (keyword_command_count(kKeywordElementLtet) + keyword_command_count(kKeywordElementSolid) +
          keyword_command_count(kKeywordElementLprism) ==
      0)
    return;
  Refinement r;
  r.pass = pass;
  read_store(r);
  const int32_t n0 = r.highest_node;
  const int32_t h0 = ig(kLargestElementId);
  r.highest_element = h0;
  read_commands(r);
  build_face_table(r);
  define_corner_node_curvature_vectors_(r.faces, r.node, r.curvature_limit, r.curvature_angle,
                                        r.curvature_vector);
  find_keep_directions(r);
  split_element_tet_(r);
  split_element_prism_(r);
  split_element_hex_(r);
  ig(kLargestNodeId) = n0;
  if (r.new_node_count() == 0) return;
  merge_new_nodes(r, n0);

  // Children: provisional node numbers become final IDs; a hexahedron's
  // first child replaces its record.
  const int32_t hex_records = keyword_command_count(kKeywordElementSolid);
  const int32_t prism_records = keyword_command_count(kKeywordElementLprism);
  const slot::I hex_store = db_sub(slot::ip_ikey, kKeywordElementSolid);
  const slot::I prism_store = db_sub(slot::ip_ikey, kKeywordElementLprism);
  int32_t next_id = h0, hexahedra = 0, prisms = 0;
  std::vector<int32_t> child_id(static_cast<size_t>(r.child_count()) + 1, 0);
  for (int32_t c = 1; c <= r.child_count(); ++c) {
    Child ch = r.child[c];
    for (int w = 2; w < 10; ++w)
      if (ch[w] > n0) ch[w] = r.new_node[chain_end(r, ch[w] - n0)].id;
    int64_t base = 0;
    slot::I store = hex_store;
    int words = 8;
    if (ch[9] != 0) {
      if (ch[0] <= h0) {
        base = 10LL * (ch[0] - 1);
        ch[0] = r.hex[ch[0]].id;
      } else {
        ++hexahedra;
        base = 10LL * (hex_records + hexahedra - 1);
        ch[0] = ++next_id;
      }
    } else {
      ++prisms;
      store = prism_store;
      words = 6;
      base = 10LL * (prism_records + prisms - 1);
      ch[0] = ++next_id;
    }
    child_id[static_cast<size_t>(c)] = ch[0];
    if (pass != 2) continue;
    for (int w = 0; w < 2 + words; ++w) db_at(store, base + w + 1) = ch[w];
  }
  const int32_t n_records = keyword_command_count(kKeywordNode);
  int32_t largest = n0;
  for (int32_t a = 1; a <= r.new_node_count(); ++a) {
    const NewNode& nn = r.new_node[a];
    if (nn.code < 0) continue;
    largest = std::max(largest, nn.id);
    if (pass != 2) continue;
    const int32_t at = n_records + nn.id - n0;
    tables::int_word(kKeywordNode, at, 1) = nn.id;
    for (int a3 = 0; a3 < 3; ++a3) tables::real_word(kKeywordNode, at, a3 + 1) = nn.xyz[a3];
    tables::real_word(kKeywordNode, at, 4) = nn.code;
    tables::real_word(kKeywordNode, at, 5) = 0.0;
  }
  new_nodes = largest - n0;
  new_hexahedra = hexahedra;
  new_prisms = prisms;
  if (pass == 1) {
    ig(kLargestNodeId) = n0;
    ig(kLargestElementId) = h0;
  } else {
    ig(kLargestNodeId) = largest;
    ig(kLargestElementId) = next_id;
    keyword_record_length(kPoolI, kKeywordElementSolid) = 10;
    keyword_command_count(kKeywordNode) = n_records + new_nodes;
    keyword_command_count(kKeywordElementSolid) = hex_records + hexahedra;
    // Split prisms and tetrahedra leave the store.
    for (size_t k = 1; k < r.prism.size(); ++k)
      if (r.prism[k].id == 0)
        tables::int_word(kKeywordElementLprism, static_cast<int32_t>(k), 1) = 0;
    for (size_t k = 1; k < r.tet.size(); ++k)
      if (r.tet[k].id == 0) tables::int_word(kKeywordElementLtet, static_cast<int32_t>(k), 1) = 0;
    keyword_command_count(kKeywordElementLprism) =
        compact(kKeywordElementLprism, prism_records + prisms, 10);
    keyword_command_count(kKeywordElementLtet) =
        compact(kKeywordElementLtet, keyword_command_count(kKeywordElementLtet),
                tables::int_record_length(kKeywordElementLtet));
    carry_element_sets(r, child_id);
  }
  list_interfaces(r, slave_list, slave_count, master_list, master_count, refine_faces,
                  refine_face_count);
}
