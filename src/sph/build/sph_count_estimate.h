// The particle-count estimate of the SPH set-up. Fill rows as in the SPH
// command's data: row k (from 0) has its part ID at integer 2k + 4, its
// geometry ID at 2k + 5 and its six reals at 6k + 5 .. 6k + 10 (1-based
// words, [i - 1] of the spans); part ID -14378 ends the list.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace sph {

struct SphEstimate {
  int32_t bound = 0;  // B: cells of the smallest spacing over the part geometries
  double spacing = 1e15;
  // Bounding box of the part geometries' faces (x_min, y_min, z_min, x_max,
  // y_max, z_max); untouched without part geometries.
  std::array<double, 6> box{1e15, 1e15, 1e15, -1e15, -1e15, -1e15};
};
// Counts the fill rows into iglobal_(180) (iglobal_(181) = 0) and bounds the
// cells; rows of the included parts are passed over. report: a spacing <= 0
// is reported (message 54) as an input error. B only sizes work: the fills
// take their lengths from their own exact counts.
SphEstimate init_num_sph_max_coarse_(std::span<const int32_t> ints, std::span<const double> reals,
                                     std::span<const int32_t> included, bool report = true);
// Widens the box by the triangles (first three nodes) of the faces at
// positions first..last of geo_list whose mask word is 1 (set to 2: a face
// listed twice is taken once); a box value that is not a number takes the
// triangle's.
void count_sph_in_get_min_coarse_(int32_t face_count, std::span<const int32_t> geo_list,
                                  int32_t first, int32_t last, std::span<int32_t> mask,
                                  std::span<const int32_t> face_1,
                                  std::span<const double> node_coord, std::span<double, 6> box);
// Cells per axis ceil(extent / spacing) (1 when the extent is 2^31 spacings
// or more) and their product; a product outside 32 bits gives 2^31 - 1.
int32_t sph_estimate_bound_(std::span<const double, 6> box, double spacing);
// Lattice points a part geometry can receive at the spacing: cells of its
// face box.
int64_t count_num_sph_max_(int32_t node_count, int32_t face_count, double spacing,
                           std::span<const int32_t> geo_list, int32_t first, int32_t last,
                           std::span<int32_t> mask, std::span<const int32_t> face_1,
                           std::span<const double> node_coord);
// The largest count_num_sph_max_ over the part-geometry rows.
int64_t init_num_sph_max_(std::span<const int32_t> ints, std::span<const double> reals);

}  // namespace sph
