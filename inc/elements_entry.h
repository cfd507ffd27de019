// Entry points of the solid element families and of the element driver
// (time step, mass scaling) that the time loop and the integration step call.
#pragma once

#include <cstdint>
#include <span>

// ---- Element families ------------------------------------------------------------
// Marks again the nodes and faces that are free for geometry updates.
void init_geo_update_free_();

// ---- Element driver, time step and mass scaling -----------------------------------
void compute_dxi_dx_();
void compute_strain_();
void compute_internal_forces_();
// The three stages above, with the material stage between strain and
// forces, in one sweep over the element blocks where the model allows it (a
// large hexl class alone, on the CPU with four threads or more, no stiffness
// damping, no damage map, a material update that runs element by element);
// false when the stages must run one after the other.
bool element_stages_in_one_sweep_();
// F (9 values) of point `point` of element `element` of class cls from the
// current coordinates; flag 1 applies the element's F0 (hexahedra, prisms).
// A class code outside 1-9 leaves f alone.
void compute_fmat_(int32_t element, int32_t cls, int32_t point, std::span<double, 9> f,
                   int32_t flag);
void compute_face_area_(int32_t mode);
void compute_element_size_();
// Stable time step of the cycle: previous step into rglobal_ word 7, the new
// one into word 8 (inc/time_step.h has the stage's services).
void compute_time_step_size_();
// compute_element_size_ and then compute_time_step_size_, each element sized
// in the time step's own element loop.
void compute_element_size_and_time_step_();
void update_node_normal_();
// Marks the exterior faces and the free-node flags of the current cycle.
void mark_exterior_faces_();
void mark_crack_tip_elements_();
// Selective mass scaling on the working forces and working masses (n nodes;
// forces 3 per node).
void sms_cluster_(std::span<double> forces, std::span<double> masses, int32_t mode);
// Linear selective mass scaling splits the working forces in place (its
// velocity filter acts on ip_node_velo).
void sms_linear_(std::span<double> forces, std::span<double> masses);
void sms_rolling_(std::span<double> forces, std::span<double> masses);
// Solves the selectively mass-scaled system for the nodal accelerations by
// conjugate gradients; w1..w3 are work vectors of n reals each.
void sms_solve_(int32_t n, std::span<double> w1, std::span<double> w2, std::span<double> w3,
                double tolerance);
// Element selective-mass matrix for factor beta and the element mass-scaling
// step from m_old to m_new: the element's node indices into nodes and the
// n x n block of ke (64 x 64 single-precision values, column by column).
void sms_element_terms_(int32_t element, int32_t cls, double beta, double m_new, double m_old,
                        std::span<int32_t> nodes, std::span<float> ke);
void sms_gpu_dbl1_();
void sms_gpu_dbl2_();
// Frequency cut-off: mode 1 filters the nodal accelerations (masses: the
// acceleration stage's nodal masses); any other mode resets the cut-off ratios.
void freq_cut_(std::span<double> masses, int32_t mode);
// The energy balance at an output time: write_rows 1 also writes the rows of
// "part.out" and "energy.out"; any other value refreshes the words only.
void compute_energies_(int32_t write_rows);

// ---- Model build ---------------------------------------------------------------------
// SMS_LINEAR: node count K of linear mass scaling.
void init_sms_linear_(int32_t& nodes, int32_t pass);
