// Rows per second of the node and element histories for growing selections.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "database.h"
#include "globals.h"
#include "output_entry.h"
#include "units.h"

namespace {

constexpr int kNodeOut = 104;
constexpr int kElementOut = 105;

// Resets the store first, so each call builds its model afresh whatever the last benchmark left.
// Slots are expanded before they are filled, and the indices written here start at 1.
void set_up_model(int32_t nodes, int32_t elements) {
  set_global_defaults_();
  db_reset_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1000, pool);
  ig(kNodeCount) = nodes;
  for (slot::R s :
       {slot::ip_node_coord, slot::ip_node_ini_coord, slot::ip_node_velo, slot::ip_node_acc})
    db_expand(s, 3LL * nodes);
  db_expand(slot::ip_node_i2u, nodes);
  db_expand(slot::ip_output_inode, nodes);
  db_expand(slot::ip_output_rnode, 10LL * nodes);
  for (int32_t n = 1; n <= nodes; ++n) {
    db_at(slot::ip_node_i2u, n) = n;
    db_at(slot::ip_output_inode, n) = n;
    // Three consecutive entries per node: node 2 fills entries 4, 5 and 6 with 0.002, 1.002 and
    // 2.002.
    for (int k = 0; k < 3; ++k) db_at(slot::ip_node_coord, 3LL * n - 2 + k) = 0.001 * n + k;
  }
  ig(kOutputNodeCount) = nodes;
  // hexl elements of part 1 (elastic), every one selected.
  ig(kSolidCountFirst + 1) = elements;
  db_expand(slot::ip_hexl_i2u, elements);
  db_expand(slot::ip_hexl_pid, elements);
  // 48 values per element are 8 points times 6 components, in line with the 8 volumes below.
  db_expand(slot::ip_hexl_stress, 48LL * elements);
  db_expand(slot::ip_hexl_strain, 48LL * elements);
  db_expand(slot::ip_hexl_volume, 8LL * elements);
  db_expand(slot::ip_part_matid, 1);
  db_expand(slot::ip_mat_type, 1);
  db_at(slot::ip_part_matid, 1) = 1;
  db_at(slot::ip_mat_type, 1) = 1;
  db_expand(slot::ip_output_element, 2LL * elements);
  for (int32_t e = 1; e <= elements; ++e) {
    db_at(slot::ip_hexl_i2u, e) = e;
    db_at(slot::ip_hexl_pid, e) = 1;
    // Each selection takes two entries, the element and then the value 2: element 3 writes 3 to
    // entry 5 and 2 to entry 6.
    db_at(slot::ip_output_element, 2LL * e - 1) = e;
    db_at(slot::ip_output_element, 2LL * e) = 2;
  }
  ig(kOutputElementCount) = elements;
  // Writing to /dev/null keeps disk speed out of the measured time.
  unit_open(kNodeOut, "/dev/null", UnitMode::kWrite);
  unit_open(kElementOut, "/dev/null", UnitMode::kWrite);
}

void NodeRows(benchmark::State& state) {
  const auto nodes = static_cast<int32_t>(state.range(0));
  set_up_model(nodes, 0);
  for (auto _ : state) write_output_node_();
  state.SetItemsProcessed(state.iterations() * nodes);
  // Both units are closed although only one is timed, because set_up_model opens both on every
  // call.
  unit_close(kNodeOut);
  unit_close(kElementOut);
}
BENCHMARK(NodeRows)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void ElementRows(benchmark::State& state) {
  const auto elements = static_cast<int32_t>(state.range(0));
  set_up_model(1, elements);
  for (auto _ : state) write_output_element_();
  // Counts eight items per element, so 100 elements make 800 per iteration and the rate compares
  // with NodeRows by row, not by element.
  state.SetItemsProcessed(state.iterations() * elements * 8);
  unit_close(kNodeOut);
  unit_close(kElementOut);
}
BENCHMARK(ElementRows)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
