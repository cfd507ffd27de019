// Loads and boundary conditions: set-ups called by the model build and the
// per-cycle stages called by the external-load driver and the time loop.
#pragma once

#include <cstdint>
#include <span>

#include "loads_entry.h"

// ---- External-load driver and its stages ----------------------------------------------
void apply_load_face_();
void undex_();
void force_interact_();
void load_em_cable_();
void apollo_exchange_();
void damping_();

// ---- LOAD_GRAVITY -------------------------------------------------------------------------
inline constexpr int kGravitySlots = 3;
// Slot b (1..3) of the global records.
int32_t& gravity_direction(int32_t b);
int32_t& gravity_curve(int32_t b);
int32_t& gravity_on_added_mass(int32_t b);
int32_t& gravity_csys(int32_t b);
double& gravity_scale(int32_t b);
double& gravity_value(int32_t b);
void init_gravity_();
void gravity_();

// ---- LOAD_CENTRIFUGAL ---------------------------------------------------------------------
void init_centrifugal_(int32_t& pairs, int32_t pass);
void force_centrifugal_();

// ---- LOAD_FORCE ---------------------------------------------------------------------------
// Node-type weights of group loads (as the decimal constants).
inline constexpr double kNodeTypeWeight[5] = {0.0, 0.0046296, 0.027778, 0.16667, 1.0};
void init_force_(int32_t pass);
void apply_node_forces_();

// ---- BC_MOTION ----------------------------------------------------------------------------
// Fixed global axes of a constraint code 0..7 (x, y, z flags).
inline constexpr int32_t kConstraintAxes[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                                  {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
// Constraint code of three axis flags.
int32_t constraint_code(int32_t x, int32_t y, int32_t z);
void init_bc_motion_(int32_t& rigid_records, int32_t pass);
void bc_motion_node_1_();
void bc_motion_node_2_();
void bc_qurn_();
// Decides whether the marked nodes of rigid body `body` constrain the body:
// flags receives the six fixed DOFs; flag is 1 when they do.
void set_rigid_bc_from_node_constraints_(std::span<const int32_t> rigid_nptr,
                                         std::span<const int32_t> rigid_node,
                                         std::span<const double> coord, std::span<int32_t> mask,
                                         int32_t translation_row, int32_t rotation_row,
                                         int32_t body, std::span<int32_t, 6> flags,
                                         int32_t& flag);
// Whether two node records of one DOF conflict: both fixed never do,
// otherwise when their windows overlap.
bool node_records_conflict(bool fixed_a, double start_a, double end_a, bool fixed_b,
                           double start_b, double end_b);

// ---- BC_SYMMETRY --------------------------------------------------------------------------
// Planes, node plane codes, face flags and snapped nodes (model build).
void init_symmetry_();

// ---- Set-ups of the late build phases -------------------------------------------------
// LOAD_DAMPING: list count; pass 1 sets the stiffness-damping switch (word 620).
void init_damping_(int32_t& list_length, int32_t pass);
// ADD_MASS: list count K.
void init_added_mass_(int32_t& list_length, int32_t pass);
// Phase 1 adds every command's share to the nodal added mass (with gravity on
// it, the totals and the rows of "add_mass.out"); phase 2 takes it away.
// Phase 0 (before the first cycle) forms the totals and rows only: a share
// left there would stay in the directional mass, which no stage resets, and
// its gravity would act twice in the first cycle.
void added_mass_1_(int32_t phase);
void init_apollo_();
void init_bc_motion_particle_();
