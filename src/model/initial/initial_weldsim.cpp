// Nodal results of a welding simulation at the start of the run: yield
// stress and damage ("INITIAL_STATE_WELDSIM") or a residual stress tensor
// ("INITIAL_STRESS_WELDSIM"), interpolated over the corner nodes to the points
// of every solid element whose corners all carry data.
#include <array>
#include <cmath>
#include <vector>

#include "database.h"
#include "deck_reader.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "initial_states.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"

namespace {

constexpr int kMatParmWidth = 200;
constexpr int kMatParmBulk = 44;
constexpr int32_t kMetalType = 3;
// Volumetric offset of a METAL point (its texture starts at 16).
constexpr int32_t kMetalVolumeOffsetSlot = 6;

struct WeldSlots {
  int32_t type, yield, damage;
};
constexpr WeldSlots kWeldSlots[] = {{2, 6, 4}, {3, 25, 3}, {33, 2, 3}, {50, 22, 3}};

// Node marks and six values per node, filled from the commands of one keyword.
struct NodeData {
  std::vector<int32_t> mark;
  std::vector<double> values;
  explicit NodeData(int64_t nodes)
      : mark(static_cast<size_t>(nodes) + 1, 0), values(6 * static_cast<size_t>(nodes) + 6, 0.0) {}
  void set(int32_t node, int32_t m, const std::array<double, 6>& v) {
    mark[static_cast<size_t>(node)] = m;
    for (size_t j = 0; j < 6; ++j) values[6 * static_cast<size_t>(node - 1) + j] = v[j];
  }
};

// Calls write(e, cls, p, values) at every point of every element whose
// corner nodes all have mark 1.
template <class Write>
void each_marked_point(const NodeData& data, Write&& write) {
  std::array<int32_t, kMaxElementNodes> list{};
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    const size_t corners = static_cast<size_t>(kClassCorners[cls]);
    const int32_t count = ig(kSolidCountFirst + cls - 1);
    for (int32_t e = 1; e <= count; ++e) {
      list.fill(0);
      element_nodes_(e, cls, list);
      bool all = true;
      for (size_t k = 0; k < corners && all; ++k)
        all = list[k] > 0 && data.mark[static_cast<size_t>(list[k])] == 1;
      if (!all) continue;
      for (int32_t p = 1; p <= kClassPoints[cls]; ++p) {
        std::array<double, 6> v{};
        interpolate_corner_values_(cls, p, std::span<const int32_t>(list.data(), corners),
                                   data.values, v);
        write(e, cls, p, v);
      }
    }
  }
}

}  // namespace

void init_weldsim_state_2_(int32_t e, int32_t cls, int32_t p, std::span<const double, 6> values) {
  const int32_t type = element_mat_type_(e, cls);
  for (const WeldSlots& s : kWeldSlots) {
    if (s.type != type) continue;
    double damage = 0.0, yield = 0.0;
    get_history_variable_(e, cls, p, s.damage, damage);
    if (std::isnan(damage) || values[1] > damage)
      store_history_variable_(e, cls, p, s.damage, values[1]);
    // A given yield stress of 0 is none: it leaves a welded value in place.
    get_history_variable_(e, cls, p, s.yield, yield);
    if (values[0] != 0.0 && (yield == 0.0 || values[0] < yield))
      store_history_variable_(e, cls, p, s.yield, values[0]);
  }
}

void init_weldsim_stress_2_(int32_t e, int32_t cls, int32_t p, std::span<const double, 6> stress) {
  if (element_mat_type_(e, cls) != kMetalType) return;
  const int32_t mat = element_mat_id_(e, cls);
  const double bulk =
      mat > 0 ? db_at(slot::ip_mat_parm, int64_t{kMatParmWidth} * (mat - 1) + kMatParmBulk) : 0.0;
  // A bulk modulus that is not positive gives no offset rather than inf or NaN.
  if (bulk > 0.0)
    store_history_variable_(e, cls, p, kMetalVolumeOffsetSlot,
                            (stress[0] + stress[1] + stress[2]) / 3.0 / bulk);
  set_stress_tensor_(e, cls, p, stress);
}

void init_weldsim_state_() {
  constexpr int32_t kw = kKeywordInitialStateWeldsim;
  NodeData data(ig(kNodeCount));
  const slot::I si = db_sub(slot::ip_ikey, kw);
  const slot::R sr = db_sub(slot::ip_rkey, kw);
  int64_t i = 1, r = 1;
  for (int32_t k = 1; k <= keyword_command_count(kw); ++k) {
    int32_t mark = db_at(si, i++);
    if (mark < 1) mark = 1;
    std::array<double, 6> factor{};
    for (size_t j = 0; j < 6; ++j) {
      factor[j] = db_at(sr, r++);
      if (factor[j] == 0.0) factor[j] = 1.0;
    }
    for (int32_t card = 2; db_at(si, i) != kListEndInteger; ++card) {
      const int32_t id = db_at(si, i++);
      std::array<double, 6> v{};
      bool any = false;
      for (size_t j = 0; j < 6; ++j) {
        v[j] = db_at(sr, r++) * factor[j];
        any = any || v[j] != 0.0;
      }
      if (!any) continue;
      const int32_t node = node_u2i_(id, 0);
      if (node == 0) error1_(kw, k, card, 1, kMsgInvalidNodeId, 1, id, 0, 0);
      data.set(node, mark, v);
    }
    ++i;  // the list end of the integers
    ++r;  // and of the reals
  }
  each_marked_point(data, [](int32_t e, int32_t cls, int32_t p, const std::array<double, 6>& v) {
    init_weldsim_state_2_(e, cls, p, v);
  });
}

void init_weldsim_stress_() {
  constexpr int32_t kw = kKeywordInitialStressWeldsim;
  NodeData data(ig(kNodeCount));
  const slot::I si = db_sub(slot::ip_ikey, kw);
  const slot::R sr = db_sub(slot::ip_rkey, kw);
  int64_t i = 1, r = 1;
  for (int32_t k = 1; k <= keyword_command_count(kw); ++k) {
    double factor = db_at(sr, r++);
    if (factor == 0.0) factor = 1.0;
    for (int32_t card = 2; db_at(si, i) != kListEndInteger; ++card) {
      const int32_t id = db_at(si, i++);
      std::array<double, 6> v{};
      for (size_t j = 0; j < 6; ++j) v[j] = db_at(sr, r++) * factor;
      const int32_t node = node_u2i_(id, 0);
      if (node == 0) error1_(kw, k, card, 1, kMsgInvalidNodeId, 1, id, 0, 0);
      data.set(node, 1, v);
    }
    ++i;
    ++r;
  }
  each_marked_point(data, [](int32_t e, int32_t cls, int32_t p, const std::array<double, 6>& v) {
    init_weldsim_stress_2_(e, cls, p, v);
  });
}
