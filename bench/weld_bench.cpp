// Weld-bead generation time per station: a 1,000-node straight path along the
// joint of a base plate and a web of 10^5 quadrilateral faces in all (each
// 50 x 1,000 unit faces), section type 2 with 10 elements per path segment,
// on one core. "grid" scans only the faces near each point; "scan" visits
// the whole list at every projection (the first 10 nodes of the path). The
// face list is every face of both plates, as if none lay outside the path's
// box; the bytes read per station are those of the faces visited.
//
// "--dump DUMP [--cycles N]": the bead generation on a mid-run state of the
// bent strip of examples/bent_strip.py (written by
// bench/cycle/mesh_tools_bench.py), read as a "d=" continuation reads it: a
// type-2 bead (throat t / 4, ten elements per path segment) along the joint
// of the left upper jaw's end face and the strip's upper face, the nodes that
// started at x = L / 8, z = t (the model spans x 0..L and z -t..2t), on the
// model's exterior faces as they are at the dumped time; the face list and
// grid, the stations and the bead timed apart (fastest of three rounds of
// N), in us per station.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "mesh/components/weld/weld.h"
#include "midrun_main.h"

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

// ---- A mid-run state from a restart dump ----------------------------------------------

// The joint's nodes by their starting place, ordered along y; the strip
// thickness t.
std::vector<int32_t> joint_path(double& t) {
  const int32_t nodes = ig(kNodeCount);
  const double* x0 = db_view(slot::ip_node_ini_coord).data();
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (int32_t n = 0; n < nodes; ++n)
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], x0[3 * n + a]);
      hi[a] = std::max(hi[a], x0[3 * n + a]);
    }
  t = (hi[2] - lo[2]) / 3.0;
  const double x = lo[0] + (hi[0] - lo[0]) / 8.0, z = lo[2] + 2.0 * t;
  const double near = 1e-6 * (hi[0] - lo[0]);
  std::vector<std::pair<double, int32_t>> on;
  for (int32_t n = 0; n < nodes; ++n)
    if (std::abs(x0[3 * n] - x) < near && std::abs(x0[3 * n + 2] - z) < near)
      on.emplace_back(x0[3 * n + 1], n + 1);
  std::sort(on.begin(), on.end());
  std::vector<int32_t> path;
  for (const auto& p : on) path.push_back(p.second);
  return path;
}

void bench_dump(const std::string& dump, int cycles) {
  midrun_read_dump(dump);
  midrun_hold_output();
  double t = 0.0;
  const std::vector<int32_t> path = joint_path(t);
  const weld::Mesh mesh = weld::model_mesh();
  std::vector<int32_t> exterior;
  for (int32_t f = 1; f <= mesh.faces; ++f)
    if (db_at(slot::ip_face_ext, f) == 1) exterior.push_back(f);
  std::printf(
      "\n%s: %d nodes, %zu exterior faces at t = %.4g s, a path of %zu nodes, %d threads, "
      "%d rounds\n",
      dump.c_str(), ig(kNodeCount), exterior.size(), rg(kCurrentTime), path.size(),
      omp_get_max_threads(), cycles);
  if (path.size() < 2) return;
  weld::Command c;
  c.type = 2;
  c.elements = static_cast<int32_t>(10 * (path.size() - 1));
  c.throat = 0.25 * t;
  const double reach = 1.4142135623730951 * c.throat;
  std::vector<int32_t> near;
  const double select = midrun_best_per_call(
      [&] { near = weld::weld_face_list(mesh, exterior, path, reach); }, cycles);
  const double grid = midrun_best_per_call(
      [&] { benchmark::DoNotOptimize(weld::FaceList(mesh, near).faces().data()); }, cycles);
  const weld::FaceList faces(mesh, near);
  weld::Stations s;
  const double stations =
      midrun_best_per_call([&] { s = weld::weld_stations(mesh, faces, c, path, 0, 0); }, cycles);
  weld::Bead bead;
  int32_t field = 0;
  const double beads = midrun_best_per_call(
      [&] {
        bead = weld::Bead{};
        field = weld::weld_bead(mesh, faces, c, path, s, bead);
      },
      cycles);
  const double n = static_cast<double>(path.size());
  std::printf("  %zu faces near the path; %s; bead of %zu nodes and %zu elements\n", near.size(),
              s.legless ? "no joint found (legless)" : "stations fitted", bead.nodes.size(),
              bead.elements.size());
  if (field != 0) std::printf("  the bead was refused (field %d)\n", field);
  std::printf("  %-40s %12s %12s\n", "stage", "us/call", "us/station");
  const auto row = [&](const char* name, double seconds) {
    std::printf("  %-40s %12.3f %12.4f\n", name, 1e6 * seconds, 1e6 * seconds / n);
  };
  row("faces near the path", select);
  row("face grid", grid);
  row("stations", stations);
  row("bead", beads);
  row("generation (all four)", select + grid + stations + beads);
}

}  // namespace

int main(int argc, char** argv) {
  return midrun_main(argc, argv, bench_dump);
}
