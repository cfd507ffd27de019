// Face bucket grid: a uniform grid of rectangular buckets over a box, with
// the faces (or nodes) near each bucket listed per bucket, for the neighbour
// searches of the tied meshes, the rebar contact, the particle domain and the
// SPH-to-structure contact. The routines hold no state: every result goes to
// arrays the caller owns.
//
// Arrays are passed as spans over the model's 1-based arrays (entry j at
// [j - 1]): face records six per face, coordinates and velocities three per
// node. Boxes are (xmin, ymin, zmin, xmax, ymax, zmax). Bucket (ix, iy, iz),
// each 1-based, has the number ix + (iy - 1) nx + (iz - 1) nx ny; the entries
// of bucket b are B(P(b)) .. B(P(b + 1) - 1).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

// Bucket counts per axis and bucket size for a box and a target of n buckets
// (at most n buckets, at least one): the cube edge h = (V / n)^(1/3), counts
// trunc(L / h) per axis (at least 1), and while their product exceeds n every
// largest count drops by one. An axis with no positive extent gets one bucket
// of size 0 (see bucket_axis_index_), and h comes from the other axes. Returns
// h, 0 when no axis has a positive extent.
double bucket_size_(int32_t n, std::span<const double, 6> box, std::span<double, 3> size,
                    std::span<int32_t, 3> counts);

// Counts per axis after "while their product is over the limit (or at it,
// when at_limit), lower every largest count by one", never below one.
void cap_bucket_counts_(int64_t (&counts)[3], double limit, bool at_limit);

// Bucket index along one axis, not limited to the grid: trunc((value -
// origin) / size) + 1; 1 on an axis of size 0 (one bucket spanning the box).
// Far values are held at +-2^30, and a value that is not a number gives 0.
inline int32_t bucket_axis_index_(double value, double origin, double size) {
  if (!(size > 0.0)) return 1;
  const double t = (value - origin) / size;
  if (std::isnan(t)) return 0;
  constexpr double kFar = 1073741824.0;  // 2^30
  return static_cast<int32_t>(std::clamp(t, -kFar, kFar)) + 1;
}

// Box of nodes[0 .. count - 1]: every listed node when exterior[0] is -10,
// otherwise the nodes whose exterior flag is 1 and free flag 0. An empty
// selection leaves min = 1e20 and max = -1e20.
void contact_bucket_boundary_(std::span<const double> coordinates, std::span<const int32_t> nodes,
                              std::span<const int32_t> exterior,
                              std::span<const int32_t> free_flags, int32_t count,
                              std::span<double, 6> box);

// Sorts faces[0 .. n - 1] (entries k .. k + n - 1 of the caller's list) into
// the buckets that their boxes overlap: each box holds the face's nodes now
// and after moving for the look-ahead time tau, enlarged by 0.2 of its
// largest extent. Faces whose participation flag is 0 take no part and keep
// their range records. pointers holds n + 1 entries, entries 40 n, ranges six
// per listed face (the bucket range ixlo, iylo, izlo, ixhi, iyhi, izhi).
// Within a bucket the entries (k + i - 1 for list entry i) are in descending
// list order. When the pairs would exceed 40 n, retry = 1 and factor =
// 0.99 x 40 n / pairs, and the caller sorts again into fewer buckets.
void bucket_sort_faces_(std::span<const int32_t> face_1, std::span<const int32_t> face_4,
                        std::span<const int32_t> face_5, std::span<const int32_t> participation,
                        std::span<const double> coordinates, std::span<const double> velocities,
                        std::span<const int32_t> faces, int32_t n, std::span<int32_t> pointers,
                        std::span<int32_t> entries, std::span<int32_t> ranges,
                        std::span<const int32_t, 3> counts, std::span<const double, 3> box_min,
                        std::span<const double, 3> size, int32_t k, double tau, int32_t& retry,
                        double& factor);

// The rebar contact's grid of all faces: the box of the exterior, non-free
// nodes of node_list (number_of_nodes entries) enlarged by 0.001 of its
// largest extent, about one bucket per face, the faces of face_list swept over
// ten current time steps, retried with fewer buckets until the pairs fit, and
// per bucket the speed bound 1.5 x the largest node speed of its faces into
// word 1 of vmax (two words per bucket).
void contact_sort_master_faces_(
    std::span<const double> coordinates, std::span<const double> velocities,
    std::span<const int32_t> face_1, std::span<const int32_t> face_4,
    std::span<const int32_t> face_5, std::span<const int32_t> face_ext,
    std::span<const int32_t> node_ext, std::span<const int32_t> node_free,
    std::span<const double> node_vabs, std::span<const int32_t> node_list,
    std::span<const int32_t> face_list, std::span<int32_t> ranges, std::span<int32_t> entries,
    std::span<int32_t> pointers, int32_t number_of_faces, int32_t number_of_nodes,
    std::span<double> vmax, std::span<int32_t, 3> counts, std::span<double, 3> size,
    std::span<double, 3> box_min);

// Sorts nodes[0 .. n - 1] into a grid over the box of their coordinates
// (enlarged by 0.001 of its largest extent per side, clipped to outer_box)
// with fewer than m = min(requested, 2 n) buckets, one bucket at least.
// pointers holds max(1, m) + 1 entries, entries n; each entry is a node
// number, within a bucket in descending list order.
void bucket_sort_nodes_(std::span<const double> coordinates, std::span<const int32_t> nodes,
                        int32_t n, int32_t requested, std::span<const double, 6> outer_box,
                        std::span<int32_t> pointers, std::span<int32_t> entries,
                        std::span<int32_t, 3> counts, std::span<double, 3> box_min,
                        std::span<double, 3> size);

// Reverses the orientation of a face of type 1-6 in place: nodes holds its
// 16 node numbers in face order. Edge nodes stay on their edges, in order
// along the reversed edge; other type codes leave the array unchanged.
void flip_face_(std::span<int32_t, 16> nodes, int32_t type);
