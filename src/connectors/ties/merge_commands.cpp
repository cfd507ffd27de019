// Tying commands (*MERGE, *MERGE_NODE_TO_FACE): the cubic faces that follow a
// quadratic neighbour, and the per-command lists of slave nodes, slave faces,
// master nodes and master faces with the constraint level of every slave node.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "ascii_headers.h"
#include "connectors/ties/merge_internal.h"
#include "connectors/ties/merge_setup.h"
#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_placeholders.h"
#include "model/tables/tables_internal.h"
#include "model_sets.h"
#include "model_tables.h"
#include "units.h"

namespace merge {

// Turns the tying commands into four lists per command, laid end to end in shared arrays and
// delimited by pointer arrays. init_merge_1_ makes the same walk twice: pass 1 checks the input,
// writes the titles and counts, and pass 2 stores the entries. Deck commands come first; an
// internal command, present when the merge count exceeds the deck's, takes the last number. Its
// nodes come from the caller's lists, which init_merge_3rd_to_2nd_order_ first translates to
// internal numbers and extends. Within a command, marks in per-node arrays are turned into lists
// in node order.
constexpr int32_t kw = kKeywordMerge;

Command read_command(int32_t c) {
  Command m;
  m.id = tables::int_word(kw, c, 1);
  m.slave_type = tables::int_word(kw, c, 2);
  m.slave_id = tables::int_word(kw, c, 3);
  m.master_type = tables::int_word(kw, c, 4);
  m.master_id = tables::int_word(kw, c, 5);
  m.failure_id = tables::int_word(kw, c, 6);
  m.geometry_id = tables::int_word(kw, c, 7);
  m.penalty = tables::int_word(kw, c, 8);
  m.self_off = tables::int_word(kw, c, 9);
  m.transform = tables::int_word(kw, c, 10);
  // Real words are counted apart from the integer words, so these two start again at 1.
  m.tolerance = tables::real_word(kw, c, 1);
  m.angle = tables::real_word(kw, c, 2);
  return m;
}

// Hands out the stored word itself, the one read_command copies into penalty. A write through it
// changes the command for later reads, but not a Command that was read before.
int32_t& penalty_word(int32_t c) {
  return tables::int_word(kw, c, 8);
}

std::string_view stored_title(int32_t c) {
  const int64_t width = kLongTitleWidth + keyword_record_length(kPoolC, kw);
  return tables::title_text(kw, c, width).substr(0, kLongTitleWidth);
}

int32_t deck_commands() {
  return keyword_command_count(kw);
}

FaceNodes face_nodes(int32_t f) {
  FaceNodes fn;
  get_face_nodes_(f, fn.nodes);
  fn.type = db_at(slot::ip_face_1, 6LL * (f - 1) + 5);
  // A face type outside 1-6 gives a count of 0, which also keeps the table lookup within its
  // range.
  fn.count = fn.type >= 1 && fn.type <= 6 ? kFaceNodeCount[fn.type] : 0;
  return fn;
}

// The pointer array holds one entry past the last face, so the difference also works for that
// face. A result of 1 means a face with an element on one side only, part of the mesh surface.
int32_t face_element_count(int32_t f) {
  return db_at(slot::ip_face_2, f + 1) - db_at(slot::ip_face_2, f);
}

// Returns the first element attached to the face, so the face must have at least one. The entries
// are pairs: p = 5 reads the element from word 9 and its class from word 10.
void face_element(int32_t f, int32_t& element, int32_t& cls) {
  const int32_t p = db_at(slot::ip_face_2, f);
  element = db_at(slot::ip_face_3, 2LL * p - 1);
  cls = db_at(slot::ip_face_3, 2LL * p);
}

bool splitting_active() {
  return ig(kNodeSplitting) > 0;
}

// The group's nodes as stored in the split list, or an empty vector when splitting is off, the
// table is too short for node i, or the node has no group. Callers can therefore loop over the
// result without a test of their own.
std::vector<int32_t> split_group(int32_t i) {
  std::vector<int32_t> group;
  if (!splitting_active() || db_view(slot::ip_split_n2g).size() < 2LL * i) return group;
  const int32_t g = db_at(slot::ip_split_n2g, 2LL * i);
  if (g <= 0) return group;
  // List entries are 12 words long with the node in the first: entry 3 is read from word 25.
  for (int32_t e = db_at(slot::ip_split_ptr, g); e < db_at(slot::ip_split_ptr, g + 1); ++e)
    group.push_back(db_at(slot::ip_split_list, 12LL * (e - 1) + 1));
  return group;
}

}  // namespace merge

namespace {

using merge::FaceNodes;

int64_t node_total() {
  return ig(kNodeCount);
}
int64_t face_total() {
  return ig(kFaceCount);
}
int32_t corner(int32_t f, int k) {
  return db_at(slot::ip_face_1, 6LL * (f - 1) + k);
}
int32_t face_type(int32_t f) {
  return db_at(slot::ip_face_1, 6LL * (f - 1) + 5);
}
// Extra (higher-order) nodes of face f in face-table order.
std::span<const int32_t> extra_nodes(int32_t f) {
  const int32_t first = db_at(slot::ip_face_4, f), end = db_at(slot::ip_face_4, f + 1);
  // Returning here avoids taking the address of an entry that need not exist, as for a face
  // without extra nodes at the end of the list.
  if (end <= first) return {};
  return {&db_at(slot::ip_face_5, first), static_cast<size_t>(end - first)};
}
std::array<int32_t, 4> corners_of(int32_t f) {
  return {corner(f, 1), corner(f, 2), corner(f, 3), corner(f, 4)};
}

int32_t solid_count(int32_t cls) {
  return ig(kSolidCountFirst + cls - 1);
}

// Constraint level of the extra nodes of a slave face, by face type and
// position among its extra nodes.
int32_t extra_level(int32_t type, size_t k) {
  // Nodes on the edges get 2 and nodes inside the face 3, with k counted from 0. A 16-node face
  // (type 6) has 12 extra nodes: k = 7 gives 2 and k = 8 gives 3. With 0 the caller leaves the
  // node's level as it is.
  switch (type) {
    case 3:
      return k < 3 ? 2 : 0;
    case 4:
      return k < 4 ? 2 : k < 5 ? 3 : 0;
    case 5:
      return k < 6 ? 2 : k < 7 ? 3 : 0;
    case 6:
      return k < 8 ? 2 : k < 12 ? 3 : 0;
    default:
      return 0;
  }
}

std::string short_id(int32_t id) {
  std::string t = fortran_format("(i8)", {id});
  t.erase(0, t.find_first_not_of(' '));
  return t;
}

std::string_view slave_text(int32_t type) {
  switch (type) {
    case -9:
      return "Slave SPH";
    case -7:
      return "Slave DP";
    case 1:
      return "Slave NS";
    case 6:
      return "Slave P";
    case 7:
      return "Slave PS";
    case 9:
      return "Slave G";
    case 100:
      return "Slave ALL";
    default:
      return "";
  }
}
std::string_view master_text(int32_t type) {
  switch (type) {
    case -9:
      return " - Master SPH";
    case -7:
      return " - Master DP";
    case 1:
      return " - Master NS";
    case 6:
      return " - Master P";
    case 7:
      return " - Master PS";
    case 9:
      return " - Master G";
    case 100:
      return " - Master ALL";
    default:
      return "";
  }
}

}  // namespace

// The title a command gets when the deck gives none: slave text and ID, then
// master text and ID ("Slave P12 - Master PS3").
std::string merge_automatic_title_(int32_t slave_type, int32_t slave_id, int32_t master_type,
                                   int32_t master_id) {
  std::string t(slave_text(slave_type));
  // A slave ID of 0 leaves a blank in its place, while a master ID of 0 adds nothing.
  t += slave_id != 0 ? short_id(slave_id) : std::string(" ");
  t += master_text(master_type);
  if (master_id != 0) t += short_id(master_id);
  return t;
}

// Row title of the merge title table: the title trimmed, a blank and the
// command number in brackets, cut to 80 characters.
std::string merge_row_title_(std::string_view title, int32_t c) {
  std::string t(title);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  t += " (" + short_id(c) + ")";
  // Also pads a short title with blanks, so that each row has the same width.
  t.resize(kMergeTitleWidth, ' ');
  return t;
}

namespace {

constexpr int kMergeUnit = 114;

void title_table_row(int32_t c, int32_t nmerge, std::string_view title) {
  // The rows share one open file: command 1 opens it and command nmerge writes the closing mark.
  // The calls must therefore run from 1 to nmerge in order, once each, which is why they are made
  // in pass 1 alone.
  if (ig(kLogFilesFlag) != 1) return;
  if (c == 1) {
    open_title_table_file_(kMergeUnit, file_name_slot(kSlotMergeOut), 82);
  }
  fwrite_unit(kMergeUnit, "(a2,a80,i10)", {"#%", merge_row_title_(title, c), c});
  if (c == nmerge) {
    // The TOTAL row, numbered 0, is left out for a single command. The 5 letters and 75 blanks
    // fill the 80 columns.
    if (nmerge > 1)
      fwrite_unit(kMergeUnit, "(a2,a80,i10)", {"#%", std::string("TOTAL").append(75, ' '), 0});
    fwrite_unit(kMergeUnit, "(a1)", {"#"});
  }
}

void store_title(int32_t c, std::string_view title) {
  // The full width is written, with blanks after the end of the title, so nothing of the earlier
  // content of the array remains.
  for (int64_t k = 0; k < kMergeTitleWidth; ++k)
    db_at(slot::ip_merge_title, kMergeTitleWidth * (c - 1) + k + 1) =
        static_cast<size_t>(k) < title.size() ? title[static_cast<size_t>(k)] : ' ';
}

std::string command_title(int32_t c, bool internal) {
  if (internal) return "refined region merged to base mesh";
  std::array<char, kLongTitleWidth> title{};
  int32_t has_title = 0;
  set_title_(merge::stored_title(c), title, has_title, kLongTitleWidth);
  if (has_title == 0) {
    const merge::Command m = merge::read_command(c);
    return merge_automatic_title_(m.slave_type, m.slave_id, m.master_type, m.master_id);
  }
  std::string t(title.data(), title.size());
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// Needed for messages: a title takes up a card of its own and moves the data card down by one.
bool has_stored_title(int32_t c) {
  std::array<char, kLongTitleWidth> title{};
  int32_t has_title = 0;
  set_title_(merge::stored_title(c), title, has_title, kLongTitleWidth);
  return has_title != 0;
}

bool particle_type(int32_t t) {
  return t == -7 || t == -9;
}

// Marks with 1 the node-splitting copies of marked nodes.
void mark_split_copies(std::vector<int32_t>& mask) {
  // The table gives for a copy the node it was made from, or no positive number. Without this step
  // a tie on a node set would miss the copies, which are nodes with numbers of their own.
  if (!merge::splitting_active() || db_view(slot::ip_split_n2m).size() < node_total()) return;
  for (int32_t i = 1; i <= node_total(); ++i) {
    const int32_t m = db_at(slot::ip_split_n2m, i);
    if (m > 0 && mask[static_cast<size_t>(m - 1)] == 1) mask[static_cast<size_t>(i - 1)] = 1;
  }
}

// Part masks (internal part index) of an entity's part list.
std::vector<char> part_mask(const std::vector<int32_t>& user_ids) {
  // One slot more than there are parts, since part indices start at 1. IDs that match no part are
  // dropped without a message here; resolve_side reports them for a single part.
  std::vector<char> mask(static_cast<size_t>(ig(kPartCount)) + 1, 0);
  for (int32_t id : user_ids) {
    const int32_t p = part_u2i_(id, 0);
    if (p >= 1 && p <= ig(kPartCount)) mask[static_cast<size_t>(p)] = 1;
  }
  return mask;
}

bool face_of_parts(int32_t f, const std::vector<char>& mask) {
  // A face between two elements is refused even if both belong to the wanted parts: ties act on
  // the surface.
  if (merge::face_element_count(f) != 1) return false;
  int32_t e = 0, cls = 0;
  merge::face_element(f, e, cls);
  const int32_t p = element_pid_(e, cls);
  return p >= 1 && static_cast<size_t>(p) < mask.size() && mask[static_cast<size_t>(p)] != 0;
}

// Counts in both passes but stores entries only in pass 2, so the two passes must make the same
// calls. The totals run on over the commands, which places each command's entries right behind
// those of the one before.
struct Lists {
  int32_t pass = 1;
  int32_t sn = 0, mn = 0, sf = 0, mf = 0;  // running totals
  void slave_node(int32_t node, int32_t level) {
    ++sn;
    if (pass != 2) return;
    db_at(slot::ip_merge_snode, sn) = node;
    // The level is kept per node and not per command: a node that is slave in two commands ends
    // with the level of the later one.
    db_at(slot::ip_merge_level, node) = level;
  }
  void master_node(int32_t node) {
    ++mn;
    if (pass == 2) db_at(slot::ip_merge_mnode, mn) = node;
  }
  void slave_face(int32_t f) {
    ++sf;
    if (pass == 2) db_at(slot::ip_merge_sface, sf) = f;
  }
  void master_face(int32_t f) {
    ++mf;
    if (pass == 2) db_at(slot::ip_merge_mface, mf) = f;
  }
  // Command c owns the entries from pointer c up to, but not including, pointer c + 1. With 4
  // slave nodes in command 1 and none in command 2, the pointers read 1, 5, 5. A command without
  // entries must be closed too, or the next one would have no valid start.
  void close(int32_t c) {
    db_at(slot::ip_merge_ptr_sn, c + 1) = sn + 1;
    db_at(slot::ip_merge_ptr_mn, c + 1) = mn + 1;
    db_at(slot::ip_merge_ptr_sf, c + 1) = sf + 1;
    db_at(slot::ip_merge_ptr_mf, c + 1) = mf + 1;
  }
};

// An entity side of a command: its node-set or geometry mask and part list.
struct Side {
  int32_t type = 0;
  std::vector<int32_t> set_mask, parts;
  std::vector<char> pmask;
};

// Resolves one side (slave: fields 1, 2; master: fields 3, 4).
Side resolve_side(int32_t c, int32_t card, const merge::Command& m, bool slave) {
  Side s;
  s.type = slave ? m.slave_type : m.master_type;
  int32_t id = slave ? m.slave_id : m.master_id;
  const int32_t type_field = slave ? 1 : 3, id_field = slave ? 2 : 4;
  // From here on the "all" type is an ordinary part set, so later code needs no case for 100.
  if (s.type == 100) s.type = 7, id = kPartSetAllWithMaterial;
  switch (s.type) {
    case 1: {
      s.set_mask.assign(static_cast<size_t>(node_total()), 0);
      mark_set_(id, kKeywordSetNode, s.set_mask, 0);
      if (id == -1) error0_(kKeywordMerge, c, card, id_field, kMsgInvalidNodeSetId, 1);
      mark_split_copies(s.set_mask);
      break;
    }
    case 7: {
      int32_t count = 0;
      // The lookup overwrites id with -1 when the set is unknown; the message needs the number as
      // given.
      const int32_t given = id;
      mark_parts_in_set_(s.parts, count, id, 0);
      if (id == -1) {
        if (slave)
          error1_(kKeywordMerge, c, card, id_field, kMsgInvalidPartSetId, 1, given, m.transform, 5);
        else
          error0_(kKeywordMerge, c, card, id_field, kMsgInvalidPartSetId, 1);
      }
      break;
    }
    case 6:
      if (part_u2i_(id, 0) < 1)
        error1_(kKeywordMerge, c, card, id_field, kMsgInvalidPartId, 1, id, m.transform, 3);
      s.parts.assign(1, id);
      break;
    case 9:
      break;
    default:
      error0_(kKeywordMerge, c, card, type_field, kMsgInvalidEntityType, 1);
  }
  s.pmask = part_mask(s.parts);
  return s;
}

// Rigid slave part: the command becomes a penalty command, with its notice.
void rigid_slave(int32_t c, const Side& slave, std::string_view title) {
  // Works on the resolved part list, so resolve_side has to run first. The return after the first
  // rigid part limits the notice to one per command, and a command that already uses the penalty
  // method gets none.
  if (slave.type != 6 && slave.type != 7) return;
  for (int32_t id : slave.parts) {
    const int32_t p = part_u2i_(id, 0);
    if (p < 1 || part_mtype_(p) != 4) continue;
    if (merge::penalty_word(c) == 0) {
      // Written into the stored command, so that whoever reads it later sees a penalty command.
      merge::penalty_word(c) = 1;
      write_iattention_("Rigid slave part in *MERGE, shifting to penatly based method", 0, 60, 0);
      write_cattention_(
          "  merge command title: ", title.substr(0, std::min<size_t>(40, title.size())), 23, 40);
      write_iattention_("  merge command id:    ", c, 23, 12);
      write_iattention_("  part id:             ", id, 23, 12);
      write_battention_();
      attention_raise_(attention::kRigidSlaveInMerge);
    }
    return;
  }
}

const double* coord(int32_t n) {
  return &db_at(slot::ip_node_coord, 3LL * (n - 1) + 1);
}

// Slave nodes and faces of a deck command.
void slave_lists(int32_t c, int32_t card, const merge::Command& m, const Side& side, Lists& out,
                 std::vector<int32_t>& level) {
  // The array is shared by all deck commands; marks left from the previous one would add its nodes
  // to this one.
  std::fill(level.begin(), level.end(), 0);
  if (side.type == 9) {
    int32_t g = m.slave_id;
    mark_nodes_in_geometry_(g, level, 0);
    if (g == -1)
      error1_(kKeywordMerge, c, card, 2, kMsgInvalidGeometryId, 1, m.slave_id, m.transform, 5);
  } else if (side.type == 1) {
    level = side.set_mask;
  }
  GeoRecord record{};
  int32_t gtype = 0, gid = m.geometry_id;
  // The geometry limits part sides alone. Node-set and geometry slaves take their faces from the
  // marked nodes and skip this filter.
  if (gid != 0 && (side.type == 6 || side.type == 7)) get_geo_data_(gid, gtype, record, 0);
  for (int32_t f = 1; f <= face_total(); ++f) {
    const std::array<int32_t, 4> k = corners_of(f);
    // A triangle has 0 as fourth corner; repeating the third gives the loops below four usable
    // nodes and keeps index n - 1 from becoming -1.
    const std::array<int32_t, 4> q = {k[0], k[1], k[2], k[3] != 0 ? k[3] : k[2]};
    if (side.type == 1 || side.type == 9) {
      // A slave face needs all its corners marked, whereas for a master face one marked corner is
      // enough.
      bool all = true;
      for (int32_t n : q) all = all && n > 0 && level[static_cast<size_t>(n - 1)] != 0;
      if (all) out.slave_face(f);
      continue;
    }
    if (!face_of_parts(f, side.pmask)) continue;
    if (m.geometry_id != 0) {
      bool inside_all = true;
      for (int32_t n : q) {
        int32_t inside = 0;
        geometry_inside_(std::span<const double, 3>(coord(n), 3), record, gtype, inside, 0.0);
        inside_all = inside_all && inside != 0;
      }
      if (!inside_all) continue;
    }
    // Levels are assigned without a comparison, so for a node shared by several faces the last
    // face visited decides.
    for (int32_t n : q) level[static_cast<size_t>(n - 1)] = 1;
    const std::span<const int32_t> extra = extra_nodes(f);
    for (size_t j = 0; j < extra.size(); ++j) {
      const int32_t lv = extra_level(face_type(f), j);
      if (lv != 0 && extra[j] > 0) level[static_cast<size_t>(extra[j] - 1)] = lv;
    }
    out.slave_face(f);
  }
  // Copies inherit level 1 only. A copy of a node with level 2 or 3 gets nothing from this loop.
  if (merge::splitting_active() && db_view(slot::ip_split_n2m).size() >= node_total())
    for (int32_t i = 1; i <= node_total(); ++i) {
      const int32_t src = db_at(slot::ip_split_n2m, i);
      if (src > 0 && level[static_cast<size_t>(src - 1)] == 1)
        level[static_cast<size_t>(i - 1)] = 1;
    }
  // Reading the list off the per-node array gives ascending node numbers without repeats, however
  // many faces share a node.
  for (int32_t i = 1; i <= node_total(); ++i)
    if (level[static_cast<size_t>(i - 1)] != 0)
      out.slave_node(i, level[static_cast<size_t>(i - 1)]);
}

void mark_face_nodes(int32_t f, std::vector<int32_t>& mask) {
  const FaceNodes fn = merge::face_nodes(f);
  // Unused places in the 16-entry array hold no positive number and are passed over, so the face
  // type need not be known.
  for (int k = 0; k < 16; ++k)
    if (fn.nodes[static_cast<size_t>(k)] > 0)
      mask[static_cast<size_t>(fn.nodes[static_cast<size_t>(k)] - 1)] = 1;
}

// Master nodes and faces of a deck command.
void master_lists(int32_t c, int32_t card, const merge::Command& m, const Side& side, Lists& out,
                  std::vector<int32_t>& mask) {
  std::fill(mask.begin(), mask.end(), 0);
  if (side.type == 9) {
    int32_t g = m.master_id;
    mark_nodes_in_geometry_(g, mask, 0);
    if (g == -1) error0_(kKeywordMerge, c, card, 4, kMsgInvalidGeometryId, 1);
  }
  // The faces are tested against this copy because mask grows as faces are accepted. Tested
  // against mask itself, each accepted face would mark its neighbours' corners and the selection
  // would creep across the surface.
  const std::vector<int32_t> inside = mask;
  for (int32_t f = 1; f <= face_total(); ++f) {
    bool master = false;
    if (side.type == 1 || side.type == 9) {
      const std::vector<int32_t>& marks = side.type == 1 ? side.set_mask : inside;
      for (int32_t n : corners_of(f))
        master = master || (n > 0 && marks[static_cast<size_t>(n - 1)] != 0);
    } else {
      master = face_of_parts(f, side.pmask);
    }
    if (!master) continue;
    out.master_face(f);
    mark_face_nodes(f, mask);
  }
  // For a geometry side the mask still holds the nodes found inside it, so they are listed even if
  // no master face uses them. For a node set, a node without a face does not appear.
  for (int32_t i = 1; i <= node_total(); ++i)
    if (mask[static_cast<size_t>(i - 1)] != 0) out.master_node(i);
}

bool failure_known(int32_t id) {
  const int32_t records = keyword_command_count(kKeywordMergeFailure);
  for (int32_t k = 1; k <= records; ++k)
    if (tables::int_word(kKeywordMergeFailure, k, 1) == id) return true;
  return false;
}

// One deck command of either pass.
void deck_command(int32_t c, int32_t pass, Lists& out, std::vector<int32_t>& level,
                  std::vector<int32_t>& mask, int32_t& previous_id) {
  merge::Command m = merge::read_command(c);
  // Number of the data card within the command, for the messages: with both an ID card and a title
  // card in front of it, it is card 3.
  const int32_t card = 1 + (m.id != 0 ? 1 : 0) + (has_stored_title(c) ? 1 : 0);
  // Comparing with the previous command alone is enough: if some commands have an ID and others
  // none, at least one neighbouring pair differs.
  if (c > 1 && ((m.id != 0) != (previous_id != 0))) {
    if (m.id != 0)
      error1_(kKeywordMerge, c, 1, 0, kMsgIdsForAllOrNone, 1, m.id, m.transform, 5);
    else
      error0_(kKeywordMerge, c, 1, 0, kMsgIdsForAllOrNone, 1);
  }
  previous_id = m.id;
  const std::string title = command_title(c, false);
  if (pass == 1) {
    title_table_row(c, ig(kMergeCount), title);
    store_title(c, title);
  }
  // Particle commands get empty lists but are still closed, so the pointers of the commands after
  // them stay in step. Their title has been stored by now.
  if (particle_type(m.slave_type) || particle_type(m.master_type)) {
    out.close(c);
    return;
  }
  if (m.tolerance < 0.0) error0_(kKeywordMerge, c, card, 5, kMsgNegativeMergeTolerance, 1);
  if (m.geometry_id != 0) {
    int32_t g = m.geometry_id, type = 0;
    GeoRecord record{};
    get_geo_data_(g, type, record, 0);
    if (g == -1)
      error1_(kKeywordMerge, c, card, 7, kMsgInvalidGeometryId, 1, m.geometry_id, m.transform, 5);
  }
  if (pass == 1 && m.failure_id != 0 && !failure_known(m.failure_id))
    error1_(kKeywordMerge, c, card, 6, kMsgInvalidFailureId, 1, m.failure_id, m.transform, 5);
  const Side slave = resolve_side(c, card, m, true);
  if (pass == 1) rigid_slave(c, slave, title);
  const Side master = resolve_side(c, card, m, false);
  slave_lists(c, card, m, slave, out, level);
  master_lists(c, card, m, master, out, mask);
  out.close(c);
}

// The internal command's lists from the hanging and cubic-face nodes.
void internal_command(int32_t c, const std::vector<int32_t>& slaves,
                      const std::vector<int32_t>& masters, Lists& out) {
  // Expects internal node numbers between 1 and the node count, as internal_lists delivers them,
  // since they index the masks directly. All slaves get level 1.
  std::vector<char> in_slave(static_cast<size_t>(node_total()) + 1, 0),
      in_master(static_cast<size_t>(node_total()) + 1, 0);
  for (int32_t n : slaves) {
    in_slave[static_cast<size_t>(n)] = 1;
    out.slave_node(n, 1);
  }
  for (int32_t n : masters) in_master[static_cast<size_t>(n)] = 1;
  for (int32_t f = 1; f <= face_total(); ++f) {
    int32_t in = 0;
    for (int32_t n : corners_of(f)) in += n > 0 && in_slave[static_cast<size_t>(n)] ? 1 : 0;
    // Two marked corners, that is one edge, make a slave face; a master face needs all its corners
    // marked, with the 0 of a triangle passed over.
    if (in > 1) out.slave_face(f);
  }
  for (int32_t n : masters) out.master_node(n);
  for (int32_t f = 1; f <= face_total(); ++f) {
    bool all = true;
    for (int32_t n : corners_of(f)) all = all && (n == 0 || in_master[static_cast<size_t>(n)]);
    if (!all) continue;
    out.master_face(f);
    // Appended without a look at what is listed already, so a node on an edge shared by two master
    // faces appears twice and is counted twice.
    for (int32_t n : extra_nodes(f)) out.master_node(n);
  }
  out.close(c);
}

// Step 1: the internal command's slave and master nodes as node lists.
void internal_lists(const std::vector<int32_t>& slave_list, int32_t slave_count,
                    const std::vector<int32_t>& master_list, int32_t master_count,
                    std::vector<int32_t>& slaves, std::vector<int32_t>& masters) {
  const size_t n = static_cast<size_t>(node_total());
  std::vector<int32_t> smask(n, 0), mmask(n, 0);
  const auto mark = [&](std::vector<int32_t>& mask, int32_t node) {
    // Drops the 0 or negative number of a node that was not found, which would index outside the
    // mask.
    if (node < 1 || static_cast<size_t>(node) > n) return;
    mask[static_cast<size_t>(node - 1)] = 1;
    // The whole split group is marked with the node, so that the tie holds whichever of its nodes
    // an element uses.
    for (int32_t g : merge::split_group(node)) mask[static_cast<size_t>(g - 1)] = 1;
  };
  for (int32_t k = 0; k < slave_count; ++k) mark(smask, slave_list[static_cast<size_t>(k)]);
  for (int32_t k = 0; k < master_count; ++k) mark(mmask, master_list[static_cast<size_t>(k)]);
  for (int32_t f = 1; f <= face_total(); ++f) {
    int32_t in = 0;
    bool all_master = true;
    for (int32_t node : corners_of(f)) {
      if (node == 0) continue;
      in += smask[static_cast<size_t>(node - 1)];
      all_master = all_master && mmask[static_cast<size_t>(node - 1)] != 0;
    }
    // A face with fewer than two slave corners has no edge on the tie, and one whose corners are
    // all masters belongs to the other side. For the faces that remain, the edge and interior
    // nodes become slaves along with the corners.
    if (in < 2 || all_master) continue;
    for (int32_t e : extra_nodes(f)) smask[static_cast<size_t>(e - 1)] = 1;
  }
  for (size_t i = 0; i < n; ++i) {
    if (smask[i]) slaves.push_back(static_cast<int32_t>(i + 1));
    if (mmask[i]) masters.push_back(static_cast<int32_t>(i + 1));
  }
}

// These records add no list entries and leave the totals alone. Pass 1 only reports the tie, under
// the number after the last merge command, and pass 2 sets the levels.
void node_to_face_records(int32_t pass, int32_t nmerge) {
  constexpr int32_t k126 = kKeywordMergeNodeToFace;
  const int32_t records = keyword_command_count(k126);
  if (records == 0) return;
  if (pass == 1) {
    // The heading is written here only if there are no merge commands.
    if (nmerge == 0) {
      write_iinfo_("[ MERGE DEFINITIONS ]", 0, 21, 0);
      write_blank_();
    }
    write_iinfo_(info_label("  COMMAND ID"), nmerge + 1, kInfoLabelWidth, 1);
    write_cinfo_(info_label("  TITLE"), "automatic merge", kInfoLabelWidth, 15);
    write_blank_();
    return;
  }
  for (int32_t k = 1; k <= records; ++k) {
    const int32_t s = node_u2i_(tables::int_word(k126, k, 1), 0);
    if (s < 1) continue;
    std::array<int32_t, 4> c{};
    for (int j = 0; j < 4; ++j) {
      const int32_t id = tables::int_word(k126, k, 2 + j);
      // An ID of 0 is allowed and marks a corner that is not there, as in a triangle; any other ID
      // that matches no node is an error.
      c[static_cast<size_t>(j)] = id != 0 ? node_u2i_(id, 0) : 0;
      if (id != 0 && c[static_cast<size_t>(j)] < 1)
        error1_(k126, k, 1, 2 + j, kMsgInvalidNodeId, 1, id, 0, 0);
    }
    // The level is set only if the corners form a face of the mesh. Running after the commands, it
    // replaces a level that one of them gave the node.
    if (corner_nodes_2_face_id_(c, 0) < 1) continue;
    db_at(slot::ip_merge_level, s) = 1;
    for (int32_t g : merge::split_group(s)) db_at(slot::ip_merge_level, g) = 1;
  }
}

}  // namespace

void init_merge_3rd_to_2nd_order_(std::vector<int32_t>& slave_list, int32_t& slave_count,
                                  std::vector<int32_t>& master_list, int32_t& master_count) {
  // Both lists are translated in place, before the early return. The call must therefore be made
  // once: a second one would take internal numbers for user numbers.
  for (int32_t k = 0; k < slave_count; ++k)
    slave_list[static_cast<size_t>(k)] = node_u2i_(slave_list[static_cast<size_t>(k)], 0);
  for (int32_t k = 0; k < master_count; ++k)
    master_list[static_cast<size_t>(k)] = node_u2i_(master_list[static_cast<size_t>(k)], 0);
  const bool cubic = solid_count(5) + solid_count(6) + solid_count(9) > 0;
  const bool quadratic = solid_count(3) + solid_count(4) + solid_count(8) > 0;
  // Without both orders in the model there is no such interface, and the lists keep their order
  // and any repeats.
  if (!cubic || !quadratic) return;
  const size_t n = static_cast<size_t>(node_total());
  std::vector<char> smask(n + 1, 0), mmask(n + 1, 0);
  for (int32_t k = 0; k < slave_count; ++k)
    smask[static_cast<size_t>(slave_list[static_cast<size_t>(k)])] = 1;
  for (int32_t k = 0; k < master_count; ++k)
    mmask[static_cast<size_t>(master_list[static_cast<size_t>(k)])] = 1;
  for (int32_t f = 1; f <= face_total(); ++f) {
    const int32_t t = face_type(f);
    if (t != 3 && t != 4) continue;
    // Looks for the partner face on the same corners. The quadratic face gives all its nodes as
    // masters; of the cubic face only the extra nodes become slaves, since the corners are common
    // to both.
    const int32_t g = corner_nodes_2_face_id_(corners_of(f), 3);
    if (g < 1) continue;
    for (int32_t c : corners_of(f))
      if (c > 0) mmask[static_cast<size_t>(c)] = 1;
    for (int32_t e : extra_nodes(f)) mmask[static_cast<size_t>(e)] = 1;
    for (int32_t e : extra_nodes(g)) smask[static_cast<size_t>(e)] = 1;
  }
  // An entry 0 marked nothing; slot 0 of the masks is never listed.
  const auto rebuild = [&](const std::vector<char>& mask, std::vector<int32_t>& list,
                           int32_t& count) {
    // The list comes out sorted and without repeats. It may grow but does not shrink, so entries
    // past count are left over and count, not the size, tells its length.
    count = 0;
    for (size_t i = 1; i <= n; ++i)
      if (mask[i]) {
        if (static_cast<size_t>(count) >= list.size()) list.resize(static_cast<size_t>(count) + 1);
        list[static_cast<size_t>(count++)] = static_cast<int32_t>(i);
      }
  };
  rebuild(smask, slave_list, slave_count);
  rebuild(mmask, master_list, master_count);
}

void init_merge_1_(int32_t pass, std::vector<int32_t>& slave_list, int32_t slave_count,
                   std::vector<int32_t>& master_list, int32_t master_count, int32_t& slave_nodes,
                   int32_t& master_nodes, int32_t& slave_faces, int32_t& master_faces) {
  // Lists built from rejected input could index outside the arrays. The four totals keep the
  // values the caller passed in.
  if (pass == 2 && ig(kInputErrorFlag) != 0) return;
  const int32_t nmerge = ig(kMergeCount);
  const int32_t deck = merge::deck_commands();
  const bool internal = nmerge > deck;
  std::vector<int32_t> slaves, masters;
  internal_lists(slave_list, slave_count, master_list, master_count, slaves, masters);
  // The first command starts at entry 1; close then sets each following start from the running
  // totals.
  for (slot::I p :
       {slot::ip_merge_ptr_sn, slot::ip_merge_ptr_mn, slot::ip_merge_ptr_sf, slot::ip_merge_ptr_mf})
    if (db_view(p).size() >= 1) db_at(p, 1) = 1;
  Lists out;
  out.pass = pass;
  std::vector<int32_t> level(static_cast<size_t>(node_total()), 0), mask(level);
  int32_t previous_id = 0;
  // Ascending order is required: close(c) takes the totals reached so far as the end of command c,
  // and the ID check compares with the command before.
  for (int32_t c = 1; c <= deck; ++c) deck_command(c, pass, out, level, mask, previous_id);
  if (internal) {
    if (pass == 1) {
      const std::string title = command_title(nmerge, true);
      title_table_row(nmerge, nmerge, title);
      store_title(nmerge, title);
    }
    internal_command(nmerge, slaves, masters, out);
  }
  node_to_face_records(pass, nmerge);
  slave_nodes = out.sn;
  master_nodes = out.mn;
  slave_faces = out.sf;
  master_faces = out.mf;
}

bool refuse_unbuilt_merge_kinds_() {
  bool refused = false;
  // Goes on after a refusal, so that each command concerned gets its own message.
  for (int32_t c = 1; c <= merge::deck_commands(); ++c) {
    const merge::Command m = merge::read_command(c);
    // A particle sub-domain as first entity is tied by the particle domain;
    // as second entity only it is not built.
    if (particle_type(m.slave_type) || !particle_type(m.master_type)) continue;
    const int32_t card = 1 + (m.id != 0 ? 1 : 0) + (has_stored_title(c) ? 1 : 0);
    error0_(kKeywordMerge, c, card, 3, kMsgCommandNotAvailable, 0);
    refused = true;
  }
  return refused;
}
