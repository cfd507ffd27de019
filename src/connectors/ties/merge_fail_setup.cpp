// Failure set-up of the tied meshes: the slave-node areas and merged-node
// marks, one failure record per tie from the command's *MERGE_FAILURE
// definition, and the "[ MERGE DEFINITIONS ]" block of the info file.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "connectors/ties/merge_fail_laws.h"
#include "connectors/ties/merge_internal.h"
#include "curves.h"
#include "database.h"
#include "globals.h"
#include "keyword_ids.h"
#include "logs.h"
#include "messages.h"
#include "model/build/build_placeholders.h"
#include "model/tables/tables_internal.h"
#include "numerics.h"

namespace {

// Node, slot and word all count from 1, and a node takes 12 reals (4 slots of 3). Node 2, slot 1,
// word 3 is therefore element 12 + 0 + 2 = 14.
double tie_value(std::span<const double> tie_param, int32_t node, int s, int w) {
  return tie_param[static_cast<size_t>(merge::kSlots * merge::kParamWords) * (node - 1) +
                   merge::kParamWords * (s - 1) + w - 1];
}

constexpr int32_t kFailureKw = kKeywordMergeFailure;
// Messages name a definition by its family id (8000 + type).
constexpr int32_t kFailureNamed = 8000;
// Values of a definition's type word. The set-up uses 0 beside them for a tie without a failure
// criterion.
constexpr int kCohesive = 1, kForce = 2, kFunction = 3, kBolt = 4;

int64_t node_total() {
  return ig(kNodeCount);
}

template <class Slot>
void ensure(DbPool pool, Slot k, int64_t n) {
  // db_expand takes the number of entries to add, not the new size, so the present capacity is
  // subtracted. A pool that is already large enough is left alone.
  const int64_t have = db_capacity(pool, k);
  if (have < n) db_expand(k, n - have);
}

const double* coordinate(int32_t node) {
  return &db_at(slot::ip_node_coord, 3LL * (node - 1) + 1);
}

// Unit normal and area of a face from its corners: a triangle's from
// (x3 - x1) x (x3 - x2), a quadrilateral's from its diagonals.
void corner_normal(const int32_t* c, bool triangle, double* n, double& area) {
  const double* x1 = coordinate(c[0]);
  const double* x2 = coordinate(c[1]);
  const double* x3 = coordinate(c[2]);
  double a[3], b[3];
  for (int k = 0; k < 3; ++k) {
    a[k] = x3[k] - x1[k];
    b[k] = triangle ? x3[k] - x2[k] : coordinate(c[3])[k] - x2[k];
  }
  // The cross product's length is twice the area, both for a triangle's edges and for the
  // diagonals of a flat quadrilateral, hence the factor 0.5 below. A unit square has diagonals (1,
  // 1) and (-1, 1), whose cross product is 2, giving area 1.
  cross_(a, b, n);
  double length = 0.0;
  normalize_(n, length);
  area = 0.5 * length;
}

// Unit normal of a master face from its first four face-table nodes (the
// fourth taken as the third on a triangle).
void master_normal(int32_t face, double* n) {
  int32_t c[4];
  for (int k = 0; k < 4; ++k) c[k] = db_at(slot::ip_face_1, 6LL * (face - 1) + k + 1);
  // With the fourth corner equal to the third, the second diagonal x4 - x2 becomes x3 - x2, which
  // is the triangle formula. The quadrilateral branch can then serve both shapes.
  if (c[3] == 0) c[3] = c[2];
  double area = 0.0;
  corner_normal(c, false, n, area);
}

// The definition of tying command c: the first *MERGE_FAILURE command in deck
// order whose ID is the command's failure ID (0 when there is none).
int32_t definition_of(int32_t c) {
  // The internal command follows the deck's commands and has no *MERGE record to read, so its ties
  // get no definition.
  if (c < 1 || c > merge::deck_commands()) return 0;
  const int32_t id = merge::read_command(c).failure_id;
  for (int32_t k = 1; k <= keyword_command_count(kFailureKw); ++k)
    if (tables::int_word(kFailureKw, k, 1) == id) return k;
  return 0;
}

// Values a definition cannot work with are refused at their fields: a
// cohesive definition without a positive strength would release its ties at
// once (x / 0) or never (0 / 0), a negative fracture energy would never let
// them separate, and a softening shape outside 0..1 has no branch; a negative
// failure force of the force and bolt criteria has no meaning.
void refuse_definition_values() {
  for (int32_t k = 1; k <= keyword_command_count(kFailureKw); ++k) {
    const int32_t type = tables::int_word(kFailureKw, k, 2);
    const auto p = [&](int w) { return tables::real_word(kFailureKw, k, w); };
    if (type == kCohesive) {
      // The tests are written as !(x > 0) instead of x <= 0 so that a NaN is refused too. Value w
      // is reported at field 1 + w, which puts the softening shape p(6) at field 7.
      for (int w = 1; w <= 2; ++w)
        if (!(p(w) > 0.0)) error0_(kFailureNamed + kCohesive, k, 1, 1 + w, kMsgInvalidValue, 1);
      for (int w = 3; w <= 4; ++w)
        if (!(p(w) >= 0.0)) error0_(kFailureNamed + kCohesive, k, 1, 1 + w, kMsgInvalidValue, 1);
      if (!(p(6) >= 0.0 && p(6) <= 1.0))
        error0_(kFailureNamed + kCohesive, k, 1, 7, kMsgInvalidValue, 1);
    } else if (type == kForce || type == kBolt) {
      // Zero is accepted here because init_merge_fail_2_ reads it as "no limit" and replaces it by
      // 1e20.
      for (int w = 1; w <= 2; ++w)
        if (!(p(w) >= 0.0)) error0_(kFailureNamed + type, k, 1, 1 + w, kMsgInvalidValue, 1);
    }
  }
}

}  // namespace

// First of two passes. It leaves the merged-node marks in the first n words of scratch 1 and the
// slave-node areas in the third block of n words of scratch 2. init_merge_fail_2_ reads the areas
// and merged_nodes reads the marks, so neither block may be overwritten before those have run.
void init_merge_fail_1_(std::span<int32_t> tie_command, std::span<const int32_t> tie_slot) {
  const int64_t n = node_total();
  if (ig(kInputErrorFlag) != 0) return;
  ensure(kPoolI, slot::ip_scratch_1, 3 * n);
  ensure(kPoolR, slot::ip_scratch_2, 3 * n);
  int32_t* mark = db_view(slot::ip_scratch_1).data();
  double* area = db_view(slot::ip_scratch_2).data() + 2 * n;
  // Both arrays must start from zero: the areas are summed face by face, and a node that no
  // command claims has to keep mark 0.
  for (int64_t i = 0; i < n; ++i) {
    mark[i] = 0;
    area[i] = 0.0;
  }
  const int32_t nmerge = ig(kMergeCount);
  // 40 is 4 slots of 10 integers per node. With a shorter table no slot is read, and the marks,
  // areas and tie count all stay 0.
  const bool tables_present = tie_slot.size() >= static_cast<size_t>(40 * n);
  for (int32_t c = 1; c <= nmerge && tables_present; ++c) {
    const int32_t first = db_at(slot::ip_merge_ptr_sf, c),
                  end = db_at(slot::ip_merge_ptr_sf, c + 1);
    for (int32_t p = first; p < end; ++p) {
      const merge::FaceNodes fn = merge::face_nodes(db_at(slot::ip_merge_sface, p));
      if (fn.count == 0) continue;
      double nf[3], af = 0.0;
      corner_normal(fn.nodes.data(), merge::triangle(fn.type), nf, af);
      for (int32_t k = 0; k < fn.count; ++k) {
        const int32_t node = fn.nodes[static_cast<size_t>(k)];
        // Empty entries of the node list are 0 and would index in front of the arrays.
        if (node < 1) continue;
        bool counted = false;
        for (int s = 1; s <= merge::kSlots; ++s) {
          // The node may be tied by several commands, so the slot belonging to this command is
          // looked up. Without one, the face adds no area to the node.
          if (merge::slot_field(tie_slot, node, s, merge::kFieldCommand) != c) continue;
          double nm[3];
          master_normal(merge::slot_field(tie_slot, node, s, 9), nm);
          // A face counts only if its normal lies within about 53 degrees of the master face's
          // normal, in either direction (cosine 0.6). At the edge of a block the side faces stand
          // at 90 degrees to the master, give 0 and so do not enlarge the tied area.
          counted = std::fabs(dot_(nf, nm)) > 0.6;
          break;
        }
        // The mark does not depend on the angle test: a node whose faces are all turned away is
        // still merged, only without area.
        if (static_cast<size_t>(node) <= tie_command.size() &&
            tie_command[static_cast<size_t>(node - 1)] == c)
          mark[node - 1] = c;
        // Each node receives its share of the face area according to its position in the face, and
        // the shares of neighbouring faces add up.
        if (counted) area[node - 1] += merge_fail_law::area_weight(fn.type, k + 1) * af;
      }
    }
  }
  // Counts every occupied slot. The second pass stops at a node's first empty slot, so on the same
  // table it makes at most this many records.
  int32_t ties = 0;
  for (int32_t i = 1; i <= n && tables_present; ++i)
    for (int s = 1; s <= merge::kSlots; ++s)
      if (merge::slot_field(tie_slot, i, s, merge::kFieldCommand) != 0) ++ties;
  ig(kMergeFailureCount) = ties;
}

// Second pass: turns every occupied slot into one failure record, an integer part and a real part
// under the same number j. It needs the areas left by init_merge_fail_1_.
void init_merge_fail_2_(std::span<const double> tie_param, std::span<const int32_t> tie_slot) {
  const int64_t n = node_total();
  if (ig(kInputErrorFlag) != 0) return;
  refuse_definition_values();
  const int32_t nmerge = ig(kMergeCount);
  const double* area = db_view(slot::ip_scratch_2).data() + 2 * n;
  std::vector<int32_t> arealess(static_cast<size_t>(nmerge) + 2, 0);
  // The count restarts from 0 because it now serves as the running record number.
  ig(kMergeFailureCount) = 0;
  if (tie_slot.size() < static_cast<size_t>(40 * n)) return;
  for (int32_t i = 1; i <= n; ++i) {
    for (int s = 1; s <= merge::kSlots; ++s) {
      const int32_t c = merge::slot_field(tie_slot, i, s, merge::kFieldCommand);
      // Slots are taken as filled from the first one on, so an empty slot ends the node.
      if (c == 0) break;
      const int32_t j = ++ig(kMergeFailureCount);
      const int32_t k = definition_of(c);
      int32_t type = k > 0 ? tables::int_word(kFailureKw, k, 2) : 0;
      std::array<double, 6> p{};
      if (k > 0)
        for (int w = 0; w < 6; ++w)
          p[static_cast<size_t>(w)] = tables::real_word(kFailureKw, k, w + 1);
      const double a = area[i - 1];
      if (type == kCohesive && !(a > 0.0)) {
        // Without an area the tractions are undefined: the tie holds.
        ++arealess[static_cast<size_t>(c)];
        type = 0;
        p = {};
      }
      // A reference length below the tie's own length, the square root of its area, reduces both
      // strengths. With area 16 and reference length 1, the tie length is 4 and the factor sqrt(1
      // / 4) = 0.5, so a strength of 100 becomes 50. The fracture energies p[2] and p[3] are not
      // changed.
      if (type == kCohesive && p[4] != 0.0) {
        const double length = std::sqrt(a);
        if (p[4] < length) {
          const double scale = std::sqrt(p[4] / length);
          p[0] *= scale;
          p[1] *= scale;
        }
      } else if (type == kForce || type == kBolt) {
        // A force left at 0 means no limit in that direction; used as it stands it would be a
        // limit of zero. Values 3 and 4 default to 2 in the same way.
        for (int w = 0; w < 2; ++w)
          if (p[static_cast<size_t>(w)] == 0.0) p[static_cast<size_t>(w)] = 1e20;
        for (int w = 2; w < 4; ++w)
          if (p[static_cast<size_t>(w)] == 0.0) p[static_cast<size_t>(w)] = 2.0;
      } else if (type == kFunction) {
        // The function ID is stored as a real, hence the rounding. The internal index found for it
        // goes into p[1], while p[0] keeps the user's ID.
        const int32_t index = curve_u2i_(tables::rounded(p[0]), 0);
        if (index < 1) error0_(kFailureNamed + kFunction, k, 1, 2, kMsgInvalidFunctionId, 1);
        p[1] = index;
      }
      const int32_t face = merge::slot_field(tie_slot, i, s, 9);
      merge_fail_law::Corners corners;
      if (type != 0 && tables::rounded(p[5]) == 1 && merge::splitting_active() && face > 0) {
        int32_t cn[4];
        for (int q = 0; q < 4; ++q) {
          cn[q] = db_at(slot::ip_face_1, 6LL * (face - 1) + q + 1);
          // A corner without an entry in the split table is passed on as 0, in the same form as
          // the missing fourth corner of a triangle.
          if (cn[q] > 0 && db_at(slot::ip_split_n2g, 2LL * cn[q] - 1) == 0) cn[q] = 0;
        }
        const bool tri = merge::triangle(db_at(slot::ip_face_1, 6LL * (face - 1) + 5));
        corners = merge_fail_law::split_corners(tri, cn, tie_value(tie_param, i, s, 1),
                                                tie_value(tie_param, i, s, 2));
      }
      const int32_t spring = merge::slot_field(tie_slot, i, s, 10);
      // Records have fixed strides of 10 integers and 20 reals, so record 3 starts at words 21 and
      // 41. Words not assigned below are left as they were.
      int32_t* ir = &db_at(slot::ip_merge_ifail, 10LL * (j - 1) + 1);
      ir[0] = i;
      ir[1] = face;
      ir[2] = 0;
      ir[3] = c;
      ir[4] = type;
      ir[5] = corners.first;
      ir[6] = corners.second;
      ir[7] = spring;
      double* rr = &db_at(slot::ip_merge_rfail, 20LL * (j - 1) + 1);
      rr[0] = tie_value(tie_param, i, s, 1);
      rr[1] = tie_value(tie_param, i, s, 2);
      // These are the working values, after scaling and defaults, so they can differ from the deck
      // values that failure_lines prints.
      for (int w = 0; w < 6; ++w) rr[2 + w] = p[static_cast<size_t>(w)];
      rr[8] = a;
      rr[13] = tie_value(tie_param, i, s, 3);
      int32_t& n2f = db_at(slot::ip_merge_n2f, i);
      // A node has one entry but up to four ties. The first tie fills it and any later tie with a
      // failure type replaces it: records 5, 6 and 7 with types 0, 1 and 0 leave 6. The entry has
      // to be 0 beforehand for the first tie to register.
      if (n2f == 0 || type != 0) n2f = j;
      // Gives the spring of a spring tie the way back to its failure record.
      if (spring != 0) db_at(slot::ip_spring_data, 20LL * (spring - 1) + 10) = j;
    }
  }
  for (int32_t c = 1; c <= nmerge; ++c) {
    const int32_t count = arealess[static_cast<size_t>(c)];
    if (count == 0) continue;
    write_attention_note_("Cohesive failure off for " + std::to_string(count) +
                          " ties of *MERGE command " + std::to_string(c) +
                          ": their slave nodes have no face area");
  }
}

// ---- "[ MERGE DEFINITIONS ]" ----------------------------------------------------------------

namespace {

void info_int(std::string_view label, int32_t value) {
  write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
}
void info_real(std::string_view label, double value) {
  write_rinfo_(info_label(label), value, kInfoLabelWidth);
}
void info_text(std::string_view label, std::string_view text) {
  write_cinfo_(info_label(label), text, kInfoLabelWidth, static_cast<int32_t>(text.size()));
}

std::string trimmed(std::string_view s) {
  std::string t(s);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  size_t first = 0;
  while (first < t.size() && t[first] == ' ') ++first;
  return t.substr(first);
}

std::string entity_name(int32_t type) {
  std::array<char, 80> name{};
  // Filled with blanks so that the part of the name field that is not written is trimmed away.
  name.fill(' ');
  get_entity_type_(type, std::span<char>(name.data(), 20));
  return trimmed(std::string_view(name.data(), 20));
}

// Adds two groups: nodes marked with the command by init_merge_fail_1_, and the tie springs, which
// are numbered after the s0 other springs and carry their command number as a real in word 6.
int32_t merged_nodes(int32_t c) {
  const int64_t n = node_total();
  int32_t count = 0;
  const int32_t* mark = db_view(slot::ip_scratch_1).data();
  for (int64_t i = 0; i < n; ++i)
    if (mark[i] == c) ++count;
  const int32_t s0 = ig(kSpringCount), s1 = ig(kMergeSpringCount);
  for (int32_t k = s0 + 1; k <= s0 + s1; ++k)
    if (tables::rounded(db_at(slot::ip_spring_data, 20LL * (k - 1) + 6)) == c) ++count;
  return count;
}

void failure_lines(int32_t failure_id) {
  if (failure_id == 0) return;
  for (int32_t k = 1; k <= keyword_command_count(kFailureKw); ++k) {
    if (tables::int_word(kFailureKw, k, 1) != failure_id) continue;
    const int32_t type = tables::int_word(kFailureKw, k, 2);
    const auto p = [&](int w) { return tables::real_word(kFailureKw, k, w); };
    if (type == kCohesive) {
      info_int("  Failure ID", failure_id);
      info_text("  Failure type", "cohesive");
      info_real("  sig_fail", p(1));
      info_real("  tau_fail", p(2));
      info_real("  GI", p(3));
      info_real("  GII", p(4));
      info_real("  Reference length", p(5));
    } else if (type == kForce || type == kBolt) {
      info_int("  Failure ID", failure_id);
      info_text("  Failure type", type == kForce ? "force" : "blind hole bolt");
      info_real("  Tensile failure force", p(1));
      info_real("  Shear failure force", p(2));
    }
    // Only the first definition with this ID is printed, the same one that definition_of picks. A
    // function definition ends here without any lines.
    return;
  }
}

}  // namespace

void init_merge_info_(int32_t split_slave_count) {
  const int32_t nmerge = ig(kMergeCount);
  const int32_t records = keyword_command_count(kKeywordMergeNodeToFace);
  if (nmerge == 0 && records == 0) return;
  const int32_t deck = merge::deck_commands();
  const bool internal = nmerge > deck || split_slave_count > 0;
  write_iinfo_("[ MERGE DEFINITIONS ]", 0, 21, 0);
  write_blank_();
  for (int32_t i = 1; i <= nmerge; ++i) {
    // The internal command has no stored record, so it must be caught before read_command. With 2
    // deck commands and 3 in total, commands 1 and 2 are printed in full and the third appears
    // with ID 0.
    if (internal && i == nmerge && i > deck) {
      info_int("  COMMAND ID", 0);
      info_text("  TITLE", "automatic merge");
      write_blank_();
      continue;
    }
    const merge::Command m = merge::read_command(i);
    // A command without an ID is listed by its position in the deck.
    info_int("  COMMAND ID", m.id != 0 ? m.id : i);
    const std::string title = trimmed(merge::stored_title(i).substr(0, 80));
    info_text("  TITLE", title.empty() ? "-no title-" : title);
    info_text("  Slave type", entity_name(m.slave_type));
    info_int("  Slave ID", m.slave_id);
    info_text("  Master type", entity_name(m.master_type));
    info_int("  Master ID", m.master_id);
    info_real("  Tolerance", m.tolerance);
    info_text("  Self merge turned off", m.self_off != 0 ? "yes" : "no");
    info_int("  Number of merged nodes", merged_nodes(i));
    failure_lines(m.failure_id);
    if (m.geometry_id != 0) info_int(" Geometry ID", m.geometry_id);
    write_blank_();
  }
  // All node-to-face commands share one entry, numbered one past the last tying command.
  if (records > 0) {
    info_int("  COMMAND ID", nmerge + 1);
    info_text("  TITLE", "automatic merge");
    write_blank_();
  }
}
