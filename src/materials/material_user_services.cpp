// Services around user materials and element state: the registry of named
// output variables and damage slots that a user material declares, element
// re-activation, node velocity reset and the failure-probability output.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "material_layout.h"
#include "materials_entry.h"
#include "mesh_access.h"
#include "messages.h"
#include "scripting_entry.h"
#include "units.h"

namespace {

// Unit of the failure-probability file.
constexpr int kUnitQuenrel = 234;

// A user-material number, variable index or slot outside its range stops the
// run in the context of the user material's command: nothing is written out
// of range.
bool in_range(int32_t k, int32_t value, int32_t first, int32_t last) {
  if (value >= first && value <= last) return true;
  const int32_t type = std::clamp(k + kFirstCompiledUserType - 1, 10, 19);
  error1_(1000 + type, 1, 0, 0, kMsgInvalidValue, 1, value, 0, 0);
  return false;
}

}  // namespace

void mat_user_set_state_name_(int32_t k, int32_t i, std::string_view name) {
  if (!in_range(k, k, 1, kUserMaterialSlots) || !in_range(k, i, 1, kUserMaterialFlags)) return;
  user_variable_.flags[k - 1][i - 1] = 1;
  std::string text = "User: " + std::string(name);
  text.push_back('\0');
  text.resize(kUserMaterialNameWidth, ' ');
  std::copy(text.begin(), text.end(), user_variable_.names[k - 1][i - 1]);
}

void mat_user_set_damage_(int32_t k, int32_t slot, int32_t failure_type, int32_t damage_id) {
  if (!in_range(k, k, 1, kUserMaterialSlots)) return;
  const int32_t type = k + kFirstCompiledUserType - 1;
  // A library declares the count in the same call: the count it has set so
  // far bounds the slot as well.
  const int32_t count =
      std::max({1, number_of_state_variables_[type - 1], mat_user_declared_count_(type)});
  if (!in_range(k, slot, 1, count)) return;
  location_of_damage_level_[type - 1] = slot;
  location_of_damage_level_[kMaterialTypeSlots + type - 1] = slot;
  user_variable_.damage[k - 1] = damage_id >= 1 ? -damage_id : failure_type;
}

extern "C" void mat_user_set_state_name_(const int32_t* k, const int32_t* i, const char* name,
                                         const int32_t* length) {
  const size_t n = name == nullptr || *length < 0 ? 0 : strnlen(name, static_cast<size_t>(*length));
  mat_user_set_state_name_(*k, *i, std::string_view(name == nullptr ? "" : name, n));
}

extern "C" int32_t mat_user_set_damage_(const int32_t* k, const int32_t* slot,
                                        const int32_t* failure_type, const int32_t* damage_id) {
  mat_user_set_damage_(*k, *slot, *failure_type, *damage_id);
  return *k + kFirstCompiledUserType - 1;
}

void re_activate_element_(int32_t element, int32_t cls) {
  ig(kTopologyChanged) = 1;
  if (is_solid_class(cls)) db_at(class_arrays(cls).fail, element) = 0;
}

void zero_node_velocity_(int32_t element, int32_t cls) {
  int32_t nodes[64] = {};
  const int32_t n = element_nodes_(element, cls, nodes);
  for (int32_t k = 0; k < n; ++k)
    if (nodes[k] >= 1)
      for (int d = 1; d <= 3; ++d) db_at(slot::ip_node_velo, 3LL * (nodes[k] - 1) + d) = 0.0;
}

void quenrel_failure_(int32_t part_id) {
  if (rg(kAsciiAccumulator) < rg(kAsciiInterval)) return;
  double survival = 1.0;
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    const int32_t ne = solid_element_count(c);
    for (int32_t e = 1; e <= ne; ++e) {
      const int32_t part = db_at(class_arrays(c).pid, e);
      if (part < 1 || db_at(slot::ip_part_i2u, part) != part_id) continue;
      for (int32_t p = 1; p <= kClassPoints[c]; ++p) {
        const double v = ip_volume_(e, c, p);
        const double d = damage_level_(e, c, p);
        if (d >= 1.0) {
          survival = 0.0;
        } else if (1.0 - d < 0.8826666474342346) {
          survival *= std::exp(-(std::exp(-2.0 * (1.0 - d)) - 0.17112974031458175) * 5e8 * v);
        }
      }
    }
  }
  // Opened at the first call, whatever the time of that call.
  if (!unit_is_open(kUnitQuenrel)) {
    if (!unit_open(kUnitQuenrel, output_folder_prefix() + "quenrel.out", UnitMode::kWrite)) return;
    fwrite_unit(kUnitQuenrel, "(a50)", {"#! Time"});
    fwrite_unit(kUnitQuenrel, "(a50)", {"#! Probability of failure"});
  }
  list_write(kUnitQuenrel, rg(kCurrentTime), 1.0 - survival);
  unit_flush(kUnitQuenrel);
}

void close_quenrel_file_() {
  unit_close(kUnitQuenrel);
}
