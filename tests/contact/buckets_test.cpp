// Face bucket grid: grid sizing (also of boxes without volume), the box of
// surface nodes, the face sort with its swept boxes, clipped ranges and
// retry request, the rebar contact's grid with retries and speed bounds, the
// node sort, and the reversal of face orientation against the face shape
// functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "contact/contact_buckets.h"
#include "globals.h"
#include "shape_functions.h"

namespace {

using Box = std::array<double, 6>;

// ---- Grid sizing ----------------------------------------------------------------------

TEST(BucketSize, CountsAndSizesOfKnownBoxes) {
  struct Case {
    const char* what;
    int32_t n;
    Box box;
    std::array<int32_t, 3> counts;
    std::array<double, 3> size;
  };
  const Case cases[] = {
      {"one bucket", 1, {0, 0, 0, 3, 2, 5}, {1, 1, 1}, {3, 2, 5}},
      {"a row of ten", 10, {0, 0, 0, 10, 1, 1}, {10, 1, 1}, {1, 1, 1}},
      // h = 2^(1/3): (3, 3, 1) is 9 > 8, both tied counts drop at once.
      {"tied counts drop together", 8, {0, 0, 0, 4, 4, 1}, {2, 2, 1}, {2, 2, 1}},
      {"shifted cube", 8, {-1, 2, 3, 3, 6, 7}, {2, 2, 2}, {2, 2, 2}},
      // Boxes without volume: no count is 0, and an axis without extent has
      // one bucket of size 0.
      {"a point", 10, {1, 1, 1, 1, 1, 1}, {1, 1, 1}, {0, 0, 0}},
      {"empty selection", 10, {1e20, 1e20, 1e20, -1e20, -1e20, -1e20}, {1, 1, 1}, {0, 0, 0}},
      {"a flat box", 8, {0, 0, 2, 4, 4, 2}, {2, 2, 1}, {2, 2, 0}},
      {"a line", 5, {0, 3, 3, 10, 3, 3}, {5, 1, 1}, {2, 0, 0}},
      {"no target", 0, {0, 0, 0, 2, 2, 2}, {1, 1, 1}, {2, 2, 2}},
  };
  for (const Case& c : cases) {
    std::array<double, 3> size{-1, -1, -1};
    std::array<int32_t, 3> counts{};
    bucket_size_(c.n, c.box, size, counts);
    EXPECT_EQ(counts, c.counts) << c.what;
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(size[i], c.size[i]) << c.what << " axis " << i;
  }
}

TEST(BucketSize, NeverMoreBucketsThanTheTarget) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> extent(0.0, 100.0);
  for (int trial = 0; trial < 500; ++trial) {
    const int32_t n = 1 + static_cast<int32_t>(random() % 2000);
    Box box{0, 0, 0, extent(random), extent(random), trial % 5 == 0 ? 0.0 : extent(random)};
    std::array<double, 3> size;
    std::array<int32_t, 3> counts;
    bucket_size_(n, box, size, counts);
    for (int32_t c : counts) ASSERT_GE(c, 1);
    ASSERT_LE(int64_t{counts[0]} * counts[1] * counts[2], n) << trial;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(std::isfinite(size[i]));
  }
}

TEST(BucketSize, AxisIndexWithoutDivisionByZero) {
  EXPECT_EQ(bucket_axis_index_(2.5, 0.0, 1.0), 3);
  EXPECT_EQ(bucket_axis_index_(-0.5, 0.0, 1.0), 1);  // truncated towards zero
  EXPECT_EQ(bucket_axis_index_(-1.5, 0.0, 1.0), 0);
  EXPECT_EQ(bucket_axis_index_(7.0, 3.0, 0.0), 1);  // one bucket spanning the box
  EXPECT_EQ(bucket_axis_index_(1e300, 0.0, 1e-300), 1073741825);
  EXPECT_EQ(bucket_axis_index_(std::nan(""), 0.0, 1.0), 0);
}

// ---- Box of surface nodes ---------------------------------------------------------------

TEST(BucketBoundary, SelectedNodes) {
  const std::vector<double> x = {0, 0, 0, 5, -1, 2, 9, 9, 9, 1, 4, -3};
  const std::vector<int32_t> list = {1, 2, 3, 4};
  const std::vector<int32_t> ext = {1, 1, 0, 1}, free_flags = {0, 0, 0, 1};
  Box box;
  contact_bucket_boundary_(x, list, ext, free_flags, 4, box);
  EXPECT_EQ(box, (Box{0, -1, 0, 5, 0, 2}));  // node 3 interior, node 4 free
  const std::vector<int32_t> every = {-10, 0, 0, 0};
  contact_bucket_boundary_(x, list, every, free_flags, 4, box);
  EXPECT_EQ(box, (Box{0, -1, -3, 9, 9, 9}));
  contact_bucket_boundary_(x, list, std::vector<int32_t>{0, 0, 0, 0}, free_flags, 4, box);
  EXPECT_EQ(box, (Box{1e20, 1e20, 1e20, -1e20, -1e20, -1e20}));
}

// ---- Face sort ----------------------------------------------------------------------------

// Linear quadrilateral faces in the plane z = zc, each from its own four nodes.
struct Faces {
  std::vector<int32_t> face_1, face_4, face_5{0}, participation;
  std::vector<double> x, v;

  int32_t quad(double x0, double x1, double y0, double y1, double z,
               std::array<double, 3> velocity = {0, 0, 0}) {
    const int32_t first = static_cast<int32_t>(x.size() / 3) + 1;
    for (auto [a, b] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
      x.insert(x.end(), {a, b, z});
      v.insert(v.end(), velocity.begin(), velocity.end());
    }
    face_1.insert(face_1.end(), {first, first + 1, first + 2, first + 3, 2, 0});
    face_4.push_back(1);
    participation.push_back(1);
    return static_cast<int32_t>(face_4.size());
  }
  int32_t count() const { return static_cast<int32_t>(face_4.size()); }
};

// The grid after a sort: bucket -> entries, in stored order.
struct Sorted {
  std::vector<int32_t> pointers, entries, ranges;
  int32_t retry = -1;
  double factor = 0.0;
  std::vector<int32_t> bucket(int32_t b) const {
    return {entries.begin() + pointers[b - 1] - 1, entries.begin() + pointers[b] - 1};
  }
};

Sorted sort_faces(const Faces& f, const std::vector<int32_t>& list, std::array<int32_t, 3> counts,
                  std::array<double, 3> origin, std::array<double, 3> size, double tau,
                  int32_t k = 1) {
  const int32_t n = static_cast<int32_t>(list.size());
  Sorted s;
  s.pointers.assign(std::max(n, counts[0] * counts[1] * counts[2]) + 1, -7);
  s.entries.assign(40 * n, 0);
  s.ranges.assign(6 * n, -5);
  bucket_sort_faces_(f.face_1, f.face_4, f.face_5, f.participation, f.x, f.v, list, n, s.pointers,
                     s.entries, s.ranges, counts, origin, size, k, tau, s.retry, s.factor);
  return s;
}

TEST(BucketSortFaces, StaticFacesByTheirEnlargedBoxes) {
  // Grid of 4 x 2 x 1 unit buckets from the origin.
  Faces f;
  f.quad(0.5, 0.7, 0.2, 0.4, 0.5);    // enlarged by 0.04: bucket (1, 1)
  f.quad(0.9, 1.2, 0.2, 0.4, 0.5);    // crosses x = 1: buckets (1, 1), (2, 1)
  f.quad(2.1, 2.3, 1.5, 1.7, 0.5);    // bucket (3, 2)
  f.quad(5.0, 5.5, 0.2, 0.4, 0.5);    // wholly above the box: no bucket
  f.quad(-0.8, -0.6, 0.2, 0.4, 0.5);  // less than one width below: first layer
  f.quad(-2.5, -2.2, 0.2, 0.4, 0.5);  // more than one width below: no bucket
  const std::vector<int32_t> list = {1, 2, 3, 4, 5, 6};
  const Sorted s = sort_faces(f, list, {4, 2, 1}, {0, 0, 0}, {1, 1, 1}, 0.0);
  EXPECT_EQ(s.retry, 0);
  // Within a bucket in descending list order.
  EXPECT_EQ(s.bucket(1), (std::vector<int32_t>{5, 2, 1}));
  EXPECT_EQ(s.bucket(2), (std::vector<int32_t>{2}));
  EXPECT_EQ(s.bucket(7), (std::vector<int32_t>{3}));
  for (int32_t b : {3, 4, 5, 6, 8}) EXPECT_TRUE(s.bucket(b).empty()) << b;
  EXPECT_EQ(s.pointers[8], 6);  // five pairs
  // Range records, clipped to the grid (the face above the box is empty).
  EXPECT_EQ(std::vector<int32_t>(s.ranges.begin() + 6, s.ranges.begin() + 12),
            (std::vector<int32_t>{1, 1, 1, 2, 1, 1}));
  EXPECT_GT(s.ranges[18], s.ranges[21]);
}

TEST(BucketSortFaces, FastFaceSpansItsSweptPath) {
  // A face moving along +x for tau covers the buckets along its path; one
  // moving along -y is swept downwards.
  Faces f;
  f.quad(0.1, 0.2, 0.1, 0.2, 0.5, {10, 0, 0});
  f.quad(0.1, 0.2, 2.7, 2.8, 0.5, {0, -10, 0});
  const Sorted s = sort_faces(f, {1, 2}, {8, 3, 1}, {0, 0, 0}, {1, 1, 1}, 0.25);
  // Face 1: x in [0.1, 2.7], enlarged by 0.52: buckets x = 1..4 of row 1.
  EXPECT_EQ(std::vector<int32_t>(s.ranges.begin(), s.ranges.begin() + 6),
            (std::vector<int32_t>{1, 1, 1, 4, 1, 1}));
  for (int32_t b = 1; b <= 4; ++b) EXPECT_EQ(s.bucket(b).back(), 1) << b;
  EXPECT_TRUE(s.bucket(5).empty());
  // Face 2: y in [0.2, 2.8] enlarged: rows 1..3 of column 1.
  EXPECT_EQ(std::vector<int32_t>(s.ranges.begin() + 6, s.ranges.begin() + 12),
            (std::vector<int32_t>{1, 1, 1, 1, 3, 1}));
  EXPECT_EQ(s.bucket(9), (std::vector<int32_t>{2}));
  EXPECT_EQ(s.bucket(17), (std::vector<int32_t>{2}));
}

TEST(BucketSortFaces, NonParticipatingFaceKeepsItsRecord) {
  Faces f;
  f.quad(0.1, 0.2, 0.1, 0.2, 0.5);
  f.quad(0.3, 0.4, 0.1, 0.2, 0.5);
  f.quad(0.5, 0.6, 0.1, 0.2, 0.5);
  f.participation[1] = 0;
  // The list from position 5 of a longer list: entries are 5, 6, 7.
  const Sorted s = sort_faces(f, {1, 2, 3}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, 0.0, 5);
  EXPECT_EQ(s.bucket(1), (std::vector<int32_t>{7, 5}));
  EXPECT_EQ(std::vector<int32_t>(s.ranges.begin() + 6, s.ranges.begin() + 12),
            (std::vector<int32_t>(6, -5)));
}

TEST(BucketSortFaces, TooManyPairsAskForARetry) {
  // Two faces each covering 50 buckets: 100 pairs > 40 x 2.
  Faces f;
  f.quad(0.0, 50.0, 0.1, 0.2, 0.5);
  f.quad(0.0, 50.0, 0.3, 0.4, 0.5);
  const Sorted s = sort_faces(f, {1, 2}, {50, 1, 1}, {0, 0, 0}, {1, 1, 1}, 0.0);
  EXPECT_EQ(s.retry, 1);
  EXPECT_DOUBLE_EQ(s.factor, 0.99 * 80.0 / 100.0);
  // A second call on the same arrays starts from cleared pointers.
  Sorted again = s;
  const std::array<int32_t, 3> counts{1, 1, 1};
  const std::array<double, 3> origin{0, 0, 0}, size{50, 1, 1};
  bucket_sort_faces_(f.face_1, f.face_4, f.face_5, f.participation, f.x, f.v,
                     std::vector<int32_t>{1, 2}, 2, again.pointers, again.entries, again.ranges,
                     counts, origin, size, 1, 0.0, again.retry, again.factor);
  EXPECT_EQ(again.retry, 0);
  EXPECT_EQ(again.bucket(1), (std::vector<int32_t>{2, 1}));
}

// ---- The rebar contact's grid --------------------------------------------------------------

struct MasterGrid {
  std::vector<int32_t> ranges, entries, pointers;
  std::vector<double> vmax;
  std::array<int32_t, 3> counts{};
  std::array<double, 3> size{}, origin{};
};

MasterGrid sort_master(const Faces& f, const std::vector<double>& speed) {
  const int32_t nf = f.count(), nn = static_cast<int32_t>(f.x.size() / 3);
  std::vector<int32_t> nodes(nn), list(nf), node_ext(nn, 1), node_free(nn, 0);
  for (int32_t i = 0; i < nn; ++i) nodes[i] = i + 1;
  for (int32_t i = 0; i < nf; ++i) list[i] = i + 1;
  MasterGrid g;
  g.ranges.assign(6 * nf, 0);
  g.entries.assign(40 * nf, 0);
  g.pointers.assign(nf + 1, 0);
  g.vmax.assign(2 * nf, -1.0);
  contact_sort_master_faces_(f.x, f.v, f.face_1, f.face_4, f.face_5, f.participation, node_ext,
                             node_free, speed, nodes, list, g.ranges, g.entries, g.pointers, nf, nn,
                             g.vmax, g.counts, g.size, g.origin);
  return g;
}

// Every participating face is listed in every bucket of its range record,
// and nowhere else.
void expect_complete(const Faces& f, const MasterGrid& g) {
  const int64_t buckets = int64_t{g.counts[0]} * g.counts[1] * g.counts[2];
  std::set<std::pair<int64_t, int32_t>> stored;
  for (int64_t b = 1; b <= buckets; ++b)
    for (int32_t e = g.pointers[b - 1]; e < g.pointers[b]; ++e)
      stored.insert({b, g.entries[e - 1]});
  std::set<std::pair<int64_t, int32_t>> expected;
  for (int32_t i = 1; i <= f.count(); ++i) {
    if (f.participation[i - 1] == 0) continue;
    const int32_t* r = &g.ranges[6 * (i - 1)];
    for (int32_t z = r[2]; z <= r[5]; ++z)
      for (int32_t y = r[1]; y <= r[4]; ++y)
        for (int32_t x = r[0]; x <= r[3]; ++x)
          expected.insert(
              {x + g.counts[0] * (y - 1) + int64_t{g.counts[0]} * g.counts[1] * (z - 1), i});
  }
  EXPECT_EQ(stored, expected);
  EXPECT_LE(g.pointers[buckets] - 1, 40 * f.count());
}

TEST(ContactSortMasterFaces, ForcedRetryFits) {
  // Fifty thin faces in a row along x, each with two nodes moving fast
  // towards +x and two towards -x: every face sweeps the whole box and would
  // be in every bucket.
  rg(kTimeStep) = 0.1;
  Faces f;
  for (int i = 0; i < 50; ++i) f.quad(i, i + 0.9, 0.0, 0.01, 0.0);
  for (size_t node = 0; node < f.v.size() / 3; ++node) f.v[3 * node] = node % 4 < 2 ? 100 : -100;
  const MasterGrid g = sort_master(f, std::vector<double>(200, 0.0));
  // The first target of 49 buckets gave 50 x 49 pairs; the retry target is
  // trunc(49 x 0.99 x 2000 / 2450) = 39.
  EXPECT_EQ(g.counts, (std::array<int32_t, 3>{39, 1, 1}));
  expect_complete(f, g);
}

TEST(ContactSortMasterFaces, SpeedBoundPerBucket) {
  rg(kTimeStep) = 0.0;
  Faces f;
  for (int i = 0; i < 9; ++i) f.quad(i, i + 1, 0.0, 1.0, 0.0);
  f.quad(0, 1, 0, 1, 0.001);  // a tenth face to make room for nine buckets
  std::vector<double> speed(40);
  for (size_t n = 0; n < speed.size(); ++n) speed[n] = static_cast<double>(n);
  const MasterGrid g = sort_master(f, speed);
  expect_complete(f, g);
  const int64_t buckets = int64_t{g.counts[0]} * g.counts[1] * g.counts[2];
  ASSERT_GT(buckets, 1);
  for (int64_t b = 1; b <= buckets; ++b) {
    double fastest = 0.0;
    for (int32_t e = g.pointers[b - 1]; e < g.pointers[b]; ++e)
      for (int c = 0; c < 4; ++c)
        fastest = std::max(fastest, 1.5 * speed[f.face_1[6 * (g.entries[e - 1] - 1) + c] - 1]);
    EXPECT_EQ(g.vmax[2 * (b - 1)], fastest) << b;
    EXPECT_EQ(g.vmax[2 * (b - 1) + 1], -1.0) << b;  // word 2 is not written
  }
}

TEST(ContactSortMasterFaces, ZeroVolumeBoxGivesOneBucket) {
  // Every node at one point (a crushed part): one bucket that holds every
  // participating face, never a division by a zero size.
  rg(kTimeStep) = 1e-6;
  Faces f;
  for (int i = 0; i < 5; ++i) f.quad(2, 2, 3, 3, 4);
  f.participation[3] = 0;
  const MasterGrid g = sort_master(f, std::vector<double>(20, 1.0));
  EXPECT_EQ(g.counts, (std::array<int32_t, 3>{1, 1, 1}));
  EXPECT_EQ(std::vector<int32_t>(g.entries.begin(), g.entries.begin() + 4),
            (std::vector<int32_t>{5, 3, 2, 1}));
  EXPECT_EQ(g.pointers[1], 5);
  expect_complete(f, g);
}

TEST(ContactSortMasterFaces, SingleFaceOneBucket) {
  // The target max(1, faces - 1) is one bucket, never none.
  rg(kTimeStep) = 0.0;
  Faces f;
  f.quad(0, 2, 0, 1, 0.5);
  const MasterGrid g = sort_master(f, std::vector<double>(4, 2.0));
  EXPECT_EQ(g.counts, (std::array<int32_t, 3>{1, 1, 1}));
  EXPECT_EQ(std::vector<int32_t>(g.pointers.begin(), g.pointers.begin() + 2),
            (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(g.entries[0], 1);
  EXPECT_EQ(g.vmax[0], 3.0);
}

// ---- Node sort ------------------------------------------------------------------------------

TEST(BucketSortNodes, EveryNodeInTheBucketThatHoldsIt) {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  struct Case {
    int32_t nodes, requested;
    bool flat;
  };
  for (const Case c : {Case{200, 50, false}, Case{200, 1000, false}, Case{30, 10, true},
                       Case{5, 1, false}, Case{1, 8, false}}) {
    std::vector<double> x;
    std::vector<int32_t> list;
    for (int32_t j = 0; j < c.nodes; ++j) {
      x.insert(x.end(), {4.0 * u(random), 2.0 * u(random), c.flat ? 1.0 : u(random)});
      list.push_back(c.nodes - j);  // node numbers in descending order
    }
    const int32_t m = std::min(c.requested, 2 * c.nodes);
    std::vector<int32_t> pointers(std::max(1, m) + 1, -1), entries(c.nodes, 0);
    std::array<int32_t, 3> counts;
    std::array<double, 3> origin, size;
    bucket_sort_nodes_(x, list, c.nodes, c.requested, Box{-1e9, -1e9, -1e9, 1e9, 1e9, 1e9},
                       pointers, entries, counts, origin, size);
    const int64_t buckets = int64_t{counts[0]} * counts[1] * counts[2];
    EXPECT_TRUE(buckets < m || buckets == 1) << c.nodes << " " << c.requested;
    std::vector<int32_t> seen;
    for (int64_t b = 1; b <= buckets; ++b)
      for (int32_t e = pointers[b - 1]; e < pointers[b]; ++e) {
        const int32_t node = entries[e - 1];
        seen.push_back(node);
        int64_t at[3];
        for (int a = 0; a < 3; ++a) {
          at[a] = size[a] > 0.0
                      ? std::clamp<int64_t>(
                            static_cast<int64_t>((x[3 * (node - 1) + a] - origin[a]) / size[a]) + 1,
                            1, counts[a])
                      : 1;
        }
        EXPECT_EQ(at[0] + counts[0] * (at[1] - 1) + int64_t{counts[0]} * counts[1] * (at[2] - 1),
                  b);
      }
    std::sort(seen.begin(), seen.end());
    for (int32_t j = 0; j < c.nodes; ++j) ASSERT_EQ(seen[j], j + 1);
  }
}

// ---- Face flipping --------------------------------------------------------------------------

constexpr int32_t kNodesOfType[7] = {0, 3, 4, 6, 9, 10, 16};

TEST(FlipFace, TableOfOrders) {
  std::array<int32_t, 16> a;
  auto reset = [&] {
    for (int j = 0; j < 16; ++j) a[j] = 101 + j;
  };
  reset();
  flip_face_(a, 1);
  EXPECT_EQ(std::vector<int32_t>(a.begin(), a.begin() + 5),
            (std::vector<int32_t>{103, 102, 101, 101, 105}));
  reset();
  flip_face_(a, 5);
  EXPECT_EQ(std::vector<int32_t>(a.begin(), a.begin() + 11),
            (std::vector<int32_t>{103, 102, 101, 107, 106, 105, 104, 109, 108, 110, 111}));
  for (int32_t type : {0, 7, -1}) {
    reset();
    flip_face_(a, type);
    for (int j = 0; j < 16; ++j) EXPECT_EQ(a[j], 101 + j) << type;
  }
}

TEST(FlipFace, TwiceRestoresTheFace) {
  for (int32_t type = 1; type <= 6; ++type) {
    std::array<int32_t, 16> a, before;
    for (int j = 0; j < 16; ++j) a[j] = 101 + j;
    if (type == 1) a[3] = 103;  // a triangle's fourth entry repeats its third corner
    before = a;
    flip_face_(a, type);
    // Entries beyond the face's nodes keep their values.
    for (int j = std::max(kNodesOfType[type], type == 1 ? 4 : 0); j < 16; ++j)
      EXPECT_EQ(a[j], before[j]) << type;
    flip_face_(a, type);
    EXPECT_EQ(a, before) << type;
  }
  // A triangle's fourth entry becomes its third corner.
  std::array<int32_t, 16> a{1, 2, 3, 0};
  flip_face_(a, 1);
  flip_face_(a, 1);
  EXPECT_EQ(a[3], 3);
}

// Position and normal of a face at a parametric point (s, t): the shape
// functions over node positions p, the normal from central differences.
struct Surface {
  int32_t type;
  std::vector<std::array<double, 3>> p;  // by node order

  std::array<double, 3> at(double s, double t) const {
    double pt[3] = {s, t, 1.0 - s - t}, n[16] = {};
    shapefun_(pt, type, n);
    std::array<double, 3> x{0, 0, 0};
    for (size_t a = 0; a < p.size(); ++a)
      for (int i = 0; i < 3; ++i) x[i] += n[a] * p[a][i];
    return x;
  }
  std::array<double, 3> normal(double s, double t) const {
    const double h = 1e-6;
    const auto xs0 = at(s - h, t), xs1 = at(s + h, t), xt0 = at(s, t - h), xt1 = at(s, t + h);
    double a[3], b[3];
    for (int i = 0; i < 3; ++i) a[i] = xs1[i] - xs0[i], b[i] = xt1[i] - xt0[i];
    std::array<double, 3> c{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                            a[0] * b[1] - a[1] * b[0]};
    const double l = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    for (double& v : c) v /= l;
    return c;
  }
};

TEST(FlipFace, FlippedFaceHasTheReversedNormalEverywhere) {
  // Node positions: a curved sheet sampled at the nodes' parametric places,
  // perturbed so that no symmetry hides a wrong order.
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> jitter(-0.03, 0.03);
  const double tri[10][2] = {{1, 0},           {0, 1},          {0, 0},      {2. / 3, 1. / 3},
                             {1. / 3, 2. / 3}, {0, 2. / 3},     {0, 1. / 3}, {1. / 3, 0},
                             {2. / 3, 0},      {1. / 3, 1. / 3}};
  const double tri6[6][2] = {{1, 0}, {0, 1}, {0, 0}, {0.5, 0.5}, {0, 0.5}, {0.5, 0}};
  const double quad[16][2] = {
      {-1, -1},           {1, -1},           {1, 1},           {-1, 1},
      {-1. / 3, -1},      {1. / 3, -1},      {1, -1. / 3},     {1, 1. / 3},
      {1. / 3, 1},        {-1. / 3, 1},      {-1, 1. / 3},     {-1, -1. / 3},
      {-1. / 3, -1. / 3}, {1. / 3, -1. / 3}, {1. / 3, 1. / 3}, {-1. / 3, 1. / 3}};
  const double quad9[9][2] = {{-1, -1}, {1, -1}, {1, 1},  {-1, 1}, {0, -1},
                              {1, 0},   {0, 1},  {-1, 0}, {0, 0}};
  for (int32_t type = 1; type <= 6; ++type) {
    const bool triangle = type % 2 == 1;
    const int32_t count = kNodesOfType[type];
    Surface before{type, {}};
    for (int32_t a = 0; a < count; ++a) {
      const double* q = type == 5                ? tri[a]
                        : type == 1 || type == 3 ? tri6[a]
                        : type == 6              ? quad[a]
                                                 : quad9[a];
      const double s = q[0], t = q[1];
      before.p.push_back({s + 0.2 * t * t + jitter(random), t + 0.1 * s * t + jitter(random),
                          0.4 * s * s - 0.3 * t * t + 0.2 * s * t + jitter(random)});
    }
    std::array<int32_t, 16> order{};
    for (int32_t a = 0; a < 16; ++a) order[a] = a + 1;
    flip_face_(order, type);
    Surface after{type, {}};
    for (int32_t a = 0; a < count; ++a) after.p.push_back(before.p[order[a] - 1]);

    // The flipped face at (s, t) is the face at (1 - s - t, t) (triangles:
    // corners 1 and 3 exchanged) or at (s, -t) (quadrilaterals).
    for (int i = 1; i < 6; ++i)
      for (int j = 1; j < 6; ++j) {
        double s, t, s0, t0;
        if (triangle) {
          s = 0.9 * i / 6.0, t = 0.9 * j / 6.0 * (1.0 - s);
          s0 = 1.0 - s - t, t0 = t;
        } else {
          s = -1.0 + i / 3.0, t = -1.0 + j / 3.0;
          s0 = s, t0 = -t;
        }
        const auto x1 = after.at(s, t), x0 = before.at(s0, t0);
        const auto n1 = after.normal(s, t), n0 = before.normal(s0, t0);
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(x1[k], x0[k], 1e-12) << type;
        const double dot = n1[0] * n0[0] + n1[1] * n0[1] + n1[2] * n0[2];
        ASSERT_NEAR(dot, -1.0, 1e-6) << "type " << type << " at " << s << ", " << t;
      }
  }
}

}  // namespace
