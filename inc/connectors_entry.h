// Entry points of the connectors, rigid bodies, rebar and tied meshes that the
// time loop and the integration step call.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// ---- Connectors, rigid bodies, welds and bolts -------------------------------
// Rigid bodies: mode 1 at loop entry, 0 in every cycle.
void rigid_body_(int32_t mode);
void joint_();
void spr_();
void damper_();
void spring_forces_();
// Re-books the kinetic energy of the spring masses that the last spring pass
// counted, from the nodes' velocities and velocity changes at the nodes'
// time (three values per node each, as node_velocities_at_time_ gives them).
void spring_kinetic_at_time_(std::span<const double> velocity, std::span<const double> change);
void glue_line_forces_();
void glue_surface_forces_();
void spot_weld_forces_();
// The glue and weld masses on the joined faces' nodes, with the part of each
// face: half a glue or weld point's mass on each of its two faces, spread as
// the set-up spread it onto the nodal masses. Glue lines, glue surfaces, then
// spot welds, each in record and point order.
struct NodeMassShare {
  int32_t node, part;
  double mass;
};
void connector_node_masses_(std::vector<NodeMassShare>& shares);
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
// The rebar parts' kinetic energy from the nodes' velocities as they stand,
// for the output at the start of a run, before any velocity update.
void rebar_start_kinetic_energy_();
// Output services: bolt failure checks and rows (every cycle); rebar sensor
// and rebar history rows (ASCII times).
void bolt_failure_();
void rebar_sensor_();
void rebar_ascii_output_();

// ---- Model build: connector set-ups (counts returned, pass 1 counts, 2 fills) --
void init_joint_();
// Rivets and dampers: slave and master node counts S and M.
void init_spr_(int32_t& slaves, int32_t& masters, int32_t pass);
void init_damper_(int32_t& slaves, int32_t& masters, int32_t pass);
// Pre-stressed bolts: each adds its face-load records to face_loads and its
// bolts to bolts.
void init_prestress_(int32_t& face_loads, int32_t& bolts, int32_t pass);
void init_prestress_blind_(int32_t& face_loads, int32_t& bolts, int32_t pass);
// Bolt failure: node- and element-list counts; pass 1 also the record count.
void init_bolt_failure_(int32_t& nodes, int32_t& elements, int32_t& records, int32_t pass);
// Glue lines and surfaces: glue-point count K. Their real point arrays hold,
// behind the K point records, kGlueWorkWords reals per point: the opening,
// force and elastic energy of the point's last cycle, from which the passes
// book the work each bond does.
inline constexpr int64_t kGlueWorkWords = 7;
void init_glue_line_(int32_t& points, int32_t pass);
void init_glue_surface_(int32_t& points, int32_t pass);
// Spot welds: weld count K; pass 1 also the weld-point count.
void init_spot_weld_(int32_t& welds, int32_t& points, int32_t pass);
// Rebar: host elements, couplings, COUPLING_REBAR (mode 1), hinges.
void init_rebar_3_();
void init_rebar_4_();
void init_rebar_5_(int32_t mode);
void init_rebar_hinge_();
