// Face bucket grid: grid sizing, the box of surface nodes, the counting sorts
// of faces and nodes into buckets, the rebar contact's grid build and the
// reversal of a face's node order.
#include "contact/contact_buckets.h"

#include <algorithm>
#include <cmath>

#include "globals.h"

namespace {

// Nodes per face type 1-6, and higher-order nodes among them.
constexpr int32_t kFaceNodes[7] = {0, 3, 4, 6, 9, 10, 16};
// Each entry is the node count of the type less its corners: type 5 has 10 - 3 = 7, type 6 has 16
// - 4 = 12. Slot 0 is unused so that the type code indexes directly.
constexpr int32_t kFaceExtraNodes[7] = {0, 0, 0, 3, 5, 7, 12};

// The type code is the fifth word of the face's six-word record; f is 1-based.
int32_t face_type(std::span<const int32_t> face_1, int32_t f) {
  return face_1[6 * static_cast<size_t>(f - 1) + 4];
}

// Visits the nodes of face f that bound it: corners 1-3, corner 4 (corner 3
// again on a triangle), then the higher-order nodes.
template <class Visit>
void for_face_bounding_nodes(std::span<const int32_t> face_1, std::span<const int32_t> face_4,
                             std::span<const int32_t> face_5, int32_t f, Visit&& visit) {
  const int32_t* c = &face_1[6 * static_cast<size_t>(f - 1)];
  visit(c[0]);
  visit(c[1]);
  visit(c[2]);
  visit(c[3] != 0 ? c[3] : c[2]);
  const int32_t type = c[4];
  const int32_t extra = type >= 1 && type <= 6 ? kFaceExtraNodes[type] : 0;
  // face_4 gives the 1-based start of the face's higher-order nodes in face_5. It is read even
  // when the face has none, so it needs an entry for every face passed in.
  const int32_t first = face_4[static_cast<size_t>(f - 1)];
  for (int32_t j = 0; j < extra; ++j) visit(face_5[static_cast<size_t>(first - 1 + j)]);
}

// trunc(v) of a non-negative quotient held within the 32-bit range first.
int64_t truncated_count(double v, double most) {
  // Written as a negated comparison so that a quotient that is not a number also gives 0.
  if (!(v >= 0.0)) return 0;
  // The limit is applied before the cast, because converting a double outside the integer's range
  // is undefined.
  return static_cast<int64_t>(std::min(v, most));
}

// The counting sort shared by the face and node sorts: pointers hold the
// counts of buckets 1 .. N on entry; afterwards the running sums.
void running_sums(std::span<int32_t> pointers, int64_t buckets) {
  // The count of bucket b sits at [b - 1] and slot [buckets] enters as 0, so that slot ends as the
  // total. Counts 2, 0, 3 with the spare 0 become 2, 2, 5, 5. Filling each bucket backwards leaves
  // 0, 2, 2, 5, and adding one gives the starts 1, 3, 3, 6, where equal neighbours mean an empty
  // bucket.
  for (int64_t b = 1; b < buckets + 1; ++b)
    pointers[static_cast<size_t>(b)] += pointers[static_cast<size_t>(b - 1)];
}

// Calls visit(b) for every bucket of a range record (z outermost, x innermost).
template <class Visit>
void for_range_buckets(const int32_t* r, std::span<const int32_t, 3> counts, Visit&& visit) {
  const int64_t nx = counts[0], nxy = int64_t{counts[0]} * counts[1];
  // Both ends are inclusive, so a record whose low index exceeds its high index on any axis visits
  // nothing.
  for (int64_t iz = r[2]; iz <= r[5]; ++iz)
    for (int64_t iy = r[1]; iy <= r[4]; ++iy)
      for (int64_t ix = r[0]; ix <= r[3]; ++ix) visit(ix + nx * (iy - 1) + nxy * (iz - 1));
}

}  // namespace

// Each lowering step leaves min(original, level) per axis with the level one
// less, so the result is the largest level that satisfies the limit, found by
// bisection.
void cap_bucket_counts_(int64_t (&c)[3], double limit, bool at_limit) {
  // The product never falls as the level rises, which is what makes bisection valid. It is formed
  // in double because three large counts could overflow 64 bits.
  auto over = [&](int64_t level) {
    const double p = static_cast<double>(std::min(c[0], level)) *
                     static_cast<double>(std::min(c[1], level)) *
                     static_cast<double>(std::min(c[2], level));
    return at_limit ? p >= limit : p > limit;
  };
  // At the largest count no axis is lowered, so this first test asks whether the counts already
  // fit and can stay as they are.
  int64_t high = std::max({c[0], c[1], c[2]});
  if (!over(high)) return;
  int64_t low = 1;  // the answer lies in [low, high - 1]; level 1 when none fits
  // high is a level known to be over the limit. Counts (10, 4, 2) with limit 30: level 5 gives 40,
  // level 3 gives 18, level 4 gives 32, so low ends at 3 and the counts become (3, 3, 2).
  while (high - low > 1) {
    const int64_t mid = low + (high - low) / 2;
    if (over(mid))
      high = mid;
    else
      low = mid;
  }
  for (int64_t& n : c) n = std::min(n, low);
}

double bucket_size_(int32_t n, std::span<const double, 6> box, std::span<double, 3> size,
                    std::span<int32_t, 3> counts) {
  const int32_t target = std::max(n, 1);
  double extent[3], product = 1.0;
  int axes = 0;
  for (int i = 0; i < 3; ++i) {
    // An empty box (min 1e20, max -1e20) has negative extents, so it counts as having no axis and
    // ends as a single bucket.
    extent[i] = box[3 + i] - box[i];
    if (extent[i] > 0.0) product *= extent[i], ++axes;
  }
  // The cube edge over the axes that have an extent (all three: (V / n)^(1/3)).
  const double quotient = product / static_cast<double>(static_cast<float>(target));
  const double h = axes == 3   ? std::cbrt(quotient)
                   : axes == 2 ? std::sqrt(quotient)
                   : axes == 1 ? quotient
                               : 0.0;
  int64_t c[3];
  // A box of 10 x 1 x 0.1 with n = 10 has h = 0.464. The quotients 21.5, 2.15 and 0.215 give 10
  // (held at the target), 2 and 1; their product 20 is over 10, so the cap lowers them to 5, 2, 1.
  for (int i = 0; i < 3; ++i)
    c[i] = extent[i] > 0.0 ? std::max<int64_t>(1, truncated_count(extent[i] / h, target)) : 1;
  cap_bucket_counts_(c, target, false);
  for (int i = 0; i < 3; ++i) {
    counts[i] = static_cast<int32_t>(c[i]);
    // The size follows from the final count, not from h, so that the buckets fill the extent
    // exactly. It can therefore differ from h and between axes.
    size[i] = extent[i] > 0.0 ? extent[i] / static_cast<double>(static_cast<float>(c[i])) : 0.0;
  }
  return h;
}

void contact_bucket_boundary_(std::span<const double> coordinates, std::span<const int32_t> nodes,
                              std::span<const int32_t> exterior,
                              std::span<const int32_t> free_flags, int32_t count,
                              std::span<double, 6> box) {
  for (int i = 0; i < 3; ++i) box[i] = 1e20, box[3 + i] = -1e20;
  // The -10 in the first entry switches the whole list to unfiltered; neither flag array is then
  // indexed by node.
  const bool all = !exterior.empty() && exterior[0] == -10;
  for (int32_t j = 0; j < count; ++j) {
    const int32_t node = nodes[static_cast<size_t>(j)];
    const size_t at = static_cast<size_t>(node - 1);
    if (!all && (exterior[at] != 1 || free_flags[at] != 0)) continue;
    for (int i = 0; i < 3; ++i) {
      const double x = coordinates[3 * at + i];
      box[i] = std::min(box[i], x);
      box[3 + i] = std::max(box[3 + i], x);
    }
  }
}

// Counting sort in two passes over the same list: the first stores each face's bucket range and
// counts, the second replays the stored ranges to place the entries. Both passes must skip the
// same faces, or the running sums would not match what is written.
void bucket_sort_faces_(std::span<const int32_t> face_1, std::span<const int32_t> face_4,
                        std::span<const int32_t> face_5, std::span<const int32_t> participation,
                        std::span<const double> coordinates, std::span<const double> velocities,
                        std::span<const int32_t> faces, int32_t n, std::span<int32_t> pointers,
                        std::span<int32_t> entries, std::span<int32_t> ranges,
                        std::span<const int32_t, 3> counts, std::span<const double, 3> box_min,
                        std::span<const double, 3> size, int32_t k, double tau, int32_t& retry,
                        double& factor) {
  retry = 0;
  // Equal pointers make every bucket read as empty; factor is left untouched.
  if (n <= 0) {
    std::fill(pointers.begin(), pointers.end(), 1);
    return;
  }
  const int64_t buckets = int64_t{counts[0]} * counts[1] * counts[2];
  // Slots 0 to buckets are all used below, so the grid must have fewer buckets than pointers has
  // entries.
  std::fill_n(pointers.begin(),
              std::min<int64_t>(std::max<int64_t>(n, buckets) + 1, std::ssize(pointers)), 0);
  auto participates = [&](int32_t i) {
    return participation[static_cast<size_t>(faces[static_cast<size_t>(i - 1)] - 1)] != 0;
  };
  auto range = [&](int32_t i) { return &ranges[6 * static_cast<size_t>(i - 1)]; };

  for (int32_t i = 1; i <= n; ++i) {
    if (!participates(i)) continue;
    const int32_t u = faces[static_cast<size_t>(i - 1)];
    double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
    for_face_bounding_nodes(face_1, face_4, face_5, u, [&](int32_t node) {
      const size_t at = 3 * static_cast<size_t>(node - 1);
      for (int a = 0; a < 3; ++a) {
        const double x = coordinates[at + a], step = tau * velocities[at + a];
        // Only the side the node moves towards is extended: x = 3 with a step of 1 covers 3 to 4,
        // with a step of -1 it covers 2 to 3.
        lo[a] = std::min(lo[a], x + std::min(0.0, step));
        hi[a] = std::max(hi[a], x + std::max(0.0, step));
      }
    });
    // The margin comes from the largest extent and applies to all axes, so a flat face also gets
    // thickness across its plane.
    const double m = 0.2 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    int32_t* r = range(i);
    for (int a = 0; a < 3; ++a) {
      // The low index is limited only from below and the high index only from above. A face wholly
      // beyond a 5-bucket axis, at indices 7 to 8, gets the range 7 to 5 and enters no bucket.
      r[a] = std::max(1, bucket_axis_index_(lo[a] - m, box_min[a], size[a]));
      r[3 + a] = std::min(counts[a], bucket_axis_index_(hi[a] + m, box_min[a], size[a]));
    }
    for_range_buckets(r, counts, [&](int64_t b) { ++pointers[static_cast<size_t>(b - 1)]; });
  }
  running_sums(pointers, buckets);
  const int64_t pairs = pointers[static_cast<size_t>(buckets)];
  // Tested before anything is written to entries, which has room for 40 n. With n = 1000 and 80000
  // pairs the factor is 0.99 x 40000 / 80000 = 0.495. On this return pointers holds running sums,
  // not bucket starts.
  if (pairs > 40 * int64_t{n}) {
    retry = 1;
    factor = 0.99 * 40.0 * n / static_cast<double>(pairs);
    return;
  }
  for (int32_t i = 1; i <= n; ++i) {
    if (!participates(i)) continue;
    for_range_buckets(range(i), counts, [&](int64_t b) {
      int32_t& p = pointers[static_cast<size_t>(b - 1)];
      // p is the last free slot of the bucket and moves down, which is why later list entries come
      // first.
      entries[static_cast<size_t>(p - 1)] = k + i - 1;
      --p;
    });
  }
  // Each pointer now stands one before its bucket's first entry. The shift makes it the start, and
  // turns the last slot into pairs + 1, the end of the last bucket.
  for (int64_t b = 0; b <= buckets; ++b) ++pointers[static_cast<size_t>(b)];
}

void contact_sort_master_faces_(
    std::span<const double> coordinates, std::span<const double> velocities,
    std::span<const int32_t> face_1, std::span<const int32_t> face_4,
    std::span<const int32_t> face_5, std::span<const int32_t> face_ext,
    std::span<const int32_t> node_ext, std::span<const int32_t> node_free,
    std::span<const double> node_vabs, std::span<const int32_t> node_list,
    std::span<const int32_t> face_list, std::span<int32_t> ranges, std::span<int32_t> entries,
    std::span<int32_t> pointers, int32_t number_of_faces, int32_t number_of_nodes,
    std::span<double> vmax, std::span<int32_t, 3> counts, std::span<double, 3> size,
    std::span<double, 3> box_min) {
  double box[6];
  contact_bucket_boundary_(coordinates, node_list, node_ext, node_free, number_of_nodes, box);
  const double grow = 0.001 * std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
  for (int i = 0; i < 3; ++i) box[i] -= grow, box[3 + i] += grow, box_min[i] = box[i];
  // box_min is already set here, but vmax is not written. Size 0 sends every position to index 1,
  // the one empty bucket.
  if (number_of_faces <= 0) {
    counts[0] = counts[1] = counts[2] = 1;
    size[0] = size[1] = size[2] = 0.0;
    std::fill(pointers.begin(), pointers.end(), 1);
    return;
  }

  // About one bucket per face; fewer while the face-bucket pairs overflow.
  int32_t target = std::max(1, number_of_faces - 1);
  double reduction = 1.0;
  const double tau = 10.0 * rg(kTimeStep);
  // Each retry scales the previous target by a factor below 0.99, for example 999 x 0.495 to 494.
  // The loop ends at the latest with target 1, where one bucket holds at most one pair per face.
  for (int32_t retry = 1; retry == 1;) {
    target = std::max(
        1, static_cast<int32_t>(static_cast<double>(static_cast<float>(target)) * reduction));
    bucket_size_(target, box, size, counts);
    bucket_sort_faces_(face_1, face_4, face_5, face_ext, coordinates, velocities, face_list,
                       number_of_faces, pointers, entries, ranges, counts, box_min, size, 1, tau,
                       retry, reduction);
  }

  // Speed bound of each bucket from the nodes of its faces.
  const int64_t buckets = int64_t{counts[0]} * counts[1] * counts[2];
  for (int64_t b = 1; b <= buckets; ++b) {
    double fastest = 0.0;
    for (int32_t e = pointers[static_cast<size_t>(b - 1)]; e < pointers[static_cast<size_t>(b)];
         ++e) {
      // The sort ran with k = 1, so an entry is a 1-based position in face_list and needs this
      // second lookup to give the face number.
      const int32_t f = face_list[static_cast<size_t>(entries[static_cast<size_t>(e - 1)] - 1)];
      if (face_ext[static_cast<size_t>(f - 1)] == 0) continue;
      const int32_t type = face_type(face_1, f);
      // Only types 2, 4 and 6 have a real fourth corner; on the others that word may be 0 and must
      // not be used as a node number.
      const int32_t corners = type == 2 || type == 4 || type == 6 ? 4 : 3;
      const int32_t extra = type >= 1 && type <= 6 ? kFaceExtraNodes[type] : 0;
      auto visit = [&](int32_t node) {
        fastest = std::max(fastest, 1.5 * node_vabs[static_cast<size_t>(node - 1)]);
      };
      for (int32_t c = 0; c < corners; ++c) visit(face_1[6 * static_cast<size_t>(f - 1) + c]);
      const int32_t first = face_4[static_cast<size_t>(f - 1)];
      for (int32_t j = 0; j < extra; ++j) visit(face_5[static_cast<size_t>(first - 1 + j)]);
    }
    // Two words per bucket: only the first is set, to 0 for an empty bucket.
    vmax[2 * static_cast<size_t>(b - 1)] = fastest;
  }
}

// Same counting scheme as the face sort, but each node falls into exactly one bucket, so the
// entries always number n and no retry is needed.
void bucket_sort_nodes_(std::span<const double> coordinates, std::span<const int32_t> nodes,
                        int32_t n, int32_t requested, std::span<const double, 6> outer_box,
                        std::span<int32_t> pointers, std::span<int32_t> entries,
                        std::span<int32_t, 3> counts, std::span<double, 3> box_min,
                        std::span<double, 3> size) {
  // box_min and size are not written on this return.
  if (n <= 0) {
    counts[0] = counts[1] = counts[2] = 1;
    std::fill(pointers.begin(), pointers.end(), 1);
    return;
  }
  double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
  for (int32_t j = 0; j < n; ++j) {
    const size_t at = 3 * static_cast<size_t>(nodes[static_cast<size_t>(j)] - 1);
    for (int a = 0; a < 3; ++a)
      lo[a] = std::min(lo[a], coordinates[at + a]), hi[a] = std::max(hi[a], coordinates[at + a]);
  }
  const double grow = 0.001 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  double extent[3], product = 1.0;
  int axes = 0;
  for (int a = 0; a < 3; ++a) {
    lo[a] = std::max(lo[a] - grow, outer_box[a]);
    hi[a] = std::min(hi[a] + grow, outer_box[3 + a]);
    box_min[a] = lo[a];
    extent[a] = hi[a] - lo[a];
    if (extent[a] > 0.0) product *= extent[a], ++axes;
  }
  // 2 n is formed in 64 bits so that a large n cannot overflow.
  const int64_t target = std::min<int64_t>(requested, 2 * int64_t{n});
  const double quotient = product / static_cast<double>(static_cast<float>(target));
  const double h = axes == 3   ? std::cbrt(quotient)
                   : axes == 2 ? std::sqrt(quotient)
                   : axes == 1 ? quotient
                               : 0.0;
  int64_t c[3];
  // One more than the truncated quotient, so the cap usually has to act. A unit cube with target
  // 30 has h = 0.322 and counts 4, 4, 4; 64 is too many, and level 3 gives 27 buckets.
  for (int a = 0; a < 3; ++a)
    c[a] = extent[a] > 0.0 && h > 0.0
               ? truncated_count(extent[a] / h, std::max<int64_t>(target, 1)) + 1
               : 1;
  cap_bucket_counts_(c, static_cast<double>(target), true);
  for (int a = 0; a < 3; ++a) {
    counts[a] = static_cast<int32_t>(c[a]);
    size[a] = extent[a] > 0.0 ? extent[a] / static_cast<double>(static_cast<float>(c[a])) : 0.0;
  }

  const int64_t buckets = c[0] * c[1] * c[2];
  std::fill_n(pointers.begin(), buckets + 1, 0);
  // The clamp puts nodes outside the clipped box into the nearest border bucket. Counting and
  // filling both use this function, so they agree on each node's bucket.
  auto bucket_of = [&](int32_t node) {
    const size_t at = 3 * static_cast<size_t>(node - 1);
    int64_t i[3];
    for (int a = 0; a < 3; ++a)
      i[a] = std::clamp<int64_t>(bucket_axis_index_(coordinates[at + a], lo[a], size[a]), 1, c[a]);
    return i[0] + c[0] * (i[1] - 1) + c[0] * c[1] * (i[2] - 1);
  };
  for (int32_t j = 0; j < n; ++j)
    ++pointers[static_cast<size_t>(bucket_of(nodes[static_cast<size_t>(j)]) - 1)];
  running_sums(pointers, buckets);
  for (int32_t j = 0; j < n; ++j) {
    const int32_t node = nodes[static_cast<size_t>(j)];
    int32_t& p = pointers[static_cast<size_t>(bucket_of(node) - 1)];
    entries[static_cast<size_t>(p - 1)] = node;
    --p;
  }
  for (int64_t b = 0; b <= buckets; ++b) ++pointers[static_cast<size_t>(b)];
}

// Entries past the type's count keep their old values. On type 4, entry 8 stays in place because
// the edge between the last and first corners is the same edge after the reversal, while 5 and 7
// swap.
void flip_face_(std::span<int32_t, 16> nodes, int32_t type) {
  // New entry j takes old entry kOrder[type][j] (1-based).
  static constexpr int8_t kOrder[7][16] = {
      {},
      {3, 2, 1, 1},
      {4, 3, 2, 1},
      {3, 2, 1, 5, 4, 6},
      {4, 3, 2, 1, 7, 6, 5, 8, 9},
      {3, 2, 1, 7, 6, 5, 4, 9, 8, 10},
      {4, 3, 2, 1, 10, 9, 8, 7, 6, 5, 12, 11, 16, 15, 14, 13},
  };
  if (type < 1 || type > 6) return;
  // The copy is needed because the reordering overwrites entries that are still to be read.
  int32_t old[16];
  std::copy(nodes.begin(), nodes.end(), old);
  // A type 1 face also rewrites its fourth entry, which repeats the new third corner: 11, 12, 13,
  // 13 becomes 13, 12, 11, 11.
  const int32_t count = type == 1 ? 4 : kFaceNodes[type];
  for (int32_t j = 0; j < count; ++j) nodes[static_cast<size_t>(j)] = old[kOrder[type][j] - 1];
}
