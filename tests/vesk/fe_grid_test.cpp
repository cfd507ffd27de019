// The fluid module's finite-element launchers against closed forms: the
// signed-distance grid of the box and the fixed obstacle, face keys (the
// upper grid face, outside faces sorting last, a triangle's centre), the
// face cell bounds and their default-stream rule, near-face particle keys
// (behind a face, in front, the cell range, the outer layer, the dimension),
// the per-node kernels, and the same bits at 1 and 8 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "gpu/launch_fixture.h"
#include "vesk.h"
#include "vesk/sorted_set.h"

namespace {

using vesk_test::Vec4;

// Each test puts small inputs in device arrays, calls the launchers and compares what it reads
// back with values worked out by hand. The tests share one chain: Faces builds the node and row
// arrays, face_keys gives each face a cell key, and sorted_keys orders those keys. The cell-bounds
// launcher then turns the sorted keys into start and end tables. These tables, with the sorted
// face order, are what the near-face launcher searches, so the steps have to run in that order.
// Arrays are often filled with a marker such as 7 or 9 beforehand, so that an entry left unwritten
// can be told from a computed one.
class FeGrid : public GpuLaunchFixture {};

// Cubic cells of one edge length with the origin at zero. The last argument is the number of
// cells, and the key tests expect that same number as the key of an outside face: 4 * 4 * 4 gives
// 64, one past the last cell 63.
SPHParams grid_of(double size, uint32_t nx, uint32_t ny, uint32_t nz) {
  const double origin[3] = {0, 0, 0}, edge[3] = {size, size, size};
  const uint32_t counts[3] = {nx, ny, nz};
  return vesk_test::grid<float>(origin, edge, counts, nx * ny * nz);
}

// The distance grid over nodes of spacing 0.1 in the box [0, 3] x [0, 1] x
// [0, 0.5].
TEST_F(FeGrid, SignedDistanceTable) {
  // The counts are nodes, not intervals: 31 nodes at spacing 0.1 run from 0 to 3.0, which is why
  // each count is one more than the box length divided by 0.1.
  SPHParams p = grid_of(0.1, 31, 11, 6);
  p.boundary_max_x = 3.0f;
  p.boundary_max_y = 1.0f;
  p.boundary_max_z = 0.5f;
  // x runs fastest, then y, then z; the cell keys further down use the same order.
  const auto node = [](int i, int j, int k) { return (k * 11 + j) * 31 + i; };
  struct Case {
    const char* name;
    int dimension, i, j, k;
    double expected;
  };
  // The expected value is the smaller of the wall distance and the obstacle distance, negative
  // inside the obstacle. For "beside the circle" the node is (2.0, 0.2): the wall y = 0 is 0.2
  // away, the circle about (1.8, 0.09) with radius 0.1 is sqrt(0.0521) - 0.1 = 0.128 away, so
  // 0.128 wins. On the wall y = 0 at x = 1.8 the wall gives 0 but the circle gives -0.01, so a
  // node on a wall can still be negative.
  const Case cases[] = {
      {"inside the sphere", 3, 18, 5, 3, std::sqrt(0.03 * 0.03) - 0.3},
      {"on the wall x = 0", 3, 0, 5, 2, 0.0},
      {"on the wall z = 0.5", 3, 5, 5, 5, 0.0},
      {"nearest wall z = 0", 3, 5, 5, 2, 0.2},
      {"nearest the sphere", 3, 15, 5, 3, std::sqrt(0.09 + 0.0009) - 0.3},
      {"inside the circle", 2, 18, 1, 2, 0.01 - 0.1},
      {"on the wall y = 0 inside the circle", 2, 18, 0, 2, 0.09 - 0.1},
      {"beside the circle", 2, 20, 2, 3, std::sqrt(0.04 + 0.0121) - 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fill of 7 is larger than the distances expected here, so a node the launcher skipped
    // fails the comparison.
    DeviceArray<float> d(std::vector<float>(31 * 11 * 6, 7.f));
    kernelComputeSignedDistance(d.get(), c.dimension, p);
    const auto values = d.read();
    EXPECT_NEAR(values[node(c.i, c.j, c.k)], c.expected, 2e-6);
    EXPECT_FALSE(getPendingTermination());
  }
}

// Face rows: four 1-based corners (a fourth of 0 for a triangle), type, one
// value not read.
struct Faces {
  std::vector<float> nodes;
  std::vector<int32_t> rows;
  // Takes three or four corners; ids has four slots, so a longer list would write past it. Corners
  // are appended even when another face already has the same point, so faces do not share nodes.
  void add(const std::vector<std::array<double, 3>>& corners) {
    int32_t ids[4] = {0, 0, 0, 0};
    for (std::size_t k = 0; k < corners.size(); ++k) {
      for (double c : corners[k]) nodes.push_back(static_cast<float>(c));
      // Taken after the three coordinates are appended, which makes the number 1-based: the first
      // corner leaves 3 floats and gets 3 / 3 = 1.
      ids[k] = static_cast<int32_t>(nodes.size() / 3);
    }
    rows.insert(rows.end(), {ids[0], ids[1], ids[2], ids[3], corners.size() == 3 ? 1 : 2, 0});
  }
  // A horizontal square of half edge a about c (normal +z).
  void square(std::array<double, 3> c, double a) {
    // The corner order fixes the normal: (P1 - P0) x (P2 - P0) = (2a, 0, 0) x (2a, 2a, 0) = (0, 0,
    // 4a^2). Reversing it would swap the front and back sides that the near-face cases rely on.
    add({{c[0] - a, c[1] - a, c[2]},
         {c[0] + a, c[1] - a, c[2]},
         {c[0] + a, c[1] + a, c[2]},
         {c[0] - a, c[1] + a, c[2]}});
  }
  int count() const { return static_cast<int>(rows.size() / 6); }
};

// Entry f of each array belongs to face f as added; nothing is sorted yet.
struct FaceKeys {
  std::vector<uint32_t> keys, index;
  std::vector<float> radii;
};

FaceKeys face_keys(const Faces& f, const SPHParams& p) {
  const auto n = static_cast<std::size_t>(f.count());
  DeviceArray<int32_t> rows(f.rows);
  DeviceArray<float> nodes(f.nodes), radii(n);
  DeviceArray<uint32_t> keys(n), index(n);
  kernelSPHCalculateFEHash(rows.get(), nodes.get(), f.count(), keys.get(), index.get(), radii.get(),
                           0.f, p, nullptr);
  // Wait for the launch to finish before the results are read back.
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  return {keys.read(), index.read(), radii.read()};
}

// The (key, index) pairs sorted by key as the caller's sort leaves them.
struct SortedKeys {
  std::vector<uint32_t> keys, order;
};
// Place i of `order` names the face whose key is at place i of `keys`. The stable sort keeps equal
// keys in rising face order, so the result is fully determined: keys 37, 59, 64, 64, 5 become 5,
// 37, 59, 64, 64 with order 4, 0, 1, 2, 3.
SortedKeys sorted_keys(const std::vector<uint32_t>& keys) {
  SortedKeys s;
  s.order.resize(keys.size());
  std::iota(s.order.begin(), s.order.end(), 0u);
  std::stable_sort(s.order.begin(), s.order.end(),
                   [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  for (uint32_t o : s.order) s.keys.push_back(keys[o]);
  return s;
}

// Grid of 4^3 cells of edge 0.25 (extent [0, 1]).
TEST_F(FeGrid, FaceKeyTable) {
  const SPHParams p = grid_of(0.25, 4, 4, 4);
  const auto key = [](int x, int y, int z) { return static_cast<uint32_t>((z * 4 + y) * 4 + x); };
  struct Case {
    const char* name;
    std::vector<std::array<double, 3>> corners;
    uint32_t key;
    double radius;
  };
  // Half the diagonal of a square of edge 0.2, the distance from its centre to a corner. The
  // radius is the largest such distance: in the triangle below two corners are 0.36 from the
  // centre and the third is 0.4.
  const double r = std::sqrt(2.0) * 0.1;
  // The key comes from the centre alone. A centre at x = 1.0 would fall in cell 1.0 / 0.25 = 4,
  // past the last cell 3, yet on the upper face it counts as cell 3. Beyond that face or below the
  // origin the key is 64, even where some corners lie inside the grid.
  const std::vector<Case> cases = {
      {"inside",
       {{0.3, 0.3, 0.6}, {0.5, 0.3, 0.6}, {0.5, 0.5, 0.6}, {0.3, 0.5, 0.6}},
       key(1, 1, 2),
       r},
      {"centre on the upper face",
       {{0.9, 0.4, 1.0}, {1.1, 0.4, 1.0}, {1.1, 0.6, 1.0}, {0.9, 0.6, 1.0}},
       key(3, 2, 3),
       r},
      {"centre outside",
       {{1.1, 0.4, 0.5}, {1.3, 0.4, 0.5}, {1.3, 0.6, 0.5}, {1.1, 0.6, 0.5}},
       64,
       r},
      {"centre below the origin",
       {{0.4, 0.4, -0.1}, {0.6, 0.4, -0.1}, {0.6, 0.6, -0.1}, {0.4, 0.6, -0.1}},
       64,
       r},
      // The centre (0.4, 0.3, 0.1) of the three corners, the radius to (0.4, 0.7, 0.1).
      {"triangle", {{0.1, 0.1, 0.1}, {0.7, 0.1, 0.1}, {0.4, 0.7, 0.1}}, key(1, 1, 0), 0.4},
  };
  Faces all;
  for (const Case& c : cases) all.add(c.corners);
  const FaceKeys k = face_keys(all, p);
  for (std::size_t f = 0; f < cases.size(); ++f) {
    SCOPED_TRACE(cases[f].name);
    EXPECT_EQ(k.keys[f], cases[f].key);
    EXPECT_EQ(k.index[f], f);
    EXPECT_NEAR(k.radii[f], cases[f].radius, 1e-6);
  }
  // Sorted, the outside faces come last: the cell bounds end before them.
  const SortedKeys sk = sorted_keys(k.keys);
  const std::vector<uint32_t>& sorted = sk.keys;
  // 65 entries: one for each of the 64 cells and one more for the outside key 64.
  DeviceArray<uint32_t> keys(sorted), start(std::vector<uint32_t>(65, 9)),
      end(std::vector<uint32_t>(65, 9));
  // The keys have to be sorted already, since a cell is described by a single run of places.
  kernelSPHReorderDataAndFindCellStartFE(start.get(), end.get(), keys.get(), nullptr, 64,
                                         static_cast<uint32_t>(sorted.size()), nullptr);
  const auto s = start.read(), e = end.read();
  EXPECT_EQ(sorted.back(), 64u);
  EXPECT_EQ(s[64], 3u);  // the two outside faces, places 3 and 4
  EXPECT_EQ(e[64], 5u);
  // Bounds are half open: key 5 occupies [0, 1) and key 59 occupies [2, 3). An empty cell reads 0
  // and 0, so a start of 0 does not by itself mean the cell is empty; start has to be compared
  // with end.
  EXPECT_EQ(s[key(1, 1, 0)], 0u);
  EXPECT_EQ(e[key(1, 1, 0)], 1u);
  EXPECT_EQ(s[key(3, 2, 3)], 2u);
  EXPECT_EQ(e[key(3, 2, 3)], 3u);
  EXPECT_EQ(s[key(2, 2, 2)], 0u);  // cleared
  EXPECT_EQ(e[key(2, 2, 2)], 0u);
  EXPECT_FALSE(getPendingTermination());
}

// Given a stream array the face cell bounds are refused through the error
// checks (the stop is pending, nothing is printed on standard output, the
// tables are untouched).
TEST_F(FeGrid, FaceCellBoundsRefuseAStream) {
  cudaStream_t stream = nullptr;
  ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
  DeviceArray<uint32_t> keys(std::vector<uint32_t>{0, 1}), start(std::vector<uint32_t>(3, 9)),
      end(std::vector<uint32_t>(3, 9));
  testing::internal::CaptureStdout();
  const std::string report = stderr_of([&] {
    // Same call as in the other tests except for the last argument, which is the address of a
    // stream instead of null.
    kernelSPHReorderDataAndFindCellStartFE(start.get(), end.get(), keys.get(), nullptr, 2, 2,
                                           &stream);
  });
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, "");
  EXPECT_NE(report.find("src/kernel_sph_fluid.cu"), std::string::npos) << report;
  EXPECT_TRUE(getPendingTermination());
  for (uint32_t v : start.read()) EXPECT_EQ(v, 9u);
  EXPECT_EQ(cudaStreamDestroy(stream), cudaSuccess);
}

// Near-face keys over a grid of 8^3 cells of edge 0.25 with one face: the
// square z = 1 about (1, 1) (half edge 0.1, normal +z, centre cell
// (4, 4, 4)); h = 0.05.
TEST_F(FeGrid, NearFaceKeyTable) {
  const SPHParams p = grid_of(0.25, 8, 8, 8);
  Faces face;
  face.square({1.0, 1.0, 1.0}, 0.1);
  const FaceKeys k = face_keys(face, p);  // one face: already sorted
  ASSERT_EQ(k.keys[0], (4u * 8 + 4) * 8 + 4);
  // 512 cells plus the slot for faces outside the grid.
  DeviceArray<uint32_t> fkeys(k.keys), findex(k.index), fstart(513), fend(513);
  kernelSPHReorderDataAndFindCellStartFE(fstart.get(), fend.get(), fkeys.get(), nullptr, 512, 1,
                                         nullptr);
  DeviceArray<int32_t> rows(face.rows);
  DeviceArray<float> nodes(face.nodes);
  struct Case {
    const char* name;
    std::array<double, 3> at;
    int range, dimension;
    bool kept;
  };
  // With h = 0.05 the limit in front of the face is 0.1. A particle behind it is kept at 0.45 from
  // the plane, provided the face's cell is within the range: z = 0.55 is in cell 2 and the face in
  // cell 4, so range 2 finds it and range 1 does not. Particles in cell 0 of a tested axis are
  // kept without a face nearby, as x = 0.1 shows; in 2-D the z axis is not tested.
  const Case cases[] = {
      {"far behind, within the range", {1.0, 1.0, 0.55}, 2, 3, true},
      {"far behind, beyond the range", {1.0, 1.0, 0.55}, 1, 3, false},
      {"in front within 2h, own cell", {1.0, 1.0, 1.09}, 0, 3, true},
      {"in front beyond 2h", {1.0, 1.0, 1.2}, 0, 3, false},
      {"next cell, range 0", {0.8, 1.0, 1.05}, 0, 3, false},
      {"next cell, range 1", {0.8, 1.0, 1.05}, 1, 3, true},
      {"outer layer in x", {0.1, 1.0, 1.3}, 0, 3, true},
      {"outer layer in z (3-D)", {1.0, 1.0, 0.1}, 0, 3, true},
      {"z untested in 2-D", {1.0, 1.0, 0.1}, 0, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceArray<Vec4<float>> x(
        std::vector<Vec4<float>>{vesk_test::vec4<float>(c.at[0], c.at[1], c.at[2], 0.05)});
    DeviceArray<uint32_t> keys(1), index(1), near(std::vector<uint32_t>{7}),
        near_index(std::vector<uint32_t>{7});
    // Flag 0 has to run first: both passes use the same arrays, and the marker 7 survives only
    // until the pass with flag 1 writes them.
    for (int flag : {0, 1}) {
      // The expected keys depend on the grid, but no SPHParams is passed here; in this test p was
      // handed to a launcher earlier, through face_keys.
      kernelSPHCalculateSPHwithFEHash(keys.get(), index.get(), near.get(), near_index.get(),
                                      x.get(), 1, flag, c.dimension, fstart.get(), fend.get(),
                                      findex.get(), rows.get(), nodes.get(), c.range, nullptr);
      EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
      // Worked by hand for (1.0, 1.0, 0.55): cells (4, 4, 2) give (2 * 8 + 4) * 8 + 4 = 164.
      const uint32_t cell =
          static_cast<uint32_t>((std::floor(c.at[2] / 0.25) * 8 + std::floor(c.at[1] / 0.25)) * 8 +
                                std::floor(c.at[0] / 0.25));
      EXPECT_EQ(keys.read()[0], cell);
      EXPECT_EQ(index.read()[0], 0u);
      if (flag == 0) {
        EXPECT_EQ(near.read()[0], 7u);  // not written
      } else {
        // A particle that is not kept gets the cell count 512, which sorts after the real cells.
        EXPECT_EQ(near.read()[0], c.kept ? cell : 512u);
        EXPECT_EQ(near_index.read()[0], 0u);
      }
    }
  }
  EXPECT_FALSE(getPendingTermination());
}

TEST_F(FeGrid, NodeKernelTable) {
  // Nodes 0..3 of parts 1, 2, 1, 3; part flags A {0, 1, 0}, B {1, 1, 0}.
  const std::vector<int32_t> parts{1, 2, 1, 3}, codes{1, 1, -10, 1}, a{0, 1, 0}, b{1, 1, 0};
  const std::vector<double> xyz{1, 2, 3, 4, 5, 6, -1, -2, -3, 0.5, 0.5, 0.5};
  DeviceArray<int32_t> dparts(parts), dcodes(codes), da(a), db(b);
  DeviceArray<double> nodes(xyz), x(4), y(4), z(4), norm(4);
  // The 9.0 is the value stored in place of the coordinates of a node that is left out.
  kernelSPHSplitPosFE(dparts.get(), da.get(), dcodes.get(), nodes.get(), x.get(), y.get(), 9.0,
                      z.get(), 4, nullptr);
  // The coordinates stand in for velocities here: 1 + 4 + 9 = 14 for node 0, and the same for node
  // 2 with its signs reversed.
  kernelSPHFEVelocitySquareNorm(dparts.get(), da.get(), db.get(), nodes.get(), norm.get(), 4,
                                nullptr);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  // Node 1's part has flag 1; node 3 has code 1 and flag 0 (kept).
  EXPECT_EQ(x.read(), (std::vector<double>{1, 9, -1, 0.5}));
  EXPECT_EQ(y.read(), (std::vector<double>{2, 9, -2, 0.5}));
  EXPECT_EQ(z.read(), (std::vector<double>{3, 9, -3, 0.5}));
  // Flag B 1 and flag A not 1: parts 1 only.
  EXPECT_EQ(norm.read(), (std::vector<double>{14, 0, 14, 0}));
  // The particle with state 2 gives 0. The fourth component is not part of the norm: (3, 4, 0, 9)
  // gives 9 + 16 = 25.
  DeviceArray<uint32_t> state(std::vector<uint32_t>{0, 2, 0});
  DeviceArray<Vec4<float>> v(std::vector<Vec4<float>>{{3, 4, 0, 9}, {1, 1, 1, 1}, {1, 2, 2, 5}});
  DeviceArray<float> speed(3);
  kernelSPHVelocitySquareNorm(state.get(), v.get(), speed.get(), 3, nullptr);
  EXPECT_EQ(speed.read(), (std::vector<float>{25, 0, 9}));
  testing::internal::CaptureStdout();
  kernelSPHFiniteElementBuckets(nodes.get(), 2, nullptr);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  // The launch must be finished and the C output buffer emptied before the captured text is
  // compared.
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "index 0 node coord 1.000000e+00 2.000000e+00 3.000000e+00\n"
            "index 1 node coord 4.000000e+00 5.000000e+00 6.000000e+00\n");
  EXPECT_FALSE(getPendingTermination());
}

// The launchers over random particles and faces give the same bits at 1 and
// 8 threads.
TEST_F(FeGrid, SameBitsAtOneAndEightThreads) {
  const SPHParams p = grid_of(0.1, 20, 20, 20);
  // The seed is fixed and the inputs are drawn once, outside `run`, so both thread counts work on
  // identical data. This also makes the unspecified evaluation order of the u(gen) arguments below
  // harmless to the comparison.
  std::mt19937 gen(9);
  std::uniform_real_distribution<double> u(0.0, 2.0);
  Faces faces;
  for (int f = 0; f < 300; ++f) faces.square({u(gen), u(gen), u(gen)}, 0.05);
  std::vector<Vec4<float>> x;
  for (int i = 0; i < 20000; ++i) x.push_back(vesk_test::vec4<float>(u(gen), u(gen), u(gen), 0.03));
  // Runs the whole chain on fresh arrays, so the second run cannot pick up results of the first.
  const auto run = [&] {
    const FaceKeys k = face_keys(faces, p);
    const SortedKeys sk = sorted_keys(k.keys);
    const std::vector<uint32_t>& sorted = sk.keys;
    // The sorted order is passed as the face index, so that a place in a cell's run leads back to
    // the right face row.
    DeviceArray<uint32_t> fkeys(sorted), findex(sk.order), fstart(8001), fend(8001);
    kernelSPHReorderDataAndFindCellStartFE(fstart.get(), fend.get(), fkeys.get(), nullptr, 8000,
                                           static_cast<uint32_t>(sorted.size()), nullptr);
    DeviceArray<int32_t> rows(faces.rows);
    DeviceArray<float> nodes(faces.nodes), distances(8000);
    DeviceArray<Vec4<float>> pos(x);
    const auto n = x.size();
    DeviceArray<uint32_t> keys(n), index(n), near(n), near_index(n);
    kernelSPHCalculateSPHwithFEHash(keys.get(), index.get(), near.get(), near_index.get(),
                                    pos.get(), static_cast<int>(n), 1, 3, fstart.get(), fend.get(),
                                    findex.get(), rows.get(), nodes.get(), 1, nullptr);
    kernelComputeSignedDistance(distances.get(), 3, p);
    std::vector<uint32_t> out = keys.read();
    for (auto* a : {&near, &fstart, &fend}) {
      const auto v = a->read();
      out.insert(out.end(), v.begin(), v.end());
    }
    // Floats are compared as raw bits: 0 and -0 count as different, and a NaN equals another with
    // the same bits, which == on floats would not give.
    for (float r : k.radii) out.push_back(std::bit_cast<uint32_t>(r));
    for (float d : distances.read()) out.push_back(std::bit_cast<uint32_t>(d));
    return out;
  };
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  const auto one = run();
  omp_set_num_threads(8);
  const auto eight = run();
  // Restore the thread count, which is process-wide state that later tests would otherwise
  // inherit.
  omp_set_num_threads(threads);
  EXPECT_EQ(one, eight);
  EXPECT_FALSE(getPendingTermination());
}

}  // namespace
