// Set-up utilities of the SPH model that no stage of the build calls: the
// triangle check of face records, the volume enclosed by a closed shell of
// faces, the older candidate lattice inside a closed triangle surface and the
// removal of particles inside the structure with the compaction of the
// particle arrays. Face records are six words (nodes 1-4, the type code:
// odd a triangle, even a quadrilateral); node coordinates three reals per
// node; particle numbers 1-based.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sph {

// Stops the run ("Error: not a triangle") when any of the eleven records
// named from list position `start` (1-based) has a fourth node.
void face_data_(std::span<const int32_t> list, int32_t start, std::span<const int32_t> records);

// The volume closed by the faces at positions first..last of ip_geo_list from
// the face areas, normals and centres: a face whose counter (the second of
// its two words) is 1 counts and goes to 2, any other counter is raised by 1.
// Writes "Enclosed volume SPH geometry", the fill row and the volume.
double enclosed_shell_volume_(int32_t first, int32_t last, std::span<int32_t> counters);

// Lattice inside the closed surface of the faces at positions first..last of
// face_list: cell centres of nx x ny x nz cells (each count rounded down to
// even) over the faces' box (top height in place of its top unless it equals
// d) or, with an alignment box (x0, y0, z0, x1, y1, z1), of its cells that
// the faces' box covers. first and last come back as the first and last x
// index. Points i outermost, k innermost; flags 1 when all three axis runs of
// the inside test find the point inside.
void count_sph_in_old_(int32_t context, double d, double top, std::span<const int32_t> face_list,
                       int32_t& first, int32_t& last, std::span<const int32_t> records,
                       std::span<const double> face_reals, std::span<const double> node_coord,
                       std::vector<double>& points, std::vector<int32_t>& flags, int64_t& count,
                       const std::optional<std::array<double, 6>>& alignment = std::nullopt);

// The particle arrays a removal compacts: four values per particle in coord
// and velo, one in each further array.
struct SphCompactArrays {
  std::span<float> coord, velo;
  std::vector<std::span<float>> floats;
  std::vector<std::span<int32_t>> ints;
  std::span<int32_t> ghost;  // index of the mirrored particle, 0 for none
};
// Removes the flagged particles of the first n (remove[i - 1] != 0): a ghost
// whose particle goes goes with it; the kept move forward in order, their
// ghost references renumbered, their flags cleared. Returns the kept count.
int64_t sph_compact_particles_(int64_t n, std::span<int32_t> remove, SphCompactArrays& a);

// Removes the particles inside the closed structure of the faces of
// face_list (faces of shell parts and inactive faces left out,
// quadrilaterals as two triangles), the first `protected_count` kept.
// shell_face and active: one word per face. Returns the kept count.
int64_t init_sph_cleanup_2_old_(std::span<const int32_t> face_list, std::span<const int32_t> records,
                                std::span<const int32_t> shell_face,
                                std::span<const int32_t> active,
                                std::span<const double> face_reals,
                                std::span<const double> node_coord, int64_t n,
                                int64_t protected_count, SphCompactArrays& a);

// Bucket grid of the clean-up over box (x0, y0, z0, x1, y1, z1): edge
// (volume / target)^(1/3), max(1, floor(extent / edge)) cells per axis,
// the largest counts lowered by 1 while their product exceeds the target;
// size = extent / count. Returns the edge.
double init_sph_cleanup_bucket_size_(int64_t target, std::span<const double, 6> box,
                                     std::array<double, 3>& size, std::array<int32_t, 3>& counts);
// Per-cell face lists (cell (i, j, k) 0-based at i + nx (j + ny k)): each face
// in every cell its corner box overlaps; more than 40 entries per face ask
// for a retry with the target times factor = 40 faces / entries.
struct SphFaceBuckets {
  std::vector<int64_t> start;  // cell c: faces[start[c] .. start[c + 1])
  std::vector<int32_t> faces;
};
void init_sph_cleanup_bucket_sort_(std::span<const int32_t> face_list,
                                   std::span<const int32_t> records,
                                   std::span<const double> node_coord,
                                   const std::array<int32_t, 3>& counts,
                                   std::span<const double, 6> box,
                                   const std::array<double, 3>& size, SphFaceBuckets& buckets,
                                   int32_t& retry, double& factor);
// Distance d of p from the triangle (c1, c2, c3) and its signed distance s
// along the unit normal of (c2 - c1) x (c3 - c1); d is lowered by
// `reduction` when s < 0. When d is below `distance`, both are replaced and
// true is returned.
bool init_sph_cleanup_check_inside_(const double* c1, const double* c2, const double* c3,
                                    const double* p, double& signed_distance, double& distance,
                                    double reduction);
// Removes the particles behind the nearest face of the structure (faces of
// face_list whose shell_face word is 0, quadrilaterals as 1-2-3 and 1-3-4)
// found in the 3 x 3 x 3 cells around each particle (moved towards -x while
// none is found); a ghost is tested at its mirrored place (coordinates of the
// active symmetry planes negated). Particles outside the nodes' box (widened
// by 0.001 of its largest extent) stay. Returns the kept count.
int64_t init_sph_cleanup_1_(std::span<const int32_t> node_list, std::span<const int32_t> face_list,
                            std::span<const int32_t> records, std::span<const int32_t> shell_face,
                            std::span<const double> node_coord, int64_t n,
                            std::span<int32_t> remove, std::array<int32_t, 3> symmetry,
                            SphCompactArrays& a);

}  // namespace sph
