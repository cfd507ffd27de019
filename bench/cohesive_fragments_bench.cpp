// Cohesive softening and the fragment search on an n x n x n block of unit
// linear hexahedra whose material splits nodes (about 10^5 elements at
// n = 46 and 10^6 at n = 100), built in-process:
// - BM_Cohesive: one cohesive stage with every split-face pair open and
//   partly softened, at 1 thread and at all cores; counters: ns per open
//   pair per cycle, open pairs;
// - BM_FragmentSearch: one fragment search on the block cracked into cubes
//   of c^3 elements (every element in the copy group of its cube), against
//   one cycle of the element stages (kinematics, strains, stress update,
//   internal forces) of the same block; counters: ns per element per
//   search, fragments, ratio of the search to the element stages (target at
//   most 1), a checksum of the fragment arrays.
//
// Figures on a 15-core machine shared with other jobs (load average 13-26,
// so the all-core figures are inflated):
// - cohesive stage, 46^3 block, 285,660 open pairs: 35 ms per cycle at 1
//   thread (122 ns per open pair), 45 ms at all cores (158 ns): the pairs
//   are evaluated in parallel, the forces added serially in face order, and
//   that addition dominates; the element stages take 378 ms (1 thread) and
//   166 ms (all cores);
// - fragment search, 46^3 block (97,336 elements) cracked into 1,728 cubes:
//   123 ms at 1 thread (1.26 us per element), ratio 0.38 to the element
//   stages; 127 ms at all cores against 187 ms, ratio 0.68;
// - fragment search, 100^3 block (10^6 elements) cracked into 15,625 cubes:
//   1.09 s at 1 thread (1.09 us per element), ratio 0.34; 0.92 s at all
//   cores against 0.86 s, ratio 1.06, while the growth of the fragments ran
//   serially.
// Since the growth runs per mesh component in parallel (checksum of the
// arrays unchanged, load average 15-45, medians of runs of old and new
// builds side by side): 46^3 at all cores, ratio 0.70 against 0.98 before
// (search 190 ms against 304 ms); at 1 thread, which grows in plain seed
// order, ratio 0.31 as before; 100^3 at all cores 0.62 to 1.30 s against
// 0.83 to 2.5 s of element stages, ratio 0.51 to 0.75 (0.60 to 0.67 before
// in the same sessions). Within the search at 46^3 on 4 to 15 threads: the
// components 10 ms, their chains 13 ms (serial), the growth 14 ms (55 ms on
// one thread); runs of neighbouring components per thread matter, single
// components dealt out by turns share cache lines of the marks and the
// growth then hardly gains on one thread.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bench_threads.h"
#include "block_deck.h"
#include "database.h"
#include "elements_entry.h"
#include "globals.h"
#include "materials_entry.h"
#include "mesh/splitting/fragments.h"
#include "mesh/splitting/node_splitting.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "model/build/build_internal.h"
#include "model/build/build_placeholders.h"
#include "model_tables.h"
#include "output/result_database.h"
#include "reader_start.h"
#include "scratch_build.h"
#include "scratch_folder.h"

void compute_face_area_(int32_t flag);

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const ScratchFolder f("kestrom_cohesive_fragments_bench");
  return f.path();
}

fs::path write_deck(int n) {
  const fs::path path = folder() / ("block_" + std::to_string(n) + ".k");
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "*KEYWORD\n*TIME\n1.0e-6\n*OUTPUT\n1.0, 1.0, 0.0, 1\n*MAT_JC\n\"steel\"\n"
               "1, 7850.0, 2.1e11, 0.3, 10\n3.5e8, 2.75e8, 0.36, 0.022, 1.0, 293.0, 1800.0, 1.0\n"
               "*PROP_DAMAGE_CL\n\"split damage\"\n10, 2, 0, 0.0\n1.0e12\n*PART\n\"block\"\n1, 1\n"
               "*INITIAL_VELOCITY\n6, 1, 0.0, 0.0, -60.0\n0.0, 0.0, 0.0\n");
  write_hex_block(f, n, n, n, 1e-3);
  std::fprintf(f, "*END\n");
  std::fclose(f);
  return path;
}

void build_block(int n) {
  reset_result_database_for_tests();
  read_bench_deck(folder(), write_deck(n));
  BuildState build;
  int32_t work_size = 0;
  build_through_topology(build);
  check_part_materials_();
  build_geometries_and_sets(build);
  build_initial_states(build);
  build_contact(build);
  build_loads_outputs(build);
  build_mass_scaling(build);
  build_particles(build);
  build_connectors(build);
  build_end(build, work_size);
  rg(kTimeStep) = rg(kPreviousTimeStep) = 1e-8;
}

double element_stages() {
  return seconds_of([] {
    compute_dxi_dx_();
    compute_strain_();
    mat_main_();
    compute_internal_forces_();
  });
}

// A checksum of the fragment arrays of the last search (counts, lists and
// the bits of the 32-bit sums), to compare two builds or thread counts.
double fragment_checksum() {
  uint32_t h = 2166136261u;
  auto mix = [&](uint32_t v) { h = (h ^ v) * 16777619u; };
  const int32_t fragments = ig(kElementFragmentCount);
  int64_t members = 0;
  for (int32_t f = 1; f <= fragments; ++f) {
    const int32_t k = db_at(slot::ip_frag_num, f);
    mix(static_cast<uint32_t>(k));
    members += k;
  }
  for (int64_t j = 1; j <= members; ++j) mix(static_cast<uint32_t>(db_at(slot::ip_frag_list, j)));
  for (auto [k, width] : {std::pair{slot::ip_frag_mass, 1}, std::pair{slot::ip_frag_cog, 3},
                          std::pair{slot::ip_frag_velo, 3}, std::pair{slot::ip_frag_spin, 3},
                          std::pair{slot::ip_frag_shape, 9}}) {
    for (int64_t j = 1; j <= int64_t{width} * fragments; ++j) {
      const float v = db_at(k, j);
      uint32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      mix(bits);
    }
  }
  return static_cast<double>(h);
}

// Arguments: n, threads (0 = all cores).
void BM_Cohesive(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  build_block(n);
  // The material becomes a cohesive concrete (strength 3 MPa, 150 J/m^2).
  const int32_t m = element_mat_id_(1, 2);
  db_at(slot::ip_mat_type, m) = 21;
  db_at(slot::ip_mat_parm, 200LL * (m - 1) + 12) = 3.0e6;
  db_at(slot::ip_mat_parm, 200LL * (m - 1) + 83) = 150.0;
  init_node_splitting_csoft_();
  const int32_t faces = ig(kFaceCount);
  int64_t pairs = 0;
  for (int32_t f = 1; f <= faces; ++f) {
    const int32_t p = db_at(slot::ip_split_face_neigh, f);
    if (p == 0) continue;
    db_at(slot::ip_face_ext, f) = 1;
    db_at(slot::ip_face_static, f) = 0;
    if (p > f) ++pairs;
  }
  compute_face_area_(0);
  // Openings spread over the law: 0 .. 0.9 delta_c.
  const double dc = 150.0 / 3.0e6;
  for (int32_t f = 1; f <= faces; ++f) {
    const int32_t p = db_at(slot::ip_split_face_neigh, f);
    if (p <= f) continue;
    const double u = 0.9 * dc * std::fmod(0.6180339887 * f, 1.0);
    for (int c = 1; c <= 3; ++c)
      db_at(slot::ip_face_center, 3LL * (p - 1) + c) =
          db_at(slot::ip_face_center, 3LL * (f - 1) + c) +
          u * db_at(slot::ip_face_norm, 3LL * (f - 1) + c);
  }
  const Threads threads(state.range(1));
  double seconds = 0.0;
  int64_t count = 0;
  for (auto _ : state) {
    seconds += seconds_of([] { node_splitting_csoft_(); });
    ++count;
  }
  state.counters["pairs"] = static_cast<double>(pairs);
  state.counters["ns_per_pair"] = 1e9 * seconds / count / static_cast<double>(pairs);
  state.counters["elements_us"] = 1e6 * element_stages();
  state.counters["cohesive_us"] = 1e6 * seconds / count;
  db_reset_();
}

// Arguments: n, cube edge c in elements, threads (0 = all cores).
void BM_FragmentSearch(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int c = static_cast<int>(state.range(1));
  build_block(n);
  const int32_t records = split::ptr(split::count() + 1) - 1;
  const int cubes = (n + c - 1) / c;
  for (int32_t r = 1; r <= records; ++r) {
    const int32_t e = split::field(r, split::kElement) - 1;
    const int i = e % n, j = (e / n) % n, k = e / (n * n);
    split::field(r, split::kCopy) = 1 + i / c + cubes * (j / c + cubes * (k / c));
  }
  const Threads threads(state.range(2));
  const std::vector<int32_t> mask(static_cast<size_t>(ig(kNodeCount)), 0);
  double search = 0.0, elements = 0.0;
  int64_t count = 0;
  for (auto _ : state) {
    elements += element_stages();
    search += seconds_of([&] { node_splitting_fragment_distribution_zek_(mask, 0, {}); });
    ++count;
  }
  const double e = std::pow(n, 3);
  state.counters["fragments"] = ig(kElementFragmentCount);
  state.counters["checksum"] = fragment_checksum();
  state.counters["search_ms"] = 1e3 * search / count;
  state.counters["elements_ms"] = 1e3 * elements / count;
  state.counters["ns_per_element"] = 1e9 * search / count / e;
  state.counters["ratio"] = search / elements;
  db_reset_();
}

}  // namespace

BENCHMARK(BM_Cohesive)
    ->Args({46, 1})
    ->Args({46, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_FragmentSearch)
    ->Args({46, 4, 1})
    ->Args({46, 4, 0})
    ->Args({100, 4, 1})
    ->Args({100, 4, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK_MAIN();
