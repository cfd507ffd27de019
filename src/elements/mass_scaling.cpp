// Added mass of element mass scaling: the mass factors that the time-step
// element loop decided become nodal added mass with fixed weights per class
// (or, with selective mass scaling, terms of the selective-mass matrix).
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "elements_entry.h"
#include "globals.h"
#include "gpu_entry.h"
#include "mesh_access.h"
#include "sms.h"
#include "time_step.h"

namespace {

// Weights by node position, one row per class: the lumping weights of the
// nodal masses, except the quadratic tetrahedron, whose added mass goes 5/32 to
// each corner and 1/16 to each mid-edge node.
struct WeightRow {
  std::array<double, kMaxElementNodes> w{};
};

constexpr WeightRow make_row(int32_t c) {
  WeightRow r;
  if (c < 1) return r;
  for (int32_t j = 1; j <= kClassNodes[c]; ++j)
    r.w[static_cast<size_t>(j - 1)] =
        c == kTetq ? (j <= 4 ? 0.15625 : 0.0625) : lumping_weight(c, j);
  return r;
}

constexpr std::array<WeightRow, 10> kWeights = {make_row(0), make_row(1), make_row(2), make_row(3),
                                                make_row(4), make_row(5), make_row(6), make_row(7),
                                                make_row(8), make_row(9)};

// Selective mass scaling: an element whose need exceeds its recorded factor
// gets the terms of the step from the record to the new (over-scaled) factor.
void add_selective_terms(int32_t c) {
  const int32_t ne = solid_element_count(c);
  const ClassArrays& a = class_arrays(c);
  std::array<int32_t, kMaxElementNodes> nodes{};
  static thread_local std::vector<float> ke(static_cast<size_t>(kMaxElementNodes) *
                                            kMaxElementNodes);
  const int32_t based = sms_gpu_layout_() ? 0 : 1;
  for (int32_t e = 1; e <= ne; ++e) {
    if (db_at(a.fail, e) != 0) continue;
    double& f = db_at(a.mscale, 2LL * e - 1);
    double& record = db_at(a.mscale, 2LL * e);
    if (!(f > 1.0) || !(f > record)) continue;
    ig(kSmsMatrixChanged) = 1;
    const double scaled = sms_scale_factor_(f);
    const double before = record;
    f = record = scaled;
    const double s = sms_factor_(e, c);
    sms_element_terms_(e, c, s, scaled, before, nodes, ke);
    sms_add_to_global_(c, {nodes.data(), static_cast<size_t>(kClassNodes[c])}, ke, based);
  }
}

// Node-to-element incidence of one class (element * 64 + local position,
// element order within each node), kept until the element node lists change.
struct Incidence {
  int64_t elements = -1, nodes = -1;
  const int32_t* node_list = nullptr;
  uint64_t resets = 0;
  std::vector<int64_t> first;
  std::vector<int64_t> entry;
  std::vector<double> share;  // added mass of each element in this cycle
};
std::array<Incidence, 10>& incidences() {
  static std::array<Incidence, 10> all;
  return all;
}

Incidence& incidence(int32_t c, int64_t ne, int64_t nn, const int32_t* node) {
  Incidence& g = incidences()[c];
  if (g.elements == ne && g.nodes == nn && g.node_list == node && g.resets == db_reset_count())
    return g;
  const int32_t n = kClassNodes[c];
  g.first.assign(nn + 1, 0);
  for (int64_t k = 0; k < ne * n; ++k) ++g.first[node[k]];
  for (int64_t j = 0; j < nn; ++j) g.first[j + 1] += g.first[j];
  g.entry.resize(static_cast<size_t>(ne * n));
  std::vector<int64_t> next(g.first.begin(), g.first.end() - 1);
  for (int64_t k = 0; k < ne * n; ++k) g.entry[next[node[k] - 1]++] = (k / n) * 64 + k % n;
  g.share.resize(static_cast<size_t>(ne));
  g.elements = ne, g.nodes = nn, g.node_list = node, g.resets = db_reset_count();
  return g;
}

// Added mass of the scaled elements of class c. Every node receives its
// shares in element order, whether they are scattered element by element
// (few scaled elements) or gathered node by node in parallel (many), so the
// sums are the same either way and for any thread count.
bool add_class_mass(int32_t c, int64_t ne, double* added, int64_t nn) {
  const ClassArrays& a = class_arrays(c);
  const int32_t* fail = db_view(a.fail).data();
  const double* factor = db_view(a.mscale).data();
  const double* mass = db_view(a.mass).data();
  const int32_t* node = db_view(a.node).data();
  const int32_t n = kClassNodes[c];
  const double* w = kWeights[c].w.data();
  auto share = [&](int64_t e) {
    const double f = factor[2 * e];
    return fail[e] != 0 || !(f > 1.0) ? 0.0 : (f - 1.0) * mass[e];
  };
  int64_t scaled = 0;
#pragma omp parallel for schedule(static) reduction(+ : scaled) if (ne > 4096)
  for (int64_t e = 0; e < ne; ++e) scaled += share(e) != 0.0 ? 1 : 0;
  if (scaled == 0) return false;
  if (scaled * 8 < ne || ne <= 4096 || omp_get_max_threads() == 1) {
    for (int64_t e = 0; e < ne; ++e) {
      const double dm = share(e);
      if (dm == 0.0) continue;
      const int32_t* en = node + static_cast<int64_t>(n) * e;
      for (int32_t i = 0; i < n; ++i) added[en[i] - 1] += dm * w[i];
    }
    return true;
  }
  Incidence& g = incidence(c, ne, nn, node);
  double* dm = g.share.data();
#pragma omp parallel for schedule(static)
  for (int64_t e = 0; e < ne; ++e) dm[e] = share(e);
  const int64_t* first = g.first.data();
  const int64_t* entry = g.entry.data();
#pragma omp parallel for schedule(static)
  for (int64_t j = 0; j < nn; ++j) {
    double sum = added[j];
    for (int64_t k = first[j]; k < first[j + 1]; ++k) {
      const double m = dm[entry[k] >> 6];
      if (m != 0.0) sum += m * w[entry[k] & 63];
    }
    added[j] = sum;
  }
  return true;
}

// Between cycles: the bounds of the time-step scan (-1: none given) and
// whether the added-mass array still holds exactly its base values (the
// static added mass, or zero), as it does after a cycle that added nothing in
// a model where no other stage writes it.
struct AddedMassState {
  std::array<int64_t, 10> bound{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  bool base = false;
  uint64_t resets = 0;
  int64_t nodes = -1;
};
AddedMassState& added_mass_state() {
  static AddedMassState state;
  return state;
}

// A change of the scaled matrix made outside the time-step stage (an element
// converted to particles in the element stages or at the cycle end): the
// stage clears the change flag on entry, so the change waits here for the
// next upload to the device.
bool& upload_pending() {
  static bool pending = false;
  return pending;
}

}  // namespace

void sms_matrix_changed_outside_step_() {
  ig(kSmsMatrixChanged) = 1;
  upload_pending() = true;
}

void bound_scaled_elements(int32_t c, int64_t count) {
  if (c >= 1 && c <= kSolidClassCount) added_mass_state().bound[static_cast<size_t>(c)] = count;
}

void reset_added_mass_gather() {
  for (Incidence& g : incidences()) g.elements = -1;
}

double added_mass_weight(int32_t c, int32_t i) {
  if (!is_solid_class(c) || i < 1 || i > kClassNodes[c]) return 0.0;
  return kWeights[c].w[i - 1];
}

// Kinetic energy of the nodal added mass, 1/2 sum a |v|^2, summed over
// fixed blocks of nodes so that every thread count gives the same bits.
double added_mass_energy(const double* added, const double* velo, int64_t nn) {
  constexpr int64_t kBlock = 4096;
  const int64_t blocks = (nn + kBlock - 1) / kBlock;
  std::vector<double> partial(static_cast<size_t>(blocks), 0.0);
#pragma omp parallel for schedule(static) if (blocks > 1)
  for (int64_t b = 0; b < blocks; ++b) {
    double sum = 0.0;
    const int64_t end = std::min(nn, (b + 1) * kBlock);
    for (int64_t j = b * kBlock; j < end; ++j) {
      if (added[j] == 0.0) continue;
      const double* v = velo + 3 * j;
      sum += added[j] * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
    partial[static_cast<size_t>(b)] = sum;
  }
  double total = 0.0;
  for (double p : partial) total += p;
  return 0.5 * total;
}

void add_mass_() {
  AddedMassState& state = added_mass_state();
  const std::array<int64_t, 10> bound = state.bound;
  state.bound.fill(-1);
  const int64_t nn = ig(kNodeCount);
  if (nn < 1) return;
  const bool selective = ig(kSelectiveMassScaling) == 1;
  // ADD_MASS commands, mass-scaling clusters and the rebar stages (mass
  // scaling of bars, the hand-over of rebar masses to their hosts) write the
  // array as well.
  const bool sole_writer = !selective && ig(kAddedMassCount) < 1 &&
                           ig(kMassScalingClusterCount) == 0 && ig(kRebarTrussCount) < 1;
  bool nothing_to_add = sole_writer;
  for (int32_t c = 1; c <= kSolidClassCount; ++c)
    if (solid_element_count(c) >= 1 && bound[static_cast<size_t>(c)] != 0) nothing_to_add = false;
  const bool at_base = state.base && state.resets == db_reset_count() && state.nodes == nn;
  bool added_any = false;
  if (!(nothing_to_add && at_base)) {
    double* added = db_view(slot::ip_node_addmass).data();
    // Mass added to (or taken from) a moving node changes its kinetic
    // energy by 1/2 (a' - a) |v|^2 without any force working: the change
    // goes to the energy that the time-step control gave the motion, which
    // the balance counts apart. An eroded element's added mass leaves that
    // way too, with the kinetic energy it carried. Only where this routine
    // alone writes the array (the other writers keep their own shares).
    const double* velo = db_capacity(kPoolR, slot::ip_node_velo) >= 3 * nn
                             ? db_view(slot::ip_node_velo).data()
                             : nullptr;
    const bool books = sole_writer && velo != nullptr && rg(kCurrentTime) != rg(kStartTime);
    const double before = books ? added_mass_energy(added, velo, nn) : 0.0;
    const bool have_static = db_capacity(kPoolR, slot::ip_node_addstat) >= nn;
    const double* fixed = have_static ? db_view(slot::ip_node_addstat).data() : nullptr;
#pragma omp parallel for schedule(static) if (nn > 4096)
    for (int64_t j = 0; j < nn; ++j) added[j] = fixed != nullptr ? fixed[j] : 0.0;

    for (int32_t c = 1; c <= kSolidClassCount; ++c) {
      const int32_t ne = solid_element_count(c);
      if (ne < 1) continue;
      if (selective) {
        add_selective_terms(c);
        continue;
      }
      if (bound[static_cast<size_t>(c)] == 0) continue;
      added_any = add_class_mass(c, ne, db_view(slot::ip_node_addmass).data(), nn) || added_any;
    }
    if (books) rg(kStepChangeEnergy) += added_mass_energy(added, velo, nn) - before;
  }
  state.base = sole_writer && !added_any;
  state.resets = db_reset_count();
  state.nodes = nn;
  if (ig(kGpuTimeIntegration) > 0 && (ig(kSmsMatrixChanged) == 1 || upload_pending()))
    gpu_set_mass_matrix_val_(db_view(slot::ip_sms_val).span());
  upload_pending() = false;
}
