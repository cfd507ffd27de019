// The damage driver on the CPU: the entry of the material routines, the stop
// of a model that cannot treat a state, and the damage read-out of the
// sensors.
#include "materials/damage/damage.h"

#include <algorithm>
#include <atomic>

#include "class_arrays.h"
#include "database.h"
#include "globals.h"
#include "material_layout.h"
#include "materials/damage/damage_driver.h"
#include "materials/material_record.h"
#include "mesh_access.h"
#include "units.h"
#include "util.h"

namespace {

// Raised by any worker whose point met a state its damage model does not
// treat; read on the main thread after the pass.
std::atomic<int32_t> unfinished{0};

// Workers may call this concurrently: every store writes 1, so their order is irrelevant, and
// relaxed ordering is enough as the flag carries no other data.
void note(int32_t status) {
  if (status != 0) unfinished.store(1, std::memory_order_relaxed);
}

}  // namespace

void damage_(int32_t model, int32_t failure_type, const double* fields, const double* parameters,
             double& damage, double& second, const double* stress, double& effective_stress,
             double pressure, const double* strain, double plastic_strain, double plastic_increment,
             double& rate, double temperature, double volumetric_strain, const double* directions,
             int32_t regularise, double volume) {
  // The null last argument makes damage_1_ skip field substitution, so nonzero entries in fields
  // have no effect here.
  note(damage_1_(model, failure_type, fields, parameters, damage, second, stress, effective_stress,
                 pressure, strain, plastic_strain, plastic_increment, rate, temperature,
                 volumetric_strain, directions, regularise, volume, rg(kTimeStep), nullptr));
}

void damage_point_(const double* cmat, double& damage, double& second, DamageInput& in) {
  static constexpr double kNoDirections[9] = {};
  using namespace mat_slot;
  // With in.fields set, a field index n of at least 1 replaces the matching parameter by
  // in.fields[n - 1] for this point only; the record is not changed.
  note(damage_1_(
      material_detail::rounded(cmat[kDamageModel]), material_detail::rounded(cmat[kFailureMode]),
      cmat + kDamageFieldFirst, cmat + kDamageParameterFirst, damage, second, in.deviator,
      in.effective_stress, in.pressure, in.strain, in.plastic_strain, in.plastic_increment, in.rate,
      in.temperature, in.volumetric_strain, kNoDirections, 0, 0.0, rg(kTimeStep), in.fields));
}

// The relaxed load does not wait for workers, so the pass must have joined before this call.
void damage_stop_if_unfinished_() {
  if (unfinished.load(std::memory_order_relaxed) == 0) return;
  unit_write_line(kUnitScreen, "Error: kestrom damage not finished");
  stop_code_(1);
}

void collect_damage_(int32_t element, int32_t cls, int32_t point, double* values) {
  values[0] = values[1] = values[2] = 0.0;
  const int32_t mat = element_mat_id_(element, cls);
  // An element without a material reports the three zeros set above.
  if (mat <= 0) return;
  const int32_t type = mat_type_(mat);
  const int32_t model = material_detail::rounded(
      db_at(slot::ip_mat_parm,
            static_cast<int64_t>(mat_slot::kRecordWidth) * (mat - 1) + 1 + mat_slot::kDamageModel));
  const int32_t nsv = material_type_entry(number_of_state_variables_, type);
  // One below the point's first value, so the 1-based slot k can be added directly: lochis 101,
  // nsv 10 and point 3 give 120, and slot 4 is read at 124.
  const int64_t base =
      db_at(class_arrays(cls).lochis, element) - 1 + static_cast<int64_t>(point - 1) * nsv;
  auto column = [&](int32_t j) {
    // Slot 0 means the type does not store this column; reading base + 0 would return the value
    // before this point's block.
    const int32_t k = damage_slot(type, j);
    return k == 0 ? 0.0 : db_at(class_arrays(cls).history, base + k);
  };
  if (model == 0 || type == 31 || type == 51) {
    values[0] = std::min(column(1), 1.0);
    return;
  }
  // Stored values can exceed 1, since the driver caps only D, and only for failure types 0 and 1;
  // hence the limits below.
  const double d = column(4), s = column(5);
  if (model == 8) {
    values[0] = values[2] = std::min(s, 1.0);
  } else if (model == 2 || model == 12) {
    // The larger variable governs: d = 0.4 and s = 1.3 give 1, 0.4 and 1.
    values[0] = std::min(std::max(d, s), 1.0);
    values[1] = std::min(d, 1.0);
    values[2] = std::min(s, 1.0);
  } else {
    values[0] = values[1] = std::min(d, 1.0);
  }
}
