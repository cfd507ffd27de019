// Services of the 3-D SPH model build: the batch point-in-polyhedron test,
// candidate lattices inside closed part surfaces, the SPH geometry records
// and inside tests with the earlier-geometry rule, the initial stress,
// velocity, damage and yield fields of the particles, and the JWL/CJ check.
//
// Particle arrays are passed as spans over their n particles: coordinates
// and velocities four values per particle (x, y, z, - and vx, vy, vz, mass),
// stress six blocks and history blocks of n values (component k of particle
// i at (k - 1) n + i, 1-based). Selection flags hold one word per particle.
// Model tables (keyword store, parts, materials, faces, geometry buckets) are
// read from the model database.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "model_sets.h"

namespace sph {

// ---- Stops of the SPH set-up ---------------------------------------------------------
// The line on standard output, then the orderly stop (exit code 1, error-file
// record under the SPH command).
// The line, then numbered message `message` under SPH and the orderly stop.
[[noreturn]] void sph_stop_line_(const std::string& line, int32_t message);
[[noreturn]] void sph_stop_allocation_failed_();
[[noreturn]] void sph_stop_box2tmap_too_small_();
[[noreturn]] void sph_stop_too_many_particles_();

// ---- Point-in-polyhedron test ---------------------------------------------------------
// Triangles: three 1-based node numbers each. Node coordinates: one array per
// axis over every model node (their length is the node count). Normals: one
// array per component, one value per triangle, pointing out of the volume.

// Grid of boxes over the projected rectangle (xmin, ymin, xmax, ymax) of the
// triangles: about one box per model node. Box (i, j) is number
// (i - 1) ny + j.
struct Box2tGrid {
  double xmin = 0.0, ymin = 0.0, dx = 1.0, dy = 1.0;
  int32_t nx = 1, ny = 1;
  int64_t nb = 1;
};
Box2tGrid box2t_grid_(std::span<const double, 4> rectangle, int64_t node_count);

// Orients every triangle counter-clockwise in the plane of the first two
// coordinates (swaps its first two node numbers when clockwise).
void sortcounterclockwise_(int32_t ntri, std::span<int32_t> triangles, std::span<const double> x,
                           std::span<const double> y);
// The grid of the rectangle (nb) and the capacity K, the largest number of
// non-vertical triangles (|nz| >= 1e-11) whose projected box touches a box;
// box_counts gets the count of every box.
void evalbox2tmap_(int32_t ntri, int64_t& nb, std::span<const double> x, std::span<const double> y,
                   std::span<const int32_t> triangles, std::span<const double> nz,
                   std::span<const double, 4> rectangle, int32_t& capacity,
                   std::vector<int32_t>& box_counts);
// Fills the map as packed lists: the triangles of box b are
// map[start[b - 1]] .. map[start[b] - 1], in increasing triangle number
// (0-based triangle indices); box_counts is rebuilt. A count above the
// capacity stops the run ("Error: Box2tMap too small").
void getbox2tmap_(int32_t ntri, int64_t nb, std::span<const double> x, std::span<const double> y,
                  std::span<const int32_t> triangles, std::span<const double> nz,
                  std::span<const double, 4> rectangle, std::vector<int32_t>& map,
                  std::vector<int32_t>& box_counts, std::vector<int64_t>& start, int32_t capacity);
// Classifies npts points along the third axis: inside[i] = 1 when the nearest
// covering non-vertical triangle along the vertical line through the point is
// above it with its normal up, below it with its normal down, or through it.
// `context` is passed through. Points run in parallel; the flags do not
// depend on the thread count.
void inpolyedron_(int32_t context, int32_t ntri, int32_t npts, std::span<const double> x,
                  std::span<const double> y, std::span<const double> z,
                  std::span<int32_t> triangles, std::span<const double> nx,
                  std::span<const double> ny, std::span<const double> nz,
                  std::span<const double> xp, std::span<const double> yp,
                  std::span<const double> zp, std::span<int32_t> inside);
// The three runs with the vertical axis z, x and y in turn (coordinates,
// normals and points passed as (x, y, z), (z, y, x), (x, z, y)); flags[a]
// holds the result of run a + 1. Callers combine them by their own rule.
void inpolyedron_three_axes_(int32_t context, int32_t ntri, int32_t npts, std::span<const double> x,
                             std::span<const double> y, std::span<const double> z,
                             std::span<int32_t> triangles, std::span<const double> nx,
                             std::span<const double> ny, std::span<const double> nz,
                             std::span<const double> xp, std::span<const double> yp,
                             std::span<const double> zp,
                             std::array<std::vector<int32_t>, 3>& flags);

// ---- Part node count ------------------------------------------------------------------
// The number of model nodes of the part with internal index `part`.
void count_nodes_(int32_t part, int32_t& count);

// ---- Lattices in part geometries -------------------------------------------------------
// SPH domain record: six side flags (lower x, y, z, upper x, y, z; > 0
// clips) and six bounds (two corners), valid with exactly one SPH_DOMAIN.
struct SphDomain {
  int32_t count = 0;
  std::array<int32_t, 6> flags{};
  std::array<double, 6> bounds{-1e15, -1e15, -1e15, 1e15, 1e15, 1e15};
};
// Index ranges of the lattice cells of one geometry (1-based, inclusive;
// empty when last < first) and their count.
struct SphLatticeRange {
  int64_t first[3] = {1, 1, 1}, last[3] = {0, 0, 0};
  int64_t count = 0;
  bool one_layer = false;  // a single z layer: the model is 2-D
};
// Largest candidate count of one geometry (2^30 - 1).
inline constexpr int64_t kSphMaxCandidates = 1073741823;
// The cells of pitch h = min(d1, d3) in x and y and d3 in z of the lattice box
// `lattice` (x0, y0, z0, x1, y1, z1) that the geometry's bounding box `box`
// (same layout) covers, after the SPH domain clip and the fill-height cut at
// v. A count above kSphMaxCandidates stops the run before any point exists.
SphLatticeRange sph_lattice_range_(std::span<const double, 6> box, double d1, double v, double d3,
                                   std::span<const double, 6> lattice, const SphDomain& domain);

// Face marks: two words per model face, the first 1 for a face still to be
// taken (set to 2 when taken). face_1: six words per face; face_norm and
// node_coord three reals per face and node. Widens the lattice box
// (x0, y0, z0, x1, y1, z1) to the bounding box of the geometry's faces at
// list positions first..last (1-based) of geo_list.
void count_sph_in_get_min_(int32_t face_count, std::span<const int32_t> geo_list, int32_t first,
                           int32_t last, std::span<int32_t> marks, std::span<const int32_t> face_1,
                           std::span<const double> face_norm, std::span<const double> node_coord,
                           std::span<double, 6> lattice);
// Candidates of one part geometry at the cell centres x0 + (i - 1/2) h,
// y0 + (j - 1/2) h, z0 + (k - 1/2) d3 (z = 0 for one layer), i outermost:
// coordinates (three per candidate) and flags (1 when all three axis runs of
// the inside test find the candidate inside). The count is checked before
// the lists are sized. A single z layer sets dimension to 2.
void count_sph_in_(int32_t node_count, int32_t face_count, double d1, double v, double d3,
                   std::span<const int32_t> geo_list, int32_t first, int32_t last,
                   std::span<int32_t> marks, std::span<const int32_t> face_1,
                   std::span<const double> face_norm, std::span<const double> node_coord,
                   std::vector<double>& candidates, std::vector<int32_t>& flags, int64_t& count,
                   std::span<const double, 6> lattice, const SphDomain& domain, int32_t& dimension);

// ---- Geometry records and inside tests ----------------------------------------------------
// Type and record of a geometry; context 0 reports nothing and sets the ID to
// -1 when it names no geometry. Value 16 is the frame (coordinate-system
// position, -1 for axes in the record, 0 none) for every type; a box without
// its own axes gets value 7 = 1e-6 x the largest side of the model's node box
// when it is 0.
void get_sph_geo_data_(int32_t& geometry_id, int32_t& type, GeoRecord& record, int32_t context);
// Inside test of one particle position: type 0 accepts every point; a
// composite takes its members left to right; others the general test.
void geometry_inside_sph_(const float* point, const GeoRecord& record, int32_t type,
                          int32_t& inside, double tolerance);
// Flags (sets to 1) the particles of the part with the user ID.
void mark_sph_nodes_in_part_(int32_t part_id, std::span<const int32_t> sph_part,
                             std::span<int32_t> flags);
// Flags the particles inside the geometry (seed geometries flag nothing).
void mark_sph_nodes_in_geometry_(int32_t geometry_id, std::span<const float> coord,
                                 std::span<int32_t> flags, int32_t context);
// B = inverse of A (both column after column), det its determinant; a
// singular A gives B = 0 and det = 0.
void sph_inv_3x3_(const double* a, double* b, double& det);

// SPH variants of the inside tests (tolerance t widens every bound).
void geometry_inside_sph_2_(const double* point, const GeoRecord& record, int32_t type,
                            int32_t& inside, double tolerance);
void geometry_inside_1_sph_(const double* point, const GeoRecord& record, int32_t type,
                            int32_t& inside, double tolerance);
// Nearest-face decision over the faces candidates[first..last] (1-based) along
// ray axis 1, 2 or 3; sets inside to 1, never clears it.
void geo_point_inside_part_sph_(const double* point, std::span<const int32_t> candidates,
                                int32_t first, int32_t last, int32_t& inside, int32_t axis,
                                double tolerance);
// Earlier geometries 1..k-1 of the SPH command (geometry j's ID at position
// 2j + 3 of its integer data) that contain the point; 0 for k < 2 or E(k) != 0.
// F, E: fill-mode and overlap flags, one per geometry (F(j) at [j - 1]).
void inside_previous_geometry_sph_(std::span<const int32_t> geometry_list, const double* point,
                                   int32_t k, std::span<const int32_t> fill,
                                   std::span<const int32_t> overlap, int32_t& count,
                                   double tolerance);

// ---- Initial fields --------------------------------------------------------------------
// INITIAL_STRESS_FUNCTION on SPH particles (n = pres.size()).
void init_stress_sph_(std::span<const float> coord, std::span<float> pres, std::span<float> density,
                      std::span<float> stress, std::span<const int32_t> sph_part,
                      std::span<int32_t> flags, int32_t command_count);
// INITIAL_VELOCITY on SPH particles (n = velo.size() / 4).
void init_velocity_sph_(std::span<const float> coord, std::span<float> velo,
                        std::span<const int32_t> sph_part, std::span<int32_t> flags,
                        int32_t command_count);
// INITIAL_DAMAGE_RANDOM on SPH particles (n = density.size()); history
// variables 3 and 6.
void init_damage_sph_(std::span<const float> coord, std::span<const float> velo,
                      std::span<const float> density, std::span<float> history,
                      std::span<const int32_t> sph_part, std::span<int32_t> flags,
                      int32_t command_count);
// INITIAL_DAMAGE_RANDOM as a scatter of the yield value in block 9 of
// `values` (n = density.size()): marked particles still at sigma (real 3)
// take sigma max(1 - D, 0) for a >= 0, sigma (1 + (2u - 1)|a|) for a < 0 (u
// from the run's generator); with R (real 4) set, every particle within R
// takes the new value too. No stage calls it.
void init_yielduser_sph_(std::span<const float> coord, std::span<const float> velo,
                         std::span<const float> density, std::span<float> values,
                         std::span<const int32_t> sph_part, std::span<int32_t> flags,
                         int32_t command_count);
// Random initial yield stress (history variable 9) of the particles of
// material type 11: prop holds one column per material type entry.
void init_yielduser2_sph_(std::span<const float> coord, std::span<const float> velo,
                          std::span<const float> density, std::span<float> history,
                          std::span<const float> prop, std::span<const int32_t> material_types,
                          std::span<const int32_t> sph_part);

// ---- JWL / Chapman-Jouguet check ------------------------------------------------------------
// f(V) = P(V) - (V - 1) P'(V) of the JWL isentrope with constant C, and f'(V).
void jwl_funcd_(double a, double b, double r1, double r2, double c, double omega, double v,
                double& f, double& df);
// Newton root of funcd from V = 0.5 (ends when V is unchanged, |s| < 1e-9 or
// at n = 101); writes "Warning : Max Iteration" when n reaches 100.
void sph_cj_root_(const std::function<void(double, double&, double&)>& funcd, double& v, int32_t& n,
                  double& step);
// Checks the JWL constants of an SPH material column (entries 1, 11-17, 19)
// against its CJ state; writes the three warning lines when the pressure or
// the velocity at the tangency point differs by more than 2 % (data whose
// CJ volume is not positive or whose state is not finite count as
// inconsistent). Changes no data; the state found is returned.
struct CjState {
  double v_cj = 0.0, c = 0.0, v = 0.0, p = 0.0, d = 0.0, dp = 0.0, dd = 0.0;
  int32_t iterations = 0;
  bool warned = false;
};
CjState sph_cj_conditions_(std::span<const float> prop, int32_t geometry_id);

}  // namespace sph
