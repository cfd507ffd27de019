// Stable time step and element mass scaling: the per-cycle step stage, its
// element loop, the contact step, the kinetic energies offered to the *TIME
// functions, the list of elements with the smallest critical steps, the
// added mass of the cycle and the "dt.out" row.
#pragma once

#include <cstdint>
#include <span>

inline constexpr double kStepNoLimit = 1e20;      // a stage that does not limit the step
inline constexpr double kStepFirstCycle = 1e-20;  // time step word before the first cycle

// Minimum and maximum that ignore a NaN operand in favour of the other one.
double min_ignoring_nan(double a, double b);
double max_ignoring_nan(double a, double b);

// Element loop of class cls: lowers rglobal_ word 3 by the (mass-scaled)
// critical steps of its elements, erodes the elements below their part's
// erosion step, sets their mass factors and the per-part step records, and
// lowers the cycle's smallest element step (smallest, with its element index
// and class; a tie keeps the element met first). With with_sizes the loop
// first gives each element its size (as compute_element_size_ does).
void compute_time_step_size_2_(int32_t cls, double& smallest, int32_t& element,
                               int32_t& element_class, bool with_sizes = false);
// Contact step of the cycle into rglobal_ word 11531, smoothed so that it
// rises by at most 1 % of the gap per cycle.
void compute_contact_time_step_size_();
// kind 1: kinetic energy of the nodes with their added mass; kind 2: of the
// added mass alone; 0 otherwise.
double kinetic_energy_(int32_t kind);
// Offers element e of class c, with the step in rglobal_ word 7, to the list
// of the 20 smallest critical steps; writes the list to the info file.
void update_list_of_smallest_elements_(int32_t e, int32_t c);
void write_list_of_smallest_elements_();
// Nodal added mass of the cycle from the element mass factors (or the
// selective-mass terms when selective mass scaling is active).
void add_mass_();
// Marks a change of the scaled mass matrix made outside the time-step stage,
// so that the next stage sends it to the device.
void sms_matrix_changed_outside_step_();
// At most count elements of class c carry added mass into the next add_mass_
// (the time-step scan's count of unfailed elements with a mass factor above 1);
// add_mass_ counts for itself a class given no bound.
void bound_scaled_elements(int32_t c, int64_t count);
// Drops the node-to-element lists of the added-mass gather (after the element
// node lists changed); they are rebuilt when next needed.
void reset_added_mass_gather();
// Added-mass weight of node position i (1-based) of an element of class c;
// each class's weights sum to 1.
double added_mass_weight(int32_t c, int32_t i);
// The "dt.out" row of the cycle, when one is due, and the previous-cycle
// values of its change test. element_id: user ID of the smallest-step element.
void write_time_step_row_(double smallest, int32_t element_id);

// ---- Selective mass scaling and frequency cut-off services ---------------------
// Selective-mass factor that an element needing factor f is given.
double sms_scale_factor_(double f);
// Adds an element matrix of sms_element_terms_ (64 x 64) to the global
// selective-mass matrix; based 1 while its indices are 1-based, 0 once the
// GPU layout is 0-based. Entries outside the pattern are dropped.
void sms_add_to_global_(int32_t c, std::span<const int32_t> nodes, std::span<const float> ke,
                        int32_t based);
// Largest cut-off ratio of the previous cycle (1 when none).
void freq_cut_xi_max_(double& xi_max);
// May raise element e's step dt toward its cut-off command's target step.
void freq_cut_element_dt_(int32_t e, int32_t c, double& dt, double wave_speed, double factor);
