// Bolt failure (*BOLT_FAILURE): bolts meshed with solid elements fail as a
// whole. Each watched bolt (a table row: ID and a point near the bolt) is
// the body of the part nearest to its point; every cycle the normal and
// shear force carried through its cross-sections follow from the contact
// forces on its surface, its absorbed energy from its elements, and when the
// failure index reaches 1 all its elements erode. Rows go to
// "bolt_force.out".
#include "connectors/welds/bolt_failure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "ascii_headers.h"
#include "class_arrays.h"
#include "connectors/welds/bolt_groups.h"
#include "connectors/glue/glue_points.h"
#include "connectors_entry.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "include_transform.h"
#include "keyword_ids.h"
#include "logs.h"
#include "materials_entry.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/tables/tables_internal.h"
#include "model_tables.h"
#include "numerics.h"
#include "tables.h"
#include "units.h"
#include "output_entry.h"

namespace {

// Two stages share the ip_bforce arrays. init_bolt_failure_ runs first, once to count and once to
// store: it takes the bodies from prestress_sort_ and prestress_location_, picks one per table
// row, then collects its surface nodes and its elements. bolt_failure_ then reads those lists on
// each call, turns nodal contact forces into section forces, and writes axis, forces, energy and
// failure index back into the bolt's record. The next call starts from that record, so the axis
// follows the bolt's motion and a failed bolt stays failed.
constexpr int32_t kw = kKeywordBoltFailure;
constexpr int kUnit = 160;
constexpr int kWords = 20;
constexpr int32_t kSlices = 1000;

// Integer record of bolt b, with b and w both counted from 1. Word 1 holds the bolt ID; the other
// words are only zeroed here.
int32_t& ibolt(int32_t b, int w) {
  return db_at(slot::ip_bforce_idata, int64_t{kWords} * (b - 1) + w);
}
// Real record of bolt b: words 1-3 axis, 4-6 the limits fn, ft and energy, 7 normal force, 8 shear
// force, 9 absorbed energy, 10 failure index. The initialisation fills words 1-6, and the cycle
// routine rewrites 1-3 and 7-10.
double& rbolt(int32_t b, int w) {
  return db_at(slot::ip_bforce_rdata, int64_t{kWords} * (b - 1) + w);
}

// A node that counts on the bolt's surface: exterior and, while nodes split,
// no copy made by splitting.
bool surface_node(int32_t v) {
  if (db_at(slot::ip_node_ext, v) != 1) return false;
  // A node number beyond the end of the split map has no entry there, so it counts as an original
  // node and the lookup below stays in range.
  if (ig(kNodeSplitting) == 0 || db_view(slot::ip_split_n2m).size() < v) return true;
  const int32_t m = db_at(slot::ip_split_n2m, v);
  return m == 0 || m == v;
}

// The surface nodes of group k (ascending) and the seed node (the first in
// the group's order; 0 when the group has none).
std::vector<int32_t> surface_nodes(const bolts::Groups& g, int32_t k, int32_t& seed) {
  const int32_t nodes = ig(kNodeCount), faces = ig(kFaceCount);
  // Marks per node: 0 not on the surface, 1 a surface node of the group itself, 2 a node added
  // through one of its faces.
  std::vector<uint8_t> on(static_cast<size_t>(nodes) + 1, 0);
  seed = 0;
  for (int32_t j = g.first(k); j < g.end(k); ++j) {
    const int32_t v = g.node(j);
    if (!surface_node(v)) continue;
    on[static_cast<size_t>(v)] = 1;
    if (seed == 0) seed = v;
  }
  // The edge and face nodes of higher-order faces come in with their faces.
  std::array<int32_t, 16> face_nodes{};
  for (int32_t f = 1; f <= faces; ++f) {
    if (db_at(slot::ip_face_ext, f) != 1) continue;
    const int32_t first = db_at(slot::ip_face_1, 6LL * (f - 1) + 1);
    // Only a first corner marked 1 brings a face in. Nodes added with mark 2 do not pull in
    // further faces, so the result does not depend on the order of the faces.
    if (first < 1 || on[static_cast<size_t>(first)] != 1) continue;
    get_face_nodes_(f, face_nodes);
    const int32_t type = face_type_(f);
    // The type indexes kFaceTypeNodes, so a type outside 1 to 6 contributes no nodes rather than
    // reading past the table.
    const int32_t count = type >= 1 && type <= 6 ? kFaceTypeNodes[type] : 0;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t v = face_nodes[static_cast<size_t>(i)];
      if (v >= 1 && v <= nodes && on[static_cast<size_t>(v)] == 0 && surface_node(v))
        on[static_cast<size_t>(v)] = 2;
    }
  }
  std::vector<int32_t> list;
  // Walking the marks by node number gives an ascending list without duplicates, however many
  // faces share a node.
  for (int32_t v = 1; v <= nodes; ++v)
    if (on[static_cast<size_t>(v)] != 0) list.push_back(v);
  return list;
}

}  // namespace

std::vector<std::array<int32_t, 2>> elements_propagate_seed_node_(int32_t seed, int32_t part) {
  std::vector<std::array<int32_t, 2>> found;
  if (seed < 1) return found;
  const int32_t nodes = ig(kNodeCount);
  std::vector<uint8_t> state(static_cast<size_t>(nodes) + 1, 0);  // 1 reached, 2 settled
  // One flag per element and class, because an element index is unique only within its class.
  // Index 0 is unused in both dimensions.
  std::array<std::vector<uint8_t>, kSolidClassCount + 1> marked;
  for (int32_t c = 1; c <= kSolidClassCount; ++c)
    marked[static_cast<size_t>(c)].assign(static_cast<size_t>(solid_element_count(c)) + 1, 0);
  std::vector<int32_t> frontier{seed}, reached;
  state[static_cast<size_t>(seed)] = 2;
  int32_t element_nodes[kMaxElementNodes];
  const bool splitting = ig(kNodeSplitting) != 0;
  while (!frontier.empty()) {
    reached.clear();
    // Takes a node into the next layer once. State 1 keeps a second element of the same layer from
    // adding it again.
    const auto reach = [&](int32_t v) {
      if (v >= 1 && v <= nodes && state[static_cast<size_t>(v)] == 0) {
        state[static_cast<size_t>(v)] = 1;
        reached.push_back(v);
      }
    };
    for (const int32_t v : frontier) {
      // Copies of a split node share no element with each other, so the walk steps through the
      // split group to cross from one copy to the others. Without this a body would end where its
      // nodes have split.
      if (splitting) {
        const int32_t group = db_at(slot::ip_split_n2g, 2LL * v);
        if (group > 0)
          for (int32_t r = db_at(slot::ip_split_ptr, group);
               r < db_at(slot::ip_split_ptr, group + 1); ++r)
            reach(db_at(slot::ip_split_list, 12LL * (r - 1) + 1));
      }
      // The elements at node v are entries ccon1(v) to ccon1(v + 1) - 1 of ccon2, each a pair of
      // element index and class.
      for (int32_t j = db_at(slot::ip_node_ccon1, v); j < db_at(slot::ip_node_ccon1, v + 1); ++j) {
        const int32_t e = db_at(slot::ip_node_ccon2, 2LL * j - 1);
        const int32_t c = db_at(slot::ip_node_ccon2, 2LL * j);
        // The part test keeps the walk inside the bolt even where it shares nodes with a
        // neighbouring part.
        if (!is_solid_class(c) || element_pid_(e, c) != part) continue;
        uint8_t& mark = marked[static_cast<size_t>(c)][static_cast<size_t>(e)];
        if (mark != 0) continue;
        mark = 1;
        found.push_back({e, c});
        const int32_t count =
            element_nodes_(e, c, std::span<int32_t>(element_nodes, kMaxElementNodes));
        for (int32_t k = 0; k < count; ++k) {
          const int32_t u = element_nodes[k];
          if (u < 1 || u > nodes || state[static_cast<size_t>(u)] != 0) continue;
          // Only corner nodes carry the walk on. Other nodes are settled at once, so they never
          // enter a frontier and their elements are not looked up through them.
          if (k < kClassCorners[c])
            reach(u);
          else
            state[static_cast<size_t>(u)] = 2;
        }
      }
    }
    // Sorting each layer makes the order of the elements found independent of the order in which
    // the nodes were reached.
    std::sort(reached.begin(), reached.end());
    for (const int32_t v : reached) state[static_cast<size_t>(v)] = 2;
    frontier.swap(reached);
  }
  return found;
}

// Call with pass 1 first: it returns the totals of nodes, elements and bolts and stores nothing.
// Any other pass repeats the same selection and fills the arrays; pass 2 is the one that also
// keeps the lists and writes the log. Both runs must see the same tables and mesh, since the node
// and element lists are not enlarged here, only the two pointer arrays. The second run sets
// records but leaves node_total and element_total alone.
void init_bolt_failure_(int32_t& node_total, int32_t& element_total, int32_t& records,
                        int32_t pass) {
  const int32_t commands = keyword_command_count(kw);
  const bool logs = ig(kLogFilesFlag) == 1;
  if (pass == 2 && logs) {
    write_iinfo_("[ BOLT FAILURE ]", 0, 16, 0);
    write_blank_();
    open_title_table_file_(kUnit, file_name_slot(kSlotBoltForce), 82);
  }
  int32_t bolt = 0, nodes_so_far = 0, elements_so_far = 0;
  int32_t previous_part = -1;
  bolts::Groups groups;
  std::vector<bolts::Location> located;
  // Per bolt: its surface nodes and its elements (pass 2 writes them).
  std::vector<int32_t> node_counts, element_counts;
  std::vector<std::vector<int32_t>> node_lists;
  std::vector<std::vector<std::array<int32_t, 2>>> element_lists;
  std::vector<std::array<double, 3>> axes;
  std::vector<std::array<double, 3>> limits;
  std::vector<int32_t> ids;
  for (int32_t k = 1; k <= commands; ++k) {
    error_code_(kw, k, 0, 0);
    const int32_t cards = glue::title_cards(kw, k);
    const int32_t id = tables::int_word(kw, k, 1);
    const int32_t part_id = tables::int_word(kw, k, 2);
    const int32_t table_id = tables::int_word(kw, k, 3);
    const double fn = tables::real_word(kw, k, 1), ft = tables::real_word(kw, k, 2);
    const double energy = tables::real_word(kw, k, 3);
    const int32_t table = table_u2i_(table_id);
    if (table == 0) error1_(kw, k, 2 + cards, 2, kMsgInvalidTableId, 1, table_id, 0, 0);
    const int32_t part = part_u2i_(part_id, 0);
    if (part == 0) error1_(kw, k, 2 + cards, 1, kMsgInvalidPartId, 1, part_id, 0, 0);
    // Grouping scans all nodes of the model, so consecutive commands on the same part reuse the
    // last groups and locations. The start value -1 forces the work for the first command.
    if (part != previous_part) {
      const int32_t nodes = ig(kNodeCount);
      std::vector<int32_t> mask(static_cast<size_t>(nodes) + 1, 0);
      // The span starts at mask entry 1, so the callee's first entry belongs to node 1 and mask[v]
      // can be read by node number afterwards.
      mark_nodes_in_part_(part_id, std::span<int32_t>(mask.data() + 1, static_cast<size_t>(nodes)));
      groups = prestress_sort_(mask);
      located = prestress_location_(kw, k, groups);
      previous_part = part;
    }
    const int64_t record = int64_t{kTableRecordWords} * (table - 1);
    const int32_t columns = db_at(slot::ip_table_idata, record + kTableColumnCount);
    const int32_t rows = db_at(slot::ip_table_idata, record + kTableRowCount);
    const int64_t cell0 = db_at(slot::ip_table_idata, record + kTableFirstCell);
    const int32_t transform = db_at(slot::ip_table_idata, record + kTableTransform);
    // A row needs four cells: the bolt ID and the three coordinates. An empty table is not checked
    // for its width.
    if (rows > 0 && columns < 4)
      error1_(kw, k, 2 + cards, 2, kMsgInvalidNumberDataColumns, 1, table_id, 0, 0);
    if (pass == 2 && logs) {
      std::string title(glue::command_title(kw, k));
      while (!title.empty() && title.back() == ' ') title.pop_back();
      const auto label = [](std::string_view l) { return info_label(l); };
      write_cinfo_(label("  TITLE"), title, kInfoLabelWidth, static_cast<int32_t>(title.size()));
      write_iinfo_(label("  Command ID"), id, kInfoLabelWidth, 1);
      write_iinfo_(label("  Part ID"), part_id, kInfoLabelWidth, 1);
      write_iinfo_(label("  Table ID"), table_id, kInfoLabelWidth, 1);
      write_iinfo_(label("  Number of bolts"), rows, kInfoLabelWidth, 1);
      write_rinfo_(label("  fn_fail"), fn, kInfoLabelWidth);
      write_rinfo_(label("  ft_fail"), ft, kInfoLabelWidth);
      write_rinfo_(label("  energy_fail"), energy, kInfoLabelWidth);
      write_blank_();
    }
    for (int32_t r = 1; r <= rows; ++r) {
      // Cells are stored row by row. With 4 columns, row 2 and column 3 lie at cell0 + 1 * 4 + 2,
      // that is cell0 + 6.
      const auto cell = [&](int32_t col) {
        return db_at(slot::ip_table_val, cell0 + static_cast<int64_t>(r - 1) * columns + col - 1);
      };
      const double id_value = cell(1);
      // IDs are stored as reals. The bound keeps the rounded value within 32 bits; anything larger
      // in size becomes ID 0.
      const int32_t bolt_id =
          std::fabs(id_value) < 2e9 ? static_cast<int32_t>(std::lround(id_value)) : 0;
      double p[3] = {cell(2), cell(3), cell(4)};
      // The point is moved in place before the distance search, because the body centres come from
      // the node coordinates of the assembled model.
      if (transform != 0) include_transform_coordinate_(p, transform);
      if (pass == 2 && logs)
        fwrite_unit(kUnit, "(a2,a80,i10)", {"#%", glue::report_title(kw, k, bolt_id, 80), bolt_id});
      // The group whose centre is nearest; none in a part without groups.
      int32_t nearest = 0;
      double best = 1e20;
      // The strict comparison lets the lower group number win a tie. Nothing reserves a body, so
      // two rows close to the same bolt both get a record for it.
      for (int32_t g = 1; g <= groups.count(); ++g) {
        const double* c = located[static_cast<size_t>(g - 1)].centre;
        const double d = std::sqrt((c[0] - p[0]) * (c[0] - p[0]) + (c[1] - p[1]) * (c[1] - p[1]) +
                                   (c[2] - p[2]) * (c[2] - p[2]));
        if (d < best) best = d, nearest = g;
      }
      // Such a row takes no bolt number, so record numbers can run behind the row numbers. The
      // lists below are indexed by bolt, not by row.
      if (nearest == 0) continue;
      ++bolt;
      int32_t seed = 0;
      std::vector<int32_t> surface = surface_nodes(groups, nearest, seed);
      std::vector<std::array<int32_t, 2>> elements = elements_propagate_seed_node_(seed, part);
      if (seed == 0 && pass == 2 && logs) {
        // Without a surface node the bolt gets no elements and never fails.
        write_iattention_(" Bolt failure: no surface node, the bolt is not watched, bolt ID",
                          bolt_id, 64, 10);
      }
      nodes_so_far += static_cast<int32_t>(surface.size());
      elements_so_far += static_cast<int32_t>(elements.size());
      node_counts.push_back(static_cast<int32_t>(surface.size()));
      element_counts.push_back(static_cast<int32_t>(elements.size()));
      // The counting pass drops the lists here; only their sizes have gone into the totals.
      if (pass == 2) {
        node_lists.push_back(std::move(surface));
        element_lists.push_back(std::move(elements));
        const double* a = located[static_cast<size_t>(nearest - 1)].axis;
        axes.push_back({a[0], a[1], a[2]});
        limits.push_back({fn, ft, energy});
        ids.push_back(bolt_id);
      }
    }
  }
  if (pass == 1) {
    node_total = nodes_so_far;
    element_total = elements_so_far;
    records = bolt;
    error_code_(0, 0, 0, 0);
    return;
  }
  // Pointers: bolt b holds positions ptr(b) .. ptr(b + 1) - 1; the surface
  // nodes in descending node order, the elements in the reverse order found.
  for (const slot::I ptr : {slot::ip_bforce_nptr, slot::ip_bforce_eptr})
    if (db_capacity(kPoolI, ptr) < int64_t{bolt} + 1)
      db_expand(ptr, int64_t{bolt} + 1 - db_capacity(kPoolI, ptr));
  // Both pointers count from 1. If bolt 1 has 5 surface nodes and bolt 2 has 3, nptr becomes 1, 6,
  // 9.
  int32_t next_node = 1, next_element = 1;
  for (int32_t b = 1; b <= bolt; ++b) {
    const size_t i = static_cast<size_t>(b - 1);
    db_at(slot::ip_bforce_nptr, b) = next_node;
    db_at(slot::ip_bforce_eptr, b) = next_element;
    const std::vector<int32_t>& nodes = node_lists[i];
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
      db_at(slot::ip_bforce_nlist, next_node++) = *it;
    const auto& elements = element_lists[i];
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
      db_at(slot::ip_bforce_elist, 2LL * next_element - 1) = (*it)[0];
      db_at(slot::ip_bforce_elist, 2LL * next_element) = (*it)[1];
      ++next_element;
    }
    // Clearing the whole record first starts the failure index, word 10, at 0. A bolt without any
    // active limit then keeps that 0.
    for (int w = 1; w <= kWords; ++w) ibolt(b, w) = 0, rbolt(b, w) = 0.0;
    ibolt(b, 1) = ids[i];
    for (int d = 0; d < 3; ++d) rbolt(b, 1 + d) = axes[i][static_cast<size_t>(d)];
    for (int d = 0; d < 3; ++d) rbolt(b, 4 + d) = limits[i][static_cast<size_t>(d)];
  }
  // The extra entry after the last bolt closes its range, since the readers take the end of b from
  // the entry b + 1.
  db_at(slot::ip_bforce_nptr, bolt + 1) = next_node;
  db_at(slot::ip_bforce_eptr, bolt + 1) = next_element;
  if (logs) fwrite_unit(kUnit, "(a1)", {"#"});
  records = bolt;
  error_code_(0, 0, 0, 0);
}

namespace {

// The failure index of the limits: the force index with both force limits,
// the energy index with an energy limit, the smaller of the two with both
// (so the bolt fails only when both reach 1); `previous` without any.
double failure_index(double n, double s, double e, double fn, double ft, double energy,
                     double previous) {
  // The force criterion needs both limits, so a positive fn with ft at 0 leaves it off and also
  // avoids the division by zero. Example: n = 6, s = 8 and fn = ft = 10 give a force index of 1;
  // with e = 50 and a limit of 100 the energy index is 0.5, so the result is 0.5 and the bolt
  // holds.
  const bool force = fn > 0.0 && ft > 0.0, work = energy > 0.0;
  const double i_f = force ? std::sqrt((n / fn) * (n / fn) + (s / ft) * (s / ft)) : 0.0;
  const double i_e = work ? e / energy : 0.0;
  if (force && work) return std::min(i_f, i_e);
  if (force) return i_f;
  if (work) return i_e;
  return previous;
}

// Scratch space of the cycle routine: the summed force vector of each slice, and the slice number
// of each surface node by its position in the bolt's list.
struct Slices {
  std::vector<double> f;  // 3 per slice
  std::vector<int32_t> of_node;
};

}  // namespace

double bolt_failure_index(double n, double s, double e, double fn, double ft, double energy,
                          double previous) {
  return failure_index(n, s, e, fn, ft, energy, previous);
}

// Cuts each bolt into kSlices slices across its axis and adds the surface forces slice by slice
// from the low end. By balance, the running sum after slice i is what the section above that slice
// carries, inertia left aside. Requires the records and lists of init_bolt_failure_.
void bolt_failure_() {
  const int32_t bolts_watched = ig(kBoltFailureCount);
  if (bolts_watched <= 0) return;
  const bool rows =
      ig(kLogFilesFlag) == 1 && unit_is_open(kUnit) &&
      ascii_row_due_();
  // When the contact force array does not cover every node, the pointer stays null and all surface
  // forces count as zero; the energy criterion still works.
  const float* contact = db_view(slot::ip_csup_force).size() >= 3LL * ig(kNodeCount)
                             ? db_view(slot::ip_csup_force).data()
                             : nullptr;
  // Static so that the buffers keep their memory between cycles. Their contents are reset before
  // use, but two calls must not run at the same time.
  static Slices work;
  work.f.assign(3 * static_cast<size_t>(kSlices), 0.0);
  std::vector<float> energy_points(64);
  for (int32_t b = 1; b <= bolts_watched; ++b) {
    double n = 0.0, s = 0.0, e = rbolt(b, 9), d = rbolt(b, 10);
    // An index of 1 in the record is the lasting mark of failure. It skips the whole evaluation,
    // so energy and axis stay at their last values.
    const bool failed_before = d >= 1.0;
    double axis[3] = {rbolt(b, 1), rbolt(b, 2), rbolt(b, 3)};
    const int32_t n0 = db_at(slot::ip_bforce_nptr, b), n1 = db_at(slot::ip_bforce_nptr, b + 1);
    const int32_t e0 = db_at(slot::ip_bforce_eptr, b), e1 = db_at(slot::ip_bforce_eptr, b + 1);
    // A bolt without elements is skipped too: its forces stay 0 and its index never changes.
    if (!failed_before && e1 > e0) {
      const auto node_at = [](int32_t j) { return db_at(slot::ip_bforce_nlist, j); };
      const auto x_of = [](int32_t v) { return &db_at(slot::ip_node_coord, 3LL * (v - 1) + 1); };
      // Extent of the surface nodes along the axis of the previous cycle; the new axis is found
      // only after the slices are known.
      double h_min = 1e20, h_max = -1e20;
      for (int32_t j = n0; j < n1; ++j) {
        const double h = dot_(x_of(node_at(j)), axis);
        h_min = std::min(h_min, h), h_max = std::max(h_max, h);
      }
      const double width = (h_max - h_min) / kSlices;
      work.of_node.assign(static_cast<size_t>(std::max(n1 - n0, 0)), 1);
      for (int32_t j = n0; j < n1; ++j) {
        int32_t slice = 1;
        // With a span of 1000 the width is 1: a node 250.5 above the lowest falls in slice 251,
        // and the topmost node would get 1001 and is clamped to 1000. If all nodes lie at one
        // height the width is 0 and every node stays in slice 1.
        if (width > 0.0) {
          const double q = std::floor((dot_(x_of(node_at(j)), axis) - h_min) / width) + 1.0;
          slice = static_cast<int32_t>(std::clamp(q, 1.0, static_cast<double>(kSlices)));
        }
        work.of_node[static_cast<size_t>(j - n0)] = slice;
      }
      const auto force_of = [&](int32_t v, double* f) {
        for (int i = 0; i < 3; ++i)
          f[i] = contact != nullptr ? static_cast<double>(contact[3LL * (v - 1) + i]) : 0.0;
      };
      // First sweep: the slice of largest shear and its direction.
      std::fill(work.f.begin(), work.f.end(), 0.0);
      for (int32_t j = n0; j < n1; ++j) {
        double f[3];
        force_of(node_at(j), f);
        double* slot_f = &work.f[3 * static_cast<size_t>(work.of_node[j - n0] - 1)];
        for (int i = 0; i < 3; ++i) slot_f[i] += f[i];
      }
      int32_t widest = 0;
      double largest = 0.0, t[3] = {0.0, 0.0, 0.0};
      {
        double sum[3] = {0.0, 0.0, 0.0};
        for (int32_t i = 1; i <= kSlices; ++i) {
          for (int c = 0; c < 3; ++c) sum[c] += work.f[3 * static_cast<size_t>(i - 1) + c];
          // Splits the running sum into its part along the axis and the remainder across it, which
          // is the shear. This relies on the axis having unit length.
          const double a = dot_(sum, axis);
          double r[3];
          for (int c = 0; c < 3; ++c) r[c] = sum[c] - a * axis[c];
          const double sh = std::sqrt(dot_(r, r));
          // Without any shear, widest stays 0 and t stays zero, which switches off the filter of
          // the second sweep.
          if (sh > largest) {
            largest = sh, widest = i;
            for (int c = 0; c < 3; ++c) t[c] = r[c] / sh;
          }
        }
      }
      // Second sweep: the ends of the bolt and, about the slice of largest
      // shear, only the forces that push along the shear count against it.
      std::fill(work.f.begin(), work.f.end(), 0.0);
      double end1[3] = {0.0, 0.0, 0.0}, end2[3] = {0.0, 0.0, 0.0};
      int32_t count1 = 0, count2 = 0;
      for (int32_t j = n0; j < n1; ++j) {
        const int32_t v = node_at(j), slice = work.of_node[static_cast<size_t>(j - n0)];
        const double* x = x_of(v);
        // The ends are the outer tenths, slices 1 to 100 and 901 to 1000. Their mean positions
        // define the new axis.
        if (slice <= 100) {
          for (int c = 0; c < 3; ++c) end1[c] += x[c];
          ++count1;
        } else if (slice > kSlices - 100) {
          for (int c = 0; c < 3; ++c) end2[c] += x[c];
          ++count2;
        }
        double f[3];
        force_of(v, f);
        // The window is 99 slices wide: with the largest shear at slice 500 it covers 451 to 549.
        if (widest > 0 && slice >= widest - 49 && slice <= widest + 49) {
          const double u = dot_(f, t);
          if (u < 0.0)
            for (int c = 0; c < 3; ++c) f[c] -= u * t[c];
        }
        double* slot_f = &work.f[3 * static_cast<size_t>(slice - 1)];
        for (int c = 0; c < 3; ++c) slot_f[c] += f[c];
      }
      // The new axis runs from the low end to the high end, so it keeps its direction while the
      // bolt turns. If either end has no nodes or the two means coincide, the previous axis stays.
      if (count1 > 0 && count2 > 0) {
        double a[3], length = 0.0;
        for (int c = 0; c < 3; ++c) a[c] = end2[c] / count2 - end1[c] / count1;
        normalize_(a, length);
        if (length > 0.0)
          for (int c = 0; c < 3; ++c) axis[c] = a[c];
      }
      double sum[3] = {0.0, 0.0, 0.0};
      for (int32_t i = 1; i <= kSlices; ++i) {
        for (int c = 0; c < 3; ++c) sum[c] += work.f[3 * static_cast<size_t>(i - 1) + c];
        const double a = dot_(sum, axis);
        double r[3];
        for (int c = 0; c < 3; ++c) r[c] = sum[c] - a * axis[c];
        // A low end pushed against the axis means tension in the section above it, hence the minus
        // sign. Contact of -10 at the low end and +10 at the high end gives a running sum of -10
        // in between and n = 10. Compression never counts, because n starts at 0.
        n = std::max(n, -a);
        s = std::max(s, std::sqrt(dot_(r, r)));
      }
      // Absorbed energy: the internal energy of every point of the elements.
      e = 0.0;
      for (int32_t j = e0; j < e1; ++j) {
        const int32_t el = db_at(slot::ip_bforce_elist, 2LL * j - 1);
        const int32_t cls = db_at(slot::ip_bforce_elist, 2LL * j);
        const int32_t points = kClassPoints[cls];
        get_element_internal_energy_(el, cls, std::span<float>(energy_points.data(), points));
        for (int32_t q = 0; q < points; ++q) e += energy_points[static_cast<size_t>(q)];
      }
      d = failure_index(n, s, e, rbolt(b, 4), rbolt(b, 5), rbolt(b, 6), d);
      if (d >= 1.0) {
        // Capping at exactly 1 gives failed bolts a uniform index, and it still satisfies the test
        // for an earlier failure on the next call.
        d = 1.0;
        for (int32_t j = e0; j < e1; ++j) {
          const int32_t el = db_at(slot::ip_bforce_elist, 2LL * j - 1);
          const int32_t cls = db_at(slot::ip_bforce_elist, 2LL * j);
          // Elements whose fail flag is already set, whatever the cause, are not eroded a second
          // time.
          if (db_at(class_arrays(cls).fail, el) != 0) continue;
          erode_element_(el, cls, kErosionBoltFailure);
        }
      }
      for (int c = 0; c < 3; ++c) rbolt(b, 1 + c) = axis[c];
    }
    if (failed_before) n = 0.0, s = 0.0;
    // The cycle in which the bolt fails still records the forces that broke it; from the next
    // cycle on they are zero.
    rbolt(b, 7) = n, rbolt(b, 8) = s, rbolt(b, 9) = e, rbolt(b, 10) = d;
    // Failed bolts keep their row, so each output time has one row for each watched bolt.
    if (rows)
      fwrite_unit(kUnit, "(e13.6,i10,7e13.5)",
                  {rg(kCurrentTime), ibolt(b, 1), n, s, static_cast<double>(static_cast<float>(e)),
                   d, axis[0], axis[1], axis[2]});
  }
}
