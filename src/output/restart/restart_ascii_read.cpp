// Integration-point states given as "INITIAL_STATE" records, and the store of
// one point's state that the binary state reader shares.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "include_transform.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "messages.h"
#include "numerics.h"
#include "output/restart/restart_state_read.h"

namespace {

// Material types whose stress and rotation the state leaves alone: rigid
// bodies and the powder-burn propellant.
constexpr int32_t kRigidType = 4;
constexpr int32_t kPowderBurnType = 39;
constexpr int kPartRealWords = 1000;
constexpr int kPartInternalEnergyWord = 12;

// Layout of one record in the keyword store: element ID, class, point,
// material type, transformation; volume, F row by row, stress, strain, 23
// history values and the energy.
constexpr int kRecordIntegers = 5;
constexpr int kRecordReals = 46;
constexpr int kRecordHistory = 23;

// Shown under the message of a refused record.
std::string real_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

}  // namespace

std::string point_state_fault(double volume, std::span<const double, 9> f,
                              std::span<const double> others, int32_t& field) {
  field = 1;
  if (!std::isfinite(volume) || volume <= 0.0)
    return "the point's initial volume " + real_text(volume) + " is not positive";
  field = 2;
  for (double v : f)
    if (!std::isfinite(v)) return "the deformation gradient holds " + real_text(v);
  const double det = determinant_(f.data());
  if (!(det > 0.0))
    return "the deformation gradient has the determinant " + real_text(det) +
           " (it must be positive)";
  field = 3;
  for (double v : others)
    if (!std::isfinite(v)) return "the state holds the value " + real_text(v);
  field = 0;
  return {};
}

void read_restart_ascii_2_(int32_t element, int32_t cls, int32_t ip, int32_t nip, int32_t n_values,
                           int32_t state_type, double volume, std::span<const double, 9> f,
                           std::span<const double, 6> stress, std::span<const double, 6> strain,
                           std::span<const double> values, double energy) {
  if (!is_solid_class(cls) || element < 1 || element > solid_element_count(cls) || ip < 1 ||
      ip > nip || nip != kClassPoints[cls])
    return;
  const int32_t part = element_pid_(element, cls);
  const int32_t type = element_mat_type_(element, cls);
  const int32_t variables = material_type_entry(number_of_state_variables_, type);
  set_ip_initial_volume_(element, cls, ip, volume);
  set_init_deformation_gradient_(element, cls, ip, f);  // creates the class's F0 when needed
  set_deformation_gradient_(element, cls, ip, f);
  const bool keeps_stress = type == kRigidType || type == kPowderBurnType;
  if (!keeps_stress) set_stress_tensor_(element, cls, ip, stress);
  set_strain_tensor_(element, cls, ip, strain);
  if (!keeps_stress) {
    std::array<double, 9> r{};
    std::array<double, 6> u{}, u_inv{};
    polar_decomposition_(f.data(), r.data(), u.data(), u_inv.data());
    set_umat_tensor_(element, cls, ip, u);
    set_rmat_tensor_(element, cls, ip, r);
  }
  if (type == state_type) {
    const int32_t n = std::min({n_values, variables, static_cast<int32_t>(values.size())});
    for (int32_t k = 1; k <= n; ++k) store_history_variable_(element, cls, ip, k, values[k - 1]);
  }
  float& point_energy = db_at(class_arrays(cls).eint, int64_t{nip} * (element - 1) + ip);
  if (point_energy == 0.0f && part >= 1) {
    point_energy = static_cast<float>(energy);
    db_at(slot::ip_part_rdata, int64_t{kPartRealWords} * (part - 1) + kPartInternalEnergyWord) +=
        energy;
  }
}

namespace {

// A record whose volume, deformation gradient or values can not be a point's
// state stops the run at the field: a cut record (its cards from the second
// on missing, so F = 0) or a negative volume would otherwise be stored.
void refuse_unsound_record(int32_t r, slot::R rkey, int64_t r0, std::span<const double, 9> f) {
  std::array<double, kRecordReals - 10> others{};
  for (int k = 0; k < kRecordReals - 10; ++k) others[k] = db_at(rkey, r0 + 11 + k);
  int32_t field = 0;
  std::string fault = point_state_fault(db_at(rkey, r0 + 1), f, others, field);
  if (fault.empty()) return;
  bool only_first_card = true;
  for (int k = 2; k <= kRecordReals; ++k)
    only_first_card = only_first_card && db_at(rkey, r0 + k) == 0.0;
  if (only_first_card) fault += "; the record holds its first card only (it needs nine cards)";
  error_note_(fault);
  if (field == 1)
    error0_(kKeywordInitialState, r, 1, 5, kMsgInvalidValue, 1);
  else if (field == 2)
    error0_(kKeywordInitialState, r, 2, 0, kMsgZeroOrNegativeJacobian, 1);
  else
    error0_(kKeywordInitialState, r, 0, 0, kMsgInvalidValue, 1);
}

}  // namespace

void read_restart_ascii_() {
  const int32_t records = keyword_command_count(kKeywordInitialState);
  const slot::I ikey = db_sub(slot::ip_ikey, kKeywordInitialState);
  const slot::R rkey = db_sub(slot::ip_rkey, kKeywordInitialState);
  for (int32_t r = 1; r <= records; ++r) {
    const int64_t i0 = int64_t{kRecordIntegers} * (r - 1);
    const int64_t r0 = int64_t{kRecordReals} * (r - 1);
    const int32_t id = db_at(ikey, i0 + 1);
    const int32_t cls = db_at(ikey, i0 + 2);
    const int32_t ip = db_at(ikey, i0 + 3);
    const int32_t state_type = db_at(ikey, i0 + 4);
    const int32_t transform = db_at(ikey, i0 + 5);
    std::array<double, 9> f{};
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) f[row + 3 * col] = db_at(rkey, r0 + 2 + 3 * row + col);
    include_transform_matrix_(f.data(), transform);
    int32_t element = 0, found = 0;
    element_u2i_(id, element, found);
    // A record may only touch an existing point of an element of its class:
    // an ID or point number outside the tables stops the run rather than
    // writing into another element's state.
    const bool wrong_point =
        found == cls && element != 0 && is_solid_class(cls) && (ip < 1 || ip > kClassPoints[cls]);
    if (found != cls || wrong_point) {
      error1_(kKeywordInitialState, r, 0, 0, kMsgWrongElementType, 1, id, transform, 2);
      continue;  // a check run goes on to the next record
    }
    if (element == 0 || !is_solid_class(cls)) continue;
    refuse_unsound_record(r, rkey, r0, f);
    std::array<double, 6> stress{}, strain{};
    std::array<double, kRecordHistory> history{};
    for (int k = 0; k < 6; ++k) {
      stress[k] = db_at(rkey, r0 + 11 + k);
      strain[k] = db_at(rkey, r0 + 17 + k);
    }
    for (int k = 0; k < kRecordHistory; ++k) history[k] = db_at(rkey, r0 + 23 + k);
    read_restart_ascii_2_(element, cls, ip, kClassPoints[cls], kRecordHistory, state_type,
                          db_at(rkey, r0 + 1), f, stress, strain, history, db_at(rkey, r0 + 46));
  }
}
