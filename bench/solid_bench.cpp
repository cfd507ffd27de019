// Element stages of a block of about 100,000 distorted hexl elements (8-point
// rule) with an elastic stand-in for the stress update, stage by stage and
// as one cycle, and the nodal acceleration and integration steps; at 1, 2 and
// 4 threads and at all cores (the argument is the thread count, 0 = all), so
// that the scaling of each stage shows.
//
// Counters: "per_element" seconds per element-cycle, "per_node" seconds per
// node-cycle. SOLID_BENCH_CELLS=n runs an n x n x n block instead (n = 12
// fits the caches, so the figures show the arithmetic without the memory
// traffic).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "database.h"
#include "db_put.h"
#include "distorted_block.h"
#include "element_classes.h"
#include "elements_entry.h"
#include "globals.h"
#include "keyword_directory.h"
#include "shape_functions.h"
#include "solid_elements.h"
#include "time_integration.h"

namespace {

// 47 * 47 * 46 = 101,614 elements with 48 * 48 * 47 = 108,288 nodes.
constexpr int kCells[3] = {47, 47, 46};

// The block's cells per direction: kCells unless SOLID_BENCH_CELLS is set.
const int* block_cells() {
  static int cells[3] = {kCells[0], kCells[1], kCells[2]};
  // The initialiser of a static runs once, so the environment is read on the first call only and
  // later changes to the variable have no effect.
  static const bool read = [] {
    const char* text = std::getenv("SOLID_BENCH_CELLS");
    // atoi gives 0 for text that is not a number, so such a value, like a negative one, leaves the
    // default cells in place.
    const int n = text != nullptr ? std::atoi(text) : 0;
    if (n > 0) cells[0] = cells[1] = cells[2] = n;
    return true;
  }();
  (void)read;
  return cells;
}

// Builds count unit tensors one after another. With width 9 the ones go to entries 0, 4 and 8 of a
// full 3 x 3 matrix; with width 6 they go to 0, 1 and 2, the normal components that come before
// the shears.
std::vector<double> identity(int width, int64_t count) {
  std::vector<double> v(width * count, 0.0);
  for (int64_t k = 0; k < count; ++k)
    for (int i = 0; i < 3; ++i) v[width * k + (width == 9 ? 4 * i : i)] = 1.0;
  return v;
}

// The block, built once: element arrays as the model build lays them out,
// lumped masses, one merge level listing every node.
struct Block {
  int64_t elements = 0, nodes = 0;
  Block() {
    db_reset_();
    clear_keyword_counts_();
    set_global_defaults_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 20, pool);
    for (auto fill : {tetl_dn_dxi_, hexl_dn_dxi_, tetq_dn_dxi_, hexq_dn_dxi_, tetc_dn_dxi_,
                      hexc_dn_dxi_, pril_dn_dxi_, priq_dn_dxi_, pric_dn_dxi_})
      fill();
    const int* cells = block_cells();
    // A direction with c cells has c + 1 node planes.
    const int gx = cells[0] + 1, gy = cells[1] + 1, gz = cells[2] + 1;
    nodes = int64_t{gx} * gy * gz;
    const int size[3] = {cells[0], cells[1], cells[2]};
    const DistortedBlock block = distorted_block(size);
    const std::vector<double>& coord = block.coord;
    const std::vector<int32_t>& node = block.node;
    // The connectivity holds eight node numbers per element.
    elements = static_cast<int64_t>(node.size()) / 8;
    ig(kNodeCount) = static_cast<int32_t>(nodes);
    // The class number counts from one, hence the - 1 to reach its counter.
    ig(kSolidCountFirst + kHexl - 1) = static_cast<int32_t>(elements);
    put(slot::ip_node_coord, coord);
    put(slot::ip_node_ini_coord, coord);
    for (slot::R s : {slot::ip_node_force, slot::ip_node_velo, slot::ip_node_acc,
                      slot::ip_node_eforce, slot::ip_node_old_coord, slot::ip_node_disp})
      put(s, std::vector<double>(3 * nodes, 0.0));
    put(slot::ip_node_mass, std::vector<double>(nodes, 7850.0 * 1e-6));
    for (slot::R s : {slot::ip_node_addmass, slot::ip_node_vabs})
      put(s, std::vector<double>(nodes, 0.0));
    for (slot::I s :
         {slot::ip_node_free, slot::ip_node_bc, slot::ip_node_rigid, slot::ip_symm_plane_node})
      put(s, std::vector<int32_t>(nodes, 0));
    ig(kMergeLevelCount) = 1;
    std::vector<int32_t> all(nodes), icon1(nodes + 1);
    // One-based node numbers, used both as the node list of the merge level and as the targets in
    // ip_icon2.
    for (int64_t k = 0; k < nodes; ++k) all[k] = static_cast<int32_t>(k + 1);
    for (int64_t k = 0; k <= nodes; ++k) icon1[k] = static_cast<int32_t>(k + 1);
    // The pointer pair {1, nodes + 1} spans the whole list for the one level, while {1, 1} below
    // is an empty range.
    put(slot::ip_jcon_ptr_free, std::vector<int32_t>{1, static_cast<int32_t>(nodes + 1)});
    put(slot::ip_jcon_free, all);
    put(slot::ip_jcon_ptr_node, std::vector<int32_t>{1, 1});
    // Row starts 1, 2, 3 up to nodes + 1 give each node exactly one entry: itself, with weight 1.
    put(slot::ip_icon1, icon1);
    put(slot::ip_icon2, all);
    put(slot::ip_rcon2, std::vector<double>(nodes, 1.0));
    put(slot::ip_part_matid, std::vector<int32_t>{1});
    put(slot::ip_mat_type, std::vector<int32_t>{1});
    // Eight integration points per element; arrays sized with np hold values per point, those
    // sized with elements hold values per element.
    const int64_t np = 8 * elements;
    put(slot::ip_hexl_node, node);
    put(slot::ip_hexl_pid, std::vector<int32_t>(elements, 1));
    put(slot::ip_hexl_fail, std::vector<int32_t>(elements, 0));
    put(slot::ip_hexl_inifmat_flg, std::vector<int32_t>(elements, 0));
    for (slot::R s :
         {slot::ip_hexl_dxi_dx, slot::ip_hexl_dxi_dy, slot::ip_hexl_fmat, slot::ip_hexl_ini_fmat})
      put(s, std::vector<double>(9 * np, 0.0));
    for (slot::R s : {slot::ip_hexl_volume, slot::ip_hexl_inivol})
      put(s, std::vector<double>(np, 0.0));
    // Rotations and stretches start as unit tensors, which stands for an undeformed block; zeros
    // would not be a valid rotation.
    put(slot::ip_hexl_rmat, identity(9, np));
    put(slot::ip_hexl_umat, identity(6, np));
    for (slot::R s : {slot::ip_hexl_stress, slot::ip_hexl_strain, slot::ip_hexl_deps})
      put(s, std::vector<double>(6 * np, 0.0));
    put(slot::ip_hexl_esize, std::vector<double>(elements, 0.0));
    put(slot::ip_hexl_size_sf, std::vector<double>(4 * elements, 1.0));
    set_up_solid_references();
    // A velocity field that strains every element a little each cycle.
    double* velo = db_view(slot::ip_node_velo).data();
    const double* x = db_view(slot::ip_node_coord).data();
    for (int64_t n = 0; n < nodes; ++n) {
      // Each velocity component varies along another axis, which shears the elements. The x
      // component changes with y by at most 10 * 20 = 200 per second, so a step of 1e-7 s adds a
      // shear of no more than about 2e-5.
      velo[3 * n] = 10.0 * std::sin(20.0 * x[3 * n + 1]);
      velo[3 * n + 1] = 5.0 * std::cos(15.0 * x[3 * n + 2]);
      velo[3 * n + 2] = 3.0 * x[3 * n];
    }
    // move_nodes uses the same 1e-7 as a literal, so the two have to be changed together.
    rg(kTimeStep) = rg(kPreviousTimeStep) = 1e-7;
  }
};

// The block is built on the first call and kept for all benchmarks, so node positions and stresses
// carry over from one to the next. Each benchmark calls this first, because the views and array
// pointers it takes afterwards need a filled database.
Block& block() {
  static Block b;
  return b;
}

// Elastic stand-in of the stress update (E 210 GPa, nu 0.3).
void stand_in_stress_update() {
  const SolidArrays a = solid_arrays_(kHexl);
  const int64_t np = 8 * a.count;
  constexpr double E = 210e9, nu = 0.3;
  // With these constants G is about 80.8 GPa and lambda about 121.2 GPa.
  constexpr double G = E / (2 * (1 + nu)), lambda = E * nu / ((1 + nu) * (1 - 2 * nu));
#pragma omp parallel for schedule(static)
  // Each pass writes only the six stresses of its own point, so the threads need no locking.
  for (int64_t k = 0; k < np; ++k) {
    const double* d = a.deps + 6 * k;
    double* s = a.stress + 6 * k;
    const double tr = d[0] + d[1] + d[2];
    for (int i = 0; i < 3; ++i) s[i] += lambda * tr + 2 * G * d[i];
    // The factor is G and not 2 G because the last three strain increments are taken as
    // engineering shears, twice the tensor components.
    for (int i = 3; i < 6; ++i) s[i] += G * d[i];
  }
}

// Takes its views before it calls block(), so the block must exist already; the benchmarks that
// use it build it on their first line.
void move_nodes() {
  // The nodes advance with their velocities, so every cycle deforms.
  double* x = db_view(slot::ip_node_coord).data();
  const double* v = db_view(slot::ip_node_velo).data();
  const int64_t n = 3 * block().nodes;
#pragma omp parallel for schedule(static)
  for (int64_t i = 0; i < n; ++i) x[i] += 1e-7 * v[i];
}

void set_threads(benchmark::State& state) {
  // Captured on the first call, before this function has changed the setting. Asked later,
  // omp_get_max_threads would return the count of the previous run, for example 4 after the
  // four-thread one.
  static const int all = omp_get_max_threads();
  omp_set_num_threads(state.range(0) == 0 ? all : static_cast<int>(state.range(0)));
}

// The flags turn the element count into seconds per element and iteration: 10.16 ms for 101,614
// elements shows as 1e-7. Called after the timing loop.
void per_element(benchmark::State& state) {
  state.counters["per_element"] = benchmark::Counter(
      static_cast<double>(block().elements),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void per_node(benchmark::State& state) {
  state.counters["per_node"] = benchmark::Counter(
      static_cast<double>(block().nodes),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_HexlDxidx(benchmark::State& state) {
  block();
  set_threads(state);
  // The array pointers are fetched once, outside the timed loop, and reused for all iterations.
  const SolidArrays a = solid_arrays_(kHexl);
  const double* coord = db_view(slot::ip_node_coord).data();
  for (auto _ : state) hexl_dxidx_(coord, a);
  per_element(state);
}

// Times the strain stage alone. Moving the nodes and renewing the derivatives happen with the
// clock stopped, so each strain computation sees a newly deformed block without paying for it.
void BM_HexlStrain(benchmark::State& state) {
  block();
  set_threads(state);
  const SolidArrays a = solid_arrays_(kHexl);
  for (auto _ : state) {
    state.PauseTiming();
    move_nodes();
    // Must follow move_nodes, or the strains would be computed with derivatives of the previous
    // positions.
    hexl_dxidx_(db_view(slot::ip_node_coord).data(), a);
    state.ResumeTiming();
    hexl_compute_strain_(a);
  }
  per_element(state);
}

void BM_HexlStandInStress(benchmark::State& state) {
  block();
  set_threads(state);
  for (auto _ : state) stand_in_stress_update();
  per_element(state);
}

void BM_HexlForces(benchmark::State& state) {
  block();
  set_threads(state);
  for (auto _ : state) compute_internal_forces_();
  per_element(state);
}

// Runs the four stages in the order in which they feed each other: derivatives, strains, stresses,
// forces. It goes through the general entry points for derivatives and strains, where the stage
// benchmarks call the hexl routines directly.
void BM_HexlCycle(benchmark::State& state) {
  block();
  set_threads(state);
  for (auto _ : state) {
    compute_dxi_dx_();
    compute_strain_();
    stand_in_stress_update();
    compute_internal_forces_();
    state.PauseTiming();
    // Moving the nodes is left out of the time, so the figure covers the four element stages only.
    move_nodes();
    state.ResumeTiming();
  }
  per_element(state);
}

// Measured per node, since the work of this step follows the node count rather than the element
// count.
void BM_NodalAcceleration(benchmark::State& state) {
  block();
  set_threads(state);
  for (auto _ : state) compute_acceleration_();
  per_node(state);
}

void BM_NodalIntegration(benchmark::State& state) {
  block();
  set_threads(state);
  for (auto _ : state) time_integration_();
  per_node(state);
}

// The text starts with Arg because it is pasted after an arrow. Each benchmark thus gets four
// runs, at 1, 2, 4 and all threads, timed by the wall clock so that the speed-up is visible.
#define KESTROM_THREADS Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_HexlDxidx)->KESTROM_THREADS;
BENCHMARK(BM_HexlStrain)->KESTROM_THREADS;
BENCHMARK(BM_HexlStandInStress)->KESTROM_THREADS;
BENCHMARK(BM_HexlForces)->KESTROM_THREADS;
BENCHMARK(BM_HexlCycle)->KESTROM_THREADS;
BENCHMARK(BM_NodalAcceleration)->KESTROM_THREADS;
BENCHMARK(BM_NodalIntegration)->KESTROM_THREADS;

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
