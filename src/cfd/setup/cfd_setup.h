// Internals of the gas domain set-up: the grid, the unit factors of the gas
// constants, the command readers and the stages of the filling pass.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cfd/cfd_grid.h"

namespace cfd {

// Result files the set-up opens (their streams in the ASCII file table).
inline constexpr int kUnitCfd = 159;
inline constexpr int kUnitCfdContact = 163;

// The model's factors of the gas constants (1 in SI).
double pressure_factor();
double density_factor();
double velocity_factor();
double cv_factor();

// Opens result file `slot` on `unit` afresh with its unit-system line; a
// file that cannot be opened stops the run naming it.
void open_result_file(int unit, int slot);

// The grid of the domain record (after the filling pass wrote it).
Grid domain_grid();

// ---- Commands --------------------------------------------------------------------
// Integer j, real j and the text [first, first + n) of command c of keyword kw.
int32_t command_int(int32_t kw, int32_t c, int32_t j);
double command_dbl(int32_t kw, int32_t c, int32_t j);
std::string command_chars(int32_t kw, int32_t c, int32_t first, int32_t n);
// The 160-character title of command c ("-no title-" when blank, trimmed).
std::string command_title(int32_t kw, int32_t c);
// Line of card `card` within command c (a title line counts).
int32_t card_line(int32_t kw, int32_t c, int32_t card);
// The keyword id that messages about command c name (CFD_GAS and CFD_HE
// apart).
int32_t message_context(int32_t kw, int32_t c);
// Stops the run: the message in the context of command c, card and field.
[[noreturn]] void stop_at(int32_t kw, int32_t c, int32_t card, int32_t field, int32_t message);
[[noreturn]] void stop_at_value(int32_t kw, int32_t c, int32_t card, int32_t field, int32_t message,
                                int32_t value);

// ---- Filling pass stages -----------------------------------------------------------
// Gas and explosive sub-domains in ascending command ID, their echo and the
// undetonated energy; returns the several-explosives switch.
bool fill_subdomains(const Grid& grid);
// The gas maps of the binary include files, in file order.
void place_gas_maps(const Grid& grid);

// Sampling count per axis of an explosive sub-domain: cells of size h cut by
// a geometry whose bounding box has the volume `box_volume`.
int32_t sampling_count(double h, double box_volume);

// The explosive table: density, A, B, R1, R2, omega, e0, D in SI (single-
// precision values held in double). Row 1 ("USER") holds zeros.
inline constexpr int kExplosiveRows = 17;
struct ExplosiveRow {
  const char* name;
  std::array<double, 8> values;
};
const ExplosiveRow* explosive_row(int row);
// Row of a name (its first ten characters, trimmed); 0 when none.
int explosive_row_of(const std::string& name);

// Blocking and lighting stages of the filling pass, in their order: the cells
// blocked by the structure; the lighting times of the detonation points, of
// the air beside the charge and of the cells lit before the start; the
// emptying of blocked cells; the explosive no point reaches (1e20).
void init_cfd_blocked_cells_(const Grid& grid);
void init_cfd_detonation_points_(const Grid& grid, bool several_explosives);
void init_cfd_empty_blocked_cells_(const Grid& grid);
void mark_unreached_explosive(const Grid& grid);

}  // namespace cfd
