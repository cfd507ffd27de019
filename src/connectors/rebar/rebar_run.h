// Workers of the rebar stages of the run, on the rebar records.
#pragma once

#include <cstdint>

namespace rebar {

void rebar_force_update_1_();
void rebar_transfer_forces_1_();
void rebar_update_velo_1_();
// Sizes the per-node buffers of the host coupling and evaluates the host
// weights of the located rebar nodes (once the hosts are found).
void rebar_transfer_prepare_();
// Whether curve record `curve` (0: none) is an expression evaluated at every
// lookup, which only the main thread may evaluate.
bool expression_curve(int32_t curve);

}  // namespace rebar

// Coupling of hostless rebar nodes to the SPH particles of the particle
// domain: the force hand-over (particle stage) and the velocity update.
// Both return at once without SPH particles.
void rebar_transfer_forces_sph_();
void rebar_update_velo_sph_();
// Cubic-spline kernel of the coupling at support h and distance r <= h.
double rebar_sph_phi_(double h, double r);
