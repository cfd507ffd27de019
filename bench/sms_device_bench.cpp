// The SMS solve of a cycle on the CPU (sms_solve_, three directions each on
// one thread) against the conjugate-gradient module on the host device, on
// the same scaled matrix: a cube of side s nodes (s = 22, 46, 100: about
// 1e4, 1e5, 1e6 nodes), each node coupled to its 26 neighbours as in a
// hexahedral mesh (unit diagonal, coupling -0.035: 27 entries a row, the
// spread of an SMS matrix of factor about 10), loads sin(0.37 q), the mask
// holding the x direction of one face.
//   sms_device_bench                          all sizes, 1 thread and all cores
//   sms_device_bench --benchmark_filter=/46/  one size
// Arguments: side, thread count (0: all cores). Each benchmark iteration runs
// both solves once, alternately; the counters are the fastest of each (least
// disturbed by other load): us per node-solve (= per node-cycle), the
// iterations of the device solve and of the CPU's three directions, ns per
// node and iteration (of the three directions), bytes
// per node-cycle moved to and from memory (from the arrays each loop reads
// and writes: kCpuIteration, kDeviceIteration and their per-solve terms)
// and the ratio device / CPU. On a shared machine run with
// OMP_WAIT_POLICY=passive (see bench/cycle/cycle_bench.py).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "bench_threads.h"
#include "database.h"
#include "db_put.h"
#include "elements_entry.h"
#include "globals.h"
#include "gpu/conjugate_gradient.h"
#include "keyword_directory.h"

namespace {

constexpr float kCoupling = -0.035f;

// Bytes per node of one direction-iteration of the CPU solve: the product
// over the upper entries (row start, 14 values and columns, p gathered, q
// scattered read and written, q cleared first), the masked p.q (interleaved
// mask, q, p), the update (interleaved acceleration read and written, p, r
// read and written, q) and the new direction (p read and written, r).
constexpr double kCpuIteration =
    (2 * 8) + (4 + 14 * 8 + 8 + 16) + (12 + 8 + 8) + (48 + 8 + 16 + 8) + (16 + 8);
// Per direction and solve: the masked, scaled start (acceleration cleared,
// mask, force, scale; r and p written), the first residual norm, and the
// final scaling of the accelerations (per node, once).
constexpr double kCpuSolve = 48 + 12 + 24 + 8 + 2 * 8 + 2 * 8 + 8;
constexpr double kCpuFinal = 48 + 8;
// Bytes per node (3 unknowns) of one device iteration: the product (row
// start, 27 values and columns, x gathered, y written), y times the mask,
// the dot of direction and product (products written, then summed), the two
// axpy, the residual norm, scal and add of the new direction.
constexpr double kDeviceIteration = (4 + 27 * 8 + 24 + 48) + (24 + 12 + 24) + (48 + 48 + 24) +
                                    2 * (48 + 24) + (24 + 48 + 24) + (24 + 24) + (48 + 24);
// Per solve: the uploads of load and mask, the cleared solution, the masked
// load, its two copies, the first norm and the download.
constexpr double kDeviceSolve = 48 + 24 + 48 + 60 + 96 + 96 + 48;

struct Cube {
  int side = 0;
  int64_t n = 0;
  int64_t index(int i, int j, int k) const { return i + side * (j + int64_t{side} * k); }
};

// The scaled matrix in both layouts: the CPU's upper rows (1-based, halved
// unit diagonal first) in the database, the device's full rows (0-based,
// diagonal first) in the vectors.
struct Matrix {
  std::vector<int32_t> rowStart{0}, column;
  std::vector<float> values;
};

Matrix build(const Cube& c) {
  Matrix full;
  std::vector<int32_t> row{1}, col;
  std::vector<float> val;
  for (int k = 0; k < c.side; ++k)
    for (int j = 0; j < c.side; ++j)
      for (int i = 0; i < c.side; ++i) {
        const int64_t r = c.index(i, j, k);
        full.column.push_back(static_cast<int32_t>(r));
        full.values.push_back(1.0f);
        col.push_back(static_cast<int32_t>(r + 1));
        val.push_back(0.5f);
        for (int dk = -1; dk <= 1; ++dk)
          for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di) {
              const int a = i + di, b = j + dj, e = k + dk;
              if (a < 0 || b < 0 || e < 0 || a >= c.side || b >= c.side || e >= c.side) continue;
              const int64_t q = c.index(a, b, e);
              if (q == r) continue;
              full.column.push_back(static_cast<int32_t>(q));
              full.values.push_back(kCoupling);
              if (q < r) continue;
              col.push_back(static_cast<int32_t>(q + 1));
              val.push_back(kCoupling);
            }
        full.rowStart.push_back(static_cast<int32_t>(full.column.size()));
        row.push_back(static_cast<int32_t>(col.size()) + 1);
      }
  put(slot::ip_sms_row, row);
  put(slot::ip_sms_col, col);
  put(slot::ip_sms_val, val);
  return full;
}

// The node force and the mask: the x direction of the face i = 0 held.
struct Loads {
  std::vector<double> force;
  std::vector<int32_t> mask;
};

Loads loads(const Cube& c) {
  Loads l;
  l.force.resize(3 * c.n);
  for (int64_t q = 0; q < 3 * c.n; ++q) l.force[q] = std::sin(0.37 * static_cast<double>(q));
  l.mask.assign(3 * c.n, 1);
  for (int64_t r = 0; r < c.n; r += c.side) l.mask[3 * r] = 0;
  return l;
}

void fresh_database(const Cube& c, const Loads& l) {
  db_reset_();
  clear_keyword_counts_();
  set_global_defaults_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 22, pool);
  ig(kNodeCount) = static_cast<int32_t>(c.n);
  put(slot::ip_sms_precon, std::vector<double>(c.n, 1.0));
  put(slot::ip_node_bc, std::vector<int32_t>(c.n, 0));
  put(slot::ip_node_acc, std::vector<double>(3 * c.n, 0.0));
  put(slot::ip_node_force, l.force);
}

// Iterations of one direction of the CPU solve: its recurrence on the full
// rows, until the squared residual falls by 1e-8 (at most 200).
int cpu_iterations(const Matrix& m, const Loads& l, int64_t n, int d) {
  std::vector<double> r(n), p(n), q(n);
  for (int64_t k = 0; k < n; ++k) r[k] = p[k] = l.mask[3 * k + d] ? l.force[3 * k + d] : 0.0;
  double rho0 = 0.0;
  for (double v : r) rho0 += v * v;
  double rho = rho0;
  for (int it = 1; it <= ConjugateGradient::kMaxIterations; ++it) {
    double pq = 0.0;
    for (int64_t k = 0; k < n; ++k) {
      double s = 0.0;
      for (int32_t e = m.rowStart[k]; e < m.rowStart[k + 1]; ++e) s += m.values[e] * p[m.column[e]];
      q[k] = l.mask[3 * k + d] ? s : 0.0;
      pq += p[k] * q[k];
    }
    const double alpha = rho / pq;
    double rho1 = 0.0;
    for (int64_t k = 0; k < n; ++k) {
      r[k] -= alpha * q[k];
      rho1 += r[k] * r[k];
    }
    if (rho1 / rho0 <= ConjugateGradient::kTolerance) return it;
    for (int64_t k = 0; k < n; ++k) p[k] = rho1 / rho * p[k] + r[k];
    rho = rho1;
  }
  return ConjugateGradient::kMaxIterations;
}

void BM_SmsSolve(benchmark::State& state) {
  Cube c;
  c.side = static_cast<int>(state.range(0));
  c.n = int64_t{c.side} * c.side * c.side;
  const Threads threads(state.range(1));
  const Loads l = loads(c);
  fresh_database(c, l);
  Matrix m = build(c);
  int cpu_counts = 0;
  for (int d = 0; d < 3; ++d) cpu_counts += cpu_iterations(m, l, c.n, d);

  ConjugateGradient cg(
      ConjugateInitParam{m.values.data(), m.rowStart.data(), m.column.data(),
                         static_cast<int32_t>(m.values.size()), static_cast<int32_t>(3 * c.n)},
      0, 0, "");
  cg.allocateMemory();
  cg.setDeviceMemoryInit();
  std::vector<double> solution(3 * c.n), force = l.force, w(3 * c.n);
  std::vector<int32_t> mask = l.mask;
  const int32_t n32 = static_cast<int32_t>(c.n);
  const auto region = [&](int d) { return std::span<double>(w.data() + d * c.n, c.n); };
  double cpu = 1e30, device = 1e30;
  for (auto _ : state) {
    state.PauseTiming();
    put(slot::ip_sms_bc, l.mask);
    state.ResumeTiming();
    cpu =
        std::min(cpu, seconds_of([&] {
                   sms_solve_(n32, region(0), region(1), region(2), ConjugateGradient::kTolerance);
                 }));
    device =
        std::min(device, seconds_of([&] {
                   cg.execute(ConjugateRuntimeParam{solution.data(), force.data(), mask.data()});
                 }));
    benchmark::ClobberMemory();
  }
  cg.releaseMemory();
  const double nodes = static_cast<double>(c.n);
  const int iterations = cg.lastIterations();
  state.counters["nodes"] = nodes;
  state.counters["cpu_us"] = cpu * 1e6 / nodes;
  state.counters["device_us"] = device * 1e6 / nodes;
  state.counters["device_over_cpu"] = device / cpu;
  state.counters["cpu_iterations"] = cpu_counts;
  state.counters["device_iterations"] = iterations;
  // Per node and iteration of all three directions (the CPU's iterations of
  // its three directions counted a third each).
  state.counters["cpu_ns_it"] = cpu_counts > 0 ? cpu * 1e9 / (nodes * cpu_counts / 3.0) : 0.0;
  state.counters["device_ns_it"] = iterations > 0 ? device * 1e9 / (nodes * iterations) : 0.0;
  state.counters["cpu_B"] = kCpuIteration * cpu_counts + 3 * kCpuSolve + kCpuFinal;
  state.counters["device_B"] = kDeviceIteration * iterations + kDeviceSolve;
}

}  // namespace

BENCHMARK(BM_SmsSolve)
    ->ArgsProduct({{22, 46, 100}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK_MAIN();
