// Contact grid hash, candidate search and fine search kernels on the host
// device, on hand-built triangles: which activity words are hashed, the
// candidate tests (facing normals, the 2h region bound, parts and element
// pairs, the capacity), the fine search's table instances, slot order,
// edge tolerances, the outside-face rejection, the motion allowance and
// the projection onto flat and curved faces against exact values.
#if !defined(KESTROM_DEVICE_CUDA)

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gpu/contact_kernel_bodies.h"
#include "gpu/contact/contact_scene.h"
#include "gpu/launch_fixture.h"

namespace {

using namespace contact_scene;

// The kernels' inline larger and smaller of two floats give the C library's
// fmaxf and fminf bit for bit: the second of two equal arguments (so
// max(0, -0) is -0 and max(-0, 0) is 0), the other argument when one is NaN.
TEST(ContactKernelMinMax, EqualTheLibraryOnEveryKindOfInput) {
  const float inf = INFINITY, nan = NAN;
  const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.5f, 1e-40f, -1e-40f, inf, -inf, nan, -nan};
  const auto bits = [](float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
  };
  // Through pointers, so that the library's functions are called.
  float (*volatile libraryMax)(float, float) = fmaxf;
  float (*volatile libraryMin)(float, float) = fminf;
  for (float a : values)
    for (float b : values) {
      EXPECT_EQ(bits(contact::max_of(a, b)), bits(libraryMax(a, b))) << a << " " << b;
      EXPECT_EQ(bits(contact::min_of(a, b)), bits(libraryMin(a, b))) << a << " " << b;
    }
  EXPECT_EQ(bits(contact::max_of(0.0f, -0.0f)), bits(-0.0f));
  EXPECT_EQ(bits(contact::max_of(-0.0f, 0.0f)), bits(0.0f));
  EXPECT_EQ(contact::max_of(nan, 3.0f), 3.0f);
  EXPECT_EQ(contact::min_of(3.0f, nan), 3.0f);
}
using ContactSearchKernels = GpuLayerTest;

// Box [0, 4] x [0, 2] x [0, 1] in cells of 1 x 1 x 0.5.
ContactParams small_grid() {
  ContactParams g{};
  g.lower = float3{0, 0, 0};
  g.upper = float3{4, 2, 1};
  g.cellSize = float3{1, 1, 0.5f};
  g.extent = float3{4, 2, 1};
  g.cells = uint3{4, 2, 2};
  g.neighbour = int3{1, 1, 1};
  g.time = 1.0f;
  return g;
}

TEST_F(ContactSearchKernels, OnlyWordsWithBitZeroAloneOfTheLowTwoAreHashed) {
  const struct {
    const char* what;
    float4 centre;
    int32_t word;
    uint32_t key;
  } cases[] = {
      {"word 1", {1.5f, 1.5f, 0.75f, 0.1f}, 1, 13},
      {"word 5 (contact and particle sets)", {1.5f, 1.5f, 0.75f, 0.1f}, 5, 13},
      {"word 4 (particle set only)", {1.5f, 1.5f, 0.75f, 0.1f}, 4, 17},
      {"word 3", {1.5f, 1.5f, 0.75f, 0.1f}, 3, 17},
      {"word 0", {1.5f, 1.5f, 0.75f, 0.1f}, 0, 17},
      {"word 2", {1.5f, 1.5f, 0.75f, 0.1f}, 2, 17},
      {"lower corner", {0, 0, 0, 0.1f}, 1, 0},
      {"on the upper corner: the last cell", {4, 2, 1, 0.1f}, 1, 15},
      {"beyond the upper x face", {4.001f, 1, 0.5f, 0.1f}, 1, 17},
      {"below the lower z face", {1, 1, -0.001f, 0.1f}, 1, 17},
      {"NaN centre", {NAN, 1, 0.5f, 0.1f}, 1, 17},
  };
  std::vector<float4> spheres;
  std::vector<int32_t> words;
  for (const auto& c : cases) spheres.push_back(c.centre), words.push_back(c.word);
  const auto n = static_cast<int32_t>(spheres.size());
  DeviceArray<float4> dSpheres(spheres);
  DeviceArray<int32_t> dWords(words);
  DeviceArray<uint32_t> dHash(n), dIndex(n);
  const ContactParams g = small_grid();
  ASSERT_EQ(contact::outOfGridKey(g.cells), 17u);
  kernelContactCalculateHash(dHash.get(), dIndex.get(), dSpheres.get(), dWords.get(), &g, n,
                             nullptr);
  const auto hash = dHash.read();
  const auto index = dIndex.read();
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(hash[i], cases[i].key) << cases[i].what;
    EXPECT_EQ(index[i], static_cast<uint32_t>(i));
  }
}

TEST_F(ContactSearchKernels, ReorderGivesGroupOrderAndGroupRanges) {
  const std::vector<uint32_t> keys = {0, 0, 1, 1, 1, 2};
  const std::vector<uint32_t> order = {4, 1, 0, 5, 2, 3};
  std::vector<float4> spheres;
  std::vector<int32_t> words;
  for (int k = 0; k < 6; ++k) spheres.push_back(float4{float(k), 0, 0, 1}), words.push_back(10 + k);
  DeviceArray<uint32_t> dKeys(keys), dOrder(order);
  DeviceArray<float4> dIn(spheres), dOut(6);
  DeviceArray<int32_t> dWordsIn(words), dWordsOut(6);
  DeviceArray<uint32_t> dStart(5), dEnd(5);
  kernelContactReorderDataAndFindCellStart(dStart.get(), dEnd.get(), dKeys.get(), dOrder.get(),
                                           dOut.get(), dWordsOut.get(), dIn.get(), dWordsIn.get(),
                                           6, 3);
  const auto out = dOut.read();
  const auto wordsOut = dWordsOut.read();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(out[i].x, float(order[i]));
    EXPECT_EQ(wordsOut[i], 10 + static_cast<int32_t>(order[i]));
  }
  DeviceArray<uint32_t> dStart2(std::vector<uint32_t>(5, 7u)), dEnd2(std::vector<uint32_t>(5, 7u));
  // Groups 0 and 2 of 4 (1 and 3 empty): the four entries, nothing beyond.
  const std::vector<uint32_t> gaps = {0, 0, 2, 2, 2, 2};
  DeviceArray<uint32_t> dGaps(gaps);
  kernelContactReorderDataAndFindCellStart(dStart2.get(), dEnd2.get(), dGaps.get(), dOrder.get(),
                                           dOut.get(), dWordsOut.get(), dIn.get(), dWordsIn.get(),
                                           6, 4);
  const auto start = dStart.read(), end = dEnd.read();
  EXPECT_EQ(std::vector<uint32_t>(start.begin(), start.begin() + 3),
            (std::vector<uint32_t>{0, 2, 5}));
  EXPECT_EQ(std::vector<uint32_t>(end.begin(), end.begin() + 3), (std::vector<uint32_t>{2, 5, 6}));
  EXPECT_EQ(dStart2.read(), (std::vector<uint32_t>{0, 0, 2, 0, 7}));
  EXPECT_EQ(dEnd2.read(), (std::vector<uint32_t>{2, 0, 6, 0, 7}));
}

// ---- Candidate search ---------------------------------------------------------------------

// A unit right triangle in z = z0 facing down (-z), corners (0, 1), (1, 0),
// (0, 0), and one point owned by a small triangle facing up.
struct Facing {
  Scene s;
  int32_t owner, target;
};

Facing facing_pair(const Vec& p, const Vec& targetNormalHint) {
  Facing f;
  // Owner: small, facing +z, around p.
  f.owner = f.s.triangle({p[0] - 0.1, p[1] - 0.1, p[2]}, {p[0] + 0.1, p[1] - 0.1, p[2]},
                         {p[0], p[1] + 0.1, p[2]});
  const bool down = targetNormalHint[2] < 0.0;
  f.target = down ? f.s.triangle({0, 1, 0}, {1, 0, 0}, {0, 0, 0})
                  : f.s.triangle({1, 0, 0}, {0, 1, 0}, {0, 0, 0});
  f.s.point(p, f.owner);
  return f;
}

std::vector<std::vector<uint32_t>> search_all(const Scene& s, float h, int32_t V,
                                              uint64_t limit = 1000) {
  DeviceScene d(s);
  d.boxes(h);
  d.start_candidates(V);
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (int32_t k = 0; k < s.numNodes(); ++k)
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], static_cast<float>(s.coord[3 * k + c]));
      hi[c] = std::max(hi[c], static_cast<float>(s.coord[3 * k + c]));
    }
  const auto widths = d.width.read();
  const float box = *std::max_element(widths.begin(), widths.end());
  std::vector<uint32_t> all(s.numPolygons());
  for (int32_t j = 0; j < s.numPolygons(); ++j) all[j] = j;
  d.search_group(all, grid_block(lo, hi, h, box, limit), h);
  return d.candidate_lists();
}

TEST_F(ContactSearchKernels, CandidatesMustFaceTheOwner) {
  const float h = 0.05f;
  struct {
    const char* what;
    double normalZ;  // of the target; the owner faces +z
    std::size_t candidates;
  } cases[] = {{"facing each other", -1.0, 1}, {"facing the same way", 1.0, 0}};
  for (const auto& c : cases) {
    const Facing f = facing_pair({0.3, 0.3, 0.02}, {0, 0, c.normalZ});
    const auto lists = search_all(f.s, h, 20);
    EXPECT_EQ(lists[0].size(), c.candidates) << c.what;
  }
}

TEST_F(ContactSearchKernels, NormalProductBoundOfMinusFiveHundredths) {
  // Owner normal +z; the target tilted so that n_o . n_t is just above or
  // below -0.05.
  const float h = 0.2f;
  for (const double product : {-0.04, -0.06}) {
    Scene s;
    const int32_t o = s.triangle({0.2, 0.2, 0.01}, {0.4, 0.2, 0.01}, {0.3, 0.4, 0.01});
    // Normal (sin a, 0, product) with cos^2 + sin^2 = 1: a plane through the
    // x axis direction... built from two in-plane vectors.
    const double sx = std::sqrt(1.0 - product * product);
    const Vec normal = {sx, 0.0, product};
    const Vec u = {0, 1, 0};                   // in the plane
    const Vec v = {normal[2], 0, -normal[0]};  // normal x u, in the plane
    const Vec c = {0.3, 0.3, 0.01};
    auto at = [&](double a, double b) {
      return Vec{c[0] + a * u[0] + b * v[0], c[1] + a * u[1] + b * v[1],
                 c[2] + a * u[2] + b * v[2]};
    };
    // (a - b) x (a - c) along `normal`.
    s.triangle(at(0, 0.1), at(0.1, -0.1), at(-0.1, -0.1));
    s.point({0.3, 0.3, 0.01}, o);
    const auto lists = search_all(s, h, 20);
    // Check the orientation the triangle really has.
    DeviceScene d(s);
    const float nz = d.normalArea.read()[1].z;
    ASSERT_NEAR(nz, product, 1e-5);
    EXPECT_EQ(lists[0].size(), product < -0.05 ? 1u : 0u) << product;
  }
}

TEST_F(ContactSearchKernels, RegionBoundOfTwiceTheHalfToleranceIsInclusive) {
  // The target's corner (1, 0, 0); the point 2h beyond it along x, in its
  // plane, or a hair farther.
  const float h = 0.25f;
  const float exact = 1.0f + 2.0f * h;
  for (const float x : {exact, std::nextafter(exact, 2.0f), 1.2f}) {
    const Facing f = facing_pair({x, 0.0, 0.0}, {0, 0, -1});
    const auto lists = search_all(f.s, h, 20);
    EXPECT_EQ(lists[0].size(), x <= exact ? 1u : 0u) << x;
  }
}

TEST_F(ContactSearchKernels, HeightBandAboveAndBelow) {
  // Target facing down at z = 0, flat (no bulge): a point above (s < 0 seen
  // from the downward normal) within 2h, beyond, and below within the
  // owner's allowance band.
  const float h = 0.05f;
  const struct {
    const char* what;
    double z;
    float ownerPene;
    std::size_t candidates;
  } cases[] = {
      {"in front within 2h", -0.09, 0.0f, 1},
      {"in front beyond 2h", -0.11, 0.0f, 0},
      {"behind within 2h", 0.09, 0.0f, 1},
      {"behind beyond 2h", 0.11, 0.0f, 0},
      {"behind, inside 3 allowances", 0.3, 0.1f, 1},
      {"behind, beyond 3 allowances + 2h", 0.41, 0.1f, 0},
  };
  for (const auto& c : cases) {
    Facing f = facing_pair({0.3, 0.3, c.z}, {0, 0, -1});
    f.s.pene[f.owner] = c.ownerPene;
    const auto lists = search_all(f.s, h, 20);
    EXPECT_EQ(lists[0].size(), c.candidates) << c.what;
  }
}

TEST_F(ContactSearchKernels, SamePartSameElementAndInactiveOwnersGiveNothing) {
  const float h = 0.05f;
  const struct {
    const char* what;
    int32_t ownerPart, targetPart;
    bool sameElement;
    int32_t ownerWord;
    std::size_t candidates;
  } cases[] = {
      {"different parts", 1, 2, false, 1, 1},
      {"same nonzero part", 2, 2, false, 1, 0},
      {"owner without a part index searches every polygon", 0, 0, false, 1, 1},
      {"same element pair", 0, 0, true, 1, 0},
      {"inactive owner", 0, 0, false, 0, 0},
      {"owner of the particle set searches", 0, 0, false, 4, 1},
  };
  for (const auto& c : cases) {
    Facing f = facing_pair({0.3, 0.3, 0.01}, {0, 0, -1});
    f.s.part[f.owner] = c.ownerPart;
    f.s.part[f.target] = c.targetPart;
    if (c.sameElement) f.s.element[f.target] = f.s.element[f.owner];
    f.s.active[f.owner] = c.ownerWord;
    const auto lists = search_all(f.s, h, 20);
    EXPECT_EQ(lists[0].size(), c.candidates) << c.what;
  }
}

TEST_F(ContactSearchKernels, ListsStopAtTheCapacity) {
  // Six stacked targets over one point; capacity 4.
  Scene s;
  const int32_t o = s.triangle({0.2, 0.2, 0}, {0.4, 0.2, 0}, {0.3, 0.4, 0});
  for (int k = 1; k <= 6; ++k) s.triangle({0, 1, 0.01 * k}, {1, 0, 0.01 * k}, {0, 0, 0.01 * k});
  s.point({0.3, 0.3, 0.0}, o);
  EXPECT_EQ(search_all(s, 0.1f, 4)[0].size(), 4u);
  EXPECT_EQ(search_all(s, 0.1f, 20)[0].size(), 6u);
}

// ---- Fine search ----------------------------------------------------------------------------

TEST_F(ContactSearchKernels, TableSizesCoverEveryCandidateMaximum) {
  const struct {
    int32_t maximum, table;
  } cases[] = {{0, 0},   {1, 5},   {5, 5},   {6, 10},  {7, 10}, {44, 45},
               {45, 45}, {46, 50}, {48, 50}, {50, 50}, {51, 0}};
  for (const auto& c : cases) EXPECT_EQ(contact::fineTableSize(c.maximum), c.table) << c.maximum;
  const struct { int32_t kind, kept; } kinds[] = {{2, 1}, {4, 3}, {6, 5}, {0, 9}, {5, 9}};
  for (const auto& k : kinds) EXPECT_EQ(contact::finePenetratingSlots(k.kind), k.kept);
}

// Point above (z > 0) the owner plane, targets facing down at the given
// heights over it: a target below the point is penetrated (gap > 0).
struct Stack {
  Scene s;
  int32_t owner;
  std::vector<int32_t> targets;
};

Stack stack_of(const std::vector<double>& heights, const Vec& p = {0.3, 0.3, 0.0}) {
  Stack st;
  st.owner = st.s.triangle({-1, -1, p[2]}, {2, -1, p[2]}, {0.5, 2, p[2]});  // altitude 3
  for (double z : heights) st.targets.push_back(st.s.triangle({0, 1, z}, {1, 0, z}, {0, 0, z}));
  st.s.point(p, st.owner);
  return st;
}

struct Slots {
  uint32_t count;
  std::vector<int32_t> ids;
  std::vector<float4> data;
};

Slots fine_of(const Scene& s, const std::vector<uint32_t>& candidates, float delta,
              float time = 1.0f, int32_t maximum = -1) {
  DeviceScene d(s);
  d.set_candidates({candidates}, 50);
  d.set_search_time(time);
  d.fine(maximum < 0 ? static_cast<int32_t>(candidates.size()) : maximum, delta);
  Slots out{d.contactCounts.read()[0], d.listIds.read(), d.listData.read()};
  return out;
}

TEST_F(ContactSearchKernels, TwoPenetratingAndTwoInFrontGiveThreeSlots) {
  // Gaps: z = -0.02 -> 0.02 and -0.01 -> 0.01 (penetrated), 0.005 and 0.008
  // in front (gaps -0.005, -0.008), all within delta = 0.01.
  const Stack st = stack_of({0.008, -0.02, 0.005, -0.01});
  const Slots r = fine_of(st.s, {1, 2, 3, 4}, 0.01f);
  ASSERT_EQ(r.count, 3u);
  EXPECT_EQ(r.ids[0], st.targets[3] + 1);  // gap 0.01
  EXPECT_EQ(r.ids[1], st.targets[1] + 1);  // gap 0.02
  EXPECT_EQ(r.ids[2], st.targets[2] + 1);  // closest in front, gap -0.005
  EXPECT_EQ(r.ids[3], 0);
  EXPECT_NEAR(r.data[0].z, 0.01f, 1e-7);
  EXPECT_NEAR(r.data[1].z, 0.02f, 1e-7);
  EXPECT_NEAR(r.data[2].z, -0.005f, 1e-7);
  for (int k = 0; k < 3; ++k) {
    // (xi, eta) of (0.3, 0.3) on a target: corner (0, 1) is node 1, (1, 0) node 2.
    EXPECT_NEAR(r.data[k].x, 0.3f, 1e-6);
    EXPECT_NEAR(r.data[k].y, 0.3f, 1e-6);
  }
}

TEST_F(ContactSearchKernels, PenetratingSlotsByKindAndEqualGapsInListOrder) {
  const Stack st = stack_of({-0.01, -0.03, -0.01, -0.02, -0.04, 0.004});
  const std::vector<uint32_t> all = {1, 2, 3, 4, 5, 6};
  const struct {
    int32_t kind;
    std::vector<int32_t> ids;  // polygon indices in slot order
  } cases[] = {
      {2, {1, 6}}, {4, {1, 3, 4, 6}}, {6, {1, 3, 4, 2}},  // the list holds four slots
  };
  for (const auto& c : cases) {
    DeviceScene d(st.s);
    d.set_candidates({all}, 50);
    d.set_search_time(1.0f);
    d.fine(6, 0.01f, c.kind);
    const auto ids = d.listIds.read();
    ASSERT_EQ(d.contactCounts.read()[0], c.ids.size()) << c.kind;
    for (std::size_t k = 0; k < c.ids.size(); ++k)
      EXPECT_EQ(ids[k], c.ids[k] + 1) << c.kind << " slot " << k;
  }
}

TEST_F(ContactSearchKernels, EveryTableSizeRunsUpToFifty) {
  // 48 candidates of which the last is the only contact: the instance with a
  // table of 50 runs (and so do all smaller ones).
  for (const int32_t n : {1, 7, 45, 48, 50}) {
    std::vector<double> heights(n - 1, 0.5);  // far in front: rejected
    heights.push_back(-0.01);
    const Stack st = stack_of(heights);
    std::vector<uint32_t> all;
    for (int32_t k = 1; k <= n; ++k) all.push_back(k);
    const Slots r = fine_of(st.s, all, 0.01f);
    EXPECT_EQ(r.count, 1u) << n;
    EXPECT_EQ(r.ids[0], n + 1) << n;
  }
}

TEST_F(ContactSearchKernels, NoCandidatesLaunchNothing) {
  const Stack st = stack_of({-0.01});
  DeviceScene d(st.s);
  d.set_candidates({{1}}, 50);
  d.fine(0, 0.01f);
  EXPECT_EQ(d.contactCounts.read()[0], 0u);
}

TEST_F(ContactSearchKernels, FirstEdgeToleranceIsATenthWhileTheLastSearchWasAtTimeZero) {
  // A point 0.5 behind a unit target, just outside its edge y = 0
  // (lambda_1 = -0.05): at time 0 the tolerances are 0.1 and 0.02 and it is
  // rejected; later they are 0.6 and 0.12.
  for (const float time : {0.0f, 1.0f}) {
    Scene s;
    const int32_t o = s.triangle({-1, -1, 0.5}, {2, -1, 0.5}, {0.5, 2, 0.5});
    s.triangle({1, 0, 0}, {0, 1, 0}, {0, 0, 0});  // facing up; the point at z = -0.5 is behind
    s.point({0.3, -0.05, -0.5}, o);
    // Owner faces down toward the target.
    std::swap(s.polygons[o].x, s.polygons[o].y);
    const Slots r = fine_of(s, {1}, 0.01f, time);
    EXPECT_EQ(r.count, time > 0.0f ? 1u : 0u) << time;
    if (r.count == 1) EXPECT_NEAR(r.data[0].z, 0.5f, 1e-6);
  }
}

TEST_F(ContactSearchKernels, EdgeFlagsCloseTheSecondTolerance) {
  for (const int32_t edges : {0, 2}) {  // bit 1: the edge opposite corner 1 (y = 0)
    Scene s;
    const int32_t o = s.triangle({-1, -1, 0.5}, {2, -1, 0.5}, {0.5, 2, 0.5});
    std::swap(s.polygons[o].x, s.polygons[o].y);
    s.triangle({1, 0, 0}, {0, 1, 0}, {0, 0, 0});
    s.polygons[1].w = edges;
    s.point({0.3, -0.05, -0.5}, o);
    const Slots r = fine_of(s, {1}, 0.01f);
    EXPECT_EQ(r.count, edges == 0 ? 1u : 0u) << edges;
  }
}

TEST_F(ContactSearchKernels, FarOutsideTheFaceAfterTheProjectionIsRejected) {
  // A small target (altitudes 0.1): a point 0.1 behind it may lie up to 0.22
  // outside an edge by the edge tests; beyond 0.15 the projection rejects it.
  for (const double outside : {0.12, 0.18}) {
    Scene s;
    const int32_t o = s.triangle({-1, -1, 0.1}, {2, -1, 0.1}, {0.5, 2, 0.1});
    std::swap(s.polygons[o].x, s.polygons[o].y);
    s.triangle({0.1, 0, 0}, {0, 0.1, 0}, {0, 0, 0});
    s.point({0.03, -0.1 * outside, -0.1}, o);
    const Slots r = fine_of(s, {1}, 0.01f);
    EXPECT_EQ(r.count, outside < 0.15 ? 1u : 0u) << outside;
  }
}

TEST_F(ContactSearchKernels, MotionIntoTheFaceWidensThePenetrationBound) {
  // Gap 0.5 against a bound of delta + largest owner altitude = 0.01 + 0.3:
  // accepted only when the point moved 0.2 deeper during the step (+0.3).
  const struct {
    const char* what;
    double previousZ;  // the point is at z = 0.5, the target at z = 0 facing down
    uint32_t count;
  } cases[] = {{"at rest", 0.5, 0}, {"moving in", 0.3, 1}, {"moving out", 0.7, 0}};
  for (const auto& c : cases) {
    Scene s;
    const int32_t o = s.triangle({0.2, 0.2, 0.5}, {0.5, 0.2, 0.5}, {0.2, 0.5, 0.5});
    s.triangle({0, 1, 0}, {1, 0, 0}, {0, 0, 0});
    s.point({0.25, 0.25, 0.5}, o, {0.25, 0.25, c.previousZ});
    DeviceScene d(s);
    ASSERT_NEAR(d.altitude.read()[o], 0.3f, 1e-6);
    d.set_candidates({{1}}, 50);
    d.set_search_time(1.0f);
    d.fine(1, 0.01f);
    EXPECT_EQ(d.contactCounts.read()[0], c.count) << c.what;
  }
}

TEST_F(ContactSearchKernels, EdgeDistanceTowardTheCornerTheMotionPointsTo) {
  // Target corners q0 (1, 0), q1 (0, 1), q2 (0, 0), facing up; the point
  // 0.01 behind at (0.2, 0.3) moving along +x (toward q0), +y (q1) or -x-y
  // (q2): distances to the opposite edges 0.2, 0.3 and (1 - 0.5) / sqrt(2).
  const struct {
    const char* what;
    Vec step;
    double edge;
  } cases[] = {{"toward q0", {0.001, 0, 0}, 0.2},
               {"toward q1", {0, 0.001, 0}, 0.3},
               {"toward q2", {-0.001, -0.001, 0}, 0.5 / std::sqrt(2.0)},
               {"at rest: the first edge", {0, 0, 0}, 0.2}};
  for (const auto& c : cases) {
    Scene s;
    const int32_t o = s.triangle({-1, -1, -0.01}, {2, -1, -0.01}, {0.5, 2, -0.01});
    std::swap(s.polygons[o].x, s.polygons[o].y);
    s.triangle({1, 0, 0}, {0, 1, 0}, {0, 0, 0});
    const Vec p = {0.2, 0.3, -0.01};
    s.point(p, o, {p[0] - c.step[0], p[1] - c.step[1], p[2] - c.step[2]});
    const Slots r = fine_of(s, {1}, 0.01f);
    ASSERT_EQ(r.count, 1u) << c.what;
    EXPECT_NEAR(r.data[0].w, c.edge, 1e-6) << c.what;
    EXPECT_NEAR(r.data[0].z, 0.01, 1e-7) << c.what;
  }
}

TEST_F(ContactSearchKernels, ProjectionOntoAFlatParallelogramFace) {
  // A four-node face (parallelogram, tilted) split into two triangles; a
  // point behind it projects exactly: (xi, eta) and the gap against the
  // exact affine inverse.
  const Vec b = {0.1, 0.2, 0.3}, e1 = {0.6, 0.1, 0.2}, e2 = {-0.1, 0.5, 0.15};
  auto at = [&](double xi, double eta) {
    Vec x;
    for (int d = 0; d < 3; ++d) x[d] = b[d] + 0.5 * (xi + 1) * e1[d] + 0.5 * (eta + 1) * e2[d];
    return x;
  };
  Scene s;
  const int32_t n0 = s.node(at(-1, -1)), n1 = s.node(at(1, -1)), n2 = s.node(at(1, 1)),
                n3 = s.node(at(-1, 1));
  // Face normal e1 x e2 direction; the triangles (n0, n1, n2), (n0, n2, n3).
  const int32_t t0 = s.triangle_of_nodes(n0, n1, n2);
  const int32_t t1 = s.triangle_of_nodes(n0, n2, n3);
  for (int32_t t : {t0, t1}) {
    s.faceType[t] = 1;  // four-node quadrilateral
    s.nodeStart[t] = static_cast<int32_t>(s.faceNodes.size());
  }
  s.faceNodes.insert(s.faceNodes.end(), {n0, n1, n2, n3});
  s.nodeStart[t0] = s.nodeStart[t1] = static_cast<int32_t>(s.faceNodes.size() - 4);
  s.parloc[3 * t0 + 0] = float2{-1, -1}, s.parloc[3 * t0 + 1] = float2{1, -1},
                    s.parloc[3 * t0 + 2] = float2{1, 1};
  s.parloc[3 * t1 + 0] = float2{-1, -1}, s.parloc[3 * t1 + 1] = float2{1, 1},
                    s.parloc[3 * t1 + 2] = float2{-1, 1};
  // The owner, far away, facing the other way.
  const Vec nrm = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                   e1[0] * e2[1] - e1[1] * e2[0]};
  const double len = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
  const int32_t o = s.triangle({5, 5, 5}, {5.3, 5, 5}, {5, 5.3, 5});
  const struct {
    double xi, eta, gap;
    int32_t polygon;
  } cases[] = {{0.5, -0.4, 0.02, t0}, {-0.3, 0.6, 0.03, t1}, {0.1, 0.0, -0.004, t0}};
  for (const auto& c : cases) {
    Scene sc = s;
    const Vec x = at(c.xi, c.eta);
    sc.point(
        {x[0] - c.gap * nrm[0] / len, x[1] - c.gap * nrm[1] / len, x[2] - c.gap * nrm[2] / len}, o);
    const Slots r = fine_of(sc, {static_cast<uint32_t>(c.polygon)}, 0.01f);
    ASSERT_EQ(r.count, 1u) << c.xi << " " << c.eta;
    EXPECT_EQ(r.ids[0], c.polygon + 1);
    EXPECT_NEAR(r.data[0].x, c.xi, 1e-6);
    EXPECT_NEAR(r.data[0].y, c.eta, 1e-6);
    EXPECT_NEAR(r.data[0].z, c.gap, 1e-7);
  }
}

TEST_F(ContactSearchKernels, ProjectionOntoFlatFacesOfEveryType) {
  // Each face's nodes on an affine image x = b + A (xi, eta) of its
  // parametric plane, so that the face is flat and its interpolation exact;
  // the triangle on its first three corners. A point at a known (xi, eta)
  // and gap behind or in front of it.
  const Vec b = {0.2, -0.1, 0.4};
  const Vec a1 = {0.3, 0.05, 0.1}, a2 = {-0.05, 0.35, 0.08};
  const Vec nrm = {a1[1] * a2[2] - a1[2] * a2[1], a1[2] * a2[0] - a1[0] * a2[2],
                   a1[0] * a2[1] - a1[1] * a2[0]};
  const double len = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
  for (int32_t type = 1; type <= 6; ++type) {
    const bool triangle = type % 2 == 1;
    const auto at = face_node_positions(type);
    const double xi = triangle ? 0.25 : 0.5, eta = triangle ? 0.15 : -0.3;
    for (const double gap : {0.01, -0.005}) {
      Scene s;
      std::vector<int32_t> nodes;
      for (const auto& q : at)
        nodes.push_back(
            s.node({b[0] + a1[0] * q[0] + a2[0] * q[1], b[1] + a1[1] * q[0] + a2[1] * q[1],
                    b[2] + a1[2] * q[0] + a2[2] * q[1]}));
      const int32_t t = s.triangle_of_nodes(nodes[0], nodes[1], nodes[2]);
      s.faceType[t] = type - 1;
      s.nodeStart[t] = static_cast<int32_t>(s.faceNodes.size());
      s.faceNodes.insert(s.faceNodes.end(), nodes.begin(), nodes.end());
      for (int k = 0; k < 3; ++k)
        s.parloc[3 * t + k] = float2{static_cast<float>(at[k][0]), static_cast<float>(at[k][1])};
      const int32_t o = s.triangle({5, 5, 5}, {5.3, 5, 5}, {5, 5.3, 5});
      Vec p;
      for (int d = 0; d < 3; ++d) p[d] = b[d] + a1[d] * xi + a2[d] * eta - gap * nrm[d] / len;
      s.point(p, o);
      const Slots r = fine_of(s, {static_cast<uint32_t>(t)}, 0.01f);
      ASSERT_EQ(r.count, 1u) << type << " " << gap;
      EXPECT_NEAR(r.data[0].x, xi, 1e-6) << type << " " << gap;
      EXPECT_NEAR(r.data[0].y, eta, 1e-6) << type << " " << gap;
      EXPECT_NEAR(r.data[0].z, gap, 1e-7) << type << " " << gap;
    }
  }
}

TEST_F(ContactSearchKernels, ProjectionOntoACurvedSixNodeFaceAtItsCentroid) {
  // An equilateral six-node triangle with its mid-edge nodes raised by m:
  // at the centroid the surface is 4m/3 above the corners and level, so a
  // point above the centroid keeps its place and its gap is exact.
  const double r3 = std::sqrt(3.0);
  const Vec c0 = {1, 0, 0}, c1 = {-0.5, r3 / 2, 0}, c2 = {-0.5, -r3 / 2, 0};
  const double m = 0.03;
  auto mid = [&](const Vec& a, const Vec& b) {
    return Vec{0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1]), m};
  };
  for (const double z : {0.01, 0.05}) {
    Scene s;
    const int32_t a = s.node(c0), b = s.node(c1), c = s.node(c2);
    const int32_t ab = s.node(mid(c0, c1)), bc = s.node(mid(c1, c2)), ca = s.node(mid(c2, c0));
    const int32_t t = s.triangle_of_nodes(a, b, c);  // normal +z
    s.faceType[t] = 2;                               // six-node triangle
    s.nodeStart[t] = static_cast<int32_t>(s.faceNodes.size());
    s.faceNodes.insert(s.faceNodes.end(), {a, b, c, ab, bc, ca});
    s.curvature[t] = float2{static_cast<float>(4 * m / 3), 0.0f};
    const int32_t o = s.triangle({5, 5, 5}, {5, 5.3, 5}, {5.3, 5, 5});  // facing down
    s.point({0, 0, z}, o);
    const Slots r = fine_of(s, {static_cast<uint32_t>(t)}, 0.05f);
    ASSERT_EQ(r.count, 1u) << z;
    EXPECT_NEAR(r.data[0].x, 1.0 / 3.0, 1e-6) << z;
    EXPECT_NEAR(r.data[0].y, 1.0 / 3.0, 1e-6) << z;
    EXPECT_NEAR(r.data[0].z, 4 * m / 3 - z, 1e-7) << z;
  }
}

// ---- Launch faults --------------------------------------------------------------------------

class ContactKernelFaults : public GpuLaunchFixture {};

TEST_F(ContactKernelFaults, AFailedLaunchNamesItsKernelAndSource) {
  Stack st = stack_of({-0.01});
  DeviceScene d(st.s);
  d.boxes(0.05f);
  d.set_candidates({{1}}, 50);
  const ContactParams g = small_grid();
  DeviceArray<uint32_t> keys(std::vector<uint32_t>{0, 1}), start(4), end(4);
  DeviceArray<int32_t> counts(2);
  DeviceArray<float> widths(2);
  DeviceArray<double> positions(3);
  const float groupWidths[1] = {1.0f};
  const struct {
    const char* kernel;
    const char* file;
    std::function<void()> launch;
  } cases[] = {
      {"kernel_fine_search", "cuda_src/kernel_contact", [&] { d.fine(1, 0.01f); }},
      {"kernel_collision", "cuda_src/kernel_contact",
       [&] {
         kernelContactCollision(
             d.candidates->get(), d.counts->get(), d.owner.get(), d.cellStart.get(),
             d.cellEnd.get(), d.active.get(), 0.05f, d.part.get(), d.element.get(),
             d.polygons.get(), d.pene.get(), d.curvature.get(), d.normalArea.get(), d.spheres.get(),
             d.coord.get(), d.points.get(), d.index.get(), d.W, d.P, 50, nullptr);
       }},
      {"kernel_calculate_hash", "cuda_src/kernel_contact",
       [&] {
         kernelContactCalculateHash(d.hash.get(), d.index.get(), d.spheres.get(), d.active.get(),
                                    &g, d.P, nullptr);
       }},
      {"kernel_find_cell_start", "cuda_src/kernel_contact",
       [&] { kernelContactFindCellStart(start.get(), end.get(), keys.get(), 2, 2, nullptr); }},
      {"kernel_reorder_data", "cuda_src/kernel_contact",
       [&] {
         kernelContactReorderDataAndFindCellStart(start.get(), end.get(), keys.get(), keys.get(),
                                                  d.spheres.get(), d.active.get(),
                                                  d.normalArea.get(), d.part.get(), 2, 2);
       }},
      {"kernel_normal_area", "cuda_src/kernel_contact_setup",
       [&] {
         kernelContactPolygonNormalArea(d.active.get(), d.polygons.get(), d.coordDouble.get(),
                                        d.normalArea.get(), d.altitude.get(), d.P, nullptr);
       }},
      {"kernel_convert_coord_to_float", "cuda_src/kernel_contact_setup",
       [&] { kernelContactConvertCoordToFloat(d.coordDouble.get(), d.coord.get(), d.N, nullptr); }},
      {"kernel_polygon_bounding_box", "cuda_src/kernel_contact_setup", [&] { d.boxes(0.05f); }},
      {"kernel_set_box_size_order", "cuda_src/kernel_contact_setup",
       [&] {
         kernelSetBoxSizeOrder(d.width.get(), d.index.get(), d.hash.get(), groupWidths, 1, d.P);
       }},
      {"kernel_set_box_size_order_even", "cuda_src/kernel_contact_setup",
       [&] {
         kernelSetBoxSizeOrderEven(d.width.get(), d.index.get(), d.hash.get(), 10, d.P, 0.1f);
       }},
      {"kernel_find_start_end", "cuda_src/kernel_contact_setup",
       [&] { kernelFindStartEnd(start.get(), end.get(), keys.get(), 2, 2); }},
      {"kernel_set_polygon_list_per_boxes", "cuda_src/kernel_contact_setup",
       [&] { kernelCalcNumPerCell(counts.get(), start.get(), end.get(), 2, nullptr); }},
      {"kernel_get_width", "cuda_src/kernel_contact_setup",
       [&] { kernelGetWidth(widths.get(), keys.get(), keys.get(), 1, 0.5f); }},
      {"kernel_set_correct_index", "cuda_src/kernel_contact_setup",
       [&] { kernelSetCorrectIndex(keys.get(), keys.get(), 1, nullptr); }},
      {"kernel_point", "cuda_src/kernel_contact_point",
       [&] {
         kernelContactPoint(d.faceType.get(), d.parloc.get(), d.nodeStart.get(), d.faceNodes.get(),
                            d.coordDouble.get(), d.points.get(), positions.get(), 1, 1, nullptr);
       }},
  };
  for (const auto& c : cases) {
    setPendingTermination(false);
    hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
    const std::string errors = stderr_of(c.launch);
    EXPECT_NE(errors.find(std::string(c.kernel) + " in file <" + c.file + ">"), std::string::npos)
        << c.kernel << ": " << errors;
    EXPECT_TRUE(getPendingTermination()) << c.kernel;
  }
  setPendingTermination(false);
}

}  // namespace

#endif
