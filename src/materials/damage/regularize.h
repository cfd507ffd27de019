// Regularisation records: per element of a "REGULARIZE" region the spread of
// the effective plastic strain over its corner points (quadratic and cubic
// hexahedra also the largest splitting damage of the corners and the values
// of their inner points), refreshed by node splitting, and the damage scaling
// by that spread. init_regularize_ (materials_entry.h) sets the records up.
#pragma once

#include <cstdint>

// Refreshes the records of every covered element of classes 2..9 (linear
// tetrahedra are not updated); nothing without a "REGULARIZE" command.
void regularize_compute_eps_min_max_();
// Position (from 1) of the command covering element e of class cls; 0 when
// none or cls outside 1..9.
int32_t regularize_id_(int32_t element, int32_t cls);
// Stores the record of an element: all five values for classes 4 and 6, the
// first two for the others.
void regularize_set_eps_min_max_(int32_t element, int32_t cls, double smallest, double largest,
                                 double split_max, double centre_strain, double centre_damage);
// Reads the record back; for classes other than 4 and 6 split_max and
// centre_damage are 0 and centre_strain is left as it is.
void regularize_get_eps_min_max_(int32_t element, int32_t cls, double& smallest, double& largest,
                                 double& split_max, double& centre_strain, double& centre_damage);
// The six reals of command position c.
void regularize_get_reg_data_(int32_t command, double* values);
// Scales the damage by 1 + k (e_hi - e_lo) of the element's record (after
// adding the excess of the centre splitting damage over the corner maximum).
void regularize_scale_damage_(int32_t element, int32_t cls, double& damage);
