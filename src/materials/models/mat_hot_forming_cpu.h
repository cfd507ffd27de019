// CPU routines of the hot-forming materials beyond the dispatch-table pairs
// declared in material_models.h.
#pragma once

#include <cstdint>

#include "materials/material_models.h"

// Record start-up of a hot-forming material (type 56), once before its
// points: E and nu at 293 from their curves, E, G, K in slots 41..43, n_p.
void init_mat_hot_forming_cmat_(double* cmat);

// Record start-up of a legacy hot-forming material (type 54): E and nu at
// 293 from their curves, E, G, K in slots 41..43.
void init_mat_hot_forming_legacy_cmat_(double* cmat);

// Stops the build with "Invalid value" naming the MAT_ command of the
// material whose record is cmat when a point of it starts at a temperature
// of 0 K or below (no initial temperature and no reference temperature).
void stop_on_absolute_zero_(const double* cmat, int32_t type);
