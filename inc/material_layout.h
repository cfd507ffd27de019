// History-variable layout per material type: the number of history variables
// of each type and the slot tables that name particular quantities among
// them. Entry t (1-based, t = 1..100) belongs to material type t; a slot entry
// is a history-variable number, 0 when the type has no such variable. The
// model build fills the tables before the history arrays are created; they do
// not change during the run and travel in the restart dump.
#pragma once

#include <cstdint>

inline constexpr int kMaterialTypeSlots = 100;

extern int32_t number_of_state_variables_[kMaterialTypeSlots];
// 100 x 5: word t + 100 (j - 1) for quantity j: 1 damage, 2 damage used for
// node splitting, 3 target of added damage of kind 0, 4 and 5 targets of
// added damage of kinds 1 and 2.
extern int32_t location_of_damage_level_[5 * kMaterialTypeSlots];
extern int32_t location_of_plastic_strain_level_[kMaterialTypeSlots];
extern int32_t location_of_weldsim_yield_stress_[kMaterialTypeSlots];
extern int32_t location_of_crack_flag_[kMaterialTypeSlots];
extern int32_t location_of_temperature_[kMaterialTypeSlots];
extern int32_t location_of_rate_[kMaterialTypeSlots];
extern int32_t location_of_yield_stress_[kMaterialTypeSlots];
extern int32_t location_of_texture_[kMaterialTypeSlots];

// Entry of material type t (1-based) in a table of 100 entries; 0 for a type
// outside 1..100.
inline int32_t material_type_entry(const int32_t* table, int32_t t) {
  return t >= 1 && t <= kMaterialTypeSlots ? table[t - 1] : 0;
}
// Column j (1..5) of location_of_damage_level_ for type t.
inline int32_t damage_slot(int32_t t, int32_t j) {
  return material_type_entry(location_of_damage_level_ + kMaterialTypeSlots * (j - 1), t);
}

// User-material exchange data: ten slots (1-5 the compiled user materials of
// types 10-14, 6-10 the Python user materials of types 15-19).
inline constexpr int kUserMaterialSlots = 10;
inline constexpr int kUserMaterialFlags = 50;
inline constexpr int kUserMaterialNameWidth = 40;
inline constexpr int kUserExchangeWords = 500;
inline constexpr int32_t kFirstCompiledUserType = 10;
inline constexpr int32_t kFirstPythonUserType = 15;
struct UserVariable {
  int32_t flags[kUserMaterialSlots][kUserMaterialFlags];
  char names[kUserMaterialSlots][kUserMaterialFlags][kUserMaterialNameWidth];
  int32_t exchange[kUserExchangeWords];
  int32_t damage[kUserMaterialSlots];
};
extern UserVariable user_variable_;

// Largest history count a user or Python material may declare per
// integration point.
inline constexpr int32_t kMaxUserStateVariables = 1000;

// Fills the nine tables: the built-in types, then the entries of the compiled
// user materials (when the command line names a library) and of the Python
// user materials. A user-supplied count outside 0..kMaxUserStateVariables, or
// a slot beyond its count, stops the run before anything is sized by it.
void set_history_layout_();
// The check of one user or Python material type after its layout was
// supplied: the count within 0..kMaxUserStateVariables and its texture and
// temperature slots within the count, else a message and the end of the run.
void check_user_history_layout(int32_t type);
