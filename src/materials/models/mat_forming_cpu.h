// Routines of the FORMING material (type 6) in the dispatch tables.
#pragma once

#include <cstdint>

void mat_forming_(const double* strain, const double* deps, double* stress, int32_t& counter,
                  double* hist, const double* cmat);
void init_mat_forming_(const double* cmat, double* stress, double* hist);
