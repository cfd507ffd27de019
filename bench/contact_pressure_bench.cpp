// Cost of the nodal contact fields at an output moment: contact pressure,
// friction stress and ratio, friction energy and wear (contact_pressure2_1_)
// and load pressure (contact_pressure2_2_) for 1e5 to 1e6 nodes, every
// third node without area, without constraints and without split groups
// (the common model), and with one constraint level in which every fourth
// node hands its share to two masters (quadratic faces). The counter
// "ns/node" is the time of one call of both per node.
//
// Bytes per node and call without constraints: the area (8, read twice),
// four sums (16, the wear and load sums also written for nodes without
// area), five contact outputs and the load pressure (24, written by the seed
// and rewritten per area): about 100. Measured on a shared, loaded machine
// (best of five): 11-16 ns per node from 1e5 to 1e6 nodes, 20-28 ns with
// the constraint level; two threads gain little (the pass is bound by the
// bytes it moves, and the hand-over runs in order).
#include <benchmark/benchmark.h>

#include <vector>

#include "contact/contact_pressure.h"

namespace {

struct Model {
  std::vector<double> area, normal;
  std::vector<int32_t> kind;
  std::vector<float> pressure, friction, wear, load;
  std::vector<float> p, s, r, e, w, lp;
  std::vector<int32_t> ptr_free, free_list, ptr_node, icon1, icon2, merge_n2f;
  std::vector<double> rcon2;
  NodalTables t;

  Model(int64_t n, bool constrained)
      : area(n),
        normal(3 * n, 0.0),
        kind(n, 1),
        pressure(n),
        friction(n),
        wear(n),
        load(n),
        p(n),
        s(n),
        r(n),
        e(n),
        w(n),
        lp(n) {
    for (int64_t k = 0; k < n; ++k) {
      area[k] = k % 3 == 2 ? 0.0 : 1.0e-4;
      normal[3 * k + 2] = 1.0;
      pressure[k] = 1.0f + 0.001f * static_cast<float>(k % 97);
      friction[k] = 0.3f * pressure[k];
      wear[k] = 1.0e-9f;
      load[k] = 2.0f;
    }
    t.nodes = n;
    t.area = area.data();
    t.normal = normal.data();
    t.kind = kind.data();
    if (!constrained) return;
    icon1.assign(n + 1, 1);
    for (int64_t k = 0; k < n; ++k) {
      icon1[k] = static_cast<int32_t>(icon2.size()) + 1;
      if (k % 4 != 3 || k < 2) continue;
      free_list.push_back(static_cast<int32_t>(k + 1));
      icon2.push_back(static_cast<int32_t>(k - 1));
      icon2.push_back(static_cast<int32_t>(k));
      rcon2.push_back(0.5);
      rcon2.push_back(0.5);
    }
    icon1[n] = static_cast<int32_t>(icon2.size()) + 1;
    ptr_free = {1, static_cast<int32_t>(free_list.size()) + 1};
    ptr_node = {1, 1};
    merge_n2f.assign(n, 0);
    t.levels = 1;
    t.ptr_free = ptr_free.data(), t.free_list = free_list.data();
    t.ptr_node = ptr_node.data(), t.node_list = free_list.data();
    t.icon1 = icon1.data(), t.icon2 = icon2.data(), t.rcon2 = rcon2.data();
    t.merge_n2f = merge_n2f.data();
  }
};

void run(benchmark::State& state, bool constrained) {
  const int64_t n = state.range(0);
  Model m(n, constrained);
  const ContactPressureFields out{m.p.data(), m.s.data(), m.r.data(), m.e.data(), m.w.data()};
  for (auto _ : state) {
    contact_pressure2_1_(m.t, m.pressure.data(), m.friction.data(), m.wear.data(), out, false);
    contact_pressure2_2_(m.t, m.load.data(), m.lp.data());
    benchmark::DoNotOptimize(m.p.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns/node"] =
      benchmark::Counter(static_cast<double>(n) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ContactPressure(benchmark::State& state) {
  run(state, false);
}
void BM_ContactPressureConstrained(benchmark::State& state) {
  run(state, true);
}
BENCHMARK(BM_ContactPressure)
    ->Arg(100000)
    ->Arg(300000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ContactPressureConstrained)
    ->Arg(100000)
    ->Arg(300000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
