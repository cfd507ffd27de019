// Particles held by solid elements: the output-due test of the follow step
// and the release of an eroding element's particles.
#pragma once

#include <cstdint>
#include <span>

namespace pdomain {

// Whether an output falls due in this cycle (ASCII or result interval
// reached with this step, the termination time passed, or an output or
// termination request).
bool follow_output_due();

// The air, HE and soil particles in play held by element (index, cls) are
// set free at the element's present position and velocity at their
// parametric places; returns how many.
int64_t release_held_particles(int32_t index, int32_t cls);
// The same over the listed particles only (1-based, in ascending order).
int64_t release_held_particles(int32_t index, int32_t cls, std::span<const int32_t> candidates);

}  // namespace pdomain
