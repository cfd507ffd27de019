// Damping, added mass and periodic tying on growing models: mass damping
// (one command over every node), the two added-mass phases (one command over
// every node, shared by nodal mass), the periodic tying of node pairs, and the
// two phases of stiffness damping over linear hexahedra (per integration
// point). Reports node-, pair- or point-cycles per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "curves.h"
#include "damping_entry.h"
#include "database.h"
#include "globals.h"
#include "loads.h"
#include "loads_entry.h"
#include "main_loop.h"

namespace {

// Times damping, added-mass and periodic-tying routines that take most of their input from the
// model database and the globals rather than from arguments. Each benchmark first calls the shared
// set-up, which resets the database, so its own tables must be appended afterwards. The timed loop
// then repeats the calls on the same state, with nothing restored between iterations, and the
// counter turns the model size into a rate.
void model(int32_t n) {
  set_global_defaults_();
  db_reset_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 20, pool);
  ig(kNodeCount) = n;
  for (slot::R s : {slot::ip_node_eforce, slot::ip_node_force, slot::ip_node_velo,
                    slot::ip_node_acc, slot::ip_node_coord, slot::ip_node_ini_coord,
                    slot::ip_node_dforce, slot::ip_node_norm, slot::ip_node_vecmass})
    db_expand(s, 3LL * n);
  for (slot::R s : {slot::ip_node_mass, slot::ip_node_addmass, slot::ip_node_area}) db_expand(s, n);
  db_expand(slot::ip_node_type2, n);
  std::vector<int32_t> icon1(static_cast<size_t>(n) + 1), list(static_cast<size_t>(n));
  for (int32_t k = 1; k <= n; ++k) {
    db_at(slot::ip_node_mass, k) = 1.0;
    db_at(slot::ip_node_area, k) = 0.01;
    db_at(slot::ip_node_type2, k) = 1;
    // Position 3k - 2 is the x component of node k, counted from 1: node 2 starts at 4.
    db_at(slot::ip_node_velo, 3LL * k - 2) = 1.0;
    icon1[static_cast<size_t>(k - 1)] = k;
    list[static_cast<size_t>(k - 1)] = k;
  }
  // The closing entry bounds the last node's list. Each node has a list of one, itself: n = 3
  // gives pointers 1, 2, 3, 4 and entries 1, 2, 3.
  icon1[static_cast<size_t>(n)] = n + 1;
  db_append(slot::ip_icon1, icon1);
  db_append(slot::ip_icon2, list);
  db_append(slot::ip_rcon2, std::vector<double>(static_cast<size_t>(n), 1.0));
  // Two (time, value) pairs, (0, 1) and (1e6, 1), make a curve that stays at 1; the current time
  // set below lies between them.
  db_append(slot::ip_lc_val, std::vector<double>{0.0, 1.0, 1e6, 1.0});
  std::vector<int32_t> record(kCurveRecordWords, 0);
  // The word constants count from 1, hence the - 1 for the vector index. The curve spans pairs 1
  // to 2 of the value array.
  record[kCurveUserId - 1] = 1;
  record[kCurveFirstPair - 1] = 1;
  record[kCurveLastPair - 1] = 2;
  record[kCurveKind - 1] = kCurveTabulated;
  db_append(slot::ip_lc_idat, record);
  db_expand(slot::ip_lc_rdat, kCurveRecordWords);
  ig(kCurveCount) = 1;
  rg(kTimeStep) = 1e-6;
  rg(kCurrentTime) = 1e-3;
}

std::vector<int32_t> all_nodes(int32_t n) {
  std::vector<int32_t> list(static_cast<size_t>(n));
  // Descending order: n = 3 gives 3, 2, 1.
  for (int32_t k = 0; k < n; ++k) list[static_cast<size_t>(k)] = n - k;
  return list;
}

void MassDamping(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  model(n);
  db_append(slot::ip_damp_idata, std::vector<int32_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  db_expand(slot::ip_damp_rdata, 10);
  // One command owns list entries 1 to n; the second pointer is one past its end, so n = 1000
  // gives 1, 1001.
  db_append(slot::ip_damp_ptr, std::vector<int32_t>{1, n + 1});
  db_append(slot::ip_damp_list, all_nodes(n));
  ig(kDampingOn) = 1;
  for (auto _ : state) damping_();
  state.counters["node-cycles/s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

void AddedMassPhases(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  model(n);
  // Words 4 and 5 bound the command's part of the list, 1 to n with both ends included, so no
  // separate pointer array is appended as for mass damping.
  db_append(slot::ip_addmass_idata, std::vector<int32_t>{1, 0, 0, 1, n, 0, 0, 0, 0, 0});
  db_append(slot::ip_addmass_rdata, std::vector<double>{5.0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  std::vector<int32_t> list = all_nodes(n);
  // Turns the descending list into 1 to n, so this benchmark names the nodes in storage order,
  // unlike mass damping.
  std::reverse(list.begin(), list.end());
  db_append(slot::ip_addmass_list, list);
  ig(kAddedMassCount) = 1;
  for (auto _ : state) {
    // Both phases run in each iteration, so one node-cycle in the counter covers the pair of
    // calls.
    added_mass_(1);
    added_mass_(2);
  }
  state.counters["node-cycles/s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

void PeriodicTying(benchmark::State& state) {
  const int32_t pairs = static_cast<int32_t>(state.range(0));
  // Node k is tied to node pairs + k, so no node is in two pairs: with 1000 pairs, 1 goes with
  // 1001 and 1000 with 2000.
  const int32_t n = 2 * pairs;
  model(n);
  std::vector<double> frames(100, 0.0);
  // Words 11-29: N1 = N2 = x, T1 = T2 = z, U1 = U2 = -y.
  for (int base : {10, 20}) {
    // Base 10 sets indices 10, 15 and 17, that is words 11, 16 and 18: x of N1, z of T1 and y of
    // U1. U is N cross T, since x cross z is -y. Base 20 repeats the same frame for the second
    // side.
    frames[static_cast<size_t>(base)] = 1.0;
    frames[static_cast<size_t>(base + 5)] = 1.0;
    frames[static_cast<size_t>(base + 7)] = -1.0;
  }
  db_append(slot::ip_bc_periodic_rdata, frames);
  db_expand(slot::ip_bc_periodic_idata, 100);
  db_append(slot::ip_bc_periodic_ptr, std::vector<int32_t>{1, pairs + 1});
  std::vector<int32_t> list;
  for (int32_t k = 1; k <= pairs; ++k) list.insert(list.end(), {k, pairs + k});
  db_append(slot::ip_bc_periodic_list, list);
  ig(kBcPeriodicCount) = 1;
  // Force and mass are passed as arguments here, three values and one value per node, and the same
  // vectors are reused by every iteration.
  std::vector<double> force(3 * static_cast<size_t>(n), 1.0), mass(static_cast<size_t>(n), 1.0);
  for (auto _ : state) bc_periodic_(force, mass);
  state.counters["pair-cycles/s"] =
      benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kIsIterationInvariantRate);
}

void StiffnessDamping(benchmark::State& state) {
  const int32_t elements = static_cast<int32_t>(state.range(0));
  // One node is enough, because the arrays filled below are sized by elements and integration
  // points.
  model(1);
  constexpr int32_t kPoints = 8;
  ig(kSolidCountFirst + 1) = elements;
  // Six components at eight points make 48 values per element; the volume has one value per point.
  db_expand(slot::ip_hexl_stress, 6LL * kPoints * elements);
  db_expand(slot::ip_hexl_deps, 6LL * kPoints * elements);
  db_expand(slot::ip_hexl_volume, int64_t{kPoints} * elements);
  db_expand(slot::ip_hexl_fail, elements);
  db_expand(slot::ip_hexl_damp_stress, 6LL * kPoints * elements);
  // Every element points to part 1, which points to material 1, so the three index arrays must
  // agree.
  db_append(slot::ip_hexl_pid, std::vector<int32_t>(static_cast<size_t>(elements), 1));
  db_append(slot::ip_part_matid, std::vector<int32_t>{1});
  db_append(slot::ip_mat_type, std::vector<int32_t>{1});
  std::vector<float> data;
  for (int32_t e = 0; e < elements; ++e) data.insert(data.end(), {1e3f, 1e-5f});
  db_append(slot::ip_hexl_damp_data, data);
  for (int64_t k = 1; k <= 6LL * kPoints * elements; ++k) db_at(slot::ip_hexl_deps, k) = 1e-6;
  for (int64_t k = 1; k <= int64_t{kPoints} * elements; ++k) db_at(slot::ip_hexl_volume, k) = 1e-6;
  for (auto _ : state) {
    damping_stiff_(1);
    damping_stiff_(2);
  }
  // Converting before multiplying forms the product in double. 1000 elements count as 8000 points
  // for one run of both phases.
  state.counters["point-cycles/s"] = benchmark::Counter(
      static_cast<double>(kPoints) * elements, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(MassDamping)->RangeMultiplier(10)->Range(1000, 1000000)->UseRealTime();
BENCHMARK(AddedMassPhases)->RangeMultiplier(10)->Range(1000, 1000000)->UseRealTime();
// The argument counts pairs, so the largest case has 200000 nodes.
BENCHMARK(PeriodicTying)->RangeMultiplier(10)->Range(1000, 100000)->UseRealTime();
BENCHMARK(StiffnessDamping)->RangeMultiplier(10)->Range(1000, 100000)->UseRealTime();
BENCHMARK_MAIN();
