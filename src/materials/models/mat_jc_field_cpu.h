// CPU start-up of the Johnson-Cook material with field input at a given
// position, beyond the dispatch-table pair declared in material_models.h.
#pragma once

#include <cstdint>

#include "materials/material_models.h"

// Start-up of a point at xyz: the position is published to the function
// evaluator and each card value given as a function (fcn, the material's
// row of function indices) is evaluated there.
void init_mat_jc_field_at_(const double* cmat, const int32_t* fcn, double* hist, double* stiffness,
                           const double* xyz);
