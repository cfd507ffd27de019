// Petrify commands: reading at model build, switching every cycle (times,
// functions, forced switches from the run-time command file) and, after a
// switch, the rebuild of the rigid groups: the nodes of the commands that are
// on, split by the fragment search in group mode into groups of connected
// elements, groups tied by node-to-face merges joined, the group lists sorted
// by group and the elements whose nodes are all grouped flagged as petrified.
#include "mesh/activation/petrify.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "class_arrays.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "logs.h"
#include "mesh/splitting/fragments.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_entry.h"
#include "model_sets.h"
#include "text.h"
#include "units.h"

namespace petrify {

// The fixed width comes from a cut followed by padding: with ID 7 switched on at 0.001 the text is
// 41 characters, so 14 blanks follow it.
std::string switch_line(int32_t id, bool on, double t) {
  const std::string text = " Petrify ID " + std::to_string(id) +
                           (on ? " activated at time " : " deactivated at time ") +
                           std::string(left_adjusted(fort_e(t, 10, 3)));
  // The message field is 55 characters long, the text left-adjusted in it.
  std::string field = text.substr(0, 55);
  field.resize(55, ' ');
  return field;
}

// A counting sort over the group numbers. With group = {2, 0, 1, 2} the lists become list = {3, 4,
// 1, 0} and ptr = {1, 2, 4}, and 2 is returned. With no grouped node ptr[0] is 1, the rest stays 0
// and 0 is returned.
int32_t build_group_lists(std::span<const int32_t> group, std::span<int32_t> ptr,
                          std::span<int32_t> list) {
  const size_t nodes = group.size();
  int32_t groups = 0;
  for (int32_t g : group) groups = std::max(groups, g);
  // Entries of ptr behind the last end mark must be 0: petrify_update_velocity_1_ stops at the
  // first pair whose end is not above its start.
  std::fill(ptr.begin(), ptr.end(), 0);
  std::fill(list.begin(), list.end(), 0);
  // Running sums of the group sizes: ptr[g] (0-based g - 1) ends group g.
  std::vector<int32_t> end(static_cast<size_t>(groups) + 2, 0);
  for (int32_t g : group)
    if (g > 0) ++end[static_cast<size_t>(g)];
  // The extra entry groups + 1 counts no node, so its sum is the total number of grouped nodes and
  // later yields the end mark of the last group.
  for (int32_t g = 1; g <= groups + 1; ++g) end[static_cast<size_t>(g)] += end[g - 1];
  // Ascending nodes placed downwards: each group's nodes in descending order.
  for (size_t i = 0; i < nodes; ++i) {
    const int32_t g = group[i];
    if (g <= 0) continue;
    int32_t& at = end[static_cast<size_t>(g)];
    list[static_cast<size_t>(at - 1)] = static_cast<int32_t>(i + 1);
    --at;
  }
  // end[g] now holds the position before group g's first node; the groups
  // that lost every node to a merge have the same start as the next one.
  int32_t kept = 0;
  for (int32_t g = 1; g <= groups + 1; ++g) {
    const int32_t start = end[static_cast<size_t>(g)] + 1;
    // An equal start means that group g - 1 is empty. Its start is already stored and serves group
    // g, so the numbers in the lists can be lower than those in group.
    if (g > 1 && start <= end[static_cast<size_t>(g - 1)] + 1) continue;
    if (static_cast<size_t>(kept) < ptr.size()) ptr[static_cast<size_t>(kept)] = start;
    ++kept;
  }
  // The end mark was counted as well, hence one less.
  return kept - 1;
}

// Only the numbers in group change. A number given up in a join is not reused, which leaves gaps
// that build_group_lists closes afterwards.
void merge_tied_groups(std::span<int32_t> group, std::span<const int32_t> merge_n2f,
                       std::span<const int32_t> node_merge_face,
                       std::span<const int32_t> merge_type, std::span<const int32_t> face_1) {
  const size_t nodes = group.size();
  int32_t groups = 0;
  for (int32_t g : group) groups = std::max(groups, g);
  if (groups == 0) return;
  // Each join gives both groups the smaller number, so every group ends with
  // the smallest number of the groups joined to it: a union of numbers.
  std::vector<int32_t> root(static_cast<size_t>(groups) + 1);
  std::iota(root.begin(), root.end(), 0);
  // Follows the links to the smallest number of the set, shortening the path on the way. A link
  // never points to a larger number, so the walk ends.
  const auto find = [&](int32_t g) {
    while (root[static_cast<size_t>(g)] != g) {
      root[static_cast<size_t>(g)] = root[static_cast<size_t>(root[static_cast<size_t>(g)])];
      g = root[static_cast<size_t>(g)];
    }
    return g;
  };
  bool joined = false;
  for (size_t i = 0; i < nodes; ++i) {
    // Nodes without a group or with a negative merge_n2f entry tie nothing; an empty merge_n2f
    // therefore means no joins at all.
    if (group[i] <= 0 || i >= merge_n2f.size() || merge_n2f[i] < 0) continue;
    const int32_t f = i < node_merge_face.size() ? node_merge_face[i] : 0;
    if (f == 0 || (i < merge_type.size() && merge_type[i] == 2)) continue;
    // The face number may carry a sign, and each face owns six entries of face_1: face -3 starts
    // at index 12.
    const size_t first = 6 * static_cast<size_t>(std::abs(f) - 1);
    if (first >= face_1.size()) continue;
    const int32_t n = face_1[first];
    if (n < 1 || static_cast<size_t>(n) > nodes) continue;
    const int32_t other = group[static_cast<size_t>(n - 1)];
    if (other <= 0) continue;
    const int32_t a = find(group[i]), b = find(other);
    if (a == b) continue;
    // Linking the larger root to the smaller one keeps the result independent of the order of the
    // nodes: ties 3-2 and 2-1 leave all three groups with number 1.
    root[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
    joined = true;
  }
  if (!joined) return;
  // Renumbering waits until all ties are known, because a root found early can itself be joined to
  // a smaller one later.
  for (int32_t& g : group)
    if (g > 0) g = find(g);
}

}  // namespace petrify

namespace {

using namespace petrify;

constexpr int32_t kw = kKeyword;
constexpr int32_t kPetrifyTitleWidth = 160;

// The keyword store holds function IDs as reals, at the position of real field j in record c, so
// the value is rounded rather than truncated.
int32_t function_id(int32_t c, int32_t j) {
  const int64_t length = keyword_record_length(1, kw);
  return static_cast<int32_t>(std::lround(command_function(kw, length * (c - 1) + j)));
}

void echo(int32_t id, std::string_view title, int32_t type, int32_t entity, int32_t on_id,
          int32_t off_id, double on_time, double off_time) {
  const auto iline = [](std::string_view label, int32_t value) {
    write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
  };
  const auto rline = [](std::string_view label, double value) {
    write_rinfo_(info_label(label), value, kInfoLabelWidth);
  };
  iline("  COMMAND ID", id);
  write_cinfo_(info_label("  TITLE"), title, kInfoLabelWidth, static_cast<int32_t>(title.size()));
  write_entity_type_info_(type);
  iline("  Entity ID", entity);
  if (on_id != 0)
    iline("  Activation function ID", on_id);
  else
    rline("  Activation time", on_time);
  if (off_id != 0)
    iline("  Deactivation function ID", off_id);
  else
    rline("  Deactivation time", off_time);
  write_blank_();
}

// Value of a curve or function of time at t.
double value_at(int32_t index, double t) {
  // Type 1 is a tabulated curve read at t. Anything else is an expression, which takes the time
  // from the shared variable kVarTime; that variable must be set before the evaluation and keeps t
  // afterwards.
  if (function_type_(index) == 1) {
    double v = 0.0;
    load_curve_(index, t, v);
    return v;
  }
  expression_variable(kVarTime) = t;
  std::array<double, kSlotPositions> result{};
  function_evaluate_(index, result, 0, 0, 2, 1);
  return result[0];
}

// The screen gets the line in every case, the info file only when the log file flag is 1.
void announce(int32_t id, bool on, double t) {
  const std::string line = switch_line(id, on, t);
  unit_write_line(kUnitScreen, line);
  if (ig(kLogFilesFlag) == 1) unit_write_line(kUnitInfo, line);
}

// The group rebuild after a step in which a command switched.
void rebuild_groups(std::span<const int32_t> idata, std::span<int32_t> ptr, std::span<int32_t> node,
                    std::span<const int32_t> free) {
  const int32_t nodes = ig(kNodeCount);
  const int32_t commands = ig(kPetrifyCount);
  petrify_reset_();
  const auto n = static_cast<size_t>(nodes);
  // node holds one row of n entries per command behind a leading row: row 0 is the group list
  // rebuilt here, row c the nodes marked for command c at model build, which must stay intact for
  // later switches.
  std::span<int32_t> list = node.subspan(0, n);
  std::fill(list.begin(), list.end(), 0);
  std::vector<int32_t> marks(n, 0);
  for (int32_t c = 1; c <= commands; ++c) {
    if (idata[static_cast<size_t>(kWords * (c - 1) + kOnFlag - 1)] != 1) continue;
    // A node shared by several active commands is marked just once, so overlapping commands feed
    // one common search instead of competing for the node.
    const std::span<const int32_t> row = node.subspan(n * static_cast<size_t>(c), n);
    for (size_t i = 0; i < n; ++i)
      if (row[i] > 0) marks[i] = 1;
  }
  // Mask 0 marks the nodes to group: marked nodes of active elements.
  for (size_t i = 0; i < n; ++i) {
    // The search expects the opposite sense, 0 for a node to group, so the marks are inverted
    // before the free nodes are masked out.
    marks[i] = 1 - marks[i];
    if (i < free.size() && free[i] == 1) marks[i] = 1;
  }
  // The search grows the fragment arrays and may move the database's
  // arrays: the lists are taken again when they are its own.
  const bool bound = ptr.data() == db_view(slot::ip_petrify_ptr).data() &&
                     node.data() == db_view(slot::ip_petrify_node).data();
  // From here marks holds group numbers instead of the mask. idata and free are not taken again
  // after the search, so they must not be read below this call when they view the database.
  petrify_group_nodes_(marks);
  if (bound) {
    ptr = db_view(slot::ip_petrify_ptr).span();
    node = db_view(slot::ip_petrify_node).span();
    list = node.subspan(0, n);
  }
  if (ig(kMergeCount) > 0 || ig(kNodeToFaceMergeCount) > 0) {
    const auto view = [](slot::I s) { return std::span<const int32_t>(db_view(s).span()); };
    merge_tied_groups(marks, view(slot::ip_merge_n2f), view(slot::ip_node_merge_face),
                      view(slot::ip_merge_type), view(slot::ip_face_1));
  }
  // Runs after the joins, so that the lists and the flags below use the same final group numbers.
  build_group_lists(marks, ptr, list);
  std::array<int32_t, kMaxElementNodes> en{};
  for (int32_t k = 1; k <= kSolidClassCount; ++k) {
    const int32_t count = solid_element_count(k);
    if (count < 1) continue;
    int32_t* flags = db_view(db_sub(slot::ip_petrify_solid, k)).data();
    const int32_t per = kClassNodes[k];
    for (int32_t e = 1; e <= count; ++e) {
      en.fill(0);
      element_nodes_(e, k, en);
      bool all = true;
      for (int32_t j = 0; j < per && all; ++j) {
        const int32_t m = en[static_cast<size_t>(j)];
        // A node number outside 1 .. nodes or a node without a group leaves the element unflagged.
        // The groups of the nodes are not compared with each other.
        all = m >= 1 && m <= nodes && marks[static_cast<size_t>(m - 1)] > 0;
      }
      flags[e - 1] = all ? 1 : 0;
    }
  }
}

}  // namespace

// Fills record c of idata and rdata and row c of node for every command. Row 0 of node is left to
// the group list.
void init_petrify_1_(std::span<int32_t> idata, std::span<double> rdata, std::span<int32_t> node,
                     std::span<const int32_t> rigid) {
  write_iinfo_("[ PETRIFY ]", 0, 11, 0);
  write_blank_();
  const int32_t commands = command_count(kw);
  const auto n = static_cast<size_t>(std::max(ig(kNodeCount), 0));
  for (int32_t c = 1; c <= commands; ++c) {
    int32_t* w = &idata[static_cast<size_t>(kWords * (c - 1))];
    double* q = &rdata[static_cast<size_t>(kWords * (c - 1))];
    const int32_t id = command_record_integer(kw, c, 1);
    const int32_t type = command_record_integer(kw, c, 3);
    const int32_t entity = command_record_integer(kw, c, 4);
    w[kId - 1] = id;
    w[kType - 1] = type;
    w[kEntity - 1] = entity;
    q[kOnTime - 1] = command_record_real(kw, c, 1);
    q[kOffTime - 1] = command_record_real(kw, c, 2);
    std::vector<char> text(kPetrifyTitleWidth, ' ');
    int32_t has_title = 0;
    set_title_(command_text(kw, int64_t{kPetrifyTitleWidth} * (c - 1) + 1, kPetrifyTitleWidth),
               text, has_title, kPetrifyTitleWidth);
    const std::string title(trim_blanks(std::string_view(text.data(), text.size())));
    // A title takes up a card of its own, so the data fields are reported one card further down
    // when there is one.
    const int32_t card = has_title != 0 ? 3 : 2;
    const int32_t on_id = function_id(c, 1), off_id = function_id(c, 2);
    // The record keeps the internal function index, while messages and the echo use the user's ID.
    // The index word is written only for a positive ID; petrify_switch_1_ reads 0 there as "use
    // the time".
    if (on_id > 0) {
      w[kOnFunction - 1] = curve_u2i_(on_id, 0);
      if (w[kOnFunction - 1] == 0) error1_(kw, c, card, 3, kMsgInvalidFunctionId, 1, on_id, 0, 0);
    }
    if (off_id > 0) {
      w[kOffFunction - 1] = curve_u2i_(off_id, 0);
      if (w[kOffFunction - 1] == 0) error1_(kw, c, card, 4, kMsgInvalidFunctionId, 1, off_id, 0, 0);
    }
    // Card 2 names the parts: left out, or naming another kind of entity,
    // the command has nothing to petrify.
    if (type == 0 && entity == 0 && q[kOnTime - 1] == 0.0 && q[kOffTime - 1] == 0.0 &&
        on_id == 0 && off_id == 0)
      error0_(kw, c, card, 1, kMsgNoInputDefined, 1);
    if (type != 6 && type != 7) error1_(kw, c, card, 1, kMsgInvalidEntityType, 1, type, 0, 0);
    std::span<int32_t> row = node.subspan(n * static_cast<size_t>(c), n);
    // Copies are passed because the marking reports an unknown entity by setting e to -1; the
    // messages and the echo still need the values from the input.
    int32_t t = type, e = entity;
    error_code_(kw, c, card, 2);
    mark_nodes_in_entity_(row, t, e, 0);
    // Nodes that already belong to a rigid body are taken out, so they never enter a petrify
    // group.
    for (size_t i = 0; i < n && i < rigid.size(); ++i)
      if (rigid[i] != 0) row[i] = 0;
    if (e == -1) {
      error1_(kw, c, card, 2, type == 6 ? kMsgInvalidPartId : kMsgPartSetMissing, 1, entity, 0, 0);
    }
    echo(id, title, type, entity, on_id, off_id, q[kOnTime - 1], q[kOffTime - 1]);
  }
}

void init_petrify_() {
  init_petrify_1_(db_view(slot::ip_petrify_idata).span(), db_view(slot::ip_petrify_rdata).span(),
                  db_view(slot::ip_petrify_node).span(), db_view(slot::ip_node_rigid).span());
}

// Each command makes at most one change per call: one switched on here is tested for switching off
// at the next call at the earliest.
void petrify_switch_1_(std::span<int32_t> idata, std::span<double> rdata, std::span<int32_t> ptr,
                       std::span<int32_t> node, std::span<const int32_t> free,
                       std::span<const int32_t> rigid) {
  (void)rigid;
  const int32_t commands = ig(kPetrifyCount);
  if (commands < 1) {
    // The flag is also written when nothing happens, so that a switch of an earlier step does not
    // linger.
    ig(kPetrifySwitched) = 0;
    return;
  }
  const double t = rg(kCurrentTime), t0 = rg(kStartTime);
  bool switched = false;
  for (int32_t c = 1; c <= commands; ++c) {
    int32_t* w = &idata[static_cast<size_t>(kWords * (c - 1))];
    double* q = &rdata[static_cast<size_t>(kWords * (c - 1))];
    int32_t& forced = w[kForced - 1];
    // One on and one off complete a command, and it is then skipped. A nonzero kNoRetire word or a
    // pending forced switch keeps it in play.
    if (w[kSwitches - 1] == 2 && w[kNoRetire - 1] == 0 && forced == 0) continue;
    int32_t change = 0;  // +1 on, -1 off
    // A forced switch overrides times and functions and is cleared at once, so it acts for one
    // step only. It counts as a switch even if the command is already in the requested state.
    if (forced == 1 || forced == -1) {
      change = forced;
      forced = 0;
    } else if (w[kOnFlag - 1] == 1) {
      const int32_t f = w[kOffFunction - 1];
      const double off = q[kOffTime - 1];
      // A function takes precedence over the time and switches off once its value is positive. An
      // off time of 0 means never.
      if (f != 0 ? value_at(f, t) > 0.0 : off > 0.0 && t > off) change = -1;
    } else {
      const int32_t f = w[kOnFunction - 1];
      const double on = q[kOnTime - 1];
      // An on time of 0 switches on only when the current time equals the start time exactly. With
      // 0.5 the command comes on at the first step beyond 0.5, not at 0.5 itself.
      if (f != 0 ? value_at(f, t) > 0.0 : (on == 0.0 ? t == t0 : on > 0.0 && t > on)) change = 1;
    }
    if (change == 0) continue;
    ++w[kSwitches - 1];
    if (change == 1) {
      announce(w[kId - 1], true, t);
      // The time step at activation is kept for the return to deformable behaviour below.
      if (t >= t0) q[kStoredStep - 1] = rg(kTimeStep);
      w[kOnFlag - 1] = 1;
    } else {
      announce(w[kId - 1], false, t);
      const double stored = q[kStoredStep - 1];
      if (stored > 0.0) {
        double& dt = rg(kTimeStep);
        // The step may not exceed the one in use when the parts were petrified: with 2e-6 now and
        // 5e-7 stored, 5e-7 is taken. A NaN step needs its own test, since std::min would return
        // it.
        dt = std::isnan(dt) ? stored : std::min(dt, stored);
      }
      w[kOnFlag - 1] = 0;
    }
    switched = true;
  }
  ig(kPetrifySwitched) = switched ? 1 : 0;
  if (!switched) return;
  // Stays the last action, because the rebuild can move the database arrays that the spans of this
  // function view.
  rebuild_groups(idata, ptr, node, free);
}

// The views are taken afresh at every call, which also lets rebuild_groups recognise the lists as
// the database's own and rebind them.
void petrify_switch_() {
  petrify_switch_1_(db_view(slot::ip_petrify_idata).span(), db_view(slot::ip_petrify_rdata).span(),
                    db_view(slot::ip_petrify_ptr).span(), db_view(slot::ip_petrify_node).span(),
                    db_view(slot::ip_node_free).span(), db_view(slot::ip_node_rigid).span());
}

// The same span is passed as mask and as result, so the caller's mask is lost.
void petrify_group_nodes_(std::span<int32_t> marks) {
  node_splitting_fragment_distribution_zek_(marks, kGroupMode, marks);
}

void petrify_reset_() {
  for (int32_t k = 1; k <= kSolidClassCount; ++k) {
    if (solid_element_count(k) < 1) continue;
    const auto flags = db_view(db_sub(slot::ip_petrify_solid, k));
    std::fill(flags.begin(), flags.end(), 0);
  }
}

// Returns 1 for a petrified element. Without petrify commands, for other classes and for numbers
// out of range it returns 0 before the flag array is touched.
int32_t petrify_check_(int32_t element, int32_t cls) {
  if (ig(kPetrifyCount) < 1 || !is_solid_class(cls) || element < 1 ||
      element > solid_element_count(cls))
    return 0;
  return db_at(db_sub(slot::ip_petrify_solid, cls), element);
}

// Switching comes first, so that the motion of this cycle already uses the rebuilt groups. The
// update runs every cycle, whether or not anything switched.
void petrify_() {
  if (ig(kPetrifyCount) < 1) return;
  petrify_switch_();
  petrify_update_velocity_();
}
