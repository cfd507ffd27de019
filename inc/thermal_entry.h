// Entry points of the heat transfer that the time loop calls.
#pragma once

#include <cstdint>

void thermal_();
void thermal_contact_();
// Word 42 of every part record := the thermal energy of the part's elements.
void compute_thermal_energy_by_part_(const double* mat_parm, double* part_rdata);
