// The energy balance (compute_energies_1_, without rows) on a block of about
// 100,000 distorted hexl elements (8-point rule) in four parts, with the
// elastic energy of material type 1 (point energies) or of the generic
// formula (type 2, from the stresses); at 1 thread and at all cores (the
// second argument is the thread count, 0 = all).
//
// Counter: "per_element" seconds per element of one evaluation.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <memory>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "db_put.h"
#include "distorted_block.h"
#include "element_classes.h"
#include "energy_balance.h"
#include "globals.h"
#include "keyword_directory.h"
#include "material_layout.h"

namespace {

// Gives 47 * 47 * 46 = 101,614 elements on 48 * 48 * 47 = 108,288 nodes.
constexpr int kCells[3] = {47, 47, 46};
constexpr int32_t kParts = 4;

// Fills the global database with the model and keeps only the two counts itself, so building a
// second Block replaces the state that the first one set up.
struct Block {
  int64_t elements = 0, nodes = 0;
  explicit Block(int32_t type) {
    db_reset_();
    clear_keyword_counts_();
    set_global_defaults_();
    set_history_layout_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 20, pool);
    const DistortedBlock block = distorted_block(kCells);
    nodes = static_cast<int64_t>(block.coord.size()) / 3;
    elements = static_cast<int64_t>(block.node.size()) / 8;
    ig(kNodeCount) = static_cast<int32_t>(nodes);
    ig(kSolidCountFirst + kHexl - 1) = static_cast<int32_t>(elements);
    ig(kPartCount) = kParts;
    ig(kMaterialCount) = 1;
    put(slot::ip_node_coord, block.coord);
    std::vector<double> velo(3 * nodes);
    for (int64_t n = 0; n < nodes; ++n) {
      const double* x = block.coord.data() + 3 * n;
      velo[3 * n] = 10.0 * std::sin(20.0 * x[1]);
      velo[3 * n + 1] = 5.0 * std::cos(15.0 * x[2]);
      velo[3 * n + 2] = 3.0 * x[0];
    }
    put(slot::ip_node_velo, velo);
    put(slot::ip_node_mass, std::vector<double>(nodes, 7850.0 * 1e-6));
    put(slot::ip_scratch_2, std::vector<double>(nodes, 0.0));
    put(slot::ip_part_i2u, std::vector<int32_t>{1, 2, 3, 4});
    put(slot::ip_part_matid, std::vector<int32_t>(kParts, 1));
    put(slot::ip_part_eosid, std::vector<int32_t>(kParts, 0));
    put(slot::ip_part_rdata, std::vector<double>(1000 * kParts, 0.0));
    put(slot::ip_mat_type, std::vector<int32_t>{type, 4});
    std::vector<double> parm(400, 0.0);
    parm[0] = 7850.0, parm[1] = 210e9, parm[2] = 0.3;
    // Derived from the modulus and Poisson ratio above and must change with them: E / (2 (1 +
    // 0.3)) = E / 2.6, about 80.8 GPa in shear, and E / (3 (1 - 2 * 0.3)) = E / 1.2 = 175 GPa in
    // bulk.
    parm[41] = parm[42] = 210e9 / 2.6, parm[43] = 210e9 / 1.2;
    put(slot::ip_mat_parm, parm);
    const ClassArrays& s = class_arrays(kHexl);
    const int32_t nsv = number_of_state_variables_[type - 1];
    std::vector<int32_t> pid, lochis;
    for (int64_t e = 0; e < elements; ++e) {
      // Integer division splits the elements into contiguous runs: e = 25403 gives 101612 / 101614
      // = 0 and so part 1, while e = 25404 is the first of part 2. The last element stays in part
      // 4.
      pid.push_back(1 + static_cast<int32_t>(e * kParts / elements));
      // One-based start of the element's history, with nsv values for each of its 8 points.
      lochis.push_back(static_cast<int32_t>(1 + e * 8 * nsv));
    }
    put(s.node, block.node);
    put(s.pid, pid);
    put(s.lochis, lochis);
    put(s.fail, std::vector<int32_t>(elements, 0));
    const int64_t np = 8 * elements;
    std::vector<double> stress(6 * np);
    for (int64_t k = 0; k < 6 * np; ++k) stress[k] = 1e6 * std::sin(0.1 * k);
    put(s.stress, stress);
    put(s.strain, std::vector<double>(6 * np, 1e-5));
    // An eighth of the undistorted cell volume, 0.01^3 / 8; the distortion of the grid is not
    // followed here.
    put(s.volume, std::vector<double>(np, 1.25e-7));
    // The extra value keeps the array non-empty for a material without state variables.
    put(s.history, std::vector<double>(np * nsv + 1, 0.0));
    put(s.eosdata, std::vector<double>(2 * np, 0.0));
    put(s.eint, std::vector<float>(np, 1e-3f));
    put(s.mass, std::vector<double>(elements, 7850.0 * 1e-6));
    put(s.mscale, std::vector<double>(2 * elements, 1.0));
  }
};

void energies(benchmark::State& state) {
  // Kept between calls because the library may call this function several times per argument set;
  // the model is rebuilt only when the type changes.
  static std::unique_ptr<Block> block;
  static int32_t built_type = 0;
  const int32_t type = static_cast<int32_t>(state.range(0));
  if (!block || built_type != type) {
    block.reset();
    block = std::make_unique<Block>(type);
    built_type = type;
  }
  const int before = omp_get_max_threads();
  omp_set_num_threads(state.range(1) == 0 ? omp_get_num_procs() : static_cast<int>(state.range(1)));
  for (auto _ : state) compute_energies_1_(0);
  // The thread count outlives this call, so the earlier setting is put back for the next run.
  omp_set_num_threads(before);
  // Rate and inversion together give time / (elements * iterations): 10 iterations in 1 s are
  // about 0.98 us per element.
  state.counters["per_element"] = benchmark::Counter(
      static_cast<double>(block->elements) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// Runs of one type stand together so that the model is built once per type. Wall-clock time is
// needed because the default CPU time covers the main thread and not the other OpenMP threads.
BENCHMARK(energies)
    ->ArgNames({"type", "threads"})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({1, 4})
    ->Args({1, 0})
    ->Args({2, 1})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
