// Stages of the soil contact that later work completes.
#include "particles/particle_contact.h"

namespace pdomain {

// placeholder: soil and SPH particles do not press on faces yet; the face
// impulses are not cleared and no face grid is built.
void particle_domain_ss_faces_() {}

}  // namespace pdomain
