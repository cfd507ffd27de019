// History-variable layout of every material type: the built-in table and the
// entries supplied by the compiled and Python user materials.
#include "material_layout.h"

#include <algorithm>
#include <array>
#include <string>

#include "model/build/build_internal.h"
#include "model/build/build_placeholders.h"
#include "globals.h"

int32_t number_of_state_variables_[kMaterialTypeSlots];
int32_t location_of_damage_level_[5 * kMaterialTypeSlots];
int32_t location_of_plastic_strain_level_[kMaterialTypeSlots];
int32_t location_of_weldsim_yield_stress_[kMaterialTypeSlots];
int32_t location_of_crack_flag_[kMaterialTypeSlots];
int32_t location_of_temperature_[kMaterialTypeSlots];
int32_t location_of_rate_[kMaterialTypeSlots];
int32_t location_of_yield_stress_[kMaterialTypeSlots];
int32_t location_of_texture_[kMaterialTypeSlots];
UserVariable user_variable_;

namespace {

// One row per built-in material type: count, plastic strain, the five damage
// columns (damage, split damage, added damage, damage measures 1 and 2),
// temperature, strain rate, yield stress, texture, weld-simulation yield
// stress, crack flag. Column 2 of the damage table starts as a copy of
// column 1; the rows give it where it differs and where it is equal alike.
// The elastic material splits on its damage D: most damage models leave its
// second damage variable alone (the strain criterion only reads it as an
// offset), so a splittable elastic material would never crack on it.
struct LayoutRow {
  int32_t type, count, plastic, damage[5], temperature, rate, yield, texture, weld, crack;
};
// clang-format off
constexpr LayoutRow kLayout[] = {
  // type cnt  ps   d    sd  ad  m1  m2  temp rate ys tex weld crack
  { 1, 10,  0, { 8,  8,  8,  0,  9},  7,  0, 0,  0,  0,  0},  // MAT_ELASTIC
  { 2,  8,  1, { 4,  4,  0,  4,  5},  3,  2, 0,  0,  6,  0},  // MAT_JC
  { 3, 31,  1, { 3,  3,  0,  3,  4},  2,  7, 5, 16, 25,  0},  // MAT_METAL
  { 4,  1,  0, { 0,  0,  0,  0,  0},  1,  0, 0,  0,  0,  0},  // MAT_RIGID
  { 5,  8,  0, { 0,  0,  0,  0,  0},  0,  0, 0,  0,  0,  0},  // no material command
  { 6, 27,  1, {15, 15,  0, 15, 16}, 17,  0, 0, 19,  0,  0},  // MAT_FORMING
  { 7,  5,  0, { 5,  5,  0,  0,  0},  0,  0, 0,  0,  0,  0},  // MAT_GRANULAR
  { 8,  3,  0, { 0,  0,  0,  0,  0},  1,  0, 0,  0,  0,  0},  // MAT_FLUID
  { 9, 20,  0, {20,  7,  0,  0,  0},  0,  0, 0, 11,  0,  0},  // MAT_ORTHOTROPIC
  {20,  6,  1, { 4,  4,  0,  0,  0},  0,  0, 0,  0,  0,  0},  // MAT_JH_CERAMIC
  {21,  6,  1, { 2,  4,  0,  0,  0},  0,  0, 0,  0,  0,  0},  // MAT_JHC_CONCRETE
  {22, 10,  0, { 9,  9,  0,  0,  0},  0,  0, 0,  0,  0,  0},  // MAT_FOAM
  {23, 60,  0, { 0, 10,  0,  0,  0},  0,  0, 0,  0,  0,  0},  // MAT_COMPOSITE_DAMAGE
  {24, 16,  1, { 5,  5,  0,  5,  6},  4, 16, 0,  0,  0,  0},  // MAT_CREEP
  {25, 12,  0, { 0,  0,  0,  0,  0},  0,  0, 0,  0,  0,  0},  // MAT_ORTHOTROPIC_2
  {26, 11,  0, { 1,  1,  0,  0,  0},  0,  0, 0,  2,  0,  0},  // MAT_MULTILAYER_ORTHOTROPIC
  {27,  5,  1, { 5,  5,  0,  0,  0},  0,  0, 0,  0,  0,  0},  // MAT_GRANULAR_CAP
  {28, 62,  0, { 0,  0,  0,  0,  0}, 62,  0, 0,  0,  0,  0},  // MAT_MOONEY_RIVLIN
  {29, 22, 17, {18, 18,  0,  0,  0}, 19, 20, 0,  0,  4,  0},  // MAT_JC_FIELD
  {30, 12,  0, { 0,  0,  0,  0,  0},  0,  0, 0,  1,  0,  0},  // MAT_TISSUE_DISPERSED
  {31,  6,  1, { 6,  5,  3,  0,  0},  0,  0, 0,  0,  0,  0},  // MAT_CERAMIC
  {32, 20,  1, { 2,  2,  0,  0,  0},  4,  0, 0,  0,  7,  0},  // MAT_VISCO_PLASTIC
  {33, 30,  1, { 3,  3,  0,  3,  4},  4,  0, 0,  5,  2,  0},  // MAT_FORMING_R
  {34, 19, 10, { 8,  3,  6,  0,  0},  0,  7, 0,  0,  0,  0},  // MAT_CONCRETE_2017
  {35,  2,  1, { 2,  2,  0,  0,  0},  0,  0, 0,  0,  0,  0},  // MAT_CABLE
  {36, 39,  0, { 0, 10,  0,  0,  0},  0,  0, 0,  1,  0,  0},  // MAT_COMPOSITE
  {37, 39,  0, { 0, 10,  0,  0,  0},  0,  0, 0,  1,  0,  0},  // MAT_COMPOSITE_WOVEN
  {39,  7,  5, { 6,  6,  0,  6,  7},  1,  0, 0,  0,  0,  0},  // MAT_POWDER_BURN
  {40, 12,  5, { 2,  2,  0,  0,  0},  0,  0, 0,  0,  0,  0},  // MAT_BERGSTROM_BOYCE
  {41,  6,  1, { 4,  4,  0,  4,  5},  3,  0, 0,  0,  0,  0},  // MAT_ZA
  {42,  2,  0, { 0,  0,  0,  0,  0},  0,  0, 0,  0,  0,  0},  // MAT_HOEK_BROWN
  {43, 17,  0, {12, 12,  0,  0,  0},  0,  0, 0,  1,  0,  0},  // MAT_HYBRIX
  {44, 38,  0, { 3,  3,  0,  0,  0},  0,  0, 0, 17,  0,  0},  // MAT_FABRIC
  {45, 18,  0, {10, 10,  0,  0,  0},  0,  0, 0,  0,  0,  0},  // MAT_VISCOUS_FOAM
  {46, 15,  1, { 0,  0,  0,  0,  0},  0,  0, 0,  0,  0,  0},  // MAT_LEE_TARVER
  {47, 15,  0, { 1,  1,  0,  0,  0},  0,  0, 0,  0,  0,  0},  // MAT_GLASS
  {48, 28, 21, { 0,  0,  0,  0,  0},  5,  0, 0,  0,  0,  0},  // MAT_TRIP
  {49, 10,  0, { 0,  0,  0,  0,  0},  0,  0, 0,  0,  0,  0},  // MAT_MCC
  {50, 25,  1, { 5,  5,  4,  3,  4},  2,  0, 6,  0,  0,  0},  // MAT_HSS
  {51, 19, 10, { 8,  3,  6,  0,  0},  0,  7, 0,  0,  0,  0},  // MAT_CONCRETE_2018
  {52, 20,  1, { 3,  3,  0,  0,  0},  2,  0, 0,  0,  0,  0},  // MAT_OSTREL
  {53, 13,  1, { 6,  5,  3,  0,  0},  0,  0, 0,  0,  0, 13},  // MAT_MMC
  {54, 10,  1, { 4,  6,  0,  4,  5},  3,  0, 0,  0,  0,  0},  // MAT_HOT_FORMING_LEGACY
  {55, 13,  1, { 6,  5,  3,  0,  0},  0,  0, 0,  0,  0,  0},  // MAT_MMC_OST
  {56, 19,  1, { 4,  6,  0,  4,  5},  3,  0, 0,  0,  0,  0},  // MAT_HOT_FORMING
  {59,  6,  1, { 5,  5,  0,  0,  0},  0,  0, 0,  0,  0,  0},  // MAT_MHJC
  {60, 21, 10, { 8, 21,  0,  0,  0},  0,  0, 0,  0,  0,  0},  // MAT_CONCRETE_2021
  {61, 23, 10, { 8,  3,  0,  0,  0},  0,  7, 0,  0,  0,  0},  // MAT_MM_CONCRETE
  {62, 30,  0, { 1,  1,  0,  0,  0},  2,  0, 0,  0,  0,  0},  // MAT_YEOH
  {63, 13,  5, { 2,  2,  0,  0,  0},  0,  0, 0,  0,  0,  0},  // MAT_BB
  {64, 30,  9, {11, 15, 14, 11, 12}, 10,  0, 0,  0,  0,  0},  // MAT_TOLVA
  {65, 20,  0, {11, 11,  0,  0,  0},  0,  0, 0,  0,  0,  0},  // MAT_FUNCTION_HYPER
  {66, 20,  2, { 0,  0,  0,  0,  0},  1,  0, 0,  0,  0,  0},  // MAT_BATTERY
  {67, 10,  0, { 0,  0,  0,  0,  0},  0,  0, 0,  0,  0,  0},  // MAT_FABRIC_ISOTROPIC
  {68, 11,  1, { 2,  2,  0,  0,  0},  0,  0, 0,  0,  0,  0},  // MAT_EXPLOSIVE_INITIATION
};
// clang-format on

int32_t& damage_entry(int32_t t, int j) {
  return location_of_damage_level_[kMaterialTypeSlots * (j - 1) + t - 1];
}

template <size_t N>
void clear(int32_t (&table)[N]) {
  std::fill(std::begin(table), std::end(table), 0);
}

// Step 1: counts, damage columns, texture, temperature and rate.
void built_in_types() {
  clear(number_of_state_variables_);
  clear(location_of_damage_level_);
  clear(location_of_texture_);
  clear(location_of_temperature_);
  clear(location_of_rate_);
  for (const LayoutRow& r : kLayout) {
    number_of_state_variables_[r.type - 1] = r.count;
    for (int j = 1; j <= 5; ++j) damage_entry(r.type, j) = r.damage[j - 1];
    location_of_texture_[r.type - 1] = r.texture;
    location_of_temperature_[r.type - 1] = r.temperature;
    location_of_rate_[r.type - 1] = r.rate;
  }
}

}  // namespace

void check_user_history_layout(int32_t type) {
  const int32_t n = number_of_state_variables_[type - 1];
  if (n < 0 || n > kMaxUserStateVariables)
    stop_build("Error: invalid number of history variables " + std::to_string(n) +
               " for user material type " + std::to_string(type));
  for (const int32_t* table : {location_of_texture_, location_of_temperature_,
                               location_of_damage_level_}) {
    const int32_t s = table[type - 1];
    if (s < 0 || s > n)
      stop_build("Error: invalid history variable " + std::to_string(s) +
                 " for user material type " + std::to_string(type));
  }
}

namespace {

// Step 2: the compiled user materials of types 10-14.
void compiled_user_materials() {
  if (ig(kUserMaterialLibrary) != 1) return;
  std::fill(std::begin(user_variable_.exchange), std::end(user_variable_.exchange), 0);
  const int first = kFirstCompiledUserType - 1;
  mat_user_ssv_("mat_user_set_state_variables", {number_of_state_variables_ + first, 10},
                {location_of_texture_ + first, 10}, {location_of_temperature_ + first, 10},
                user_variable_.exchange);
  for (int32_t t = kFirstCompiledUserType; t < kFirstCompiledUserType + 5; ++t)
    check_user_history_layout(t);
}

// Step 3: the Python user materials of types 15-19.
void python_user_materials() {
  std::array<int32_t, 5> marked{};
  create_mat_user_python_(marked);
  for (int32_t k = 1; k <= 5; ++k) {
    if (marked[static_cast<size_t>(k - 1)] == 0) continue;
    const int32_t type = kFirstCompiledUserType + 4 + k;
    python_engine_mat_user_config_(k, number_of_state_variables_[type - 1], user_variable_.exchange,
                                   k + 5);
    check_user_history_layout(type);
  }
}

// Step 4: plastic strain, yield stress, weld-simulation yield stress, crack flag.
void remaining_slots() {
  clear(location_of_plastic_strain_level_);
  clear(location_of_yield_stress_);
  clear(location_of_weldsim_yield_stress_);
  clear(location_of_crack_flag_);
  for (const LayoutRow& r : kLayout) {
    location_of_plastic_strain_level_[r.type - 1] = r.plastic;
    location_of_yield_stress_[r.type - 1] = r.yield;
    location_of_weldsim_yield_stress_[r.type - 1] = r.weld;
    location_of_crack_flag_[r.type - 1] = r.crack;
  }
}

}  // namespace

void set_history_layout_() {
  built_in_types();
  compiled_user_materials();
  python_user_materials();
  remaining_slots();
}
