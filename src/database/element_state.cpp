// Element state accessors: damage, plastic strain, welding yield stress,
// density, energies, failure flags, stiffness, mass-scaling factors and the
// restart mark of the solid classes, and the quantities derived from them.
//
// Quantities kept among a material's history variables are found through the
// slot tables of material_layout.h: entry k for the element's material type
// names history variable k; an entry 0 means the type has no such quantity
// (getters give 0, setters store nothing).

#include "element_state.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "class_arrays.h"
#include "curves.h"
#include "gpu_memory.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "numerics.h"

namespace {

constexpr int32_t kDensityFunctionMaterial = 29;
constexpr int kMaterialRecordWidth = 200;
constexpr int kPartRecordWidth = 1000;

// Position of history variable k of point p (k from a slot table).
int64_t history_slot(int32_t e, int32_t cls, int32_t p, int32_t k, int32_t type) {
  const int32_t nsv = material_type_entry(number_of_state_variables_, type);
  return db_at(class_arrays(cls).lochis, e) - 1 + static_cast<int64_t>(p - 1) * nsv + k;
}

// Getter and setter of the history variable a slot table names.
double slot_value(const int32_t* table, int32_t e, int32_t cls, int32_t p) {
  if (!is_solid_class(cls)) return 0.0;
  const int32_t type = element_mat_type_(e, cls);
  const int32_t k = material_type_entry(table, type);
  return k == 0 ? 0.0 : db_at(class_arrays(cls).history, history_slot(e, cls, p, k, type));
}
void set_slot_value(const int32_t* table, int32_t e, int32_t cls, int32_t p, double value) {
  if (!is_solid_class(cls)) return;
  const int32_t type = element_mat_type_(e, cls);
  const int32_t k = material_type_entry(table, type);
  if (k != 0) db_at(class_arrays(cls).history, history_slot(e, cls, p, k, type)) = value;
}

// History variable of damage column j.
double damage_column(int32_t j, int32_t e, int32_t cls, int32_t p) {
  if (!is_solid_class(cls)) return 0.0;
  const int32_t type = element_mat_type_(e, cls);
  const int32_t k = damage_slot(type, j);
  return k == 0 ? 0.0 : db_at(class_arrays(cls).history, history_slot(e, cls, p, k, type));
}
void set_damage_column(int32_t j, int32_t e, int32_t cls, int32_t p, double value) {
  if (!is_solid_class(cls)) return;
  const int32_t type = element_mat_type_(e, cls);
  const int32_t k = damage_slot(type, j);
  if (k != 0) db_at(class_arrays(cls).history, history_slot(e, cls, p, k, type)) = value;
}

// Damage of a point: from the copy the GPU element processing hands back
// each cycle while the stresses are updated there, else from the history
// variables.
double point_damage(int32_t e, int32_t cls, int32_t p) {
  if (ig(kGpuElementProcessing) > 0 && ig(kStressOnGpu) == 1)
    return static_cast<double>(
        db_at(class_arrays(cls).gpu_dmg, point_value_index(cls, e, p, 1, 1)));
  return damage_level_(e, cls, p);
}

// Brittle damage width of a class: 1 for tetl, the corner count otherwise.
int32_t brittle_width(int32_t cls) {
  return cls == kTetl ? 1 : kClassCorners[cls];
}

double material_density(int32_t mat) {
  return mat > 0
             ? db_at(slot::ip_mat_parm, static_cast<int64_t>(kMaterialRecordWidth) * (mat - 1) + 1)
             : 0.0;
}

// Per-element value k of a field of width w.
template <class Slot>
auto& element_value(Slot array, int32_t e, int32_t w, int32_t k) {
  return db_at(array, static_cast<int64_t>(w) * (e - 1) + k);
}

}  // namespace

// ---- Damage --------------------------------------------------------------------------

double damage_level_(int32_t index, int32_t cls, int32_t point) {
  return damage_column(1, index, cls, point);
}
void set_damage_level_(int32_t index, int32_t cls, int32_t point, double value) {
  set_damage_column(1, index, cls, point, value);
}
// The brittle damage model keeps its measure S in the second damage variable
// and never writes the damage itself: a material whose split damage is its
// damage splits on that measure instead.
double damage_level_split_(int32_t index, int32_t cls, int32_t point) {
  const double d = damage_column(2, index, cls, point);
  if (!is_solid_class(cls)) return d;
  const int32_t type = element_mat_type_(index, cls);
  if (damage_slot(type, 2) != damage_slot(type, 1) || damage_slot(type, 5) == 0) return d;
  const int32_t m = element_mat_id_(index, cls);
  if (m < 1 || std::lround(db_at(slot::ip_mat_parm, 200LL * (m - 1) + 80)) != 8) return d;
  return std::max(d, damage_column(5, index, cls, point));
}
void set_damage_level_split_(int32_t index, int32_t cls, int32_t point, double value) {
  set_damage_column(2, index, cls, point, value);
}

void add_damage_level_(int32_t index, int32_t cls, int32_t point, double increment, int32_t kind) {
  if (!is_solid_class(cls)) return;
  const int32_t type = element_mat_type_(index, cls);
  int32_t k = 0;
  if (kind == 0 && damage_slot(type, 1) != 0)
    k = damage_slot(type, 3) != 0 ? damage_slot(type, 3) : damage_slot(type, 1);
  if (kind == 1) k = damage_slot(type, 4);
  if (kind == 2) k = damage_slot(type, 5);
  if (k != 0)
    db_at(class_arrays(cls).history, history_slot(index, cls, point, k, type)) += increment;
}

void set_crack_flag_(int32_t index, int32_t cls, int32_t point) {
  set_slot_value(location_of_crack_flag_, index, cls, point, 1.0);
}

double damage_level_brittle_(int32_t index, int32_t cls, int32_t j) {
  if (!is_solid_class(cls)) return 0.0;
  const int32_t w = brittle_width(cls);
  return element_value(class_arrays(cls).dmgb, index, w, cls == kTetl ? 1 : j);
}

void set_damage_level_brittle_(int32_t index, int32_t cls, int32_t j, double value) {
  if (!is_solid_class(cls)) return;
  const int32_t w = brittle_width(cls);
  element_value(class_arrays(cls).dmgb, index, w, cls == kTetl ? 1 : j) = value;
}

double max_damage_in_element_(int32_t index, int32_t cls) {
  if (!is_solid_class(cls)) return 0.0;
  double d = 0.0;
  for (int32_t p = 1; p <= kClassPoints[cls]; ++p) d = std::max(d, point_damage(index, cls, p));
  return std::min(d, 1.0);
}

double max_damage_in_element_set_(int32_t set_id) {
  const int32_t sets = ig(kElementSetCount);
  int32_t s = 0;
  for (int32_t k = 1; k <= sets && s == 0; ++k)
    if (db_at(slot::ip_element_set_id, k) == set_id) s = k;
  if (s == 0) return 0.0;
  double m = 0.0;
  const int32_t end = db_at(slot::ip_element_set_ptr, s + 1);
  for (int32_t j = db_at(slot::ip_element_set_ptr, s); j < end; ++j) {
    const int32_t e = db_at(slot::ip_element_set_list, 2LL * j - 1);
    const int32_t c = db_at(slot::ip_element_set_list, 2LL * j);
    if (!is_solid_class(c)) continue;
    for (int32_t p = 1; p <= kClassPoints[c]; ++p) m = std::max(m, point_damage(e, c, p));
  }
  return m;
}

// ---- Welding yield stress and plastic strain ----------------------------------------------

double sigy_level_(int32_t index, int32_t cls, int32_t point) {
  return slot_value(location_of_weldsim_yield_stress_, index, cls, point);
}
void set_sigy_level_(int32_t index, int32_t cls, int32_t point, double value) {
  set_slot_value(location_of_weldsim_yield_stress_, index, cls, point, value);
}
void set_weldsim_yield_stress_(int32_t index, int32_t cls, int32_t point, double value) {
  set_sigy_level_(index, cls, point, value);
}

double plastic_strain_level_(int32_t index, int32_t cls, int32_t point) {
  const int32_t type = is_solid_class(cls) ? element_mat_type_(index, cls) : 0;
  if (material_type_entry(location_of_plastic_strain_level_, type) == 0) return 0.0;
  if (ig(kStressOnGpu) != 1) return plastic_strain_level_cpu_(index, cls, point);
  // The element's points from the GPU; the buffer starts from the host values
  // so that a run without a GPU driver never reads an unfilled buffer.
  double buffer[kMaxIntegrationPoints] = {};
  if (is_solid_class(cls))
    for (int32_t p = 1; p <= kClassPoints[cls]; ++p)
      buffer[p - 1] = plastic_strain_level_cpu_(index, cls, p);
  gpu_get_memory_element_double_(cls, kGpuArrayPlasticStrain, index, buffer);
  return point >= 1 && point <= kMaxIntegrationPoints ? buffer[point - 1] : 0.0;
}

double plastic_strain_level_cpu_(int32_t index, int32_t cls, int32_t point) {
  return slot_value(location_of_plastic_strain_level_, index, cls, point);
}
void set_plastic_strain_level_cpu_(int32_t index, int32_t cls, int32_t point, double value) {
  set_slot_value(location_of_plastic_strain_level_, index, cls, point, value);
}

// ---- Density ------------------------------------------------------------------------

double element_density_(int32_t index, int32_t cls) {
  if (element_mat_type_(index, cls) != kDensityFunctionMaterial)
    return material_density(element_mat_id_(index, cls));
  if (!is_solid_class(cls)) return 0.0;
  double value = 0.0;
  get_history_variable_(index, cls, 1, 1, value);
  return value;
}

double part_density_(int32_t part) {
  return material_density(db_at(slot::ip_part_matid, part));
}

void set_element_density_(int32_t index, int32_t cls) {
  if (element_mat_type_(index, cls) != kDensityFunctionMaterial) return;
  double centre[3];
  element_center_(index, cls, centre);
  set_evaluation_position_(centre, centre);
  const int32_t mat = element_mat_id_(index, cls);
  const int32_t function =
      db_at(slot::ip_mat_fcn, static_cast<int64_t>(kMaterialRecordWidth) * (mat - 1) + 1);
  double density = material_density(mat);
  if (function != 0) load_curve_(function, 0.0, density);
  if (!is_solid_class(cls)) return;
  for (int32_t p = 1; p <= kClassPoints[cls]; ++p)
    store_history_variable_(index, cls, p, 1, density);
}

// ---- Energies ----------------------------------------------------------------------

void add_internal_energy_(int32_t index, int32_t cls, int32_t point, double increment) {
  if (!is_solid_class(cls)) return;
  float& e = db_at(class_arrays(cls).eint, point_value_index(cls, index, point, 1, 1));
  e = static_cast<float>(static_cast<double>(e) + increment);
}

void get_element_internal_energy_(int32_t index, int32_t cls, std::span<float> values) {
  if (!is_solid_class(cls)) return;
  const int32_t n = std::min<int64_t>(kClassPoints[cls], static_cast<int64_t>(values.size()));
  for (int32_t p = 1; p <= n; ++p)
    values[p - 1] = db_at(class_arrays(cls).eint, point_value_index(cls, index, p, 1, 1));
}

void store_element_internal_energy_(int32_t index, int32_t cls, std::span<const float> values) {
  if (!is_solid_class(cls)) return;
  const int32_t n = std::min<int64_t>(kClassPoints[cls], static_cast<int64_t>(values.size()));
  for (int32_t p = 1; p <= n; ++p)
    db_at(class_arrays(cls).eint, point_value_index(cls, index, p, 1, 1)) = values[p - 1];
}

double eos_energy_(int32_t index, int32_t cls, int32_t point) {
  if (!is_solid_class(cls)) return 0.0;
  const int64_t nip = kClassPoints[cls];
  const int64_t k = solid_element_count(cls) * nip + nip * (index - 1) + point;
  // A model without an equation of state keeps no such energies.
  if (k > db_capacity(kPoolR, class_arrays(cls).eosdata)) return 0.0;
  return db_at(class_arrays(cls).eosdata, k);
}

// ---- Failure, stiffness, mass scaling, restart mark -----------------------------------

int32_t element_fail_(int32_t index, int32_t cls) {
  return is_solid_class(cls) ? db_at(class_arrays(cls).fail, index) : 0;
}
void set_element_failure_(int32_t index, int32_t cls, int32_t value) {
  if (is_solid_class(cls)) db_at(class_arrays(cls).fail, index) = value;
}
int32_t get_failure_flag_(int32_t index, int32_t cls) {
  return element_fail_(index, cls);
}
void set_failure_flag_(int32_t index, int32_t cls, int32_t value) {
  set_element_failure_(index, cls, value);
}

double element_stiffness_(int32_t index, int32_t cls, int32_t k) {
  return is_solid_class(cls) ? element_value(class_arrays(cls).stiffness, index, 6, k) : 0.0;
}
double element_bulk_modulus_(int32_t index, int32_t cls) {
  return element_stiffness_(index, cls, 2);
}

double element_speed_of_sound_(int32_t index, int32_t cls) {
  if (!is_solid_class(cls)) return 0.0;
  const double shear = element_stiffness_(index, cls, 1), bulk = element_stiffness_(index, cls, 2);
  return std::sqrt((1.333333 * shear + bulk) / material_density(element_mat_id_(index, cls)));
}

double thermal_stiffness_(int32_t index, int32_t cls) {
  return is_solid_class(cls) ? db_at(class_arrays(cls).tstiff, index) : 0.0;
}
void store_thermal_stiffness_(int32_t index, int32_t cls, double value) {
  if (is_solid_class(cls)) db_at(class_arrays(cls).tstiff, index) = value;
}

double element_mscale_(int32_t index, int32_t cls) {
  return is_solid_class(cls) ? element_value(class_arrays(cls).mscale, index, 2, 1) : 1.0;
}

double sms_factor_(int32_t index, int32_t cls) {
  if (!is_solid_class(cls) || ig(kSelectiveMassScaling) == 0) return 0.0;
  return static_cast<double>(element_value(class_arrays(cls).sms, index, 2, 1));
}
double sms_factor_contact_(int32_t index, int32_t cls) {
  if (!is_solid_class(cls)) return 0.0;
  if (ig(kSelectiveMassScaling) == 0 && ig(kMassScalingClusterCount) < 1) return 0.0;
  return static_cast<double>(element_value(class_arrays(cls).sms, index, 2, 2));
}
void store_sms_factor_(int32_t index, int32_t cls, double value) {
  if (is_solid_class(cls))
    element_value(class_arrays(cls).sms, index, 2, 1) = static_cast<float>(value);
}
void store_sms_factor_contact_(int32_t index, int32_t cls, double value) {
  if (is_solid_class(cls))
    element_value(class_arrays(cls).sms, index, 2, 2) = static_cast<float>(value);
}
int32_t element_sms_cluster_id_(int32_t index, int32_t cls) {
  return is_solid_class(cls) ? db_at(class_arrays(cls).cluster_id, index) : 0;
}

// 0 also for an element past the class's restart array (none restored there).
int32_t get_element_restart_(int32_t index, int32_t cls) {
  if (!is_solid_class(cls) || index < 1) return 0;
  const slot::I flags = class_arrays(cls).restart;
  return index <= db_capacity(kPoolI, flags) ? db_at(flags, index) : 0;
}
void set_element_restart_(int32_t index, int32_t cls) {
  if (is_solid_class(cls)) db_at(class_arrays(cls).restart, index) = 1;
}

// ---- Derived quantities --------------------------------------------------------------

double part_sig_eff_(int32_t part) {
  if (ig(kStressOnGpu) == 1) {
    for (int32_t c = 1; c <= kSolidClassCount; ++c)
      if (solid_element_count(c) > 0)
        gpu_get_memory_double_(c, kGpuArrayStress, &db_at(class_arrays(c).stress, 1));
  }
  // Every integration point of every element of the part.
  double largest = 0.0;
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    const int32_t n = solid_element_count(c);
    for (int32_t e = 1; e <= n; ++e) {
      if (element_pid_(e, c) != part) continue;
      for (int32_t p = 1; p <= kClassPoints[c]; ++p) {
        double s[6];
        get_stress_tensor_(e, c, p, s);
        const double mean = (s[0] + s[1] + s[2]) * 0.3333333333333333;
        const double d[3] = {s[0] - mean, s[1] - mean, s[2] - mean};
        const double f = 1.5 * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) +
                         3.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]);
        largest = std::max(largest, f);
      }
    }
  }
  return std::sqrt(largest);
}

double lode_parameter_eigval_(std::span<double, 3> s) {
  const double mean = (s[0] + s[1] + s[2]) / 3.0;
  for (double& v : s) v -= mean;
  const double q = std::sqrt(1.5 * (s[0] * s[0] + s[1] * s[1] + s[2] * s[2]));
  if (!(q > 0.0)) return 0.0;
  const double xi = 13.5 * s[0] * s[1] * s[2] / (q * q * q);
  if (!(xi < 1.0)) return 1.0;
  if (!(xi > -1.0)) return -1.0;
  return std::clamp(1.0 - 2.0 / std::numbers::pi * std::acos(xi), -1.0, 1.0);
}

void eigvec_max_3x3_symm_(std::span<const double, 6> s, std::span<double, 3> v) {
  double values[3], vectors[9];
  eigval_3x3_symm_(s.data(), values);
  eigvec_3x3_symm_(s.data(), values, vectors);
  const double largest = std::max(std::max(values[0], values[1]), values[2]);
  const int k = values[0] == largest ? 0 : (values[1] == largest ? 1 : 2);
  for (int i = 0; i < 3; ++i) v[i] = vectors[3 * k + i];
}

void reset_time_history_data_() {
  const int32_t parts = ig(kPartCount);
  for (int32_t p = 1; p <= parts; ++p)
    for (int32_t word : {105, 115, 120})
      db_at(slot::ip_part_rdata, static_cast<int64_t>(kPartRecordWidth) * (p - 1) + word) = 0.0;
}

void reset_time_history_data_1_(std::span<double> rdata) {
  const int32_t parts = ig(kPartCount);
  for (int32_t p = 1; p <= parts; ++p)
    for (int32_t word : {105, 115, 120}) {
      const size_t j = static_cast<size_t>(kPartRecordWidth) * (p - 1) + word - 1;
      if (j < rdata.size()) rdata[j] = 0.0;
    }
}

void sum_array_(std::span<const int32_t> values, int32_t n, int32_t& total) {
  total = 0;
  const int32_t count = std::min<int64_t>(n, static_cast<int64_t>(values.size()));
  for (int32_t k = 0; k < count; ++k) total += values[k];
}
