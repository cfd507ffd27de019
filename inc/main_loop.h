// The explicit time loop: every solver stage once per cycle in one fixed
// order, the time advance to the termination time and the end of the run.
#pragma once

#include <cstdint>
#include <string>

// Runs the loop from its entry to the end-of-run sequence; returns when the
// run ends normally.
void main_loop_();

// The step of the cycle after the final-step rule: when the step would pass
// the termination time, or leave a rest of less than 1 % of a step, it
// becomes the rest t_end - t (1e-20 for a rest of exactly 0). A cycle that
// starts at or after t_end without springback moves nothing (step 0 for the
// integration); with the springback phase running it keeps the stable step. Called after the time step is known and before the
// accelerations, so that the nodes are integrated with the step the time
// advance then takes.
void clip_final_step_();

// Time advance of the cycle: t by the step of the cycle (exactly t_end for the
// final step, which also sets the terminate flag unless a springback phase
// follows), the interval accumulators, and the interval curves. Past t_end
// the springback phase advances t by its stable step; the cycle that ends
// the phase sets the terminate flag.
void advance_time_();

// The progress line of the result interval: " Time, dt: " with the time and
// step in six significant digits, the cycle, and the share of the end time
// reached (left out without an end time).
std::string progress_line(double t, double dt, int32_t cycle, double t_end);
