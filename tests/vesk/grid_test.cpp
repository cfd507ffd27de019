// The neighbour grid of the SPH device library against brute force: cell
// keys, the sort, cell ranges and the 27-cell neighbour loop on 10^5-point
// clouds, the edge cases of the key and reorder kernels, and the two
// precisions.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "vesk_test_support.h"

#if !defined(KESTROM_DEVICE_CUDA)
#include "vesk/kernels/neighbour_probe.cu"
#endif

namespace {

using namespace vesk_test;

class VeskGrid : public GpuLaunchFixture {};

// A cloud and the grid the solver would build for it: the box widened by two
// cells of edge `cell` (at least the largest h_i + h_j) on every side.
struct Scene {
  Cloud cloud;
  SPHParams params;
};

// Builds the solver's grid from the cloud's bounding box. The positions are read before the cloud
// is moved into the result, so the move has to stay last.
Scene scene_for(Cloud cloud, double cell) {
  // The extremes start inverted so that the first point replaces them. The cloud needs at least
  // one point, or these values would go into the origin and the counts.
  double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
  for (const float4& p : cloud.positions) {
    const double v[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], v[k]);
      hi[k] = std::max(hi[k], v[k]);
    }
  }
  double origin[3], size[3];
  uint32_t counts[3];
  uint64_t total = 1;
  for (int k = 0; k < 3; ++k) {
    // Origins and edges on the coordinates' 2^-12 lattice keep float and
    // double keys alike.
    origin[k] = std::floor((lo[k] - 2 * cell) * 4096.0) / 4096.0;
    // The edge is rounded up, so a cell is never smaller than the one asked for: 0.06 * 4096 =
    // 245.76 becomes 246, an edge of about 0.06006.
    size[k] = std::ceil(cell * 4096.0) / 4096.0;
    // Counted from the rounded origin, so the upper margin survives the rounding. With points from
    // 0 to 1 and cell 0.06 the origin is -492/4096, and 1.2401 / 0.06006 = 20.6 gives 21 cells.
    counts[k] = static_cast<uint32_t>(std::ceil((hi[k] + 2 * cell - origin[k]) / size[k]));
    total *= counts[k];
  }
  return Scene{std::move(cloud), grid<float>(origin, size, counts, static_cast<uint32_t>(total))};
}

// The generator is seeded by the caller, so a failing particle number can be found again in the
// next run.
Cloud uniform_cloud(uint32_t n, double side, double h, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0.0, side);
  std::vector<float4> p(n);
  for (auto& q : p) q = make_float4(quantise(u(gen)), quantise(u(gen)), quantise(u(gen)), float(h));
  return finish_cloud(std::move(p), seed);
}

// A dense ball: the particles near its centre have more than 600 neighbours.
Cloud cluster_cloud(uint32_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> g(0.0, 0.5);
  std::vector<float4> p(n);
  // Every particle has h = 0.1, which is why the test pairs this cloud with cells of edge 0.2, the
  // sum of two h.
  for (auto& q : p) q = make_float4(quantise(g(gen)), quantise(g(gen)), quantise(g(gen)), 0.1f);
  return finish_cloud(std::move(p), seed);
}

// A slab thinner than a cell, half of its points on cell faces in x.
Cloud slab_cloud(uint32_t n, double cell, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0.0, 40 * cell);
  std::uniform_real_distribution<double> t(0.0, 0.5 * cell);
  std::vector<float4> p(n);
  for (uint32_t i = 0; i < n; ++i) {
    double x = u(gen);
    // Even points move down to a multiple of the cell edge before they are quantised: with cell
    // 0.02, x = 0.05 becomes 0.04.
    if (i % 2 == 0) x = std::floor(x / cell) * cell;
    // Two such h add up to 0.99 of a cell, just under the edge, so the 27-cell loop still reaches
    // every neighbour.
    p[i] = make_float4(quantise(x), quantise(u(gen)), quantise(t(gen)), float(0.5 * cell * 0.99));
  }
  return finish_cloud(std::move(p), seed);
}

// Keys of the sorted list are the host's own cell keys of the points, the
// sort is complete and stable, and each cell's range holds exactly its
// points.
template <class Real>
void expect_cells_match(const Cloud& c, const SPHParamsBlock<Real>& p, const GridResult<Real>& r) {
  const auto n = static_cast<uint32_t>(c.positions.size());
  std::vector<uint32_t> own(n);
  for (uint32_t i = 0; i < n; ++i) {
    const float4 q = c.positions[i];
    // Computes in Real, so the float run is compared with float rounding and the double run with
    // double. The floor matters below the origin, where truncation would put -0.25 into cell 0
    // instead of -1.
    const auto cell = [](double x, Real o, Real s) {
      return static_cast<int64_t>(std::floor((Real(x) - o) / s));
    };
    const int64_t cx = cell(q.x, p.grid_origin_x, p.cell_size_x);
    const int64_t cy = cell(q.y, p.grid_origin_y, p.cell_size_y);
    const int64_t cz = cell(q.z, p.grid_origin_z, p.cell_size_z);
    // The cast to unsigned comes before the modulo, which differs from a mathematical modulo
    // unless the count is a power of two: -1 on 6 cells is 4294967295 % 6 = 3, not 5.
    const auto wrap = [](int64_t v, uint32_t m) { return static_cast<uint64_t>(uint32_t(v) % m); };
    // Particles with a nonzero status take the key max_cells, one past the last cell, and so sort
    // behind all others. For the rest x runs fastest: cell (1, 1, 1) on a 4 x 4 x 4 grid is (1 * 4
    // + 1) * 4 + 1 = 21.
    own[i] = c.status[i] != 0 ? p.max_cells
                              : static_cast<uint32_t>((wrap(cz, p.cell_count_z) * p.cell_count_y +
                                                       wrap(cy, p.cell_count_y)) *
                                                          p.cell_count_x +
                                                      wrap(cx, p.cell_count_x));
  }
  // n indices that are all below n and never repeat form a permutation, so no particle is lost or
  // doubled by the sort.
  std::vector<bool> seen(n, false);
  std::map<uint32_t, uint32_t> per_cell;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t j = r.index[i];
    ASSERT_LT(j, n);
    ASSERT_FALSE(seen[j]) << "index " << j << " twice";
    seen[j] = true;
    // This also bounds the key before it is used below as an index into start and end.
    ASSERT_EQ(r.keys[i], own[j]) << "sorted place " << i;
    if (i > 0) {
      ASSERT_LE(r.keys[i - 1], r.keys[i]);
      // The index list starts out as the particle numbers in ascending order, so a stable sort
      // must leave them ascending within each run of equal keys.
      if (r.keys[i - 1] == r.keys[i]) ASSERT_LT(r.index[i - 1], j) << "sort not stable";
    }
    ++per_cell[r.keys[i]];
    // Ranges are half open. Each place lies inside its cell's range here, and the width check
    // below then shows that the range holds nothing else.
    ASSERT_LE(r.start[r.keys[i]], i);
    ASSERT_LT(i, r.end[r.keys[i]]);
  }
  // Runs up to and including max_cells, because the waiting particles have a range of their own in
  // that extra slot. Cells without points must read 0, 0.
  for (uint32_t k = 0; k <= p.max_cells; ++k) {
    const auto it = per_cell.find(k);
    const uint32_t held = it == per_cell.end() ? 0u : it->second;
    if (held == 0) {
      ASSERT_EQ(r.start[k], 0u) << k;
      ASSERT_EQ(r.end[k], 0u) << k;
    } else {
      ASSERT_EQ(r.end[k] - r.start[k], held) << k;
    }
  }
}

// Compares sampled particles with the quadratic search, and the direct and batched sums of all
// particles with each other.
template <class Real>
void expect_neighbours_match(const Cloud& c, const GridResult<Real>& r, uint32_t samples,
                             uint32_t at_least) {
  const auto n = static_cast<uint32_t>(c.positions.size());
  uint32_t most = 0;
  for (uint32_t s = 0; s < samples; ++s) {
    // The stride spreads the samples over the whole cloud. It shares no factor with 100000, so
    // 1500 samples there are 1500 different particles: 0, 7919, 15838 and so on, with sample 13
    // wrapping to 2947.
    const uint32_t i = static_cast<uint32_t>(uint64_t{s} * 7919u % n);
    if (c.status[i] != 0) continue;
    const auto [count, hash] = brute_force<Real>(c, i);
    ASSERT_EQ(r.counts[i], count) << "particle " << i;
    // Equal counts could still hide a wrong neighbour standing in for a right one, so the hashes
    // have to agree as well.
    ASSERT_EQ(r.hashes[i], hash) << "particle " << i;
    most = std::max(most, count);
  }
  // Keeps the test from passing on nothing: a cloud too sparse, or samples that are all waiting,
  // would leave this maximum too low.
  EXPECT_GE(most, at_least);
  for (uint32_t i = 0; i < n; ++i) {
    // Exact equality without a tolerance, so the batched loop may not change even the rounding of
    // the sum.
    ASSERT_EQ(r.direct[i], r.batched[i]) << "batched sum differs at " << i;
  }
}

TEST_F(VeskGrid, CloudsMatchBruteForceInBothPrecisions) {
  struct Case {
    const char* name;
    Cloud cloud;
    double cell;
    uint32_t at_least;  // most neighbours of a sampled particle, at least
  };
  const double h = 0.03;
  Case cases[] = {
      {"uniform", uniform_cloud(100000, 1.0, h, 11), 2 * h, 40},
      {"cluster", cluster_cloud(100000, 12), 0.2, 601},
      {"slab", slab_cloud(100000, 0.02, 13), 0.02, 20},
  };
  // The reference is not const because each cloud is moved into its scene, so a case can be used
  // only once.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s = scene_for(std::move(c.cloud), c.cell);
    if (std::string(c.name) == "slab") {
      // One cell thick: the slab's points on the grid's upper z face wrap
      // into the one layer.
      s.params.cell_count_z = 1;
      // The slab is 0.5 * 0.02 = 0.01 thick, exactly this one layer. max_cells keeps the value
      // from scene_for, so the keys of the former upper layers simply stay empty.
      s.params.grid_origin_z = 0.0f;
      s.params.cell_size_z = 0.01f;
      // Must come before rebuild. The z coordinate is 0.01 / 0.01 = 1, which is outside the single
      // layer, and 1 % 1 = 0 brings it back.
      s.cloud.positions[1].z = 0.01f;
    }
    const GridResult<float> f = rebuild(s.cloud, s.params);
    expect_cells_match(s.cloud, s.params, f);
    expect_neighbours_match(s.cloud, f, 1500, c.at_least);
    // The double grid is widened from the float one, not computed afresh, so both runs divide by
    // the same origin and edge and the keys can be compared for equality.
    const SPHParams_d pd = widen(s.params);
    const GridResult<double> d = rebuild(s.cloud, pd);
    expect_cells_match(s.cloud, pd, d);
    EXPECT_EQ(f.keys, d.keys);
    EXPECT_EQ(f.index, d.index);
    EXPECT_EQ(f.start, d.start);
    EXPECT_EQ(f.end, d.end);
    // Equality with the float run carries its brute-force result over to double, so the search is
    // not repeated. The sums can differ between precisions and are compared only within the double
    // run below.
    EXPECT_EQ(f.counts, d.counts);
    EXPECT_EQ(f.hashes, d.hashes);
    for (uint32_t i = 0; i < d.direct.size(); ++i) ASSERT_EQ(d.direct[i], d.batched[i]) << i;
  }
}

// Points up to one cell outside a grid of at least three cells per axis:
// their keys wrap, and the wrapping neighbour loop finds every neighbour.
TEST_F(VeskGrid, PointsOutsideTheGridWrapAndTheWrappingLoopFindsThem) {
  const double h = 0.05;
  Cloud c = uniform_cloud(4000, 1.0, h, 21);
  // The grid covers 0.125 to 0.875 while the points fill 0 to 1, which leaves a layer one cell
  // wide outside on each side. Coordinate -1 wraps to 3 and 6 wraps to 0.
  const double origin[3] = {0.125, 0.125, 0.125}, size[3] = {0.125, 0.125, 0.125};
  const uint32_t counts[3] = {6, 6, 6};
  const SPHParams p = grid<float>(origin, size, counts, 216);
  const GridResult<float> r = rebuild(c, p, 3, true);
  expect_cells_match(c, p, r);
  // The cloud is small enough to check every particle, so those in the outside layers are certain
  // to be among them.
  for (uint32_t i = 0; i < c.positions.size(); ++i) {
    if (c.status[i] != 0) continue;
    const auto [count, hash] = brute_force<float>(c, i);
    ASSERT_EQ(r.counts[i], count) << i;
    ASSERT_EQ(r.hashes[i], hash) << i;
  }
}

// ---- Edge cases of the key and reorder kernels -------------------------------

struct Table {
  // Filled with 77, a value no case expects, so an entry the kernel fails to write shows up. The
  // extra element is the slot of the waiting particles.
  DeviceArray<uint32_t> start, end;
  explicit Table(uint32_t cells)
      : start(std::vector<uint32_t>(cells + 1, 77u)), end(std::vector<uint32_t>(cells + 1, 77u)) {}
};

// The keys must already be sorted, as each cell's range is one run of equal keys.
std::pair<std::vector<uint32_t>, std::vector<uint32_t>> bounds_of(const std::vector<uint32_t>& keys,
                                                                  uint32_t cells) {
  DeviceArray<uint32_t> k(keys);
  Table t(cells);
  kernelSPHFindCellStart(t.start.get(), t.end.get(), k.get(), static_cast<uint32_t>(keys.size()),
                         cells, nullptr);
  return {t.start.read(), t.end.read()};
}

TEST_F(VeskGrid, CellBoundsEdgeCases) {
  struct Case {
    const char* name;
    std::vector<uint32_t> keys;
    uint32_t cells;
    std::vector<std::pair<uint32_t, std::pair<uint32_t, uint32_t>>> expected;  // key: start, end
  };
  std::vector<uint32_t> blocks(600);
  // The runs change at places 256 and 512, so the first place of a block has to be compared with a
  // key that belongs to the block before it.
  for (uint32_t i = 0; i < 600; ++i) blocks[i] = i < 256 ? 3u : (i < 512 ? 4u : 9u);
  const Case cases[] = {
      {"ten in one cell", std::vector<uint32_t>(10, 5u), 20, {{5, {0, 10}}}},
      {"waiting particle in the extra slot",
       {2, 2, 7, 20},
       20,
       {{2, {0, 2}}, {7, {2, 3}}, {20, {3, 4}}}},
      {"one particle", {13}, 20, {{13, {0, 1}}}},
      {"change at a block's first thread",
       blocks,
       20,
       {{3, {0, 256}}, {4, {256, 512}}, {9, {512, 600}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [start, end] = bounds_of(c.keys, c.cells);
    // Only occupied cells are listed in a case. All others must be 0, which shows that the kernel
    // clears the tables itself.
    std::vector<uint32_t> want_start(c.cells + 1, 0u), want_end(c.cells + 1, 0u);
    for (const auto& [key, range] : c.expected) {
      want_start[key] = range.first;
      want_end[key] = range.second;
    }
    EXPECT_EQ(start, want_start);
    EXPECT_EQ(end, want_end);
  }
}

TEST_F(VeskGrid, LastBoundsTheGatherButNotTheCellBounds) {
  const uint32_t n = 10;
  std::vector<uint32_t> keys = {0, 0, 1, 1, 1, 2, 2, 3, 3, 3};
  // Reversed, so that no place holds its own particle and a gather that ignored the index would be
  // noticed.
  std::vector<uint32_t> index = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  std::vector<uint32_t> values(n);
  for (uint32_t i = 0; i < n; ++i) values[i] = 100 + i;
  DeviceArray<uint32_t> k(keys), idx(index), in(values), out(std::vector<uint32_t>(n, 0u));
  // Four cells and the extra slot, prefilled with 99 so that the zeros expected for the empty slot
  // must come from the kernel.
  DeviceArray<uint32_t> start(std::vector<uint32_t>(5, 99u)), end(std::vector<uint32_t>(5, 99u));
  std::vector<int32_t> signed_values(n, -1);
  DeviceArray<int32_t> sv(signed_values), sv_out(n);
  std::vector<float> four(4 * n);
  for (uint32_t i = 0; i < 4 * n; ++i) four[i] = float(i);
  DeviceArray<float> pos(four), vel(four), spos(4 * n), svel(4 * n);
  // The unsigned gather with last = 4, then a full gather with cell bounds.
  kernelSPHReorderFragments(out.get(), idx.get(), in.get(), n, 4, nullptr);
  const std::vector<uint32_t> gathered = out.read();
  // The bound is inclusive: places 0 to 4 receive 109, 108, 107, 106 and 105, and the places
  // behind them keep their initial 0.
  for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(gathered[i], i <= 4 ? 100 + index[i] : 0u) << i;
  kernelSPHReorderDataAndFindCellStartPosVel(start.get(), end.get(), spos.get(), svel.get(),
                                             sv_out.get(), k.get(), idx.get(), pos.get(), vel.get(),
                                             sv.get(), n, 4, nullptr);
  // The runs of 2, 3, 2 and 3 keys give these bounds up to place 10, and the unused fifth slot is
  // cleared.
  EXPECT_EQ(start.read(), (std::vector<uint32_t>{0, 2, 5, 7, 0}));
  EXPECT_EQ(end.read(), (std::vector<uint32_t>{2, 5, 7, 10, 0}));
  // All ten places are filled here: place 0 takes particle 9, whose components are 36 to 39.
  const std::vector<float> sorted = spos.read();
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t c = 0; c < 4; ++c) ASSERT_EQ(sorted[4 * i + c], float(4 * index[i] + c));
}

TEST_F(VeskGrid, KeyEdgeCases) {
  // Four cells of edge 0.5 cover -1 to 1 on each axis, and cell number 64 is the sentinel.
  const double origin[3] = {-1.0, -1.0, -1.0}, size[3] = {0.5, 0.5, 0.5};
  const uint32_t counts[3] = {4, 4, 4};
  const SPHParams p = grid<float>(origin, size, counts, 64);
  struct Case {
    const char* name;
    float4 position;
    uint32_t status;
    int dimension;
    // The boundary key equals the cell key in the outermost layer and is 64 inside. In 2-D the z
    // layer does not count, so the same point with key 5 has boundary key 5 in 3-D and 64 in 2-D.
    uint32_t key, boundary_key;
  };
  const Case cases[] = {
      {"on a cell face x = origin + 2 size", {0.0f, -0.75f, -0.75f, 0.1f}, 0, 3, 2, 2},
      {"interior cell", {-0.25f, -0.25f, -0.25f, 0.1f}, 0, 3, 21, 64},
      {"interior x-y cell, outer z layer, 3-D", {-0.25f, -0.25f, -0.75f, 0.1f}, 0, 3, 5, 5},
      {"interior x-y cell, outer z layer, 2-D", {-0.25f, -0.25f, -0.75f, 0.1f}, 0, 2, 5, 64},
      {"outer x layer", {-0.75f, 0.25f, 0.25f, 0.1f}, 0, 3, 40, 40},
      {"waiting", {0.0f, 0.0f, 0.0f, 0.1f}, 2, 3, 64, 64},
      {"below the grid in x wraps", {-1.25f, -0.25f, -0.25f, 0.1f}, 0, 3, 23, 23},
      {"above the grid in x wraps", {1.25f, -0.25f, -0.25f, 0.1f}, 0, 3, 20, 20},
  };
  // Each case runs as a cloud of a single particle. The index outputs must be 0, its own number,
  // even when the key is the sentinel.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceArray<float4> pos(std::vector<float4>{c.position});
    DeviceArray<uint32_t> status(std::vector<uint32_t>{c.status});
    DeviceArray<uint32_t> keys(1), index(1), bkeys(1), bindex(1);
    kernelSPHCalculateHash(status.get(), keys.get(), index.get(), bkeys.get(), bindex.get(),
                           pos.get(), p, 1, 1, c.dimension, 0, nullptr);
    EXPECT_EQ(keys.read()[0], c.key);
    EXPECT_EQ(bkeys.read()[0], c.boundary_key);
    EXPECT_EQ(index.read()[0], 0u);
    EXPECT_EQ(bindex.read()[0], 0u);
  }
}

// Keys multiply in full 32 bits: on a 4 x 2^13 x 2^13 grid the y-z product
// reaches 2^26, where 24-bit products would lose the high bits.
TEST_F(VeskGrid, KeysOfALongThinGridAreExact) {
  const double origin[3] = {0, 0, 0}, size[3] = {1, 1, 1};
  const uint32_t counts[3] = {4, 8192, 8192};
  const SPHParams p = grid<float>(origin, size, counts, 1u << 28);
  // The first cell is the last of the grid. The second isolates the high bits: 2048 * 8192 * 4 =
  // 2^26.
  const uint32_t cells[][3] = {{3, 8191, 8191}, {0, 0, 2048}, {1, 4095, 4096}, {2, 1, 0}};
  std::vector<float4> positions;
  for (const auto& c : cells)
    positions.push_back(make_float4(c[0] + 0.5f, c[1] + 0.5f, c[2] + 0.5f, 0.1f));
  DeviceArray<float4> pos(positions);
  DeviceArray<uint32_t> status(std::vector<uint32_t>(positions.size(), 0u));
  DeviceArray<uint32_t> keys(positions.size()), index(positions.size());
  // The boundary outputs are null in this call, and the argument after the particle count is 0
  // where the edge cases above pass 1.
  kernelSPHCalculateHash(status.get(), keys.get(), index.get(), nullptr, nullptr, pos.get(), p,
                         static_cast<int>(positions.size()), 0, 3, 0, nullptr);
  const std::vector<uint32_t> got = keys.read();
  for (std::size_t k = 0; k < positions.size(); ++k) {
    // The expected key is formed in 64 bits, so a product cut short in the kernel cannot be cut
    // short here too.
    const uint64_t want = (uint64_t{cells[k][2]} * 8192 + cells[k][1]) * 4 + cells[k][0];
    EXPECT_EQ(got[k], want) << k;
  }
  EXPECT_EQ(got[0], (1u << 28) - 1);
}

// The signed-distance key: near the wall (distance at most h) the cell key,
// elsewhere and outside the distance grid the sentinel.
TEST_F(VeskGrid, NearWallKeysFollowTheInterpolatedDistance) {
  const double origin[3] = {0, 0, 0}, size[3] = {1, 1, 1};
  const uint32_t counts[3] = {4, 4, 4};
  SPHParams p = grid<float>(origin, size, counts, 64);
  p.sdf_cell_size_x = p.sdf_cell_size_y = p.sdf_cell_size_z = 1.0f;
  // Three nodes per axis span two cells, so the distance grid ends at 2 while the neighbour grid
  // reaches 4.
  p.sdf_cell_count_x = p.sdf_cell_count_y = p.sdf_cell_count_z = 3;
  // Distance to the plane x = 0 at the 27 nodes: d = x.
  std::vector<float> distance(27);
  // The x index runs fastest in the node array, so k % 3 is the x coordinate of node k.
  for (int k = 0; k < 27; ++k) distance[k] = float(k % 3);
  // The fourth component is h. Distance 0.25 is within 0.3 and 0.75 is not; 1.5 is within 1.6 in
  // cell 21. The last two have a large enough h but lie outside the distance grid, x = 2 being
  // already outside.
  const std::vector<float4> positions = {{0.25f, 0.5f, 0.5f, 0.3f},
                                         {0.75f, 0.5f, 0.5f, 0.3f},
                                         {1.5f, 1.5f, 1.5f, 1.6f},
                                         {2.5f, 0.5f, 0.5f, 9.0f},
                                         {2.0f, 1.0f, 1.0f, 2.0f}};
  const uint32_t want[] = {1u * 0 + 0, 64, 21, 64, 64};
  DeviceArray<float4> pos(positions);
  DeviceArray<float> d(distance);
  DeviceArray<uint32_t> keys(5), index(5), near(5), near_index(5);
  kernelSPHCalculateHashSignedDistance(keys.get(), index.get(), near.get(), near_index.get(),
                                       pos.get(), 5, p, 1, 0, d.get(), nullptr);
  const std::vector<uint32_t> got = near.read();
  const std::vector<uint32_t> cell = keys.read();
  // Only the choice between cell key and sentinel is tested here; the check below pins one cell
  // key to its absolute value.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(got[k], want[k] == 64 ? 64u : cell[k]) << k;
  EXPECT_EQ(cell[2], 21u);
  EXPECT_EQ(near_index.read(), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
}

}  // namespace

namespace {

// Cell coordinates wrap modulo their axis count as unsigned numbers; a count
// of 0 (a block never filled) gives 0 instead of dividing by zero.
TEST(VeskCellKey, CoordinatesWrapAsUnsignedNumbers) {
  struct Case {
    int32_t c;
    uint32_t count, want;
  };
  // As unsigned numbers -1 is 4294967295, which leaves 3 modulo 4, and the smallest int is
  // 2147483648, which leaves 2 modulo 3. It is written as a difference because 2147483648 does not
  // fit an int literal.
  const Case cases[] = {{2, 4, 2}, {-1, 4, 3}, {5, 4, 1}, {7, 1, 0}, {-2147483647 - 1, 3, 2},
                        {3, 0, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(vesk::wrap_coordinate(c.c, c.count), c.want) << c.c << " % " << c.count;
  }
}

}  // namespace
