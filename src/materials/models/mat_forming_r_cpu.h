// Routines of the FORMING_R material (type 33) in the dispatch tables.
#pragma once

#include <cstdint>

void mat_forming_r_(const double* strain, const double* deps, double* stress, int32_t& fail,
                    double* hist, const double* cmat, int32_t element, int32_t point);
// face_norm, face_area: the element's faces, read only by the size
// regularisation of damage model 17 (refused until the element size matrix
// is built); may be null.
void init_mat_forming_r_(const double* cmat, double* hist, const double* face_norm,
                         const double* face_area, int32_t element, int32_t point,
                         int32_t element_class);
