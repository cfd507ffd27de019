// Nodal accelerations and the explicit central-difference integration step.
//
// compute_acceleration_ sums every force source into the nodal forces, hands
// forces and masses on through merged nodes and the augmentation weights of
// higher-order faces, and divides by the lumped masses; time_integration_
// advances velocities and coordinates by one step, level by level, with
// boundary-condition factors, the velocity cap, petrified nodes, symmetry
// planes acting as walls and the external and damping work.
#pragma once

#include <cstdint>
#include <span>

// Acceleration step of the cycle.
void compute_acceleration_();
// Integration step of the cycle.
void time_integration_();

// Nodes with a non-finite force component get zero force; their solid
// elements with a non-finite stress sum at any point are eroded with code 7.
void infinite_force_check_();
// Force summation, transfers and accelerations on the host.
void compute_acceleration_1_();
// Velocity update: v += a h with h = (previous + current step) / 2, the
// boundary-condition factors and the velocity cap.
void time_integration_1_();
// The node velocities at the time of the current coordinates, 3 per node
// into out: between the accelerations and the integration step of a cycle
// the velocities are those of the half step before, and v + a dt / 2 with the
// previous step dt (the one that moved the nodes here) brings them to the
// nodes' time, with the boundary-condition factors, the rigid-node rule and
// the velocity cap of the velocity update. When kinetic holds a value per
// node, it receives the node's kinetic measure (twice its kinetic energy per
// unit mass) at that time: |v|^2 - dt-^2 / 4 |a|^2, with dt- the step
// before (whatever the coming step is); for a constant step that is
// v(n-1/2).v(n+1/2), which the central difference conserves with the
// internal energy of a linear model, and at the start it is |v|^2. When
// change holds three values per node, it receives the node's velocity
// change over the step before (dt- a with the same factors), so that a
// weighted sum of nodes gets its measure |sum v|^2 - |sum change|^2 / 4.
void node_velocities_at_time_(std::span<double> out, std::span<double> kinetic = {},
                              std::span<double> change = {});
// Coordinate update by merge levels, petrify, symmetry walls, work terms,
// reset of the per-cycle forces and prescribed coordinates.
void time_integration_2_();
// Symmetry planes as walls: a node that crossed a plane in this step is put
// back 1 % of its penetration on its start side and loses its normal velocity.
void symmetry_plane_wall_(std::span<double> coord, std::span<double> velo,
                          std::span<const double> start_coord);
// Zeroes the per-cycle external, damping and merge-failure forces.
void reset_external_force_vector_();

// True when the time-integration GPU module runs this cycle's accelerations
// and integration: its switch is on, the model has nodes, and there are no
// mass-scaling clusters, no vulnerable-area mode and no Eulerian gas solver.
bool gpu_time_integration_active();
