// Rigid bodies: the records of ip_rigid_rdata / ip_rigid_idata, the mass
// properties of one body, the set-up passes and the per-cycle update with its
// constraint steps.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "database.h"

namespace rigid {

inline constexpr int32_t kRigidMaterial = 4;
inline constexpr int64_t kRealWords = 100;
inline constexpr int64_t kIntWords = 10;

// Words of ip_rigid_rdata that the update writes for the energies and the
// part rows: the kinetic energy, the velocity of the centre of gravity and
// the centre itself at the time of the nodes (before their integration).
inline constexpr int kNodeTimeKinetic = 63;
inline constexpr int kNodeTimeVelocity = 64;  // 64-66
inline constexpr int kNodeTimeCentre = 67;    // 67-69
// The share of the kinetic energy of the update that the loads, damping and
// prescribed motion of the last cycle give ahead of the nodes' time.
inline constexpr int kNodeTimeLoadLead = 70;
// The same share of the damping between bodies.
inline constexpr int kNodeTimeDampingLead = 71;

// Word w (1-based) of body k. ip_rigid_idata word 4 is 1 when the body has
// load slots (set by init_rigid_4_).
inline double& rdata(int32_t k, int w) {
  return db_at(slot::ip_rigid_rdata, kRealWords * (k - 1) + w);
}
inline int32_t& idata(int32_t k, int w) {
  return db_at(slot::ip_rigid_idata, kIntWords * (k - 1) + w);
}

// ---- Mass properties --------------------------------------------------------------------

// One mass point of a body: position, velocity, mass.
struct MassPoint {
  double x[3], v[3], m;
};
// An element-free component carried by a body: mass, centre, the rotation
// of its local axes and its tensor in those axes (both column-major).
struct MassComponent {
  double m, c[3], rotation[9], tensor[9];
};
// Mass, centre of gravity, velocity, spin, tensor about the centre and its
// inverse (column-major), and the ratio M'/M that an inertia command applies
// to the listed nodes' masses (1 without one).
struct MassProperties {
  double mass = 0.0, centre[3] = {}, velocity[3] = {}, spin[3] = {};
  double tensor[9] = {}, inverse[9] = {};
  double mass_ratio = 1.0;
};
inline constexpr int32_t kModeRigidPart = 1;
inline constexpr int32_t kModeConnector = 2;

// Adds one mass point to the sums about the origin: M, first moment S,
// momentum P and the tensor entries xx, yy, zz, xy, yz, zx.
void rigid_init_add_(const double* x, const double* v, double m, double& total, double* first,
                     double* momentum, double* tensor6);

// The mass properties of one body from its points (listed and dependent
// nodes), its components (mode 1 only) and, when `inertia` is given, the 13
// reals of its RIGID_BODY_INERTIA command.
MassProperties rigid_mass_properties(std::span<const MassPoint> points,
                                     std::span<const MassComponent> components,
                                     const double* inertia, int32_t mode);

// Mass properties and node list of body k from the node flags (1 listed,
// -1 dependent): stores words 1-7, 14-19, 41-60, appends the listed nodes
// at `position` (advanced), sets ip_node_rigid and ip_rigid_nptr(k + 1), and
// scales the listed nodes' masses when an inertia command applies.
void init_rigid_2b_(std::span<const int32_t> flags, int32_t& position, int32_t k,
                    const double* inertia, int32_t master_part, int32_t mode);

// ---- Connectors -----------------------------------------------------------------------

// The node set of connector command c: its entity, split twins, face
// completion and split twins again (mask entries 1, one per node).
void connector_node_set(int32_t c, std::vector<int32_t>& mask);

// ---- Per cycle --------------------------------------------------------------------------

// The update of all bodies: flag 1 before the first cycle, 0 every cycle.
void rigid_body_1_(int32_t flag);

// Symmetry constraint of a velocity and spin by the body's plane code
// (planes: unit vectors of ip_symm_plane_dir, 6 x 3 reals).
void symmetry_constraint(int32_t code, const double* planes, double* v, double* w);

// Symmetry code after the parallel-plane reductions, from the raw code and
// the plane normals.
int32_t reduce_plane_code(int32_t code, const double* normals);

}  // namespace rigid
