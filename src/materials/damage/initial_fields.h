// Initial damage and yield-stress fields of the integration points and the
// heat-affected zones of welds, set once at model build.
#pragma once

#include <cstdint>

// ---- Initial damage ("INITIAL_DAMAGE_RANDOM", "INITIAL_DAMAGE_SURFACE_RANDOM",
// "INITIAL_DAMAGE_FUNCTION") -------------------------------------------------------
void initial_damage_distribution_();
void initial_damage_distribution_surface_();
void initial_damage_function_();
// Largest flaw damage in volume V for flaws of damage D with density
// A exp(-B D) per unit volume and damage up to D_max (0 for B = 0 or a draw
// of 0). The first draw of a run seeds the generator from "%seed" and
// discards ten values.
double initial_damage_distribution_compute_(double volume, double a, double b, double d_max);
// The same for the flaw density given by curve or function `function`
// (internal index) of the damage, integrated down from D_max in 100 steps.
double initial_damage_distribution_compute_fcn_(double volume, int32_t function, double d_max);
// Weibull surface damage 1 - q (-ln(1 - u) / area)^(1/m), within [0, D_max].
double initial_damage_distribution_compute_surface_(double area, double q, double m, double d_max);
// The first "INITIAL_DAMAGE_RANDOM" command on part `part` (internal index)
// or on a part set holding it: A, B, D_max (0 given as 1), R and its yield
// curve (internal index; a missing or 0 ID stops the run). All 0 when none.
void initial_damage_distribution_get_parameters_(int32_t part, double& a, double& b, double& d_max,
                                                 double& r, int32_t& curve);

// ---- Initial yield stress ("INITIAL_YIELD_STRESS_RANDOM") ------------------------------
void initial_sigy_distribution_();
// The parameters of the command covering part `part` (internal index); all 0
// when none covers it.
void initial_sigy_distribution_get_parameters_(int32_t part, double& sigma0, double& m,
                                               double& sigma_min, double& sigma_max, double& r);
// Weibull yield stress sigma0 (-ln(1 - u) / V)^(1/m) within [sigma_min,
// sigma_max] (sigma_max 0: no upper bound).
double initial_sigy_distribution_compute_(double volume, double sigma0, double m, double sigma_min,
                                          double sigma_max);

// ---- Heat-affected zones ("INITIAL_STATE_HAZ") ---------------------------------------
void init_haz_();
