// Vulnerable area assessment at model build, on a plate of 40 x 40 x 2 unit
// linear hexahedra (armour) with a grid of cells about 2 elements wide:
// - the bucket sort's two passes (phases 2 and 3). Counter
//   us_per_registration, per entry of the cell search list.
// - the armour fill over every listed cell, on 1 and 8 threads. Counter
//   us_per_sample, per armour-fill sample (8 per cell, plus n^3 in the
//   cells that pass 1 does not settle).
// - the VAA form's trajectory analysis on a plate of 40 x 40 x 4 hexahedra
//   over a protected block, and on two such plates with an air gap and edge
//   distances (the edge factor scanned every ten steps), 36 x 3 views of
//   16 x 16 trajectories, on 1 and 8 threads. Counter us_per_step, per
//   trajectory step (N steps of every trajectory, summed over the views).
// - the VULNERABLE_AREA_ASSESSMENT form's walks on two plates of 24 x 24 x 4
//   hexahedra with an air gap over a protected block, 36 x 3 views of
//   13 x 13 trajectories, on 1 and 8 threads: the single-point walk (no
//   sampling radius) and the disc walk (sampling radius 0.5). Counter
//   us_per_step, per trajectory step (N steps of every trajectory), the
//   fills before the timed loop.
// - phase 4 of the vulnerable area example (examples/vulnerable_area.py, its
//   36 x 3 views, 16 x 16 trajectories in place of 40 x 40), both forms, on
//   1 and 8 threads, stages apart: grid_ms (phases 1 to 3: domain, cell grid
//   and lists), start_ms (tables, edge faces, armour and target fills),
//   walk_ms (the trajectories), us_per_step per trajectory step.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "analyses/vulnerability/vulnerability.h"
#include "analyses/vulnerability/vulnerability_walks.h"
#include "bench_threads.h"
#include "block_deck.h"
#include "database.h"
#include "file_names.h"
#include "globals.h"
#include "model/build/build_internal.h"
#include "scratch_build.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const ScratchFolder f("kestrom_vaa_bench");
  return f.path();
}

fs::path write_deck() {
  const fs::path path = folder() / "plate.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  // Critical thickness 10 gives base cells of 2; armour part 1, no target.
  std::fprintf(f,
               "*KEYWORD\n*TIME\n1.0e-3\n*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n"
               "*PART\n\"plate\"\n1, 1\n*VULNERABLE_AREA_ASSESSMENT\n1, 0\n"
               "6, 1, 0, 0, 0, 10.0\n0.0, 360.0, 36, 0.0, 80.0, 9\n0\n");
  write_hex_block(f, 40, 40, 2, 1.0);
  std::fprintf(f, "*END\n");
  std::fclose(f);
  return path;
}

// Builds the plate and creates the arrays phases 1 to 3 need.
void build_plate() {
  read_bench_deck(folder(), write_deck());
  BuildState build;
  build_through_initial_states(build);
  create_array(slot::ip_va_idata, 100);
  create_array(slot::ip_va_sdata, 100);
  init_vulnerability_1_(1);
  const int64_t nc = vaa_stored_grid().cells();
  create_array(slot::ip_va_search_ptr, nc + 1);
  create_array(slot::ip_va_cell_rha, 2 * nc);
  create_array(slot::ip_va_cell_data, 2 * nc);
  create_array(slot::ip_va_cell_norm, 3 * nc);
}

int32_t sort_lists() {
  for (int32_t& p : db_view(slot::ip_va_search_ptr)) p = 0;
  init_vulnerability_1_(2);
  const int32_t ne = db_at(slot::ip_va_idata, kVaElementCount);
  const int32_t nl = db_at(slot::ip_va_idata, kVaSearchListLength);
  create_array(slot::ip_va_element_id, ne);
  create_array(slot::ip_va_element_type, ne);
  create_array(slot::ip_va_element_conn, 8LL * ne);
  create_array(slot::ip_va_search_list, nl);
  create_array(slot::ip_va_element_rha, ne);
  init_vulnerability_1_(3);
  return nl;
}

void BM_BucketSort(benchmark::State& state) {
  build_plate();
  int32_t nl = 0;
  for (auto _ : state) nl = sort_lists();
  state.counters["registrations"] = nl;
  state.counters["us_per_registration"] = benchmark::Counter(
      1e-6 * nl, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  db_reset_();
}
BENCHMARK(BM_BucketSort)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ArmourFill(benchmark::State& state) {
  build_plate();
  sort_lists();
  const int32_t ne = db_at(slot::ip_va_idata, kVaElementCount);
  for (int32_t e = 1; e <= ne; ++e) db_at(slot::ip_va_element_rha, e) = 1.0f;
  const VaaGrid grid = vaa_stored_grid();
  const std::vector<int32_t> fragments(static_cast<size_t>(ig(kLargestElementId)) + 1, 0);
  const Threads threads(state.range(0));
  // rho 1: n = 15, so 8 samples per settled cell and 8 + 3375 otherwise.
  int64_t samples = 0;
  for (auto _ : state) vulnerability_fill_armour_(fragments, 1.0, grid);
  for (int64_t k = 1; k <= grid.cells(); ++k) {
    if (db_at(slot::ip_va_search_ptr, k) == db_at(slot::ip_va_search_ptr, k + 1)) continue;
    samples += 8;
    if (db_at(slot::ip_va_cell_rha, 2 * k - 1) <= 0.999f) samples += 15 * 15 * 15;
  }
  state.counters["samples"] = static_cast<double>(samples);
  state.counters["us_per_sample"] = benchmark::Counter(
      1e-6 * static_cast<double>(samples),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  db_reset_();
}
BENCHMARK(BM_ArmourFill)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// A box of n x n x nz hexahedra of `part` over [x0, x1] x [x0, x1] x [z0, z1].
void brick(std::FILE* f, int& node_base, int& element, double x0, double x1, double z0, double z1,
           int n, int nz, int part, std::string& elements) {
  auto id = [&](int i, int j, int k) { return node_base + 1 + i + (n + 1) * (j + (n + 1) * k); };
  for (int k = 0; k <= nz; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i)
        std::fprintf(f, "%d, %.9g, %.9g, %.9g\n", id(i, j, k), x0 + (x1 - x0) * i / n,
                     x0 + (x1 - x0) * j / n, z0 + (z1 - z0) * k / nz);
  char line[160];
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d\n", ++element,
                      part, id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                      id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1),
                      id(i, j + 1, k + 1));
        elements += line;
      }
  node_base += (n + 1) * (n + 1) * (nz + 1);
}

// Reads the deck and builds the model up to the end of the model build.
void build_to_connectors(const fs::path& path, BuildState& state) {
  read_bench_deck(folder(), path);
  build_through_topology(state);
  build_geometries_and_sets(state);
  build_particles(state);
  build_connectors(state);
}

// model 0, 1: the VAA form on one plate, on two with edges; model 2, 3: the
// VULNERABLE_AREA_ASSESSMENT form on two plates, single-point and disc walk.
void build_vaa(int model) {
  const fs::path path = folder() / "vaa.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (model < 2)
    std::fprintf(f,
                 "*KEYWORD\n*VAA\n1, 0\n6, 1, 6, 2, 7, 1.0, 0.2\n0.0, 360.0, 36, 30.0, 90.0, 3\n"
                 "0\n*TIME\n0.001, 0.0, 0.0, 0.001\n*PART\n\"armour\"\n1, 1\n*PART\n\"target\"\n"
                 "2, 1\n*TABLE\n\"materials\"\n7, 4\n1, 1.55, %s\n*NODE\n",
                 model == 1 ? "0.5, 0.3" : "0, 0");
  else
    std::fprintf(f,
                 "*KEYWORD\n*VULNERABLE_AREA_ASSESSMENT\n1, 0\n6, 1, 6, 2, 7, 2.0\n"
                 "0.0, 360.0, 36, 30.0, 90.0, 3\n0, 0.0, 0.25\n*TIME\n0.001, 0.0, 0.0, 0.001\n"
                 "*PART\n\"armour\"\n1, 1\n*PART\n\"target\"\n2, 1\n*TABLE\n\"materials\"\n"
                 "7, 3\n1, 1.6, %s\n*NODE\n",
                 model == 3 ? "0.5" : "0");
  int nodes = 0, elements = 0;
  std::string list;
  const int n = model < 2 ? 40 : 24;
  brick(f, nodes, elements, -4.0, 4.0, 0.0, 0.4, n, 4, 1, list);
  if (model >= 1) brick(f, nodes, elements, -4.0, 4.0, 1.0, 1.4, n, 4, 1, list);
  brick(f, nodes, elements, -1.0, 1.0, -2.0, -1.0, 4, 2, 2, list);
  std::fprintf(f, "*ELEMENT_SOLID\n%s*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n*END\n",
               list.c_str());
  std::fclose(f);
  BuildState state;
  build_to_connectors(path, state);
  int32_t work_size = 0;
  build_end(state, work_size);
}

void BM_VaaTrajectories(benchmark::State& st) {
  const fs::path previous = fs::current_path();
  fs::current_path(folder());
  build_vaa(static_cast<int>(st.range(0)));
  set_output_folder(folder().string());
  output_file_names_();
  const Threads threads(st.range(1));
  VaaWork work;
  int64_t count = 0;
  init_vaa_2_(work, count, 1);
  work.edge_faces.assign(static_cast<size_t>(count), 0);
  init_vaa_2_(work, count, 2);
  const std::string header = work.view_table;
  const double steps = static_cast<double>(db_at(slot::ip_va_idata, kVaTrajectories)) *
                       vaa_steps_().count;
  for (auto _ : st) {
    work.view_table = header;
    vaa_compute_(work);
  }
  st.counters["us_per_step"] = benchmark::Counter(
      steps * static_cast<double>(st.iterations()) / 1e6,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  fs::current_path(previous);
  db_reset_();
}
BENCHMARK(BM_VaaTrajectories)
    ->ArgsProduct({{0, 1}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_VulnerabilityWalks(benchmark::State& st) {
  const fs::path previous = fs::current_path();
  fs::current_path(folder());
  build_vaa(static_cast<int>(st.range(0)));
  set_output_folder(folder().string());
  output_file_names_();
  VulnerabilitySetup setup;
  std::string header;
  vulnerability_set_up_(setup, header);
  const Threads threads(st.range(1));
  const double steps = static_cast<double>(db_at(slot::ip_va_idata, kVaTrajectories)) *
                       setup.plan.steps;
  for (auto _ : st) {
    std::string table = header;
    vulnerability_trajectories_(setup, table);
  }
  st.counters["us_per_step"] = benchmark::Counter(
      steps * static_cast<double>(st.iterations()) / 1e6,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  fs::current_path(previous);
  db_reset_();
}
BENCHMARK(BM_VulnerabilityWalks)
    ->ArgsProduct({{2, 3}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

double elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
      .count();
}

// The example's deck from its generator; form 1 is the VULNERABLE form.
bool build_example(int form, BuildState& state) {
  const fs::path path = folder() / "vulnerable_area.k";
  const std::string command = std::string("python3 '") + KESTROM_SOURCE_ROOT +
                              "/examples/vulnerable_area.py' --grid 16" +
                              (form == 1 ? " --vulnerable" : "") + " > '" + path.string() + "'";
  if (std::system(command.c_str()) != 0) return false;
  build_to_connectors(path, state);
  return true;
}

void BM_ExamplePhase4(benchmark::State& st) {
  const fs::path previous = fs::current_path();
  fs::current_path(folder());
  const int form = static_cast<int>(st.range(0));
  const Threads threads(st.range(1));
  double grid = 0.0, start = 0.0, walk = 0.0, steps = 0.0;
  for (auto _ : st) {
    BuildState state;
    if (!build_example(form, state)) {
      st.SkipWithError("the example's generator failed");
      break;
    }
    set_output_folder(folder().string());
    output_file_names_();
    auto t = std::chrono::steady_clock::now();
    int32_t work_size = 0;
    build_end(state, work_size);
    grid += elapsed_ms(t);
    const double trajectories = db_at(slot::ip_va_idata, kVaTrajectories);
    if (form == 0) {
      t = std::chrono::steady_clock::now();
      VaaWork work;
      int64_t count = 0;
      init_vaa_2_(work, count, 1);
      work.edge_faces.assign(static_cast<size_t>(count), 0);
      init_vaa_2_(work, count, 2);
      start += elapsed_ms(t);
      t = std::chrono::steady_clock::now();
      vaa_compute_(work);
      walk += elapsed_ms(t);
      steps += trajectories * vaa_steps_().count;
    } else {
      t = std::chrono::steady_clock::now();
      VulnerabilitySetup setup;
      std::string header;
      vulnerability_set_up_(setup, header);
      start += elapsed_ms(t);
      t = std::chrono::steady_clock::now();
      vulnerability_trajectories_(setup, header);
      walk += elapsed_ms(t);
      steps += trajectories * setup.plan.steps;
    }
    db_reset_();
  }
  const double n = static_cast<double>(st.iterations());
  st.counters["grid_ms"] = grid / n;
  st.counters["start_ms"] = start / n;
  st.counters["walk_ms"] = walk / n;
  st.counters["us_per_step"] = steps > 0.0 ? 1e3 * walk / steps : 0.0;
  fs::current_path(previous);
}
BENCHMARK(BM_ExamplePhase4)
    ->ArgsProduct({{0, 1}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
