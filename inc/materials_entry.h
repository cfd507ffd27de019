// Entry points of the material driver and of the material models that the
// time loop, the integration step and the run-time commands call.
#pragma once

#include <cstdint>

void mat_main_();
void runtime_damage_map_(int32_t mode);
void cleanup_element_();
void output_damage_map_();
// Erodes one solid element (internal index, class code 1..9) with an erosion
// code and lists it in the eroded-element file.
void erode_element_(int32_t element, int32_t element_class, int32_t code);
// Erosion codes named outside the material driver.
inline constexpr int32_t kErosionProgrammedDeactivation = 6;
inline constexpr int32_t kErosionInvalidStress = 7;

// Powder burn: phase 1 before the particle stages, 2 after the accelerations.
void slowburn_(int32_t phase);
