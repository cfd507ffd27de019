// Material driver stages called by the time loop and the run-time commands.
#include "materials_entry.h"
#include "model/build_placeholders.h"

#include "database.h"
#include "globals.h"

// placeholder: materials are not built yet (the model build refuses *MAT).
void mat_main_() {}
// placeholder: damage maps are not built yet.
void runtime_damage_map_(int32_t mode) {}
// placeholder: element clean-up is not built yet.
void cleanup_element_() {}
// placeholder: damage maps are not built yet.
void output_damage_map_() {}
// placeholder: sets the fail flag and the topology-changed word only; no eroded-element record, no particle conversion.
void erode_element_(int32_t element, int32_t element_class, int32_t code) {
  static constexpr slot::I kFail[10] = {
      slot::ip_tetl_fail, slot::ip_tetl_fail, slot::ip_hexl_fail, slot::ip_tetq_fail,
      slot::ip_hexq_fail, slot::ip_tetc_fail, slot::ip_hexc_fail, slot::ip_pril_fail,
      slot::ip_priq_fail, slot::ip_pric_fail};
  if (element_class < 1 || element_class > 9 || element < 1) return;
  db_at(kFail[element_class], element) = 1;
  ig(kErosionFlag) = 1;
}
// placeholder: material commands are not processed (the model build refuses *MAT).
void init_mat_data_(int32_t& brittle_damage) { brittle_damage = 0; }
// placeholder: functions are not discretised (the model build refuses *FUNCTION_DISCRETIZE).
void init_function_discretize_(int32_t& length, int32_t pass) {
  if (pass == 1) length = 0;
}
