// The fluid module's contact between particles and finite-element faces:
// bucket counts and slots against a brute-force sweep of random faces'
// swept boxes; the search keys; a particle 0.1 h behind a flat unit quad
// (its penetration and the penalty force K p n - C v_n n); the tables of the
// projection, the thickness, the lengths and the stiffness cap; the
// refusals (more than 80 buckets, another face type, a penalty constant);
// and the same bits at 1 and 8 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "gpu/launch_fixture.h"
#include "vesk.h"
#include "vesk_test_support.h"

namespace {

using vesk_test::Vec4;
using Point = std::array<double, 3>;

class FeContact : public GpuLaunchFixture {};

// Faces with their nodes and node vectors; one row of 6 per face.
struct Mesh {
  // Coordinates and node vectors are packed three doubles per node, so node number k, counted from
  // 1, starts at 3 * (k - 1) in both arrays.
  std::vector<double> nodes, vectors;
  std::vector<int32_t> rows, extra_start;
  // Every face's extra nodes (up to 12) are node 1.
  std::vector<int32_t> extra_list = std::vector<int32_t>(12, 1);
  // Appends a face with its own new nodes, so no two faces share one. It takes at most four
  // corners, the size of `ids`, and `vectors_` must have at least as many points. The first quad
  // added to an empty mesh gets the row {1, 2, 3, 4, 2, 0}.
  void add(const std::vector<Point>& corners, const std::vector<Point>& vectors_,
           int32_t type = 2) {
    int32_t ids[4] = {0, 0, 0, 0};
    for (std::size_t k = 0; k < corners.size(); ++k) {
      for (int a = 0; a < 3; ++a) {
        nodes.push_back(corners[k][a]);
        vectors.push_back(vectors_[k][a]);
      }
      // The size is read after the three pushes, so the number counts from 1. With fewer than four
      // corners the remaining ids stay 0, which is no node's number.
      ids[k] = static_cast<int32_t>(nodes.size() / 3);
    }
    rows.insert(rows.end(), {ids[0], ids[1], ids[2], ids[3], type, 0});
    extra_start.push_back(1);
  }
  uint32_t count() const { return static_cast<uint32_t>(rows.size() / 6); }
};

// An axis-aligned box of buckets that spans `count * edge` from `origin` along an axis.
// `buckets()` is one past the last valid bucket key, which is why the tests also expect it as the
// key of an unused slot.
struct Grid {
  double origin[3], edge[3];
  uint32_t count[3];
  uint32_t buckets() const { return count[0] * count[1] * count[2]; }
};

// What the two bucket launchers return: one counter per bucket, six range values per listed face
// (low x, y, z, then high x, y, z) and 80 entry and key slots per listed face.
struct Buckets {
  std::vector<uint32_t> counters, ranges, entries, keys;
};

// Runs the counting launcher and then the key launcher over the same faces and grid, and reads the
// results back. `list` holds face numbers counted from 1, while `active` is indexed by face number
// minus 1, not by position in `list`.
Buckets buckets_of(const Mesh& m, const std::vector<uint32_t>& list,
                   const std::vector<int32_t>& active, double dt, const Grid& g) {
  const uint32_t n = static_cast<uint32_t>(list.size());
  DeviceArray<int32_t> rows(m.rows), es(m.extra_start), el(m.extra_list), act(active);
  DeviceArray<double> nodes(m.nodes), vec(m.vectors);
  // The counters start at 5 and the ranges at 99, not at zero. Counters that were added to without
  // being reset would then come out wrong, and a range still at 99 shows that the launcher skipped
  // the face.
  DeviceArray<uint32_t> l(list), counters(std::vector<uint32_t>(g.buckets(), 5u)),
      ranges(std::vector<uint32_t>(6 * n, 99u)), entries(80 * n), keys(80 * n);
  kernelSPHFEContPtrBuk(counters.get(), ranges.get(), l.get(), act.get(), rows.get(), es.get(),
                        el.get(), nodes.get(), vec.get(), dt, g.origin[0], g.origin[1], g.origin[2],
                        g.edge[0], g.edge[1], g.edge[2], g.count[0], g.count[1], g.count[2], n,
                        nullptr);
  kernelSPHFECalculateHash(l.get(), act.get(), rows.get(), es.get(), el.get(), nodes.get(),
                           vec.get(), dt, g.origin[0], g.origin[1], g.origin[2], g.edge[0],
                           g.edge[1], g.edge[2], g.count[0], g.count[1], g.count[2], entries.get(),
                           keys.get(), n, nullptr);
  // The launches must have finished before the arrays are read.
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  return {counters.read(), ranges.read(), entries.read(), keys.read()};
}

// The bucket range of a box [lo, hi] widened by 0.2 of its largest edge.
void brute_range(Point lo, Point hi, const Grid& g, uint32_t low[3], uint32_t high[3]) {
  // The widest edge pads all three axes. A flat face with no extent along z still gets a box with
  // some thickness.
  const double widest = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  for (int a = 0; a < 3; ++a) {
    // `trunc` rounds towards zero, which differs from `floor` below the origin. With edge 0.1, a
    // box ending at -0.05 gives trunc(-0.5) + 1 = 1 and still covers bucket 0.
    const double l = std::trunc((lo[a] - 0.2 * widest - g.origin[a]) / g.edge[a]);
    const double h = std::trunc((hi[a] + 0.2 * widest - g.origin[a]) / g.edge[a]) + 1;
    // The low end is inclusive and the high end exclusive. Clamping both to the count makes a box
    // beyond the far side empty: a start of 21 in a grid of 20 gives low = high = 20. Clamping
    // before the cast also keeps negative values out of the unsigned conversion.
    low[a] = static_cast<uint32_t>(std::clamp(l, 0.0, double(g.count[a])));
    high[a] = static_cast<uint32_t>(std::clamp(h, 0.0, double(g.count[a])));
  }
}

TEST_F(FeContact, BucketsEqualABruteForceSweep) {
  const Grid g{{0, 0, 0}, {0.1, 0.1, 0.1}, {20, 20, 20}};
  std::mt19937 gen(4);
  // The centres reach 0.1 past both sides of the grid, so the clamping is exercised too. With
  // half-sizes below 0.08 and a sweep of at most 0.05 per axis, the widened box is at most 0.16 +
  // 0.05 + 0.4 * 0.21 = 0.294 long. That is four buckets per axis and 64 in all, within the 80
  // slots.
  std::uniform_real_distribution<double> u(-0.1, 2.1), s(0.01, 0.08), w(-1, 1);
  Mesh m;
  const uint32_t faces = 200;
  for (uint32_t f = 0; f < faces; ++f) {
    const Point c{u(gen), u(gen), u(gen)};
    const double a = s(gen);
    // One face in four has a zero vector, so its swept box is its static box.
    const Point v = f % 4 == 0 ? Point{0, 0, 0} : Point{w(gen), w(gen), w(gen)};
    m.add({{c[0] - a, c[1], c[2]},
           {c[0] + a, c[1], c[2] + a / 2},
           {c[0] + a, c[1] + a, c[2]},
           {c[0], c[1] + a, c[2] - a / 3}},
          {v, v, v, v});
  }
  // Contact-face index k takes face faces - k; every seventh is inactive.
  std::vector<uint32_t> list(faces);
  std::vector<int32_t> active(faces);
  for (uint32_t k = 0; k < faces; ++k) {
    // The list runs backwards, from 200 down to 1, so a launcher that confused the position in the
    // list with the face number would fail the comparison.
    list[k] = faces - k;
    active[k] = k % 7 == 3 ? 0 : 1;
  }
  const double dt = 0.05;
  const Buckets b = buckets_of(m, list, active, dt, g);
  std::vector<uint32_t> counts(g.buckets(), 0);
  for (uint32_t k = 0; k < faces; ++k) {
    const uint32_t f = list[k];
    std::vector<uint32_t> expected;
    // `active` is looked up by face number, while the ranges and slots below are looked up by the
    // list position k.
    if (active[f - 1] != 0) {
      Point lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
      for (int c = 0; c < 4; ++c) {
        const int32_t node = m.rows[6 * (f - 1) + c] - 1;
        for (int a = 0; a < 3; ++a) {
          // The box takes in both ends of the sweep, the node itself and the node moved by dt
          // times its vector.
          const double x = m.nodes[3 * node + a], y = x + dt * m.vectors[3 * node + a];
          lo[a] = std::min({lo[a], x, y});
          hi[a] = std::max({hi[a], x, y});
        }
      }
      uint32_t low[3], high[3];
      brute_range(lo, hi, g, low, high);
      for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(b.ranges[6 * k + a], low[a]) << k;
        EXPECT_EQ(b.ranges[6 * k + 3 + a], high[a]) << k;
      }
      // x runs fastest and z slowest. The slots are compared in order, so this nesting is part of
      // what is tested, not just the set of buckets.
      for (uint32_t z = low[2]; z < high[2]; ++z)
        for (uint32_t y = low[1]; y < high[1]; ++y)
          for (uint32_t x = low[0]; x < high[0]; ++x) {
            expected.push_back((z * 20 + y) * 20 + x);
            ++counts[expected.back()];
          }
    } else {
      EXPECT_EQ(b.ranges[6 * k], 99u);  // skipped
    }
    ASSERT_LE(expected.size(), 80u);
    // Unused slots are expected to hold the bucket count, here 8000, which is larger than a real
    // key and so sorts behind them all. An inactive face has 80 such slots.
    expected.resize(80, g.buckets());
    const std::vector<uint32_t> slots(b.keys.begin() + 80 * k, b.keys.begin() + 80 * (k + 1));
    EXPECT_EQ(slots, expected) << k;
    // An entry is its own slot number. After sorting by key, dividing it by 80 gives back the list
    // position of the face.
    for (uint32_t s = 0; s < 80; ++s) EXPECT_EQ(b.entries[80 * k + s], 80 * k + s);
  }
  EXPECT_EQ(b.counters, counts);
  EXPECT_FALSE(getPendingTermination());
}

// A face swept by a zero vector covers its static box widened by 20 %: the
// square [0.42, 0.58]^2 at z = 0.5 (edge 0.16) widens to [0.388, 0.612] x
// [0.388, 0.612] x [0.468, 0.532].
TEST_F(FeContact, ZeroVectorGivesTheStaticBox) {
  // In bucket units the widened box is [3.88, 6.12] in x and y and [4.68, 5.32] in z. Truncating,
  // and adding one at the high end, gives 3 to 7 and 4 to 6.
  const Grid g{{0, 0, 0}, {0.1, 0.1, 0.1}, {10, 10, 10}};
  Mesh m;
  const Point zero{0, 0, 0};
  m.add({{0.42, 0.42, 0.5}, {0.58, 0.42, 0.5}, {0.58, 0.58, 0.5}, {0.42, 0.58, 0.5}},
        {zero, zero, zero, zero});
  const Buckets b = buckets_of(m, {1}, {1}, 1.0, g);
  EXPECT_EQ(std::vector<uint32_t>(b.ranges.begin(), b.ranges.end()),
            (std::vector<uint32_t>{3, 3, 4, 7, 7, 6}));
}

TEST_F(FeContact, SearchKeyTable) {
  // Key 2 is a distance beyond the product with flag 0, key 1 a distance not beyond it with flag
  // 0, and key 0 a nonzero flag. The second entry lies exactly on the limit, so it relies on 0.5f
  // * 0.2f being equal to 0.1f in float.
  const std::vector<float> d{0.2f, 0.1f, 0.1f, 0.05f, 0.05f};
  const std::vector<int32_t> flags{0, 0, 1, 0, 3};
  DeviceArray<float> dist(d);
  DeviceArray<int32_t> fl(flags);
  DeviceArray<uint32_t> keys(5), index(5);
  // a * b = 0.1 (0.5 * 0.2f): distance 0.1f is not beyond it.
  kernelSPHCalculateContactSearchHash(nullptr, keys.get(), index.get(), dist.get(), 0.5f, 0.2f,
                                      fl.get(), 5, nullptr);
  EXPECT_EQ(keys.read(), (std::vector<uint32_t>{2, 1, 0, 1, 0}));
  EXPECT_EQ(index.read(), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
}

// One particle against the flat unit quad z = 0 (normal +z, unit node
// vectors +z unless a case tilts them), h = 0.1, m = 2.
struct Scene {
  Point at{0.5, 0.5, -0.01};
  Point velocity{0, 0, -10};
  Point vector{0, 0, 1};
  int32_t type = 2;
  // State 0 is processed; the idle case below uses 2 to have the particle passed over.
  uint32_t state = 0;
  int32_t owner = 5;
  uint32_t contact_face = 0;  // before the assignment
  double penetration = 0;
  double dt = 1e-3;
};

// What the assignment leaves behind for the particle: key 0 and the face number on contact, or key
// 1 and `kNoFace` otherwise. `contact_face` and `penetration` are the stored values that the
// launcher reads and may update.
struct Outcome {
  uint32_t key, face_out, contact_face;
  double penetration;
  bool pending;
};

// Larger than the face numbers used here, which end at 500, so it cannot be mistaken for a real
// face.
constexpr uint32_t kNoFace = 999;
// Covers [-1, 2] on each axis. The unit quad, padded by 0.2, takes buckets 1 to 4 in x and y and 1
// to 2 in z, which is 32 buckets and fits in the 80 slots.
const Grid kGrid{{-1, -1, -1}, {0.5, 0.5, 0.5}, {6, 6, 6}};

// Takes one particle and one quad through the whole search: bucket keys, a sort on the host, the
// start and end of each bucket's run, then the assignment launcher.
Outcome assign(const Scene& s) {
  Mesh m;
  m.add({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {s.vector, s.vector, s.vector, s.vector},
        s.type);
  const Buckets b = buckets_of(m, {1}, {1}, s.dt, kGrid);
  std::vector<uint32_t> order(80);
  std::iota(order.begin(), order.end(), 0u);
  // The sort only brings equal keys together; being stable, it also keeps slot order inside a
  // bucket, so the sorted list is fully determined.
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t x, uint32_t y) { return b.keys[x] < b.keys[y]; });
  std::vector<uint32_t> start(kGrid.buckets(), 0), end(kGrid.buckets(), 0), sorted;
  for (uint32_t e = 0; e < 80; ++e) {
    const uint32_t key = b.keys[order[e]];
    sorted.push_back(b.entries[order[e]]);
    // Unused slots stay in the sorted list but belong to no bucket. Their key equals the bucket
    // count, so using it as an index would run past `start` and `end`.
    if (key >= kGrid.buckets()) continue;
    // Equal values mean the bucket is still empty, so only its first entry sets the start. The end
    // is one past the last entry, and an untouched bucket keeps the empty run 0 to 0.
    if (start[key] == end[key]) start[key] = e;
    end[key] = e + 1;
  }
  DeviceArray<uint32_t> st(std::vector<uint32_t>{s.state}), ck(1), ki(1), cf(1), fi(1), bs(start),
      be(end), se(sorted), list(std::vector<uint32_t>{1}),
      pcf(std::vector<uint32_t>{s.contact_face}), cand(std::vector<uint32_t>{0});
  DeviceArray<int32_t> owners(std::vector<int32_t>{s.owner}), act(std::vector<int32_t>{1}),
      rows(m.rows), es(m.extra_start), el(m.extra_list);
  DeviceArray<double> normals(std::vector<double>{0, 0, 1}), lengths(std::vector<double>{1}),
      speeds(std::vector<double>{0}), pen(std::vector<double>{s.penetration}), nodes(m.nodes),
      vec(m.vectors);
  // The fourth component carries h = 0.1 with the position and the mass 2 with the velocity.
  DeviceArray<Vec4<float>> x(
      std::vector<Vec4<float>>{vesk_test::vec4<float>(s.at[0], s.at[1], s.at[2], 0.1)}),
      v(std::vector<Vec4<float>>{
          vesk_test::vec4<float>(s.velocity[0], s.velocity[1], s.velocity[2], 2.0)});
  // The grid is written out again as numbers: origin -1, far corner 2, edge 0.5 and 6 buckets.
  // They must change together with `kGrid`, or the particle would be looked up in the wrong
  // buckets.
  kernelSPHCalculateContactAndDistributionHash(
      st.get(), ck.get(), ki.get(), cf.get(), fi.get(), -1, -1, -1, 2, 2, 2, 0.5, 0.5, 0.5, 6, 6, 6,
      bs.get(), be.get(), se.get(), list.get(), owners.get(), pcf.get(), act.get(), normals.get(),
      lengths.get(), speeds.get(), rows.get(), es.get(), el.get(), pen.get(), nodes.get(),
      vec.get(), x.get(), v.get(), 0.2, s.dt, cand.get(), kNoFace, 1, nullptr);
  // This also holds when the launcher refuses the face type: a refusal shows up as a pending
  // termination, not as an error from the synchronisation.
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_EQ(ki.read()[0], 0u);
  EXPECT_EQ(fi.read()[0], 0u);
  return {ck.read()[0], cf.read()[0], pcf.read()[0], pen.read()[0], getPendingTermination()};
}

TEST_F(FeContact, ParticleBehindAFlatQuadIsInContact) {
  const Outcome o = assign(Scene{});
  EXPECT_EQ(o.key, 0u);
  EXPECT_EQ(o.face_out, 1u);
  EXPECT_EQ(o.contact_face, 1u);
  EXPECT_NEAR(o.penetration, 0.01, 1e-9);  // 0.1 h
  EXPECT_FALSE(o.pending);
}

TEST_F(FeContact, AssignmentTable) {
  struct Case {
    const char* name;
    Scene scene;
    bool contact;
  };
  const auto with = [](auto&& edit) {
    Scene s;
    edit(s);
    return s;
  };
  const std::vector<Case> cases = {
      {"xi = 1.002 accepted", with([](Scene& s) { s.at[0] = 1.001; }), true},
      {"xi = 1.004 rejected", with([](Scene& s) { s.at[0] = 1.002; }), false},
      {"c = 0.21", with([](Scene& s) {
         s.vector = {std::sqrt(1 - 0.21 * 0.21), 0, 0.21};
       }),
       true},
      {"c = 0.19 never", with([](Scene& s) {
         s.vector = {std::sqrt(1 - 0.19 * 0.19), 0, 0.19};
       }),
       false},
      {"deeper than the thickness", with([](Scene& s) { s.at[2] = -0.02; }), false},
      {"in front of the face", with([](Scene& s) { s.at[2] = 0.005; }), false},
      {"the owner's own face", with([](Scene& s) { s.owner = -1; }), false},
      {"outside the bucket box", with([](Scene& s) {
         s.at = {2.1, 0.5, -0.01};
       }),
       false},
      // Against its own face again (anti-parallel rule not met): the
      // thickness grows by 0.006 L q + the penetration.
      {"deeper, widened by the stored penetration", with([](Scene& s) {
         s.at[2] = -0.02;
         s.contact_face = 1;
         s.penetration = 0.01;
       }),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = assign(c.scene);
    EXPECT_EQ(o.key, c.contact ? 0u : 1u);
    EXPECT_EQ(o.face_out, c.contact ? 1u : kNoFace);
    EXPECT_FALSE(o.pending);
  }
  // An inactive candidate: key 1, the no-face value, its state untouched.
  const Outcome idle = assign(with([](Scene& s) {
    s.state = 2;
    s.contact_face = 7;
    s.penetration = 0.5;
  }));
  EXPECT_EQ(idle.key, 1u);
  EXPECT_EQ(idle.face_out, kNoFace);
  EXPECT_EQ(idle.contact_face, 7u);
  EXPECT_EQ(idle.penetration, 0.5);
}

TEST_F(FeContact, OtherFaceTypesAreRefused) {
  Scene s;
  s.type = 4;
  // The whole helper runs inside the capture, and the bucket launchers run first. The check on the
  // kernel's name therefore ties the report to the assignment launcher.
  const std::string report = stderr_of([&] { EXPECT_EQ(assign(s).key, 1u); });
  EXPECT_NE(report.find("kernel_sph_calculate_contact_and_distribution_hash"), std::string::npos)
      << report;
  EXPECT_TRUE(getPendingTermination());
}

struct Penalty {
  Vec4<float> force;
  // The x, y and z damping values of the one particle, gathered from the launcher's array.
  std::array<double, 3> damping;
  uint32_t face_out;
  double penetration, cleared;
  bool pending;
};

// The penalty kernel for the particle in contact with the quad (contact
// face 1, stored penetration `stored`), offset 0.005, lengths 0.5 and 0.2.
Penalty penalty(const Point& at, double stored, int length_switch, double first = 0.5,
                double constant = 0) {
  Mesh m;
  const Point up{0, 0, 1};
  m.add({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {up, up, up, up});
  // The damping array holds all x values, then all y, then all z, N apart. N = 3 with a single
  // entry keeps that stride distinct from the entry count.
  const uint32_t N = 3;
  DeviceArray<Vec4<float>> x(
      std::vector<Vec4<float>>{vesk_test::vec4<float>(at[0], at[1], at[2], 0.1)}),
      v(std::vector<Vec4<float>>{vesk_test::vec4<float>(0, 0, -10, 2)}),
      force(std::vector<Vec4<float>>{vesk_test::vec4<float>(1, 2, 3, 4)});
  DeviceArray<uint32_t> list(std::vector<uint32_t>{0}), pcf(std::vector<uint32_t>{1}),
      map(std::vector<uint32_t>{1}), out(std::vector<uint32_t>{77});
  DeviceArray<int32_t> rows(m.rows), es(m.extra_start), el(m.extra_list);
  DeviceArray<double> pen(std::vector<double>{stored}), nodes(m.nodes), vec(m.vectors),
      damping(std::vector<double>(3 * N, 5.0)), cleared(std::vector<double>{6.0});
  kernelSPHComputePenaltyForce(x.get(), v.get(), list.get(), pcf.get(), map.get(), rows.get(),
                               es.get(), el.get(), out.get(), pen.get(), nodes.get(), vec.get(),
                               0.005, constant, first, 0.2, length_switch, damping.get(), N,
                               force.get(), cleared.get(), 1, nullptr);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  const auto d = damping.read();
  return {force.read()[0], {d[0], d[N], d[2 * N]}, out.read()[0],
          pen.read()[0],   cleared.read()[0],      getPendingTermination()};
}

TEST_F(FeContact, PenaltyForceTable) {
  struct Case {
    const char* name;
    int length_switch;
    double first;
    double K, C;
  };
  // m = 2: K = 0.1 m / L^2 capped at 1e20, C = 0.1 m / L.
  const Case cases[] = {
      {"switch 0: the second length", 0, 0.5, 5.0, 1.0},
      {"switch 1: the first length", 1, 0.5, 0.8, 0.4},
      {"K capped, C not", 1, 1e-12, 1e20, 2e11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Penalty p = penalty({0.5, 0.5, -0.01}, 0.01, c.length_switch, c.first);
    EXPECT_NEAR(p.penetration, 0.01, 1e-9);
    EXPECT_EQ(p.face_out, 1u);
    const double vn = -10;
    EXPECT_DOUBLE_EQ(p.damping[0], 0.0);
    EXPECT_DOUBLE_EQ(p.damping[1], 0.0);
    // The stored damping is C v_n with its sign, -10 in the first row, whereas the force receives
    // its negative.
    EXPECT_NEAR(p.damping[2], c.C * vn, 1e-12 * std::fabs(c.C * vn));
    // The force gains K p n - C v_n n.
    EXPECT_EQ(p.force.x, 1.f);
    EXPECT_EQ(p.force.y, 2.f);
    // In the first row the gain is 5 * 0.01 + 1 * 10 = 10.05, which takes the z force from 3 to
    // 13.05. The tolerance is relative because the force is held in single precision.
    const double gain = c.K * p.penetration - c.C * vn;
    EXPECT_NEAR(p.force.z, 3 + gain, 1e-6 * (3 + gain));
    EXPECT_EQ(p.force.w, 4.f);
    EXPECT_EQ(p.cleared, 0.0);
    EXPECT_FALSE(p.pending);
  }
}

// An entry no longer in contact adds no force and keeps its state.
TEST_F(FeContact, PenaltyEntryOutOfContactAddsNothing) {
  const Penalty p = penalty({0.5, 0.5, 0.05}, 0.01, 0);
  EXPECT_EQ(p.force.x, 1.f);
  EXPECT_EQ(p.force.y, 2.f);
  EXPECT_EQ(p.force.z, 3.f);
  EXPECT_EQ(p.penetration, 0.01);
  // The face output still has its starting value 77, yet the damping is expected to be 0 and not
  // its starting 5: it is reset even for an entry without contact.
  EXPECT_EQ(p.face_out, 77u);
  EXPECT_EQ(p.damping[2], 0.0);
  EXPECT_FALSE(p.pending);
}

TEST_F(FeContact, PenaltyConstantIsRefused) {
  // Declared outside the lambda so that the result can still be checked once the capture has
  // ended.
  Penalty p;
  const std::string report = stderr_of([&] { p = penalty({0.5, 0.5, -0.01}, 0.01, 0, 0.5, 1.0); });
  EXPECT_NE(report.find("kernel_sph_compute_penalty_force"), std::string::npos) << report;
  EXPECT_TRUE(p.pending);
  EXPECT_EQ(p.force.z, 3.f);
}

// A face over more than 80 buckets fills its own 80 slots only; the next
// face's slots stay whole and the launcher reports the fault.
TEST_F(FeContact, FaceOverEightyBucketsIsReportedAndKeepsToItsSlots) {
  const Grid g{{0, 0, 0}, {0.1, 0.1, 0.1}, {20, 20, 20}};
  Mesh m;
  const Point zero{0, 0, 0};
  // Widened by 0.28, this face covers 18 x 18 x 6 = 1944 buckets, far more than its 80 slots.
  m.add({{0.1, 0.1, 0.5}, {1.5, 0.1, 0.5}, {1.5, 1.5, 0.5}, {0.1, 1.5, 0.5}},
        {zero, zero, zero, zero});
  m.add({{0.52, 0.52, 1.55}, {0.58, 0.52, 1.55}, {0.58, 0.58, 1.55}, {0.52, 0.58, 1.55}},
        {zero, zero, zero, zero});
  Buckets b;
  const std::string report = stderr_of([&] { b = buckets_of(m, {1, 2}, {1, 1}, 1.0, g); });
  EXPECT_NE(report.find("kernel_sph_FE_calculate_hash"), std::string::npos) << report;
  EXPECT_TRUE(getPendingTermination());
  // The second face: the bucket (5, 5, 15) widened stays within it, then unused keys.
  EXPECT_EQ(b.keys[80], (15u * 20 + 5) * 20 + 5);
  for (uint32_t s = 81; s < 160; ++s) EXPECT_EQ(b.keys[s], g.buckets()) << s;
  for (uint32_t s = 0; s < 80; ++s) EXPECT_LT(b.keys[s], g.buckets()) << s;
}

// Every contact launcher over random faces and particles (a third of them
// just behind a face) gives the same bits at 1 and 8 threads.
TEST_F(FeContact, SameBitsAtOneAndEightThreads) {
  const Grid g{{0, 0, 0}, {0.1, 0.1, 0.1}, {20, 20, 20}};
  std::mt19937 gen(8);
  std::uniform_real_distribution<double> u(0.0, 2.0), w(-0.2, 0.2), a(0.0, 0.05);
  Mesh m;
  std::vector<uint32_t> list;
  const uint32_t faces = 500, n = 6000;
  std::vector<Point> centres;
  for (uint32_t f = 0; f < faces; ++f) {
    const Point c{u(gen), u(gen), u(gen)};
    const Point v{w(gen), w(gen), 1.0};
    m.add({{c[0], c[1], c[2]},
           {c[0] + 0.05, c[1], c[2]},
           {c[0] + 0.05, c[1] + 0.05, c[2]},
           {c[0], c[1] + 0.05, c[2]}},
          {v, v, v, v});
    list.push_back(f + 1);
    // Despite the name, this is the face's first corner, the one with the lowest x and y. The
    // offsets in [0, 0.05) added to it below therefore land inside the face.
    centres.push_back(c);
  }
  const std::vector<int32_t> active(faces, 1);
  std::vector<Vec4<float>> x, v;
  std::vector<uint32_t> state(n), candidates(n);
  std::vector<float> distances(n);
  std::vector<int32_t> flags(n);
  for (uint32_t i = 0; i < n; ++i) {
    const Point c = centres[i % faces];
    // A depth of 0.002 is 0.1 h for h = 0.02, the same ratio as in the single-particle scene.
    const Point at = i % 3 == 0 ? Point{c[0] + a(gen), c[1] + a(gen), c[2] - 0.002}
                                : Point{u(gen), u(gen), u(gen)};
    x.push_back(vesk_test::vec4<float>(at[0], at[1], at[2], 0.02));
    v.push_back(vesk_test::vec4<float>(w(gen), w(gen), -1.0, 1e-3));
    state[i] = i % 11 == 0 ? 2u : 0u;
    candidates[i] = i;
    distances[i] = static_cast<float>(u(gen));
    flags[i] = static_cast<int32_t>(gen() % 2);
  }
  // The inputs are drawn once, outside this lambda, and the device arrays are built anew inside
  // it. Both runs thus start from the same data, although the launchers overwrite the stored faces
  // and penetrations.
  const auto run = [&] {
    const Buckets b = buckets_of(m, list, active, 0.01, g);
    std::vector<uint32_t> order(b.keys.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t p, uint32_t q) { return b.keys[p] < b.keys[q]; });
    std::vector<uint32_t> start(g.buckets(), 0), end(g.buckets(), 0), sorted;
    for (uint32_t e = 0; e < order.size(); ++e) {
      const uint32_t key = b.keys[order[e]];
      sorted.push_back(b.entries[order[e]]);
      if (key >= g.buckets()) continue;
      if (start[key] == end[key]) start[key] = e;
      end[key] = e + 1;
    }
    std::vector<double> normals;
    for (uint32_t f = 0; f < faces; ++f) normals.insert(normals.end(), {0.0, 0.0, 1.0});
    DeviceArray<uint32_t> st(state), ck(n), ki(n), cf(n), fi(n), bs(start), be(end), se(sorted),
        cl(list), pcf(std::vector<uint32_t>(n, 0u)), cand(candidates), skeys(n), sindex(n);
    DeviceArray<int32_t> owners(std::vector<int32_t>(faces, -7)), act(active), rows(m.rows),
        es(m.extra_start), el(m.extra_list), fl(flags);
    DeviceArray<double> nrm(normals), lengths(std::vector<double>(faces, 0.05)),
        speeds(std::vector<double>(faces, 0.1)), pen(std::vector<double>(n, 0.0)), nodes(m.nodes),
        vec(m.vectors);
    DeviceArray<Vec4<float>> dx(x), dv(v);
    DeviceArray<float> dist(distances);
    kernelSPHCalculateContactSearchHash(nullptr, skeys.get(), sindex.get(), dist.get(), 0.5f, 2.0f,
                                        fl.get(), n, nullptr);
    // Needs the bucket runs built above, and fills the stored faces and penetrations that the
    // penalty launcher reads next. The grid numbers must match `g`.
    kernelSPHCalculateContactAndDistributionHash(
        st.get(), ck.get(), ki.get(), cf.get(), fi.get(), 0, 0, 0, 2, 2, 2, 0.1, 0.1, 0.1, 20, 20,
        20, bs.get(), be.get(), se.get(), cl.get(), owners.get(), pcf.get(), act.get(), nrm.get(),
        lengths.get(), speeds.get(), rows.get(), es.get(), el.get(), pen.get(), nodes.get(),
        vec.get(), dx.get(), dv.get(), 0.1, 1e-2, cand.get(), kNoFace, n, nullptr);
    // The penalty over the particles in contact (contact face = face here).
    std::vector<uint32_t> contacts;
    const auto keys = ck.read();
    // Collected in ascending particle order on one thread, so the list differs between runs only
    // if the keys do.
    for (uint32_t i = 0; i < n; ++i)
      if (keys[i] == 0) contacts.push_back(i);
    // Without enough contacts the penalty launcher would have little to do and equal bits would
    // prove nothing. About 1800 of the 6000 particles are active and placed behind a face, well
    // above the 600 asked for.
    EXPECT_GT(contacts.size(), n / 10);
    DeviceArray<uint32_t> clist(contacts), out(std::vector<uint32_t>(n, 0u));
    DeviceArray<double> damping(std::vector<double>(3 * n, 7.0)),
        cleared(std::vector<double>(n, 7.0));
    DeviceArray<Vec4<float>> force(std::vector<Vec4<float>>(n, Vec4<float>{0, 0, 0, 0}));
    kernelSPHComputePenaltyForce(dx.get(), dv.get(), clist.get(), pcf.get(), cl.get(), rows.get(),
                                 es.get(), el.get(), out.get(), pen.get(), nodes.get(), vec.get(),
                                 0.001, 0, 0.05, 0.02, 0, damping.get(), n, force.get(),
                                 cleared.get(), static_cast<uint32_t>(contacts.size()), nullptr);
    EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    std::vector<unsigned char> bytes;
    const auto append = [&](const auto& values) {
      // Comparing raw bytes is stricter than comparing values: 0 and -0 count as different, and
      // identical NaN patterns count as equal.
      const auto* p = reinterpret_cast<const unsigned char*>(values.data());
      bytes.insert(bytes.end(), p, p + values.size() * sizeof(values[0]));
    };
    append(b.counters), append(b.ranges), append(b.keys), append(b.entries);
    append(skeys.read()), append(sindex.read()), append(keys), append(cf.read());
    append(pcf.read()), append(pen.read()), append(out.read()), append(damping.read());
    append(force.read());
    return bytes;
  };
  // The thread count outlives this test, so it is saved here and put back after both runs;
  // otherwise later tests would run with 8 threads.
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  const auto one = run();
  omp_set_num_threads(8);
  const auto eight = run();
  omp_set_num_threads(threads);
  EXPECT_TRUE(one == eight);
  EXPECT_FALSE(getPendingTermination());
}

}  // namespace
