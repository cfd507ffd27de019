// The 2-D SPH model build (x-y plane): the generators of its fill rows, the
// passes over the rows of *SPH, the set-up driver of the 2-D model and the
// creation of the 2-D solver.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "model_sets.h"

namespace sph {

// Values per fill row of the 2-D property record.
inline constexpr int32_t kSph2dPropPerRow = 52;

// Where a 2-D generator puts its particles: it counts them always and, when
// the arrays are bound (pass 2), writes them. A ghost directly follows the
// particle it mirrors across y = 0.
struct Sph2dSink {
  int64_t count = 0;  // particles so far, ghosts included
  float hmax = 0.0f;  // largest smoothing length so far
  bool write = false;
  std::span<float> coord, velo, density, pres;
  std::span<int32_t> ghost, part, geo;
  // Values of the row being filled.
  int32_t row = 0, part_index = 0;
  float rho0 = 0.0f;
  // Symmetry-plane switches of x, y and z.
  std::array<int32_t, 3> symmetry{};
  // Adds one particle; mirrors > 0 makes it the ghost of that particle.
  void add(double x, double y, double z, float h, float mass, int64_t mirrors);
};

// What a generator reports of its row.
struct Sph2dRowFill {
  int64_t created = 0;        // particles of the row, ghosts included
  float h = 0.0f;             // smoothing length of the row
  bool spacing_too_large = false;  // disc narrower than two spacings
};

// Box (shape values 1, 2 = x1, y1, 4, 5 = x2, y2): cell-centred lattice,
// ghosts after each particle within 4h of y = 0 when the y-plane switch is set.
Sph2dRowFill sph_2d_box_(const GeoRecord& shape, double dx, double dy, Sph2dSink& sink);
// Disc or ring (1, 2 = centre, 4 = outer, 5 = inner radius) on cell centres.
Sph2dRowFill sph_2d_disc_(const GeoRecord& shape, double dx, double dy, Sph2dSink& sink);
// Cross-section of a pipe one particle layer long (1-3, 4-6 = end points,
// 7, 8 = outer and inner radius at the first, 9, 10 at the second end).
Sph2dRowFill sph_2d_pipe_(const GeoRecord& shape, double dx, double dy, Sph2dSink& sink);

// One pass (1 counts, 2 writes the arrays) over the fill rows of *SPH.
struct Sph2dPass {
  float hmax = 0.0f;
  int32_t dimension = 2;
  int32_t formulation = 24;
};
Sph2dPass init_sph_2d_1_(int32_t pass);

// Set-up of a 2-D model: the two passes and the arrays, initial velocity and
// damage, the contact, the solver geometry and the 2-D solver.
void process_input_data_sph_2d_(int32_t work_size);
// Creates the 2-D solver from the model arrays (restart 1: from a dump).
void sph_2d_create_solver_(int32_t restart);

// Shared with the 3-D build: the number of fill rows of *SPH and the cells
// of edge e in [lo, hi] (max(1, floor((hi - lo) / e + 0.5)) when rounded).
int32_t sph_fill_row_count_();
// The SPH arrays for n particles of `rows` fill rows, and the scratch array
// grown to 3n words.
void sph_create_arrays_(int64_t n, int32_t rows, int32_t work_size, int32_t values_per_row,
                        int64_t history_length);
int32_t sph_cells_along_(double lo, double hi, double e, bool rounded);

}  // namespace sph

// 2-D initial fields of the "INITIAL_VELOCITY" and "INITIAL_DAMAGE_RANDOM"
// commands on the particles of parts and part sets; marks holds at least N
// entries.
void init_velocity_sph_2d_(std::span<const float> coord, std::span<float> velo,
                           std::span<const int32_t> sph_part, std::span<int32_t> marks,
                           int32_t command_count);
void init_damage_sph_2d_(std::span<const float> velo, std::span<const float> density,
                         std::span<float> history, std::span<const int32_t> sph_part,
                         std::span<int32_t> marks, int32_t command_count);
