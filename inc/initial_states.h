// Initial states of the integration points set by commands of the deck:
// stresses and plastic strains from functions of position.
#pragma once

#include <cstdint>
#include <span>

// Every "INITIAL_STRESS_FUNCTION" command in deck order: the stress of the
// points of the named parts (and the axial stress of their rebar trusses),
// with the strain and initial volume of elastic points and the volumetric
// offset of JC and METAL points that belong to that stress.
void init_stress_function_();
// Every "INITIAL_PLASTIC_STRAIN_FUNCTION" command in deck order, with its
// echo: the effective plastic strain of the points of the elements whose
// corner nodes all lie in the target. The mode is not read.
void init_plastic_strain_function_(int32_t mode);

// One stress component under a command's option: 1 adds f, 2 takes f when
// its magnitude is larger, any other value replaces the component by f.
double initial_stress_value_(int32_t option, double current, double f);
// Strain of an isotropic elastic point (shear modulus G, bulk modulus K) that
// carries stress s: normal (s_ii - p)/(2G) + p/(3K) with p the mean stress,
// engineering shears s_ij/G; volumetric receives the trace. False, with
// nothing written, when either modulus is not positive.
bool elastic_initial_strain_(std::span<const double, 6> s, double shear, double bulk,
                             std::span<double, 6> eps, double& volumetric);
