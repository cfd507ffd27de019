// Edge-to-edge penalty contact between two lists of element edges: a grid
// of the master edges, a search of each slave edge's box with its two
// partner slots tried first, a travel budget that lets far slaves sleep, and
// penalty forces shared out by the edge force weights.
#include <algorithm>
#include <cmath>

#include "contact/contact_buckets.h"
#include "contact/legacy_contact.h"
#include "globals.h"
#include "numerics.h"

namespace {

using namespace edge_contact;

// Node numbers are 1-based with three reals each, so node 4 starts at offset 9. Node 0 marks an
// empty slot and would point before the array, so callers stop at it first.
const double* node_at(std::span<const double> a, int32_t node) {
  return a.data() + 3 * static_cast<int64_t>(node - 1);
}

// Sum of w_i a(node_i) over the nodes of an edge.
void edge_sum(std::span<const double> a, const int32_t* edge, const double* w, double* out) {
  out[0] = out[1] = out[2] = 0.0;
  // The first zero ends the node list; weights beyond it are not read, so a two-node edge uses
  // only w[0] and w[1].
  for (int i = 0; i < 4 && edge[i] != 0; ++i) {
    const double* v = node_at(a, edge[i]);
    for (int c = 0; c < 3; ++c) out[c] += w[i] * v[c];
  }
}

// Normalised blend (1 - u) n(end 1) + u n(end 2) of the end-node normals.
void end_normal_blend(std::span<const double> normals, const int32_t* edge, double u, double* n) {
  const double* a = node_at(normals, edge[0]);
  const double* b = node_at(normals, edge[1]);
  for (int c = 0; c < 3; ++c) n[c] = (1.0 - u) * a[c] + u * b[c];
  // A blend of unit vectors is shorter than one (0.707 halfway between perpendicular normals),
  // hence the rescaling; the length itself is not needed.
  double length = 0.0;
  normalize_(n, length);
}

// Point of an edge at chord parameter u: the nearer end node below 0 or
// above 1, else the position functions' sum.
void edge_point(std::span<const double> x, const int32_t* edge, double u, double* p) {
  if (u < 0.0 || u > 1.0) {
    const double* e = node_at(x, edge[u < 0.0 ? 0 : 1]);
    for (int c = 0; c < 3; ++c) p[c] = e[c];
    return;
  }
  double w[4];
  get_edge_shape_functions_(u, w, edge_order(edge));
  edge_sum(x, edge, w, p);
}

// Edge numbers are 1-based too: edge 3 starts at word 12. Callers must have ruled out entry 0.
const int32_t* edge_nodes(std::span<const int32_t> edges, int32_t e) {
  return edges.data() + kEdgeWords * static_cast<int64_t>(e - 1);
}

bool has_flagged_node(const int32_t* edge, std::span<const int32_t> flags) {
  for (int i = 0; i < 4 && edge[i] != 0; ++i)
    if (flags[edge[i] - 1] == 1) return true;
  return false;
}

// Serves two purposes in the search: to skip masters joined to the slave, and to recognise a
// neighbour of the previous partner.
bool share_node(const int32_t* a, const int32_t* b) {
  for (int i = 0; i < 4 && a[i] != 0; ++i)
    for (int j = 0; j < 4 && b[j] != 0; ++j)
      if (a[i] == b[j]) return true;
  return false;
}

// Box of an edge's nodes enlarged on every side by 0.1 of its largest
// extent; returns that margin.
double edge_box(std::span<const double> x, const int32_t* edge, double* box) {
  for (int c = 0; c < 3; ++c) box[c] = 1e20, box[3 + c] = -1e20;
  for (int i = 0; i < 4 && edge[i] != 0; ++i) {
    const double* p = node_at(x, edge[i]);
    for (int c = 0; c < 3; ++c)
      box[c] = std::min(box[c], p[c]), box[3 + c] = std::max(box[3 + c], p[c]);
  }
  // The margin comes from the largest extent, so an edge along one axis still gets a box with
  // thickness: (0,0,0) to (10,0,0) gives m = 1 and a box from (-1,-1,-1) to (11,1,1).
  const double m = 0.1 * std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
  for (int c = 0; c < 3; ++c) box[c] -= m, box[3 + c] += m;
  return m;
}

double largest_speed(const int32_t* edge, std::span<const double> speeds) {
  double v = 0.0;
  for (int i = 0; i < 4 && edge[i] != 0; ++i) v = std::max(v, speeds[edge[i] - 1]);
  return v;
}

// Grid of the master edges of one definition.
struct MasterGrid {
  int64_t counts[3] = {1, 1, 1};
  double lower[3] = {0, 0, 0}, size[3] = {0, 0, 0};
  int32_t* pointers = nullptr;  // buckets + 1 entries
  int32_t* entries = nullptr;

  // Bucket index range of a box along each axis, limited to the grid; false
  // when the box misses the grid.
  bool range(const double* box, int64_t* lo, int64_t* hi) const {
    // Bucket indices run from 1 to counts[c]. Clamping keeps a box that sticks out of the grid
    // within valid buckets, and an empty range on one axis is enough to reject it.
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::max<int64_t>(1, bucket_axis_index_(box[c], lower[c], size[c]));
      hi[c] = std::min<int64_t>(counts[c], bucket_axis_index_(box[3 + c], lower[c], size[c]));
      if (lo[c] > hi[c]) return false;
    }
    return true;
  }
  int64_t bucket(int64_t i, int64_t j, int64_t l) const {
    // The first axis runs fastest and numbering starts at 1: with counts 4, 3, 2, bucket (2, 3, 1)
    // is 2 + 4 * 2 = 10 and the last one is 24.
    return i + counts[0] * ((j - 1) + counts[1] * (l - 1));
  }
};

// Counts the entries the sort would write, one per bucket a live master box touches. It must use
// the same ranges as the filling loops, since it decides whether the entry array is large enough.
int64_t pair_count(const MasterGrid& g, const double* boxes, std::span<const int32_t> masters,
                   int32_t first, int32_t last) {
  int64_t pairs = 0, lo[3], hi[3];
  for (int32_t q = first; q <= last; ++q)
    if (masters[q - 1] != 0 && g.range(boxes + kBoxWords * int64_t{q - 1}, lo, hi))
      pairs += (hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1);
  return pairs;
}

void set_sizes(MasterGrid& g, const double* box) {
  // Must run again whenever counts change; otherwise range() would map boxes with stale bucket
  // sizes.
  for (int c = 0; c < 3; ++c) g.size[c] = (box[3 + c] - box[c]) / static_cast<double>(g.counts[c]);
}

// Sizes the grid over the union of the live master boxes and sorts the
// masters (list positions first .. last) into it.
void sort_masters(MasterGrid& g, const double* boxes, std::span<const int32_t> masters,
                  int32_t first, int32_t last, int32_t live) {
  double box[6] = {1e20, 1e20, 1e20, -1e20, -1e20, -1e20};
  for (int32_t q = first; q <= last; ++q) {
    if (masters[q - 1] == 0) continue;
    const double* b = boxes + kBoxWords * int64_t{q - 1};
    for (int c = 0; c < 3; ++c)
      box[c] = std::min(box[c], b[c]), box[3 + c] = std::max(box[3 + c], b[3 + c]);
  }
  for (int c = 0; c < 3; ++c) g.lower[c] = box[c];
  const double volume = (box[3] - box[0]) * (box[4] - box[1]) * (box[5] - box[2]);
  // Edge of a cube such that one cube per live master fills the volume; a union box of 8 x 4 x 2
  // with 8 masters gives h = 2. The caller guarantees live > 0.
  const double h = std::cbrt(volume / live);
  for (int c = 0; c < 3; ++c) {
    // A flat union box has h = 0 and falls back to one bucket per axis. The limit of 1e9 is
    // applied before the cast, which could otherwise overflow.
    const double cells = h > 0.0 ? (box[3 + c] - box[c]) / h : 0.0;
    g.counts[c] = static_cast<int64_t>(std::min(cells, 1e9)) + 1;
  }
  cap_bucket_counts_(g.counts, live, false);
  set_sizes(g, box);
  // Coarsens the grid until the entries fit the 8 words reserved per master. One axis shrinks as
  // 10, 8, 6, 4, 2, 1; the loop ends because in a single bucket each master takes at most one
  // entry.
  while (pair_count(g, boxes, masters, first, last) > int64_t{kPairsPerMaster} * live) {
    for (int64_t& n : g.counts) n = std::max<int64_t>(1, static_cast<int64_t>(0.9 * (n - 1)));
    set_sizes(g, box);
  }
  // Counting sort: count per bucket, sum up to bucket ends, then fill each bucket from its end
  // downwards. Counts 2 and 1 become ends 2, 3, 3, then starts 0, 2, 3 after filling.
  const int64_t buckets = g.counts[0] * g.counts[1] * g.counts[2];
  std::fill(g.pointers, g.pointers + buckets + 1, 0);
  auto each_bucket = [&](int32_t q, auto&& visit) {
    int64_t lo[3], hi[3];
    if (!g.range(boxes + kBoxWords * int64_t{q - 1}, lo, hi)) return;
    for (int64_t l = lo[2]; l <= hi[2]; ++l)
      for (int64_t j = lo[1]; j <= hi[1]; ++j)
        for (int64_t i = lo[0]; i <= hi[0]; ++i) visit(g.bucket(i, j, l));
  };
  for (int32_t q = first; q <= last; ++q)
    if (masters[q - 1] != 0) each_bucket(q, [&](int64_t b) { ++g.pointers[b - 1]; });
  for (int64_t b = 1; b <= buckets; ++b) g.pointers[b] += g.pointers[b - 1];
  for (int32_t q = first; q <= last; ++q)
    if (masters[q - 1] != 0) each_bucket(q, [&](int64_t b) { g.entries[--g.pointers[b - 1]] = q; });
  // Shifts the starts to 1-based positions (0, 2, 3 becomes 1, 3, 4), so bucket b owns entries
  // pointers[b - 1] up to but excluding pointers[b]; the last word closes the last bucket.
  for (int64_t b = 0; b <= buckets; ++b) ++g.pointers[b];
}

}  // namespace

int32_t edge_order(const int32_t* edge) {
  if (edge[2] == 0) return 1;
  return edge[3] == 0 ? 2 : 3;
}

// Each function is 1 at its own node and 0 at the others, with interior nodes at s = 1/2, or 1/3
// and 2/3. The last value is the remainder, so the sum stays 1. Values can be negative: order 2 at
// s = 0.25 gives 0.375, -0.125, 0.75.
void get_edge_shape_functions_(double s, double* v, int32_t p) {
  const double x = 2.0 * s - 1.0;
  v[2] = v[3] = 0.0;
  if (p == 1) {
    v[0] = 1.0 - s;
    v[1] = s;
  } else if (p == 2) {
    v[0] = (1.0 - s) * (1.0 - 2.0 * s);
    v[1] = -s * (1.0 - 2.0 * s);
    v[2] = 1.0 - v[0] - v[1];
  } else {
    v[0] = -(9.0 * x * x * x - 9.0 * x * x - x + 1.0) / 16.0;
    v[2] = 9.0 / 16.0 * (3.0 * x * x * x - x * x - 3.0 * x + 1.0);
    v[3] = -9.0 / 16.0 * (3.0 * x * x * x + x * x - 3.0 * x - 1.0);
    v[1] = 1.0 - v[0] - v[2] - v[3];
  }
}

// Unlike the position functions, these weights are not negative on [0, 1], so no node is pushed
// against the contact force. They also sum to 1. At mid-edge, order 2 gives 3/8, 3/8, 1/4 and
// order 3 gives 1/4 four times.
void get_edge_shape_functions_2_(double s, double* v, int32_t p) {
  const double x = 2.0 * s - 1.0;
  v[2] = v[3] = 0.0;
  if (p == 1) {
    v[0] = 1.0 - s;
    v[1] = s;
  } else if (p == 2) {
    v[0] = (x * x - 4.0 * x + 3.0) / 8.0;
    v[1] = (x * x + 4.0 * x + 3.0) / 8.0;
    v[2] = 1.0 - v[0] - v[1];
  } else {
    v[0] = (x * x - 2.0 * x + 1.0) / 4.0;
    v[2] = (x * x * x - x * x - x + 1.0) / 4.0;
    v[3] = (-x * x * x - x * x + x + 1.0) / 4.0;
    v[1] = 1.0 - v[0] - v[2] - v[3];
  }
}

void check_edge_contact_(std::span<const double> x, std::span<const double> v,
                         std::span<const double> normals, const int32_t* master,
                         const int32_t* slave, double previous_gap, double& gap, double* normal,
                         double* slave_weights, double* master_weights, int32_t& contact,
                         double dt) {
  contact = 0;
  const double* s1 = node_at(x, slave[0]);
  const double* m1 = node_at(x, master[0]);
  double d1[3], d2[3], r[3];
  for (int c = 0; c < 3; ++c) {
    d1[c] = node_at(x, slave[1])[c] - s1[c];
    d2[c] = node_at(x, master[1])[c] - m1[c];
    r[c] = s1[c] - m1[c];
  }
  const double a = dot_(d1, d1), cc = dot_(d2, d2), b = dot_(d1, d2);
  // det equals a * cc * sin^2 of the angle between the chords, so the test below catches angles
  // under about 0.001 rad. The separate zero test is for chords without length, where both sides
  // of the comparison are 0.
  const double det = a * cc - b * b;
  if (std::fabs(det) < 1e-6 * a * cc || det == 0.0) {
    // Parallel (or degenerate) chords: the distance between the chord lines.
    const double along = cc > 0.0 ? dot_(r, d2) / cc : 0.0;
    double off[3];
    for (int c = 0; c < 3; ++c) off[c] = r[c] - along * d2[c];
    gap = std::sqrt(dot_(off, off));
    return;
  }
  const double rd1 = dot_(r, d1), rd2 = dot_(r, d2);
  // s and t minimise |r + s d1 - t d2|, the distance between the infinite chord lines; they are
  // not yet limited to the edges.
  const double s = (-cc * rd1 + b * rd2) / det;
  const double t = (-b * rd1 + a * rd2) / det;
  double ps[3], pm[3], n[3], length = 0.0;
  edge_point(x, slave, s, ps);
  edge_point(x, master, t, pm);
  for (int c = 0; c < 3; ++c) n[c] = pm[c] - ps[c];
  // Written as a negated conjunction so that a NaN parameter also ends here. The gap is still set
  // because the search uses it as a distance.
  if (!(s > 0.0 && s < 1.0 && t > 0.0 && t < 1.0)) {
    gap = std::sqrt(dot_(n, n));
    return;
  }
  normalize_(n, length);
  double nm[3], ns[3];
  end_normal_blend(normals, master, t, nm);
  end_normal_blend(normals, slave, s, ns);
  for (int c = 0; c < 3; ++c) normal[c] = nm[c];
  gap = length;
  // Contact needs surfaces that face each other, with normals more than about 96 degrees apart.
  // Otherwise gap stays the plain distance.
  if (!(dot_(nm, ns) < -0.1)) return;
  // From here gap is signed: n runs from slave to master, so a positive value means the slave
  // point has passed behind the master along its normal.
  gap = dot_(nm, n) * length;
  get_edge_shape_functions_2_(s, slave_weights, edge_order(slave));
  get_edge_shape_functions_2_(t, master_weights, edge_order(master));
  double vs[3], vm[3], vrel[3];
  edge_sum(v, slave, slave_weights, vs);
  edge_sum(v, master, master_weights, vm);
  for (int c = 0; c < 3; ++c) vrel[c] = vm[c] - vs[c];
  // Twice the relative travel of the step into the master; separating edges count as 0.
  const double closing = std::max(0.0, 2.0 * dot_(vrel, nm) * dt);
  // The upper bound refuses sudden deep overlaps that belong to the far side of a body. With a
  // previous gap of 0.5 and closing 0.1, gaps below 0.65 are accepted; with no history, only the
  // closing distance is.
  if (gap > 0.0 && gap < 1.1 * previous_gap + closing) contact = 1;
}

void contact_3_(std::span<const int32_t> slave_pointers, std::span<const int32_t> master_pointers,
                std::span<int32_t> slave_list, std::span<int32_t> master_list,
                std::span<const double> x, std::span<const double> v, std::span<double> forces,
                std::span<const double> speed_bounds, std::span<const double> masses,
                std::span<const double> normals, std::span<double> definitions,
                std::span<const int32_t> edges, std::span<int32_t> partner_slots,
                std::span<double> partner_reals, std::span<double> master_boxes,
                std::span<int32_t> bucket_pointers, std::span<int32_t> bucket_entries,
                std::span<const int32_t> node_flags, int32_t k) {
  const double time = rg(kCurrentTime), dt = rg(kTimeStep);
  double* def = definitions.data() + kDefinitionWords * int64_t{k - 1};
  if (time == rg(kStartTime) || time < def[kStart - 1] || time > def[kEnd - 1]) return;
  if (!(dt > 0.0)) return;  // no step: no penalty stiffness
  const int32_t s_first = slave_pointers[k - 1], s_last = slave_pointers[k] - 1;
  const int32_t m_first = master_pointers[k - 1], m_last = master_pointers[k] - 1;
  if (s_last < s_first || m_last < m_first) return;

  // Masters: removal of flagged edges, speed bound, boxes and grid.
  double vm = 0.0;
  int32_t live = 0;
  for (int32_t q = m_first; q <= m_last; ++q) {
    // A reference, so clearing e removes the edge from the caller's list for later calls as well.
    // List positions do not move, which keeps stored partner slots meaningful.
    int32_t& e = master_list[q - 1];
    if (e == 0) continue;
    const int32_t* edge = edge_nodes(edges, e);
    if (has_flagged_node(edge, node_flags)) {
      e = 0;
      continue;
    }
    ++live;
    vm = std::max(vm, largest_speed(edge, speed_bounds));
    edge_box(x, edge, master_boxes.data() + kBoxWords * int64_t{q - 1});
  }
  if (live == 0) return;
  MasterGrid grid;
  // Each earlier definition uses one pointer word per master plus one. If definition 1 has 10
  // masters, definition 2 starts at pointer offset 10 + 1 = 11 and entry offset 80.
  grid.pointers = bucket_pointers.data() + (m_first - 1) + (k - 1);
  grid.entries = bucket_entries.data() + int64_t{kPairsPerMaster} * (m_first - 1);
  sort_masters(grid, master_boxes.data(), master_list, m_first, m_last, live);

  const double stiffness = static_cast<double>(0.02f) / (dt * dt);
  // Starts from the stored values, so the sums accumulate over calls.
  double sums[3] = {def[kForceSums - 1], def[kForceSums], def[kForceSums + 1]};
  for (int32_t i = s_first; i <= s_last; ++i) {
    int32_t& e = slave_list[i - 1];
    if (e == 0) continue;
    const int32_t* slave = edge_nodes(edges, e);
    if (has_flagged_node(slave, node_flags)) {
      e = 0;
      continue;
    }
    int32_t* slots = partner_slots.data() + kPartnerWords * int64_t{i - 1};
    double* reals = partner_reals.data() + kPartnerWords * int64_t{i - 1};
    const double travel = (largest_speed(slave, speed_bounds) + vm) * dt;
    // A slave sleeps while its remaining budget exceeds the travel of the step. Budget 4 with
    // travel 1 skips three steps (3, 2, 1 left) and searches on the fourth.
    if (travel < reals[kBudget - 1]) {
      reals[kBudget - 1] -= travel;
      continue;
    }
    double box[6];
    // Starts at the box margin because masters outside the enlarged box are not measured; the
    // budget may not assume more clearance than that.
    double smallest = edge_box(x, slave, box);
    for (int slot = 0; slot < 2; ++slot) {
      const int32_t previous = slots[slot];
      const double previous_gap = reals[slot];
      // Slot 0 is settled first, and slot 1 must then find a different master, or the same pair
      // would be penalised twice.
      const int32_t other = slot == 1 ? slots[0] : 0;
      double gap = 0.0, normal[3] = {0, 0, 0}, ws[4], wm[4];
      int32_t contact = 0, found = 0;
      // A slot holds a master list position, not an edge number, and that entry may have been
      // cleared since it was stored.
      const int32_t* previous_edge = previous != 0 && master_list[previous - 1] != 0
                                         ? edge_nodes(edges, master_list[previous - 1])
                                         : nullptr;
      if (previous_edge != nullptr && previous != other) {
        check_edge_contact_(x, v, normals, previous_edge, slave, previous_gap, gap, normal, ws, wm,
                            contact, dt);
        if (contact == 1) found = previous;
      }
      int64_t lo[3], hi[3];
      if (found == 0 && grid.range(box, lo, hi)) {
        for (int64_t bi = lo[0]; bi <= hi[0] && found == 0; ++bi)
          for (int64_t bj = lo[1]; bj <= hi[1] && found == 0; ++bj)
            for (int64_t bl = lo[2]; bl <= hi[2] && found == 0; ++bl) {
              const int64_t b = grid.bucket(bi, bj, bl);
              // The search stops at the first master in contact, not the deepest. A master
              // spanning several buckets may be tested more than once.
              for (int32_t at = grid.pointers[b - 1]; at < grid.pointers[b] && found == 0; ++at) {
                const int32_t q = grid.entries[at - 1];
                if (q == other) continue;
                const int32_t* master = edge_nodes(edges, master_list[q - 1]);
                // Edges joined at a node touch there by construction, which is not contact.
                if (share_node(master, slave)) continue;
                // When the slave slides from its old partner to an adjoining edge, the old gap
                // carries over; starting from 0 could reject an established penetration.
                const bool near_previous =
                    previous_edge != nullptr && share_node(master, previous_edge);
                check_edge_contact_(x, v, normals, master, slave,
                                    near_previous ? previous_gap : 0.0, gap, normal, ws, wm,
                                    contact, dt);
                smallest = std::min(smallest, std::fabs(gap));
                if (contact == 1) found = q;
              }
            }
      }
      if (found == 0) {
        slots[slot] = 0;
        reals[slot] = 0.0;
        continue;
      }
      slots[slot] = found;
      reals[slot] = gap;
      const int32_t* master = edge_nodes(edges, master_list[found - 1]);
      // The lightest node of both edges sets the penalty, which keeps the force moderate for it.
      // With dt = 0.001, mass 2 and gap 0.1, f is 20000 * 2 * 0.1 = 4000.
      double m_min = 1e20;
      for (const int32_t* edge : {slave, master})
        for (int n = 0; n < 4 && edge[n] != 0; ++n) m_min = std::min(m_min, masses[edge[n] - 1]);
      const double f = stiffness * m_min * gap;
      // The slave is pushed along the master normal and the master the opposite way. Both weight
      // sets sum to 1, so the pair adds no net force.
      for (int n = 0; n < 4 && slave[n] != 0; ++n)
        for (int c = 0; c < 3; ++c) forces[3 * int64_t{slave[n] - 1} + c] += ws[n] * f * normal[c];
      for (int n = 0; n < 4 && master[n] != 0; ++n)
        for (int c = 0; c < 3; ++c) forces[3 * int64_t{master[n] - 1} + c] -= wm[n] * f * normal[c];
      // Magnitudes are summed, so contacts pushing in opposite directions do not cancel.
      for (int c = 0; c < 3; ++c) sums[c] += std::fabs(f * normal[c]);
    }
    // A slave with a partner gets budget 0 and is checked every step. One without may sleep until
    // the smallest measured distance, less this step's travel, is used up.
    reals[kBudget - 1] = slots[0] == 0 && slots[1] == 0 ? smallest - travel : 0.0;
  }
  for (int c = 0; c < 3; ++c) def[kForceSums - 1 + c] = sums[c];
}
