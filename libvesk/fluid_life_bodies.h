// Per-thread work of the particle life-cycle kernels of the fluid module:
// emitters, outflow erosion, part (de)activation, gravity work and lighting
// times.
#pragma once

#include <cmath>
#include <cstdint>

#include "module_frame.h"
#include "sph_neighbours.h"

namespace vesk {

// Particle states.
inline constexpr uint32_t kActive = 0;
inline constexpr uint32_t kEroded = 1;
inline constexpr uint32_t kWaiting = 2;
inline constexpr uint32_t kDeactivated = 3;

// Part property slots of an emitter: axis code (+-1, +-2, +-3 for +-x, y, z;
// 0 none), speed, plane coordinate.
inline constexpr uint32_t kEmitterAxis = 27;
inline constexpr uint32_t kEmitterSpeed = 28;
inline constexpr uint32_t kEmitterPlane = 29;

template <class Real>
KESTROM_HD inline Real& component(Real4<Real>& v, int axis) {
  return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

template <class Real>
KESTROM_HD inline void emitter_body(int i, Real4<Real>* positions, Real4<Real>* velocities,
                                    uint32_t* status, const uint32_t* parts, const Real* properties,
                                    Real dt) {
  if (status[i] != kWaiting) return;
  const Real* part = properties + uint64_t{properties_number} * (parts[i] - 1u);
  const int code = to_int32(part[kEmitterAxis]);
  if (code == 0) return;
  Real4<Real> p = positions[i];
  Real4<Real> v = velocities[i];
  const int axis = (code < 0 ? -code : code) - 1;
  if (axis <= 2) {
    const Real speed = part[kEmitterSpeed];
    const Real plane = part[kEmitterPlane];
    Real& x = component<Real>(p, axis);
    if (code > 0) {
      x += speed * dt;
      component<Real>(v, axis) = speed;
      if (x >= plane) status[i] = kActive;
    } else {
      x -= speed * dt;
      component<Real>(v, axis) = -speed;
      if (x <= plane) status[i] = kActive;
    }
  }
  positions[i] = p;
  velocities[i] = v;
}

// Beyond an outflow plane (type 2, strict comparison): eroded, whatever the
// state.
template <class Real>
KESTROM_HD inline void erosion_body(uint32_t i, uint32_t* status, const Real4<Real>* positions,
                                    const SPHParamsBlock<Real>& p) {
  constexpr int32_t kOutflow = 2;
  const Real4<Real> q = positions[i];
  const bool beyond = (p.boundary_type_min_x == kOutflow && q.x < p.boundary_min_x) ||
                      (p.boundary_type_max_x == kOutflow && q.x > p.boundary_max_x) ||
                      (p.boundary_type_min_y == kOutflow && q.y < p.boundary_min_y) ||
                      (p.boundary_type_max_y == kOutflow && q.y > p.boundary_max_y) ||
                      (p.boundary_type_min_z == kOutflow && q.z < p.boundary_min_z) ||
                      (p.boundary_type_max_z == kOutflow && q.z > p.boundary_max_z);
  if (beyond) status[i] = kEroded;
}

// A part's particles to `state`. Eroded particles stay eroded: their mass
// and density were cleared when they left, and reviving them would put a
// zero density into the next neighbour sums.
KESTROM_HD inline void set_part_state_body(int i, uint32_t* status, const uint32_t* parts,
                                           uint32_t part, uint32_t state) {
  if (parts[i] == part && status[i] != kEroded) status[i] = state;
}

// The work of gravity on an active particle over `span`: -span m g . v
// with the velocity v after the step, or, with `start`, with the mean of
// the velocity before a leapfrog kick of that span and after it (the share
// of gravity in the kinetic energy the kick adds). 0 for the others.
template <class Real>
KESTROM_HD inline void gravity_work_body(uint32_t i, const uint32_t* status,
                                         const Real4<Real>* start, const Real4<Real>* velocities,
                                         Real* work, const SPHParamsBlock<Real>& p, Real span) {
  if (status[i] != kActive) {
    work[i] = Real(0);
    return;
  }
  const Real4<Real> v = velocities[i];
  Real mean[3] = {v.x, v.y, v.z};
  if (start != nullptr) {
    const Real4<Real> a = start[i];
    mean[0] = Real(0.5) * (a.x + v.x);
    mean[1] = Real(0.5) * (a.y + v.y);
    mean[2] = Real(0.5) * (a.z + v.z);
  }
  work[i] = -span * v.w * (p.gravity_x * mean[0] + p.gravity_y * mean[1] + p.gravity_z * mean[2]);
}

// Lighting time from a point: single precision sums in single with the time
// rounded to single; the double twin sums in double from the single inputs.
template <class Real>
KESTROM_HD inline void detonate_body(uint32_t i, const Real4<Real>* positions,
                                     const uint32_t* parts, Real* lighting, uint32_t part, float x,
                                     float y, float z, float radius, float velocity, double time) {
  if (parts[i] != part) return;
  const Real4<Real> q = positions[i];
  const Real dx = q.x - Real(x);
  const Real dy = q.y - Real(y);
  const Real dz = q.z - Real(z);
  const Real d = std::sqrt(dx * dx + dy * dy + dz * dz);
  const Real t = d < Real(radius) ? Real(time) + d / Real(velocity) : Real(1e15);
  if (t < lighting[i]) lighting[i] = t;
}

}  // namespace vesk
