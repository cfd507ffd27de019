// A contact scene for the contact search kernel tests: triangles (each its
// own three-node face), contact points with their owners, and the device
// arrays and launches of one search on the host device (set-up, grid of
// size groups, candidate search, fine search).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "gpu/gpu_api.h"
#include "gpu/kernel_contact.h"
#include "gpu/kernel_contact_point.h"
#include "gpu/kernel_contact_setup.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/kernel_test_support.h"

namespace contact_scene {

// Node positions (xi, eta) of face types 1-6 in node order.
inline std::vector<std::array<double, 2>> face_node_positions(int32_t type) {
  const double t = 1.0 / 3.0;
  switch (type) {
    case 1:
      return {{1, 0}, {0, 1}, {0, 0}};
    case 2:
      return {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    case 3:
      return {{1, 0}, {0, 1}, {0, 0}, {0.5, 0.5}, {0, 0.5}, {0.5, 0}};
    case 4:
      return {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, 0}};
    case 5:
      return {{1, 0},     {0, 1}, {0, 0}, {2 * t, t}, {t, 2 * t},
              {0, 2 * t}, {0, t}, {t, 0}, {2 * t, 0}, {t, t}};
    default:
      return {{-1, -1}, {1, -1}, {1, 1},  {-1, 1},  {-t, -1}, {t, -1}, {1, -t}, {1, t},
              {t, 1},   {-t, 1}, {-1, t}, {-1, -t}, {-t, -t}, {t, -t}, {t, t},  {-t, t}};
  }
}

using Vec = std::array<double, 3>;

struct Scene {
  std::vector<double> coord;  // x, y, z per node
  std::vector<int4> polygons;
  std::vector<int32_t> active, part, faceType, nodeStart, faceNodes;
  std::vector<int2> element;
  std::vector<float> pene;
  std::vector<float2> curvature, parloc;
  std::vector<float4> points, prevPoints;
  std::vector<int32_t> owner;

  int32_t node(const Vec& x) {
    coord.insert(coord.end(), x.begin(), x.end());
    return static_cast<int32_t>(coord.size() / 3 - 1);
  }
  // Triangle on nodes a, b, c (normal (a - b) x (a - c)) as a three-node
  // face of its own, corners at (1, 0), (0, 1), (0, 0).
  int32_t triangle_of_nodes(int32_t a, int32_t b, int32_t c, int32_t partIndex = 0,
                            int32_t edges = 0) {
    const auto j = static_cast<int32_t>(polygons.size());
    polygons.push_back(int4{a, b, c, edges});
    active.push_back(1);
    part.push_back(partIndex);
    faceType.push_back(0);
    nodeStart.push_back(static_cast<int32_t>(faceNodes.size()));
    faceNodes.insert(faceNodes.end(), {a, b, c});
    element.push_back(int2{j + 1, 1});
    pene.push_back(0.0f);
    curvature.push_back(float2{0.0f, 0.0f});
    parloc.insert(parloc.end(), {float2{1, 0}, float2{0, 1}, float2{0, 0}});
    return j;
  }
  int32_t triangle(const Vec& a, const Vec& b, const Vec& c, int32_t partIndex = 0) {
    return triangle_of_nodes(node(a), node(b), node(c), partIndex);
  }
  int32_t point(const Vec& x, int32_t ownerPolygon) { return point(x, ownerPolygon, x); }
  int32_t point(const Vec& x, int32_t ownerPolygon, const Vec& previous) {
    points.push_back(
        float4{static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2]), 0.0f});
    prevPoints.push_back(float4{static_cast<float>(previous[0]), static_cast<float>(previous[1]),
                                static_cast<float>(previous[2]), 0.0f});
    owner.push_back(ownerPolygon);
    return static_cast<int32_t>(points.size() - 1);
  }
  int32_t numPolygons() const { return static_cast<int32_t>(polygons.size()); }
  int32_t numPoints() const { return static_cast<int32_t>(points.size()); }
  int32_t numNodes() const { return static_cast<int32_t>(coord.size() / 3); }
};

// Grid block of a group: node box +- padding, cells of at least the box
// width, at most `limit` cells (counts of the largest axes lowered together).
inline ContactParams grid_block(const float lo[3], const float hi[3], float padding, float boxWidth,
                                uint64_t limit, float time = 1.0f) {
  ContactParams g{};
  float* lower = &g.lower.x;
  float* upper = &g.upper.x;
  float* extent = &g.extent.x;
  float* cell = &g.cellSize.x;
  uint32_t* n = &g.cells.x;
  int32_t* flag = &g.neighbour.x;
  for (int d = 0; d < 3; ++d) {
    lower[d] = lo[d] - padding;
    upper[d] = hi[d] + padding;
    extent[d] = upper[d] - lower[d];
    n[d] = std::max(1u, static_cast<uint32_t>(std::floor(extent[d] / boxWidth)));
    flag[d] = n[d] > 1 ? 1 : 0;
  }
  auto product = [&] { return uint64_t{n[0]} * n[1] * n[2]; };
  if (product() > limit) {
    const float s =
        std::pow(extent[0] * extent[1] * extent[2] / static_cast<float>(limit), 0.33333334f);
    for (int d = 0; d < 3; ++d)
      n[d] = std::max(1u, static_cast<uint32_t>(std::floor(extent[d] / s)));
    while (product() > limit) {
      const uint32_t largest = std::max({n[0], n[1], n[2]});
      for (int d = 0; d < 3; ++d)
        if (n[d] == largest) --n[d];
    }
  }
  for (int d = 0; d < 3; ++d) cell[d] = extent[d] / static_cast<float>(n[d]);
  g.dt = 1e-6f;
  g.time = time;
  return g;
}

// Device copy of a scene and the launches of one search.
struct DeviceScene {
  const Scene& s;
  int32_t P, W, N;
  DeviceArray<double> coordDouble;
  DeviceArray<float4> coord, prevCoord;
  DeviceArray<int4> polygons;
  DeviceArray<int32_t> active, part, faceType, nodeStart, faceNodes, owner;
  DeviceArray<int2> element;
  DeviceArray<float> pene, altitude, width, statWidth;
  DeviceArray<float2> curvature, parloc;
  DeviceArray<float4> normalArea, spheres, points, prevPoints;
  // Candidate search; partBoxes 0 leaves the part boxes out of it.
  int32_t capacity = 0;
  bool partBoxes = true;
  std::unique_ptr<DeviceArray<uint32_t>> candidates, counts;
  DeviceArray<uint32_t> hash, index, cellStart, cellEnd, groupTable;
  DeviceArray<float4> sortedSpheres;
  DeviceArray<int32_t> sortedActive;
  uint64_t cellCapacity;
  CachedAllocator pool;
  // Fine search.
  DeviceArray<int32_t> listIds;
  DeviceArray<float4> listData;
  DeviceArray<uint32_t> contactCounts;

  explicit DeviceScene(const Scene& scene, uint64_t cells = 0)
      : s(scene),
        P(scene.numPolygons()),
        W(scene.numPoints()),
        N(scene.numNodes()),
        coordDouble(scene.coord),
        coord(static_cast<std::size_t>(N)),
        prevCoord(static_cast<std::size_t>(N)),
        polygons(scene.polygons),
        active(scene.active),
        part(scene.part),
        faceType(scene.faceType),
        nodeStart(scene.nodeStart),
        faceNodes(scene.faceNodes),
        owner(scene.owner),
        element(scene.element),
        pene(scene.pene),
        altitude(std::vector<float>(P, 0.0f)),
        width(std::vector<float>(P, 0.0f)),
        statWidth(std::vector<float>(P, 0.0f)),
        curvature(scene.curvature),
        parloc(scene.parloc),
        normalArea(std::vector<float4>(P, float4{0, 0, 0, 0})),
        spheres(std::vector<float4>(P, float4{0, 0, 0, 0})),
        points(scene.points),
        prevPoints(scene.prevPoints),
        hash(static_cast<std::size_t>(P)),
        index(static_cast<std::size_t>(P)),
        cellStart(std::max<uint64_t>(cells, 10ull * P) + 2),
        cellEnd(std::max<uint64_t>(cells, 10ull * P) + 2),
        groupTable(static_cast<std::size_t>(P)),
        sortedSpheres(static_cast<std::size_t>(P)),
        sortedActive(static_cast<std::size_t>(P)),
        cellCapacity(std::max<uint64_t>(cells, 10ull * P)),
        listIds(std::vector<int32_t>(contact::kListSlots * static_cast<std::size_t>(W), 0)),
        listData(std::vector<float4>(contact::kListSlots * static_cast<std::size_t>(W),
                                     float4{0, 0, 0, 0})),
        contactCounts(std::vector<uint32_t>(W, 0)) {
    kernelContactConvertCoordToFloat(coordDouble.get(), coord.get(), N, nullptr);
    kernelContactConvertCoordToFloat(coordDouble.get(), prevCoord.get(), N, nullptr);
    kernelContactPolygonNormalArea(active.get(), polygons.get(), coordDouble.get(),
                                   normalArea.get(), altitude.get(), P, nullptr);
  }

  // Bounding spheres and widths with half budget h.
  void boxes(float h, float defaultWidth = 1.0f) {
    kernelContactPolygonBoundingBox(active.get(), pene.get(), polygons.get(), coord.get(),
                                    spheres.get(), width.get(), statWidth.get(), curvature.get(),
                                    defaultWidth, h, P, nullptr);
  }

  void start_candidates(int32_t V) {
    capacity = V;
    candidates = std::make_unique<DeviceArray<uint32_t>>(
        std::vector<uint32_t>(static_cast<std::size_t>(V) * W, 0xffffffffu));
    counts = std::make_unique<DeviceArray<uint32_t>>(std::vector<uint32_t>(W, 0));
  }

  // Grid search of the polygons `members` (a group, in group order) with the
  // grid block g and half tolerance h: the keys and sorted keys are returned.
  struct GroupRun {
    std::vector<uint32_t> keys, sortedKeys, sortedIds, start, end, occupied, parts;
  };
  GroupRun search_group(const std::vector<uint32_t>& members, const ContactParams& g, float h) {
    const auto n = static_cast<int32_t>(members.size());
    // Group order: the sorted spheres and activity words of the members.
    std::vector<float4> allSpheres = spheres.read();
    std::vector<int32_t> allActive = active.read();
    std::vector<float4> groupSpheres;
    std::vector<int32_t> groupActive;
    for (uint32_t j : members) {
      groupSpheres.push_back(allSpheres[j]);
      groupActive.push_back(allActive[j]);
    }
    DeviceArray<float4> dGroupSpheres(groupSpheres);
    DeviceArray<int32_t> dGroupActive(groupActive);
    DeviceArray<uint32_t> dTable(members);
    kernelContactCalculateHash(hash.get(), index.get(), dGroupSpheres.get(), dGroupActive.get(), &g,
                               n, nullptr);
    GroupRun run;
    run.keys = hash.read();
    run.keys.resize(n);
    kernelRadixSortKeyUint(hash.get(), index.get(), static_cast<uint64_t>(n), pool, nullptr);
    const int32_t cells = static_cast<int32_t>(g.cells.x * g.cells.y * g.cells.z);
    kernelContactFindCellStart(cellStart.get(), cellEnd.get(), hash.get(), n, cells, nullptr);
    kernelSetCorrectIndex(index.get(), dTable.get(), n, nullptr);
    run.sortedKeys = hash.read();
    run.sortedKeys.resize(n);
    run.sortedIds = index.read();
    run.sortedIds.resize(n);
    run.start = cellStart.read();
    run.end = cellEnd.read();
    run.start.resize(static_cast<std::size_t>(cells) + 2);
    run.end.resize(static_cast<std::size_t>(cells) + 2);
    // As the contact search does: points whose neighbouring cells lie
    // outside the group's occupied box end at once, and so do points of the
    // group's smallest or largest part whose neighbouring cells hold no
    // polygon of another part.
    DeviceArray<uint32_t> occupied(6 + 14);
    kernelContactOccupiedCells(occupied.get(), hash.get(), n, g.cells, nullptr);
    kernelContactOtherPartCells(occupied.get() + 6, hash.get(), index.get(), part.get(), n, g.cells,
                                nullptr);
    const std::vector<uint32_t> words = occupied.read();
    run.occupied.assign(words.begin(), words.begin() + 6);
    run.parts.assign(words.begin() + 6, words.end());
    kernelContactCollision(candidates->get(), counts->get(), owner.get(), cellStart.get(),
                           cellEnd.get(), active.get(), h, part.get(), element.get(),
                           polygons.get(), pene.get(), curvature.get(), normalArea.get(),
                           spheres.get(), coord.get(), points.get(), index.get(), W, P, capacity,
                           nullptr, occupied.get(), partBoxes ? occupied.get() + 6 : nullptr);
    return run;
  }

  // Sets the time of the last broad search in cparams without hashing.
  void set_search_time(float time) {
    ContactParams g{};
    g.cells = uint3{1, 1, 1};
    g.time = time;
    kernelContactCalculateHash(hash.get(), index.get(), spheres.get(), active.get(), &g, 0,
                               nullptr);
  }

  // Candidate lists written directly (entry k of point i).
  void set_candidates(const std::vector<std::vector<uint32_t>>& lists, int32_t V) {
    start_candidates(V);
    std::vector<uint32_t> flat(static_cast<std::size_t>(V) * W, 0xffffffffu), n(W, 0);
    for (int32_t i = 0; i < W; ++i) {
      n[i] = static_cast<uint32_t>(lists[i].size());
      for (std::size_t k = 0; k < lists[i].size(); ++k) flat[k * W + i] = lists[i][k];
    }
    candidates = std::make_unique<DeviceArray<uint32_t>>(flat);
    counts = std::make_unique<DeviceArray<uint32_t>>(n);
  }

  void fine(int32_t maxCandidates, float delta, int32_t kind = 4) {
    kernelContactFineSearch(
        candidates->get(), listIds.get(), listData.get(), counts->get(), contactCounts.get(),
        owner.get(), delta, faceNodes.get(), nodeStart.get(), polygons.get(), faceType.get(),
        altitude.get(), pene.get(), parloc.get(), normalArea.get(), coord.get(), prevCoord.get(),
        points.get(), prevPoints.get(), hash.get(), W, maxCandidates, capacity, kind, nullptr);
  }

  // Candidates of every point as lists.
  std::vector<std::vector<uint32_t>> candidate_lists() const {
    const auto flat = candidates->read();
    const auto n = counts->read();
    std::vector<std::vector<uint32_t>> lists(W);
    for (int32_t i = 0; i < W; ++i)
      for (uint32_t k = 0; k < n[i]; ++k)
        lists[i].push_back(flat[static_cast<std::size_t>(k) * W + i]);
    return lists;
  }
};

}  // namespace contact_scene
