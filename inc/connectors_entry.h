// Entry points of the connectors, rigid bodies, rebar and tied meshes that the
// time loop and the integration step call.
#pragma once

#include <cstdint>
#include <span>

// ---- Connectors, rigid bodies, welds and bolts -------------------------------
// Rigid bodies: mode 1 at loop entry, 0 in every cycle.
void rigid_body_(int32_t mode);
void joint_();
void spr_();
void damper_();
void spring_forces_();
void glue_line_forces_();
void glue_surface_forces_();
void spot_weld_forces_();
void spr_energy_update_();
void damper_energy_update_();

// ---- Rebar and tied meshes ----------------------------------------------------
void contact_rebar_();
void rebar_force_update_();
// Releases failing ties: phase 2 after the external forces, 1 after the
// time integration.
void merge_fail_(int32_t phase);
void rebar_transfer_forces_();
void rebar_update_velo_();
// Output services: bolt failure checks and rows (every cycle); rebar sensor
// and rebar history rows (ASCII times).
void bolt_failure_();
void rebar_sensor_();
void rebar_ascii_output_();
