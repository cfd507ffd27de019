// Material card processing: the "MAT_" commands become numbered material
// property records (200 reals each, in ascending order of material ID) with
// their derived elastic constants, damage, thermal and equation-of-state
// links, checks and the "[ MATERIAL PROPERTIES ]" echo.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "gpu_entry.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "materials/jwl.h"
#include "materials/cards/material_cards_internal.h"
#include "materials/cards/material_type_rows.h"
#include "materials/material_record.h"
#include "materials_entry.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_entry.h"
#include "text.h"
#include "units_system.h"

namespace {

constexpr int32_t kIdLimit = 1000000000;

// 1e20 as the card processing stores it: through single precision.
const double kSingle1e20 = static_cast<double>(1e20f);

int32_t rounded(double x) {
  return static_cast<int32_t>(std::lround(x));
}

bool in_list(std::initializer_list<int32_t> list, int32_t t) {
  return std::find(list.begin(), list.end(), t) != list.end();
}

bool damage_group(int32_t t) {
  return in_list({1, 2, 3, 6, 10, 11, 12, 13, 14, 22, 24, 32, 33, 39, 41, 50, 54, 56, 57, 64, 65},
                 t);
}
bool thermal_group(int32_t t) {
  return in_list(
      {1, 2, 3, 4, 6, 10, 11, 12, 13, 14, 24, 28, 32, 41, 50, 52, 54, 56, 57, 62, 64, 65, 66}, t);
}
// Slot of the equation-of-state ID; -1 for types without one.
int32_t eos_slot(int32_t t) {
  if (t == 8) return 4;
  return in_list({2, 3, 10, 11, 12, 13, 14, 41, 54, 57, 62, 63, 68}, t) ? 5 : -1;
}

// ---- Keyword store of the material commands -------------------------------------------

struct MatCommand {
  int32_t id, type, index;
};

int32_t mat_real_length() {
  return static_cast<int32_t>(keyword_record_length(1, kKeywordMat));
}

// Titles of material commands are stored with 160 characters each.
std::string_view mat_title(int32_t c) {
  constexpr int64_t kWidth = 160;
  return command_text(kKeywordMat, kWidth * (c - 1) + 1, kWidth);
}

// Commands sorted by ID, the first command on ties; duplicates and invalid
// IDs are reported first.
std::vector<MatCommand> numbered_commands() {
  const int32_t n = command_count(kKeywordMat);
  std::vector<MatCommand> list;
  for (int32_t c = 1; c <= n; ++c)
    list.push_back(
        {command_record_integer(kKeywordMat, c, 1), command_record_integer(kKeywordMat, c, 2), c});
  for (const MatCommand& m : list)
    if (m.id <= 0 || m.id >= kIdLimit)
      error1_(1000 + m.type, m.index, 1, 1, kMsgInvalidMaterialId, 1, m.id, 0, 0);
  for (size_t i = 0; i < list.size(); ++i)
    for (size_t j = i + 1; j < list.size(); ++j) {
      if (list[i].id != list[j].id) continue;
      const MatCommand& a = list[i];
      const MatCommand& b = list[j];
      error1_(1000 + a.type, a.index, 1 + has_title(mat_title(a.index)), 1,
              kMsgMultiplyDefinedMaterialId, 0, a.id, 0, 0);
      error1_(1000 + b.type, b.index, 1 + has_title(mat_title(b.index)), 1,
              kMsgMultiplyDefinedMaterialId, 1, b.id, 0, 0);
    }
  std::stable_sort(list.begin(), list.end(),
                   [](const MatCommand& a, const MatCommand& b) { return a.id < b.id; });
  return list;
}

}  // namespace

// ---- Shared helpers of the card steps -----------------------------------------------------

int32_t has_title(std::string_view title) {
  return trim_blanks(title).empty() ? 0 : 1;
}

double unit_rate() {
  switch (ig(kModelUnitSystem)) {
    case kUnitSystemCmGUs:
      return 1e-6;
    case kUnitSystemMmKgMs:
    case kUnitSystemMmGMs:
    case kUnitSystemMmMgMs:
      return 1e-3;
    default:
      return 1.0;
  }
}

double single_precision(double x) {
  return static_cast<double>(static_cast<float>(x));
}

void echo_real(std::string_view label, double value) {
  write_rinfo_(info_label(std::string("  ") + std::string(label)), value, kInfoLabelWidth);
}
void echo_integer(std::string_view label, int32_t value) {
  write_iinfo_(info_label(std::string("  ") + std::string(label)), value, kInfoLabelWidth, 1);
}
void echo_text(std::string_view label, std::string_view text) {
  write_cinfo_(info_label(std::string("  ") + std::string(label)), text, kInfoLabelWidth,
               static_cast<int32_t>(text.size()));
}

MaterialCardState& card_state() {
  static MaterialCardState state;
  return state;
}

bool conceal_library_material_(int32_t id) {
  MaterialCardState& s = card_state();
  if (s.concealed_count >= kConcealedLibraryLimit) return false;
  s.concealed_ids[s.concealed_count++] = id;
  return true;
}

// ---- The frame -----------------------------------------------------------------------

namespace {

// Working elastic constants of step 5.4.
void elastic_constants(MaterialContext& m) {
  double* r = m.record;
  m.rho = r[0];
  m.young = r[1];
  m.nu = r[2];
  const int32_t t = m.type;
  double g = 0.0, k = 0.0;
  bool from_gk = false;
  switch (t) {
    case 9:
      m.nu = r[4];
      break;
    case 26:
      m.young = std::max({r[1], r[2], r[6]}), m.nu = r[4];
      break;
    case 23:
      m.nu = r[2] != 0.0 ? r[4] * r[1] / r[2] : 0.0;
      break;
    case 36:
    case 37:
      m.nu = r[2] != 0.0 ? r[6] * r[1] / r[2] : 0.0;
      break;
    case 20:
      k = r[19], g = r[1], from_gk = true;
      break;
    case 21:
      k = r[21], g = r[1], from_gk = true;
      break;
    case 31:
    case 53:
    case 55:
      k = r[14], g = r[1], from_gk = true;
      break;
    case 34:
    case 51:
    case 60:
    case 61:
    case 68:
      k = r[6], g = r[1], from_gk = true;
      break;
    case 59:
      k = r[18] != 0.0 ? r[17] / r[18] : 0.0, g = r[1], from_gk = true;
      break;
    case 46:
      // Bulk stiffness of the unreacted explosive at its initial state.
      k = jwl_bulk_(r[9], r[10], r[11], r[12], r[13], 1.0, 0.0, 0.0), g = r[1], from_gk = true;
      break;
    case 49:
      m.nu = r[1], r[2] = r[1];
      break;
    default:
      break;
  }
  if (from_gk) {
    m.nu = (3.0 * k - 2.0 * g) / (6.0 * k + 2.0 * g);
    m.young = 2.0 * g * (1.0 + m.nu);
    r[1] = m.young;
    r[2] = m.nu;
  }
  // A rigid material takes E = 1 for its constants and for the checks, so a
  // rigid card without a modulus is not refused.
  if (t == 4) m.young = 1.0;
  m.shear = m.young / (2.0 * (1.0 + m.nu));
  m.bulk = m.young / (3.0 * (1.0 - 2.0 * m.nu));
  m.shear_card = m.shear;
  switch (t) {
    case 8:
      m.bulk = r[1], m.shear = r[6], m.nu = 0.0;
      break;
    case 28:
    case 40:
    case 62:
    case 63:
      m.bulk = r[1];
      break;
    case 30:
      m.bulk = r[8];
      break;
    default:
      break;
  }
}

// Step 5.5: the damage property of a material of the damage group.
void attach_damage(MaterialContext& m) {
  double* r = m.record;
  const int32_t id = rounded(r[3]);
  if (id == 0) return;
  DamageProperty d;
  get_damage_parameters_(id, d, m.type);
  r[79] = d.model;
  r[80] = d.failure_type;
  r[103] = d.split_increment;
  r[104] = d.smoothing_interval;
  r[97] = d.interface_cracks;
  for (int i = 0; i < 16; ++i) r[81 + i] = d.parameters[i];
  r[98] = 0.0;
  r[68] = 0.0;
  ig(kPressureSmoothingInterval) = std::max(ig(kPressureSmoothingInterval), d.smoothing_interval);
  r[61] = 0.0;
  for (int i = 0; i < 8; ++i)
    if (d.fields[i] != 0.0) r[59 + i] = single_precision(field_index_of(rounded(d.fields[i])));
  const int32_t kw = 1000 + m.type;
  if ((d.model == 14 || d.model == 19) && m.type != 3)
    error0_(kw, m.command, 1 + m.title, 5, kMsgClRegularizeNeedsMatMetal, 1);
  if (m.type == 1 && !in_list({5, 6, 8}, d.model))
    error0_(kw, m.command, 1 + m.title, 5, kMsgInvalidDamageType, 1);
  if (d.model == 17 && m.type != 33)
    error0_(kw, m.command, 1 + m.title, 5, kMsgInvalidDamageType, 1);
}

// Step 5.6: failure settings of the types that carry their own.
void builtin_failure(MaterialContext& m, int32_t& split_flag) {
  double* r = m.record;
  // A negative cohesive energy would leave the opened faces without their
  // law: the card stops at its field (card 4, field 4 of HJC with "erode" 2,
  // field 1 of the 2017 concrete).
  const bool hjc = m.type == 21 && r[24] == 2.0 && r[25] < 0.0;
  if (hjc || (m.type == 34 && r[22] < 0.0)) {
    error_note_("The cohesive energy must not be negative");
    error0_(1000 + m.type, m.command, 4 + m.title, hjc ? 4 : 1, kMsgInvalidValue, 1);
  }
  // The tensile strength of the concretes whose cracks carry a cohesive law
  // (2017 concrete, card 2 field 7; HJC with "erode" 2 and a cohesive energy,
  // card 2 field 6) is the strength of the law: 0 or below opens cracks at
  // once and leaves the law without meaning.
  if (m.type == 34 && !(r[12] > 0.0) && m.functions[12] == 0) refuse_slot(m, 12, kMsgInvalidValue);
  if (m.type == 21 && r[24] == 2.0 && r[25] > 0.0 && !(r[11] > 0.0) && m.functions[11] == 0)
    refuse_slot(m, 11, kMsgInvalidValue);
  switch (m.type) {
    case 9:
      if (r[14] >= 2.0) {
        r[79] = 8, r[80] = 3, r[81] = r[8], r[82] = r[16], r[83] = r[17], r[84] = r[18];
        split_flag = 1;
      } else {
        r[80] = r[14];
      }
      break;
    case 20:
      if (r[22] > 0.0) r[80] = 3, split_flag = 1;
      break;
    case 21:
      if (r[24] == 2.0) {
        r[85] = 1.0;
        if (r[25] > 0.0) {
          r[79] = 100, r[82] = r[25], r[83] = 0, r[84] = 0;
          ig(kFractureEnergyTracked) = 1;
        }
      }
      break;
    case 31:
      if (r[18] == 0.0) r[18] = 1e20;
      if (r[22] == 0.0) r[22] = 3.0;
      r[79] = 8;
      r[80] = r[22];
      r[81] = r[6], r[82] = r[18], r[83] = r[12], r[84] = r[13];
      split_flag = 1;
      break;
    case 34:
      r[80] = 3;
      if (r[22] != 0.0) r[79] = 8, r[82] = r[22], r[83] = 0, r[84] = 0;
      break;
    case 36:
    case 37:
      if (r[34] > 1.0) r[79] = 0, r[80] = 3;
      break;
    case 40:
      r[80] = r[26];
      break;
    case 47:
      r[79] = 8, r[80] = 5, r[82] = r[9], r[83] = r[10], r[84] = r[11];
      split_flag = 1;
      break;
    case 51:
      if (r[26] == 0.0) r[80] = 3;
      if (r[22] != 0.0) r[79] = 8, r[81] = 1e20, r[82] = r[22], r[83] = 0, r[84] = 0;
      break;
    case 53:
      if (r[22] == 1.0) r[79] = 0, r[80] = 3, split_flag = 1;
      break;
    case 55:
      if (r[25] >= 1.0) r[79] = 0, r[80] = r[25] + 2.0, split_flag = 1;
      break;
    case 23:
      if (r[38] > 1.0) r[79] = 0, r[80] = 3;
      break;
    case 60:
      if (r[29] == 1.0) r[80] = 2;
      break;
    case 61:
      if (r[33] == 1.0) r[80] = 3;
      break;
    default:
      break;
  }
}

// Step 5.7: the thermal property of a material of the thermal group.
void attach_thermal(MaterialContext& m) {
  double* r = m.record;
  const int32_t id = rounded(r[4]);
  if (id == 0) return;
  ThermalProperty p;
  get_thermal_parameters_(id, p, m.type);
  r[69] = p.model;
  for (int i = 0; i < 6; ++i) r[70 + i] = p.values[i];
  for (int i = 0; i < 3; ++i) r[76 + i] = p.curves[i];
  m.thermal_conversion_given = p.conversion_given;
}

// The TRIP material names two thermal properties, one per phase, in slots 28
// and 29; both are looked up.
void attach_phase_thermal(MaterialContext& m) {
  double* r = m.record;
  for (int32_t k = 0; k < 2; ++k) {
    ThermalProperty p;
    get_thermal_parameters_(rounded(r[28 + k]), p, m.type);
    for (int i = 0; i < 5; ++i) r[49 + 5 * k + i] = p.values[i];
    for (int i = 0; i < 4; ++i) r[59 + 4 * k + i] = p.curves[i];
  }
}

bool concealed_library_material(int32_t id, int32_t& position) {
  const MaterialCardState& s = card_state();
  for (int32_t k = 0; k < s.concealed_count && k < kConcealedLibraryLimit; ++k)
    if (s.concealed_ids[k] == id) {
      position = k;
      return true;
    }
  return false;
}

void process_material(MaterialContext& m, int32_t& split_flag) {
  MaterialCardState& s = card_state();
  double* r = m.record;
  const int32_t concealed = rounded(r[61]);
  m.concealed = concealed;
  ig(kCommandConcealed) = concealed;
  ig(kInfoEchoSuppression) = concealed;
  error_code_(1000 + m.type, m.command, 0, 0);
  const int32_t es = eos_slot(m.type);
  if (es >= 0) {
    m.eos = rounded(r[es]);
    r[99] = m.eos;
    if (m.eos != 0) ig(kEosInMaterials) = 1;
  }
  m.title = has_title(mat_title(m.command));
  // Before any default fills a slot of the cards.
  refuse_missing_cards(m);
  elastic_constants(m);
  // The concealment flag is kept per material and slot 61 cleared once read:
  // it is also a damage field slot.
  r[61] = 0.0;
  if (damage_group(m.type)) attach_damage(m);
  builtin_failure(m, split_flag);
  if (thermal_group(m.type)) attach_thermal(m);
  if (m.type == 48) attach_phase_thermal(m);
  ig(kInfoEchoSuppression) = 0;
  echo_integer("MATERIAL ID", m.id);
  echo_text("TITLE", trim_blanks(mat_title(m.command)).substr(0, 160));
  // A command of a concealed deck part counts as listed until the material
  // library fills its list.
  int32_t position = 0;
  const bool listed = concealed != 0 || concealed_library_material(m.id, position);
  ig(kInfoEchoSuppression) = listed ? 1 : 0;
  if (listed) {
    if (damage_group(m.type)) s.hidden_damage_ids.push_back(rounded(r[3]));
    if (thermal_group(m.type)) s.hidden_thermal_ids.push_back(rounded(r[4]));
    if (m.type == 48)
      for (int32_t k : {28, 29}) s.hidden_thermal_ids.push_back(rounded(r[k]));
  }
  const bool echoed = ig(kInfoEchoSuppression) == 0;
  const int32_t damage_id = damage_group(m.type) ? rounded(r[3]) : 0;
  const int32_t thermal_id = thermal_group(m.type) ? rounded(r[4]) : 0;
  if (echoed && damage_id != 0) s.damage_named = true;
  if (echoed && thermal_id != 0) s.thermal_named = true;
  if (damage_id != 0) {
    s.damage_any = true;
    echo_integer("Damage property ID", damage_id);
  }
  if (thermal_id != 0) echo_integer("Thermal property ID", thermal_id);
  if (m.type == 48 && rounded(r[28]) != 0) {
    if (echoed) s.thermal_named = true;
    echo_integer("Thermal property ID1", rounded(r[28]));
    echo_integer("Thermal property ID2", rounded(r[29]));
  }
  type_card_step(m);
  if (m.split) split_flag = 1;
  if (rounded(r[79]) == 8) split_flag = 1;
  if (m.eos != 0) {
    // The equation-of-state energies are integrated only in a model that has one.
    ig(kEquationOfStatePresent) = 1;
    write_eos_parameters_(m.eos, m.command, m.type, r);
  }
  write_blank_();
  r[41] = m.shear_card;
  r[42] = m.shear;
  r[43] = m.bulk;
  if (!in_list({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 28, 29, 30, 39, 48, 62}, m.type))
    check_material_properties_(m.rho, m.young, m.nu, m.yield, m.lowest_yield, m.id, m.type,
                               1 + m.title);
  ig(kInfoEchoSuppression) = 0;
}

// End of the material processing: GPU flag, property echoes, node-splitting
// switch and the closing rigid record.
void finish_materials(int32_t n) {
  MaterialCardState& s = card_state();
  bool all_rigid = true;
  for (int32_t m = 1; m <= n; ++m) all_rigid = all_rigid && db_at(slot::ip_mat_type, m) == 4;
  if (n == 0 || all_rigid) ig(kStressOnGpu) = 0;
  // Repeated damage property IDs stop the run whenever a material names one,
  // echoed or not.
  if (s.damage_any) check_damage_property_ids_();
  if (command_count(kKeywordPropDamage) > 0 && s.damage_named) write_damage_section_();
  if (command_count(kKeywordPropThermal) > 0 && s.thermal_named) write_thermal_section_();
  for (int32_t m = 1; m <= n; ++m)
    if (db_at(slot::ip_mat_parm, 200LL * (m - 1) + 81) == 3.0) ig(kStressSplitPresent) = 1;
  db_at(slot::ip_mat_i2u, n + 1) = 0;
  db_at(slot::ip_mat_type, n + 1) = 4;
  db_at(slot::ip_mat_parm, 200LL * n + 1) = 1e-30;
}

}  // namespace

void init_mat_data_(int32_t& split_flag) {
  MaterialCardState& s = card_state();
  s.reset_for_run();
  const std::vector<MatCommand> commands = numbered_commands();
  const int32_t n = static_cast<int32_t>(commands.size());
  const int32_t length = std::min(mat_real_length(), mat_slot::kRecordWidth);
  for (int32_t m = 1; m <= n; ++m) {
    const MatCommand& c = commands[m - 1];
    db_at(slot::ip_mat_i2u, m) = c.id;
    db_at(slot::ip_mat_type, m) = c.type;
    const int64_t base = 200LL * (m - 1);
    const int64_t from = static_cast<int64_t>(mat_real_length()) * (c.index - 1);
    for (int32_t j = 1; j <= length; ++j) {
      db_at(slot::ip_mat_parm, base + j) = command_real(kKeywordMat, from + j);
      db_at(slot::ip_mat_fcn, base + j) = rounded(command_function(kKeywordMat, from + j));
    }
  }
  if (n > 0) {
    write_iinfo_("[ MATERIAL PROPERTIES ]", 0, 23, 0);
    write_blank_();
  }
  for (int32_t m = 1; m <= n; ++m) {
    MaterialContext ctx;
    ctx.index = m;
    ctx.id = commands[m - 1].id;
    ctx.type = commands[m - 1].type;
    ctx.command = commands[m - 1].index;
    ctx.record = &db_at(slot::ip_mat_parm, 200LL * (m - 1) + 1);
    ctx.functions = &db_at(slot::ip_mat_fcn, 200LL * (m - 1) + 1);
    process_material(ctx, split_flag);
  }
  finish_materials(n);
  refuse_unbuilt_material_types_();
}
