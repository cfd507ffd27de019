// BC_MOTION set-up: every command becomes per-degree-of-freedom prescription
// records of nodes (applied by the cycle stage) or of rigid bodies (applied
// by the rigid-body update); conflicts are checked; echo and the title table
// of "prescribed.out".
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bc_motion_rigid.h"
#include "curves.h"
#include "database.h"
#include "file_names.h"
#include "globals.h"
#include "include_transform.h"
#include "keyword_ids.h"
#include "load_history.h"
#include "loads.h"
#include "loads_internal.h"
#include "logs.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_sets.h"
#include "text.h"

namespace {

// Turns each command into records through two runs of the same loop: init_bc_motion_ counts in
// pass 1 and writes in pass 2. For a command it reads and checks the cards, marks the target in a
// node mask, hands rigid bodies to bc_motion_rigid, and spreads the marks to higher-order nodes
// before node records are made. The start-index array links the passes: it holds counts, then
// running sums, and at last the first record of each range. Pass 1 must therefore be complete
// before pass 2 starts, and both must select the same records.
constexpr int32_t kw = kKeywordBcMotion;
constexpr double kNoEnd = 1e20;
constexpr int32_t kRigidMaterial = 4;
constexpr int32_t kEntityRigidConnector = 41;
constexpr int kCards = 6;
const char* const kCodeNames[8] = {"none", "X", "Y", "Z", "XY", "YZ", "ZX", "XYZ"};

// Holds one motion card, with the IDs as entered beside the internal numbers that init_bc_motion_
// looks up later. A curve still 0 after that means the card gives no record.
struct MotionCard {
  int32_t kind, direction, curve_id, function_id;
  double scale;
  int32_t curve = 0, function = 0;
};

// Entered coordinate system IDs and their looked-up numbers are both kept, because the echo prints
// the former and the records store the latter. The translation and rotation codes index
// eight-entry tables, so they must lie in 0 to 7 before echo or command_rows uses them.
struct MotionCommand {
  int32_t id, type, entity, translation, rotation, csys_t_id, csys_r_id, transform;
  int32_t negative_rotation = 0, csys_t = 0, csys_r = 0;
  double start, end;
  std::array<MotionCard, kCards> cards;
};

// Integers 8 to 31 hold the six cards, four to a card, and integer 32 follows them with the
// transform: card k = 2 reads integers 16 to 19 and real 5. Lookups and range checks are left to
// init_bc_motion_.
MotionCommand read_command(int32_t i) {
  MotionCommand c{};
  auto iw = [i](int32_t j) { return command_record_integer(kw, i, j); };
  c.id = iw(1);
  c.type = iw(2);
  c.entity = iw(3);
  c.translation = iw(4);
  c.rotation = iw(5);
  c.csys_t_id = iw(6);
  c.csys_r_id = iw(7);
  c.transform = iw(32);
  c.start = command_record_real(kw, i, 1);
  c.end = command_record_real(kw, i, 2);
  // An end of 0 means no end. Left at 0, a command with a positive start would fail the check of
  // start against end.
  if (c.end == 0.0) c.end = kNoEnd;
  // The sign of the rotational system ID carries a flag: -7 becomes system 7 with
  // negative_rotation 1. It has to be taken off before csys_lookup, which searches by ID.
  if (c.csys_r_id < 0) {
    c.csys_r_id = -c.csys_r_id;
    c.negative_rotation = 1;
  }
  for (int k = 0; k < kCards; ++k) {
    MotionCard& m = c.cards[k];
    m.kind = iw(8 + 4 * k);
    m.direction = iw(9 + 4 * k);
    m.curve_id = iw(10 + 4 * k);
    m.function_id = iw(11 + 4 * k);
    m.scale = command_record_real(kw, i, 3 + k);
    // A scale of 0 counts as not entered, so a card cannot use it to switch its curve off.
    if (m.scale == 0.0) m.scale = 1.0;
  }
  return c;
}

// ID 0 is the global system and gives 0 without a lookup, so a 0 found for another ID can be
// reported as an unknown system.
int32_t csys_lookup(int32_t i, int32_t id) {
  if (id == 0) return 0;
  const int32_t c = csys_u2i_(id, 0);
  if (c == 0) error0_(kw, i, 0, 0, kMsgInvalidCoordinateSystemId, 1);
  return c;
}

// The first 80 characters of the title of command i: BC_MOTION keeps titles
// of 160 characters, one per command.
std::string_view title_of(int32_t i) {
  // Positions count from 1: command 3 starts at 160 * 2 + 1 = 321 and gives characters 321 to 400.
  return command_text(kw, 160LL * (i - 1) + 1, 80);
}

// Needs the results of the whole command, namely the final count of marked nodes and whether a
// body got records, so it is called after all marking is done.
void echo(int32_t i, const MotionCommand& c, int32_t marked, bool rigid) {
  if (i == 1) {
    write_iinfo_("[ BC MOTION ]", 0, 13, 0);
    write_blank_();
  }
  write_iinfo_(info_label("  DEFINITION"), i, kInfoLabelWidth, 1);
  if (c.id != 0)
    write_iinfo_(info_label("  COMMAND ID"), c.id, kInfoLabelWidth, 1);
  else
    write_cinfo_(info_label("  COMMAND ID"), "not defined", kInfoLabelWidth, 11);
  const std::string_view title = trim_right_blanks(title_of(i));
  write_cinfo_(info_label("  TITLE"), title.empty() ? "not defined" : title, kInfoLabelWidth, 80);
  const char* label = nullptr;
  switch (c.type) {
    case kEntityNode:
      label = "  Node ID";
      break;
    case kEntityNodeSet:
      label = "  Node set ID";
      break;
    case kEntityPart:
      label = "  Part ID";
      break;
    case kEntityPartSet:
      label = "  Part set ID";
      break;
    case kEntityGeometrySet:
      label = "  Geometry set ID";
      break;
    case kEntityGeometry:
      label = "  Geometry ID";
      break;
    case kEntityRigidConnector:
      label = "  Rigid connector ID";
      break;
    default:
      break;
  }
  // Types without a label in the switch, such as face sets, get no target line.
  if (c.type == kEntityAll)
    write_iinfo_(info_label("  All parts included"), 0, kInfoLabelWidth, 0);
  else if (label != nullptr)
    write_iinfo_(info_label(label), c.entity, kInfoLabelWidth, 1);
  write_cinfo_(info_label("  Translational constraint"), kCodeNames[c.translation], kInfoLabelWidth,
               static_cast<int32_t>(std::strlen(kCodeNames[c.translation])));
  write_cinfo_(info_label("  Rotational constraint"), kCodeNames[c.rotation], kInfoLabelWidth,
               static_cast<int32_t>(std::strlen(kCodeNames[c.rotation])));
  for (auto [text, id] : {std::pair{"  Coord. system ID (transl)", c.csys_t_id},
                          std::pair{"  Coord. system ID (rot)", c.csys_r_id}}) {
    if (id == 0)
      write_cinfo_(info_label(text), "global", kInfoLabelWidth, 6);
    else
      write_iinfo_(info_label(text), id, kInfoLabelWidth, 1);
  }
  if (!rigid) write_iinfo_(info_label("  Number of nodes"), marked, kInfoLabelWidth, 1);
  write_blank_();
  const char* kinds_t[3] = {
      "  Prescribed acceleration:", "  Prescribed velocity:", "  Prescribed displacement:"};
  const char* kinds_r[3] = {
      "  Prescribed angular acceleration:", "  Prescribed spin:", "  Prescribed rotation:"};
  const char* axes[3] = {"X", "Y", "Z"};
  for (const MotionCard& m : c.cards) {
    // Unfilled cards have direction 0 and are passed over; the same test keeps m.kind within the
    // three-entry name tables. A card with a direction but no curve is still printed, though it
    // gives no record.
    if (m.direction < 1 || m.direction > 6 || m.kind < 0 || m.kind > 2) continue;
    const bool rotation = m.direction > 3;
    const char* kind = rotation ? kinds_r[m.kind] : kinds_t[m.kind];
    write_iinfo_(kind, 0, static_cast<int32_t>(std::strlen(kind)), 0);
    // Directions 4 to 6 are rotations about the same three axes: direction 5 gives (5 - 1) % 3 =
    // 1, the Y axis.
    write_cinfo_(info_label(rotation ? "  Rotational axis" : "  Direction"),
                 axes[(m.direction - 1) % 3], kInfoLabelWidth, 1);
    write_iinfo_(info_label("  Curve ID"), m.curve_id, kInfoLabelWidth, 1);
    write_rinfo_(info_label("  Curve scale factor"), m.scale, kInfoLabelWidth);
    write_iinfo_(info_label("  Activation function ID"), m.function_id, kInfoLabelWidth, 1);
    write_blank_();
  }
}

// Start-index position of (d, n): one block of count + 1 entries per DOF.
int64_t ptr_pos(int32_t d, int32_t n, int32_t count) {
  // With 10 nodes a block has 11 entries, so d = 2, n = 3 sits at 11 + 3 = 14. The extra entry
  // closes the range of the last node, and the cast comes first so that the product is formed in
  // 64 bits.
  return static_cast<int64_t>(d - 1) * (count + 1) + n;
}

// Higher-order nodes follow their corners: marked when every corner of their
// edge (or face) is marked, else unmarked.
void follow_corners(std::vector<int32_t>& mask) {
  // The edge result overwrites whatever the target itself marked on the inner nodes of the edge.
  // Edges are done here because the face loop leaves the edge nodes out.
  const int32_t edges = ig(kEdgeCount);
  for (int32_t e = 1; e <= edges; ++e) {
    const int64_t b = 6LL * (e - 1);
    const bool ends = mask[db_at(slot::ip_edge_1, b + 1) - 1] != 0 &&
                      mask[db_at(slot::ip_edge_1, b + 2) - 1] != 0;
    for (int32_t k = 3; k <= 4; ++k) {
      const int32_t node = db_at(slot::ip_edge_1, b + k);
      if (node > 0) mask[node - 1] = ends ? 1 : 0;
    }
  }
  // Number of edge nodes at the head of a face's node list, by face type: type 5 skips 6 entries.
  // Without the skip, an edge node with both ends marked would be cleared again by a face that has
  // another corner unmarked.
  constexpr int32_t kEdgeNodes[7] = {0, 0, 0, 3, 4, 6, 8};
  const int32_t faces = ig(kFaceCount);
  for (int32_t f = 1; f <= faces; ++f) {
    const int64_t b = 6LL * (f - 1);
    bool corners = true;
    for (int32_t k = 1; k <= 4; ++k) {
      const int32_t node = db_at(slot::ip_face_1, b + k);
      // An empty corner position holds 0 and is left out of the test instead of counting as
      // unmarked.
      if (node > 0) corners = corners && mask[node - 1] != 0;
    }
    const int32_t type = db_at(slot::ip_face_1, b + 5);
    const int32_t first =
        db_at(slot::ip_face_4, f) + (type >= 1 && type <= 6 ? kEdgeNodes[type] : 0);
    const int32_t last = db_at(slot::ip_face_4, f + 1);
    for (int32_t p = first; p < last; ++p) {
      const int32_t node = db_at(slot::ip_face_5, p);
      if (node > 0) mask[node - 1] = corners ? 1 : 0;
    }
  }
}

// The line of command i's first card: one further down behind a title.
int32_t first_card_line(int32_t i) {
  return trim_right_blanks(title_of(i)).empty() ? 1 : 2;
}

// Marks the nodes of a node target; rotational constraints are refused.
void mark_target(int32_t i, const MotionCommand& c, int32_t node_offset,
                 std::vector<int32_t>& mask) {
  const int32_t n = ig(kNodeCount);
  const std::span<int32_t> nodes(mask.data(), static_cast<size_t>(n));
  if (c.type == kEntityNode) {
    // A directly named node is shifted by the node offset of the include transform before the
    // lookup; the set IDs further down are passed on as entered.
    const int32_t k = node_u2i_(c.entity + node_offset, 0);
    if (k == 0) error0_(kw, i, 0, 0, kMsgInvalidNodeId, 1);
    mask[k - 1] = 1;
    mark_split_copies_of_(k, nodes);
    return;
  }
  if (c.rotation != 0)
    error0_(kw, i, first_card_line(i), 4, kMsgRotationalConstraintNeedsRigidBody, 1);
  if (c.type == kEntityFaceSet) {
    mark_face_set_nodes(c.entity, nodes, kw, i);
    return;
  }
  if (c.type == kEntityAll)
    mark_entity_nodes(kw, i, kEntityPartSet, -100, nodes);
  else
    mark_entity_nodes(kw, i, c.type, c.entity, nodes);
}

// Conflict check of the node records of one (d, n).
void check_conflicts(int64_t first, int64_t last) {
  // Compares the records first to last - 1 in pairs. A record counts as fixed when its curve
  // number is 0.
  for (int64_t a = first; a < last; ++a)
    for (int64_t b = a + 1; b < last; ++b) {
      const bool fixed_a = db_at(slot::ip_node_ipresc, 10 * (a - 1) + 1) == 0;
      const bool fixed_b = db_at(slot::ip_node_ipresc, 10 * (b - 1) + 1) == 0;
      if (!node_records_conflict(fixed_a, db_at(slot::ip_node_rpresc, 10 * (a - 1) + 2),
                                 db_at(slot::ip_node_rpresc, 10 * (a - 1) + 3), fixed_b,
                                 db_at(slot::ip_node_rpresc, 10 * (b - 1) + 2),
                                 db_at(slot::ip_node_rpresc, 10 * (b - 1) + 3)))
        continue;
      // Pass 2 fills a range from its top down, so the record with the lower index was written
      // later. When the two come from different commands, the message names the later command.
      const int32_t command = db_at(slot::ip_node_ipresc, 10 * (a - 1) + 3);
      error0_(kw, command, 0, 0, kMsgConflictingNodeDefinitions, 1);
    }
}

// Rigid records of one body: the motion cards with a curve, then the fixed
// DOFs of the six flags. Node targets give no activation functions.
void write_rigid_records(int32_t pass, int32_t i, const MotionCommand& c, int32_t body,
                         const int32_t* fixed, bool functions) {
  // Both passes take the same walk, so pass 1 counts exactly what pass 2 adds. Directions 1 to 3
  // use the translational coordinate system, 4 to 6 the rotational one.
  for (int32_t d = 1; d <= 6; ++d) {
    const int32_t csys = d <= 3 ? c.csys_t : c.csys_r;
    for (const MotionCard& m : c.cards)
      if (m.curve != 0 && m.direction == d)
        bc_motion_rigid::add(pass, d, body,
                             {m.curve, m.kind, c.negative_rotation, csys, i,
                              functions ? m.function : 0, m.scale, c.start, c.end});
    if (fixed[d - 1] != 0)
      bc_motion_rigid::add(pass, d, body,
                           {0, 0, c.negative_rotation, csys, i, 0, 0.0, c.start, c.end});
  }
}

// Spreads the two codes into six flags, translations in entries 0 to 2 and rotations in 3 to 5,
// which is the d - 1 order that write_rigid_records reads.
void command_rows(const MotionCommand& c, int32_t* fixed) {
  for (int32_t a = 0; a < 3; ++a) {
    fixed[a] = kConstraintAxes[c.translation][a];
    fixed[3 + a] = kConstraintAxes[c.rotation][a];
  }
}

// Part, part set and "all" targets: rigid parts give rigid records of their
// bodies, the nodes of the other parts are marked.
bool part_targets(int32_t pass, int32_t i, const MotionCommand& c, int32_t part_offset,
                  std::vector<int32_t>& mask) {
  std::vector<int32_t> users;
  if (c.type == kEntityPart) {
    if (part_u2i_(c.entity + part_offset, 0) == 0) error0_(kw, i, 0, 0, kMsgInvalidPartId, 1);
    users.push_back(c.entity + part_offset);
  } else {
    int32_t set_id = c.type == kEntityAll ? -100 : c.entity, count = 0;
    if (c.type == kEntityPartSet) {
      // The marks made here are thrown away by the fill below. Parts are marked one at a time
      // further down, and marks left from the whole set would also give node records to the rigid
      // parts.
      const std::span<int32_t> probe(mask.data(), static_cast<size_t>(ig(kNodeCount)));
      mark_entity_nodes(kw, i, kEntityPartSet, set_id, probe);
      std::fill(mask.begin(), mask.end(), 0);
    }
    mark_parts_in_set_(users, count, set_id, 0);
    users.resize(static_cast<size_t>(std::max(count, 0)));
  }
  bool rigid = false;
  int32_t fixed[6];
  command_rows(c, fixed);
  const std::span<int32_t> nodes(mask.data(), static_cast<size_t>(ig(kNodeCount)));
  for (int32_t user : users) {
    const int32_t p = part_u2i_(user, 0);
    if (p == 0) continue;
    // Only a part whose material number is in range is asked for its material type; any other part
    // takes the deformable path.
    if (part_mid_(p) >= 1 && part_mid_(p) <= ig(kMaterialCount) &&
        part_mtype_(p) == kRigidMaterial) {
      const int32_t body = part2rigid_(p);
      // A rigid part without a body cannot take records. Equal element start indices for p and p +
      // 1 mean that the part has no elements, which decides between the two messages.
      if (body == 0) {
        const bool empty = db_at(slot::ip_part_eptr, p + 1) == db_at(slot::ip_part_eptr, p);
        error0_(kw, i, 0, 0,
                empty ? kMsgCannotPrescribeEmptyPart : kMsgCannotPrescribeRigidSlavePart, 1);
      }
      write_rigid_records(pass, i, c, body, fixed, true);
      rigid = true;
      // Leaving the loop step here keeps the nodes of a rigid part from getting node records on
      // top of those of the body.
      continue;
    }
    if (c.rotation != 0)
      error0_(kw, i, first_card_line(i), 4, kMsgRotationalConstraintNeedsRigidBody, 1);
    mark_entity_nodes(kw, i, kEntityPart, user, nodes);
    if (pass == 1 && ig(kLogFilesFlag) != 0) {
      write_iattention_("*BC_MOTION applied to a deformable part with id ", user, 48, 10);
      write_battention_();
    }
  }
  return rigid;
}

// Node targets: two or more constrained nodes of one body constrain the body
// itself; a single one keeps its node records.
bool node_targets_on_bodies(int32_t pass, int32_t i, const MotionCommand& c,
                            std::vector<int32_t>& mask) {
  const int32_t bodies = ig(kRigidBodyCount);
  if (bodies == 0) return false;
  bool rigid = false;
  const std::span<const int32_t> nptr = db_view(slot::ip_rigid_nptr).span();
  const std::span<const int32_t> list = db_view(slot::ip_rigid_node).span();
  const std::span<const double> coord = db_view(slot::ip_node_coord).span();
  for (int32_t k = 1; k <= bodies; ++k) {
    // Bodies of rigid connectors store the negated connector ID in this array and are left out
    // here.
    if (db_at(slot::ip_rigid_pid, k) <= 0) continue;
    std::array<int32_t, 6> flags{};
    int32_t flag = 0;
    // The codes go in one higher than the command stores them, so code 0, no constraint, is passed
    // as 1. A flag that stays 0 means this body gets no records from the command.
    set_rigid_bc_from_node_constraints_(nptr, list, coord, mask, c.translation + 1, c.rotation + 1,
                                        k, flags, flag);
    if (flag == 0) continue;
    write_rigid_records(pass, i, c, k, flags.data(), false);
    rigid = true;
  }
  // Runs after all bodies have read the mask. Among the nodes of bodies a 2 becomes an ordinary
  // mark of 1 and everything else is cleared, so a node whose body took over the constraint gets
  // no records of its own.
  for (int32_t k = 1; k <= bodies; ++k)
    for (int32_t q = nptr[k - 1]; q < nptr[k]; ++q) {
      int32_t& m = mask[list[q - 1] - 1];
      m = m == 2 ? 1 : 0;
    }
  return rigid;
}
}  // namespace

// Turns three axis flags back into the code that indexes kConstraintAxes. Any nonzero argument
// counts as set, so (5, 0, 2) finds the row with x and z.
int32_t constraint_code(int32_t x, int32_t y, int32_t z) {
  for (int32_t c = 0; c < 8; ++c)
    if (kConstraintAxes[c][0] == (x != 0) && kConstraintAxes[c][1] == (y != 0) &&
        kConstraintAxes[c][2] == (z != 0))
      return c;
  return 0;
}

// Two fixed records agree with each other at any time. Otherwise the windows must not overlap, and
// touching ends are allowed: 0 to 1 and 1 to 2 give 1 < 1, no conflict, while 0 to 2 and 1 to 3
// give 1 < 2, a conflict.
bool node_records_conflict(bool fixed_a, double start_a, double end_a, bool fixed_b, double start_b,
                           double end_b) {
  if (fixed_a && fixed_b) return false;
  return std::max(start_a, start_b) < std::min(end_a, end_b);
}

// Call it with pass 1, then with pass 2 once the record arrays have room for the counted records.
// The caller must keep rigid_records from pass 1: it is set to 0 on entry and pass 2 does not fill
// it again.
void init_bc_motion_(int32_t& rigid_records, int32_t pass) {
  const int32_t commands = command_count(kw);
  ig(kBcMotionCount) = commands;
  rigid_records = 0;
  if (commands < 1) return;
  const int32_t n = ig(kNodeCount);
  const int32_t pointer_length = 6 * (n + 1);
  ensure_array(slot::ip_node_ptr_pre, pointer_length);
  const bool history = pass == 1 && open_load_history(kUnitPrescribed, kSlotPrescribed);
  std::vector<int32_t> mask(static_cast<size_t>(std::max(n, 0)) + 1, 0);
  // The first command decides whether IDs are in use; a later command that differs from it is
  // reported.
  const bool with_ids = command_record_integer(kw, 1, 1) != 0;
  int32_t records = 0;
  for (int32_t i = 1; i <= commands; ++i) {
    error_code_(kw, i, 0, 0);
    MotionCommand c = read_command(i);
    if ((c.id != 0) != with_ids) error0_(kw, i, 0, 0, kMsgIdsForAllOrNone, 1);
    if (c.translation < 0 || c.translation > 7)
      error0_(kw, i, first_card_line(i), 3, kMsgInvalidTranslationalConstraint, 1);
    if (c.rotation < 0 || c.rotation > 7)
      error0_(kw, i, first_card_line(i), 4, kMsgInvalidRotationalConstraint, 1);
    const int32_t shown_id = c.id != 0 ? c.id : i;
    if (pass == 2) db_at(slot::ip_presc_id, i) = shown_id;
    if (c.start > c.end) error0_(kw, i, 0, 0, kMsgTerminationBeforeActivation, 1);
    if (history) {
      if (i == 1) load_title_table_head(kUnitPrescribed);
      load_title_table_line(kUnitPrescribed, title_of(i), shown_id);
      if (i == commands) load_title_table_end(kUnitPrescribed);
    }
    c.csys_t = csys_lookup(i, c.csys_t_id);
    c.csys_r = csys_lookup(i, c.csys_r_id);
    // Motion card k + 1 is the command's line k + 2, one further down behind a title.
    const int32_t first_motion_line = trim_right_blanks(title_of(i)).empty() ? 2 : 3;
    for (int32_t k = 0; k < kCards; ++k) {
      MotionCard& m = c.cards[k];
      if (m.function_id != 0) {
        m.function = curve_u2i_(m.function_id, 0);
        if (m.function == 0) error0_(kw, i, 0, 0, kMsgInvalidFunctionId, 1);
      }
      // The kind is field 1 of its line, the direction field 2.
      if (m.kind < 0 || m.kind > 2) error0_(kw, i, first_motion_line + k, 1, kMsgInvalidValue, 1);
      // Kind 0 with direction 0 is an empty card and is let through; any other kind needs a
      // direction.
      if ((m.kind != 0 && m.direction == 0) || m.direction < 0 || m.direction > 6)
        error0_(kw, i, first_motion_line + k, 2, kMsgInvalidDefinitionDirection, 1);
      // The card keeps m.curve at 0, the value by which the record writers skip it.
      if (m.curve_id == 0) continue;
      // Taking the smaller of the two times keeps an open end from raising the warning by itself:
      // with end 1e20 and termination at 2.0, a curve up to 1.5 is reported and one up to 2.0 is
      // not.
      if (pass == 1 && curve_end_(m.curve_id) < std::min(c.end, rg(kTerminationTime))) {
        write_tattention_("Curve is being used beyond its last data point in *BC_MOTION", 80);
        write_iattention_("  Curve ID = ", m.curve_id, 13, 10);
        write_battention_();
      }
      m.curve = curve_u2i_(m.curve_id, 0);
      if (m.curve == 0) error0_(kw, i, 0, 0, kMsgInvalidCurveFunctionId, 1);
    }
    std::fill(mask.begin(), mask.end(), 0);
    int32_t node_offset = 0, element_offset = 0, part_offset = 0;
    include_transform_id_off_(node_offset, element_offset, part_offset, c.transform);
    bool rigid = false;
    switch (c.type) {
      case kEntityNode:
      case kEntityNodeSet:
      case kEntityFaceSet:
      case kEntityGeometrySet:
      case kEntityGeometry:
      case kEntityLogical:
        mark_target(i, c, node_offset, mask);
        rigid = node_targets_on_bodies(pass, i, c, mask);
        break;
      case kEntityPart:
      case kEntityPartSet:
      case kEntityAll:
        rigid = part_targets(pass, i, c, part_offset, mask);
        break;
      case kEntityRigidConnector: {
        int32_t body = 0;
        // A connector's body is found by its negated ID, so connector 12 is the body that stores
        // -12. The search stops as soon as body is nonzero.
        for (int32_t k = 1; k <= ig(kRigidBodyCount) && body == 0; ++k)
          if (db_at(slot::ip_rigid_pid, k) == -c.entity) body = k;
        if (body == 0) error0_(kw, i, 0, 0, kMsgInvalidConnectorId, 1);
        int32_t fixed[6];
        command_rows(c, fixed);
        write_rigid_records(pass, i, c, body, fixed, true);
        rigid = true;
        break;
      }
      default:
        error0_(kw, i, 0, 0, kMsgInvalidEntityType, 1);
    }
    // Has to follow the target switch, which may clear marks on nodes of rigid bodies: a
    // higher-order node must go by the corner marks that are left.
    follow_corners(mask);
    int32_t marked = 0;
    for (int32_t k = 1; k <= n; ++k) {
      if (mask[k - 1] != 1) continue;
      ++marked;
      for (int32_t d = 1; d <= 6; ++d) {
        const int32_t fixed =
            d <= 3 ? kConstraintAxes[c.translation][d - 1] : kConstraintAxes[c.rotation][d - 4];
        auto write = [&](int32_t curve, int32_t kind, int32_t function, double scale) {
          ++records;
          // Take two nodes with 2 and 1 records in X. The counts 2, 1, 0 become the sums 2, 3, 3;
          // pass 2 writes node 1 at 2 and 1 and node 2 at 3, leaving 0, 2, 3; raised by one they
          // are 1, 3, 4, the range starts.
          int32_t& ptr = db_at(slot::ip_node_ptr_pre, ptr_pos(d, k, n));
          if (pass == 1) {
            ++ptr;
            return;
          }
          const int64_t b = 10LL * (ptr - 1);
          --ptr;
          db_at(slot::ip_node_ipresc, b + 1) = curve;
          db_at(slot::ip_node_ipresc, b + 2) = kind;
          db_at(slot::ip_node_ipresc, b + 3) = i;
          db_at(slot::ip_node_ipresc, b + 4) = d <= 3 ? c.csys_t : c.csys_r;
          db_at(slot::ip_node_ipresc, b + 5) = k;
          db_at(slot::ip_node_ipresc, b + 6) = function;
          db_at(slot::ip_node_rpresc, b + 1) = scale;
          db_at(slot::ip_node_rpresc, b + 2) = c.start;
          db_at(slot::ip_node_rpresc, b + 3) = c.end;
          // Words 4 to 6 keep the position the node has at set-up.
          for (int32_t a = 0; a < 3; ++a)
            db_at(slot::ip_node_rpresc, b + 4 + a) =
                db_at(slot::ip_node_coord, 3LL * (k - 1) + a + 1);
        };
        for (const MotionCard& m : c.cards)
          if (m.curve != 0 && m.direction == d) write(m.curve, m.kind, m.function, m.scale);
        // Curve 0 is what marks a record as fixed for check_conflicts. If a motion card drives the
        // same direction, both records share the command's window and are reported as a conflict,
        // unless that window has no length.
        if (fixed != 0) write(0, 0, 0, 0.0);
      }
    }
    if (pass == 1 && ig(kLogFilesFlag) != 0) echo(i, c, marked, rigid);
  }
  ig(kPrescribedNodeRecords) = records;
  if (pass == 1)
    rigid_records = bc_motion_rigid::finish_counts();
  else
    bc_motion_rigid::finish_records();
  if (pass == 1) {
    // Running sums: each entry ends at the last record of its (d, n).
    for (int64_t p = 2; p <= pointer_length; ++p)
      db_at(slot::ip_node_ptr_pre, p) += db_at(slot::ip_node_ptr_pre, p - 1);
    return;
  }
  // Records were written downward from the running sums: each entry now sits
  // one below its first record.
  for (int64_t p = 1; p <= pointer_length; ++p) db_at(slot::ip_node_ptr_pre, p) += 1;
  // Valid only after the raise above. The ranges are half-open, and for the last node the spare
  // entry n + 1 of the block gives the end.
  for (int32_t d = 1; d <= 6; ++d)
    for (int32_t k = 1; k <= n; ++k)
      check_conflicts(db_at(slot::ip_node_ptr_pre, ptr_pos(d, k, n)),
                      db_at(slot::ip_node_ptr_pre, ptr_pos(d, k + 1, n)));
}
