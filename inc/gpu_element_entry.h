// Entry points of the GPU driver's element module that the model set-up and
// the element stages call: creation of the per-class modules, the
// kinematics and strain-increment pass, the stress update, the
// internal-force pass and the nodal force accumulators of the element GPUs.
// Without a GPU driver every one of them does nothing.
#pragma once

#include <cstdint>

// True once the GPU driver holds element modules; the element stages run on
// the CPU otherwise, whatever the GPU switch says.
bool gpu_element_module_exists();
// The element module of one class from its model-database arrays and counts
// (the class's arrays named ip_<c>_...): the record keeps the addresses of
// the arrays and copies the counts; its first-element position is 0. uinv is
// not used (may be null): the module forms U^-1 from umat where it needs it.
void gpu_element_processing_create_(
    int32_t cls, int32_t* node, double* dxi_dy, double* ini_fmat, double* uinv, double* inivol,
    double* umat, double* stress, double* strain, double* size_sf, double* esize, double* stiffness,
    double* history, float* damp_data, float* damp_stress, int32_t* lc_idat, double* lc_rdat,
    double* lc_val, int32_t* pid, int32_t* state_variables, int32_t* part_matid, int32_t* mat_type,
    double* part_rdata, int32_t* part_eosid, int32_t* lochis, double* shape_derivatives,
    double* weights, int32_t elements, int32_t history_words, int32_t stress_on_gpu,
    int32_t nodes_per_element, int32_t points, int32_t nodes, int32_t curves, int32_t materials,
    int32_t stiffness_damping, int32_t return_fmat);
// stress_on_gpu_, then one element module per present class, in the order
// tetl, hexl, pril, tetq, hexq, priq, tetc, hexc, pric.
void gpu_element_processing_create_main_();
// Inverse Jacobians, deformation gradients, rotations and strain increments
// of every element of class cls; the increments are in deps afterwards.
void gpu_element_processing_run_(int32_t cls, int32_t* fail, double* coord, double* esize,
                                 double* dxi_dx, double* volume, double* deps, double* history);
// Internal forces of class cls into the GPUs' force accumulators.
void gpu_internal_forces_run_(int32_t cls, double* stress, double* strain, double* fmat,
                              double* rmat, double* history, double time, double dt,
                              double start_time);
// Clears the force accumulator of every planned GPU.
void gpu_set_init_force_();
// Queues the download of the element GPUs' forces (the first GPU's straight
// into force) and adds the stiffness-damping energy of the element modules
// to energy; gpu_internal_forces_sync_ completes the sum in force.
void gpu_get_total_force_(double* force, double& energy);
// Stress update of every element of class cls on the GPUs; the host state
// words of the class are current on return. eosdata holds the class's
// pressure half, then its energy half (one word per point each).
void gpu_stress_update_run_(int32_t cls, int32_t* fail, double* stress, const double* rmat,
                            double* stiffness, const double* mat_parm, const double* eos_parm,
                            double* eosdata, float* gpu_dmg, int32_t heat_flux_count,
                            int32_t host_damage, double previous_dt, double dt, double time);
