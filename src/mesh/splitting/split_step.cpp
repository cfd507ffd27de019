// Stages of the split step: records whose damage passed their threshold
// leave their copy group along a crack plane, the faces between the groups
// open as exterior crack faces, the copies of every group move as one node
// and the copy numbering of every split node is kept connected and
// consecutive. Nodes and elements are never created or deleted here; only
// copy numbers, exterior flags and bookkeeping words change.
//
// The split loop visits split nodes and their records in stored order on the
// main thread: a separation at one node changes exterior flags and copy
// numbers that the decisions at later nodes read.
#include "split_step.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "class_arrays.h"
#include "clocks.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "mesh_setup.h"
#include "node_splitting.h"
#include "numerics.h"

namespace split {

namespace {

// Each part owns a block of this many words, so the crack area of part 2 is in word 1000 * (2 - 1)
// + 106 = 1106.
constexpr int kPartWords = 1000;
constexpr int kPartCrackArea = 106;

// Returned by reference, so assigning to copy(r) moves the record to another copy group.
int32_t& copy(int32_t r) {
  return field(r, kCopy);
}
int32_t node(int32_t r) {
  return field(r, kNode);
}
int32_t face(int32_t r, int k) {
  return field(r, kFaceFirst + k);
}
int32_t& face_ext(int32_t f) {
  return db_at(slot::ip_face_ext, f);
}
bool failed(int32_t r) {
  return element_fail_(field(r, kElement), field(r, kClass)) == 1;
}
double x(int32_t n, int k) {
  return db_at(slot::ip_node_coord, 3LL * (n - 1) + k + 1);
}
// k counts from 0 here, so the corner that is 0 on a triangle is k = 3.
int32_t face_corner(int32_t f, int k) {
  return db_at(slot::ip_face_1, 6LL * (f - 1) + k + 1);
}
// An f of 0 stands for no face and matches nothing, although empty face slots of a record hold 0
// as well.
bool has_face(int32_t r, int32_t f) {
  return f != 0 && (face(r, 0) == f || face(r, 1) == f || face(r, 2) == f);
}
void set_node_ext(int32_t n) {
  db_at(slot::ip_node_ext, n) = 1;
}
void unit(double* v) {
  double length = 0.0;
  normalize_(v, length);
}

}  // namespace

// Takes the cross product of the two diagonals, which also works on a warped quadrilateral. A
// triangle repeats corner 3 as corner 4, so the product is that of two edges. For the square
// (0,0), (1,0), (1,1), (0,1) the diagonals (1,1) and (-1,1) give +z.
void face_normal(int32_t f, double* n) {
  const int32_t q1 = face_corner(f, 0), q2 = face_corner(f, 1), q3 = face_corner(f, 2);
  const int32_t q4 = face_corner(f, 3) == 0 ? q3 : face_corner(f, 3);
  double a[3], b[3];
  for (int k = 0; k < 3; ++k) {
    a[k] = x(q3, k) - x(q1, k);
    b[k] = x(q4, k) - x(q2, k);
  }
  cross_(a, b, n);
  unit(n);
}

// ---- Crack normal --------------------------------------------------------------

namespace {

// The eigenvector of the first eigenvalue (in returned order) equal to the largest.
void largest_axis(const double* t, double* dir, double* largest = nullptr) {
  double values[3], vectors[9];
  eigval_3x3_symm_(t, values);
  eigvec_3x3_symm_(t, values, vectors);
  const double m = std::max({values[0], values[1], values[2]});
  int k = 0;
  while (k < 2 && values[k] != m) ++k;
  for (int i = 0; i < 3; ++i) dir[i] = vectors[3 * k + i];
  if (largest != nullptr) *largest = m;
}

// Principal pick of a stress: lambda e of the strictly largest eigenvalue in
// the order largest, smallest, middle.
void principal_pick(const double* sigma, double* w) {
  double l[3], v[9];
  eigval_3x3_symm_(sigma, l);
  eigvec_3x3_symm_(sigma, l, v);
  // Ties fall through to a later entry: 5, 1, 5 keeps k = 2, and 5, 5, 1 gives k = 1.
  int k = 2;
  if (l[0] > l[1] && l[0] > l[2])
    k = 0;
  else if (l[1] > l[2])
    k = 1;
  for (int i = 0; i < 3; ++i) w[i] = l[k] * v[3 * k + i];
}

// The sign of an eigenvector is arbitrary, so w is turned to the side of the sum first; otherwise
// opposite picks would cancel. With sum (1,0,0), w = (-2,0,0) is added as (2,0,0) and gives
// (3,0,0). The caller's w is changed as well.
void add_aligned(double* sum, double* w) {
  if (dot_(w, sum) < 0.0)
    for (int i = 0; i < 3; ++i) w[i] = -w[i];
  for (int i = 0; i < 3; ++i) sum[i] += w[i];
}

int32_t integer_part(double d) {
  return static_cast<int32_t>(std::trunc(d));
}

}  // namespace

// Finds the axis with the largest moment of inertia of the damage around node c, which is the
// normal of the plane the damage lies closest to. Corners weigh in by squared damage and
// direction, not distance, as u has unit length. Equal weights along x and y give the diagonal 1,
// 1, 2 and so the axis z.
void damage_inertia_direction_(int32_t first, int32_t last, int32_t g, int32_t c,
                               std::vector<int32_t>& stamp, double* dir) {
  double inertia[6] = {};
  std::array<int32_t, 64> corners{};
  // Sized once, for the node count. Entry m keeps the c of its last visit, so corners shared by
  // several elements count once and no clearing is needed before a call with a different c.
  if (stamp.empty()) stamp.assign(static_cast<size_t>(ig(kNodeCount)) + 1, 0);
  for (int32_t k = first; k <= last; ++k) {
    if (copy(k) != g) continue;
    const int32_t e = field(k, kElement), cls = field(k, kClass);
    element_nodes_(e, cls, corners);
    for (int32_t i = 0; i < kClassCorners[cls]; ++i) {
      const int32_t m = db_at(slot::ip_split_n2m, corners[i]);
      if (m == 0 || stamp[m] == c) continue;
      stamp[m] = c;
      double u[3];
      for (int a = 0; a < 3; ++a) u[a] = x(m, a) - x(c, a);
      unit(u);
      const double w = db_at(slot::ip_split_ndmg, m), weight = w * w;
      inertia[0] += weight * (u[1] * u[1] + u[2] * u[2]);
      inertia[1] += weight * (u[2] * u[2] + u[0] * u[0]);
      inertia[2] += weight * (u[0] * u[0] + u[1] * u[1]);
      inertia[3] -= weight * u[0] * u[1];
      inertia[4] -= weight * u[1] * u[2];
      inertia[5] -= weight * u[2] * u[0];
    }
  }
  largest_axis(inertia, dir);
}

void crack_normal(int32_t s, int32_t j, int32_t mode, int32_t level, std::vector<int32_t>& stamp,
                  double* n) {
  const int32_t first = ptr(s), last = ptr(s + 1) - 1, g = copy(j);
  for (int i = 0; i < 3; ++i) n[i] = 0.0;
  auto point = [](int32_t k, int w) { return field(k, w); };
  if (mode == 2) {
    double best = -1.0e20;
    for (int32_t k = first; k <= last; ++k) {
      if (copy(k) != g) continue;
      std::array<double, 9> f{};
      // f is stored by columns, so b is F times its transpose: its largest eigenvalue is the
      // square of the largest stretch, with the axis in the deformed shape. The record of the
      // group with the largest value decides the normal.
      get_deformation_gradient_(point(k, kElement), point(k, kClass), point(k, kPoint), f);
      double b[6];
      auto fx = [&](int i, int m) { return f[3 * m + i]; };
      auto bij = [&](int i, int jj) {
        return fx(i, 0) * fx(jj, 0) + fx(i, 1) * fx(jj, 1) + fx(i, 2) * fx(jj, 2);
      };
      b[0] = bij(0, 0), b[1] = bij(1, 1), b[2] = bij(2, 2);
      b[3] = bij(0, 1), b[4] = bij(1, 2), b[5] = bij(2, 0);
      double dir[3], largest = 0.0;
      largest_axis(b, dir, &largest);
      if (largest > best) {
        best = largest;
        for (int i = 0; i < 3; ++i) n[i] = dir[i];
      }
    }
    unit(n);
    return;
  }
  if (mode == 3 || mode == 5 || mode == 4 || mode == 6) {
    double sum[3] = {}, total[6] = {};
    int32_t count = 0;
    for (int32_t k = first; k <= last; ++k) {
      if (copy(k) != g) continue;
      // The whole part of the damage must exceed the level: at level 1 a damage of 1.7 is not
      // counted, 2.0 is. Modes 4 and 6 still read the stress of uncounted records, because their
      // mean covers the whole copy group.
      const bool counted = integer_part(dmg(k, 1)) > level;
      if (!counted && (mode == 3 || mode == 5)) continue;
      std::array<double, 6> sigma{};
      get_stress_tensor_global_(point(k, kElement), point(k, kClass), point(k, kPoint), sigma);
      for (int i = 0; i < 6; ++i) total[i] += sigma[i];
      ++count;
      if (!counted) continue;
      double w[3];
      principal_pick(sigma.data(), w);
      add_aligned(sum, w);
    }
    if (mode == 4 || mode == 6) {
      double mean[6], mu[3];
      for (int i = 0; i < 6; ++i) mean[i] = total[i] / std::max(count, 1);
      eigval_3x3_symm_(mean, mu);
      const double p = (mu[0] + mu[1] + mu[2]) / 3.0;
      std::array<double, 3> dev{mu[0] - p, mu[1] - p, mu[2] - p};
      // With a Lode parameter this close to 0, modes 4 and 6 set the summed principal directions
      // aside and take the plane of the damage around the node.
      if (std::abs(lode_parameter_eigval_(dev)) < 0.2) {
        damage_inertia_direction_(first, last, g, node(j), stamp, n);
        return;
      }
    }
    for (int i = 0; i < 3; ++i) n[i] = sum[i];
    unit(n);
  }
  // Modes of 7 and more have no crack plane: the zero normal, which the
  // decision rejects.
}

// ---- Copy-group connectivity ---------------------------------------------------

// Flood fill over items (records) through closed partner faces from the
// seed; status 3 marks the reached items, 0 the others.
void split_propagate_from_seed_(int32_t seed_a, int32_t seed_b, const std::vector<int32_t>& items,
                                std::vector<int32_t>& status) {
  // Status 2 marks items whose faces are still to be followed, status 1 items found in the current
  // round. These are promoted together, and the fill ends when a round finds none. If neither seed
  // is among the items, the first item serves as seed.
  const size_t n = items.size();
  status.assign(n, 0);
  if (n == 0) return;
  size_t seed = n;
  for (size_t q = 0; q < n && seed == n; ++q)
    if (items[q] == seed_a) seed = q;
  for (size_t q = 0; q < n && seed == n; ++q)
    if (items[q] == seed_b) seed = q;
  if (seed == n) seed = 0;
  status[seed] = 2;
  for (;;) {
    for (size_t q = 0; q < n; ++q) {
      if (status[q] != 2) continue;
      status[q] = 3;
      for (int k = 0; k < 3; ++k) {
        const int32_t f = face(items[q], k);
        // An exterior face is already open, so the fill does not cross it; items that touch across
        // nothing else end up in separate pieces.
        if (f == 0 || face_ext(f) == 1) continue;
        const int32_t v = face_neigh(f);
        if (v == 0) continue;
        for (size_t o = 0; o < n; ++o)
          if (status[o] == 0 && has_face(items[o], v)) status[o] = 1;
      }
    }
    int32_t found = 0;
    for (size_t q = 0; q < n; ++q)
      if (status[q] == 1) {
        status[q] = 2;
        ++found;
      }
    if (found == 0) break;
  }
}

namespace {

// Score of a candidate assignment of the copy numbers of split node s.
double candidate_score(int32_t s, const std::vector<int32_t>& cand, int32_t c1, const double* n,
                       const double* p, bool toward_p) {
  // Sums the faces of group c1 that are already open apart from those the candidate would newly
  // open. With toward_p the score compares p with the direction from the old centre to the new
  // one, sign included. Otherwise it compares n with the joined normal of both sums, where the
  // sign does not count.
  const int32_t first = ptr(s), last = ptr(s + 1) - 1;
  double open_n[3] = {}, open_c[3] = {}, new_n[3] = {}, new_c[3] = {};
  int32_t open_count = 0, new_count = 0;
  auto candidate = [&](int32_t r) { return cand[static_cast<size_t>(r - first)]; };
  for (int32_t k = first; k <= last; ++k) {
    if (candidate(k) != c1) continue;
    for (int a = 0; a < 3; ++a) {
      const int32_t f = face(k, a);
      if (f == 0 || face_neigh(f) == 0) continue;
      double nf[3];
      face_normal(f, nf);
      const double* xf = &db_at(slot::ip_face_center, 3LL * (f - 1) + 1);
      if (face_ext(f) != 0) {
        for (int i = 0; i < 3; ++i) open_n[i] += nf[i], open_c[i] += xf[i];
        ++open_count;
        continue;
      }
      const int32_t v = face_neigh(f);
      bool closed = false;
      for (int32_t o = first; o <= last && !closed; ++o)
        closed = candidate(o) == c1 && has_face(o, v);
      if (closed) continue;
      for (int i = 0; i < 3; ++i) new_n[i] += nf[i], new_c[i] += xf[i];
      ++new_count;
    }
  }
  if (toward_p) {
    double q[3];
    for (int i = 0; i < 3; ++i)
      q[i] = new_c[i] / std::max(new_count, 1) - open_c[i] / std::max(open_count, 1);
    unit(q);
    return dot_(q, p);
  }
  unit(new_n);
  unit(open_n);
  double u[3];
  for (int i = 0; i < 3; ++i) u[i] = new_n[i] + open_n[i];
  unit(u);
  return std::abs(dot_(u, n));
}

}  // namespace

// Where group g or c1 has fallen into pieces, moves either the reached or the unreached piece to
// the other group, whichever gives the better crack by candidate_score. Failed records are left
// out of the search. A false return means that the separation has been undone.
bool post_split_check(int32_t s, int32_t j, int32_t g, int32_t c1, const double* n, const double* p,
                      int32_t second_seed, int32_t mode) {
  const int32_t first = ptr(s), last = ptr(s + 1) - 1;
  std::vector<int32_t> snapshot, items, status, cand;
  const bool tip = field(j, kTip) == 1;
  // Moving a piece out of one group can break up the other, so both are checked a second time.
  for (int pass = 1; pass <= 2; ++pass) {
    for (const int32_t key : {g, c1}) {
      snapshot.clear();
      for (int32_t r = first; r <= last; ++r) snapshot.push_back(copy(r));
      items.clear();
      for (int32_t r = first; r <= last; ++r)
        if (!failed(r) && copy(r) == key) items.push_back(r);
      if (items.size() < 2) continue;
      split_propagate_from_seed_(j, second_seed, items, status);
      int32_t unreached = 0, reached = 0;
      for (int32_t st : status) (st == 3 ? reached : unreached) += 1;
      if (unreached == 0) continue;
      // If c1 of a tip record is still in pieces at its turn in the second pass, the separation is
      // given up and all of c1 returns to g.
      if (tip && pass == 2 && key == c1) {
        for (int32_t r = first; r <= last; ++r)
          if (copy(r) == c1) copy(r) = g;
        return false;
      }
      if (reached == 0) continue;
      // Lies below any cosine, so option 1 is taken first and option 2 must score strictly higher
      // to replace it.
      double best = -10.0;
      for (int option = 1; option <= 2; ++option) {
        // Each option starts from the snapshot, because the copy numbers may already hold option
        // 1. With 4 items in g and 3 of them reached, option 1 sends the 1 unreached item to c1
        // and option 2 the 3 reached ones.
        cand = snapshot;
        for (size_t q = 0; q < items.size(); ++q) {
          const bool moved = option == 1 ? status[q] != 3 : status[q] == 3;
          if (moved) cand[static_cast<size_t>(items[q] - first)] = key == g ? c1 : g;
        }
        const double score = candidate_score(s, cand, c1, n, p, mode == 5 && tip);
        if (score > best) {
          best = score;
          for (int32_t r = first; r <= last; ++r) copy(r) = cand[static_cast<size_t>(r - first)];
        }
      }
    }
  }
  return true;
}

// ---- Branch mending at nodes of eight hexahedra ---------------------------------

namespace {

// Corners each interior face separates and the sides it lies between
// (faces F1..F12 at 0..11, corners 1..8 and sides 1..6).
constexpr int kFaceCorners[12][2] = {{1, 2}, {1, 3}, {1, 5}, {3, 4}, {2, 4}, {2, 6},
                                     {5, 6}, {5, 7}, {3, 7}, {7, 8}, {6, 8}, {4, 8}};
constexpr int kFaceSides[12][2] = {{3, 5}, {1, 5}, {1, 3}, {4, 5}, {2, 5}, {2, 3},
                                   {3, 6}, {1, 6}, {1, 4}, {4, 6}, {2, 6}, {2, 4}};
// Takes the four faces crossed along a, then those along b, then those along c. The order decides
// which violation is found first and so which pair of corners gets merged.
constexpr int kVisitOrder[12] = {0, 6, 3, 9, 1, 7, 4, 10, 2, 8, 5, 11};

}  // namespace

// Places the eight records at the corners of a 2 x 2 x 2 block, then looks for copy changes across
// closed faces where the crack would branch. If the block cannot be identified in full, nothing
// changes. reject is set to 1 on failure and otherwise not written, so the caller has to clear it.
void node_splitting_mend_branching_(int32_t s, int32_t g, int32_t c1, int32_t& reject) {
  const int32_t first = ptr(s), last = ptr(s + 1) - 1;
  if (last - first + 1 != 8) return;
  const int32_t fa = face(first, 0), fb = face(first, 1), fc = face(first, 2);
  if (fa == 0 || fb == 0 || fc == 0) return;
  double na[3], nb[3], nc[3];
  face_normal(fa, na);
  face_normal(fb, nb);
  face_normal(fc, nc);
  std::array<int32_t, 12> f{};
  f[0] = fa, f[1] = fb, f[2] = fc;
  // Block corner of every record (1 + a + 2b + 4c), 0 while unknown.
  std::array<int32_t, 8> corner_of{};
  corner_of[0] = 1;
  // Accepts angles up to about 37 degrees (cosine 0.8) and either sign, which leaves room for
  // distorted elements.
  auto parallel = [](int32_t h, const double* m) {
    double nh[3];
    face_normal(h, nh);
    return std::abs(dot_(nh, m)) > 0.8;
  };
  for (int32_t k = first + 1; k <= last; ++k)
    for (int a = 0; a < 3; ++a) {
      const int32_t v = face_neigh(face(k, a));
      if (face(k, a) == 0 || v == 0) continue;
      int slot_a = -1, slot_b = -1, corner = 0;
      const double *ma = nullptr, *mb = nullptr;
      // The record behind fa is corner 2: its face parallel to fb is F5 at index 4, and the one
      // parallel to fc is F6 at index 5. Corners 3 and 5 are found behind fb and fc in the same
      // way.
      if (v == fa) {
        corner = 2, ma = nb, slot_a = 4, mb = nc, slot_b = 5;
      } else if (v == fb) {
        corner = 3, ma = na, slot_a = 3, mb = nc, slot_b = 8;
      } else if (v == fc) {
        corner = 5, ma = na, slot_a = 6, mb = nb, slot_b = 7;
      } else {
        continue;
      }
      corner_of[static_cast<size_t>(k - first)] = corner;
      for (int b = 0; b < 3; ++b) {
        const int32_t h = face(k, b);
        if (h == 0) continue;
        if (parallel(h, ma)) f[static_cast<size_t>(slot_a)] = h;
        if (parallel(h, mb)) f[static_cast<size_t>(slot_b)] = h;
      }
    }
  // Corner 8 lies diagonally opposite corner 1 and borders on none of corners 1, 2, 3 and 5, whose
  // faces are what f holds so far. The record without a known partner face must therefore be
  // corner 8.
  for (int32_t k = first + 1; k <= last; ++k) {
    bool touches = false;
    for (int a = 0; a < 3 && !touches; ++a) {
      const int32_t v = face(k, a) != 0 ? face_neigh(face(k, a)) : 0;
      for (int32_t known : f) touches = touches || (v != 0 && known != 0 && v == known);
    }
    if (touches) continue;
    corner_of[static_cast<size_t>(k - first)] = 8;
    for (int b = 0; b < 3; ++b) {
      const int32_t h = face(k, b);
      if (h == 0) continue;
      if (parallel(h, na)) f[9] = h;
      if (parallel(h, nb)) f[10] = h;
      if (parallel(h, nc)) f[11] = h;
    }
  }
  for (int t : kVisitOrder)
    if (f[static_cast<size_t>(t)] == 0) return;
  // The edge-adjacent corners 4, 6 and 7 lie across faces F4/F5, F6/F7 and
  // F8/F9 from the corners found above.
  const std::pair<int, int> across[3] = {{3, 4}, {5, 6}, {7, 8}};
  const int32_t edge_corner[3] = {4, 6, 7};
  for (int32_t k = first + 1; k <= last; ++k) {
    if (corner_of[static_cast<size_t>(k - first)] != 0) continue;
    for (int i = 0; i < 3; ++i) {
      const int32_t v1 = face_neigh(f[static_cast<size_t>(across[i].first)]);
      const int32_t v2 = face_neigh(f[static_cast<size_t>(across[i].second)]);
      if (has_face(k, v1) || has_face(k, v2))
        corner_of[static_cast<size_t>(k - first)] = edge_corner[i];
    }
  }
  // Eight records with eight different corners fill places 1 to 8. An unknown or repeated corner
  // ends the routine before any copy number changes.
  std::array<int32_t, 9> record_at{};
  for (int32_t k = first; k <= last; ++k) {
    const int32_t corner = corner_of[static_cast<size_t>(k - first)];
    if (corner == 0 || record_at[static_cast<size_t>(corner)] != 0) return;
    record_at[static_cast<size_t>(corner)] = k;
  }
  // Counts the open interior faces at each side of the block. If F1 and F2 are open, side 5 counts
  // 2, and the remaining faces on it, F4 and F5, become guarded: while they are closed, the
  // corners on both sides must have equal copy numbers.
  std::array<int32_t, 7> open{};
  for (int t : kVisitOrder)
    if (face_ext(f[static_cast<size_t>(t)]) == 1)
      for (int side : kFaceSides[t]) ++open[static_cast<size_t>(side)];
  std::array<bool, 12> guarded{};
  for (int t = 0; t < 12; ++t)
    for (int side : kFaceSides[t])
      guarded[static_cast<size_t>(t)] =
          guarded[static_cast<size_t>(t)] || open[static_cast<size_t>(side)] >= 2;
  using Copies = std::array<int32_t, 9>;
  auto violated = [&](const Copies& gc, int& p, int& q) {
    for (int t : kVisitOrder) {
      const int a = kFaceCorners[t][0], b = kFaceCorners[t][1];
      if (guarded[static_cast<size_t>(t)] && face_ext(f[static_cast<size_t>(t)]) == 0 &&
          gc[static_cast<size_t>(a)] != gc[static_cast<size_t>(b)]) {
        p = a, q = b;
        return true;
      }
    }
    return false;
  };
  Copies current{};
  for (int k = 1; k <= 8; ++k)
    current[static_cast<size_t>(k)] = copy(record_at[static_cast<size_t>(k)]);
  auto write = [&](const Copies& gc) {
    for (int k = 1; k <= 8; ++k)
      copy(record_at[static_cast<size_t>(k)]) = gc[static_cast<size_t>(k)];
  };
  int p = 0, q = 0;
  if (!violated(current, p, q)) return;
  // Tries the smallest change first: both corners of the violated face take the larger copy
  // number, then the smaller. The other six corners keep theirs.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Copies gc = current;
    const int32_t a = gc[static_cast<size_t>(p)], b = gc[static_cast<size_t>(q)];
    gc[static_cast<size_t>(p)] = gc[static_cast<size_t>(q)] =
        attempt == 0 ? std::max(a, b) : std::min(a, b);
    int pp = 0, qq = 0;
    if (!violated(gc, pp, qq)) {
      write(gc);
      return;
    }
  }
  // Each row lists the half of the block beyond one mid-plane: a = 1 in 1 + a + 2b + 4c gives
  // corners 2, 4, 6 and 8. A fitting row replaces all eight copy numbers by 1 and 2, whatever they
  // were.
  constexpr int kBisections[3][4] = {{2, 4, 6, 8}, {3, 4, 7, 8}, {5, 6, 7, 8}};
  for (const auto& half : kBisections) {
    Copies gc{};
    for (int k = 1; k <= 8; ++k) gc[static_cast<size_t>(k)] = 1;
    for (int k : half) gc[static_cast<size_t>(k)] = 2;
    int pp = 0, qq = 0;
    if (!violated(gc, pp, qq)) {
      write(gc);
      return;
    }
  }
  // No arrangement satisfies the guarded faces, so the new group is merged back into g and the
  // caller is told.
  for (int32_t r = first; r <= last; ++r)
    if (copy(r) == c1) copy(r) = g;
  reject = 1;
}

// ---- Crack face opening ---------------------------------------------------------

namespace {

// Positions in a face's node list of the higher-order nodes next to each corner.
const std::vector<int32_t>& near_corner(int32_t type, int32_t corner) {
  // Positions count the corners first: on a type 4 face corner 1 takes positions 5, 8 and 9. A
  // triangle has no corner 4 and gets the empty list for it.
  static const std::vector<int32_t> none;
  static const std::vector<int32_t> qtri[3] = {{4, 6}, {4, 5}, {5, 6}};
  static const std::vector<int32_t> qquad[4] = {{5, 8, 9}, {5, 6, 9}, {6, 7, 9}, {7, 8, 9}};
  static const std::vector<int32_t> ctri[3] = {
      {4, 5, 8, 9, 10}, {4, 5, 6, 7, 10}, {6, 7, 8, 9, 10}};
  static const std::vector<int32_t> cquad[4] = {{5, 6, 11, 12, 13, 14, 15, 16},
                                                {5, 6, 7, 8, 13, 14, 15, 16},
                                                {7, 8, 9, 10, 13, 14, 15, 16},
                                                {9, 10, 11, 12, 13, 14, 15, 16}};
  const size_t k = static_cast<size_t>(corner - 1);
  switch (type) {
    case 3:
      return corner <= 3 ? qtri[k] : none;
    case 4:
      return qquad[k];
    case 5:
      return corner <= 3 ? ctri[k] : none;
    case 6:
      return cquad[k];
    default:
      return none;
  }
}

bool in_list(const std::vector<int32_t>& list, int32_t f) {
  return f != 0 && std::find(list.begin(), list.end(), f) != list.end();
}

}  // namespace

void split_higher_order_face_nodes_(int32_t first, int32_t last, int32_t f,
                                    const std::vector<int32_t>& faces) {
  const int32_t type = db_at(slot::ip_face_1, 6LL * (f - 1) + 5);
  if (type < 3 || type > 6) return;
  const int32_t corners = (type % 2 == 1) ? 3 : 4;
  int32_t corner = 0;
  for (int32_t r = first; r <= last && corner == 0; ++r)
    for (int k = 0; k < corners; ++k)
      if (face_corner(f, k) == node(r)) {
        corner = k + 1;
        break;
      }
  if (corner == 0) return;
  const int32_t start = db_at(slot::ip_face_4, f);
  // Positions behind the corners index ip_face_5 from start: on a quadrilateral position 5 is
  // entry start and position 9 is start + 4.
  for (const int32_t position : near_corner(type, corner)) {
    const int32_t h = position <= corners ? face_corner(f, position - 1)
                                          : db_at(slot::ip_face_5, start + position - corners - 1);
    if (h <= 0) continue;
    const int32_t r = n2g(h, 1), k = n2g(h, 2);
    if (k == 0) continue;
    // Takes the next free copy number. kCopyCount is not raised here, so another face opened at
    // the same node moves its records to this number too, not to a further one.
    const int32_t o = idata(k, kCopyCount) + 1;
    copy(r) = o;
    if (idata(k, kCopyCount) == 1) idata(k, kFirstSplit) = 1;
    for (int32_t u = ptr(k); u < ptr(k + 1); ++u) {
      set_node_ext(node(u));
      if (in_list(faces, face(u, 0)) || in_list(faces, face(u, 1)) || in_list(faces, face(u, 2)))
        copy(u) = o;
    }
  }
}

// Opens both sides of each face where group c1 borders on another group. Faces without a partner,
// or with a partner that also belongs to c1, are left alone. The copy numbers of s must be settled
// before the call.
void open_crack_faces(int32_t s, int32_t c1, StepFlags& flags) {
  const int32_t first = ptr(s), last = ptr(s + 1) - 1;
  std::vector<int32_t> faces;
  for (int32_t r = first; r <= last; ++r)
    if (copy(r) == c1)
      for (int k = 0; k < 3; ++k)
        if (face(r, k) != 0) faces.push_back(face(r, k));
  auto open_one = [&](int32_t f) {
    // Tested before the exterior flag is set below, so a face that is already open does not add
    // its area a second time.
    if (db_at(slot::ip_node_free, face_corner(f, 0)) == 0 && face_ext(f) != 1) {
      flags.opened_faces = true;
      int32_t part = 0;
      get_face_part_(f, part);
      if (part >= 1)
        db_at(slot::ip_part_rdata, int64_t{kPartWords} * (part - 1) + kPartCrackArea) +=
            db_at(slot::ip_face_area, f);
    }
    face_ext(f) = 1;
  };
  for (const int32_t f : faces) {
    const int32_t v = face_neigh(f);
    if (v == 0 || in_list(faces, v)) continue;
    open_one(f);
    split_higher_order_face_nodes_(first, last, f, faces);
    const int corners = face_corner(f, 3) == 0 ? 3 : 4;
    double sum[4] = {};
    // The sum is completed before any corner is changed, so that the result does not depend on the
    // order of the corners.
    for (int k = 0; k < corners; ++k) {
      const int32_t m = db_at(slot::ip_split_n2m, face_corner(f, k));
      for (int i = 0; i < 4; ++i) sum[i] += db_at(slot::ip_node_cdir, 4LL * (m - 1) + i + 1);
    }
    for (int k = 0; k < corners; ++k) {
      const int32_t m = db_at(slot::ip_split_n2m, face_corner(f, k));
      for (int i = 0; i < 4; ++i) {
        float& value = db_at(slot::ip_node_cdir, 4LL * (m - 1) + i + 1);
        // Each corner keeps half its own value and gains an eighth of the sum: on a quadrilateral
        // with 1, 0, 0, 0 the first corner becomes 0.625 and the others 0.125.
        value = static_cast<float>(0.5 * value + 0.125 * sum[i]);
      }
    }
    open_one(v);
  }
}

}  // namespace split
