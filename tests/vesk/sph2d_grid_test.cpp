// The 2-D module's neighbour grid: cell keys (wrapping, 32-bit products),
// split positions, the three reorder launchers with their cell tables, the
// nine-cell walk against a brute-force search on 10^5 particles, the
// launch pattern's reports, and the same bits at 1 and 8 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "sph2d_grid_bodies.h"
#include "vesk_test_support.h"

namespace {

using namespace vesk_test;

// Feeds small hand-made inputs and large random scenes to the 2-D grid launchers, then compares
// the arrays read back with written-out tables or with the same result recomputed on the host. The
// small tests go through hashed and reorder_plain; the large ones pass a random_scene to build,
// which chains split, hash, sort and reorder. The sort has to sit between hash and reorder,
// because cell ranges are runs of equal keys. Throughout, start is the first sorted place of a
// cell and end is one past its last, so an empty cell reads 0 and 0.
class Vesk2dGrid : public GpuLaunchFixture {};

// One edge length serves all three axes, and each grid length follows as edge times cell count.
// Fields not named here stay zero through the value initialisation.
SPH2DParams grid2d(float x0, float y0, float z0, float size, uint32_t nx, uint32_t ny,
                   uint32_t nz) {
  SPH2DParams p{};
  p.grid_origin_x = x0;
  p.grid_origin_y = y0;
  p.grid_origin_z = z0;
  p.cell_size_x = p.cell_size_y = p.cell_size_z = size;
  p.grid_cells_x = nx;
  p.grid_cells_y = ny;
  p.grid_cells_z = nz;
  p.grid_length_x = size * nx;
  p.grid_length_y = size * ny;
  p.grid_length_z = size * nz;
  return p;
}

// Returns one key per particle in input order, with nothing sorted yet. The index array is copied
// out only when the caller passes a pointer, and whatever that vector held is replaced.
std::vector<uint32_t> hashed(const std::vector<float4>& positions, const SPH2DParams& p,
                             std::vector<uint32_t>* index = nullptr) {
  const auto n = positions.size();
  DeviceArray<float4> pos(positions);
  DeviceArray<uint32_t> keys(n), idx(n);
  kernelsph2DCalculateHash(keys.get(), idx.get(), pos.get(), static_cast<int>(n), p);
  if (index != nullptr) *index = idx.read();
  return keys.read();
}

TEST_F(Vesk2dGrid, CellKeysWrapThroughUnsignedRemaindersWithFullProducts) {
  // A position, the cell counts and the expected key. The grid of every case starts at 0 with
  // cells of edge 1, so the cell coordinate is the position rounded down.
  struct Case {
    float x, y, z;
    uint32_t nx, ny, nz;
    uint32_t key;
  };
  // Cell coordinate -1 read as unsigned is 4294967295. Its remainder by 7 is 3, not the 6 a signed
  // wrap would give, and by 3 it is 0, so the two cases below the origin expect keys 3 and 0.
  const uint32_t below = static_cast<uint32_t>(-1);
  // A key is (z * ny + y) * nx + x after each coordinate is wrapped. Position 5.5 in four cells
  // gives 5 % 4 = 1. The two large grids expect 24999999 and 50331647, odd numbers above 2^24 that
  // a float could not hold exactly.
  const Case cases[] = {
      {0.5f, 0.5f, 0.5f, 1, 1, 1, 0},
      {2.5f, 1.5f, 0.5f, 4, 3, 1, 1 * 4 + 2},
      {2.5f, 1.5f, 1.5f, 4, 3, 2, (1 * 3 + 1) * 4 + 2},
      // Beyond the last cell and below the origin: wrapped, never outside.
      {5.5f, 0.5f, 0.5f, 4, 3, 1, 1},
      {-0.5f, 0.5f, 0.5f, 7, 3, 1, below % 7},
      {0.5f, -0.5f, 0.5f, 7, 3, 1, (below % 3) * 7},
      // 25 million cells: beyond 2^24, exact with 32-bit products.
      {4999.5f, 4999.5f, 0.5f, 5000, 5000, 1, 4999u * 5000u + 4999u},
      {4095.5f, 4095.5f, 2.5f, 4096, 4096, 4, (2u * 4096u + 4095u) * 4096u + 4095u},
  };
  for (const Case& c : cases) {
    const SPH2DParams p = grid2d(0, 0, 0, 1.0f, c.nx, c.ny, c.nz);
    std::vector<uint32_t> index;
    // Each case is a launch with a single particle, so its only index entry must be 0. The body is
    // then called directly with the same input, which tells an error in the launcher from one in
    // the key formula.
    EXPECT_EQ(hashed({make_float4(c.x, c.y, c.z, 0.1f)}, p, &index)[0], c.key)
        << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(index[0], 0u);
    EXPECT_EQ(vesk::point2d_key(c.x, c.y, c.z, p), c.key);
  }
}

// Particle 1 at (4, 5, 6) has status 1 and comes out as (10, 20, 30), one default per axis. The
// last particle has negative coordinates but status 0 and keeps them, so status decides and not
// the value.
TEST_F(Vesk2dGrid, SplitPositionsGiveTheDefaultsForStatus1And2) {
  const std::vector<float4> positions = {make_float4(1, 2, 3, 0.1f), make_float4(4, 5, 6, 0.1f),
                                         make_float4(7, 8, 9, 0.1f), make_float4(-1, -2, 0, 0.1f)};
  DeviceArray<float4> pos(positions);
  DeviceArray<uint32_t> status(std::vector<uint32_t>{0, 1, 2, 0});
  DeviceArray<float> x(4), y(4), z(4);
  kernelsph2DSplitPos(status.get(), pos.get(), x.get(), y.get(), z.get(), 10.0f, 20.0f, 30.0f, 4);
  EXPECT_EQ(x.read(), (std::vector<float>{1, 10, 10, -1}));
  EXPECT_EQ(y.read(), (std::vector<float>{2, 20, 20, -2}));
  EXPECT_EQ(z.read(), (std::vector<float>{3, 30, 30, 0}));
}

// The generic reorder over 2 float4, 4 float and 2 uint32 arrays.
struct Reordered {
  // Both tables have one entry per cell, whereas the two arrays below have one entry per sorted
  // place.
  std::vector<uint32_t> start, end;
  // The first float4 output and the first uint32 output stand for their types; the other outputs
  // are written but not read back.
  std::vector<float4> a;
  std::vector<uint32_t> g;
};

// The keys must already be sorted, and index[i] names the source particle that goes to place i.
// The cells argument sets the length of both tables, so every key has to be smaller than it.
Reordered reorder_plain(const std::vector<uint32_t>& keys, const std::vector<uint32_t>& index,
                        uint32_t cells, const std::vector<float4>& a) {
  const auto n = static_cast<uint32_t>(keys.size());
  // Both tables start with a non-zero filler, so an entry for an empty cell that the launcher
  // failed to clear would show up in the comparison.
  DeviceArray<uint32_t> start(std::vector<uint32_t>(cells, 0xABCDu));
  DeviceArray<uint32_t> end(std::vector<uint32_t>(cells, 0xABCDu));
  DeviceArray<uint32_t> k(keys), idx(index);
  DeviceArray<float4> in4(a), out4a(n), out4b(n);
  std::vector<float> plain(n);
  for (uint32_t i = 0; i < n; ++i) plain[i] = float(i);
  DeviceArray<float> f(plain), o1(n), o2(n), o3(n), o4(n);
  std::vector<uint32_t> ids(n);
  // Ids are offset by 100, so a gathered id cannot be mistaken for the index that selected it:
  // source 5 must arrive as 105.
  for (uint32_t i = 0; i < n; ++i) ids[i] = 100 + i;
  DeviceArray<uint32_t> u(ids), ou1(n), ou2(n);
  // One input array may serve several source arguments because sources are only gathered from, but
  // each output needs its own array.
  kernelsph2DReorderDataAndFindCellStart(start.get(), end.get(), out4a.get(), out4b.get(), o1.get(),
                                         o2.get(), o3.get(), o4.get(), ou1.get(), ou2.get(),
                                         k.get(), idx.get(), in4.get(), in4.get(), f.get(), f.get(),
                                         f.get(), f.get(), u.get(), u.get(), n, cells);
  return Reordered{start.read(), end.read(), out4a.read(), ou1.read()};
}

// The x positions run from 0 to 0.699 inside a cell of edge 1, and the z origin of -0.5 puts the
// plane z = 0 in the middle of the cell. The single run of 700 keys crosses two block boundaries,
// at 256 and 512, and must still give one range.
TEST_F(Vesk2dGrid, OneCellHoldsEveryParticle) {
  const uint32_t n = 700;
  std::vector<float4> positions;
  for (uint32_t i = 0; i < n; ++i) positions.push_back(make_float4(0.001f * i, 0.5f, 0, 0.1f));
  const SPH2DParams p = grid2d(0, 0, -0.5f, 1.0f, 1, 1, 1);
  std::vector<uint32_t> index;
  const std::vector<uint32_t> keys = hashed(positions, p, &index);
  EXPECT_TRUE(std::all_of(keys.begin(), keys.end(), [](uint32_t k) { return k == 0; }));
  const Reordered r = reorder_plain(keys, index, 1, positions);
  EXPECT_EQ(r.start[0], 0u);
  EXPECT_EQ(r.end[0], n);
}

TEST_F(Vesk2dGrid, EqualKeysAcrossABlockBoundaryGiveOneStart) {
  // Sorted keys: 300 of cell 2 (across the first block boundary at 256),
  // 212 of cell 5, then one of cell 0 is absent; the rest of the table empty.
  std::vector<uint32_t> keys(300, 2u);
  // The second run fills places 300 to 511, so the input ends exactly on a block boundary and the
  // last end entry must be 512.
  keys.insert(keys.end(), 212, 5u);
  // A reversed index makes the gather visible: place 0 takes source 511 and place 511 takes source
  // 0. An output merely copied in order would fail.
  std::vector<uint32_t> index(keys.size());
  for (uint32_t i = 0; i < index.size(); ++i)
    index[i] = static_cast<uint32_t>(index.size()) - 1 - i;
  std::vector<float4> a(keys.size());
  for (uint32_t i = 0; i < a.size(); ++i) a[i] = make_float4(float(i), 0, 0, 0);
  const Reordered r = reorder_plain(keys, index, 8, a);
  // Cell 2 starts at place 0, the same value an empty cell holds. Only its end entry, 300 against
  // 0, shows that it is occupied.
  const std::vector<uint32_t> start = {0, 0, 0, 0, 0, 300, 0, 0};
  const std::vector<uint32_t> end = {0, 0, 300, 0, 0, 512, 0, 0};
  EXPECT_EQ(r.start, start);
  EXPECT_EQ(r.end, end);
  for (uint32_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(r.a[i].x, float(index[i])) << i;
    EXPECT_EQ(r.g[i], 100u + index[i]) << i;
  }
}

// Covers the variant with three float4, five float and two uint32 arrays. Each source has its own
// base value, 1000 apart, while indices stay below 300, so a value read back reveals both the
// array and the particle it came from.
TEST_F(Vesk2dGrid, TheAleReorderGathersTheKthSourceOfEachTypeIntoTheKthOutput) {
  const uint32_t n = 300;
  std::vector<uint32_t> keys(n), index(n);
  for (uint32_t i = 0; i < n; ++i) {
    keys[i] = i / 100;  // three cells
    // 7 and 300 share no factor, so this is a permutation: every source is used exactly once.
    // Place 43, for example, takes source 301 % 300 = 1.
    index[i] = (7 * i) % n;
  }
  auto f4 = [&](float base) {
    std::vector<float4> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = make_float4(base + i, 0, 0, 0);
    return v;
  };
  auto f1 = [&](float base) {
    std::vector<float> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = base + i;
    return v;
  };
  auto u1 = [&](uint32_t base) {
    std::vector<uint32_t> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = base + i;
    return v;
  };
  DeviceArray<float4> a(f4(1000)), b(f4(2000)), c(f4(3000)), oa(n), ob(n), oc(n);
  DeviceArray<float> d(f1(4000)), e(f1(5000)), f(f1(6000)), g(f1(7000)), h(f1(8000)), od(n), oe(n),
      of(n), og(n), oh(n);
  DeviceArray<uint32_t> i(u1(9000)), j(u1(10000)), oi(n), oj(n), k(keys), idx(index), start(4),
      end(4);
  kernelsph2DALEReorderDataAndFindCellStart(
      start.get(), end.get(), oa.get(), ob.get(), oc.get(), od.get(), oe.get(), of.get(), og.get(),
      oh.get(), oi.get(), oj.get(), k.get(), idx.get(), a.get(), b.get(), c.get(), d.get(), e.get(),
      f.get(), g.get(), h.get(), i.get(), j.get(), n, 4);
  // The table has four cells but keys reach only 2, so the last entry must be zero in both tables.
  EXPECT_EQ(start.read(), (std::vector<uint32_t>{0, 100, 200, 0}));
  EXPECT_EQ(end.read(), (std::vector<uint32_t>{100, 200, 300, 0}));
  // Reading the first and last array of a type is enough to catch arguments that are shifted or
  // swapped at its ends.
  const auto ra = oa.read(), rc = oc.read();
  const auto rd = od.read(), rh = oh.read();
  const auto rj = oj.read();
  for (uint32_t s = 0; s < n; ++s) {
    EXPECT_EQ(ra[s].x, 1000.0f + index[s]);
    EXPECT_EQ(rc[s].x, 3000.0f + index[s]);
    EXPECT_EQ(rd[s], 4000.0f + index[s]);
    EXPECT_EQ(rh[s], 8000.0f + index[s]);
    EXPECT_EQ(rj[s], 10000u + index[s]);
  }
}

// With n = 0 there is no key to mark a cell, yet the filler that reorder_plain puts into the
// tables has to be gone. An empty input must also not count as a failed launch.
TEST_F(Vesk2dGrid, NoParticlesLaunchNothingAndClearTheTables) {
  const Reordered r = reorder_plain({}, {}, 16, {});
  EXPECT_EQ(r.start, std::vector<uint32_t>(16, 0u));
  EXPECT_EQ(r.end, std::vector<uint32_t>(16, 0u));
  EXPECT_TRUE(hashed({}, grid2d(0, 0, 0, 1, 2, 2, 1)).empty());
  EXPECT_FALSE(getPendingTermination());
}

TEST_F(Vesk2dGrid, ALaunchErrorIsReportedUnderTheKernelNameAndTheModuleFile) {
  DeviceArray<float4> pos(std::vector<float4>(4, make_float4(0, 0, 0, 0.1f)));
  DeviceArray<uint32_t> status(std::vector<uint32_t>(4, 0u));
  DeviceArray<float> x(4), y(4), z(4);
  // The error is armed just before the call and hits the next launch, so no other launch may come
  // between this line and the launcher under test.
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string report = stderr_of(
      [&] { kernelsph2DSplitPos(status.get(), pos.get(), x.get(), y.get(), z.get(), 0, 0, 0, 4); });
  // The search text stops after "line ", which keeps the test independent of where the launch
  // stands in the module file.
  EXPECT_NE(report.find(" CUDA error [device 0]: kernel_sph2D_split_pos in file "
                        "<src/kernel_sph_2D.cu>, line "),
            std::string::npos)
      << report;
  // The failure must also outlast the call as a pending termination request, besides the printed
  // report.
  EXPECT_TRUE(getPendingTermination());
}

// A random plane cloud in two z layers, the grid the solver builds for it
// (box widened by 1.5 cells in x and y, 0.5 in z; cell size the largest
// support), and everything the 2-D grid launchers write.
struct Scene {
  // The w component of a position is the particle's h, which sets how far it reaches for
  // neighbours.
  std::vector<float4> pos, vel, stress;
  std::vector<float> volume, rho, pressure, energy, sound;
  std::vector<uint32_t> state, part;
  SPH2DParams p;
  // Length of the start and end tables, twice the number of grid cells. Keys stay below the cell
  // count, so the upper half must come back empty.
  uint32_t cells;
};

// The values drawn for one particle are arguments of a single call, whose evaluation order C++
// leaves open, so compilers may give different clouds. Tests should therefore derive what they
// expect from the scene they received.
Scene random_scene(uint32_t n, uint32_t seed) {
  Scene s;
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(0.0f, 3.0f), h(0.01f, 0.02f), w(-1.0f, 1.0f);
  for (uint32_t i = 0; i < n; ++i) {
    // About one particle in ten lies in the layer z = 5. That is far beyond the largest support of
    // 0.04, so the layers can share no neighbours.
    const float z = gen() % 10 == 0 ? 5.0f : 0.0f;
    s.pos.push_back(make_float4(u(gen), u(gen), z, h(gen)));
    s.vel.push_back(make_float4(w(gen), w(gen), 0.0f, 1.0f + w(gen) * 0.5f));
    s.stress.push_back(make_float4(w(gen), w(gen), w(gen), w(gen)));
    s.volume.push_back(w(gen));
    s.rho.push_back(w(gen));
    s.pressure.push_back(w(gen));
    s.energy.push_back(w(gen));
    s.sound.push_back(w(gen));
    s.state.push_back(gen() % 3);
    s.part.push_back(1 + gen() % 4);
  }
  const float cell = 0.04f;  // twice the largest h
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (const float4& q : s.pos) {
    const float v[3] = {q.x, q.y, q.z};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], v[k]);
      hi[k] = std::max(hi[k], v[k]);
    }
  }
  const float pad[3] = {1.5f * cell, 1.5f * cell, 0.5f * cell};
  uint32_t counts[3];
  float sizes[3];
  for (int k = 0; k < 3; ++k) {
    lo[k] -= pad[k];
    const float length = hi[k] + pad[k] - lo[k];
    // Rounding the count down makes the cells slightly larger than the support rather than
    // smaller, which lets the walk stop at adjacent cells. In x, a length near 3.12 gives about 78
    // cells. The lower bound of 1 covers a flat cloud whose padded length rounds to just under one
    // cell.
    counts[k] = std::max(1u, static_cast<uint32_t>(length / cell));
    sizes[k] = length / float(counts[k]);
  }
  // The edge of 1.0 holds only until the next three lines, which set a size per axis because the
  // rounded counts differ in how much they stretch the cells.
  s.p = grid2d(lo[0], lo[1], lo[2], 1.0f, counts[0], counts[1], counts[2]);
  s.p.cell_size_x = sizes[0];
  s.p.cell_size_y = sizes[1];
  s.p.cell_size_z = sizes[2];
  s.cells = 2 * counts[0] * counts[1] * counts[2];
  return s;
}

// From pos to part the arrays are in sorted order like keys and index, but x, y and z keep the
// input order because the split runs before the sort. The order of members matters: build fills
// them by position.
struct Grid {
  std::vector<uint32_t> keys, index, start, end;
  std::vector<float4> pos, vel, ref, diag, shear, hist;
  std::vector<float> volume, rho, pressure, energy, sound;
  std::vector<uint32_t> state, part;
  std::vector<float> x, y, z;
};

// Split, hash, sort (the executable's sort service) and the solid ALE
// reorder, read back.
Grid build(const Scene& s) {
  // The single stress array of the scene feeds the two stress inputs and the history.
  const auto n = static_cast<uint32_t>(s.pos.size());
  DeviceArray<float4> pos(s.pos), vel(s.vel), diag(s.stress), shear(s.stress), hist(s.stress);
  DeviceArray<float> volume(s.volume), rho(s.rho), pressure(s.pressure), energy(s.energy),
      sound(s.sound), x(n), y(n), z(n);
  DeviceArray<uint32_t> state(s.state), part(s.part), keys(n), index(n), start(s.cells),
      end(s.cells);
  DeviceArray<float4> o_pos(n), o_vel(n), o_ref(n), o_diag(n), o_shear(n), o_hist(n);
  DeviceArray<float> o_volume(n), o_rho(n), o_pressure(n), o_energy(n), o_sound(n);
  DeviceArray<uint32_t> o_state(n), o_part(n);
  kernelsph2DSplitPos(state.get(), pos.get(), x.get(), y.get(), z.get(), 1.5f, 1.5f, 0.0f,
                      static_cast<int>(n));
  kernelsph2DCalculateHash(keys.get(), index.get(), pos.get(), static_cast<int>(n), s.p);
  CachedAllocator allocator;
  // Keys and index are reordered together in place. From here index[i] is the input number of the
  // particle at place i, which the reorder below relies on.
  kernelRadixSortKeyUint(keys.get(), index.get(), n, allocator, nullptr);
  // The velocity is passed twice as a source, once for the velocity output and once for the
  // reference velocity output.
  kernelsph2DALESolReorderDataAndFindCellStart(
      start.get(), end.get(), o_pos.get(), o_vel.get(), o_ref.get(), o_volume.get(), o_rho.get(),
      o_diag.get(), o_shear.get(), o_hist.get(), o_pressure.get(), o_energy.get(), o_sound.get(),
      o_state.get(), o_part.get(), keys.get(), index.get(), pos.get(), vel.get(), vel.get(),
      volume.get(), rho.get(), diag.get(), shear.get(), hist.get(), pressure.get(), energy.get(),
      sound.get(), state.get(), part.get(), n, s.cells);
  allocator.freeAll();
  return Grid{keys.read(),     index.read(),  start.read(),      end.read(),      o_pos.read(),
              o_vel.read(),    o_ref.read(),  o_diag.read(),     o_shear.read(),  o_hist.read(),
              o_volume.read(), o_rho.read(),  o_pressure.read(), o_energy.read(), o_sound.read(),
              o_state.read(),  o_part.read(), x.read(),          y.read(),        z.read()};
}

// A byte comparison is stricter than == on floats: 0.0 and -0.0 differ, while equal NaN patterns
// match. The sizes are compared first so that memcmp never reads past the shorter vector.
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Host version of the gather: place i receives in[index[i]], and the result is as long as the
// index.
template <class T>
std::vector<T> gathered(const std::vector<T>& in, const std::vector<uint32_t>& index) {
  std::vector<T> out(index.size());
  for (size_t i = 0; i < index.size(); ++i) out[i] = in[index[i]];
  return out;
}

TEST_F(Vesk2dGrid, TheGridOf100000ParticlesEqualsABruteForceSearch) {
  const uint32_t n = 100000;
  const Scene s = random_scene(n, 11);
  const Grid g = build(s);
  // Keys: the bodies in a plain loop, then sorted stably by key.
  std::vector<uint32_t> keys(n), order(n);
  for (uint32_t i = 0; i < n; ++i) {
    keys[i] = vesk::point2d_key(s.pos[i].x, s.pos[i].y, s.pos[i].z, s.p);
    order[i] = i;
  }
  // A stable sort keeps equal keys in input order, so there is exactly one correct index array and
  // it can be compared element by element.
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  EXPECT_EQ(g.index, order);
  EXPECT_EQ(g.keys, gathered(keys, order));
  // Split positions as the body gives them.
  for (uint32_t i = 0; i < n; ++i) {
    // Only state 0 keeps its position; states 1 and 2 both receive the defaults given in build.
    const bool active = s.state[i] == 0;
    ASSERT_EQ(g.x[i], active ? s.pos[i].x : 1.5f) << i;
    ASSERT_EQ(g.y[i], active ? s.pos[i].y : 1.5f) << i;
    ASSERT_EQ(g.z[i], active ? s.pos[i].z : 0.0f) << i;
  }
  // Every gathered array bit for bit, the velocities twice.
  EXPECT_TRUE(same_bits(g.pos, gathered(s.pos, order)));
  EXPECT_TRUE(same_bits(g.vel, gathered(s.vel, order)));
  EXPECT_TRUE(same_bits(g.ref, gathered(s.vel, order)));
  for (const auto* v : {&g.diag, &g.shear, &g.hist})
    EXPECT_TRUE(same_bits(*v, gathered(s.stress, order)));
  EXPECT_TRUE(same_bits(g.volume, gathered(s.volume, order)));
  EXPECT_TRUE(same_bits(g.rho, gathered(s.rho, order)));
  EXPECT_TRUE(same_bits(g.pressure, gathered(s.pressure, order)));
  EXPECT_TRUE(same_bits(g.energy, gathered(s.energy, order)));
  EXPECT_TRUE(same_bits(g.sound, gathered(s.sound, order)));
  EXPECT_EQ(g.state, gathered(s.state, order));
  EXPECT_EQ(g.part, gathered(s.part, order));
  // Cell ranges: each key's places, and nothing for the empty cells.
  std::vector<uint32_t> start(s.cells, 0), end(s.cells, 0);
  // A place opens a cell when its key differs from the one before and closes it when it differs
  // from the one after. The tests for the first and last place come first, so no neighbour outside
  // the array is read.
  for (uint32_t i = 0; i < n; ++i) {
    if (i == 0 || g.keys[i] != g.keys[i - 1]) start[g.keys[i]] = i;
    if (i == n - 1 || g.keys[i] != g.keys[i + 1]) end[g.keys[i]] = i + 1;
  }
  EXPECT_EQ(g.start, start);
  EXPECT_EQ(g.end, end);
  // The nine-cell walk against all pairs closer than h_i + h_j in one layer,
  // found by a sweep along x.
  std::vector<std::vector<uint32_t>> walked(n), brute(n);
  for (uint32_t i = 0; i < n; ++i) {
    // The walk works on sorted places, for i as well as b.j. Both are turned back into input
    // numbers through g.index so that the lists can be compared with the sweep over the unsorted
    // scene.
    vesk::for_each_neighbour_2d(
        i, g.pos.data(), g.start.data(), g.end.data(), s.p,
        [&](const vesk::Neighbour2D& b) { walked[g.index[i]].push_back(g.index[b.j]); });
  }
  std::vector<uint32_t> by_x(n);
  for (uint32_t i = 0; i < n; ++i) by_x[i] = i;
  std::sort(by_x.begin(), by_x.end(),
            [&](uint32_t a, uint32_t b) { return s.pos[a].x < s.pos[b].x; });
  for (uint32_t a = 0; a < n; ++a) {
    const float4 qi = s.pos[by_x[a]];
    for (uint32_t b = a + 1; b < n; ++b) {
      const float4 qj = s.pos[by_x[b]];
      // With x ascending, once the gap exceeds the largest possible reach of 0.04 no later
      // particle can qualify. The extra 0.001 keeps rounding from cutting off a valid pair.
      if (qj.x - qi.x > 0.041f) break;
      if (qi.z != qj.z) continue;
      const float dx = qi.x - qj.x, dy = qi.y - qj.y;
      const float r = std::sqrt(dx * dx + dy * dy);
      // The reach is twice the mean h: 0.01 and 0.02 give 0.03. Coincident particles are left out
      // by the lower bound.
      if (r > 1e-15f && r < 2.0f * (0.5f * (qi.w + qj.w))) {
        // Since b always exceeds a, each pair is met once and has to be entered in both lists.
        brute[by_x[a]].push_back(by_x[b]);
        brute[by_x[b]].push_back(by_x[a]);
      }
    }
  }
  uint64_t pairs = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // The walk delivers neighbours cell by cell and the sweep by x, so both lists are sorted
    // before they are compared.
    std::sort(walked[i].begin(), walked[i].end());
    std::sort(brute[i].begin(), brute[i].end());
    ASSERT_EQ(walked[i], brute[i]) << i;
    pairs += brute[i].size();
  }
  // Two sets of empty lists would agree as well, so the scene must average more than ten
  // neighbours per particle.
  EXPECT_GT(pairs, 10u * n);
}

TEST_F(Vesk2dGrid, LaunchesGiveTheSameBitsAtOneAndEightThreads) {
  const Scene s = random_scene(60000, 4);
  // The thread count is a global OpenMP setting, so it is put back to the processor count before
  // the checks, and a failing one cannot leak it into later tests.
  omp_set_num_threads(1);
  const Grid one = build(s);
  omp_set_num_threads(8);
  const Grid eight = build(s);
  omp_set_num_threads(omp_get_num_procs());
  EXPECT_EQ(one.keys, eight.keys);
  EXPECT_EQ(one.index, eight.index);
  EXPECT_EQ(one.start, eight.start);
  EXPECT_EQ(one.end, eight.end);
  EXPECT_TRUE(same_bits(one.pos, eight.pos));
  EXPECT_TRUE(same_bits(one.hist, eight.hist));
  EXPECT_TRUE(same_bits(one.sound, eight.sound));
  EXPECT_TRUE(same_bits(one.x, eight.x));
}

}  // namespace
