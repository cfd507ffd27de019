// The rigid-body update on one body of 10^3 to 10^6 listed nodes and on
// 10^3 bodies of 8 nodes each, spinning with the rotation update. Reports
// listed node-cycles per second. Per listed node and cycle the update reads
// the node's mass, free flag, added mass, force and coordinates (the sums)
// and reads and writes its velocity and acceleration: about 120 bytes, plus
// the added-mass copy of every node.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "connectors/rigid/rigid.h"
#include "connectors_entry.h"
#include "database.h"
#include "globals.h"
#include "main_loop.h"

namespace {

void model(int32_t bodies, int32_t per_body) {
  set_global_defaults_();
  db_reset_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 20, pool);
  const int32_t n = bodies * per_body;
  ig(kNodeCount) = n;
  ig(kLogFilesFlag) = 0;
  for (slot::R s :
       {slot::ip_node_force, slot::ip_node_velo, slot::ip_node_coord, slot::ip_node_acc})
    db_expand(s, 3LL * n);
  for (slot::R s : {slot::ip_node_mass, slot::ip_node_addmass, slot::ip_scratch_2}) db_expand(s, n);
  for (slot::I s :
       {slot::ip_node_free, slot::ip_node_bc, slot::ip_node_rigid, slot::ip_node_static})
    db_expand(s, n);
  const int32_t side = static_cast<int32_t>(std::cbrt(static_cast<double>(per_body)) + 0.5);
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t j = (k - 1) % per_body;
    const double x = j % side, y = (j / side) % side, z = j / (side * side);
    db_at(slot::ip_node_coord, 3LL * k - 2) = 0.01 * x + (k - 1) / per_body;
    db_at(slot::ip_node_coord, 3LL * k - 1) = 0.01 * y;
    db_at(slot::ip_node_coord, 3LL * k) = 0.01 * z;
    // A spin of 1 rad/s about z through the body's corner.
    db_at(slot::ip_node_velo, 3LL * k - 2) = -0.01 * y;
    db_at(slot::ip_node_velo, 3LL * k - 1) = 0.01 * x;
    db_at(slot::ip_node_mass, k) = 1.0;
    db_at(slot::ip_node_force, 3LL * k - 2) = 1e-3;
  }
  ig(kRigidBodyCount) = bodies;
  ig(kPartCount) = 1;
  db_expand(slot::ip_rigid_rdata, 100LL * bodies);
  db_expand(slot::ip_rigid_rload, 600LL * bodies);
  db_expand(slot::ip_rigid_iload, 600LL * bodies);
  db_expand(slot::ip_rigid_force, 6LL * bodies);
  db_expand(slot::ip_rigid_idata, 10LL * bodies);
  db_expand(slot::ip_rigid_nptr, bodies + 1LL);
  db_expand(slot::ip_rigid_node, n);
  db_expand(slot::ip_rigid_pid, bodies);
  db_append(slot::ip_rigid_ptr_pre, std::vector<int32_t>(6 * bodies + 6, 1));
  db_append(slot::ip_part_i2u, std::vector<int32_t>{1});
  db_append(slot::ip_part_eptr, std::vector<int32_t>{1, 1});
  db_expand(slot::ip_part_rdata, 1000);
  db_at(slot::ip_rigid_nptr, 1) = 1;
  int32_t position = 0;
  std::vector<int32_t> flags(n, 0);
  for (int32_t b = 1; b <= bodies; ++b) {
    std::fill(flags.begin(), flags.end(), 0);
    for (int32_t j = 0; j < per_body; ++j) flags[(b - 1) * per_body + j] = 1;
    db_at(slot::ip_rigid_pid, b) = 1;
    rigid::init_rigid_2b_(flags, position, b, nullptr, 1, rigid::kModeRigidPart);
  }
  rg(kTimeStep) = rg(kPreviousTimeStep) = 1e-6;
  rg(kCurrentTime) = 1e-3;
  rg(kAsciiInterval) = 1.0;
}

void RigidOneBody(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  model(1, n);
  for (auto _ : state) rigid_body_(0);
  state.counters["node-cycles/s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

void RigidSmallBodies(benchmark::State& state) {
  const int32_t bodies = static_cast<int32_t>(state.range(0));
  model(bodies, 8);
  for (auto _ : state) rigid_body_(0);
  state.counters["node-cycles/s"] = benchmark::Counter(
      static_cast<double>(8 * bodies), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(RigidOneBody)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->ArgNames({"nodes"})
    ->UseRealTime();
BENCHMARK(RigidSmallBodies)->Arg(1000)->ArgNames({"bodies"})->UseRealTime();
BENCHMARK_MAIN();
