// Rigid-body set-up: rigid parts grouped into bodies by shared nodes and
// RIGID_BODY_MERGE, their nodes, mass properties and inertia commands, the
// rigid connectors, the echo and the title tables of "rigid.out" and
// "connector_rigid.out"; the added-node echo, the damping commands and the
// symmetry-plane codes.
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "ascii_headers.h"
#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "loads/load_history.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "model_sets.h"
#include "model_tables.h"
#include "rigid.h"
#include "text.h"
#include "units.h"

namespace rigid {
namespace {

constexpr int kUnitRigid = 102;
constexpr int kUnitConnectorRigid = 118;

int32_t nodes() {
  return ig(kNodeCount);
}
int32_t parts() {
  return ig(kPartCount);
}

// A part without a material of the table has no material type.
bool rigid_part(int32_t p) {
  const int32_t m = part_mid_(p);
  return m >= 1 && m <= ig(kMaterialCount) && mat_type_(m) == kRigidMaterial;
}

// A non-blank title moves the cards of a titled command down by one.
int32_t card(int32_t kw, int32_t c, int32_t n) {
  return trim_right_blanks(command_text(kw, 80LL * (c - 1) + 1, 80)).empty() ? n : n + 1;
}

std::string_view title80(int32_t kw, int32_t c) {
  return command_text(kw, 80LL * (c - 1) + 1, 80);
}

// The nodes of an entity named in field `field` of card `line` of command c.
// The entity service reports a missing node, part or geometry itself; a
// missing node set comes back as ID -1, which would give the command no
// nodes without a word.
void mark_entity(std::vector<int32_t>& mask, int32_t type, int32_t id, int32_t kw, int32_t c,
                 int32_t line, int32_t field) {
  int32_t t = type, i = id;
  mark_nodes_in_entity_(mask, t, i, kw);
  if (type == kEntityNodeSet && i == -1) error0_(kw, c, line, field, kMsgInvalidNodeSetId, 1);
}

// The nodes of the RIGID_BODY_ADD_NODES commands that name part p.
void mark_added_nodes(int32_t p, std::vector<int32_t>& mask) {
  const int32_t kw = kKeywordRigidBodyAddNodes;
  const int32_t user = part_i2u_(p);
  for (int32_t c = 1; c <= command_count(kw); ++c) {
    if (command_record_integer(kw, c, 2) != user) continue;
    error_code_(kw, c, card(kw, c, 2), 3);
    mark_entity(mask, command_record_integer(kw, c, 3), command_record_integer(kw, c, 4), kw, c,
                card(kw, c, 2), 3);
  }
}

bool has_component(int32_t p) {
  const int32_t count = ig(kElementFreeComponentCount);
  for (int32_t e = 1; e <= count; ++e)
    if (db_at(slot::ip_efc_idata, 100LL * (e - 1) + 2) == p) return true;
  return false;
}

void mark_split_twins(std::vector<int32_t>& mask) {
  if (ig(kNodeSplitting) == 0) return;
  std::vector<int32_t> list(64);
  const std::vector<int32_t> seed = mask;
  for (int32_t n = 1; n <= nodes(); ++n) {
    if (seed[n - 1] == 0) continue;
    int32_t count = 0;
    split_node_2_node_list_(n, count, list);
    if (count > static_cast<int32_t>(list.size())) {
      list.resize(static_cast<size_t>(count));
      split_node_2_node_list_(n, count, list);
    }
    for (int32_t j = 0; j < count; ++j)
      if (list[j] > 0) mask[list[j] - 1] = 1;
  }
}

// Faces all of whose corners are in the set bring their other nodes.
void complete_faces(std::vector<int32_t>& mask) {
  const int32_t faces = ig(kFaceCount);
  for (int32_t f = 1; f <= faces; ++f) {
    bool all = true;
    for (int32_t k = 1; k <= 4 && all; ++k) {
      const int32_t node = db_at(slot::ip_face_1, 6LL * (f - 1) + k);
      if (node > 0) all = mask[node - 1] != 0;
    }
    if (!all) continue;
    for (int32_t q = db_at(slot::ip_face_4, f); q < db_at(slot::ip_face_4, f + 1); ++q) {
      const int32_t node = db_at(slot::ip_face_5, q);
      if (node > 0) mask[node - 1] = 1;
    }
  }
}

void mark_connector_entity(int32_t c, std::vector<int32_t>& mask) {
  const int32_t kw = kKeywordConnectorRigid;
  error_code_(kw, c, card(kw, c, 1), 3);
  mark_entity(mask, command_record_integer(kw, c, 2), command_record_integer(kw, c, 3), kw, c,
              card(kw, c, 1), 3);
}

// Parts grouped into bodies: each group is a connected set of rigid parts,
// labelled by its root part.
struct Grouping {
  std::vector<int32_t> parent;      // 0: no rigid body; else the parent part
  std::vector<int32_t> owner;       // per node: the last rigid part that lists it
  std::vector<uint8_t> deformable;  // per part: shares nodes with deformable matter
  int32_t root(int32_t p) const {
    if (p == 0) return 0;
    while (parent[p] != p) p = parent[p];
    return p;
  }
  // Joins the groups of a and b under the lower root.
  void join(int32_t a, int32_t b) {
    const int32_t ra = root(a), rb = root(b);
    if (ra == 0 || rb == 0 || ra == rb) return;
    if (ra < rb)
      parent[rb] = ra;
    else
      parent[ra] = rb;
  }
};

// Pass B: the rigid parts and their shared-node groups.
Grouping group_parts() {
  const int32_t n = nodes(), np = parts();
  Grouping g;
  g.parent.assign(static_cast<size_t>(np) + 1, 0);
  g.owner.assign(static_cast<size_t>(n) + 1, 0);
  g.deformable.assign(static_cast<size_t>(np) + 1, 0);
  std::vector<int32_t> claim(static_cast<size_t>(n) + 1, 0);  // node group of a touching part
  std::vector<int32_t> in_springs(static_cast<size_t>(n) + 1, 0);
  const int32_t springs = ig(kSpringCount) + ig(kMergeSpringCount);
  if (springs > 0 && db_view(slot::ip_spring_ptr_sn).size() > springs) {
    for (int32_t s = 1; s <= springs; ++s) {
      for (int32_t j = db_at(slot::ip_spring_ptr_sn, s); j < db_at(slot::ip_spring_ptr_sn, s + 1);
           ++j)
        if (const int32_t k = db_at(slot::ip_spring_sn, j); k > 0 && k <= n) in_springs[k] = 1;
      for (int32_t j = db_at(slot::ip_spring_ptr_mn, s); j < db_at(slot::ip_spring_ptr_mn, s + 1);
           ++j)
        if (const int32_t k = db_at(slot::ip_spring_mn, j); k > 0 && k <= n) in_springs[k] = 1;
    }
  }
  std::vector<int32_t> mask(static_cast<size_t>(n), 0);
  for (int32_t p = 1; p <= np; ++p) {
    if (!rigid_part(p)) continue;
    std::fill(mask.begin(), mask.end(), 0);
    mark_nodes_in_part_(part_i2u_(p), mask);
    mark_added_nodes(p, mask);
    const bool empty = std::find(mask.begin(), mask.end(), 1) == mask.end();
    if (empty && !has_component(p)) continue;
    g.parent[p] = p;
    for (int32_t k = 1; k <= n; ++k) {
      if (mask[k - 1] == 0 || db_at(slot::ip_node_type, k) != 1) continue;
      if (in_springs[k] != 0) g.deformable[p] = 1;
      for (int32_t j = db_at(slot::ip_node_ccon1, k); j < db_at(slot::ip_node_ccon1, k + 1); ++j) {
        const int32_t e = db_at(slot::ip_node_ccon2, 2LL * j - 1);
        const int32_t c = db_at(slot::ip_node_ccon2, 2LL * j);
        if (element_mat_type_(e, c) != kRigidMaterial) g.deformable[p] = 1;
      }
    }
    // Parts that list a node in common are one body: through shared
    // elements, or through an added node of another rigid part's elements,
    // which that part lists without its elements reaching the first part's
    // nodes (in either order of the two parts).
    for (int32_t k = 1; k <= n; ++k) {
      if (mask[k - 1] == 0) continue;
      g.owner[k] = p;
      if (claim[k] != 0) g.join(p, claim[k]);
      claim[k] = p;
    }
  }
  return g;
}

// Pass C: every part of a merge set joins the group of the set's first part.
void merge_commands(Grouping& g) {
  const int32_t kw = kKeywordRigidBodyMerge;
  std::vector<int32_t> list;
  for (int32_t c = 1; c <= command_count(kw); ++c) {
    int32_t set_id = command_record_integer(kw, c, 1), count = 0;
    list.clear();
    error_code_(kw, c, card(kw, c, 1), 1);
    mark_parts_in_set_(list, count, set_id, kw);
    std::vector<int32_t> internal;
    internal.reserve(static_cast<size_t>(count));
    for (int32_t j = 0; j < count && j < static_cast<int32_t>(list.size()); ++j) {
      const int32_t p = part_u2i_(list[j], 0);
      if (p == 0) error0_(kw, c, card(kw, c, 1), 1, kMsgInvalidPartId, 1);
      internal.push_back(p);
    }
    for (int32_t p : internal)
      if (!rigid_part(p)) error0_(kw, c, card(kw, c, 1), 1, kMsgPartSetContainsDeformablePart, 1);
    if (internal.empty()) continue;
    const int32_t first = internal.front();
    if (g.parent[first] == 0) error0_(kw, c, card(kw, c, 1), 1, kMsgInvalidMasterPartId, 1);
    for (size_t j = 1; j < internal.size(); ++j) {
      const int32_t rq = g.root(internal[j]), rf = g.root(first);
      if (rq != 0 && rq != rf) g.parent[rq] = rf;
    }
  }
}

// Pass D: body numbers in the order of the roots' internal indices.
std::vector<int32_t> number_bodies(const Grouping& g, int32_t& count) {
  const int32_t np = parts();
  std::vector<int32_t> body(static_cast<size_t>(np) + 1, 0),
      of_root(static_cast<size_t>(np) + 1, 0);
  count = 0;
  for (int32_t p = 1; p <= np; ++p)
    if (g.parent[p] == p) of_root[p] = ++count;
  for (int32_t p = 1; p <= np; ++p)
    if (g.parent[p] != 0) body[p] = of_root[g.root(p)];
  return body;
}

// Whether the tensor an inertia command gives (Ixx alone: Ixx times the
// identity) has three positive principal moments: a moment of 0 or below
// would leave the body without a rotation about that axis or let the
// rotation grow under a restoring moment. Leading minors, all positive.
bool positive_definite(const std::array<double, 13>& r) {
  const bool full = r[5] != 0.0;
  const double xx = r[4], yy = full ? r[5] : r[4], zz = full ? r[6] : r[4];
  const double xy = full ? r[7] : 0.0, yz = full ? r[8] : 0.0, zx = full ? r[9] : 0.0;
  const double m2 = xx * yy - xy * xy;
  const double m3 = xx * (yy * zz - yz * yz) - xy * (xy * zz - yz * zx) + zx * (xy * yz - yy * zx);
  return xx > 0.0 && m2 > 0.0 && m3 > 0.0;
}

// The 13 reals of the RIGID_BODY_INERTIA command of a master part, or none.
bool find_inertia(int32_t master, std::array<double, 13>& reals) {
  const int32_t kw = kKeywordRigidBodyInertia;
  const int32_t user = part_i2u_(master);
  for (int32_t c = 1; c <= command_count(kw); ++c) {
    const int32_t id = command_record_integer(kw, c, 1);
    if (part_u2i_(id, 0) == 0) error0_(kw, c, 1, 1, kMsgInvalidPartId, 1);
    if (id != user) continue;
    for (int j = 0; j < 13; ++j) reals[j] = command_record_real(kw, c, j + 1);
    if (!(reals[0] > 0.0)) error0_(kw, c, 1, 2, kMsgMassNotPositive, 1);
    if (reals[4] != 0.0 && !positive_definite(reals)) error0_(kw, c, 1, 6, kMsgInvalidValue, 1);
    return true;
  }
  return false;
}

void write_triple(std::string_view label, int32_t k, int w) {
  const double v[3] = {rdata(k, w), rdata(k, w + 1), rdata(k, w + 2)};
  write_rlist_(info_label(label), v, kInfoLabelWidth, 3);
}

void echo_body(int32_t k, int32_t master, const std::vector<int32_t>& slaves) {
  if (k == 1) {
    write_iinfo_("[ RIGID BODIES ]", 0, 16, 0);
    write_blank_();
  }
  write_iinfo_(info_label("  RIGID BODY ID"), k, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Master part ID"), part_i2u_(master), kInfoLabelWidth, 1);
  write_rinfo_(info_label("  Mass"), rdata(k, 1), kInfoLabelWidth);
  write_triple("  Rotational inertia", k, 41);
  write_triple("", k, 44);
  write_triple("", k, 47);
  write_triple("  Center of gravity", k, 2);
  write_triple("  Translational velocity", k, 5);
  write_triple("  Spin", k, 17);
  if (!slaves.empty()) {
    write_blank_();
    write_iinfo_("  Slave parts:", 0, 14, 0);
    std::vector<int32_t> ids;
    for (int32_t p : slaves) ids.push_back(part_i2u_(p));
    write_ilist_(ids, 1, static_cast<int32_t>(ids.size()), 0);
  }
  write_blank_();
}

constexpr std::string_view kRigidRuler =
    "#--------------------------------------------------------------|--------|";
constexpr std::string_view kRigidHead =
    "#                            title                             |   id   |";

void title_row(int32_t master) {
  std::array<char, kPartTitleWidth> title{};
  get_part_title_(master, title);
  std::array<char, kLongTitleWidth> line{};
  title_adjust_(title, line, part_i2u_(master), kPartTitleWidth);
  fwrite_unit(kUnitRigid, "(a2,a60,i10)",
              {"#%", std::string_view(line.data(), 60), part_i2u_(master)});
}

// Pass E for body k: nodes, dependent nodes, inertia command, mass
// properties, echo and title row.
void build_body(int32_t k, const std::vector<int32_t>& body, const std::vector<int32_t>& joined,
                const Grouping& g, std::vector<int32_t>& mask, int32_t& position, bool table) {
  const int32_t n = nodes(), np = parts();
  std::fill(mask.begin(), mask.end(), 0);
  int32_t master = 0;
  std::vector<int32_t> slaves;
  for (int32_t p = 1; p <= np; ++p) {
    if (body[p] != k) continue;
    mark_nodes_in_part_(part_i2u_(p), mask);
    if (master == 0)
      master = p;
    else
      slaves.push_back(p);
  }
  for (size_t c = 0; c < joined.size(); ++c)
    if (joined[c] != 0 && body[joined[c]] == k)
      mark_connector_entity(static_cast<int32_t>(c) + 1, mask);
  for (int32_t p = 1; p <= np; ++p)
    if (body[p] == k) mark_added_nodes(p, mask);
  for (int32_t& m : mask)
    if (m != 0) m = 1;
  // Dependent nodes: higher-order nodes all of whose related nodes are listed.
  const int32_t groups = ig(kMergeLevelCount);
  if (groups > 0 && db_view(slot::ip_jcon_ptr_node).size() > groups) {
    for (int32_t q = db_at(slot::ip_jcon_ptr_node, 1);
         q < db_at(slot::ip_jcon_ptr_node, groups + 1); ++q) {
      const int32_t j = db_at(slot::ip_jcon_node, q);
      if (j < 1 || j > n || mask[j - 1] == 1) continue;
      const int32_t first = db_at(slot::ip_jcon1, 2LL * j - 1),
                    last = db_at(slot::ip_jcon1, 2LL * j + 1);
      if (last <= first) continue;
      bool all = true;
      for (int32_t e = first; e < last && all; ++e) all = mask[db_at(slot::ip_jcon2, e) - 1] == 1;
      if (!all) continue;
      mask[j - 1] = -1;
      idata(k, 2) = 1;
    }
  }
  std::array<double, 13> inertia{};
  const bool given = find_inertia(master, inertia);
  for (int32_t p = 1; p <= np; ++p)
    if (body[p] == k) db_at(slot::ip_part_rdata, 1000LL * (p - 1) + 61) = master;
  db_at(slot::ip_rigid_pid, k) = master;
  init_rigid_2b_(mask, position, k, given ? inertia.data() : nullptr, master, kModeRigidPart);
  double iw[3];
  for (int i = 0; i < 3; ++i)
    iw[i] = rdata(k, 41 + i) * rdata(k, 17) + rdata(k, 44 + i) * rdata(k, 18) +
            rdata(k, 47 + i) * rdata(k, 19);
  double v2 = 0.0, wiw = 0.0;
  for (int i = 0; i < 3; ++i) {
    v2 += rdata(k, 5 + i) * rdata(k, 5 + i);
    wiw += rdata(k, 17 + i) * iw[i];
  }
  rdata(k, 61) = 0.5 * rdata(k, 1) * v2 + 0.5 * wiw;
  echo_body(k, master, slaves);
  if (table) title_row(master);
  (void)g;
}

// Pass B of the connectors: the rigid part that an entity node of each
// connector already belongs to (0: none).
std::vector<int32_t> connector_parts(const Grouping& g) {
  const int32_t count = command_count(kKeywordConnectorRigid);
  std::vector<int32_t> part(static_cast<size_t>(count), 0);
  std::vector<int32_t> mask(static_cast<size_t>(nodes()), 0);
  for (int32_t c = 1; c <= count; ++c) {
    std::fill(mask.begin(), mask.end(), 0);
    mark_connector_entity(c, mask);
    for (int32_t k = 1; k <= nodes(); ++k)
      if (mask[k - 1] != 0 && g.owner[k] != 0) {
        part[c - 1] = g.owner[k];
        break;
      }
  }
  return part;
}

// Pass D of the connectors: own bodies, echo and the title table.
void build_connectors(const std::vector<int32_t>& joined, int32_t& position) {
  const int32_t kw = kKeywordConnectorRigid;
  const int32_t count = command_count(kw);
  if (count == 0) return;
  const bool table =
      ig(kLogFilesFlag) == 1 &&
      unit_open(kUnitConnectorRigid, file_name_slot(kSlotConnectorRigid), UnitMode::kWrite);
  if (table) write_unit_system_out_(kUnitConnectorRigid);
  std::vector<int32_t> mask(static_cast<size_t>(nodes()), 0), list;
  for (int32_t c = 1; c <= count; ++c) {
    if (c == 1) {
      write_iinfo_("[ RIGID CONNECTORS ]", 0, 20, 0);
      write_blank_();
    }
    const int32_t id = command_record_integer(kw, c, 1);
    int32_t k = 0;
    if (joined[c - 1] == 0) {
      k = ++ig(kRigidBodyCount);
      db_at(slot::ip_rigid_pid, k) = -id;
    }
    connector_node_set(c, mask);
    if (k != 0) init_rigid_2b_(mask, position, k, nullptr, 0, kModeConnector);
    list.clear();
    for (int32_t j = 1; j <= nodes(); ++j)
      if (mask[j - 1] != 0) list.push_back(node_i2u_(j));
    write_iinfo_(info_label("  CONNECTOR ID"), id, kInfoLabelWidth, 1);
    write_cinfo_(info_label("  TITLE"), title80(kw, c), kInfoLabelWidth, 20);
    write_iinfo_("  List of nodes:", 0, 16, 0);
    write_ilist_(list, 1, static_cast<int32_t>(list.size()), 0);
    write_blank_();
    if (!table) continue;
    if (c == 1) load_title_table_head(kUnitConnectorRigid);
    std::array<char, 80> title{};
    const std::string_view t = title80(kw, c);
    std::copy_n(t.begin(), std::min<size_t>(t.size(), 80), title.begin());
    std::fill(title.begin() + std::min<size_t>(t.size(), 80), title.end(), ' ');
    std::array<char, kLongTitleWidth> line{};
    title_adjust_(title, line, id, 80);
    load_title_table_line(kUnitConnectorRigid, std::string_view(line.data(), 80), id);
    if (c == count) load_title_table_end(kUnitConnectorRigid);
  }
}

}  // namespace

void connector_node_set(int32_t c, std::vector<int32_t>& mask) {
  mask.assign(static_cast<size_t>(nodes()), 0);
  mark_connector_entity(c, mask);
  for (int32_t& m : mask)
    if (m != 0) m = 1;
  mark_split_twins(mask);
  complete_faces(mask);
  mark_split_twins(mask);
}

}  // namespace rigid

using namespace rigid;

void init_rigid_1_(int32_t& node_list_length) {
  const int32_t n = nodes();
  int64_t capacity = 0;
  int32_t bound = 0;
  std::vector<int32_t> mask(static_cast<size_t>(n), 0);
  for (int32_t p = 1; p <= parts(); ++p) {
    if (!rigid_part(p)) continue;
    ++bound;
    std::fill(mask.begin(), mask.end(), 0);
    mark_nodes_in_part_(part_i2u_(p), mask);
    mark_added_nodes(p, mask);
    capacity += std::count_if(mask.begin(), mask.end(), [](int32_t m) { return m != 0; });
  }
  const int32_t kw = kKeywordConnectorRigid;
  const int32_t connectors = command_count(kw);
  for (int32_t c = 1; c <= connectors; ++c) {
    // A connector body is told from a rigid-part body by its negated ID: an
    // ID of 0 would leave the body unmoved (its nodes held at their start
    // velocity), a negative one would name a part.
    if (command_record_integer(kw, c, 1) <= 0)
      error0_(kw, c, card(kw, c, 1), 1, kMsgInvalidCommandId, 1);
    // The ID names the connector's rows and its prescribed motion.
    for (int32_t b = 1; b < c; ++b)
      if (command_record_integer(kw, b, 1) == command_record_integer(kw, c, 1))
        error0_(kw, c, card(kw, c, 1), 1, kMsgMultiplyDefinedCommandId, 1);
    const int32_t type = command_record_integer(kw, c, 2);
    if (type != kEntityNodeSet && type != kEntityGeometry)
      error0_(kw, c, card(kw, c, 1), 2, kMsgInvalidEntityType, 1);
    connector_node_set(c, mask);
    capacity += 2 * std::count(mask.begin(), mask.end(), 1);
  }
  ig(kRigidConnectorCount) = connectors;
  ig(kRigidBodyCount) = bound + connectors;
  node_list_length = checked_count(capacity);
}

void init_rigid_2_() {
  const int32_t bound = ig(kRigidBodyCount);
  if (bound == 0) return;
  Grouping g = group_parts();
  const std::vector<int32_t> joined = connector_parts(g);
  merge_commands(g);
  int32_t bodies = 0;
  const std::vector<int32_t> body = number_bodies(g, bodies);
  ig(kRigidBodyCount) = bodies;
  for (int32_t p = 1; p <= parts(); ++p)
    if (body[p] != 0 && g.deformable[p] != 0) idata(body[p], 2) = 1;
  db_at(slot::ip_rigid_nptr, 1) = 1;
  int32_t position = 0;
  const bool table = ig(kLogFilesFlag) == 1 && bodies > 0 &&
                     unit_open(kUnitRigid, file_name_slot(kSlotRigid), UnitMode::kWrite);
  if (table) {
    write_unit_system_out_(kUnitRigid);
    for (std::string_view line : {kRigidRuler, kRigidHead, kRigidRuler})
      fwrite_unit(kUnitRigid, "(a73)", {line});
  }
  std::vector<int32_t> mask(static_cast<size_t>(nodes()), 0);
  for (int32_t k = 1; k <= bodies; ++k) build_body(k, body, joined, g, mask, position, table);
  if (table) fwrite_unit(kUnitRigid, "(a1)", {"#"});
  build_connectors(joined, position);
}

void init_rigid_add_nodes_(int32_t) {
  const int32_t kw = kKeywordRigidBodyAddNodes;
  write_iinfo_("[ RIGID BODY ADD NODES ]", 0, 24, 0);
  write_blank_();
  std::vector<int32_t> mask(static_cast<size_t>(nodes()), 0);
  for (int32_t c = 1; c <= command_count(kw); ++c) {
    std::fill(mask.begin(), mask.end(), 0);
    const int32_t type = command_record_integer(kw, c, 3), id = command_record_integer(kw, c, 4);
    error_code_(kw, c, card(kw, c, 2), 3);
    mark_entity(mask, type, id, kw, c, card(kw, c, 2), 3);
    int32_t count = 0;
    double mass = 0.0;
    for (int32_t k = 1; k <= nodes(); ++k)
      if (mask[k - 1] != 0) {
        ++count;
        mass += db_at(slot::ip_node_mass, k);
      }
    write_iinfo_(info_label("  COMMAND ID"), command_record_integer(kw, c, 1), kInfoLabelWidth, 1);
    write_cinfo_(info_label("  TITLE"), title80(kw, c), kInfoLabelWidth, 40);
    write_iinfo_(info_label("  Part ID"), command_record_integer(kw, c, 2), kInfoLabelWidth, 1);
    write_entity_type_info_(type);
    write_iinfo_(info_label("  Entity ID"), type == kEntityAll ? 0 : id, kInfoLabelWidth, 1);
    write_iinfo_(info_label("  Number of added nodes"), count, kInfoLabelWidth, 1);
    write_rinfo_(info_label("  Mass of added nodes"), mass, kInfoLabelWidth);
    write_blank_();
  }
}

void init_rigid_3_() {
  const int32_t kw = kKeywordRigidBodyDamping;
  const int32_t count = command_count(kw);
  ig(kRigidDampingCount) = count;
  for (int32_t j = 1; j <= count; ++j) {
    const int32_t p1 = part_u2i_(command_record_integer(kw, j, 1), 0);
    const int32_t p2 = part_u2i_(command_record_integer(kw, j, 2), 0);
    if (p1 == 0) error0_(kw, j, 1, 1, kMsgInvalidPartId, 1);
    if (p2 == 0) error0_(kw, j, 1, 2, kMsgInvalidPartId, 1);
    const int32_t b1 = part2rigid_(p1), b2 = part2rigid_(p2);
    if (b1 == 0) error0_(kw, j, 1, 1, kMsgPartMustBeRigid, 1);
    if (b2 == 0) error0_(kw, j, 1, 2, kMsgPartMustBeRigid, 1);
    db_at(slot::ip_rigid_idamp, 10LL * (j - 1) + 1) = b1;
    db_at(slot::ip_rigid_idamp, 10LL * (j - 1) + 2) = b2;
    // A negative coefficient would feed energy into the two bodies.
    if (command_record_real(kw, j, 1) < 0.0) error0_(kw, j, 1, 3, kMsgInvalidValue, 1);
    const double end = command_record_real(kw, j, 3);
    db_at(slot::ip_rigid_rdamp, 10LL * (j - 1) + 1) = command_record_real(kw, j, 1);
    db_at(slot::ip_rigid_rdamp, 10LL * (j - 1) + 2) = command_record_real(kw, j, 2);
    db_at(slot::ip_rigid_rdamp, 10LL * (j - 1) + 3) = end == 0.0 ? 1e10 : end;
  }
}

void init_rigid_4_() {
  // Word 4: the body has force or moment load slots (the update reads its
  // 600 slot words only then).
  for (int32_t k = 1; k <= ig(kRigidBodyCount); ++k) {
    idata(k, 4) = 0;
    for (int64_t w = 1; w <= 600; w += 10)
      if (db_at(slot::ip_rigid_iload, 600LL * (k - 1) + w) != 0) idata(k, 4) = 1;
  }
  if (ig(kSymmetryPlaneFirst) == 0 && ig(kSymmetryPlaneFirst + 1) == 0 &&
      ig(kSymmetryPlaneFirst + 2) == 0)
    return;
  constexpr int32_t kOn[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                 {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
  const double* normals = &db_at(slot::ip_symm_plane_dir, 1);
  for (int32_t k = 1; k <= ig(kRigidBodyCount); ++k) {
    int32_t on[3] = {0, 0, 0};
    for (int32_t q = db_at(slot::ip_rigid_nptr, k); q < db_at(slot::ip_rigid_nptr, k + 1); ++q) {
      const int32_t code = db_at(slot::ip_symm_plane_node, db_at(slot::ip_rigid_node, q));
      if (code >= 1 && code <= 7)
        for (int i = 0; i < 3; ++i) on[i] |= kOn[code][i];
    }
    int32_t code = 0;
    for (int32_t c = 0; c < 8; ++c)
      if (kOn[c][0] == on[0] && kOn[c][1] == on[1] && kOn[c][2] == on[2]) code = c;
    idata(k, 1) = reduce_plane_code(code, normals);
  }
}
