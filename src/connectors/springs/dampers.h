// Curve dampers: the anchor routines the set-up and the per-cycle pass share
// (on the anchors of connector_anchors.h), named for the tests and tools.
#pragma once

#include <cstdint>
#include <span>

// Weights of a damper anchor and its weighted centre, in the cross-section
// axes a2, a3 about the origin (anchors::weights).
void damper_define_sfun_(std::span<const int32_t> nodes, std::span<double> weights,
                         const double* coord, const double* a2, const double* a3,
                         const double* origin, double* centre, int32_t element, int32_t cls,
                         const double* xi);

// Axis of a damper anchor along the reference vector (anchors::axis).
void damper_axial_direction_(int32_t element, int32_t cls, int32_t k, const double* xi,
                             std::span<const int32_t> nodes, const double* normal,
                             const double* reference, double* axis);
