// Routines of the HSS material (type 50) in the dispatch tables.
#pragma once

#include <cstdint>

// Stress update of one point (dt from the global record); bfac and xi are the
// element's running relaxation factor and damping term.
void mat_hss_(const double* strain, const double* deps, double* stress, double* hist,
              const double* cmat, double volume, double& bfac, double& xi, int32_t& counter,
              int32_t element, int32_t point);
// Start-up of one point (not for an element restored from a restart).
void init_mat_hss_(const double* cmat, double* hist, double mean_volume);
// Start-up of one point of element `element` of class cls with the element's
// mean integration-point volume; nothing for an element restored from a restart.
void init_mat_hss_element_(const double* cmat, double* hist, int32_t element, int32_t cls);
