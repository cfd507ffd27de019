// Selective mass scaling: the "SMS" command, the node numbering, the sparse
// scaled mass matrix and the element terms that build and update it.
//
// The element term of factor beta is beta * sum_{i<j} c_ij (e_i - e_j)(e_i - e_j)^T:
// it holds no mass on rigid translation, so the translational inertia of the
// model stays the lumped one while relative motion of the element's nodes gets
// the added inertia that lets a small, stiff element run at a larger step.
#include "sms.h"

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
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_placeholders.h"
#include "model/build/build_setup_services.h"
#include "model_sets.h"
#include "time_step.h"

namespace {

// Each part owns 1000 consecutive reals. The two positions below count from 1 within that record,
// hence the - 1 where they index a plain pointer.
constexpr int kPartRecord = 1000;
constexpr int kPartTargetStep = 4;
constexpr int kPartSmsFactor = 5;
// Leading dimension of every element matrix, whatever the class: entry (i, j), counted from 0, is
// ke[i + kLd * j]. Builder and assembler must agree on it.
constexpr int64_t kLd = kMaxElementNodes;

// Nodal weights w_i of each class by local node (1-based ranges) and the pair
// coefficient c_ij = pair_scale * M, or (w_i + w_j) * pair_scale * M when the
// pair terms follow the weights.
struct WeightRange {
  // Both ends are inclusive. Unused trailing ranges stay zero, and node_weight recognises them by
  // last == 0.
  int32_t first, last;
  double w;
};
struct ClassWeights {
  // Multiplies the element mass, and also the sum of the two nodal weights when pair_by_weight is
  // set. diagonal_scale applies only to the lumped diagonal term.
  double pair_scale;
  bool pair_by_weight;
  double diagonal_scale;
  std::array<WeightRange, 8> ranges;
};

// Indexed by class number, so entry 0 is a filler. The weights distribute the whole element mass:
// in entry 3, 4 * 0.15625 + 6 * 0.0625 = 1. An edit to a range has to keep that sum.
constexpr ClassWeights kClassWeights[10] = {
    {},
    {1.0 / 12.0, false, 1.0, {{{1, 4, 0.25}}}},
    {1.0 / 56.0, false, 1.0, {{{1, 8, 0.125}}}},
    {1.0 / 20.0, true, 1.0, {{{1, 4, 0.15625}, {5, 10, 0.0625}}}},
    {1.1 / 54.0,
     true,
     1.1,
     {{{1, 8, 0.052734375}, {9, 20, 0.03515625}, {21, 26, 0.0234375}, {27, 27, 0.015625}}}},
    {1.0 / 40.0, true, 1.0, {{{1, 4, 0.080153}, {5, 16, 0.034335}, {17, 20, 0.066843}}}},
    {0.0078125,
     true,
     1.0,
     {{{1, 8, 0.037037037037037035},
       {9, 32, 0.018518518518518517},
       {33, 56, 0.009259259259259259},
       {57, 64, 0.004629629629629629}}}},
    {1.0 / 30.0, false, 1.0, {{{1, 6, 1.0 / 6.0}}}},
    {1.0 / 36.0, true, 1.0, {{{1, 6, 0.075}, {7, 15, 0.05}, {16, 18, 0.03333333333333333}}}},
    {1.0 / 80.0,
     true,
     1.0,
     {{{1, 6, 0.055803571428571425},
       {7, 8, 0.022321428571428572},
       {9, 10, 0.027901785714285712},
       {11, 12, 0.022321428571428572},
       {13, 16, 0.027901785714285712},
       {17, 24, 0.022321428571428572},
       {25, 36, 0.011160714285714286},
       {37, 38, 0.03198939732142857}}}},
};

// w_i of local node i (1-based) of class c.
double node_weight(int32_t c, int32_t i) {
  // This class already fills all eight range slots, so the weight of its last nodes is given here.
  if (c == kPric && i >= 39) return 0.015994977937745194;
  for (const WeightRange& r : kClassWeights[c].ranges)
    if (r.last > 0 && i >= r.first && i <= r.last) return r.w;
  return 0.0;
}

// Symmetric in i and j and still without the element mass, which sms_element_terms_ multiplies in.
// For class 3 and two of the first four nodes it is (0.15625 + 0.15625) / 20 = 0.015625.
double pair_coefficient(int32_t c, int32_t i, int32_t j) {
  const ClassWeights& cw = kClassWeights[c];
  return cw.pair_by_weight ? (node_weight(c, i) + node_weight(c, j)) * cw.pair_scale
                           : cw.pair_scale;
}

// Corner nodes: those that carry the breadth-first front.
int32_t corner_count(int32_t c) {
  // Relies on corner nodes coming first in the local node order, since callers compare the local
  // index with this count.
  switch (c) {
    case kTetq:
    case kTetc: return 4;
    case kHexq:
    case kHexc: return 8;
    case kPriq:
    case kPric: return 6;
    default: return kClassNodes[c];
  }
}

int32_t node_count() { return ig(kNodeCount); }
bool exists(slot::I s) { return db_view(s).size() > 0; }

// A node tied to master nodes (its couplings are held at zero; its diagonal
// goes to the masters).
bool tied(int32_t node) {
  // The existence test must come first, because the merge array may be empty and could then not be
  // indexed.
  return exists(slot::ip_node_merge) && db_at(slot::ip_node_merge, node) != 0;
}

// Visits the solid elements (index, class) around node k.
template <class Visit>
void each_element_of_node(int32_t k, Visit visit) {
  const int32_t* ptr = db_view(slot::ip_node_ccon1).data();
  const int32_t* list = db_view(slot::ip_node_ccon2).data();
  // Pointers count from 1 and the end is exclusive: with ptr values 5 and 8, pairs 5, 6 and 7 are
  // visited, each holding the element and then its class.
  for (int32_t q = ptr[k - 1]; q < ptr[k]; ++q) {
    const int32_t e = list[2 * (q - 1)], c = list[2 * (q - 1) + 1];
    if (is_solid_class(c)) visit(e, c);
  }
}

// Prescribed-motion properties of a node: any record with its fourth integer
// set, translational and rotational records present.
struct Prescribed {
  bool fourth = false, translation = false, rotation = false;
};

// Returns all flags false when either array is absent, so a model without prescribed motion holds
// no couplings on that account.
Prescribed prescribed(int32_t k, int32_t n) {
  Prescribed p;
  if (!exists(slot::ip_node_ptr_pre) || !exists(slot::ip_node_ipresc)) return p;
  for (int32_t d = 1; d <= 6; ++d) {
    // The pointers form six blocks of n + 1 entries, one per direction, with translations first.
    // For n = 10, d = 2 and k = 4 the record range is bounded by pointers 15 and 16.
    const int64_t base = static_cast<int64_t>(d - 1) * (n + 1) + k;
    const int32_t first = db_at(slot::ip_node_ptr_pre, base);
    const int32_t last = db_at(slot::ip_node_ptr_pre, base + 1);
    for (int32_t r = first; r < last; ++r) {
      (d <= 3 ? p.translation : p.rotation) = true;
      // Each record has ten integers and r counts from 1.
      if (db_at(slot::ip_node_ipresc, 10LL * (r - 1) + 4) != 0) p.fourth = true;
    }
  }
  return p;
}

// The element's critical step for the target-step limit of beta.
double element_critical_step(int32_t e, int32_t c) {
  const double rho = element_density_(e, c);
  const double g = element_stiffness_(e, c, 1), k = element_stiffness_(e, c, 2);
  const double d3 = element_stiffness_(e, c, 3), d4 = element_stiffness_(e, c, 4);
  const double h = element_size_(e, c);
  double x = 0.2 * k / g;
  // Keeps the multiplier of k between 1 and 2: k / g = 3 gives 0.6 and is raised to 1, 8 gives
  // 1.6, and 20 gives 4 and is cut to 2.
  x = x > 1.0 ? std::min(x, 2.0) : 1.0;
  const double speed = std::sqrt((1.333333 * g + x * k) / rho);
  double dt = h / speed;
  const double xi = (1.0 - d4) * d3 / h;
  // A positive xi shortens the step: xi = 0.75 gives the factor 1.25 - 0.75 = 0.5. For xi = 0 the
  // factor would be 1.
  if (xi != 0.0) dt *= std::sqrt(xi * xi + 1.0) - xi;
  return dt;
}

}  // namespace

// ---- The "SMS" command ---------------------------------------------------------------

void init_sms_info_() {
  // Cleared first, so the switch depends only on the commands read below; a command turns it on
  // only with a positive beta.
  ig(kSelectiveMassScaling) = 0;
  const int32_t commands = command_count(kKeywordSms);
  const int32_t parts = ig(kPartCount);
  for (int32_t c = 1; c <= commands; ++c) {
    int32_t type = command_record_integer(kKeywordSms, c, 1);
    int32_t id = command_record_integer(kKeywordSms, c, 2);
    const double beta = command_record_real(kKeywordSms, c, 1);
    const double target = command_record_real(kKeywordSms, c, 2);
    // A single value for the model: each command overwrites it, so the last one decides.
    rg(kSmsStartTime) = command_record_real(kKeywordSms, c, 3);
    // All parts are handled as a part set with the reserved id -100, which lets one branch below
    // serve both cases.
    if (type == kEntityAll) {
      type = kEntityPartSet;
      id = -100;
    }
    if (beta > 0.0) ig(kSelectiveMassScaling) = 1;
    std::vector<int32_t> selected;
    if (type == kEntityPart) {
      const int32_t p = part_u2i_(id, 0);
      if (p == 0) error1_(kKeywordSms, c, 1, 2, kMsgInvalidPartId, 1, id, 0, 0);
      selected.push_back(p);
    } else if (type == kEntityPartSet) {
      std::vector<int32_t> list;
      int32_t count = 0, set_id = id;
      mark_parts_in_set_(list, count, set_id, kKeywordSms);
      // The set yields user part ids, with zeros as empty places; they are converted because the
      // part records are addressed by internal number.
      for (int32_t user : list)
        if (user != 0) selected.push_back(part_u2i_(user, 0));
    }
    for (int32_t p : selected) {
      // Drops numbers outside the part table, so the record address below stays within it.
      if (p < 1 || p > parts) continue;
      double* record = &db_at(slot::ip_part_rdata, static_cast<int64_t>(kPartRecord) * (p - 1) + 1);
      // Plain assignment: when commands overlap, the later one sets both target step and factor of
      // a part.
      record[kPartTargetStep - 1] = target;
      record[kPartSmsFactor - 1] = beta;
    }
  }
}

// ---- Node numbering ------------------------------------------------------------------

namespace {
// The GPU layout serves the GPU conjugate-gradient module; while no GPU driver
// exists the acceleration stage solves on the CPU, so the CPU layout is built.
bool gpu_layout = false;
}  // namespace

bool sms_gpu_layout_() {
  return gpu_layout;
}

// Choose the layout before init_sms_1_ and keep it through init_sms_2_ and later updates. The
// numbering, the stored triangle and the factor on the diagonal all depend on it, so a change in
// between would mix two matrix forms.
void sms_select_gpu_layout_(bool gpu) {
  gpu_layout = gpu;
}

// Fills reorder with interleaved pairs: the even offset 2 * (k - 1) maps node k to its matrix
// number, and the odd offset after it maps matrix number k back to a node. In the CPU layout both
// maps are the identity.
void init_sms_1_() {
  const int32_t n = node_count();
  int32_t* reorder = db_view(slot::ip_sms_reorder).data();
  if (!sms_gpu_layout_()) {
    for (int32_t k = 1; k <= n; ++k) reorder[2 * (k - 1)] = reorder[2 * (k - 1) + 1] = k;
    return;
  }
  sms_breadth_first_numbering_(n, {reorder, static_cast<size_t>(2 * n)});
}

// Numbers nodes outward from the lowest unnumbered one, so nodes of neighbouring elements get
// close matrix numbers. Each time a front dies out, the outer loop restarts from the next
// unnumbered node, which also covers separate bodies and nodes without solid elements.
void sms_breadth_first_numbering_(int32_t n, std::span<int32_t> reorder) {
  std::vector<int32_t> number(static_cast<size_t>(n) + 1, 0);
  std::array<std::vector<uint8_t>, 10> flag;
  for (int32_t c = 1; c <= 9; ++c) flag[c].assign(static_cast<size_t>(solid_element_count(c)) + 1, 0);
  std::vector<int32_t> front, next;
  int32_t numbered = 0;
  std::array<int32_t, kMaxElementNodes> nodes{};
  // Sets both directions of the map together. If node 7 receives number 3, reorder[12] becomes 3
  // and reorder[5] becomes 7.
  auto give = [&](int32_t k) {
    number[k] = ++numbered;
    reorder[2 * (k - 1)] = numbered;
    reorder[2 * (numbered - 1) + 1] = k;
  };
  int32_t lowest = 1;
  while (numbered < n) {
    while (lowest <= n && number[lowest] != 0) ++lowest;
    // Such a node exists within 1..n because numbered < n, and lowest never has to move back since
    // numbers are not withdrawn.
    give(lowest);
    front.assign(1, lowest);
    while (!front.empty()) {
      next.clear();
      for (int32_t k : front)
        each_element_of_node(k, [&](int32_t e, int32_t c) {
          // A visited element has had all its valid nodes numbered, so a second visit could add
          // nothing.
          if (flag[c][e] != 0) return;
          flag[c][e] = 1;
          const int32_t ne = element_nodes_(e, c, nodes);
          for (int32_t i = 0; i < ne; ++i) {
            const int32_t m = nodes[i];
            if (m < 1 || number[m] != 0) continue;
            give(m);
            // Other nodes are numbered at once but not searched from, which keeps the front small
            // for higher-order elements.
            if (i < corner_count(c)) next.push_back(m);
          }
        });
      front.swap(next);
    }
  }
}

// ---- Element terms ---------------------------------------------------------------------

double sms_scale_factor_(double x) {
  return 1.1 * x;
}

// Computes the change of the element matrix when its mass factor goes from m_old to m_new, not the
// matrix itself. Off-diagonal places hold the positive pair terms c_ij; the signs and the matching
// diagonal parts are added by sms_add_to_global_.
void sms_element_terms_(int32_t element, int32_t cls, double beta, double m_new, double m_old,
                        std::span<int32_t> nodes, std::span<float> ke) {
  const int32_t ne = kClassNodes[cls];
  // Without a factor only the diagonal is written below, so values left from another element must
  // be cleared first.
  if (beta == 0.0)
    for (int32_t j = 0; j < ne; ++j) std::fill_n(ke.begin() + kLd * j, ne, 0.0f);
  element_nodes_(element, cls, nodes);
  const double mass = element_mass_(element, cls);
  // The lumped mass is already in the global diagonal, so only growth beyond it counts. First
  // build: m_new = 1 and m_old = 0 give f = 1 and a diagonal change of 0. Going from 1 to 1.5
  // gives 0.5.
  const double f = m_new != 0.0 ? std::max(m_old, 1.0) : (m_old > 0.0 ? 0.0 : 1.0);
  const double diagonal = (m_new - f) * kClassWeights[cls].diagonal_scale * mass;
  for (int32_t i = 1; i <= ne; ++i)
    ke[(i - 1) * (kLd + 1)] = static_cast<float>(diagonal * node_weight(cls, i));
  if (beta == 0.0) return;
  const double step = (m_new - m_old) * mass;
  for (int32_t i = 1; i <= ne; ++i)
    for (int32_t j = i + 1; j <= ne; ++j) {
      const float v = static_cast<float>(step * pair_coefficient(cls, i, j));
      ke[(i - 1) + kLd * (j - 1)] = ke[(j - 1) + kLd * (i - 1)] = v;
    }
  for (int32_t j = 0; j < ne; ++j)
    for (int32_t i = 0; i < ne; ++i) ke[i + kLd * j] = static_cast<float>(ke[i + kLd * j] * beta);
}

// ---- Assembling ---------------------------------------------------------------------------

namespace {

// Position (1-based) of entry (r, c) in its row, 0 when it is not in the pattern.
int64_t find_entry(const int32_t* row, const int32_t* col, int32_t r, int32_t c, int32_t shift) {
  // Both bounds are brought to counting from 1. The search starts at first + 1 because the
  // diagonal leads each row, and it is linear because the columns are not sorted.
  const int64_t first = row[r - 1] + shift, last = row[r] + shift;
  for (int64_t q = first + 1; q < last; ++q)
    if (col[q - 1] + shift == c) return q;
  return 0;
}

}  // namespace

// Adds one element matrix to the global one, already in scaled form. Pass based = 1 while the row
// and column arrays count from 1, and 0 after sms_gpu_init_ has shifted them; a wrong value
// addresses neighbouring entries.
void sms_add_to_global_(int32_t cls, std::span<const int32_t> nodes, std::span<const float> ke,
                        int32_t based) {
  const bool gpu = sms_gpu_layout_();
  // The CPU form stores the upper triangle with half the diagonal, so that the matrix is U + U^T.
  // The GPU form stores both triangles and the full diagonal.
  const double half = gpu ? 1.0 : 0.5;
  const int32_t shift = based == 0 ? 1 : 0;
  const int32_t* reorder = db_view(slot::ip_sms_reorder).data();
  const int32_t* row = db_view(slot::ip_sms_row).data();
  const int32_t* col = db_view(slot::ip_sms_col).data();
  float* val = db_view(slot::ip_sms_val).data();
  // These factors are 1 during the first build and 1 / sqrt(D) afterwards, so later updates land
  // in the same scale as the stored values.
  const double* s = db_view(slot::ip_sms_precon).data();
  const bool ties = ig(kMergeLevelCount) > 0 && exists(slot::ip_jcon1);
  auto diagonal = [&](int32_t r) -> float& { return val[row[r - 1] + shift - 1]; };
  const int32_t ne = std::min<int32_t>(kClassNodes[cls], static_cast<int32_t>(nodes.size()));
  for (int32_t i = 0; i < ne; ++i) {
    const int32_t ni = nodes[i];
    const bool tied_i = ties && tied(ni);
    for (int32_t j = i; j < ne; ++j) {
      const int32_t nj = nodes[j];
      const int32_t a = reorder[2 * (ni - 1)], b = reorder[2 * (nj - 1)];
      const double k = ke[i + kLd * j];
      if (k == 0.0) continue;
      if (a == b) {
        if (!tied_i) {
          diagonal(a) += static_cast<float>(half * k * s[a - 1] * s[a - 1]);
          continue;
        }
        // A tied node's own mass term goes to its masters by their mass weights.
        for (int32_t q = db_at(slot::ip_jcon1, 2LL * ni - 1); q < db_at(slot::ip_jcon1, 2LL * ni + 1);
             ++q) {
          // The third of the three reals per master is the mass weight. Each share uses the
          // master's own scaling s[t - 1], not that of the tied node.
          const int32_t t = reorder[2 * (db_at(slot::ip_jcon2, q) - 1)];
          const double w = db_at(slot::ip_scon2, 3LL * (q - 1) + 3);
          diagonal(t) += static_cast<float>(half * w * k * s[t - 1] * s[t - 1]);
        }
        continue;
      }
      // The couplings of a tied node stay zero: a pair with a tied node, in
      // either local order, adds nothing.
      if (tied_i || (ties && tied(nj))) continue;
      const int32_t lo = std::min(a, b), hi = std::max(a, b);
      // For k = 4 and s = 1 on the CPU, each diagonal gets 2 and the coupling -4. In the full
      // matrix that is 4 and -4, so the row sum stays zero and a common translation feels no added
      // mass.
      diagonal(lo) += static_cast<float>(half * k * s[lo - 1] * s[lo - 1]);
      diagonal(hi) += static_cast<float>(half * k * s[hi - 1] * s[hi - 1]);
      const float coupling = static_cast<float>(k * s[lo - 1] * s[hi - 1]);
      // A pair whose entry is not in the pattern, for instance after scale_and_compact dropped it,
      // changes only the two diagonals.
      if (const int64_t q = find_entry(row, col, lo, hi, shift); q != 0) val[q - 1] -= coupling;
      if (gpu)
        if (const int64_t q = find_entry(row, col, hi, lo, shift); q != 0) val[q - 1] -= coupling;
    }
  }
}

// ---- The matrix ------------------------------------------------------------------------------

namespace {

// Columns c > r (matrix numbers) coupled to row r through a common solid element.
void upper_columns(int32_t node, int32_t r, const int32_t* reorder, std::vector<int32_t>& marker,
                   std::vector<int32_t>& out) {
  out.clear();
  std::array<int32_t, kMaxElementNodes> nodes{};
  each_element_of_node(node, [&](int32_t e, int32_t c) {
    const int32_t ne = element_nodes_(e, c, nodes);
    for (int32_t i = 0; i < ne; ++i) {
      if (nodes[i] < 1) continue;
      const int32_t m = reorder[2 * (nodes[i] - 1)];
      // Holding the row number in marker lets it serve all rows without clearing, provided each r
      // is used once per marker array. Columns up to r are left out because the lower row lists
      // that pair.
      if (m <= r || marker[m] == r) continue;
      marker[m] = r;
      out.push_back(m);
    }
  });
}

void element_loop() {
  std::vector<float> ke(static_cast<size_t>(kLd * kLd), 0.0f);
  std::array<int32_t, kMaxElementNodes> nodes{};
  for (int32_t c = 1; c <= 9; ++c) {
    const int32_t count = solid_element_count(c);
    const ClassArrays& arrays = class_arrays(c);
    for (int32_t e = 1; e <= count; ++e) {
      const int32_t p = element_pid_(e, c);
      const double* record = &db_at(slot::ip_part_rdata, static_cast<int64_t>(kPartRecord) * (p - 1) + 1);
      double beta = record[kPartSmsFactor - 1];
      const double target = record[kPartTargetStep - 1];
      if (beta == 0.0) continue;
      if (target != 0.0) {
        const double dt = element_critical_step(e, c);
        rg(kPreviousTimeStep) = dt;
        // The critical step grows with the square root of the mass, so the factor needed is the
        // squared ratio. A target of twice dt gives 4: a beta of 10 is cut to 4, while 3 stays.
        const double limit = (target / dt) * (target / dt);
        if (limit < beta || std::isnan(beta)) beta = limit;
      }
      store_sms_factor_(e, c, beta);
      store_sms_factor_contact_(e, c, beta);
      std::fill(ke.begin(), ke.end(), 0.0f);
      // Builds from nothing to the full factor, hence m_new = 1 and m_old = 0; both mscale words
      // are then set to the matching 1.
      sms_element_terms_(e, c, beta, 1.0, 0.0, nodes, ke);
      sms_add_to_global_(c, {nodes.data(), static_cast<size_t>(kClassNodes[c])}, ke, 1);
      db_at(arrays.mscale, 2LL * e - 1) = 1.0;
      db_at(arrays.mscale, 2LL * e) = 1.0;
    }
  }
}

// Tied groups hand their diagonal to the masters, last group first; then the
// couplings of tied and jointly driven nodes are held at zero.
void tied_groups_and_held_couplings(int32_t n, bool gpu) {
  const int32_t* reorder = db_view(slot::ip_sms_reorder).data();
  const int32_t* row = db_view(slot::ip_sms_row).data();
  const int32_t* col = db_view(slot::ip_sms_col).data();
  float* val = db_view(slot::ip_sms_val).data();
  std::vector<uint8_t> flagged(static_cast<size_t>(n) + 1, 0);
  const int32_t groups = ig(kMergeLevelCount);
  if (groups > 0 && exists(slot::ip_jcon_ptr_node)) {
    for (int32_t q = db_at(slot::ip_jcon_ptr_node, 1); q < db_at(slot::ip_jcon_ptr_node, groups + 1); ++q)
      flagged[db_at(slot::ip_jcon_node, q)] = 1;
    // Going downwards lets a master that is itself tied in a lower group collect its shares before
    // its own diagonal is read and passed on.
    for (int32_t g = groups; g >= 1; --g)
      for (int32_t p = db_at(slot::ip_jcon_ptr_node, g); p < db_at(slot::ip_jcon_ptr_node, g + 1); ++p) {
        const int32_t m = db_at(slot::ip_jcon_node, p);
        const float own = val[row[reorder[2 * (m - 1)] - 1] - 1];
        for (int32_t q = db_at(slot::ip_jcon1, 2LL * m - 1); q < db_at(slot::ip_jcon1, 2LL * m + 1); ++q) {
          const int32_t t = reorder[2 * (db_at(slot::ip_jcon2, q) - 1)];
          val[row[t - 1] - 1] += static_cast<float>(db_at(slot::ip_scon2, 3LL * (q - 1) + 3) * own);
        }
      }
  }
  // Evaluated once per node, since the loop below needs it for both ends of every stored coupling.
  std::vector<Prescribed> driven(static_cast<size_t>(n) + 1);
  for (int32_t k = 1; k <= n; ++k) driven[k] = prescribed(k, n);
  for (int32_t r = 1; r <= n; ++r) {
    const int32_t a = reorder[2 * (r - 1) + 1];
    for (int32_t q = row[r - 1] + 1; q < row[r]; ++q) {
      const int32_t b = reorder[2 * (col[q - 1] - 1) + 1];
      if (a == b) continue;
      const Prescribed& pa = driven[a];
      const Prescribed& pb = driven[b];
      // Translation and rotation may come from different ends: one node with only prescribed
      // translation and a neighbour with only prescribed rotation also have their coupling held.
      // The zeros set here are removed by scale_and_compact.
      const bool held = flagged[a] || flagged[b] || pa.fourth || pb.fourth ||
                        ((pa.translation || pb.translation) && (pa.rotation || pb.rotation));
      if (held) val[q - 1] = 0.0f;
    }
  }
  (void)gpu;
}

// Symmetric diagonal scaling S M S with s_r = 1 / sqrt(D_r), then removal of
// the zero entries.
void scale_and_compact(int32_t n, bool gpu) {
  int32_t* row = db_view(slot::ip_sms_row).data();
  int32_t* col = db_view(slot::ip_sms_col).data();
  float* val = db_view(slot::ip_sms_val).data();
  double* s = db_view(slot::ip_sms_precon).data();
  for (int32_t r = 1; r <= n; ++r) {
    // Doubles the halved CPU diagonal to get the true D. A stored 8 means D = 16 and s = 0.25; the
    // scaled entry is then 0.5, which stands for a full diagonal of 1.
    const double d = val[row[r - 1] - 1] * (gpu ? 1.0 : 2.0);
    // A row without mass keeps s = 1 from init_sms_2_, which avoids dividing by zero.
    if (d != 0.0) s[r - 1] = 1.0 / std::sqrt(d);
  }
  // Needs a separate loop, because each entry also uses the factor of its column, whose row may
  // come later.
  for (int32_t r = 1; r <= n; ++r)
    for (int32_t q = row[r - 1]; q < row[r]; ++q)
      val[q - 1] = static_cast<float>(val[q - 1] * s[r - 1] * s[col[q - 1] - 1]);
  int32_t kept = 0;
  // Compaction runs in place, which works because the write position cannot pass the read
  // position. The old row start is carried in first, since row[r - 1] is overwritten before the
  // row is read.
  int32_t first = row[0];
  for (int32_t r = 1; r <= n; ++r) {
    const int32_t last = row[r];
    row[r - 1] = kept + 1;
    for (int32_t q = first; q < last; ++q) {
      // The diagonal stays first, also when its mass is zero.
      if (val[q - 1] == 0.0f && q != first) continue;
      col[kept] = col[q - 1];
      val[kept] = val[q - 1];
      ++kept;
    }
    first = last;
  }
  // Closes the last row; the count stored next is likewise one more than the number of entries.
  row[n] = kept + 1;
  ig(kSmsEntryCount) = kept + 1;
}

}  // namespace

// Call with pass 1 to get the number of entries, size the arrays by it, then call with pass 2 to
// build the matrix. The reorder map must be filled before either call. After pass 2, entries holds
// the smaller number left by compaction.
void init_sms_2_(int32_t pass, int32_t& entries) {
  const int32_t n = node_count();
  const bool gpu = sms_gpu_layout_();
  const int32_t* reorder = db_view(slot::ip_sms_reorder).data();
  std::vector<int32_t> marker(static_cast<size_t>(n) + 1, 0), columns;
  // Rows by matrix number: count (pass 1) or the column lists (pass 2).
  std::vector<int32_t> count(static_cast<size_t>(n) + 1, 1);
  std::vector<std::vector<int32_t>> upper(pass == 2 ? n + 1 : 0);
  for (int32_t r = 1; r <= n; ++r) {
    upper_columns(reorder[2 * (r - 1) + 1], r, reorder, marker, columns);
    count[r] += static_cast<int32_t>(columns.size());
    // The mirrored entry of each upper column belongs to row c, so that row's count grows too.
    if (gpu)
      for (int32_t c : columns) ++count[c];
    if (pass == 2) upper[r] = columns;
  }
  int64_t total = 0;
  for (int32_t r = 1; r <= n; ++r) total += count[r];
  if (pass == 1) {
    ig(kSmsEntryCount) = static_cast<int32_t>(total + 1);
    entries = static_cast<int32_t>(total);
    return;
  }
  int32_t* row = db_view(slot::ip_sms_row).data();
  int32_t* col = db_view(slot::ip_sms_col).data();
  float* val = db_view(slot::ip_sms_val).data();
  double* s = db_view(slot::ip_sms_precon).data();
  const double* mass = db_view(slot::ip_node_mass).data();
  row[0] = 1;
  // Running sum of the row lengths: counts of 3 and 2 give the row starts 1, 4 and 6, the last
  // being the end mark.
  for (int32_t r = 1; r <= n; ++r) row[r] = row[r - 1] + count[r];
  std::vector<int32_t> fill(static_cast<size_t>(n) + 1);
  for (int32_t r = 1; r <= n; ++r) {
    col[row[r - 1] - 1] = r;
    // Next free place in the row, just behind the diagonal, which find_entry and the diagonal
    // updates expect to come first.
    fill[r] = row[r - 1] + 1;
  }
  for (int32_t r = 1; r <= n; ++r)
    for (int32_t c : upper[r]) {
      col[fill[r]++ - 1] = c;
      if (gpu) col[fill[c]++ - 1] = r;
    }
  std::fill_n(val, total, 0.0f);
  for (int32_t r = 1; r <= n; ++r) {
    // Has to be 1 before element_loop, because sms_add_to_global_ multiplies each term by these
    // factors.
    s[r - 1] = 1.0;
    val[row[r - 1] - 1] = static_cast<float>(mass[reorder[2 * (r - 1) + 1] - 1] * (gpu ? 1.0 : 0.5));
  }
  // The order matters: tied groups pass on diagonals that include the element terms, and scaling
  // comes last because it needs the final diagonals and drops the couplings just set to zero.
  element_loop();
  tied_groups_and_held_couplings(n, gpu);
  scale_and_compact(n, gpu);
  entries = ig(kSmsEntryCount) - 1;
}

// Shifts the finished matrix to counting from 0. Run it once, after pass 2 of init_sms_2_; a
// second call would shift again.
void sms_gpu_init_() {
  const int32_t n = node_count();
  int32_t* row = db_view(slot::ip_sms_row).data();
  int32_t* col = db_view(slot::ip_sms_col).data();
  // Read before the row array is shifted, as the end mark would otherwise be one too small.
  const int32_t stored = row[n] - 1;
  for (int32_t q = 0; q < stored; ++q) --col[q];
  for (int32_t r = 0; r <= n; ++r) --row[r];
}
