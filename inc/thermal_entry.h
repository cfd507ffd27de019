// Entry points of the heat transfer that the time loop calls.
#pragma once

#include <cstdint>

void thermal_();
// Whether the next call of thermal_ runs its heat step (the same decision,
// without counting the call).
bool thermal_step_due_();
void thermal_contact_();

// ---- Model build ---------------------------------------------------------------------
// Heat conduction lists: pass 1 returns the element and face record counts.
void init_heat_flux_(int32_t& element_records, int32_t& face_records, int32_t pass);
// LOAD_THERMAL_BODY: pass 1 returns the record count.
void init_load_thermal_body_(int32_t& records, int32_t pass);
void calculate_face_temperature_();
// Word 42 of every part record := the thermal energy of the part's elements.
void compute_thermal_energy_by_part_(const double* mat_parm, double* part_rdata);
