// Uniform-grid hash and cell-start search of the GPU modules on the host
// device: the hash of single points against their cells worked out by hand,
// and a whole neighbour search (hash, sort, cell tables) against the sorted
// hashes.
#if !defined(KESTROM_DEVICE_CUDA)

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "gpu/kernel_grid.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/kernel_test_support.h"

namespace {

using GridHash = GpuLayerTest;

// Box [0,4] x [0,2] x [0,1] in cells of 1 x 1 x 0.5: 4 x 2 x 2 = 16 cells,
// cell (cx, cy, cz) has hash (cz * 2 + cy) * 4 + cx; unhashed points get 17.
const float3 kLower{0.0f, 0.0f, 0.0f};
const float3 kUpper{4.0f, 2.0f, 1.0f};
const float3 kCellSize{1.0f, 1.0f, 0.5f};
const uint3 kCells{4u, 2u, 2u};
// Past the last cell hash 15, so unhashed points sort behind all cells, and a table indexed by
// hash needs 17 + 1 = 18 entries.
constexpr uint32_t kUnhashed = 17u;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Both vectors are in the order of the input points: entry i belongs to point i.
struct Hashes {
  std::vector<uint32_t> hash;
  std::vector<uint32_t> index;
};

// Uploads points and group ids, runs the hash kernel once and reads both outputs back. There must
// be one id per point, because the kernel's count comes from the points alone. The criterion is
// taken by value, so the pointer set below never reaches the caller's copy.
Hashes hashPoints(const std::vector<float4>& points, const std::vector<uint32_t>& ids,
                  HashCriterion criterion, bool valuesFromPoints) {
  const std::size_t n = points.size();
  DeviceArray<float4> positions(points);
  DeviceArray<uint32_t> groups(ids);
  DeviceArray<uint32_t> hash(n);
  DeviceArray<uint32_t> index(n);
  // The values are read from the uploaded points themselves, seen as a flat float array. With
  // stride 4 and offset 3, point i has its value at float 4 * i + 3, for example float 11 for
  // point 2. The pointer holds only while positions lives, so the kernel has to run inside this
  // function.
  if (valuesFromPoints) criterion.values = reinterpret_cast<const float*>(positions.get());
  kernelGridCalculateHash(hash.get(), index.get(), positions.get(), groups.get(), kLower, kUpper,
                          kCellSize, kCells, criterion, static_cast<uint32_t>(n), nullptr);
  return {hash.read(), index.read()};
}

struct PointCase {
  const char* what;
  float4 point;
  uint32_t id;
  uint32_t hash;
};

// A point on an inner face belongs to the higher cell, while one on the box's upper face stays in
// the last cell: x = 4.0 divides to 4 but counts as cx = 3. For the inner point (1.5, 1.5, 0.75)
// the cell is (1, 1, 1), so the hash is (1 * 2 + 1) * 4 + 1 = 13. The case of another group
// repeats the point on the inner faces, so its id alone makes it unhashed.
TEST_F(GridHash, PointsLandInTheirCells) {
  const PointCase cases[] = {
      {"lower corner", {0.0f, 0.0f, 0.0f, 0.0f}, 0, 0},
      {"upper corner: the last cell of every axis", {4.0f, 2.0f, 1.0f, 0.0f}, 0, 15},
      {"on the upper x face", {4.0f, 0.5f, 0.25f, 0.0f}, 0, 3},
      {"on the upper y face", {0.5f, 2.0f, 0.25f, 0.0f}, 0, 4},
      {"on the upper z face", {0.5f, 0.5f, 1.0f, 0.0f}, 0, 8},
      {"inner point", {1.5f, 1.5f, 0.75f, 0.0f}, 0, 13},
      {"on inner cell faces", {1.0f, 1.0f, 0.5f, 0.0f}, 0, 13},
      {"beyond the upper x face", {4.0001f, 1.0f, 0.5f, 0.0f}, 0, kUnhashed},
      {"below the lower x face", {-0.0001f, 1.0f, 0.5f, 0.0f}, 0, kUnhashed},
      {"beyond the upper z face", {1.0f, 1.0f, 1.01f, 0.0f}, 0, kUnhashed},
      {"NaN coordinate", {kNaN, 1.0f, 0.5f, 0.0f}, 0, kUnhashed},
      {"another group", {1.0f, 1.0f, 0.5f, 0.0f}, 1, kUnhashed},
  };
  std::vector<float4> points;
  std::vector<uint32_t> ids;
  for (const PointCase& c : cases) {
    points.push_back(c.point);
    ids.push_back(c.id);
  }
  const Hashes out = hashPoints(points, ids, HashCriterion{}, false);  // no value test
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(out.hash[i], cases[i].hash) << cases[i].what;
    // The index is the point's own number for unhashed points too; the sort later carries it along
    // as the way back to the point.
    EXPECT_EQ(out.index[i], i) << cases[i].what;
  }
}

// All four points share one position in cell 13 and group 0, so a result of 17 can come only from
// the value test. NaN fails each of the three comparisons but passes where no value is tested.
TEST_F(GridHash, FilterKindsTestTheValue) {
  // The fourth component of each point is its value (stride 4, offset 3).
  const float values[] = {0.7f, 0.6f, 0.5f, kNaN};
  struct KindCase {
    uint32_t kind;
    bool passes[4];  // for the values above, threshold 0.6
  };
  const KindCase kinds[] = {
      {1, {true, false, false, false}},  // greater than
      {2, {false, false, true, false}},  // less than
      {3, {false, true, false, false}},  // equal to
      {0, {true, true, true, true}},     // no value test
      {7, {true, true, true, true}},     // no value test
  };
  for (const KindCase& k : kinds) {
    SCOPED_TRACE(k.kind);
    std::vector<float4> points;
    for (float v : values) points.push_back(float4{1.5f, 1.5f, 0.75f, v});
    // The value pointer starts as null and hashPoints fills it in on its own copy. The threshold
    // is the same float literal as the second value, so the equality kind matches exactly.
    HashCriterion criterion{nullptr, k.kind, 4u, 3u, 0.6f, 0u};
    // Kinds without a value test read no value: they get no value array.
    const Hashes out =
        hashPoints(points, std::vector<uint32_t>(4, 0u), criterion, k.kind >= 1 && k.kind <= 3);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(out.hash[i], k.passes[i] ? 13u : kUnhashed) << values[i];
    }
  }
}

// The tables are filled with 7 rather than 0, so that even a kernel that merely cleared them would
// be noticed. The null pointers are acceptable here only because the count is 0.
TEST_F(GridHash, NoPointsLaunchNothing) {
  DeviceArray<uint32_t> start(std::vector<uint32_t>(18, 7u));
  DeviceArray<uint32_t> end(std::vector<uint32_t>(18, 7u));
  kernelGridCalculateHash(nullptr, nullptr, nullptr, nullptr, kLower, kUpper, kCellSize, kCells,
                          HashCriterion{}, 0, nullptr);
  kernelGridFindCellStart(start.get(), end.get(), nullptr, 0, nullptr);
  EXPECT_EQ(start.read(), std::vector<uint32_t>(18, 7u));
  EXPECT_EQ(end.read(), std::vector<uint32_t>(18, 7u));
}

// Points in a box a little larger than the grid's (some outside), one in
// eight of another group.
void randomPoints(std::size_t n, std::vector<float4>& points, std::vector<uint32_t>& ids) {
  // Seeding with n gives each size its own point set, the same on every run.
  std::mt19937 gen(static_cast<unsigned>(n));
  std::uniform_real_distribution<float> x(-0.2f, 4.2f);
  std::uniform_real_distribution<float> y(-0.1f, 2.1f);
  std::uniform_real_distribution<float> z(-0.05f, 1.05f);
  std::uniform_int_distribution<uint32_t> group(0, 7);
  points.resize(n);
  ids.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Braces evaluate their elements from left to right, which fixes the order of the three draws;
    // as function arguments they could be drawn in another order.
    points[i] = float4{x(gen), y(gen), z(gen), 0.0f};
    ids[i] = group(gen) == 0 ? 1u : 0u;
  }
}

TEST_F(GridHash, NeighbourSearchRecordsEveryRunOfTheSortedHashes) {
  for (const std::size_t n : {std::size_t{1}, std::size_t{255}, std::size_t{256}, std::size_t{257},
                              std::size_t{1000}, std::size_t{1000000}}) {
    SCOPED_TRACE(n);
    std::vector<float4> points;
    std::vector<uint32_t> ids;
    randomPoints(n, points, ids);
    const auto count = static_cast<uint32_t>(n);
    DeviceArray<float4> positions(points);
    DeviceArray<uint32_t> groups(ids);
    // The sort works on pairs of arrays and may leave its result in either one, so later steps ask
    // the double buffers for Current() instead of naming an array.
    DeviceArray<uint32_t> hash(n), hashAlternate(n), index(n), indexAlternate(n);
    constexpr std::size_t kTable = 16 + 2;
    // Zeroed by the caller because the search writes only cells that have a run.
    DeviceArray<uint32_t> start(std::vector<uint32_t>(kTable, 0u));
    DeviceArray<uint32_t> end(std::vector<uint32_t>(kTable, 0u));
    devlib::DoubleBuffer<uint32_t> hashes(hash.get(), hashAlternate.get());
    devlib::DoubleBuffer<uint32_t> indices(index.get(), indexAlternate.get());
    CubStorage storage;
    kernelGridCalculateHash(hashes.Current(), indices.Current(), positions.get(), groups.get(),
                            kLower, kUpper, kCellSize, kCells, HashCriterion{}, count, nullptr);
    // Read before the sort, which may overwrite both arrays of the pair.
    const std::vector<uint32_t> unsorted =
        hashes.Current() == hash.get() ? hash.read() : hashAlternate.read();
    kernelRadixSortCubPairUint(hashes, indices, storage, static_cast<int>(n), nullptr);
    // Needs the sorted hashes, since it records where runs of equal values begin and end.
    kernelGridFindCellStart(start.get(), end.get(), hashes.Current(), count, nullptr);

    std::vector<uint32_t> sorted(n), order(n);
    ASSERT_EQ(cudaMemcpy(sorted.data(), hashes.Current(), n * 4, cudaMemcpyDeviceToHost),
              cudaSuccess);
    ASSERT_EQ(cudaMemcpy(order.data(), indices.Current(), n * 4, cudaMemcpyDeviceToHost),
              cudaSuccess);
    // Hash and index must have moved together: order[j] names the original point whose hash now
    // stands at position j.
    for (std::size_t j = 0; j < n; ++j) ASSERT_EQ(unsorted[order[j]], sorted[j]) << j;
    ASSERT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));

    const std::vector<uint32_t> s = start.read();
    const std::vector<uint32_t> e = end.read();
    for (uint32_t cell = 0; cell < kTable; ++cell) {
      // The expected run is half-open. For sorted hashes 3, 3, 17, cell 3 gives [0, 2) and cell 17
      // gives [2, 3). Cell 16 is looked up as well, though no point hashes to it.
      const auto first = std::lower_bound(sorted.begin(), sorted.end(), cell) - sorted.begin();
      const auto last = std::upper_bound(sorted.begin(), sorted.end(), cell) - sorted.begin();
      if (first == last) {  // empty cell: the zeros the caller wrote
        EXPECT_EQ(s[cell], 0u) << cell;
        EXPECT_EQ(e[cell], 0u) << cell;
      } else {
        EXPECT_EQ(s[cell], first) << cell;
        EXPECT_EQ(e[cell], last) << cell;
      }
    }
    if (n > 1) {  // the unhashed points form the last run, recorded at index 17
      ASSERT_EQ(sorted.back(), kUnhashed);
      EXPECT_EQ(e[kUnhashed], count);
      EXPECT_LT(s[kUnhashed], count);
      // Hashed points all sort before 17, so their number is where the unhashed run starts.
      EXPECT_EQ(s[kUnhashed], std::count_if(unsorted.begin(), unsorted.end(),
                                            [](uint32_t h) { return h != kUnhashed; }));
    } else {  // one point: its run is [0, 1)
      EXPECT_EQ(s[sorted[0]], 0u);
      EXPECT_EQ(e[sorted[0]], 1u);
    }
  }
}

}  // namespace

#endif
