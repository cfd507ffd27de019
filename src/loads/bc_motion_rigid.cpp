// BC_MOTION records of rigid bodies and the body constraint of constrained
// body nodes.
#include "bc_motion_rigid.h"

#include <algorithm>
#include <cmath>

#include "database.h"
#include "globals.h"
#include "keyword_ids.h"
#include "loads.h"
#include "messages.h"

namespace bc_motion_rigid {
namespace {

int32_t bodies() {
  return ig(kRigidBodyCount);
}

// Position of (d, k) in ip_rigid_ptr_pre; k runs to bodies + 1.
int64_t pos(int32_t d, int32_t k) {
  // The six directions of one body lie side by side, so pos(2, 3) = 6 * 2 + 2 = 14.
  return 6LL * (k - 1) + d;
}

}  // namespace

// Runs twice over the same records: pass 1 counts them per direction and body, pass 2 stores them.
// finish_counts must run between the passes and finish_records after the second. A record that
// shows up in pass 2 only would spill into the neighbouring range.
void add(int32_t pass, int32_t d, int32_t body, const Record& r) {
  int32_t& ptr = db_at(slot::ip_rigid_ptr_pre, pos(d, body));
  if (pass == 1) {
    ++ptr;
    return;
  }
  // In pass 2 the pointer holds the last free record of its range, so a range fills from the back
  // and ends up in reverse order of the calls.
  const int64_t b = 10LL * (ptr - 1);
  --ptr;
  const int32_t ints[6] = {r.curve, r.kind, r.negative_rotation, r.csys, r.command, r.function};
  for (int w = 0; w < 6; ++w) db_at(slot::ip_rigid_ipresc, b + 1 + w) = ints[w];
  db_at(slot::ip_rigid_rpresc, b + 1) = r.scale;
  db_at(slot::ip_rigid_rpresc, b + 2) = r.start;
  db_at(slot::ip_rigid_rpresc, b + 3) = r.end;
}

// Turns the counts into running totals, direction by direction and body by body within each.
// Counts of 2 and 1 for two bodies become 2, 3 and, at the closing entry, 3, each the last record
// of its range. The return value is the number of records.
int32_t finish_counts() {
  const int32_t r = bodies();
  if (r == 0) return 0;
  int32_t total = 0;
  for (int32_t d = 1; d <= 6; ++d)
    for (int32_t k = 1; k <= r + 1; ++k) {
      total += db_at(slot::ip_rigid_ptr_pre, pos(d, k));
      db_at(slot::ip_rigid_ptr_pre, pos(d, k)) = total;
    }
  return total;
}

void finish_records() {
  const int32_t r = bodies();
  if (r == 0) return;
  // Filling has lowered each pointer to the number of records before its range; adding one gives
  // the first record. Totals 2, 3, 3 were lowered to 0, 2, 3 and become 1, 3, 4, so body k owns
  // the records from its pointer up to, but not including, that of k + 1.
  for (int64_t p = 1; p <= 6LL * (r + 1); ++p) db_at(slot::ip_rigid_ptr_pre, p) += 1;
  for (int32_t d = 1; d <= 6; ++d)
    for (int32_t k = 1; k <= r; ++k) {
      const int32_t first = db_at(slot::ip_rigid_ptr_pre, pos(d, k));
      const int32_t last = db_at(slot::ip_rigid_ptr_pre, pos(d, k + 1));
      for (int32_t a = first; a < last; ++a)
        for (int32_t b = a + 1; b < last; ++b) {
          const int32_t* ia = &db_at(slot::ip_rigid_ipresc, 10LL * (a - 1) + 1);
          const int32_t* ib = &db_at(slot::ip_rigid_ipresc, 10LL * (b - 1) + 1);
          const double* ra = &db_at(slot::ip_rigid_rpresc, 10LL * (a - 1) + 1);
          const double* rb = &db_at(slot::ip_rigid_rpresc, 10LL * (b - 1) + 1);
          const bool differ = ia[1] != ib[1] || ia[0] != ib[0];
          if (differ && ra[1] < rb[2] && ra[2] != rb[1])
            error0_(kKeywordBcMotion, std::max(ia[4], ib[4]), 0, 0, kMsgConflictingPartDefinitions,
                    1);
        }
    }
}

}  // namespace bc_motion_rigid

// Turns constraints on single nodes of a body into six flags for the whole body, three
// translations and then three rotations. This needs at least two marked nodes; with fewer, flag
// and flags stay zero.
void set_rigid_bc_from_node_constraints_(std::span<const int32_t> rigid_nptr,
                                         std::span<const int32_t> rigid_node,
                                         std::span<const double> coord, std::span<int32_t> mask,
                                         int32_t translation_row, int32_t rotation_row,
                                         int32_t body, std::span<int32_t, 6> flags, int32_t& flag) {
  flag = 0;
  std::fill(flags.begin(), flags.end(), 0);
  const int32_t first = rigid_nptr[body - 1], last = rigid_nptr[body];
  auto at = [&](int32_t n, int c) { return coord[3 * (n - 1) + c]; };
  int32_t marked = 0, origin = 0, single = 0;
  // No |cosine| exceeds 1, so starting at 2 accepts the first usable node; later ones replace it
  // only if their direction is closer to perpendicular to e1.
  double e1[3] = {0, 0, 0}, e2[3] = {0, 0, 0}, e3[3] = {0, 0, 0}, best = 2.0;
  for (int32_t q = first; q < last; ++q) {
    const int32_t n = rigid_node[q - 1];
    if (mask[n - 1] == 0) continue;
    ++marked;
    if (marked == 1) {
      origin = single = n;
      continue;
    }
    double d[3];
    for (int c = 0; c < 3; ++c) d[c] = at(n, c) - at(origin, c);
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (marked == 2) {
      if (length > 0.0)
        for (int c = 0; c < 3; ++c) e1[c] = d[c] / length;
      continue;
    }
    // A node that coincides with the origin node gives no direction and would divide by zero.
    if (length == 0.0) continue;
    const double u[3] = {d[0] / length, d[1] / length, d[2] / length};
    const double along = u[0] * e1[0] + u[1] * e1[1] + u[2] * e1[2];
    if (std::abs(along) >= best) continue;
    best = std::abs(along);
    double w[3];
    for (int c = 0; c < 3; ++c) w[c] = u[c] - along * e1[c];
    const double lw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    for (int c = 0; c < 3; ++c) e2[c] = lw > 0.0 ? w[c] / lw : 0.0;
  }
  if (marked < 2) {
    // A lone marked node keeps a nonzero mask, but the value 2 sets it apart from the nodes of
    // bodies handled as a whole.
    if (marked == 1) mask[single - 1] = 2;
    return;
  }
  e3[0] = e1[1] * e2[2] - e1[2] * e2[1];
  e3[1] = e1[2] * e2[0] - e1[0] * e2[2];
  e3[2] = e1[0] * e2[1] - e1[1] * e2[0];
  // The origin node projects to zero on each axis, so zero is a valid start for both bounds.
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  for (int32_t q = first; q < last; ++q) {
    const int32_t n = rigid_node[q - 1];
    if (mask[n - 1] == 0) continue;
    double d[3];
    for (int c = 0; c < 3; ++c) d[c] = at(n, c) - at(origin, c);
    const double* axes[3] = {e1, e2, e3};
    for (int a = 0; a < 3; ++a) {
      const double p = d[0] * axes[a][0] + d[1] * axes[a][1] + d[2] * axes[a][2];
      lo[a] = std::min(lo[a], p);
      hi[a] = std::max(hi[a], p);
    }
  }
  const double l1 = hi[0] - lo[0], l2 = hi[1] - lo[1], l3 = hi[2] - lo[2];
  flag = 1;
  for (int c = 0; c < 3; ++c) {
    // Rows count from 1, so row 1 reads the first entry of the table.
    flags[c] = kConstraintAxes[translation_row - 1][c];
    flags[3 + c] = kConstraintAxes[rotation_row - 1][c];
  }
  const bool fx = flags[0] != 0, fy = flags[1] != 0, fz = flags[2] != 0;
  auto lock = [&](int a, int b) { flags[3 + a] = flags[3 + b] = 1; };
  // The spread across e1 is judged relative to the largest extent: with l1 = 2 the nodes count as
  // a line up to l2 = 0.0002. Two marked nodes leave e2 zero and so never pass this test.
  if (l2 > 1e-4 * std::max({l1, l2, l3})) {
    if (fx) lock(1, 2);
    if (fy) lock(2, 0);
    if (fz) lock(0, 1);
  } else if (std::abs(e1[0]) > 0.999 && fx) {
    lock(1, 2);
  } else if (std::abs(e1[1]) > 0.999 && fy) {
    lock(2, 0);
  } else if (std::abs(e1[2]) > 0.999 && fz) {
    lock(0, 1);
  }
}
