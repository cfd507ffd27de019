// Contact commands at the model build: helpers of the command reader that
// other contact stages and the tests use.
#pragma once

#include <cstdint>

// 1 when the interior faces of internal part `part` may be in contact: the
// part can lose elements (damage model, erosion criteria) or its material
// type is one that fails inside; 0 for a rigid part and otherwise.
int32_t csup_check_internal_(int32_t part);

// Factor s of the automatic penalty stiffness for the largest nodal speed
// (model units): 1 + (speed / 100 m/s)^2, at most 100.
double csup_stiffness_speed_factor_(double speed);
// Factor of a solid element's automatic stiffness k / h at the model's
// largest nodal speed and the element's wave speed (both in model units).
double csup_impact_stiffness_factor_(double speed, double wave_speed);

// Line, within CONTACT command k, of its card `card`: one further down behind
// a title, one up when the command ID is negative. Messages name it.
int32_t csup_card_line_(int32_t k, int32_t card);
