// CPU routines of the Zerilli-Armstrong material beyond the dispatch-table
// pair declared in material_models.h.
#pragma once

#include "materials/material_models.h"

// Record start-up of a Zerilli-Armstrong material, once before its points:
// E and nu at 293 from their curves, the shear and bulk moduli of those.
void init_mat_za_cmat_(double* cmat);
