// Damping of nodes, solid elements and particles: the stages the internal-force
// stage and the particle step call, and their services.
#pragma once

#include <cstdint>
#include <span>

// Phase 1 adds each damped element's updated damping stress to its stresses,
// phase 2 takes it off again.
void damping_stiff_(int32_t mode);
// Stores exp(-dt / tau) of every damped element with tau != 0 in its
// stiffness record.
void damping_stiff_2_();
// Young's modulus 9KG / (3K + G) of a solid element from its stiffness record;
// 0 unless both moduli are positive.
double young_from_stiffness_(int32_t element, int32_t cls);
// The velocity decay of the damped particles.
void particle_damping_();
// Multiplies the velocity (first three of four values per particle) of every
// particle assigned to a command with a mass damping curve by exp(-c dt) and
// adds the kinetic energy taken to the damping-energy total. idata holds 10
// words per command (word 1 the curve index); assignment the command of each
// particle (0: none).
void particle_damping_1_(std::span<const int32_t> idata, std::span<const int32_t> assignment,
                         std::span<float> velocity, std::span<const float> mass);
