// Cells blocked by the structure: the sampling of the coupled elements at
// lattices of parametric points and the post-passes of the three
// thick-structure modes, shared by the domain set-up and the geometry update
// of the gas step.
#pragma once

#include <cstdint>
#include <span>

#include "cfd/cfd_grid.h"

namespace cfd {

// Thick-structure modes (ip_cfd_idata word 25).
inline constexpr int32_t kThin = 0, kThick = 1, kMixed = 2;

// Cell codes.
inline constexpr int32_t kCodeReleased = -1, kCodeOpen = 0, kCodePartly = 1, kCodeBlocked = 2;

// Where set-up and the geometry update of the gas step differ in sampling.
struct SampleRules {
  bool shells = false;            // shells take part (set-up)
  bool skip_removed = false;      // failed elements and those outside the box are skipped (run)
  bool single_precision = false;  // sample counts from single-precision lengths (run)
};
inline constexpr SampleRules kSetupSampling{true, false, false};
inline constexpr SampleRules kRunSampling{false, true, true};

// The mode a stored thick-structure value stands for (below 1: thin).
inline int32_t structure_mode(int32_t stored) {
  return stored < 1 ? kThin : stored;
}

// Marks in `codes` (cleared by the caller) the cells that the sample points of
// the coupled elements (`solid`: pairs element, class) fall in: 2 - mode in
// modes thin and thick, the octant bit of the point in mixed mode. Returns the
// number of sample points taken.
int64_t mark_structure_cells(const Grid& g, int32_t mode, std::span<const int32_t> solid,
                             const double* face_center, int32_t* codes, const SampleRules& rules);

// Mixed mode: a cell with at least five of its eight octant bits is blocked,
// any other open.
void octants_to_codes(const Grid& g, int32_t* codes);
// Every open cell with a blocked face neighbour becomes partly blocked.
void wall_layer(const Grid& g, int32_t* codes);
// Every partly blocked cell whose six face neighbours are all not open becomes
// blocked.
void close_enclosed_cells(const Grid& g, int32_t* codes);
// The post-pass of the geometry update by mode: thin the wall layer, thick
// the enclosed cells, mixed the octant vote and then the wall layer.
void structure_post_pass(const Grid& g, int32_t mode, int32_t* codes);

// The geometry update of the gas step: every cell code rebuilt from the current
// shape of the coupled solid elements. Density, explosive fraction, energy,
// gamma - 1, the buffers and the clocks are passed but not used.
void cfd_geometry_update_(const int32_t* idata, const float* rdata, const int32_t* solid,
                          float* densg, float* eta, float* enrg, int32_t* block, float* ohm,
                          float* dbuf, float* ebuf, int32_t* clock, const double* face_center,
                          int32_t nx, int32_t ny, int32_t nz, const float* domain_min,
                          const float* domain_max, const float* cell_size);

}  // namespace cfd
