// Entry points of the GPU driver's element module that the element stages
// call: the kinematics and strain-increment pass, the internal-force pass and
// the nodal force accumulators of the planned GPUs.
#pragma once

#include <cstdint>

// True when the GPU element module exists and takes the element passes; the
// element stages run on the CPU otherwise, whatever the GPU switch says.
bool gpu_element_module_exists();
void gpu_element_processing_create_main_();
// Inverse Jacobians, deformation gradients, rotations and strain increments
// of every element of class cls; the increments are in deps afterwards.
void gpu_element_processing_run_(int32_t cls, int32_t* fail, double* coord, double* esize,
                                 double* dxi_dx, double* volume, double* deps, double* history);
// Internal forces of class cls into the GPUs' force accumulators.
void gpu_internal_forces_run_(int32_t cls, double* stress, double* strain, double* fmat,
                              double* rmat, double* history, double time, double dt,
                              double start_time);
void gpu_set_init_force_();
// Copies the nodal forces summed over the GPUs into force and adds the
// stiffness-damping energy of the element modules to energy.
void gpu_get_total_force_(double* force, double& energy);
// Stress update of every element of class cls on the GPUs; the host state
// words of the class are current on return.
void gpu_stress_update_run_(int32_t cls, int32_t* fail, double* stress, const double* rmat,
                            double* stiffness, const double* mat_parm, const double* eos_parm,
                            double* eosdata, float* gpu_dmg, int32_t heat_flux_count,
                            int32_t host_damage, double previous_dt, double dt, double time);
