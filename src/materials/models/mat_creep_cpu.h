// CPU routines of the creep material beyond the dispatch-table pair declared
// in material_models.h.
#pragma once

#include "materials/material_models.h"

// Record start-up of a creep material, once before its points.
void init_mat_creep_cmat_(double* cmat);
