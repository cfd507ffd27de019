// Frequency cut-off ("FREQUENCY_CUTOFF"): services besides the ones the
// acceleration stage (inc/elements_entry.h), the time step (inc/time_step.h)
// and the model build call.
#pragma once

#include <cstdint>
#include <span>

// The grid filter of one cycle on the nodal accelerations; masses: the nodal
// masses of the acceleration stage (physical plus added), one per node.
void freq_cut_1_(std::span<const double> masses);
// Rebar truss hook of the rebar stage: raises dt (in/out) to the command's
// target and lowers the command's cut-off ratio.
void freq_cut_rebar_dt_(int32_t truss, double& dt);
// Switches command k of a map (element or truss to command): mode 1 turns
// every entry -k into k, mode 0 every entry k into -k.
void freq_cut_activate_(std::span<int32_t> map, int32_t k, int32_t mode);
