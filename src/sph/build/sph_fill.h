// Fill rows of the 3-D SPH model build whose geometry is a sphere, an
// ellipsoid or a pipe, and the emitter of a fill row. Every kept lattice
// point goes to the common particle creation of sph_row_build.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "sph/build/sph_row_build.h"

namespace sph {

// ---- Emitter ----------------------------------------------------------------------------
// The signed axis code of the emitter (1, 2, 3 for x, y, z; the sign gives
// the side) when the first SPH_EMITTER command names the part with this user
// ID; nullopt otherwise. Later SPH_EMITTER commands are refused up front.
std::optional<int32_t> sph_emitter_axis_code_(int32_t part_user_id);

// ---- Spheres and ellipsoids ---------------------------------------------------------------
struct SphSphereLattice {
  bool ellipsoid = false;
  std::array<double, 3> centre{};
  double r_outer = 0.0, r_inner = 0.0;  // sphere
  std::array<double, 3> semi{};         // ellipsoid semi-axes a, b, c
  std::array<int64_t, 3> n{};           // cells along x, y, z (even)
  std::array<double, 3> step{};         // effective spacings
  std::array<double, 3> start{};        // lattice corner (raised to 0 on symmetry planes)
  double factor = 0.0;                  // smoothing-length factor
  float h = 0.0f;
  double volume = 0.0;                  // cell volume
  bool empty = false;                   // fewer than two cells along an axis
};
// The lattice over the cube around a sphere (type 2: centre, outer and inner
// radius) or an ellipsoid (type 11: centre, semi-axes) at the row spacings;
// symmetry: the switches of the planes x = 0, y = 0, z = 0 (active at 1).
SphSphereLattice sph_sphere_lattice_(int32_t type, std::span<const double> shape, double dx,
                                     double dy, double dz, int32_t formulation,
                                     std::array<int32_t, 3> symmetry);
// The particles of a sphere or ellipsoid row: x layers outermost, z fastest;
// the shape test runs in the geometry's own frame. hmax is raised to h.
void sph_fill_sphere_(const SphSphereLattice& lattice, const SphCreationRules& rules,
                      const SphRowValues& row, int32_t pass, SphParticleArrays* arrays,
                      int64_t& count, float& hmax);

// ---- Pipes --------------------------------------------------------------------------------
struct SphPipe {
  std::array<double, 3> p1{}, axis{}, e{}, b1{}, b2{};  // end, axis p2 - p1, unit axis, cross-section axes
  double length = 0.0;
  std::array<double, 4> radii{};  // outer and inner at p1, outer and inner at p2
  double r_max = 0.0, r_min = 0.0;
  int64_t n_r = 0, n_l = 0;       // 2 R_max / dy and L / dx, truncated
  double dy = 0.0;                // cross-section spacing of the rings
  double factor = 0.0;            // smoothing-length factor
  int32_t dimension = 0;          // 2 for one layer (a disk in z = 0), else 3
};
// The pipe of shape values p1, p2, outer and inner radius at p1 and at p2
// (0 at p2 takes the value at p1) at the row spacings.
SphPipe sph_pipe_(std::span<const double> shape, double dx, double dy, int32_t formulation);

// What the row of a pipe gives back.
struct SphPipeFill {
  bool invalid = false;  // no lattice: the spacing leaves no cell across the pipe
  float h = 0.0f;        // the smallest smoothing length of the row
};
// The particles of a pipe row. ring_mode: rings (on) or square lattice
// across the axis; set before the first row of a pass and switched off for
// good by a 3-D emitter row of a side other than 1. The emitter side of an
// emitter row is its axis code (1 .. 6; any other stops the run). In ring
// mode a 3-D row draws the random turns of all its layers from the run's
// generator at once. hmax is raised to each h.
SphPipeFill sph_fill_pipe_(const SphPipe& pipe, const SphCreationRules& rules,
                           const SphRowValues& row, bool& ring_mode, int32_t pass,
                           SphParticleArrays* arrays, int64_t& count, float& hmax);

// ---- Dispatch -----------------------------------------------------------------------------
struct SphRowFill {
  bool generated = false;  // the geometry type has a generator here
  bool invalid = false;    // the spacing leaves no lattice: no particle, no smoothing length
  float h = 0.0f;          // the row's smoothing length
  int32_t dimension = 0;   // of the arrangement (1, 2 or 3)
  double factor = 0.0;     // smoothing-length factor
};
// The particles of one fill row by its geometry type (box, sphere,
// ellipsoid, pipe); the row's mass per particle is set here. ring_mode as
// for sph_fill_pipe_.
SphRowFill sph_fill_row_(int32_t type, std::span<const double> shape, const SphRowSpacing& spacing,
                         int32_t formulation, const SphCreationRules& rules, SphRowValues& row,
                         bool& ring_mode, int32_t pass, SphParticleArrays* arrays, int64_t& count,
                         float& hmax);

}  // namespace sph
