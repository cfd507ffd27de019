// The contact stages of the 3-D SPH set-up.
#pragma once

#include <array>
#include <cstdint>

namespace sph_contact {

// Contact faces and nodes of the *SPH contact entity in two passes, the
// contact arrays for n particles sized between them; box (min x, y, z, max
// x, y, z) widened by the contact nodes.
void sph_contact_setup_(int64_t n, std::array<double, 6>& box);
// Removes the generated particles inside the structure of the contact faces
// and lowers the particle count.
void sph_overlap_cleanup_();

}  // namespace sph_contact
