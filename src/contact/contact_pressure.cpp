// Nodal contact pressure, friction stress and ratio, wear and load pressure
// (contact_pressure2_), and the impulse intensity (contact_pressure_), at
// output moments. Each quantity goes through four stages: seed from the
// force sums, hand-over from constrained nodes to their masters, sums over
// split sub-groups, and division by the nodal area.
#include "contact/contact_pressure.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "contact_entry.h"
#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "units_system.h"

namespace {

// Strides of the two integer tables. Entry e of split_list starts at word 12 * (e - 1) because
// entries count from 1; the product is formed in 64 bits where it is used, so a long list does not
// overflow the index.
constexpr int kSplitEntryWords = 12;
constexpr int kSplitGroupWords = 10;
constexpr double kAmbientPressurePa = 101300.0;
// Per-node loops run in parallel above this many nodes; the hand-over and
// the split sums, which write other nodes than the one visited, run in order.
constexpr int64_t kMinParallelNodes = 20000;

// Turns an empty view into a null pointer, whatever data() gives for it, so the rest of the code
// can test for an absent table by comparing with nullptr.
template <class View>
auto first(View v) -> decltype(v.data()) {
  return v.size() == 0 ? nullptr : v.data();
}

// n counts from 0 here. A zero or negative area means the node takes no part in a per-area value,
// which also keeps the later divisions away from zero.
bool has_area(const NodalTables& t, int64_t n) {
  return t.area[n] > 0.0;
}

// n counts from 0; the second word of the node's pair is its group. Without the table the answer
// is 0, so a model without split groups takes the unsplit branches throughout.
int32_t group_of(const NodalTables& t, int64_t n) {
  return t.split_n2g == nullptr ? 0 : t.split_n2g[2 * n + 1];
}
int32_t subgroup_of_entry(const NodalTables& t, int32_t entry) {
  return t.split_list[int64_t{kSplitEntryWords} * (entry - 1) + 1];
}
int32_t node_of_entry(const NodalTables& t, int32_t entry) {
  return t.split_list[int64_t{kSplitEntryWords} * (entry - 1)];
}

// One test for two decisions: whether the workers allocate seed copies and whether hand_over runs.
// Both must use it, because hand_over reads the seeds and would otherwise find an empty vector
// behind its pointer.
bool constrained(const NodalTables& t) {
  return t.levels >= 1 && t.icon1 != nullptr;
}
// Null tells seed() that no copy is to be kept.
float* work(std::vector<float>& seeds) {
  return seeds.empty() ? nullptr : seeds.data();
}

// Stage 2: per level from the highest down, constrained nodes hand their
// seeded values to their masters through the constraint factors, then
// merged nodes hand their current values on and are cleared.
template <class T, int C, class S>
void hand_over(const NodalTables& t, T* out, const S* seed, bool area_test_free) {
  if (!constrained(t)) return;
  // Moves shares of node n (from 1) to its masters. Each share comes from the seed, not the
  // current value, so what n received from other nodes is not passed on here. Adding and
  // subtracting the same share keeps the total: a seed of 10 with weights 0.5 and 0.5 gives each
  // master 5 and takes n from 10 to 0, plus whatever n had received.
  auto augmented = [&](int32_t n) {
    for (int32_t e = t.icon1[n - 1]; e < t.icon1[n]; ++e) {
      const int64_t m = t.icon2[e - 1] - 1;
      const double w = t.rcon2[e - 1];
      for (int c = 0; c < C; ++c) {
        const double share = w * seed[C * (n - 1) + c];
        out[C * m + c] = static_cast<T>(out[C * m + c] + share);
        out[C * (n - 1) + c] = static_cast<T>(out[C * (n - 1) + c] - share);
      }
    }
  };
  // Without the merge table each node counts as entry 0, which is not negative, and is therefore
  // treated as merged in the second pass below.
  auto merge_entry = [&](int32_t n) { return t.merge_n2f == nullptr ? 0 : t.merge_n2f[n - 1]; };
  // The descending order matters because merged nodes pass on current values: what a higher level
  // gives to a node of a lower level must have arrived before that node hands on and is cleared.
  for (int32_t level = t.levels; level >= 1; --level) {
    if (t.ptr_free != nullptr)
      for (int32_t p = t.ptr_free[level - 1]; p < t.ptr_free[level]; ++p) {
        const int32_t n = t.free_list[p - 1];
        // With area_test_free set, free nodes of exactly zero area are skipped. The contact and
        // load quantities set it; the impulse does not, so there such nodes hand over their force
        // too.
        if (!area_test_free || t.area[n - 1] != 0.0) augmented(n);
      }
    if (t.ptr_node == nullptr) continue;
    const int32_t from = t.ptr_node[level - 1], to = t.ptr_node[level];
    // First pass over the level's nodes: those with a negative merge entry use the seeded shares.
    // It must finish before the second pass, or a merged node could be cleared first and then
    // receive a share that stays on it.
    for (int32_t p = from; p < to; ++p) {
      const int32_t n = t.node_list[p - 1];
      if (t.area[n - 1] != 0.0 && merge_entry(n) < 0) augmented(n);
    }
    for (int32_t p = from; p < to; ++p) {
      const int32_t n = t.node_list[p - 1];
      // A merged node keeps its value when there is no jcon1 table, since the clearing below is
      // skipped as well.
      if (merge_entry(n) < 0 || t.jcon1 == nullptr) continue;
      for (int32_t e = t.jcon1[2 * (n - 1)]; e < t.jcon1[2 * n]; ++e) {
        const int64_t m = t.jcon2[e - 1] - 1;
        const double w = t.scon2[3 * (e - 1)];
        for (int c = 0; c < C; ++c)
          out[C * m + c] = static_cast<T>(out[C * m + c] + w * out[C * (n - 1) + c]);
      }
      // Cleared after the last entry, because each share above reads this value. Leaving it in
      // place would count the force on both the node and its masters.
      for (int c = 0; c < C; ++c) out[C * (n - 1) + c] = 0;
    }
  }
}

// Stage 3: every entry of a split group takes the sum over the entries of
// its sub-group (over the whole group when it has one sub-group).
template <class T, int C>
void split_sums(const NodalTables& t, T* value) {
  for (int32_t g = 1; g <= t.groups; ++g) {
    const int32_t begin = t.split_ptr[g - 1], end = t.split_ptr[g];
    const int32_t subgroups = t.split_idata[int64_t{kSplitGroupWords} * (g - 1)];
    // A count of 0 or 1 means a single pass that takes the whole group without looking at the
    // sub-group numbers.
    const int32_t passes = subgroups > 1 ? subgroups : 1;
    for (int32_t i = 1; i <= passes; ++i) {
      // With two sub-groups and entries numbered 1, 1, 2 that hold 3, 4 and 5, pass 1 writes 7 to
      // the first two and pass 2 writes 5 back to the third.
      auto member = [&](int32_t e) { return subgroups <= 1 || subgroup_of_entry(t, e) == i; };
      double sum[C] = {};
      for (int32_t e = begin; e < end; ++e)
        if (member(e))
          for (int c = 0; c < C; ++c) sum[c] += value[C * (node_of_entry(t, e) - 1) + c];
      // Writing waits until the sum is complete; storing during the first loop would let sums
      // replace values not yet added when a node is read again.
      for (int32_t e = begin; e < end; ++e)
        if (member(e))
          for (int c = 0; c < C; ++c)
            value[C * (node_of_entry(t, e) - 1) + c] = static_cast<T>(sum[c]);
    }
  }
}

// The area of a split node's sub-group and, when asked, the unit vector of
// its area-weighted node normals.
double subgroup_area(const NodalTables& t, int64_t n, double* normal = nullptr) {
  // Needs a split node: group 0 would index before the start of split_ptr.
  const int32_t g = group_of(t, n);
  const int32_t own = subgroup_of_entry(t, t.split_n2g[2 * n]);
  double area = 0.0, sum[3] = {};
  for (int32_t e = t.split_ptr[g - 1]; e < t.split_ptr[g]; ++e) {
    if (subgroup_of_entry(t, e) != own) continue;
    const int64_t m = node_of_entry(t, e) - 1;
    // Matches the force sum of stage 3: both are totals over the sub-group, so its nodes share one
    // force and one area. Areas 2 and 3 give 5 for both nodes.
    area += t.area[m];
    if (normal != nullptr)
      for (int d = 0; d < 3; ++d) sum[d] += t.area[m] * t.normal[3 * m + d];
  }
  if (normal != nullptr) {
    // Normals that cancel give length 0; the zero vector is then returned as it is instead of
    // being divided by zero.
    const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    for (int d = 0; d < 3; ++d) normal[d] = length > 0.0 ? sum[d] / length : sum[d];
  }
  return area;
}

double kind_factor(const NodalTables& t, int64_t n) {
  return t.kind == nullptr ? 1.0 : node_kind_factor_(t.kind[n]);
}

// Stage 1 for one quantity: the outputs and the seeds (kept only when
// there are constraint levels to hand over) from the sums; nodes without
// area get 0 and, when asked, their sum cleared.
void seed(const NodalTables& t, const float* sum, float* out, float* work, float* clear) {
#pragma omp parallel for schedule(static) if (t.nodes > kMinParallelNodes)
  for (int64_t n = 0; n < t.nodes; ++n) {
    // A null sum counts as 0 at each node, which is how the friction energy is seeded and how a
    // missing sum array is handled.
    const float v = has_area(t, n) && sum != nullptr ? sum[n] : 0.0f;
    out[n] = v;
    // This copy stays fixed while hand_over changes `out`, so shares do not depend on the order in
    // which nodes are visited.
    if (work != nullptr) work[n] = v;
    // Callers pass the sum array itself as `clear`. That works because this node's sum has already
    // been read above.
    if (!has_area(t, n) && clear != nullptr) clear[n] = 0.0f;
  }
}

// Stage 4 of one node of a contact quantity set.
void contact_per_area(const NodalTables& t, int64_t n, const ContactPressureFields& out) {
  float& p = out.pressure[n];
  float& s = out.friction_stress[n];
  float& e = out.friction_energy[n];
  float& r = out.friction_ratio[n];
  if (group_of(t, n) == 0) {
    // Taken before the division, which is equivalent because stress and pressure are scaled by the
    // same factor. A pressure that is not positive gives ratio 0 and avoids dividing by zero.
    r = p > 0.0f ? s / p : 0.0f;
    if (has_area(t, n)) {
      // The kind factor counts only in models with split groups. For sums 12 and 3, area 4 and no
      // groups, the pressure is 3, the stress 0.75 and the ratio 0.25.
      const double f = (t.groups > 0 ? kind_factor(t, n) : 1.0) / t.area[n];
      p = static_cast<float>(p * f);
      s = static_cast<float>(s * f);
      e = static_cast<float>(e * f);
    } else {
      p = e = 0.0f;
    }
    return;
  }
  const double a = subgroup_area(t, n);
  if (a > 0.0) {
    // The factor comes from the node's own kind, so nodes of one sub-group can end with different
    // values. A summed force of 10 on area 5 gives 2.1 for kind 7 and 2 for kind 1.
    const double f = kind_factor(t, n) / a;
    p = static_cast<float>(p * f);
    s = static_cast<float>(s * f);
    e = static_cast<float>(e * f);
    r = p > 0.0f ? s / p : 0.0f;
  } else {
    p = e = r = 0.0f;
  }
}

// Face loads, APOLLO coupling, underwater explosions or the gas-flow solver.
bool load_pressure_sources() {
  return ig(kLoadPressureCount) > 0 || keyword_command_count(kKeywordLoadShear) > 0 ||
         keyword_command_count(kKeywordLoadAirBlast) > 0 || ig(kApolloCoupling) != 0 ||
         keyword_command_count(kKeywordLoadUndex) > 0 || ig(kCfdOn) != 0;
}

}  // namespace

// Codes other than 7, 8 and 9 leave the value unchanged: 10 per area becomes 10.5, 9.3 or 12.4 for
// those three.
double node_kind_factor_(int32_t kind) {
  switch (kind) {
    case 7:
      return 1.05;
    case 8:
      return 0.93;
    case 9:
      return 1.24;
    default:
      return 1.0;
  }
}

// The result holds raw pointers into the database pool, so it must be fetched again after anything
// that can move the pool.
NodalTables nodal_tables_() {
  using namespace slot;
  NodalTables t;
  t.nodes = ig(kNodeCount);
  t.area = first(db_view(ip_node_area));
  t.normal = first(db_view(ip_node_norm));
  t.kind = first(db_view(ip_node_type2));
  t.levels = ig(kMergeLevelCount);
  t.ptr_free = first(db_view(ip_jcon_ptr_free));
  t.free_list = first(db_view(ip_jcon_free));
  t.ptr_node = first(db_view(ip_jcon_ptr_node));
  t.node_list = first(db_view(ip_jcon_node));
  t.icon1 = first(db_view(ip_icon1));
  t.icon2 = first(db_view(ip_icon2));
  t.rcon2 = first(db_view(ip_rcon2));
  t.jcon1 = first(db_view(ip_jcon1));
  t.jcon2 = first(db_view(ip_jcon2));
  t.scon2 = first(db_view(ip_scon2));
  t.merge_n2f = first(db_view(ip_merge_n2f));
  // Node n reads icon1[n] as the end of its range, so nodes + 1 entries are needed. A shorter
  // table becomes null, which turns off the whole hand-over through constrained().
  if (db_view(ip_icon1).size() <= t.nodes) t.icon1 = nullptr;
  if (db_view(ip_jcon_ptr_free).size() <= t.levels) t.ptr_free = nullptr;
  if (db_view(ip_jcon_ptr_node).size() <= t.levels) t.ptr_node = nullptr;
  if (db_view(ip_jcon1).size() < 2 * t.nodes) t.jcon1 = nullptr;
  if (db_view(ip_merge_n2f).size() < t.nodes) t.merge_n2f = nullptr;
  const auto split_ptr = db_view(ip_split_ptr);
  // The count is limited to the groups whose end position exists: 5 positions and 7 records give 4
  // groups, and an empty table gives 0.
  t.groups = std::clamp<int32_t>(ig(kSplitRecordCount), 0,
                                 static_cast<int32_t>(std::max<int64_t>(split_ptr.size() - 1, 0)));
  // Without a full node-to-group table the model is treated as unsplit; the split pointers stay
  // null and group_of returns 0.
  if (db_view(ip_split_n2g).size() < 2 * t.nodes) t.groups = 0;
  if (t.groups > 0) {
    t.split_ptr = split_ptr.data();
    t.split_list = first(db_view(ip_split_list));
    t.split_idata = first(db_view(ip_split_idata));
    t.split_n2g = first(db_view(ip_split_n2g));
  }
  return t;
}

void contact_pressure2_1_(const NodalTables& t, const float* pressure_sum,
                          const float* friction_sum, float* wear_sum,
                          const ContactPressureFields& out, bool at_start) {
  // Length 0 without constraints: seed() then gets a null work pointer and hand_over returns
  // before it reads any seed.
  const size_t n = constrained(t) ? static_cast<size_t>(t.nodes) : 0;
  std::vector<float> pressure(n), friction(n), energy(n);
  seed(t, pressure_sum, out.pressure, work(pressure), nullptr);
  seed(t, friction_sum, out.friction_stress, work(friction), nullptr);
  seed(t, nullptr, out.friction_energy, work(energy), nullptr);
  hand_over<float, 1>(t, out.pressure, pressure.data(), true);
  hand_over<float, 1>(t, out.friction_stress, friction.data(), true);
  hand_over<float, 1>(t, out.friction_energy, energy.data(), true);
  // Wear is seeded and handed over like the others but takes no split sums, so below it is divided
  // by the node's own area and not by that of a sub-group.
  if (wear_sum != nullptr && out.wear != nullptr) {
    std::vector<float> wear(n);
    seed(t, wear_sum, out.wear, work(wear), wear_sum);
    hand_over<float, 1>(t, out.wear, wear.data(), true);
  }
  if (t.groups > 0) {
    split_sums<float, 1>(t, out.pressure);
    split_sums<float, 1>(t, out.friction_stress);
    split_sums<float, 1>(t, out.friction_energy);
  }
#pragma omp parallel for schedule(static) if (t.nodes > kMinParallelNodes)
  for (int64_t k = 0; k < t.nodes; ++k) {
    // The parallel loop relies on each pass writing only entry k of the outputs; sub-group areas
    // are read from tables that do not change here.
    contact_per_area(t, k, out);
    if (wear_sum != nullptr && out.wear != nullptr)
      out.wear[k] =
          at_start || !has_area(t, k) ? 0.0f : static_cast<float>(out.wear[k] / t.area[k]);
  }
}

void contact_pressure2_2_(const NodalTables& t, float* load_sum, float* load_pressure) {
  std::vector<float> seeds(constrained(t) ? static_cast<size_t>(t.nodes) : 0);
  // load_sum is both source and array to clear, so the caller's accumulated sum changes for nodes
  // without area.
  seed(t, load_sum, load_pressure, work(seeds), load_sum);
  hand_over<float, 1>(t, load_pressure, seeds.data(), true);
  if (t.groups > 0) split_sums<float, 1>(t, load_pressure);
#pragma omp parallel for schedule(static) if (t.nodes > kMinParallelNodes)
  for (int64_t n = 0; n < t.nodes; ++n) {
    float& v = load_pressure[n];
    if (group_of(t, n) == 0) {
      const double f = t.groups > 0 ? kind_factor(t, n) : 1.0;
      v = has_area(t, n) ? static_cast<float>(v * f / t.area[n]) : 0.0f;
    } else {
      const double a = subgroup_area(t, n);
      v = a > 0.0 ? static_cast<float>(v * kind_factor(t, n) / a) : 0.0f;
    }
  }
}

void contact_pressure_1_(const NodalTables& t, const double* node_force, float* impulse,
                         double* scratch, int32_t mode, int32_t clamp, double time,
                         double pa_factor) {
  const int64_t nodes = t.nodes;
  // The first half of scratch holds the working values, the second the unchanged seeds, 3 per node
  // each.
  double* v = scratch;
  double* w = scratch + 3 * nodes;
#pragma omp parallel for schedule(static) if (nodes > kMinParallelNodes)
  for (int64_t k = 0; k < 3 * nodes; ++k) v[k] = w[k] = -node_force[k];
  hand_over<double, 3>(t, v, w, false);
  if (t.groups > 0) split_sums<double, 3>(t, v);
#pragma omp parallel for schedule(static) if (nodes > kMinParallelNodes)
  for (int64_t n = 0; n < nodes; ++n) {
    const double* vn = v + 3 * n;
    const double f = kind_factor(t, n);
    if (group_of(t, n) == 0) {
      if (!has_area(t, n)) {
        // Sets the accumulated impulse back to 0, whereas a split node whose sub-group has no area
        // keeps the value it had.
        impulse[n] = 0.0f;
        continue;
      }
      double value;
      if (mode == -1) {
        // Projection on the normal: for v = (0, 0, 8), normal (0, 0, 1), area 2 and factor 1 the
        // node gains 4.
        const double* normal = t.normal + 3 * n;
        double along = vn[0] * normal[0] + vn[1] * normal[1] + vn[2] * normal[2];
        if (clamp == 1 && along < 0.0) along = 0.0;
        value = along * f / t.area[n];
      } else {
        value = -vn[0] * f / t.area[n];
        // Read from node_force because hand-over has changed v. Zero means there is no arrival
        // time, and nothing is deducted; models with split groups skip the deduction as well. A
        // time 0.002 after arrival takes off 202.6 when pa_factor is 1.
        const double arrival = node_force[3 * n + 1];
        if (t.groups == 0 && arrival != 0.0)
          value -= (time - arrival) * kAmbientPressurePa * pa_factor;
      }
      // Adds to the running value, so a second call for the same moment would count it twice.
      impulse[n] = static_cast<float>(impulse[n] + value);
      continue;
    }
    double normal[3];
    const double a = subgroup_area(t, n, normal);
    if (!(a > 0.0)) continue;
    const double value = mode == -1
                             ? (vn[0] * normal[0] + vn[1] * normal[1] + vn[2] * normal[2]) * f / a
                             : -vn[0] * f / a;
    impulse[n] = static_cast<float>(impulse[n] + value);
  }
}

void contact_pressure2_() {
  const NodalTables t = nodal_tables_();
  if (t.nodes < 1 || t.area == nullptr) return;
  // A view shorter than the node count yields null, so workers never get an output array they
  // would overrun.
  auto out = [&](slot::S s) -> float* {
    auto view = db_view(s);
    return view.size() >= t.nodes ? view.data() : nullptr;
  };
  if (ig(kContactCount) > 0) {
    ContactPressureFields fields{out(slot::ip_node_c_pressure), out(slot::ip_node_tfric),
                                 out(slot::ip_node_nfric), out(slot::ip_node_fricenrg),
                                 out(slot::ip_node_wear)};
    // These four outputs are written without a null test further on; wear may be null and is
    // tested there.
    if (fields.pressure != nullptr && fields.friction_stress != nullptr &&
        fields.friction_ratio != nullptr && fields.friction_energy != nullptr) {
      float* wear = ig(kContactWear) == 1 ? out(slot::ip_cont_wear) : nullptr;
      contact_pressure2_1_(t, out(slot::ip_csup_pressure), out(slot::ip_csup_friction), wear,
                           fields, rg(kCurrentTime) == rg(kStartTime));
    }
  }
  if (load_pressure_sources()) {
    // The load sums are the column behind the contacts' columns.
    auto sums = db_view(slot::ip_cont_pressure);
    // With 3 contacts and 1000 nodes the load column starts at 3000 and the array needs 4000
    // values. The offset is formed in 64 bits.
    const int64_t column = static_cast<int64_t>(ig(kContactCount)) * t.nodes;
    float* pressure = out(slot::ip_node_pressure);
    if (pressure != nullptr && sums.size() >= column + t.nodes)
      contact_pressure2_2_(t, sums.data() + column, pressure);
  }
}

void contact_pressure_() {
  const NodalTables t = nodal_tables_();
  const auto force = db_view(slot::ip_node_pforce);
  const auto impulse = db_view(slot::ip_node_impulse);
  if (t.nodes < 1 || t.area == nullptr || force.size() < 3 * t.nodes || impulse.size() < t.nodes)
    return;
  const int64_t have = db_capacity(kPoolR, slot::ip_scratch_2);
  // db_expand is given the growth, not the new size: for 100 nodes, 600 values are needed, and a
  // capacity of 450 leads to a request for 150.
  if (have < 6 * t.nodes) db_expand(slot::ip_scratch_2, 6 * t.nodes - have);
  // The scratch array may have moved the pool: the views are taken again.
  contact_pressure_1_(nodal_tables_(), db_view(slot::ip_node_pforce).data(),
                      db_view(slot::ip_node_impulse).data(), db_view(slot::ip_scratch_2).data(),
                      ig(kNodeImpulseOutput), 0, rg(kCurrentTime),
                      model_scale_factor(kQuantityStress));
}
