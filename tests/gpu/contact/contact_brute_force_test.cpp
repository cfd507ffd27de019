// The contact search kernels against brute force on the host device: the
// surfaces of two gently distorted blocks (the CPU search benchmark's two
// blocks, the upper one pressed slightly into the lower one), every
// exterior quadrilateral split into two triangles with four points each,
// about 10^4 points, a budget below the triangle size. The polygons are
// classified into two size groups and each group is hashed into its grid:
// hash keys and cell ranges equal a direct binning, each point's candidates
// equal as a set a host loop applying the candidate tests to every polygon
// of the groups, and every fine-search slot on these flat faces has the gap
// and (xi, eta) of the exact projection, in slot order. Also with a grid
// coarsened by a small cell limit, and the same lists at 1 and 4 threads.
#if !defined(KESTROM_DEVICE_CUDA)

#include <omp.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gpu/contact_kernel_bodies.h"
#include "gpu/contact/contact_scene.h"

namespace {

using namespace contact_scene;
using ContactBruteForce = GpuLayerTest;

// Two boxes' surfaces, as the CPU search benchmark builds them.
struct Blocks {
  Scene scene;
  std::vector<double> points;  // double positions, three per point
  std::map<std::array<int, 3>, int32_t> ids;

  template <class Distort>
  void box(const Vec& lo, const Vec& hi, int k, int32_t part, Distort d) {
    ids.clear();
    auto at = [&](int i, int j, int l) {
      auto [it, fresh] = ids.try_emplace({i, j, l}, 0);
      if (fresh) {
        const Vec p = {lo[0] + (hi[0] - lo[0]) * i / k, lo[1] + (hi[1] - lo[1]) * j / k,
                       lo[2] + (hi[2] - lo[2]) * l / k};
        it->second = scene.node(d(p));
      }
      return it->second;
    };
    // Quadrilateral a, b, c, e counter-clockwise seen from outside; its two
    // triangles share an element pair.
    auto quad = [&](int32_t a, int32_t b, int32_t c, int32_t e) {
      const int32_t first = triangle(a, b, c, part);
      const int32_t second = triangle(a, c, e, part);
      scene.element[second] = scene.element[first];
    };
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < k; ++j) {
        quad(at(i, j, 0), at(i, j + 1, 0), at(i + 1, j + 1, 0), at(i + 1, j, 0));
        quad(at(i, j, k), at(i + 1, j, k), at(i + 1, j + 1, k), at(i, j + 1, k));
        quad(at(i, 0, j), at(i + 1, 0, j), at(i + 1, 0, j + 1), at(i, 0, j + 1));
        quad(at(i, k, j), at(i, k, j + 1), at(i + 1, k, j + 1), at(i + 1, k, j));
        quad(at(0, i, j), at(0, i, j + 1), at(0, i + 1, j + 1), at(0, i + 1, j));
        quad(at(k, i, j), at(k, i + 1, j), at(k, i + 1, j + 1), at(k, i, j + 1));
      }
  }
  // Triangle a, b, c with four points at fixed area coordinates.
  int32_t triangle(int32_t a, int32_t b, int32_t c, int32_t part) {
    const int32_t t = scene.triangle_of_nodes(a, b, c, part);
    const double w[4][3] = {
        {1. / 3, 1. / 3, 1. / 3}, {0.6, 0.2, 0.2}, {0.2, 0.6, 0.2}, {0.2, 0.2, 0.6}};
    for (const auto& l : w) {
      Vec x;
      for (int d = 0; d < 3; ++d)
        x[d] = l[0] * scene.coord[3 * a + d] + l[1] * scene.coord[3 * b + d] +
               l[2] * scene.coord[3 * c + d];
      scene.point(x, t);
      points.insert(points.end(), x.begin(), x.end());
      parloc.push_back(float2{static_cast<float>(l[0]), static_cast<float>(l[1])});
    }
    return t;
  }
  std::vector<float2> parloc;  // (xi, eta) of every point on its face
};

// The upper block's part is upperPart (0: no part index).
Blocks two_blocks(int k, int32_t upperPart = 0) {
  Blocks b;
  b.box({0, 0, 0}, {1, 1, 1}, k, 1, [](const Vec& p) {
    return Vec{p[0] + 0.02 * std::sin(7 * p[1] + 3 * p[2]),
               p[1] + 0.02 * std::cos(5 * p[0] + 2 * p[2]), p[2] + 0.01 * std::sin(9 * p[0])};
  });
  // The upper block has no part index: its points also search its own faces.
  b.box({0.1, 0.1, 0.99}, {0.9, 0.9, 1.79}, k + 1, upperPart, [](const Vec& p) {
    return Vec{p[0] + 0.015 * std::cos(6 * p[1]), p[1] + 0.015 * std::sin(8 * p[0]),
               p[2] + 0.01 * std::cos(7 * p[0] + 6 * p[1])};
  });
  return b;
}

struct Search {
  std::vector<std::vector<uint32_t>> candidates;
  std::vector<uint32_t> contactCounts;
  std::vector<int32_t> ids;
  std::vector<float4> data;
  std::vector<float4> points;
  uint32_t largest = 0;
};

// Cell of a coordinate by direct binning.
uint32_t bin(float p, float lower, float size, uint32_t cells) {
  const float c = std::floor((p - lower) / size);
  if (!(c > 0.0f)) return 0;
  return std::min(static_cast<uint32_t>(c), cells - 1);
}

// One whole search (points, boxes, two size groups, grids, candidates, fine
// search) with the checks against direct binning and the host loop.
Search search_blocks(const Blocks& b, float budget, uint64_t cellLimit, bool check,
                     bool partBoxes = true) {
  const Scene& s = b.scene;
  const float h = 0.5f * budget;
  const int32_t P = s.numPolygons(), W = s.numPoints();
  DeviceScene d(s, cellLimit);
  d.partBoxes = partBoxes;
  // Point positions on their faces.
  {
    std::vector<int32_t> order(W), start(W);
    for (int32_t i = 0; i < W; ++i) order[i] = i, start[i] = s.nodeStart[s.owner[i]];
    DeviceArray<int32_t> dOrder(order), dStart(start);
    DeviceArray<float2> dParloc(b.parloc);
    DeviceArray<double> dDouble(3 * static_cast<std::size_t>(W));
    kernelContactPoint(dOrder.get(), dParloc.get(), dStart.get(), d.faceNodes.get(),
                       d.coordDouble.get(), d.points.get(), dDouble.get(), W, 1, nullptr);
    cudaMemcpy(d.prevPoints.get(), d.points.get(), W * sizeof(float4), cudaMemcpyDeviceToDevice);
    if (check) {
      const auto positions = dDouble.read();
      for (int32_t i = 0; i < 3 * W; ++i) EXPECT_NEAR(positions[i], b.points[i], 1e-7);
    }
  }
  d.boxes(h, 0.1f);
  d.start_candidates(50);

  // Two size groups by width: up to the median width, and the rest.
  std::vector<float> widths = d.width.read();
  std::vector<float> sorted = widths;
  std::sort(sorted.begin(), sorted.end());
  const float groupWidths[2] = {sorted[P / 2], sorted.back()};
  DeviceArray<uint32_t> key(P), order(P), start(4), end(4);
  kernelSetBoxSizeOrder(d.width.get(), order.get(), key.get(), groupWidths, 2, P);
  kernelRadixSortKeyUint(key.get(), order.get(), P, d.pool, nullptr);
  DeviceArray<float4> sortedSpheres(P);
  DeviceArray<int32_t> sortedActive(P);
  kernelContactReorderDataAndFindCellStart(start.get(), end.get(), key.get(), order.get(),
                                           sortedSpheres.get(), sortedActive.get(), d.spheres.get(),
                                           d.active.get(), P, 2);
  const auto groupOrder = order.read();
  const auto groupStart = start.read(), groupEnd = end.read();
  if (check) {
    EXPECT_EQ(groupStart[0], 0u);
    EXPECT_EQ(groupEnd[1], static_cast<uint32_t>(P));
    EXPECT_GT(groupEnd[0], 0u);
    EXPECT_LT(groupEnd[0], static_cast<uint32_t>(P));
    const auto ss = sortedSpheres.read();
    const auto spheres = d.spheres.read();
    for (int32_t i = 0; i < P; ++i) EXPECT_EQ(ss[i].w, spheres[groupOrder[i]].w);
  }

  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (int32_t k = 0; k < s.numNodes(); ++k)
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], static_cast<float>(s.coord[3 * k + c]));
      hi[c] = std::max(hi[c], static_cast<float>(s.coord[3 * k + c]));
    }
  const auto spheres = d.spheres.read();
  std::vector<uint32_t> searched;  // polygons hashed into a grid
  for (int g = 0; g < 2; ++g) {
    const std::vector<uint32_t> members(groupOrder.begin() + groupStart[g],
                                        groupOrder.begin() + groupEnd[g]);
    const ContactParams grid = grid_block(lo, hi, h, groupWidths[g], cellLimit);
    const DeviceScene::GroupRun run = d.search_group(members, grid, h);
    if (!check) continue;
    const uint64_t cells = uint64_t{grid.cells.x} * grid.cells.y * grid.cells.z;
    EXPECT_LE(cells, cellLimit);
    const uint32_t out = contact::outOfGridKey(grid.cells);
    // Keys against direct binning of the sphere centres.
    std::vector<uint32_t> direct;
    for (uint32_t j : members) {
      const float4 c = spheres[j];
      const bool inside = c.x >= grid.lower.x && c.x <= grid.upper.x && c.y >= grid.lower.y &&
                          c.y <= grid.upper.y && c.z >= grid.lower.z && c.z <= grid.upper.z;
      uint32_t k = out;
      if (inside && (s.active[j] & 3) == 1) {
        k = (bin(c.z, grid.lower.z, grid.cellSize.z, grid.cells.z) * grid.cells.y +
             bin(c.y, grid.lower.y, grid.cellSize.y, grid.cells.y)) *
                grid.cells.x +
            bin(c.x, grid.lower.x, grid.cellSize.x, grid.cells.x);
        searched.push_back(j);
      }
      direct.push_back(k);
    }
    EXPECT_EQ(run.keys, direct) << "group " << g;
    // Cell ranges against a scan of the sorted keys; the sorted ids are the
    // members in key order (stable).
    std::vector<uint32_t> sortedDirect = direct;
    std::stable_sort(sortedDirect.begin(), sortedDirect.end());
    EXPECT_EQ(run.sortedKeys, sortedDirect);
    std::vector<uint32_t> s0(cells + 2, 0), e0(cells + 2, 0);
    for (std::size_t i = 0; i < sortedDirect.size(); ++i) {
      const uint32_t k = sortedDirect[i];
      if (i == 0 || k != sortedDirect[i - 1]) s0[k] = static_cast<uint32_t>(i);
      e0[k] = static_cast<uint32_t>(i + 1);
    }
    EXPECT_EQ(run.start, s0) << "group " << g;
    // The occupied cell box: the extremes of the cell coordinates of the
    // keys inside the grid.
    uint32_t box[6] = {0xffffffffu, 0xffffffffu, 0xffffffffu, 0, 0, 0};
    for (uint32_t k : direct) {
      if (k >= cells) continue;
      const uint32_t c[3] = {k % grid.cells.x, (k / grid.cells.x) % grid.cells.y,
                             k / (grid.cells.x * grid.cells.y)};
      for (int a = 0; a < 3; ++a)
        box[a] = std::min(box[a], c[a]), box[3 + a] = std::max(box[3 + a], c[a]);
    }
    EXPECT_EQ(run.occupied, std::vector<uint32_t>(box, box + 6)) << "group " << g;
    // The part range (parts as words in their order) and the cell boxes of
    // the polygons whose part is not the smallest, not the largest.
    uint32_t parts[14] = {0xffffffffu, 0};
    for (int side = 0; side < 2; ++side)
      for (int a = 0; a < 3; ++a) parts[2 + 6 * side + a] = 0xffffffffu;
    const auto word = [&](uint32_t j) { return static_cast<uint32_t>(s.part[j]) ^ 0x80000000u; };
    for (std::size_t m = 0; m < members.size(); ++m)
      if (direct[m] < cells)
        parts[0] = std::min(parts[0], word(members[m])),
        parts[1] = std::max(parts[1], word(members[m]));
    for (std::size_t m = 0; m < members.size(); ++m) {
      const uint32_t k = direct[m];
      if (k >= cells) continue;
      const uint32_t c[3] = {k % grid.cells.x, (k / grid.cells.x) % grid.cells.y,
                             k / (grid.cells.x * grid.cells.y)};
      for (int side = 0; side < 2; ++side) {
        if (word(members[m]) == parts[side]) continue;
        uint32_t* other = parts + 2 + 6 * side;
        for (int a = 0; a < 3; ++a)
          other[a] = std::min(other[a], c[a]), other[3 + a] = std::max(other[3 + a], c[a]);
      }
    }
    EXPECT_EQ(run.parts, std::vector<uint32_t>(parts, parts + 14)) << "group " << g;
    EXPECT_EQ(run.end, e0) << "group " << g;
    std::vector<std::pair<uint32_t, uint32_t>> byKey;
    for (std::size_t m = 0; m < members.size(); ++m) byKey.push_back({direct[m], members[m]});
    std::stable_sort(byKey.begin(), byKey.end(),
                     [](const auto& a, const auto& c) { return a.first < c.first; });
    for (std::size_t m = 0; m < members.size(); ++m) EXPECT_EQ(run.sortedIds[m], byKey[m].second);
  }

  Search result;
  result.candidates = d.candidate_lists();
  for (const auto& list : result.candidates)
    result.largest = std::max(result.largest, static_cast<uint32_t>(list.size()));
  if (check) {
    EXPECT_LT(result.largest, 50u) << "a list reached its capacity";
    EXPECT_GT(result.largest, 0u);
    // Host loop: the candidate tests against every searched polygon.
    const auto normalArea = d.normalArea.read();
    const auto coord = d.coord.read();
    const auto points = d.points.read();
    int64_t total = 0;
    for (int32_t i = 0; i < W; ++i) {
      const int32_t o = s.owner[i];
      const float3 p = contact::xyz(points[i]);
      std::set<uint32_t> expected;
      for (uint32_t j : searched) {
        if (static_cast<int32_t>(j) == o) continue;
        if (s.part[o] != 0 && s.part[j] == s.part[o]) continue;
        const float4 c = spheres[j];
        const float dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
        if (!(std::sqrt(dx * dx + dy * dy + dz * dz) < 1.01f * c.w + h)) continue;
        const float4 no = normalArea[o], nj = normalArea[j];
        if (no.x * nj.x + no.y * nj.y + no.z * nj.z > -0.05f) continue;
        if (s.element[j].x == s.element[o].x && s.element[j].y == s.element[o].y) continue;
        const contact::Triangle t =
            contact::triangle_of(j, s.polygons.data(), coord.data(), normalArea.data());
        if (!contact::within_region(t, p, s.curvature[j], s.pene[o], (2 * h) * (2 * h))) continue;
        expected.insert(j);
      }
      const std::set<uint32_t> got(result.candidates[i].begin(), result.candidates[i].end());
      EXPECT_EQ(got.size(), result.candidates[i].size()) << "point " << i << ": a repeated entry";
      EXPECT_EQ(got, expected) << "point " << i;
      total += static_cast<int64_t>(expected.size());
    }
    EXPECT_GT(total, W / 10);  // the blocks touch: many points have candidates
  }

  // Fine search with the budget as search distance.
  d.set_search_time(1.0f);
  d.fine(static_cast<int32_t>(result.largest), budget);
  result.contactCounts = d.contactCounts.read();
  result.ids = d.listIds.read();
  result.data = d.listData.read();
  result.points = d.points.read();
  return result;
}

constexpr int kCells = 10;  // lower block; about 10^4 points in all

float budget_of(int k) {
  return static_cast<float>(1.0 / (3.0 * k));  // a third of the lower block's cell size
}

uint64_t full_limit(const Blocks& b) {
  return 10ull * static_cast<uint64_t>(b.scene.numPolygons());
}

TEST_F(ContactBruteForce, GridCandidatesAndFlatFaceSlotsEqualBruteForce) {
  const Blocks b = two_blocks(kCells);
  ASSERT_GT(b.scene.numPoints(), 9000);
  const float budget = budget_of(kCells);
  const Search r = search_blocks(b, budget, full_limit(b), true);
  const Scene& s = b.scene;
  const int32_t W = s.numPoints();
  double largest = 0.0;
  for (double x : s.coord) largest = std::max(largest, std::fabs(x));
  const double unit = largest * FLT_EPSILON;
  int64_t slots = 0, penetrating = 0;
  double worstGap = 0.0, worstXi = 0.0;
  for (int32_t i = 0; i < W; ++i) {
    const uint32_t count = r.contactCounts[i];
    ASSERT_LE(count, 4u);
    const Vec p = {r.points[i].x, r.points[i].y, r.points[i].z};
    for (uint32_t slot = 0; slot < count; ++slot) {
      const int32_t id = r.ids[slot * W + i];
      ASSERT_GT(id, 0) << "point " << i << " slot " << slot;
      const uint32_t j = static_cast<uint32_t>(id - 1);
      EXPECT_NE(std::find(r.candidates[i].begin(), r.candidates[i].end(), j), r.candidates[i].end())
          << "point " << i << ": a slot outside the candidates";
      // Exact projection onto the plane of the triangle (double precision
      // from the double node coordinates).
      const int4 t = s.polygons[j];
      Vec q[3];
      for (int c = 0; c < 3; ++c) {
        const int32_t node = c == 0 ? t.x : c == 1 ? t.y : t.z;
        for (int d = 0; d < 3; ++d) q[c][d] = s.coord[3 * node + d];
      }
      Vec e0, e1, r2;
      for (int d = 0; d < 3; ++d)
        e0[d] = q[0][d] - q[2][d], e1[d] = q[1][d] - q[2][d], r2[d] = p[d] - q[2][d];
      auto dotv = [](const Vec& a, const Vec& c) {
        return a[0] * c[0] + a[1] * c[1] + a[2] * c[2];
      };
      const double a00 = dotv(e0, e0), a01 = dotv(e0, e1), a11 = dotv(e1, e1);
      const double b0 = dotv(e0, r2), b1 = dotv(e1, r2);
      const double det = a00 * a11 - a01 * a01;
      const double l0 = (b0 * a11 - b1 * a01) / det, l1 = (a00 * b1 - a01 * b0) / det;
      Vec n = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2],
               e0[0] * e1[1] - e0[1] * e1[0]};
      const double len = std::sqrt(dotv(n, n));
      const Vec e01 = {q[0][0] - q[1][0], q[0][1] - q[1][1], q[0][2] - q[1][2]};
      Vec proj;
      for (int d = 0; d < 3; ++d) proj[d] = q[2][d] + l0 * e0[d] + l1 * e1[d] - p[d];
      const double gap = dotv(n, proj) / len;
      const float4 rec = r.data[slot * W + i];
      worstGap = std::max(worstGap, std::fabs(rec.z - gap));
      worstXi = std::max({worstXi, std::fabs(rec.x - l0), std::fabs(rec.y - l1)});
      // Single-precision geometry: the gap within two roundings of the
      // largest coordinate, (xi, eta) within two such roundings over the
      // triangle's smallest altitude.
      EXPECT_NEAR(rec.z, gap, 2 * unit) << "point " << i << " slot " << slot;
      const double altitude = 2 * (0.5 * len) / std::sqrt(std::max({a00, a11, dotv(e01, e01)}));
      EXPECT_NEAR(rec.x, l0, 2 * unit / altitude) << "point " << i << " slot " << slot;
      EXPECT_NEAR(rec.y, l1, 2 * unit / altitude) << "point " << i << " slot " << slot;
      // Slot order: penetrating contacts by increasing gap, then at most one
      // in front, last.
      if (slot > 0) {
        const float before = r.data[(slot - 1) * W + i].z;
        EXPECT_GT(before, 0.0f) << "point " << i << ": a slot after the one in front";
        if (rec.z > 0.0f) EXPECT_LE(before, rec.z) << "point " << i;
      }
      ++slots;
      if (rec.z > 0.0f) ++penetrating;
    }
    for (uint32_t slot = count; slot < 4; ++slot) EXPECT_EQ(r.ids[slot * W + i], 0);
  }
  EXPECT_GT(slots, W / 20);
  EXPECT_GT(penetrating, 0);
  char text[64];
  std::snprintf(text, sizeof text, "%.3e %.3e", worstGap, worstXi);
  RecordProperty("worst_gap_and_xi_error", text);
}

// Two parts on both blocks: the points of the smallest and of the largest
// part skip the group where no polygon of the other part lies near them.
TEST_F(ContactBruteForce, TwoPartsGiveTheCandidatesOfBruteForce) {
  const Blocks b = two_blocks(kCells, 2);
  const float budget = budget_of(kCells);
  search_blocks(b, budget, full_limit(b), true);
}

// The part boxes only spare work: the lists are bitwise those without them,
// for a part index on one block and on both.
TEST_F(ContactBruteForce, PartBoxesLeaveTheListsAsTheyAre) {
  for (int32_t upper : {0, 2}) {
    const Blocks b = two_blocks(kCells, upper);
    const float budget = budget_of(kCells);
    const Search with = search_blocks(b, budget, full_limit(b), false);
    const Search without = search_blocks(b, budget, full_limit(b), false, false);
    EXPECT_EQ(with.candidates, without.candidates) << "upper part " << upper;
    EXPECT_EQ(with.ids, without.ids) << "upper part " << upper;
    ASSERT_EQ(with.data.size(), without.data.size());
    EXPECT_EQ(std::memcmp(with.data.data(), without.data.data(), with.data.size() * sizeof(float4)),
              0)
        << "upper part " << upper;
  }
}

TEST_F(ContactBruteForce, CoarsenedGridFindsTheSameCandidates) {
  const Blocks b = two_blocks(kCells);
  const float budget = budget_of(kCells);
  const Search fine = search_blocks(b, budget, full_limit(b), false);
  const Search coarse = search_blocks(b, budget, 60, true);
  ASSERT_EQ(fine.candidates.size(), coarse.candidates.size());
  for (std::size_t i = 0; i < fine.candidates.size(); ++i) {
    const std::set<uint32_t> a(fine.candidates[i].begin(), fine.candidates[i].end());
    const std::set<uint32_t> c(coarse.candidates[i].begin(), coarse.candidates[i].end());
    EXPECT_EQ(a, c) << "point " << i;
  }
}

TEST_F(ContactBruteForce, ListsAreBitwiseEqualAtOneAndFourThreads) {
  const Blocks b = two_blocks(kCells);
  const float budget = budget_of(kCells);
  const Search one = withThreads(1, [&] { return search_blocks(b, budget, full_limit(b), false); });
  const Search four =
      withThreads(4, [&] { return search_blocks(b, budget, full_limit(b), false); });
  EXPECT_EQ(one.candidates, four.candidates);
  EXPECT_EQ(one.contactCounts, four.contactCounts);
  EXPECT_EQ(one.ids, four.ids);
  ASSERT_EQ(one.data.size(), four.data.size());
  EXPECT_EQ(std::memcmp(one.data.data(), four.data.data(), one.data.size() * sizeof(float4)), 0);
}

}  // namespace

#endif
