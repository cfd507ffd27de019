// Accelerations and the explicit central-difference integration step.
//
// Nodal vectors hold three consecutive reals per node. The work space
// ip_scratch_2 holds 3n working forces (the start coordinates during the
// integration), then n own masses, n working masses and n reals for the
// selective-mass-scaling solver.
#include "time_integration.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "class_arrays.h"
#include "clocks.h"
#include "connectors_entry.h"
#include "contact_entry.h"
#include "database.h"
#include "elements_entry.h"
#include "globals.h"
#include "gpu_entry.h"
#include "loads_entry.h"
#include "materials_entry.h"
#include "mesh_entry.h"
#include "node_update.h"
#include "util.h"

namespace {

constexpr const auto& kIntegrationPoints = kClassPoints;
constexpr int32_t kShellClass = kShell;
constexpr double kSmsTolerance = 1e-8;

// Per-class stress and failure arrays of the nine solid classes.
constexpr auto kStressArrays = [] {
  std::array<slot::R, 10> a{};
  for (int32_t c = 0; c < 10; ++c) a[c] = kClassArrays[c].stress;
  return a;
}();
constexpr auto kFailArrays = [] {
  std::array<slot::I, 10> a{};
  for (int32_t c = 0; c < 10; ++c) a[c] = kClassArrays[c].fail;
  return a;
}();

int64_t node_count() {
  return ig(kNodeCount);
}

double* reals(slot::R s) {
  return db_view(s).data();
}
int32_t* ints(slot::I s) {
  return db_view(s).data();
}
float* singles(slot::S s) {
  return db_view(s).data();
}

// The regions of the work space, valid until the next growth of the pool.
struct Scratch {
  double* working_force;  // 3n; the start coordinates during the integration
  double* own_mass;       // n
  double* working_mass;   // n
  double* sms;            // n
};

void ensure_scratch(int64_t n) {
  const int64_t have = db_capacity(kPoolR, slot::ip_scratch_2);
  if (have < 6 * n) db_expand(slot::ip_scratch_2, 6 * n - have);
}

Scratch scratch(int64_t n) {
  double* base = reals(slot::ip_scratch_2);
  return {base, base + 3 * n, base + 4 * n, base + 5 * n};
}

// ---- Parallel nodal loops ------------------------------------------------------------------
// Per-node passes run in parallel; sums go through fixed blocks of nodes whose
// partial sums are added in block order, so the result does not depend on the
// number of threads.

// Small enough that the blocks of a model of 10^5 nodes spread evenly over
// the threads (about a dozen per thread on eight).
constexpr int64_t kSumBlock = node_update::kWorkBlockNodes;
// Below this many nodes a pass runs on the calling thread: a parallel region
// costs more than the loop.
constexpr int64_t kMinParallelNodes = 512;

void parallel_copy(const double* from, double* to, int64_t count) {
#pragma omp parallel for schedule(static) if (count > kMinParallelNodes)
  for (int64_t i = 0; i < count; ++i) to[i] = from[i];
}

void parallel_fill(double* to, int64_t count, double value) {
#pragma omp parallel for schedule(static) if (count > kMinParallelNodes)
  for (int64_t i = 0; i < count; ++i) to[i] = value;
}

// Sums of two per-node terms, term(k, sums) adding node k's share to sums[0..1].
template <class Term>
void blocked_sums(int64_t n, Term term, double* result) {
  static std::vector<double> partial;
  const int64_t blocks = (n + kSumBlock - 1) / kSumBlock;
  if (static_cast<int64_t>(partial.size()) < 2 * blocks) partial.resize(2 * blocks);
  double* p = partial.data();
#pragma omp parallel for schedule(static) if (blocks > 1)
  for (int64_t b = 0; b < blocks; ++b) {
    double sums[2] = {0.0, 0.0};
    const int64_t end = std::min(n, (b + 1) * kSumBlock);
    for (int64_t k = b * kSumBlock; k < end; ++k) term(k, sums);
    p[2 * b] = sums[0];
    p[2 * b + 1] = sums[1];
  }
  result[0] = result[1] = 0.0;
  for (int64_t b = 0; b < blocks; ++b) {
    result[0] += p[2 * b];
    result[1] += p[2 * b + 1];
  }
}

bool lumped_accelerations() {
  return ig(kSelectiveMassScaling) != 1 || rg(kCurrentTime) < rg(kSmsStartTime);
}

// The merge-level lists: positions ptr(l) .. ptr(l + 1) - 1 of list.
struct LevelList {
  const int32_t* ptr;
  const int32_t* list;
  template <class Visit>
  void each(int32_t level, Visit visit) const {
    for (int32_t p = ptr[level - 1]; p < ptr[level]; ++p) visit(list[p - 1]);
  }
  // For visits that write only the visited node.
  template <class Visit>
  void each_parallel(int32_t level, Visit visit) const {
    const int32_t first = ptr[level - 1], last = ptr[level];
#pragma omp parallel for schedule(static) if (last - first > kMinParallelNodes)
    for (int32_t p = first; p < last; ++p) visit(list[p - 1]);
  }
};
LevelList free_levels() {
  return {ints(slot::ip_jcon_ptr_free), ints(slot::ip_jcon_free)};
}
LevelList merged_levels() {
  return {ints(slot::ip_jcon_ptr_node), ints(slot::ip_jcon_node)};
}

// Merge-failure entry of a merged node: > 0 failure record, 0 without one,
// < 0 released.
int32_t merge_entry(int32_t node) {
  const DbView<int32_t> n2f = db_view(slot::ip_merge_n2f);
  return node <= n2f.size() ? n2f[node - 1] : 0;
}

// The augmentation lists: per node j the entries icon1(j) .. icon1(j + 1) - 1
// of icon2 (nodes) and rcon2 (factors).
struct AugmentationLists {
  const int32_t* icon1;
  const int32_t* icon2;
  const double* rcon2;

  // Hands w F(j) to every node of j's list and takes the sum off j.
  void transfer(int32_t j, const double* force, double* wf) const {
    for (int32_t e = icon1[j - 1]; e < icon1[j]; ++e) {
      const int64_t a = icon2[e - 1];
      const double w = rcon2[e - 1];
      for (int c = 0; c < 3; ++c) {
        wf[3 * (a - 1) + c] += w * force[3 * (j - 1) + c];
        wf[3 * (j - 1) + c] -= w * force[3 * (j - 1) + c];
      }
    }
  }
  // Only the node itself is on j's list (or nothing): its transfer writes j alone.
  bool own_only(int32_t j) const {
    for (int32_t e = icon1[j - 1]; e < icon1[j]; ++e)
      if (icon2[e - 1] != j) return false;
    return true;
  }
};
AugmentationLists augmentation_lists() {
  return {ints(slot::ip_icon1), ints(slot::ip_icon2), reals(slot::ip_rcon2)};
}

// The lists are built, and every node's list holds the node alone, or
// nothing: each node's transfer then writes that node only, and its move
// reads its own velocity only. The lists are built with the model and only
// read afterwards, so the answer is kept while the model, its node count and
// the integer pool (whose growth moves the lists) stay as they were.
bool own_augmentation_lists(int64_t n) {
  static uint64_t model = ~uint64_t{0}, generation = 0;
  static int64_t nodes = -1;
  static const int32_t* lists = nullptr;
  static bool own = false;
  if (db_capacity(kPoolI, slot::ip_icon1) <= n) return false;
  const AugmentationLists aug = augmentation_lists();
  if (model == db_reset_count() && nodes == n && generation == db_arrays_.generation[kPoolI] &&
      lists == aug.icon1)
    return own;
  bool any_shared = false;
#pragma omp parallel for schedule(static) if (n > kMinParallelNodes) reduction(|| : any_shared)
  for (int64_t k = 0; k < n; ++k)
    any_shared = any_shared || !aug.own_only(static_cast<int32_t>(k + 1));
  own = !any_shared;
  model = db_reset_count();
  nodes = n;
  generation = db_arrays_.generation[kPoolI];
  lists = aug.icon1;
  return own;
}

// ---- C: force summation -----------------------------------------------------------

// Clears the force words of the output nodes' records before the step's sums.
void clear_output_node_forces() {
  double* rnode = ig(kOutputNodeCount) > 0 ? reals(slot::ip_output_rnode) : nullptr;
  for (int64_t i = 0; i < ig(kOutputNodeCount); ++i)
    rnode[10 * i] = rnode[10 * i + 1] = rnode[10 * i + 2] = 0.0;
}

// Node k's augmentation list reaches other nodes (or the lists are not built).
inline bool list_shared(int64_t k, const AugmentationLists& aug, bool lists_built) {
  return !lists_built || !aug.own_only(static_cast<int32_t>(k + 1));
}

// Node k's force of the step: a free node's own forces dropped, the force
// sources added (node_update::sum_node_force), the sum copied into wf.
inline void sum_step_force(int64_t k, const node_update::ForceSources& sources, double* force,
                           double* wf) {
  node_update::sum_node_force(k, sources, force);
  for (int c = 0; c < 3; ++c) wf[3 * k + c] = force[3 * k + c];
}

// As sum_step_force; returns list_shared(k).
inline bool node_step_force(int64_t k, const node_update::ForceSources& sources, double* force,
                            double* wf, const AugmentationLists& aug, bool lists_built) {
  sum_step_force(k, sources, force, wf);
  return list_shared(k, aug, lists_built);
}

// The force sources of the step (only the external forces in the common model).
node_update::ForceSources force_sources(bool external_only) {
  node_update::ForceSources s{};
  s.free_flag = ints(slot::ip_node_free);
  s.eforce = reals(slot::ip_node_eforce);
  if (external_only) return s;
  if (ig(kContactRebarFirstInt) != 0) {
    s.cforce = reals(slot::ip_node_cforce);
    s.cforce_on_free_nodes = ig(kParticleContactFlag) == 1;
  }
  if (ig(kContactCount) >= 1) s.contact = singles(slot::ip_csup_force);
  if (ig(kCfdOn) == 1) s.cfd = reals(slot::ip_node_cfd_force);
  if (ig(kDampingOn) != 0) s.dforce = reals(slot::ip_node_dforce);
  if (ig(kDamperCount) > 0) s.jforce = reals(slot::ip_node_jforce);
  if (ig(kMergeFailureCount) > 0) s.mforce = reals(slot::ip_node_mforce);
  return s;
}

// The node forces of the step (free nodes lose theirs, then the other force
// vectors are added), copied into the working forces wf. Returns whether
// every node's augmentation list holds only the node itself (or nothing).
bool sum_forces(int64_t n, double* wf) {
  double* force = reals(slot::ip_node_force);
  const AugmentationLists aug = augmentation_lists();
  // Without lists for every node the transfers keep their list order.
  const bool lists_built = db_capacity(kPoolI, slot::ip_icon1) > n;
  clear_output_node_forces();
  const bool external_only = ig(kContactRebarFirstInt) == 0 && ig(kContactCount) < 1 &&
                             ig(kCfdOn) != 1 && ig(kDampingOn) == 0 && ig(kDamperCount) <= 0 &&
                             ig(kMergeFailureCount) <= 0;
  bool shared = false;
  const node_update::ForceSources sources = force_sources(external_only);
  if (external_only) {
    // One pass for the common model: the same per-node arithmetic.
#pragma omp parallel for schedule(static) if (n > kMinParallelNodes) reduction(|| : shared)
    for (int64_t k = 0; k < n; ++k)
      shared = node_step_force(k, sources, force, wf, aug, lists_built) || shared;
    return !shared;
  }
#pragma omp parallel for schedule(static) if (n > kMinParallelNodes)
  for (int64_t k = 0; k < n; ++k) node_update::sum_node_force(k, sources, force);
  if (ig(kDamperCount) > 0) parallel_fill(reals(slot::ip_node_jforce), 3 * n, 0.0);
  if (ig(kMergeFailureCount) > 0 && ig(kNodeSplitting) != 0)
    node_splitting_merge_forces_({reals(slot::ip_node_force), static_cast<size_t>(3 * n)});
  // Node splitting may have grown the pools: take the arrays again.
  force = reals(slot::ip_node_force);
  wf = scratch(n).working_force;
  const AugmentationLists lists = augmentation_lists();
#pragma omp parallel for schedule(static) if (n > kMinParallelNodes) reduction(|| : shared)
  for (int64_t k = 0; k < n; ++k) {
    for (int c = 0; c < 3; ++c) wf[3 * k + c] = force[3 * k + c];
    shared = shared || !lists_built || !lists.own_only(static_cast<int32_t>(k + 1));
  }
  return !shared;
}

// ---- D: masses ------------------------------------------------------------------------

// The mass sources of a node: its own mass, the added mass and the contact
// added masses (when the contacts add mass).
struct MassSources {
  const double* mass;
  const double* added;
  const float* contact;
  int64_t contacts;
  double operator()(int64_t k) const {
    return node_update::sum_node_mass(k, mass, added, contact, contacts);
  }
};
MassSources mass_sources() {
  const bool contact_mass = ig(kContactAddedMassFlag) == 1;
  return {reals(slot::ip_node_mass), reals(slot::ip_node_addmass),
          contact_mass ? singles(slot::ip_csup_addmass) : nullptr,
          contact_mass ? int64_t{ig(kContactCount)} : 0};
}

// The directional added masses (3 per node), null without them.
const double* directional_masses() {
  if (ig(kDirectionalAddedMass) != 1) return nullptr;
  db_require_(kPoolR, slot::ip_node_vecmass, 3LL * ig(kNodeCount));
  return reals(slot::ip_node_vecmass);
}

void sum_masses(int64_t n, const Scratch& s) {
  const MassSources masses = mass_sources();
#pragma omp parallel for schedule(static) if (n > kMinParallelNodes)
  for (int64_t k = 0; k < n; ++k) s.own_mass[k] = s.working_mass[k] = masses(k);
}

// ---- E: transfers through the merge levels -----------------------------------------------

// A merged node hands its working force and working mass (its own and all it
// received from higher levels) on to its masters.
void hand_on_to_masters(int32_t j, double* wf, const Scratch& s) {
  const int32_t* jcon1 = ints(slot::ip_jcon1);
  const int32_t* jcon2 = ints(slot::ip_jcon2);
  const double* scon2 = reals(slot::ip_scon2);
  const int64_t jj = j - 1;
  for (int32_t e = jcon1[2 * jj]; e < jcon1[2 * jj + 2]; ++e) {
    const int64_t m = jcon2[e - 1] - 1;
    const double w1 = scon2[3 * (e - 1)];
    const double w3 = scon2[3 * (e - 1) + 2];
    for (int c = 0; c < 3; ++c) wf[3 * m + c] += w1 * wf[3 * jj + c];
    s.working_mass[m] += w3 * s.working_mass[jj];
  }
  wf[3 * jj] = wf[3 * jj + 1] = wf[3 * jj + 2] = 0.0;
  s.own_mass[jj] = 0.0;
}

// own_lists: every node's augmentation list holds only the node itself, so
// the transfers of a level touch disjoint nodes and run in parallel with the
// same arithmetic; otherwise they run in list order.
void level_transfers(int64_t n, const Scratch& s, bool own_lists) {
  const int32_t levels = ig(kMergeLevelCount);
  const double* force = reals(slot::ip_node_force);
  const int32_t* free_flag = ints(slot::ip_node_free);
  double* wf = s.working_force;
  const LevelList free_list = free_levels();
  const LevelList merged_list = merged_levels();
  const AugmentationLists aug = augmentation_lists();
  for (int32_t l = levels; l >= 1; --l) {
    const auto transfer = [&](int32_t j) {
      if (free_flag[j - 1] != 1) aug.transfer(j, force, wf);
    };
    if (own_lists)
      free_list.each_parallel(l, transfer);
    else
      free_list.each(l, transfer);
    merged_list.each(l, [&](int32_t j) {
      if (free_flag[j - 1] != 1 && merge_entry(j) < 0) aug.transfer(j, force, wf);
    });
    merged_list.each(l, [&](int32_t j) {
      if (free_flag[j - 1] == 1) return;
      const int32_t e = merge_entry(j);
      if (e < 0) return;
      if (e > 0) {
        double* record = reals(slot::ip_merge_rfail) + 20 * static_cast<int64_t>(e - 1);
        for (int c = 0; c < 3; ++c) record[9 + c] = wf[3 * (j - 1) + c];
      }
      hand_on_to_masters(j, wf, s);
    });
  }
  if (ig(kPeriodicPairCount) >= 1)
    bc_periodic_({wf, static_cast<size_t>(3 * n)}, {s.working_mass, static_cast<size_t>(n)});
}

// A node of zero mass keeps its previous acceleration (one prescribed for it,
// say); any other node's comes from its force, whatever the sign of its mass.
inline void accelerate(int64_t k, const double* force, double m, const double* vecmass,
                       double* acc) {
  if (m != 0.0) node_update::divide_force(k, force, m, vecmass, acc);
}

// ---- F: lumped accelerations ---------------------------------------------------------

void lumped(int64_t n) {
  Scratch s = scratch(n);
  const std::span<double> wf(s.working_force, static_cast<size_t>(3 * n));
  const std::span<double> m2(s.working_mass, static_cast<size_t>(n));
  const bool lumped_path = lumped_accelerations();
  if (lumped_path) {
    sms_cluster_(wf, m2, 2);
    sms_linear_(wf, m2);
    sms_rolling_(wf, m2);
    s = scratch(n);
  }
  double* force = reals(slot::ip_node_force);
  if (!lumped_path) {
    parallel_copy(s.working_force, force, 3 * n);
    return;
  }
  double* acc = reals(slot::ip_node_acc);
  const double* vecmass = directional_masses();
  // The working forces become the node forces and give the accelerations.
#pragma omp parallel for schedule(static) if (n > kMinParallelNodes)
  for (int64_t k = 0; k < n; ++k) {
    for (int c = 0; c < 3; ++c) force[3 * k + c] = s.working_force[3 * k + c];
    accelerate(k, force, s.working_mass[k], vecmass, acc);
  }
}

// ---- C-F in two sweeps ------------------------------------------------------------------

bool independent_node_updates(int64_t n);

// Node k's force is finite in every component.
inline bool finite_force(const double* force, int64_t k) {
  return std::isfinite(force[3 * k]) && std::isfinite(force[3 * k + 1]) &&
         std::isfinite(force[3 * k + 2]);
}

enum class Accelerated { kDone, kOtherModel, kNonFiniteForce };

// The force sums, masses, transfers and lumped accelerations of the models
// whose nodes accelerate independently (no merge-failure forces, no
// mass-scaling commands, no periodic pairs, one merge level holding every
// node) in one parallel region: node by node the arithmetic of sum_forces,
// sum_masses, level_transfers and lumped, with every force source of the
// step (contact, gas, damping, damper forces; the damper forces cleared once
// added). A first sweep reads the augmentation lists (and, with check, the
// forces: a node's force that is not finite stops the region, nothing
// written). When every node's list holds only the node itself, its transfer
// and its acceleration touch it alone and follow its force and mass sums in
// one sweep; otherwise the sums run alone and the transfers follow in list
// order. kOtherModel: other models, nothing done.
Accelerated accelerate_independent_nodes(int64_t n, bool check) {
  const bool common = ig(kMergeFailureCount) <= 0 && ig(kMassScalingClusterCount) == 0 &&
                      ig(kSmsLinearCount) == 0 && ig(kSmsRollingCount) == 0 &&
                      ig(kPeriodicPairCount) < 1 && lumped_accelerations();
  if (!common || !independent_node_updates(n)) return Accelerated::kOtherModel;
  clear_output_node_forces();
  const Scratch s = scratch(n);
  double* force = reals(slot::ip_node_force);
  const node_update::ForceSources sources = force_sources(false);
  double* jforce = ig(kDamperCount) > 0 ? reals(slot::ip_node_jforce) : nullptr;
  const int32_t* free_flag = sources.free_flag;
  const AugmentationLists aug = augmentation_lists();
  const bool lists_built = db_capacity(kPoolI, slot::ip_icon1) > n;
  const MassSources masses = mass_sources();
  double* acc = reals(slot::ip_node_acc);
  const double* vecmass = directional_masses();
  double* wf = s.working_force;
  bool shared = !lists_built, non_finite = false;
  const auto sums = [&](int64_t k) {
    sum_step_force(k, sources, force, wf);
    if (jforce != nullptr)
      for (int c = 0; c < 3; ++c) jforce[3 * k + c] = 0.0;
    s.own_mass[k] = s.working_mass[k] = masses(k);
  };
  if (lists_built && own_augmentation_lists(n)) {
    // Each node's sums, transfer and acceleration in one sweep, without the
    // barrier of a first sweep over the forces: with check, the sweep keeps
    // the forces (and damper forces) it overwrites, and puts them all back
    // when a node's force is not finite, which leaves the state as a sweep
    // that wrote nothing (the arrays it writes besides are written again by
    // the stage that follows).
    static std::vector<double> kept_force, kept_jforce;
    if (check) {
      if (static_cast<int64_t>(kept_force.size()) < 3 * n) kept_force.resize(3 * n);
      if (jforce != nullptr && static_cast<int64_t>(kept_jforce.size()) < 3 * n)
        kept_jforce.resize(3 * n);
    }
    double* keep_force = kept_force.data();
    double* keep_jforce = kept_jforce.data();
#pragma omp parallel for schedule(static) if (n > kMinParallelNodes) reduction(|| : non_finite)
    for (int64_t k = 0; k < n; ++k) {
      if (check) {
        non_finite = non_finite || !finite_force(force, k);
        for (int c = 0; c < 3; ++c) keep_force[3 * k + c] = force[3 * k + c];
        if (jforce != nullptr)
          for (int c = 0; c < 3; ++c) keep_jforce[3 * k + c] = jforce[3 * k + c];
      }
      sums(k);
      if (free_flag[k] != 1) aug.transfer(static_cast<int32_t>(k + 1), force, wf);
      for (int c = 0; c < 3; ++c) force[3 * k + c] = wf[3 * k + c];
      accelerate(k, force, s.working_mass[k], vecmass, acc);
    }
    if (!non_finite) return Accelerated::kDone;
    parallel_copy(keep_force, force, 3 * n);
    if (jforce != nullptr) parallel_copy(keep_jforce, jforce, 3 * n);
    return Accelerated::kNonFiniteForce;
  }
#pragma omp parallel if (n > kMinParallelNodes)
  {
    if (check || lists_built) {
#pragma omp for schedule(static) reduction(|| : non_finite, shared)
      for (int64_t k = 0; k < n; ++k) {
        if (check) non_finite = non_finite || !finite_force(force, k);
        if (lists_built) shared = shared || list_shared(k, aug, true);
      }
    }
    if (!non_finite && shared) {
#pragma omp for schedule(static) nowait
      for (int64_t k = 0; k < n; ++k) sums(k);
    } else if (!non_finite) {
#pragma omp for schedule(static) nowait
      for (int64_t k = 0; k < n; ++k) {
        sums(k);
        if (free_flag[k] != 1) aug.transfer(static_cast<int32_t>(k + 1), force, wf);
        for (int c = 0; c < 3; ++c) force[3 * k + c] = wf[3 * k + c];
        accelerate(k, force, s.working_mass[k], vecmass, acc);
      }
    }
  }
  if (non_finite) return Accelerated::kNonFiniteForce;
  if (shared) {
    level_transfers(n, s, false);
    lumped(n);
  }
  return Accelerated::kDone;
}

// ---- G: solved selective mass scaling ----------------------------------------------------

void solved_mass_scaling(int64_t n) {
  if (lumped_accelerations()) return;
  // The device solves a matrix in its own layout only (a restart of a host
  // run keeps the host's layout and solve).
  if (!(gpu_conjugate_module_exists() && gpu_time_integration_active())) {
    const Scratch s = scratch(n);
    const auto region = [n](double* p) { return std::span<double>(p, static_cast<size_t>(n)); };
    sms_solve_(static_cast<int32_t>(n), region(s.own_mass), region(s.working_mass), region(s.sms),
               kSmsTolerance);
  } else {
    sms_gpu_dbl1_();
    gpu_conjugate_run_(reals(slot::ip_sms_acc), reals(slot::ip_sms_force), ints(slot::ip_sms_bc));
    sms_gpu_dbl2_();
  }
}

// ---- H: closing hooks -----------------------------------------------------------------------

// Largest |F| / m over the nodes with mass, for the expression language.
void largest_acceleration(int64_t n) {
  const double* force = reals(slot::ip_node_force);
  const Scratch s = scratch(n);
  const double* mass = reals(slot::ip_node_mass);
  const double* added = reals(slot::ip_node_addmass);
  // After a solve of the scaled system the working masses are work space.
  const bool working = lumped_accelerations();
  double largest = 0.0;
#pragma omp parallel for schedule(static) if (n > kMinParallelNodes) reduction(max : largest)
  for (int64_t k = 0; k < n; ++k) {
    const double m = working ? s.working_mass[k] : mass[k] + added[k];
    if (m <= 0.0) continue;
    const double f = std::hypot(force[3 * k], force[3 * k + 1], force[3 * k + 2]);
    const double a = f / m;
    if (std::isfinite(a)) largest = std::max(largest, a);
  }
  rg(kLargestAcceleration) = largest;
}

// After a solve of the scaled system the working masses were work space: the
// closing hooks get the lumped nodal masses (physical plus added) again.
void restore_working_masses(int64_t n) {
  const Scratch s = scratch(n);
  const double* mass = reals(slot::ip_node_mass);
  const double* added = reals(slot::ip_node_addmass);
#pragma omp parallel for schedule(static) if (n > kMinParallelNodes)
  for (int64_t k = 0; k < n; ++k) s.working_mass[k] = mass[k] + added[k];
}

void closing_hooks(int64_t n) {
  if (ig(kLargestAccelerationRequest) == 1) largest_acceleration(n);
  if (!lumped_accelerations()) restore_working_masses(n);
  nvtx_range_push_("node splitting");
  node_splitting_({scratch(n).working_mass, static_cast<size_t>(n)}, 1);
  nvtx_range_pop_();
  if (ig(kFrequencyCutoffCount) > 0) {
    nvtx_range_push_("freq cutoff");
    freq_cut_({scratch(n).working_mass, static_cast<size_t>(n)}, 1);
    nvtx_range_pop_();
  }
}

// ---- K: coordinate update by merge levels --------------------------------------------------

// A merge is released when one of its masters became free.
void release_merges(int32_t levels) {
  const DbView<int32_t> n2f = db_view(slot::ip_merge_n2f);
  const int32_t* free_flag = ints(slot::ip_node_free);
  const int32_t* jcon1 = ints(slot::ip_jcon1);
  const int32_t* jcon2 = ints(slot::ip_jcon2);
  const LevelList merged_list = merged_levels();
  for (int32_t l = 1; l <= levels; ++l)
    merged_list.each(l, [&](int32_t j) {
      if (j > n2f.size()) return;
      if (node_update::release_merge(j - 1, n2f.data(), free_flag, jcon1, jcon2, 1))
        ig(kContactRebuild) = 1;
    });
}

// The node arrays of the move over one step dt.
node_update::Motion node_motion(double dt) {
  const AugmentationLists aug = augmentation_lists();
  return node_update::Motion{reals(slot::ip_node_coord),
                             reals(slot::ip_node_velo),
                             reals(slot::ip_node_disp),
                             ints(slot::ip_node_bc),
                             ints(slot::ip_node_free),
                             ints(slot::ip_node_rigid),
                             aug.icon1,
                             aug.icon2,
                             aug.rcon2,
                             ints(slot::ip_jcon1),
                             ints(slot::ip_jcon2),
                             reals(slot::ip_scon2),
                             dt,
                             1,
                             reals(slot::ip_node_acc)};
}

// The velocities the merged nodes take from their masters in the coordinate
// update, given to them ahead of it: the rebar velocity update, which runs
// between the two steps, then interpolates a bonded bar's velocity from the
// velocities with which its host's nodes move, and the bar stays at its host
// point also in an element with merged nodes. A node whose merge the update
// releases (a master set free) or has released keeps its own. The coordinate
// update sets the same velocities again.
void merged_node_velocities(int32_t levels) {
  const DbView<int32_t> n2f = db_view(slot::ip_merge_n2f);
  const int32_t* free_flag = ints(slot::ip_node_free);
  const int32_t* jcon1 = ints(slot::ip_jcon1);
  const int32_t* jcon2 = ints(slot::ip_jcon2);
  const double* scon2 = reals(slot::ip_scon2);
  double* velo = reals(slot::ip_node_velo);
  const LevelList merged_list = merged_levels();
  for (int32_t l = 1; l <= levels; ++l)
    merged_list.each(l, [&](int32_t j) {
      const int64_t k = j - 1;
      if (free_flag[k] == 1 || (j <= n2f.size() && n2f[k] < 0)) return;
      double v[3] = {0.0, 0.0, 0.0};
      for (int32_t e = jcon1[2 * k] - 1; e < jcon1[2 * k + 2] - 1; ++e) {
        const int64_t m = jcon2[e] - 1;
        if (free_flag[m] == 1 && j <= n2f.size()) return;
        for (int c = 0; c < 3; ++c) v[c] += scon2[3 * e] * velo[3 * m + c];
      }
      for (int c = 0; c < 3; ++c) velo[3 * k + c] = v[c];
    });
}

void move_by_levels(int32_t levels, double dt) {
  const node_update::Motion m = node_motion(dt);
  const LevelList free_list = free_levels();
  const LevelList merged_list = merged_levels();
  for (int32_t l = 1; l <= levels; ++l) {
    free_list.each_parallel(l, [&](int32_t j) { m.displace(j - 1); });
    merged_list.each(l, [&](int32_t j) {
      if (merge_entry(j) < 0) m.displace(j - 1);
    });
    merged_list.each(l, [&](int32_t j) { m.move_merged(j - 1, merge_entry(j)); });
    // Each node of the list moves itself from the velocities, which this
    // phase does not change.
    free_list.each_parallel(l, [&](int32_t j) { m.move_listed(j - 1); });
  }
}

void petrified_nodes(int64_t n) {
  if (ig(kPetrifyCount) <= 0) return;
  const DbView<int32_t> nodes = db_view(slot::ip_petrify_node);
  const double* frozen = reals(slot::ip_petrify_coord);
  double* coord = reals(slot::ip_node_coord);
  for (int64_t k = 0; k < std::min<int64_t>(n, nodes.size()) && nodes[k] != 0; ++k)
    node_update::petrify_entry(k, nodes.data(), frozen, coord);
}

// External and damping work of the step and the mean speeds.
void work_terms(int64_t n, const double* start, double dt) {
  if (!(dt > 0.0)) return;
  const double* coord = reals(slot::ip_node_coord);
  const double* eforce = reals(slot::ip_node_eforce);
  const bool damping = ig(kDampingOn) != 0;
  const double* dforce = damping ? reals(slot::ip_node_dforce) : nullptr;
  double* vabs = reals(slot::ip_node_vabs);
  double sums[2];
  blocked_sums(
      n,
      [&](int64_t k, double* s) {
        node_update::node_work(k, coord, start + 3 * k, eforce, dforce, dt, vabs, s);
      },
      sums);
  rg(kExternalWork) += sums[0];
  if (damping) rg(kDampingEnergy) -= sums[1];
}

void prescribed_coordinates(int64_t n) {
  if (ig(kPrescribedCoordinates) != 1) return;
  db_require_(kPoolI, slot::ip_node_predir, 3 * n);
  db_require_(kPoolR, slot::ip_node_precoord, 3 * n);
  const int32_t* dir = ints(slot::ip_node_predir);
  const double* value = reals(slot::ip_node_precoord);
  double* coord = reals(slot::ip_node_coord);
#pragma omp parallel for schedule(static) if (3 * n > kMinParallelNodes)
  for (int64_t k = 0; k < 3 * n; ++k)
    if (dir[k] == 1) coord[k] = value[k];
}

// Node k's share of the step-change sum of book_step_change (0 for a rigid
// node, which adds nothing there: the running sum is never -0).
inline double step_change_term(int64_t k, const double* acc, const double* mass,
                               const double* added, const int32_t* bc, const int32_t* rigid) {
  if (rigid[k] != 0) return 0.0;
  double a2 = 0.0;
  for (int c = 0; c < 3; ++c) {
    const double a = acc[3 * k + c] * node_update::bc_factor(bc[k], c);
    a2 += a * a;
  }
  return (mass[k] + added[k]) * a2;
}

// The arrays of book_step_change when this cycle changes the step, else
// factor 0.
struct StepChange {
  double factor = 0.0;
  const double* acc = nullptr;
  const double* mass = nullptr;
  const double* added = nullptr;
  const int32_t* bc = nullptr;
  const int32_t* rigid = nullptr;

  explicit StepChange(int64_t n) {
    const double before = rg(kPreviousTimeStep), step = rg(kTimeStep);
    const double f = 0.125 * (before * before - step * step);
    if (n < 1 || f == 0.0 || !std::isfinite(f)) return;
    factor = f;
    acc = reals(slot::ip_node_acc);
    mass = reals(slot::ip_node_mass);
    added = reals(slot::ip_node_addmass);
    bc = ints(slot::ip_node_bc);
    rigid = ints(slot::ip_node_rigid);
  }
  bool due() const { return factor != 0.0; }
  double term(int64_t k) const { return step_change_term(k, acc, mass, added, bc, rigid); }
};

// The change of the conserved energy of the central-difference step when
// the step goes from dt- (the one before) to dt+ (the coming one): the
// kinetic measure of the nodes' time, 1/2 m (|u|^2 - |a dt|^2 / 4) with u the
// velocity at the nodes' time, takes dt- up to this cycle and dt+ from the
// next on, while u, the positions and the internal energy carry over. Summed
// node by node over fixed blocks with the masses of the kinetic measure;
// rigid nodes are the rigid bodies' own. The first cycle changes the step
// too, from none to the first: the start velocities are those of the
// nodes' time, measured as they are, and the half step that sets the motion
// off takes the measure's share of dt+ (a block let go under a load it is
// not in balance with keeps its balance from the start on).
void book_step_change(const StepChange& change, int64_t n) {
  if (!change.due()) return;
  double sums[2];
  blocked_sums(
      n, [&](int64_t k, double* s) { s[0] += change.term(k); }, sums);
  rg(kStepChangeEnergy) += change.factor * sums[0];
}

void energy_updates() {
  if (ig(kSprCount) > 0) spr_energy_update_();
  if (ig(kDamperCount) > 0) damper_energy_update_();
}

}  // namespace

bool gpu_time_integration_active() {
  // The module is made only for models whose nodal options the device step
  // covers; options the host alone handles keep the host path.
  return gpu_time_integration_module_exists() && gpu_nodal_stages_allowed();
}

namespace {

// The device's acceleration step with the host's share around it: the
// output nodes' force words cleared, the damper forces zeroed once sent
// (the host zeroes them after adding them).
void gpu_acceleration_step(int64_t n) {
  clear_output_node_forces();
  gpu_acceleration_run_(
      ints(slot::ip_jcon_ptr_free), ints(slot::ip_jcon_ptr_node), ints(slot::ip_split_list),
      ints(slot::ip_split_idata), ints(slot::ip_merge_n2f), reals(slot::ip_merge_rfail),
      reals(slot::ip_node_mass), reals(slot::ip_node_addmass), reals(slot::ip_node_vecmass),
      singles(slot::ip_csup_addmass), reals(slot::ip_node_acc), reals(slot::ip_node_force),
      scratch(n).working_mass, ig(kNodeSplitting) != 0 ? 1 : 0,
      ig(kContactAddedMassFlag) == 1 ? 1 : 0);
  if (ig(kDamperCount) > 0) parallel_fill(reals(slot::ip_node_jforce), 3 * n, 0.0);
}

}  // namespace

void infinite_force_check_() {
  const int64_t n = node_count();
  double* force = reals(slot::ip_node_force);
  const int32_t* ccon1 = ints(slot::ip_node_ccon1);
  const int32_t* ccon2 = ints(slot::ip_node_ccon2);
  const bool has_elements = db_capacity(kPoolI, slot::ip_node_ccon1) > n;
  bool any = false;
#pragma omp parallel for schedule(static) if (n > kMinParallelNodes) reduction(|| : any)
  for (int64_t k = 0; k < n; ++k) any = any || !finite_force(force, k);
  if (!any) return;
  // Erosion appends to the database: the rare nodes are handled in node order.
  for (int64_t k = 0; k < n; ++k) {
    double* f = force + 3 * k;
    if (std::isfinite(f[0]) && std::isfinite(f[1]) && std::isfinite(f[2])) continue;
    f[0] = f[1] = f[2] = 0.0;
    if (!has_elements) continue;
    for (int32_t p = ccon1[k]; p < ccon1[k + 1]; ++p) {
      const int32_t e = ccon2[2 * (p - 1)];
      const int32_t c = ccon2[2 * (p - 1) + 1];
      if (c < 1 || c > 9 || c == kShellClass) continue;
      int32_t& fail = db_at(kFailArrays[c], e);
      if (fail != 0) continue;
      const int64_t nip = kIntegrationPoints[c];
      for (int64_t q = 0; q < nip; ++q) {
        const int64_t first = 6 * nip * (e - 1) + 6 * q + 1;
        double sum = 0.0;
        for (int64_t i = 0; i < 6; ++i) sum += db_at(kStressArrays[c], first + i);
        if (std::isfinite(sum)) continue;
        // Eroded once: a failure flag of 7 would be a pending erosion that
        // the material stage executes, and lists, again.
        erode_element_(e, c, kErosionInvalidStress);
        break;
      }
    }
    // Erosion may grow the pools: take the arrays again.
    force = reals(slot::ip_node_force);
    ccon1 = ints(slot::ip_node_ccon1);
    ccon2 = ints(slot::ip_node_ccon2);
  }
}

void compute_acceleration_1_() {
  const int64_t n = node_count();
  if (gpu_time_integration_active()) {
    gpu_acceleration_step(n);
  } else if (accelerate_independent_nodes(n, false) != Accelerated::kDone) {
    Scratch s = scratch(n);
    const bool own_lists = sum_forces(n, s.working_force);
    s = scratch(n);
    if (ig(kSelectiveMassScaling) == 0 || rg(kCurrentTime) < rg(kSmsStartTime))
      sms_cluster_({s.working_force, static_cast<size_t>(3 * n)},
                   {s.working_mass, static_cast<size_t>(n)}, 1);
    sum_masses(n, scratch(n));
    level_transfers(n, scratch(n), own_lists);
    lumped(n);
  }
  solved_mass_scaling(n);
}

void compute_acceleration_() {
  timer_start_(kClockAcceleration);
  nvtx_range_push_("acceleration");
  const int64_t n = node_count();
  ensure_scratch(n);
  if (gpu_time_integration_active())
    gpu_acceleration_setup_(ints(slot::ip_node_free), singles(slot::ip_csup_force),
                            reals(slot::ip_node_eforce), reals(slot::ip_node_dforce),
                            reals(slot::ip_node_jforce), reals(slot::ip_node_mforce),
                            reals(slot::ip_node_cforce));
  // Without rebar forces between them, the force check opens the region of
  // the acceleration sweeps of the common model; a non-finite force (or
  // another model) leaves that region with nothing written, and the check
  // and the acceleration then run as their own stages.
  const bool folded = !gpu_time_integration_active() && ig(kRebarTrussCount) == 0;
  if (folded && accelerate_independent_nodes(n, true) == Accelerated::kDone) {
    solved_mass_scaling(n);
  } else {
    nvtx_range_push_("infinite_force_check");
    infinite_force_check_();
    nvtx_range_pop_();
    if (ig(kRebarTrussCount) > 0) rebar_transfer_forces_();
    compute_acceleration_1_();
  }
  closing_hooks(n);
  nvtx_range_pop_();
  timer_stop_(kClockAcceleration);
}

namespace {

using node_update::advance_node;

// Node k's velocity advanced by a h into `to` (which may be `from`).
inline void advance_velocity(int64_t k, double h, double cap, const double* from, const double* acc,
                             const int32_t* bc, const int32_t* rigid, double* to) {
  advance_node(k, h, cap, from, acc, bc, rigid, to + 3 * k);
}

// The velocity update of the step over the averaged step h. Node by node:
// each node's update reads and writes that node only.
struct VelocityUpdate {
  double h, cap;
  double* velo;
  const double* acc;
  const int32_t* bc;
  const int32_t* rigid;

  VelocityUpdate()
      : h(0.5 * (rg(kPreviousTimeStep) + rg(kTimeStep))),
        cap(rg(kNodeVelocityCap)),
        velo(reals(slot::ip_node_velo)),
        acc(reals(slot::ip_node_acc)),
        bc(ints(slot::ip_node_bc)),
        rigid(ints(slot::ip_node_rigid)) {
    rg(kAveragedStep) = h;
  }
  void operator()(int64_t k) const { advance_velocity(k, h, cap, velo, acc, bc, rigid, velo); }
};

}  // namespace

void node_velocities_at_time_(std::span<double> out, std::span<double> kinetic,
                              std::span<double> change) {
  const int64_t n = std::min<int64_t>(node_count(), static_cast<int64_t>(out.size() / 3));
  if (n < 1) return;
  const double before = rg(kPreviousTimeStep);
  const double h = 0.5 * before;
  const double cap = rg(kNodeVelocityCap);
  const double* velo = reals(slot::ip_node_velo);
  const double* acc = reals(slot::ip_node_acc);
  const int32_t* bc = ints(slot::ip_node_bc);
  const int32_t* rigid = ints(slot::ip_node_rigid);
  const bool measure = static_cast<int64_t>(kinetic.size()) >= n;
  // The measure is v(n-1/2).(v(n-1/2) + a dt-) = |v|^2 - |a dt-|^2 / 4: the
  // step before, not the coming one, so that a step cut short (the last one
  // of the run, or one that shrinks as elements deform) leaves the kinetic
  // energy where the motion so far put it; for a constant step it is
  // v(n-1/2).v(n+1/2), and at the start (dt- ~ 0) it is |v|^2.
  //
  // The rigid-body update has already set the nodes of rigid bodies to the
  // velocity of the half step ahead, v(n+1/2) = v(n-1/2) + a dt (dt the
  // coming step), with a the acceleration it wrote: they are measured from
  // the velocity before that update and the acceleration it stands for over
  // the mean step, as the nodes the time integration advances, so that a
  // rigid body and a deformable body in contact stand at the same time.
  const double step = rg(kTimeStep);
  const double mean = 0.5 * (before + step);
  const int32_t not_rigid = 0;
  // Tied nodes have no acceleration of their own: they take their masters'
  // velocity at the nodes' time and velocity change, level by level below.
  const int32_t levels = ig(kMergeLevelCount);
  const bool tied = levels >= 2 && db_capacity(kPoolI, slot::ip_jcon_ptr_node) > levels;
  const bool changes_out = static_cast<int64_t>(change.size()) >= 3 * n;
  std::vector<double> own_changes(tied && !changes_out ? static_cast<size_t>(3 * n) : 0);
  double* changes = changes_out ? change.data() : own_changes.data();
  const bool keep = tied || changes_out;
#pragma omp parallel for schedule(static) if (n > kMinParallelNodes)
  for (int64_t k = 0; k < n; ++k) {
    const double* from = velo;
    const double* rate = acc;
    const int32_t* code = bc;
    const int32_t* kind = rigid;
    int64_t at = k;
    double rigid_from[3], rigid_rate[3];
    if (rigid[k] != 0 && mean > 0.0) {
      for (int c = 0; c < 3; ++c) {
        rigid_from[c] = velo[3 * k + c] - acc[3 * k + c] * step;
        rigid_rate[c] = acc[3 * k + c] * step / mean;
      }
      from = rigid_from;
      rate = rigid_rate;
      code = bc + k;
      kind = &not_rigid;
      at = 0;
    }
    double* v = out.data() + 3 * k;
    advance_node(at, h, cap, from, rate, code, kind, v);
    if (!measure && !keep) continue;
    double lower[3], upper[3];
    advance_node(at, 0.0, cap, from, rate, code, kind, lower);
    advance_node(at, before, cap, from, rate, code, kind, upper);
    double change = 0.0;
    for (int c = 0; c < 3; ++c) change += (upper[c] - lower[c]) * (upper[c] - lower[c]);
    if (keep)
      for (int c = 0; c < 3; ++c) changes[3 * k + c] = upper[c] - lower[c];
    if (measure) kinetic[k] = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] - 0.25 * change;
  }
  if (!tied) return;
  const int32_t* free_flag = ints(slot::ip_node_free);
  const int32_t* jcon1 = ints(slot::ip_jcon1);
  const int32_t* jcon2 = ints(slot::ip_jcon2);
  const double* scon2 = reals(slot::ip_scon2);
  const LevelList merged_list = merged_levels();
  for (int32_t l = 1; l <= levels; ++l)
    merged_list.each(l, [&](int32_t j) {
      const int64_t k = j - 1;
      if (k >= n || free_flag[k] == 1 || merge_entry(j) < 0) return;
      double v[3] = {0.0, 0.0, 0.0}, d[3] = {0.0, 0.0, 0.0};
      for (int32_t e = jcon1[2 * k]; e < jcon1[2 * k + 2]; ++e) {
        const int64_t m = jcon2[e - 1] - 1;
        const double w1 = scon2[3 * (e - 1)];
        for (int c = 0; c < 3; ++c) {
          v[c] += w1 * out[3 * m + c];
          d[c] += w1 * changes[3 * m + c];
        }
      }
      for (int c = 0; c < 3; ++c) {
        out[3 * k + c] = v[c];
        changes[3 * k + c] = d[c];
      }
      if (measure)
        kinetic[k] = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] -
                     0.25 * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    });
}

void time_integration_1_() {
  const int64_t n = node_count();
  const VelocityUpdate update;
#pragma omp parallel for schedule(static) if (n > kMinParallelNodes)
  for (int64_t k = 0; k < n; ++k) update(k);
}

namespace {

// The symmetry planes acting as walls this cycle.
struct SymmetryWalls {
  bool on[3] = {false, false, false};
  bool any = false;
  const int32_t* code = nullptr;
  const int32_t* rigid = nullptr;
  const double* point = nullptr;
  const double* normal = nullptr;

  SymmetryWalls() {
    for (int i = 0; i < 3; ++i) any = (on[i] = ig(kSymmetryPlaneFirst + i) != 0) || any;
    if (!any) return;
    code = ints(slot::ip_symm_plane_node);
    rigid = ints(slot::ip_node_rigid);
    point = reals(slot::ip_symm_plane_coord);
    normal = reals(slot::ip_symm_plane_dir);
  }
  // Node k against plane i, from its start position x0.
  void apply(int i, int64_t k, double* coord, double* velo, const double* x0) const {
    node_update::symmetry_wall(i, k, code, rigid, point, normal, coord, velo, x0);
  }
};

// One merge level whose free list holds every node and no merged node, and
// no petrified nodes: each node's coordinate update writes only that node.
bool independent_node_updates(int64_t n) {
  if (ig(kMergeLevelCount) != 1 || ig(kPetrifyCount) > 0) return false;
  if (db_capacity(kPoolI, slot::ip_jcon_ptr_free) < 2 ||
      db_capacity(kPoolI, slot::ip_jcon_ptr_node) < 2)
    return false;
  const LevelList free_list = free_levels();
  const LevelList merged_list = merged_levels();
  return free_list.ptr[1] - free_list.ptr[0] == n && merged_list.ptr[1] == merged_list.ptr[0];
}

// The block sums of the integration sweep: per fixed block of nodes, the
// work products F.du (three per node), the damping products when damping is
// on (three per node) and the step-change terms (one per node), each summed
// in node order from zero. The team shares the nodes in contiguous ranges;
// a thread sums the blocks that start in its range itself, and a block that
// runs on past the range keeps its head's sums and where the head ends. The
// nodes of a range that belong to a block begun before it keep their terms,
// which the head's sums take on in node order once the team has passed a
// barrier: the sums of one thread walking each block. Grown only.
struct SweepTerms {
  static constexpr int kChains = 3;  // work, damping, step
  static constexpr int kWidth[kChains] = {3, 3, 1};
  std::vector<double> kept[kChains];  // per node: the terms of the nodes kept
  std::vector<double> sums;           // per block: kChains sums
  std::vector<int64_t> head_end;      // per block: the end of the head
  void size(int64_t n, int64_t blocks) {
    const auto grow = [](auto& v, int64_t count) {
      if (static_cast<int64_t>(v.size()) < count) v.resize(static_cast<size_t>(count));
    };
    for (int c = 0; c < kChains; ++c) grow(kept[c], kWidth[c] * n);
    grow(sums, kChains * blocks);
    grow(head_end, blocks);
  }

  // The nodes [first, last) of one thread with the chains [c0, c1):
  // node(k, t) runs node k and writes its terms, chain by chain, to t.
  // The chains are template arguments: the loops over them unroll.
  template <int c0, int c1, class Node>
  void walk(int64_t first, int64_t last, Node node) {
    double t[7] = {};
    const int64_t lead = std::min(last, (first + kSumBlock - 1) / kSumBlock * kSumBlock);
    for (int64_t k = first; k < lead; ++k) {
      node(k, t);
      for (int c = c0, i = 0; c < c1; i += kWidth[c++])
        std::copy_n(t + i, kWidth[c], kept[c].data() + kWidth[c] * k);
    }
    for (int64_t start = lead; start < last; start += kSumBlock) {
      const int64_t end = std::min(last, start + kSumBlock);
      double sum[kChains] = {0.0, 0.0, 0.0};
      for (int64_t k = start; k < end; ++k) {
        node(k, t);
        for (int c = c0, i = 0; c < c1; i += kWidth[c++])
          for (int j = 0; j < kWidth[c]; ++j) sum[c] += t[i + j];
      }
      const int64_t b = start / kSumBlock;
      for (int c = c0; c < c1; ++c) sums[kChains * b + c] = sum[c];
      head_end[b] = end;
    }
  }

  // Block b's sums of the chains [c0, c1) take on the kept terms up to the
  // block's end (n nodes in all).
  void finish(int64_t b, int64_t n, int c0, int c1) {
    const int64_t end = std::min(n, (b + 1) * kSumBlock);
    for (int c = c0; c < c1; ++c) {
      double sum = sums[kChains * b + c];
      const double* terms = kept[c].data();
      for (int64_t i = kWidth[c] * head_end[b]; i < kWidth[c] * end; ++i) sum += terms[i];
      sums[kChains * b + c] = sum;
    }
  }
};

// Node k's mean speed over the step and its work products w (and damping
// products d when dforce is given), the terms node_update::node_work adds to
// its running sums, in its order.
inline void node_work_terms(int64_t k, const double* coord, const double* x0, const double* eforce,
                            const double* dforce, double dt, double* vabs, double* w, double* d) {
  double dx[3];
  for (int c = 0; c < 3; ++c) dx[c] = coord[3 * k + c] - x0[c];
  vabs[k] = node_update::length3(dx[0], dx[1], dx[2]) / dt;
  for (int c = 0; c < 3; ++c) {
    w[c] = eforce[3 * k + c] * dx[c];
    if (dforce != nullptr) d[c] = dforce[3 * k + c] * dx[c];
  }
}

// The nodes [first, last) of thread tid of a team of nt sharing n nodes.
inline void team_range(int64_t n, int64_t& first, int64_t& last) {
  const int64_t nt = omp_get_num_threads(), tid = omp_get_thread_num();
  first = n * tid / nt;
  last = n * (tid + 1) / nt;
}

// The coordinate update, symmetry walls, work terms and force resets of
// time_integration_2_ in one parallel region, for models whose node updates
// are independent: node by node the same arithmetic. With velocities the
// velocity update opens the region (a node moves with the velocities of the
// nodes of its augmentation list: every velocity is updated before the first
// move), and with a due step change its node terms are taken in the same
// loop (they read the accelerations and masses only). The nodes are shared
// evenly over the team in contiguous ranges, the same in both loops, and
// their work and step-change terms are summed per fixed block of nodes in
// node order (SweepTerms), the block sums added in block order, so the sums
// are those of one thread walking the blocks. With symmetry walls the moves
// come first in a loop of their own, as a node may move with the velocities
// of others that a wall then changes. Where every node moves with its own
// velocity alone (and no wall acts), each node's velocity update, step-change
// term and move follow each other in one loop, without the barrier between
// the velocities and the moves.
void integrate_independent_nodes(int64_t n, double dt, const VelocityUpdate* velocities,
                                 const StepChange* step_change = nullptr) {
  const node_update::Motion m = node_motion(dt);
  double* old_coord = reals(slot::ip_node_old_coord);
  double* eforce = reals(slot::ip_node_eforce);
  const bool damping = ig(kDampingOn) != 0;
  double* dforce = damping ? reals(slot::ip_node_dforce) : nullptr;
  double* mforce = ig(kMergeFailureCount) > 0 ? reals(slot::ip_node_mforce) : nullptr;
  double* vabs = reals(slot::ip_node_vabs);
  const bool work = dt > 0.0;
  const bool step = step_change != nullptr && step_change->due();
  const SymmetryWalls walls;
  static SweepTerms terms;
  const int64_t blocks = (n + kSumBlock - 1) / kSumBlock;
  terms.size(n, blocks);
  // The chains of the node loop: work [, damping].
  const int work_chains = work ? (damping ? 2 : 1) : 0;
  const auto move = [&](int64_t k) __attribute__((always_inline)) {
    for (int c = 0; c < 3; ++c) old_coord[3 * k + c] = m.coord[3 * k + c];
    m.displace(k);
    m.move_listed(k);
  };
  // The node bodies are inlined into the walks: as calls, they would take
  // their arrays from the closure node by node.
  const auto node = [&](int64_t k, double* t) __attribute__((always_inline)) {
    if (!walls.any) move(k);
    const double* x0 = old_coord + 3 * k;
    if (walls.any)
      for (int i = 0; i < 3; ++i)
        if (walls.on[i]) walls.apply(i, k, m.coord, m.velo, x0);
    if (work) node_work_terms(k, m.coord, x0, eforce, dforce, dt, vabs, t, t + 3);
    for (int c = 0; c < 3; ++c) {
      eforce[3 * k + c] = 0.0;
      if (damping) dforce[3 * k + c] = 0.0;
      if (mforce != nullptr) mforce[3 * k + c] = 0.0;
    }
  };
  const auto velocity = [&](int64_t k, double* t) __attribute__((always_inline)) {
    if (step) t[0] = step_change->term(k);
    if (velocities != nullptr) (*velocities)(k);
  };
  const bool fused = (velocities != nullptr || step) && !walls.any && own_augmentation_lists(n);
  // The velocity, then the node: the step term goes to the step chain's slot.
  const auto velocity_and_node = [&](int64_t k, double* t) __attribute__((always_inline)) {
    velocity(k, t + 6);
    node(k, t);
  };
#pragma omp parallel if (n > kMinParallelNodes)
  {
    int64_t first = 0, last = 0;
    team_range(n, first, last);
    if (fused) {
      if (step)
        terms.walk<0, 3>(first, last, velocity_and_node);
      else if (work_chains == 2)
        terms.walk<0, 2>(first, last, velocity_and_node);
      else if (work_chains == 1)
        terms.walk<0, 1>(first, last, velocity_and_node);
      else
        terms.walk<0, 0>(first, last, velocity_and_node);
    } else if (velocities != nullptr || step) {
      if (step)
        terms.walk<2, 3>(first, last, velocity);
      else
        terms.walk<2, 2>(first, last, velocity);
#pragma omp barrier
    }
    if (walls.any) {
      for (int64_t k = first; k < last; ++k) move(k);
#pragma omp barrier
    }
    if (!fused) {
      if (work_chains == 2)
        terms.walk<0, 2>(first, last, node);
      else if (work_chains == 1)
        terms.walk<0, 1>(first, last, node);
      else
        terms.walk<0, 0>(first, last, node);
    }
    // The end of the region is the barrier after the last block's sums.
    if (work || step) {
#pragma omp barrier
#pragma omp for schedule(static) nowait
      for (int64_t b = 0; b < blocks; ++b) {
        terms.finish(b, n, 0, work_chains);
        if (step) terms.finish(b, n, 2, 3);
      }
    }
  }
  const double* block_sums = terms.sums.data();
  constexpr int64_t chains = SweepTerms::kChains;
  if (step) {
    double total = 0.0;
    for (int64_t b = 0; b < blocks; ++b) total += block_sums[chains * b + 2];
    rg(kStepChangeEnergy) += step_change->factor * total;
  }
  if (!work) return;
  double total[2] = {0.0, 0.0};
  for (int64_t b = 0; b < blocks; ++b) {
    total[0] += block_sums[chains * b];
    total[1] += damping ? block_sums[chains * b + 1] : 0.0;
  }
  rg(kExternalWork) += total[0];
  if (damping) rg(kDampingEnergy) -= total[1];
}

}  // namespace

void symmetry_plane_wall_(std::span<double> coord, std::span<double> velo,
                          std::span<const double> start_coord) {
  const int64_t n = node_count();
  const SymmetryWalls walls;
  if (!walls.any) return;
  for (int i = 0; i < 3; ++i) {
    if (!walls.on[i]) continue;
#pragma omp parallel for schedule(static) if (n > kMinParallelNodes)
    for (int64_t k = 0; k < n; ++k)
      walls.apply(i, k, coord.data(), velo.data(), start_coord.data() + 3 * k);
  }
}

void reset_external_force_vector_() {
  const int64_t n = node_count();
  if (n < 1) return;
  if (ig(kDampingOn) != 0) parallel_fill(reals(slot::ip_node_dforce), 3 * n, 0.0);
  if (ig(kMergeFailureCount) > 0) parallel_fill(reals(slot::ip_node_mforce), 3 * n, 0.0);
  parallel_fill(reals(slot::ip_node_eforce), 3 * n, 0.0);
}

namespace {

// The device's integration step with the host's share around it: the
// merges released and the contact rebuild asked for as on the host (the
// device releases the same merges from the same data), the averaged step of
// the velocity update, the petrified list sent every cycle it may have
// changed. The host's coordinates are the master copy and go up every
// cycle: the start, teleports, prescribed coordinates and the penetration
// relaxation move them outside the device step.
void gpu_integration_step(double dt) {
  release_merges(ig(kMergeLevelCount));
  rg(kAveragedStep) = 0.5 * (rg(kPreviousTimeStep) + dt);
  gpu_time_integration_run_(
      ints(slot::ip_jcon_ptr_free), ints(slot::ip_jcon_ptr_node), ints(slot::ip_node_bc),
      ints(slot::ip_petrify_node), ints(slot::ip_merge_n2f), reals(slot::ip_node_acc),
      reals(slot::ip_node_velo), reals(slot::ip_node_coord), reals(slot::ip_node_old_coord),
      reals(slot::ip_petrify_coord), reals(slot::ip_node_eforce), reals(slot::ip_node_dforce),
      reals(slot::ip_node_mforce), &rg(kExternalWork), &rg(kDampingEnergy),
      reals(slot::ip_node_vabs), rg(kNodeVelocityCap), rg(kPreviousTimeStep), dt,
      ig(kPetrifyCount) > 0 ? 1 : 0, 1, reals(slot::ip_node_disp));
}

}  // namespace

void time_integration_2_() {
  const int64_t n = node_count();
  const double dt = rg(kTimeStep);
  if (gpu_time_integration_active()) {
    gpu_integration_step(dt);
  } else if (n > 0 && independent_node_updates(n)) {
    release_merges(ig(kMergeLevelCount));
    integrate_independent_nodes(n, dt, nullptr);
  } else if (n > 0) {
    double* coord = reals(slot::ip_node_coord);
    double* start = scratch(n).working_force;
    double* old_coord = reals(slot::ip_node_old_coord);
#pragma omp parallel for schedule(static) if (n > kMinParallelNodes)
    for (int64_t i = 0; i < 3 * n; ++i) old_coord[i] = start[i] = coord[i];
    const int32_t levels = ig(kMergeLevelCount);
    release_merges(levels);
    move_by_levels(levels, dt);
    petrified_nodes(n);
    const auto vec = [n](double* p) { return std::span<double>(p, static_cast<size_t>(3 * n)); };
    symmetry_plane_wall_(vec(reals(slot::ip_node_coord)), vec(reals(slot::ip_node_velo)),
                         vec(start));
    work_terms(n, start, dt);
    reset_external_force_vector_();
  }
  prescribed_coordinates(n);
}

void time_integration_() {
  timer_start_(kClockTimeIntegration);
  nvtx_range_push_("time_integration");
  ensure_scratch(node_count());
  energy_updates();
  const StepChange step_change(node_count());
  // One condition decides the path of both steps, so the velocity update
  // happens exactly once.
  const int64_t n = node_count();
  if (!gpu_time_integration_active() && ig(kRebarTrussCount) == 0 && n > 0 &&
      independent_node_updates(n)) {
    // The step change and the velocity update open the sweep of the
    // coordinate update: one parallel region for the three.
    const VelocityUpdate velocities;
    release_merges(ig(kMergeLevelCount));
    integrate_independent_nodes(n, rg(kTimeStep), &velocities, &step_change);
    prescribed_coordinates(n);
  } else {
    book_step_change(step_change, n);
    if (!gpu_time_integration_active() || ig(kRebarTrussCount) > 0) time_integration_1_();
    if (ig(kRebarTrussCount) > 0) {
      if (n > 0 && ig(kMergeLevelCount) > 0) merged_node_velocities(ig(kMergeLevelCount));
      rebar_update_velo_();
    }
    time_integration_2_();
  }
  if (ig(kPenetrationRelaxation) != 0) contact_penetration_relaxation_();
  energy_updates();
  nvtx_range_pop_();
  timer_stop_(kClockTimeIntegration);
}
