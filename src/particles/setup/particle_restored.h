// Sub-domains of particle state restored from a state file.
#pragma once

#include <array>
#include <cstdint>

#include "particles_entry.h"

namespace pdomain {

// True when the restart reader restored particle state for the domain.
bool particle_state_restored();

// Echoes the restored sub-domain list entries 1..entries in list order (their
// particles the next slots of each entry), after matching each entry that
// asks for it with a sub-domain command of its ID and no particles of its
// own: its title, deactivation time and, for SPH, the slide value.
// kind_counts: the air, HE, soil and SPH particle counts.
void echo_restored_subdomains(const ParticleWorkLists& lists, int32_t subdomains, int32_t entries,
                              const std::array<int64_t, 4>& kind_counts);

}  // namespace pdomain
