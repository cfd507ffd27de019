/*
 * Converts the state of contact points to text records and back. The writer walks the points of
 * each triangle through the pointer table, resolves the master triangle and names both triangles
 * by user node IDs. The reader turns those IDs into internal nodes, groups the records by first
 * corner, and finds the triangles in one pass over the model before it stores any state. Both
 * sides take corners with split nodes mapped back, so a triangle is recognised whether or not its
 * nodes have been split.
 */
#include "output/restart/restart_contact.h"

#include <algorithm>
#include <array>
#include <vector>

#include "contact/contact_records.h"
#include "database.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "units.h"

namespace {

// Internal node n, or the node it was split from while node splitting is active.
int32_t unsplit(int32_t n) {
  if (ig(kNodeSplitting) == 0 || n < 1) return n;
  const int32_t from = db_at(slot::ip_split_n2m, n);
  return from != 0 ? from : n;
}

std::array<int32_t, 3> corners(int32_t t) {
  return {unsplit(db_at(slot::ip_csup_conn, 3LL * t - 2)),
          unsplit(db_at(slot::ip_csup_conn, 3LL * t - 1)),
          unsplit(db_at(slot::ip_csup_conn, 3LL * t))};
}

// The same three nodes with the same first node.
bool same_triangle(const std::array<int32_t, 3>& a, const std::array<int32_t, 3>& b) {
  // The first corner must agree because records are looked up by it; the other two may be swapped.
  // So (5,7,9) matches (5,9,7) but not (7,9,5).
  if (a[0] != b[0]) return false;
  return (a[1] == b[1] && a[2] == b[2]) || (a[1] == b[2] && a[2] == b[1]);
}

// Records grouped by a first node, by counting sort over the node indices.
struct Buckets {
  // The zero-based records of node n are list[start[n]] up to, but not including, list[start[n +
  // 1]].
  std::vector<int32_t> start, list;
  Buckets(const std::vector<std::array<int32_t, 3>>& keys, int32_t nodes) {
    start.assign(static_cast<size_t>(nodes) + 2, 0);
    // Counting one place up makes start[n] the number of records with a lower first node after the
    // running sum. With two nodes and first nodes 2, 1, 2, start becomes 0, 0, 1, 3 and list 1, 0,
    // 2. First nodes must lie in 0..nodes.
    for (const auto& k : keys) ++start[static_cast<size_t>(k[0]) + 1];
    for (size_t n = 1; n < start.size(); ++n) start[n] += start[n - 1];
    list.resize(keys.size());
    // The write positions advance in a copy, since of() still needs the original starts.
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (size_t r = 0; r < keys.size(); ++r)
      list[static_cast<size_t>(fill[static_cast<size_t>(keys[r][0])]++)] = static_cast<int32_t>(r);
  }
  std::span<const int32_t> of(int32_t node) const {
    return std::span<const int32_t>(list).subspan(
        static_cast<size_t>(start[static_cast<size_t>(node)]),
        static_cast<size_t>(start[static_cast<size_t>(node) + 1] -
                            start[static_cast<size_t>(node)]));
  }
};

// While the contact search runs on the device, the master of a point is a
// column of its row in the device candidate table (0 none); a column beyond
// the width of the last search holds nothing of it. The file names the
// triangle in either case.
int32_t master_triangle(int32_t j) {
  const int32_t m = db_at(slot::ip_csup_master, j);
  if (ig(kGpuContact) != 1 || m == 0) return m;
  const int32_t width = db_view(slot::ip_csup_idat).size() >= csup_idat::kCandidateColumns
                            ? db_at(slot::ip_csup_idat, csup_idat::kCandidateColumns)
                            : 0;
  const int32_t columns = std::min(width, ig(kCandidatesPerContactPoint));
  // A stale column counts as no contact, so the writer drops the point.
  if (m < 1 || m > columns) return 0;
  // The table is stored column by column: with 1000 points, column 2 of point 5 is element 1005.
  return db_at(slot::ip_csup_gpu_coll, int64_t{m - 1} * ig(kContactPointCount) + j);
}

}  // namespace

void write_initial_contact_super_(std::span<const int32_t> node_mask, int32_t unit) {
  const int32_t triangles = ig(kContactTriangleCount);
  auto in_restart = [&](int32_t n) {
    return n >= 1 && static_cast<size_t>(n) <= node_mask.size() && node_mask[n - 1] != 0;
  };
  bool first = true;
  for (int32_t t = 1; t <= triangles; ++t) {
    // The points of t run from this entry up to the next one, so equal entries mean no points and
    // the table needs one entry past the last triangle.
    const int32_t from = db_at(slot::ip_csup_ptr_pene, t);
    const int32_t to = db_at(slot::ip_csup_ptr_pene, t + 1);
    for (int32_t j = from; j < to; ++j) {
      const int32_t m = master_triangle(j);
      if (m == 0) continue;
      const std::array<int32_t, 3> s = corners(t), ms = corners(m);
      if (!std::all_of(s.begin(), s.end(), in_restart) ||
          !std::all_of(ms.begin(), ms.end(), in_restart))
        continue;
      // The keyword is held back until a point qualifies; without one the file gets just the end
      // line.
      if (first) unit_write_line(unit, fortran_format("(a16)", {"*INITIAL_CONTACT"}));
      first = false;
      const float* v = &db_at(slot::ip_csup_fvec, 3LL * j - 2);
      // The point number counts from the triangle's first point and includes skipped points,
      // because the reader uses it as an offset. The format keeps four significant digits, so
      // restored values are rounded.
      unit_write_line(
          unit, fortran_format(
                    "(i4,6(\",\",i10),4(\",\",e12.4))",
                    {j - from + 1, node_i2u_(s[0]), node_i2u_(s[1]), node_i2u_(s[2]),
                     node_i2u_(ms[0]), node_i2u_(ms[1]), node_i2u_(ms[2]),
                     static_cast<double>(db_at(slot::ip_csup_pene, j)), static_cast<double>(v[0]),
                     static_cast<double>(v[1]), static_cast<double>(v[2])}));
    }
  }
  unit_write_line(unit, fortran_format("(a4)", {"*END"}));
}

void read_initial_contact_records(const InitialContactRecords& records) {
  const int32_t count = records.count;
  if (count <= 0) return;
  // Node IDs to internal indices, checked in the field order 2, 5, 3, 6, 4, 7.
  std::vector<std::array<int32_t, 3>> slave(static_cast<size_t>(count)),
      master(static_cast<size_t>(count));
  constexpr int kFieldOrder[6] = {2, 5, 3, 6, 4, 7};
  for (int32_t r = 1; r <= count; ++r)
    for (int field : kFieldOrder) {
      // Seven integers per record: field 5 of record 2 is at index 11.
      const int32_t id = records.ints[static_cast<size_t>(7 * (r - 1) + field - 1)];
      const int32_t n = node_u2i_(id, 0);
      if (n == 0) error0_(kKeywordInitialContact, r, 0, field, kMsgInvalidNodeId, 1);
      (field <= 4 ? slave : master)[static_cast<size_t>(r - 1)][(field - 2) % 3] = n;
    }
  const int32_t nodes = ig(kNodeCount);
  const Buckets by_slave(slave, nodes), by_master(master, nodes);
  std::vector<int32_t> slave_triangle(static_cast<size_t>(count), 0),
      master_triangle(static_cast<size_t>(count), 0);
  for (int32_t t = 1; t <= ig(kContactTriangleCount); ++t) {
    const std::array<int32_t, 3> c = corners(t);
    // Buckets has no range check of its own, so a corner outside the node range must be dropped
    // here.
    if (c[0] < 1 || c[0] > nodes) continue;
    // Several records can match one triangle; if several triangles match one record, the last one
    // stands.
    for (int32_t r : by_slave.of(c[0]))
      if (same_triangle(c, slave[static_cast<size_t>(r)]))
        slave_triangle[static_cast<size_t>(r)] = t;
    for (int32_t r : by_master.of(c[0]))
      if (same_triangle(c, master[static_cast<size_t>(r)]))
        master_triangle[static_cast<size_t>(r)] = t;
  }
  for (int32_t r = 1; r <= count; ++r) {
    const int32_t ts = slave_triangle[static_cast<size_t>(r - 1)];
    const int32_t tm = master_triangle[static_cast<size_t>(r - 1)];
    // A record needs both triangles; otherwise it is passed over and the point keeps its present
    // state.
    if (ts == 0 || tm == 0) continue;
    const int32_t k = records.ints[static_cast<size_t>(7 * (r - 1))];
    const int32_t first = db_at(slot::ip_csup_ptr_pene, ts);
    const int32_t points = db_at(slot::ip_csup_ptr_pene, ts + 1) - first;
    // A point number outside the triangle's points would address another
    // triangle's point: the record is skipped.
    if (k < 1 || k > points) continue;
    // Undoes the writer's numbering: with a first point of 41, point number 2 is contact point 42.
    const int32_t j = first + k - 1;
    const double* v = &records.reals[static_cast<size_t>(4 * (r - 1))];
    db_at(slot::ip_csup_master, j) = tm;
    db_at(slot::ip_csup_pene, j) = static_cast<float>(v[0]);
    for (int d = 0; d < 3; ++d)
      db_at(slot::ip_csup_fvec, 3LL * j - 2 + d) = static_cast<float>(v[1 + d]);
  }
}
