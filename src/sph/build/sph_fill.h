// Fill rows of the 3-D SPH model build whose geometry is a sphere, an
// ellipsoid or a pipe, and the emitter of a fill row. Every kept lattice
// point goes to the common particle creation of sph_row_build.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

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

// ---- Part geometries ----------------------------------------------------------------------
struct SphRowFill;
// The part of a part geometry (shape value 1; part 0 when it names none)
// and the positions first..last of its faces in ip_geo_list (1-based; empty
// when last < first).
struct SphPartGeometry {
  int32_t part_id = 0, part = 0;
  int32_t first = 1, last = 0;
};
SphPartGeometry sph_part_geometry_(std::span<const double> shape);
// Node flags of the part (1 for its nodes), node count + face count words.
std::vector<int32_t> sph_part_node_flags_(int32_t part_id);
// Whether the element belongs to the part: its own part is the part and its
// corner nodes (4, 8 or 6 of a solid, 4 of a shell) are all flagged.
bool sph_element_of_part_(int32_t index, int32_t cls, int32_t part,
                          std::span<const int32_t> node_flags);
// Elements of a class (1..9 or 100) in the model.
int32_t sph_element_count_(int32_t cls);
// Smoothing-length factor of a formulation in 3-D: 1.6 for 1000 and 1006.
double sph_formulation_factor_(int32_t formulation);
// Every shell of the part must be a triangle (a quadrilateral stops the
// run); any: the part has shells.
void sph_check_triangle_shells_(const SphPartGeometry& g, std::span<const int32_t> node_flags,
                                int32_t geometry_id, bool& any);
// Candidates of the lattice inside the closed surface of the part
// geometry's faces: three reals and an inside flag each; volume is the cell
// a particle stands for (h^2 dz, h^2 for one layer, h = min(dx, dz)).
struct SphShellLattice {
  std::vector<double> points;
  std::vector<int32_t> inside;
  int64_t count = 0;
  int32_t dimension = 3;
  double volume = 0.0;
};
SphShellLattice sph_shell_lattice_(const SphPartGeometry& g, const SphRowSpacing& s,
                                   const SphCreationRules& rules);
// The particles of a part-geometry row: fill mode 0 gives one particle per
// solid element of the part at its centre and the lattice inside its
// triangle shells; fill modes 1 and 2 revolve the part about the x axis.
// dimension: the row's dimension as the row set-up left it.
SphRowFill sph_fill_part_(std::span<const double> shape, const SphRowSpacing& s,
                          int32_t formulation, const SphCreationRules& rules, SphRowValues& row,
                          int32_t pass, SphParticleArrays* arrays, int64_t& count, float& hmax,
                          int32_t dimension);

// One element's ring about the x axis: m points of angular step `step`
// (single precision) from (k - offset) step + turn, `images` mirror images
// each, every point of mass `mass`; misplaced when the centre is below
// y = 0 or 0.05 a or more off the plane z = 0 (a = sqrt(area)).
struct SphRing {
  double x = 0.0, r = 0.0, a = 0.0, step = 0.0, offset = 1.0, turn = 0.0;
  int32_t m = 0, images = 1;
  float mass = 0.0f;
  bool misplaced = false;
};
SphRing sph_ring_(std::span<const double, 3> centre, std::span<const double, 6> box, double area,
                  double theta0, int32_t fill_mode, std::array<int32_t, 3> symmetry, double rho0);
// Point k (1..m) of image b (1..4): (x, r cos, r sin), (x, r cos, -r sin),
// (x, -r cos, r sin), (x, -r cos, -r sin).
void sph_ring_point_(const SphRing& ring, int32_t k, int32_t image, double* x);
// The rings of a part revolved about the x axis: solid classes in order,
// then the shells; turns drawn per class unless a y = 0 or z = 0 plane is
// active or the fill mode is 2.
SphRowFill sph_fill_revolution_(const SphPartGeometry& g, std::span<const int32_t> node_flags,
                                const SphRowSpacing& s, double factor,
                                const SphCreationRules& rules, SphRowValues& row, int32_t pass,
                                SphParticleArrays* arrays, int64_t& count, float& hmax,
                                int32_t dimension);

// ---- Dispatch -----------------------------------------------------------------------------
struct SphRowFill {
  bool generated = false;  // the geometry type has a generator here
  bool invalid = false;    // the spacing leaves no lattice: no particle, no smoothing length
  float h = 0.0f;          // the row's smoothing length
  int32_t dimension = 0;   // of the arrangement (1, 2 or 3)
  double factor = 0.0;     // smoothing-length factor
};
// The particles of one fill row by its geometry type (box, sphere,
// ellipsoid, pipe, part); the row's mass per particle is set here. ring_mode as
// for sph_fill_pipe_.
SphRowFill sph_fill_row_(int32_t type, std::span<const double> shape, const SphRowSpacing& spacing,
                         int32_t formulation, const SphCreationRules& rules, SphRowValues& row,
                         bool& ring_mode, int32_t pass, SphParticleArrays* arrays, int64_t& count,
                         float& hmax);

}  // namespace sph
