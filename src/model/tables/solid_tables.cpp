// Solid element tables: element IDs and their limit, corner nodes and the
// solid part of the node-to-element incidence, ID registration with the
// duplicate report, the recount after order changes, the per-class tables
// sorted by part and ID, and the solid groups.
#include <algorithm>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "globals.h"
#include "keyword_ids.h"
#include "logs.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_tables.h"
#include "tables_internal.h"
#include "units.h"
#include "util.h"

namespace {

// The integer records of one class's element commands, read in hot loops.
struct ClassRecords {
  // Stays null for a class without commands, so word() may be called only with k from 1 to count.
  const int32_t* data = nullptr;
  int64_t length = 0;
  int32_t count = 0;
  int32_t keyword = 0;

  explicit ClassRecords(int32_t cls)
      : length(tables::int_record_length(kClassKeyword[cls])),
        count(tables::element_commands(cls)),
        keyword(kClassKeyword[cls]) {
    if (count > 0) data = db_view(db_sub(slot::ip_ikey, keyword)).data();
  }
  // Word w (1-based) of command k (1-based).
  int32_t word(int32_t k, int64_t w) const { return data[length * (k - 1) + w - 1]; }
};

// Accepts IDs from 1 to kElementIdLimit - 1; the limit itself is rejected.
void check_element_id(int32_t kw, int32_t k, int32_t id) {
  if (id >= kElementIdLimit) error1_(kw, k, 1, 1, kMsgElementIdTooLarge, 1, id, 0, 0);
  // IDs address the ID tables from 1.
  if (id < 1) error1_(kw, k, 1, 1, kMsgInvalidElementId, 1, id, 0, 0);
}

// Node index of a node user ID without a message; 0 when unknown.
inline int32_t node_index(int32_t id) {
  return node_u2i_(id, 0);
}

void report_duplicates(const std::vector<int32_t>& ids) {
  write_iinfo_("  Error: The model contains duplicated element ID's", 0, 51, 0);
  write_blank_();
  write_iinfo_("  List of duplicated elements:", 0, 30, 0);
  // Rows of eight: 19 IDs are written as 8, 8 and 3.
  for (size_t first = 0; first < ids.size(); first += 8) {
    const size_t n = std::min<size_t>(8, ids.size() - first);
    std::span<const int32_t> group(ids.data() + first, n);
    write_ilist_compact_(group, 1, static_cast<int32_t>(n), 0);
  }
  for (std::string_view line :
       {"", "", " Error in command *ELEMENT_SOLID",
        " The model contains duplicated element ID's (see kestrom.info)", ""})
    unit_write_line(kUnitScreen, line);
  stop_code_(1);
}

}  // namespace

// Checks each solid and shell ID and stores the largest, or 0 without elements. Later passes sweep
// from 1 to this value, so it must be set before them.
void init_element_1_() {
  int32_t largest = 0;
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    const ClassRecords r(cls);
    for (int32_t k = 1; k <= r.count; ++k) {
      const int32_t id = r.word(k, 1);
      check_element_id(r.keyword, k, id);
      largest = std::max(largest, id);
    }
  }
  // Shell IDs size the same tables, so the same limit holds for them.
  const int32_t shells = keyword_command_count(kKeywordElementShell);
  for (int32_t k = 1; k <= shells; ++k) {
    const int32_t id = tables::int_word(kKeywordElementShell, k, 1);
    check_element_id(kKeywordElementShell, k, id);
    largest = std::max(largest, id);
  }
  ig(kLargestElementId) = largest;
}

// Adds the solid corners to node_ccon1 as plain counts; init_shell_1_ turns them into running
// sums. The prism rule changes the stored records and comes first, so that this count and the
// later passes read the same node 6.
void init_solid_1_(std::span<int32_t> node_ccon1) {
  // Prism rule: a prism written with node 6 equal to node 5 takes node 7 as 6.
  for (int32_t k = 1; k <= tables::element_commands(kPril); ++k)
    if (tables::element_word(kPril, k, 8) == tables::element_word(kPril, k, 7))
      tables::element_word(kPril, k, 8) = tables::element_word(kPril, k, 9);

  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    const ClassRecords r(cls);
    // Only corners enter the incidence. init_solid_2_ has to use the same number, or the runs
    // would not fit their entries.
    const int32_t corners = kClassCorners[cls];
    for (int32_t k = 1; k <= r.count; ++k) {
      for (int32_t j = 1; j <= corners; ++j) {
        const int32_t id = r.word(k, j + 2);
        const int32_t n = node_index(id);
        if (n == 0) {
          // For a prism the message carries the element ID instead of the node ID.
          if (is_prism(cls))
            error1_(r.keyword, k, 1, j + 2, kMsgBadElementConnectivity, 1, r.word(k, 1), 0, 0);
          error1_(r.keyword, k, 1, j + 2, kMsgInvalidNodeId, 1, id, 0, 0);
        }
        ++node_ccon1[n - 1];
      }
    }
  }
}

// Needs node_ccon1 as running sums, thus after init_shell_1_, and element_u2i zeroed for
// unregistered IDs. Entries hold only the element ID until init_shell_3_ rewrites them as pairs.
void init_solid_2_(std::span<int32_t> node_ccon1, std::span<int32_t> node_ccon2,
                   std::span<int32_t> element_u2i, std::span<int32_t> element_u2k) {
  // Incidence entries from the end of each node's run.
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    const ClassRecords r(cls);
    const int32_t corners = kClassCorners[cls];
    for (int32_t k = 1; k <= r.count; ++k) {
      const int32_t id = r.word(k, 1);
      for (int32_t j = 1; j <= corners; ++j) {
        const int32_t n = node_index(r.word(k, j + 2));
        if (n == 0) stop_code_(1);
        // A run ending at position 6 with three entries is filled at 6, 5, 4 and leaves 3, the end
        // of the run before it.
        const int32_t p = node_ccon1[n - 1]--;
        node_ccon2[2 * static_cast<size_t>(p - 1)] = id;
      }
    }
  }
  // Registration: the first element of an ID, in class and command order, keeps it.
  const int32_t largest = ig(kLargestElementId);
  // Indexed by the ID itself, hence one extra element. An ID used three times is still listed
  // once, and the list comes out in ascending order.
  std::vector<char> duplicated(static_cast<size_t>(largest) + 1, 0);
  bool any = false;
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    const ClassRecords r(cls);
    int32_t counter = 0;
    for (int32_t k = 1; k <= r.count; ++k) {
      const int32_t id = r.word(k, 1);
      int32_t* u2i = element_u2i.data() + 3 * static_cast<size_t>(id - 1);
      if (u2i[0] != 0) {
        duplicated[id] = 1;
        any = true;
        continue;
      }
      u2i[0] = ++counter;
      // The second word is the current class and the third the target class; they start equal, and
      // init_solid_4_ and init_solid_5_ act on a difference.
      u2i[1] = u2i[2] = cls;
      // Command number and class of the record. This pair keeps pointing at the input record even
      // when the target class differs.
      element_u2k[2 * static_cast<size_t>(id - 1)] = k;
      element_u2k[2 * static_cast<size_t>(id - 1) + 1] = cls;
    }
  }
  if (!any) return;
  std::vector<int32_t> ids;
  for (int32_t id = 1; id <= largest; ++id)
    if (duplicated[id]) ids.push_back(id);
  report_duplicates(ids);
}

// Moves each solid from the count of its current class to that of its target class: from 1 to 4
// lowers counts[0] and raises counts[3]. Equal classes cancel out. It must run before
// init_solid_5_, which makes both class words equal.
void init_solid_4_(std::span<const int32_t> element_u2i, std::span<int32_t> counts,
                   int32_t largest_id) {
  for (int32_t id = 1; id <= largest_id; ++id) {
    const int32_t* u2i = element_u2i.data() + 3 * static_cast<size_t>(id - 1);
    if (u2i[1] == 0 || u2i[1] == kShell) continue;
    --counts[u2i[1] - 1];
    ++counts[u2i[2] - 1];
  }
}

// Orders each target class by part, then by ID, with a counting sort: the first sweep counts per
// part, the second hands out positions. Both sweeps go by ascending ID, which gives the order
// within a part. History positions follow from the finished order.
void init_solid_5_(std::span<int32_t> element_u2i, std::span<const int32_t> element_u2k,
                   std::span<const int32_t> part_i2u, std::span<int64_t, 9> history_lengths,
                   int32_t& largest_part_id) {
  // At least one part row is needed, because elements with an unknown part are put under index 1.
  const int32_t parts = std::max(ig(kPartCount), 1);
  const int32_t largest = ig(kLargestElementId);
  const bool check_run = ig(kCheckRunFlag) == 1;
  std::vector<ClassRecords> records;
  records.reserve(10);
  // Fills slot 0 so that a class code can be used directly as the index.
  records.emplace_back(kTetl);  // index 0 unused
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) records.emplace_back(cls);

  // Part index of an element's part ID, resolved only when the ID changes.
  int32_t previous_id = 0, previous_index = 0;
  bool first = true;
  const auto part_index = [&](int32_t part_id, int32_t kw, int32_t k) {
    // Without the first flag, a leading part ID of 0 would match the initial previous_id and
    // return index 0 with no lookup.
    if (!first && part_id == previous_id) return previous_index;
    first = false;
    previous_id = part_id;
    previous_index = part_u2i_(part_id, 0);
    if (previous_index == 0) {
      error1_(kw, k, 1, 2, kMsgInvalidPartId, check_run ? 0 : 1, part_id, 0, 0);
      ig(kInputErrorFlag) = 2;
      previous_index = 1;
    }
    return previous_index;
  };

  // Counts per (part, target class), then running sums down each class.
  std::vector<int32_t> start(static_cast<size_t>(parts + 1) * 10, 0);
  largest_part_id = 0;
  for (int32_t id = 1; id <= largest; ++id) {
    const int32_t target = element_u2i[3 * static_cast<size_t>(id - 1) + 2];
    if (target == 0 || target == kShell) continue;
    const int32_t k = element_u2k[2 * static_cast<size_t>(id - 1)];
    const ClassRecords& r = records[element_u2k[2 * static_cast<size_t>(id - 1) + 1]];
    const int32_t part_id = r.word(k, 2);
    largest_part_id = std::max(largest_part_id, part_id);
    ++start[static_cast<size_t>(part_index(part_id, r.keyword, k)) * 10 + target - 1];
  }
  // Counts of 2, 0, 3 for parts 1 to 3 become 2, 2, 5. Row p - 1 then tells how many elements
  // precede part p, so part 3 gets positions 3 to 5.
  for (int32_t t = 0; t < 10; ++t)
    for (int32_t p = 1; p <= parts; ++p)
      start[static_cast<size_t>(p) * 10 + t] += start[static_cast<size_t>(p - 1) * 10 + t];

  // Second sweep: indices, user IDs, nodes and parts.
  const bool all_in_part_one = ig(kInputErrorFlag) == 2;
  int32_t* i2u[10] = {};
  int32_t* node[10] = {};
  int32_t* pid[10] = {};
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    // Pointers of empty classes stay null, so solid_element_count must already count by target
    // class.
    if (solid_element_count(c) == 0) continue;
    i2u[c] = db_view(class_arrays(c).i2u).data();
    node[c] = db_view(class_arrays(c).node).data();
    pid[c] = db_view(class_arrays(c).pid).data();
  }
  int32_t counts[10] = {};
  int32_t last_id = 0, last_index = 0;
  bool resolved = false;
  // Repeats the lookup without a message, since the first sweep has reported unknown parts. The
  // fallback to 1 must match that sweep, or the positions would not fit the counts.
  const auto silent_part_index = [&](int32_t part_id) {
    if (!resolved || part_id != last_id) {
      resolved = true;
      last_id = part_id;
      last_index = std::max(part_u2i_(part_id, 0), 1);
    }
    return last_index;
  };
  for (int32_t id = 1; id <= largest; ++id) {
    int32_t* u2i = element_u2i.data() + 3 * static_cast<size_t>(id - 1);
    const int32_t t = u2i[2];
    if (t == 0 || t == kShell) continue;
    const int32_t o = element_u2k[2 * static_cast<size_t>(id - 1) + 1];
    const int32_t k = element_u2k[2 * static_cast<size_t>(id - 1)];
    const ClassRecords& r = records[o];
    ++counts[t];
    const int32_t p = silent_part_index(r.word(k, 2));
    // Row p - 1 serves as the write cursor of part p and moves on with each element.
    const int32_t e = ++start[static_cast<size_t>(p - 1) * 10 + t - 1];
    u2i[0] = e;
    u2i[1] = t;
    i2u[t][e - 1] = id;
    const int32_t m = std::min(kClassNodes[o], kClassNodes[t]);
    // An element that changes class keeps only the corners of its target class. The loop still
    // looks up all m nodes, so an unknown node beyond the corners is reported too.
    const int32_t kept = o == t ? m : kClassCorners[t];
    int32_t* nodes = node[t] + static_cast<size_t>(kClassNodes[t]) * (e - 1);
    for (int32_t j = 1; j <= m; ++j) {
      const int32_t user = r.word(k, j + 2);
      const int32_t n = node_index(user);
      if (n == 0) error1_(r.keyword, k, 1, j + 2, kMsgInvalidNodeId, 1, user, 0, 0);
      if (j <= kept) nodes[j - 1] = n;
    }
    pid[t][e - 1] = all_in_part_one ? 1 : p;
  }
  for (int32_t c = 1; c <= kSolidClassCount; ++c) ig(kSolidCountFirst + c - 1) = counts[c];

  // History positions, class by class.
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    int64_t h = 0;
    const int32_t n = counts[c];
    int32_t* lochis = n > 0 ? db_view(class_arrays(c).lochis).data() : nullptr;
    for (int32_t e = 1; e <= n; ++e) {
      // Elements of material type 0 get position 0 and take no history space.
      const int32_t type = element_mat_type_(e, c);
      if (type == 0) {
        lochis[e - 1] = 0;
        continue;
      }
      // Positions are 1-based. With 6 state variables at 8 points, successive elements start at 1,
      // 49 and 97.
      lochis[e - 1] = static_cast<int32_t>(h + 1);
      h += static_cast<int64_t>(material_type_entry(number_of_state_variables_, type)) *
           kClassPoints[c];
    }
    history_lengths[c - 1] = h;
  }
  (void)part_i2u;
}

// Groups are runs of equal part index, which relies on the part order made by init_solid_5_. Pass
// 1 only stores the number of groups per class; pass 2 also fills solid_group, which must arrive
// zeroed and have one row more than the largest number of groups.
void init_solid_6_(std::span<int32_t> solid_group, int32_t pass) {
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    const int32_t n = solid_element_count(c);
    const int32_t* pid = n > 0 ? db_view(class_arrays(c).pid).data() : nullptr;
    int32_t groups = 0, current = 0;
    for (int32_t e = 0; e < n; ++e) {
      const int32_t p = pid[e];
      if (p == 0) continue;
      if (p != current) {
        ++groups;
        current = p;
      }
      if (pass == 2) ++solid_group[10 * static_cast<size_t>(groups - 1) + c - 1];
    }
    ig(kSolidGroupFirst + c - 1) = groups;
  }
  if (pass != 2) return;
  // Turns group sizes into first positions. Sizes 3, 2, 4 sum to 3, 5, 9, the extra row becomes
  // 10, and the result is 1, 4, 6, 10. Group r covers at(r) to at(r + 1) - 1.
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    const int32_t g = ig(kSolidGroupFirst + c - 1);
    const auto at = [&](int32_t row) -> int32_t& {
      return solid_group[10 * static_cast<size_t>(row - 1) + c - 1];
    };
    for (int32_t r = 2; r <= g; ++r) at(r) += at(r - 1);
    if (g >= 1) at(g + 1) = at(g) + 1;
    // Runs downwards because each row needs the old sum of the row above it.
    for (int32_t r = g; r >= 2; --r) at(r) = at(r - 1) + 1;
  }
  // Comes last, since row 2 is derived from the size held in row 1. Classes without groups also
  // get 1.
  for (int32_t c = 1; c <= 10; ++c) solid_group[c - 1] = 1;
}
