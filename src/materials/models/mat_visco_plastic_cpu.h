// CPU routines of the visco-plastic material beyond the dispatch-table pair
// declared in material_models.h.
#pragma once

#include "materials/material_models.h"

// Record start-up of a visco-plastic material, once before its points.
void init_mat_visco_plastic_cmat_(double* cmat);
