// The particle domain against the structure at start-up: the contact-face
// bucket grid of the particle contacts and the removal of the particles that
// start inside a solid element of the structure.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace pdomain {

// Uniform grid of n[0] x n[1] x n[2] cells from the corner lo, cell sizes h
// (0 on an axis without extent: one cell); hi the upper corner of the box.
struct FaceGrid {
  std::array<int32_t, 3> n{1, 1, 1};
  std::array<double, 3> lo{}, hi{}, h{};
  int64_t cells() const { return int64_t{n[0]} * n[1] * n[2]; }
  int64_t cell(int32_t ix, int32_t iy, int32_t iz) const {
    return ix + int64_t{n[0]} * (iy - 1) + int64_t{n[0]} * n[1] * (iz - 1);
  }
};

// Whether a point at the element coordinates xi (as parloc_ gives them for
// the solid class cls) lies inside the element: tetrahedra all four volume
// coordinates in 0..1, hexahedra max |xi| <= 1.001, prisms the three area
// coordinates > 0 and |zeta| <= 1.
bool inside_solid_element(const double* xi, int32_t cls);

// Bins the faces with boxes face_boxes[6 i .. 6 i + 5] (i = 0..nf-1) into
// the cells their boxes overlap: facebuk six per face (the cell range, or
// 1, 1, 1, 0, 0, 0 off the grid), ptr_fbuk cells + 1 entries and fbuk the
// face numbers i + first per cell, in decreasing face number. Returns true
// (and ratio = 40 nf / T) when the T entries would exceed 40 nf; then fbuk
// is not written.
bool init_particle_domain_bucket_sort_faces_(std::span<const double> face_boxes, int32_t nf,
                                             const FaceGrid& grid, int32_t first,
                                             std::span<int32_t> ptr_fbuk, std::span<int32_t> fbuk,
                                             std::span<int32_t> facebuk, float& ratio);

// The grid over the structure box `box` (already widened and clipped) for nf
// faces: the target count starts at max(1, nf) and shrinks by the overflow
// ratio until the faces fit. Returns the grid and the final target count.
FaceGrid contact_face_grid(std::span<const double, 6> box, std::span<const double> face_boxes,
                           int32_t nf, std::span<int32_t> ptr_fbuk, std::span<int32_t> fbuk,
                           std::span<int32_t> facebuk, int32_t& target);

}  // namespace pdomain
