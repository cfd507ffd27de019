// Entry points of the loads and boundary conditions that the time loop and the
// acceleration step call.
#pragma once

#include <cstdint>
#include <span>

void apply_external_forces_();
void bc_motion_node_(int32_t phase);
void bc_teleport_();
// Added mass: 1 adds the shares before the acceleration update, 2 takes them
// away after it, 0 (before the first cycle) forms the totals and rows only.
void added_mass_(int32_t phase);
// Kinetic energy of the added masses' shares of the last phase 1 (or 0) at
// the nodes' velocities (3 per node) and kinetic measures (1 per node, the
// measure that stands for |v|^2); false when no shares of this node count
// exist.
bool added_mass_kinetic_(std::span<const double> velo, std::span<const double> measure,
                         double& kinetic);
// Periodic node pairs on the working forces (3 per node) and masses.
void bc_periodic_(std::span<double> forces, std::span<const double> masses);
