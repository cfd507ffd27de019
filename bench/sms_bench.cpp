// Mass-scaling passes of the acceleration stage on a grid of 64,000 nodes
// (40 x 40 x 40, each node coupled to its 26 neighbours as in a hexahedral
// mesh), at 1 thread and at all cores (argument: thread count, 0 = all).
//
// Counters: "per_node" wall seconds per node of one call; for sms_solve_ also
// "per_node_iteration", per node and conjugate-gradient iteration (the
// iterations of one solve counted once up front by a residual check).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "database.h"
#include "db_put.h"
#include "elements_entry.h"
#include "globals.h"
#include "keyword_directory.h"
#include "sms.h"

namespace {

// Moving kSide changes the node count with its cube: 40 gives 64,000 nodes.
constexpr int kSide = 40;
// Held in 64 bits, so products such as 3 * kNodes and 6 * (kNodes + 1) are also computed in 64
// bits.
constexpr int64_t kNodes = int64_t{kSide} * kSide * kSide;

// One-based node number with i running fastest: (0, 0, 0) gives 1 and (39, 39, 39) gives 1 + 39 +
// 40 * (39 + 40 * 39) = 64,000. Callers keep i, j and k within 0 to kSide - 1, since a value
// outside would alias another node.
int32_t index_of(int i, int j, int k) {
  return 1 + i + kSide * (j + kSide * k);
}

// The constructor resets the database and fills it with all that the three passes read. The load
// and the masses also stay here as vectors, because the linear and rolling passes take them as
// arguments.
struct Grid {
  std::vector<double> force, mass;
  Grid() {
    db_reset_();
    clear_keyword_counts_();
    set_global_defaults_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 22, pool);
    ig(kNodeCount) = static_cast<int32_t>(kNodes);
    // Scaled matrix in the CPU layout: halved unit diagonal, then the upper
    // neighbours with a coupling of -0.018 (diagonally dominant).
    std::vector<int32_t> row{1}, col;
    std::vector<float> val;
    std::vector<double> coord(3 * kNodes);
    for (int k = 0; k < kSide; ++k)
      for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
          // r is one-based like the stored columns, hence r - 1 in the coordinate offsets.
          const int32_t r = index_of(i, j, k);
          coord[3 * (r - 1)] = 0.01 * i;
          coord[3 * (r - 1) + 1] = 0.01 * j;
          coord[3 * (r - 1) + 2] = 0.01 * k;
          // The diagonal must be the first entry of its row and is stored halved: the symmetric
          // product adds every stored entry twice, so 0.5 acts as 1. With 26 couplings of 0.018
          // the off-diagonal sum is at most 0.468, which keeps the matrix positive definite.
          col.push_back(r);
          val.push_back(0.5f);
          for (int dk = -1; dk <= 1; ++dk)
            for (int dj = -1; dj <= 1; ++dj)
              for (int di = -1; di <= 1; ++di) {
                const int a = i + di, b = j + dj, c = k + dk;
                // Nodes on the boundary have fewer neighbours; a corner node has 7 instead of 26.
                if (a < 0 || b < 0 || c < 0 || a >= kSide || b >= kSide || c >= kSide) continue;
                const int32_t q = index_of(a, b, c);
                // Keeps only neighbours with a higher number, 13 for an interior node, so each
                // pair is stored once. This also skips the node itself, already stored as the
                // diagonal.
                if (q <= r) continue;
                col.push_back(q);
                val.push_back(-0.018f);
              }
          // One-based start of the next row. The first node stores its diagonal and 7 neighbours,
          // so row becomes {1, 9}; after the last node row has kNodes + 1 entries.
          row.push_back(static_cast<int32_t>(col.size()) + 1);
        }
    put(slot::ip_sms_row, row);
    put(slot::ip_sms_col, col);
    put(slot::ip_sms_val, val);
    put(slot::ip_sms_precon, std::vector<double>(kNodes, 1.0));
    put(slot::ip_sms_bc, std::vector<int32_t>(3 * kNodes, 1));
    put(slot::ip_node_bc, std::vector<int32_t>(kNodes, 0));
    put(slot::ip_node_acc, std::vector<double>(3 * kNodes, 0.0));
    put(slot::ip_node_coord, coord);
    put(slot::ip_node_velo, std::vector<double>(3 * kNodes, 0.1));
    put(slot::ip_node_ptr_pre, std::vector<int32_t>(6 * (kNodes + 1), 1));
    mass.assign(kNodes, 1.0);
    put(slot::ip_node_mass, std::vector<double>(kNodes, 0.8));
    force.resize(3 * kNodes);
    // A fixed formula instead of random numbers gives the same load, and so the same iteration
    // count, in each run.
    for (int64_t q = 0; q < 3 * kNodes; ++q) force[q] = std::sin(0.37 * static_cast<double>(q));
    put(slot::ip_node_force, force);
    // One linear command and one rolling command over all nodes.
    std::vector<int32_t> lid(100, 0), list(kNodes);
    lid[1] = 1;
    lid[2] = static_cast<int32_t>(kNodes);
    for (int q = 0; q < 9; ++q) lid[10 + q] = 1;
    std::vector<double> lr(100, 0.0);
    lr[0] = 3.0;
    lr[1] = 1.0;
    // One-based node numbers, shared by the linear and the rolling command.
    for (int64_t q = 0; q < kNodes; ++q) list[q] = static_cast<int32_t>(q + 1);
    put(slot::ip_sms_l_idata, lid);
    put(slot::ip_sms_l_rdata, lr);
    put(slot::ip_sms_l_node, list);
    put(slot::ip_sms_roll_idata, std::vector<int32_t>{1, static_cast<int32_t>(kNodes)});
    put(slot::ip_sms_roll_rdata, std::vector<double>{1.0, 0.0});
    put(slot::ip_sms_roll_list, list);
    put(slot::ip_sms_roll_energy, std::vector<double>(kNodes, 0.0));
    rg(kTimeStep) = 1e-6;
    rg(kTerminationTime) = 1e-3;
  }
};

// Built on the first call and then shared by all benchmarks here. Each of them calls this before
// it touches the database.
Grid& grid() {
  static Grid g;
  return g;
}

void threads(const benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // Uses the processor count for 0, because omp_get_max_threads would return whatever an earlier
  // benchmark had set.
  omp_set_num_threads(n > 0 ? n : omp_get_num_procs());
}

// Iterations of one solve: the plain conjugate-gradient recurrence on the
// stored matrix, counted until the squared residual falls by 1e-8.
int iterations_of_one_solve() {
  const int32_t* row = db_view(slot::ip_sms_row).data();
  const int32_t* col = db_view(slot::ip_sms_col).data();
  const float* val = db_view(slot::ip_sms_val).data();
  const Grid& g = grid();
  std::vector<double> r(kNodes), p(kNodes), q(kNodes);
  // The solution starts at zero, so the first residual and the first direction both equal the
  // load.
  for (int64_t k = 0; k < kNodes; ++k) r[k] = p[k] = g.force[3 * k];
  double rho0 = 0.0;
  for (double v : r) rho0 += v * v;
  double rho = rho0;
  for (int it = 1; it <= 200; ++it) {
    // The product below adds into q at both ends of each entry, so q must start from zero.
    std::fill(q.begin(), q.end(), 0.0);
    for (int64_t k = 0; k < kNodes; ++k)
      for (int32_t e = row[k] - 1; e < row[k + 1] - 1; ++e) {
        // Each stored entry serves its row and, mirrored, its column. For the diagonal both lines
        // hit the same q[k], which restores the halved value.
        q[k] += val[e] * p[col[e] - 1];
        q[col[e] - 1] += val[e] * p[k];
      }
    double pq = 0.0;
    for (int64_t k = 0; k < kNodes; ++k) pq += p[k] * q[k];
    const double alpha = rho / pq;
    double rho1 = 0.0;
    for (int64_t k = 0; k < kNodes; ++k) {
      r[k] -= alpha * q[k];
      rho1 += r[k] * r[k];
    }
    // The ratio is between squared norms, so 1e-8 means that the residual norm itself has fallen
    // by 1e-4.
    if (rho1 / rho0 <= 1e-8) return it;
    // Needs the old rho for the ratio, so rho is overwritten only afterwards.
    for (int64_t k = 0; k < kNodes; ++k) p[k] = rho1 / rho * p[k] + r[k];
    rho = rho1;
  }
  // Reached only when the tolerance is not met within the 200 steps.
  return 200;
}

void BM_SmsSolve(benchmark::State& state) {
  grid();
  threads(state);
  const int iterations = iterations_of_one_solve();
  // One buffer cut into three consecutive regions of kNodes values, handed to the solver as
  // separate spans.
  std::vector<double> w(3 * kNodes);
  for (auto _ : state) {
    // Written anew so that every solve begins with an all-ones mask.
    put(slot::ip_sms_bc, std::vector<int32_t>(3 * kNodes, 1));
    sms_solve_(static_cast<int32_t>(kNodes), {w.data(), size_t(kNodes)},
               {w.data() + kNodes, size_t(kNodes)}, {w.data() + 2 * kNodes, size_t(kNodes)}, 1e-8);
    benchmark::ClobberMemory();
  }
  const double n = static_cast<double>(kNodes);
  // The rate flag multiplies n by the loop count and divides by the time; the invert flag turns
  // that into seconds per node. A call of 64 ms gives 64e-3 / 64,000 = 1 microsecond.
  state.counters["per_node"] = benchmark::Counter(
      n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // Divides further by the iteration count, so solves that need different numbers of iterations
  // can be compared.
  state.counters["per_node_iteration"] = benchmark::Counter(
      n * iterations, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["cg_iterations"] = iterations;
}

void BM_SmsLinear(benchmark::State& state) {
  Grid& g = grid();
  threads(state);
  // The count switches the single linear command on for this benchmark; it goes back to 0 after
  // the loop so that the others run without it.
  ig(kSmsLinearCount) = 1;
  // Working on a copy keeps g.force as the load that iterations_of_one_solve reads. The copy is
  // not restored between calls, so each call continues from the values the last one left.
  std::vector<double> f = g.force;
  for (auto _ : state) {
    sms_linear_(f, g.mass);
    benchmark::DoNotOptimize(f.data());
  }
  ig(kSmsLinearCount) = 0;
  state.counters["per_node"] = benchmark::Counter(
      static_cast<double>(kNodes),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SmsRolling(benchmark::State& state) {
  Grid& g = grid();
  threads(state);
  // Same switching as for the linear command, here for the rolling one.
  ig(kSmsRollingCount) = 1;
  std::vector<double> f = g.force;
  for (auto _ : state) {
    sms_rolling_(f, g.mass);
    benchmark::DoNotOptimize(f.data());
  }
  ig(kSmsRollingCount) = 0;
  state.counters["per_node"] = benchmark::Counter(
      static_cast<double>(kNodes),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

// Real time is needed because the CPU time of the main thread alone would not show the gain from
// more threads.
BENCHMARK(BM_SmsSolve)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmsLinear)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmsRolling)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
