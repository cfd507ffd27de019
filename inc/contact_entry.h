// Entry points of the contact subsystem that the time loop and the contact
// worker thread call.
#pragma once

#include <cstdint>

// CPU contact set-up of the cycle.
void csup_setup_();
// GPU contact set-up; sets both outputs for csup_gpu_setup_.
void triangle_setup_(int32_t& contact_flag, double& contact_value);
void csup_gpu_setup_(int32_t& contact_flag, double& contact_value);
// Contact of the cycle; runs on the contact worker thread.
void csup_();
void contact_efc_();
void init_contact_2_();
void contact_penetration_relaxation_();
void contact_penetration_relaxation_output_();
