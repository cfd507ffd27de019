// One soil or SPH particle against one structure face, as the soil contact
// (particle_domain_ss_) tests it: the face location of the particle centre
// with the gap band of the cycle, the clearance it leaves and, when the
// centre lies on or behind the face within the band, the contact: face,
// part, nodes, unit normal, contact normal (from the nodal normals when
// the foot point lies beyond the face edge), penetration and relative
// velocity at the foot point.
#pragma once

#include <cstdint>

#include "particles/contact/particle_contact.h"

namespace pdomain {

struct SoilFaceContact {
  bool found = false;
  int32_t face = 0, type = 0, part = 0;
  int32_t nodes[16] = {};
  double n[3] = {0, 0, 0};      // unit face normal of the location
  double nc[3] = {0, 0, 0};     // contact normal
  double g_rel[3] = {0, 0, 0};  // particle velocity minus face velocity
  double v_n = 0.0;             // g_rel . n
  float penetration = 0.0f;     // q' <= 0
  float eta = 0.0f;             // |q|
};
// What every test leaves, contact or not.
struct SoilFaceTest {
  double q = 0.0, d_out = 0.0;
  int32_t nodes[16] = {};
  int32_t type = 0;
};

// Tests the particle at x with velocity v against face f with the gap band
// band + band_extra + eta on both sides; lowers clear to the face size and
// the particle's distance from the face; records the contact in hit unless
// hit already holds one.
void particle_domain_contact_soil_(const FaceTables& faces, const NodeTables& nodes,
                                   const double* x, const double* v, int32_t f, double band,
                                   double band_extra, float eta, double& clear,
                                   SoilFaceContact& hit, SoilFaceTest& test);

// Velocity of node k as the particle contacts see it: the weighted sum of
// the velocities of its connected nodes, or its own velocity when it lists
// none (a corner node).
void soil_contact_node_velocity(const NodeTables& t, int32_t k, double* v);

}  // namespace pdomain
