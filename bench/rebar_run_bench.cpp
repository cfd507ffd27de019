// Rebar in the run: the force update per truss-cycle (plain, and with hinges
// and the strain-rate iteration), and the force transfer and velocity update
// per rebar node-cycle, for 10^3 to 10^6 rebar nodes on straight bars along
// x through a 40 x 40 x 40 block, of unit linear hexahedra or of 27-node
// quadratic hexahedra twice that size (hosts hexl or hexq). The bars are
// stretched a little every cycle so that every truss takes its plastic path
// and every node its bond law.
//
// The force update runs in seven loads: the bars of the first two have no
// yield curve (yield stress 0: every truss flows back to zero stress each
// cycle, at one fixed plastic rate), plain and with hinges and rate; the
// others have a hardening curve and start on it, so that a truss stays
// elastic (a yield stress far above its stress), or flows every cycle at
// about its stretch rate, without or with the rate factor, on straight bars
// or on bars bent a little at every inner node so that the hinges carry
// moments.
//
// Counters: "per_truss" and "per_node" seconds per truss-cycle or rebar
// node-cycle; compare with "per_element" of solid_bench (hexl
// element-cycle). The transfer and the velocity update are also timed
// apart; their counters are of wall time, so that they hold at any thread
// count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "connectors/rebar/rebar_records.h"
#include "connectors/rebar/rebar_run.h"
#include "connectors_entry.h"
#include "curves.h"
#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "model/build/build_internal.h"
#include "model/build/build_placeholders.h"
#include "scratch_build.h"

namespace {

using namespace rebar;

constexpr int32_t kBlock = 40;  // 64,000 hexl or 8,000 hexq host the bars

// Natural coordinates of the 27 nodes of a hexq, in the class's node order.
constexpr int8_t kHexqNode[27][3] = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1},  {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1},
    {-1, 1, 1},   {0, -1, -1}, {1, 0, -1},  {0, 1, -1},  {-1, 0, -1}, {0, -1, 1}, {1, 0, 1},
    {0, 1, 1},    {-1, 0, 1},  {-1, -1, 0}, {1, -1, 0},  {1, 1, 0},   {-1, 1, 0}, {-1, 0, 0},
    {1, 0, 0},    {0, -1, 0},  {0, 1, 0},   {0, 0, -1},  {0, 0, 1},   {0, 0, 0}};

// The part command of ID 1 (material 1), NODE and ELEMENT_QHEX of a block of (n/2)^3 hexq of
// edge 2 from the origin, their nodes on the unit lattice.
void store_hexq_block(int32_t n) {
  store_part_and_lattice_nodes(n);
  const int32_t m = n + 1;
  auto id = [m](int32_t i, int32_t j, int32_t k) { return 1 + i + m * (j + m * k); };
  std::vector<int32_t> hexes;
  int32_t e = 1;
  for (int32_t k = 1; k < n; k += 2)
    for (int32_t j = 1; j < n; j += 2)
      for (int32_t i = 1; i < n; i += 2) {
        hexes.push_back(e++);
        hexes.push_back(1);
        for (const auto& q : kHexqNode) hexes.push_back(id(i + q[0], j + q[1], k + q[2]));
      }
  db_append(db_sub(slot::ip_ikey, kKeywordElementQhex), hexes);
  keyword_command_count(kKeywordElementQhex) = e - 1;
  keyword_record_length(0, kKeywordElementQhex) = 29;
}

// How the bars of the force update are loaded.
struct BarLoad {
  const char* name = "zero_yield";
  bool hinges = false, rate = false;
  double yield = 0.0;  // of the hardening curve at zero plastic strain; 0: no curve
  bool bent = false;   // inner nodes off the line, so that the hinges carry moments
};

constexpr double kRateC = 0.05, kRateEps0 = 1.0;
constexpr double kStretch = 1e-6, kStep = 1e-6;  // strain per cycle and time step

const BarLoad kLoads[] = {
    {"zero_yield", false, false, 0.0, false},      {"zero_yield_hinge_rate", true, true, 0.0, false},
    {"elastic", false, false, 1e11, false},        {"plastic", false, false, 4e8, false},
    {"rate", false, true, 4e8, false},             {"hinge", true, false, 4e8, true},
    {"hinge_rate", true, true, 4e8, true}};

// The yield curve sy0 + 1e9 ep as the next tabulated curve record; its index.
int32_t store_yield_curve(double sy0) {
  const int32_t index = ig(kCurveCount) + 1;
  const auto first = static_cast<int32_t>(db_view(slot::ip_lc_val).size() / 2 + 1);
  db_append(slot::ip_lc_val, std::vector<double>{0.0, sy0, 10.0, sy0 + 1e10});
  std::vector<int32_t> record(kCurveRecordWords, 0);
  record[kCurveUserId - 1] = index;
  record[kCurveFirstPair - 1] = first;
  record[kCurveLastPair - 1] = first + 1;
  record[kCurveKind - 1] = kCurveTabulated;
  db_append(slot::ip_lc_idat, record);
  db_expand(slot::ip_lc_rdat, kCurveRecordWords);
  ig(kCurveCount) = index;
  return index;
}

// `count` rebar nodes on bars along x, 0.25 apart, each bar 100 nodes long;
// trusses between neighbours on a bar; hinges at the inner nodes when asked.
// A bar with a curve starts on it: at its yield stress, times the rate
// factor at the stretch rate when rated.
void bars_in_block(int32_t count, bool hinges, bool rate, bool hexq = false,
                   const BarLoad& load = BarLoad{}) {
  fresh_run();
  if (hexq)
    store_hexq_block(kBlock);
  else
    store_unit_block(kBlock);
  BuildState build;
  build_through_topology(build);
  ig(kMaterialCount) = std::max(ig(kMaterialCount), part_mid_(1));
  const int32_t first = ig(kNodeCount);
  const int32_t per_bar = 100, bars = count / per_bar;
  const int32_t trusses_count = bars * (per_bar - 1);
  ig(kNodeCount) = first + count;
  for (slot::R s : {slot::ip_node_coord, slot::ip_node_old_coord, slot::ip_node_velo,
                    slot::ip_node_force, slot::ip_node_ini_coord})
    db_expand(s, 3LL * count);
  for (slot::R s : {slot::ip_node_mass, slot::ip_node_addmass, slot::ip_node_addstat})
    db_expand(s, count);
  db_expand(slot::ip_rebar_inode, int64_t{kWords} * count);
  db_expand(slot::ip_rebar_rnode, int64_t{kWords} * count);
  db_expand(slot::ip_rebar_itruss, int64_t{kWords} * trusses_count);
  db_expand(slot::ip_rebar_rtruss, int64_t{kWords} * trusses_count);
  db_expand(slot::ip_rebar_iglob, kWords);
  db_expand(slot::ip_rebar_rglob, kWords);
  ig(kRebarNodeCount) = count;
  ig(kRebarTrussCount) = trusses_count;
  ig(kRebarGroupCount) = 1;
  iglob(1, 1) = 1;
  const double d = 0.02, area = 0.785398 * d * d, length = 0.25, rho = 7800.0, young = 2e11;
  const int32_t curve = load.yield > 0.0 ? store_yield_curve(load.yield) : 0;
  const double start_stress =
      load.yield * (rate ? std::pow(1.0 + kStretch / kStep / kRateEps0, kRateC) : 1.0);
  int32_t t = 0;
  for (int32_t b = 0; b < bars; ++b) {
    const double y = 0.5 + std::fmod(b * 0.6180339887, 1.0) * (kBlock - 1);
    const double z = 0.5 + std::fmod(b * 0.4142135623, 1.0) * (kBlock - 1);
    for (int32_t q = 0; q < per_bar; ++q) {
      const int32_t r = b * per_bar + q + 1, node = first + r;
      double* x = &db_at(slot::ip_node_coord, 3LL * node - 2);
      x[0] = 0.3 + length * q, x[1] = y, x[2] = z;
      if (load.bent && q % 2 == 1) x[1] += 1e-3;
      db_at(slot::ip_node_mass, node) = rho * area * length;
      inode(r, kNodeIndex) = node;
      inode(r, kNodePart) = 1;
      if (hinges && q > 0 && q + 1 < per_bar) {
        inode(r, kNodeHingeA) = r - 1, inode(r, kNodeHingeB) = r + 1;
        inode(r, kNodeHingeTrussA) = t, inode(r, kNodeHingeTrussB) = t + 1;
        rnode(r, kNodeHingeYoung) = young, rnode(r, kNodeHingeYield) = 4e8;
        rnode(r, kNodeHingeDiameter) = d;
      }
      if (q + 1 == per_bar) continue;
      ++t;
      itruss(t, kTrussEnd1) = r, itruss(t, kTrussEnd2) = r + 1;
      itruss(t, kTrussNode1) = node, itruss(t, kTrussNode2) = node + 1;
      itruss(t, kTrussPart) = 1, itruss(t, kTrussPartId) = 1, itruss(t, kTrussId) = t;
      itruss(t, kTrussBend) = hinges ? 1 : 0;
      rtruss(t, kTrussMass) = rho * area * length, rtruss(t, kTrussYoung) = young;
      rtruss(t, kTrussArea) = area, rtruss(t, kTrussDiameter) = d;
      rtruss(t, kTrussDiameter0) = d;
      rtruss(t, kTrussLength) = rtruss(t, kTrussCurrentLength) = length;
      rtruss(t, kTrussTauf) = 1e6, rtruss(t, kTrussStepCap) = 1e20;
      rtruss(t, kTrussNecking) = 1e20, rtruss(t, kTrussWc) = 1e12;
      if (rate) rtruss(t, kTrussRateC) = kRateC, rtruss(t, kTrussRateEps0) = kRateEps0;
      itruss(t, kTrussCurve) = curve;
      rtruss(t, kTrussStress) = start_stress;
    }
  }
  ig(kModelBuildPhase) = 0;
  init_rebar_3_();
  if (load.bent)
    for (int32_t k = 1; k <= trusses_count; ++k) {
      // The start length of the bent bar, so that it starts unstrained.
      const double* x1 = &db_at(slot::ip_node_coord, 3LL * itruss(k, kTrussNode1) - 2);
      const double* x2 = &db_at(slot::ip_node_coord, 3LL * itruss(k, kTrussNode2) - 2);
      const double l = std::hypot(x2[0] - x1[0], x2[1] - x1[1], x2[2] - x1[2]);
      rtruss(k, kTrussLength) = rtruss(k, kTrussCurrentLength) = l;
    }
  rg(kTimeStep) = kStep;
}

// Stretches every bar by 1e-6 of its length along x about the block's middle.
void stretch(int32_t count) {
  const int32_t first = ig(kNodeCount) - count;
  for (int32_t r = 1; r <= count; ++r) {
    double* x = &db_at(slot::ip_node_coord, 3LL * (first + r) - 2);
    x[0] += kStretch * (x[0] - 0.5 * kBlock);
  }
}

void BM_RebarForceUpdate(benchmark::State& state) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  const BarLoad& load = kLoads[state.range(1)];
  bars_in_block(count, load.hinges, load.rate, false, load);
  state.SetLabel(load.name);
  for (auto _ : state) {
    state.PauseTiming();
    stretch(count);
    state.ResumeTiming();
    rebar_force_update_1_();
  }
  const double trusses_count = ig(kRebarTrussCount);
  state.counters["per_truss"] = benchmark::Counter(
      trusses_count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RebarTransferAndVelocity(benchmark::State& state) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  const bool hexq = state.range(1) != 0;
  bars_in_block(count, false, false, hexq);
  state.SetLabel(hexq ? "hexq" : "hexl");
  stretch(count);
  rebar_force_update_1_();
  for (auto _ : state) {
    state.PauseTiming();
    stretch(count);
    rebar_force_update_1_();
    state.ResumeTiming();
    rebar_transfer_forces_1_();
    rebar_update_velo_1_();
  }
  state.counters["per_node"] = benchmark::Counter(
      count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The two stages of the case above apart: the force transfer alone (the
// velocity update untimed) or the velocity update alone.
void transfer_or_velocity(benchmark::State& state, bool velocity) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  const bool hexq = state.range(1) != 0;
  bars_in_block(count, false, false, hexq);
  state.SetLabel(hexq ? "hexq" : "hexl");
  stretch(count);
  rebar_force_update_1_();
  for (auto _ : state) {
    state.PauseTiming();
    stretch(count);
    rebar_force_update_1_();
    if (velocity) {
      rebar_transfer_forces_1_();
      state.ResumeTiming();
      rebar_update_velo_1_();
    } else {
      state.ResumeTiming();
      rebar_transfer_forces_1_();
      state.PauseTiming();
      rebar_update_velo_1_();
      state.ResumeTiming();
    }
  }
  state.counters["per_node"] = benchmark::Counter(
      count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RebarTransfer(benchmark::State& state) {
  transfer_or_velocity(state, false);
}

void BM_RebarVelocity(benchmark::State& state) {
  transfer_or_velocity(state, true);
}

}  // namespace

BENCHMARK(BM_RebarForceUpdate)
    ->ArgsProduct({{1000, 100000, 1000000}, {0, 1, 2, 3, 4, 5, 6}})
    ->Unit(benchmark::kMillisecond);
#define KESTROM_REBAR_NODE_ARGS       \
  Args({1000, 0})                     \
      ->Args({100000, 0})             \
      ->Args({1000000, 0})            \
      ->Args({1000, 1})               \
      ->Args({100000, 1})             \
      ->Args({1000000, 1})            \
      ->Unit(benchmark::kMillisecond) \
      ->UseRealTime()
BENCHMARK(BM_RebarTransferAndVelocity)->KESTROM_REBAR_NODE_ARGS;
BENCHMARK(BM_RebarTransfer)->KESTROM_REBAR_NODE_ARGS;
BENCHMARK(BM_RebarVelocity)->KESTROM_REBAR_NODE_ARGS;
BENCHMARK_MAIN();
