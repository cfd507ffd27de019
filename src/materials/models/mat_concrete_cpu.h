// The concrete models on the CPU (HJC type 21, MHJC type 59, concrete 2021
// type 60): the record start-up of HJC, once per material before its points.
// The routines of the dispatch tables are declared in materials/material_models.h.
#pragma once

#include <cstdint>

#include "materials/models/mat_concrete_2021.h"
#include "materials/models/mat_jhc_concrete.h"
#include "materials/models/mat_mhjc_concrete.h"

// HJC record defaults and the dense-curve values: D1 = 1e20 when D1 and D2
// are 0, eps0 = 1 when 0; with a curve "lcid" its root x_l at pl in slot 27,
// K1 = pl / (x_l - ul) and K2 = K3 = 0; slot 26 = (pl - pc) / (ul - uc).
// Stops with message 250 on the material's command when pc/uc > K1.
void init_mat_jhc_concrete_cmat_(double* cmat);
