// Weld-bead generation time per station: a 1,000-node straight path along the
// joint of a base plate and a web of 10^5 quadrilateral faces in all (each
// 50 x 1,000 unit faces), section type 2 with 10 elements per path segment,
// on one core. "grid" scans only the faces near each point; "scan" visits
// the whole list at every projection (the first 10 nodes of the path). The
// face list is every face of both plates, as if none lay outside the path's
// box; the bytes read per station are those of the faces visited.
#include <benchmark/benchmark.h>

#include <vector>

#include "mesh/components/weld/weld.h"

namespace {

constexpr int kAlong = 1000, kAcross = 50;

struct Plates {
  std::vector<double> coord, normal, node_normal;
  std::vector<int32_t> face, ccon1, ccon2, path;
  weld::Mesh mesh;

  // Base z = 0, x 0..50 (normal +z); web x = 0, z 0..50 (normal +x), with
  // nodes of its own; y 0..1000. Every face is an element of its own.
  Plates() {
    auto grid = [&](bool web) {
      const int32_t first = static_cast<int32_t>(coord.size() / 3) + 1;
      for (int j = 0; j <= kAlong; ++j)
        for (int i = 0; i <= kAcross; ++i) {
          coord.insert(coord.end(), {web ? 0.0 : double(i), double(j), web ? double(i) : 0.0});
          node_normal.insert(node_normal.end(),
                             {web ? 0.7071 : -0.7071, 0.0, web ? -0.7071 : 0.7071});
        }
      auto id = [&](int i, int j) { return first + i + (kAcross + 1) * j; };
      for (int j = 0; j < kAlong; ++j)
        for (int i = 0; i < kAcross; ++i) {
          face.insert(face.end(), {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1), 2, 0});
          normal.insert(normal.end(), {web ? 1.0 : 0.0, 0.0, web ? 0.0 : 1.0});
        }
      if (web)
        for (int j = 0; j < kAlong; ++j) path.push_back(id(0, j));
    };
    grid(false);
    grid(true);
    const int32_t nodes = static_cast<int32_t>(coord.size() / 3);
    std::vector<std::vector<int32_t>> of(static_cast<size_t>(nodes));
    for (size_t f = 0; f < face.size() / 6; ++f)
      for (int k = 0; k < 4; ++k)
        of[static_cast<size_t>(face[6 * f + k] - 1)].push_back(static_cast<int32_t>(f) + 1);
    ccon1.push_back(1);
    for (const std::vector<int32_t>& list : of) {
      for (const int32_t e : list) ccon2.insert(ccon2.end(), {e, 1});
      ccon1.push_back(ccon1.back() + static_cast<int32_t>(list.size()));
    }
    mesh = {face.data(),
            normal.data(),
            coord.data(),
            node_normal.data(),
            ccon1.data(),
            ccon2.data(),
            static_cast<int32_t>(face.size() / 6)};
  }
};

void stations(benchmark::State& state, bool indexed, size_t path_nodes) {
  static const Plates plates;
  std::vector<int32_t> all(static_cast<size_t>(plates.mesh.faces));
  for (size_t f = 0; f < all.size(); ++f) all[f] = static_cast<int32_t>(f) + 1;
  const weld::FaceList list(plates.mesh, all, indexed);
  const std::vector<int32_t> path(plates.path.begin(),
                                  plates.path.begin() + static_cast<long>(path_nodes));
  weld::Command c;
  c.type = 2;
  c.elements = static_cast<int32_t>(10 * (path_nodes - 1));
  c.throat = 0.3;
  for (auto _ : state) {
    const weld::Stations s = weld::weld_stations(plates.mesh, list, c, path, 0, 0);
    weld::Bead bead;
    weld::weld_bead(plates.mesh, list, c, path, s, bead);
    benchmark::DoNotOptimize(bead.nodes.data());
  }
  // Seconds per station.
  state.counters["per_station"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(path_nodes),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["faces"] = static_cast<double>(all.size());
}

void BM_weld_grid(benchmark::State& state) {
  stations(state, true, kAlong);
}
void BM_weld_scan(benchmark::State& state) {
  stations(state, false, 10);
}
BENCHMARK(BM_weld_grid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_weld_scan)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
