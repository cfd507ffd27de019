// One contact sphere of a soil or SPH particle against one structure face,
// as the sphere contact (particle_sph_contact_) tests it: the face location
// of the particle centre with the sphere radius as threshold, the overlap,
// the clearing of an initial overlap from the radius, the clearance left
// and, on a contact, the face, its part, normal and the relative velocity.
#pragma once

#include <cstdint>

#include "particles/contact/particle_contact.h"

namespace pdomain {

struct SphereContact {
  bool touch = false;
  int32_t face = 0, type = 0, part = 0;
  double u = 0.0;           // overlap (> 0 on a contact)
  double d_out = 0.0;       // foot point beyond the face edge
  double n[3] = {0, 0, 0};  // unit face normal
  double g[3] = {0, 0, 0};  // face velocity at the foot point minus particle velocity
  double w_n = 0.0;         // g . n
};

// Tests the sphere of radius rho (reduced by an initial overlap at the
// start time or with adjust 1) at x moving with v against face f; t_max is
// the largest overlap taken as a contact. clear is lowered to the gap of a
// face out of reach, to 0 by a contact or a clearing.
void particle_sph_contact_search_(const FaceTables& faces, const NodeTables& nodes, const double* x,
                                  const double* v, int32_t f, double t_max, int32_t adjust,
                                  double& rho, double& clear, SphereContact& hit);

}  // namespace pdomain
