// Damage maps ("INITIAL_DAMAGE_MAP", "OUTPUT_DAMAGE_MAP"): the workers and
// helpers behind the entries of materials_entry.h and the model build.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The frame of a command's box: origin and unit axes (rows), the global
// system unless the command names a coordinate system.
struct DamageMapFrame {
  std::array<double, 3> origin{};
  std::array<std::array<double, 3>, 3> axes{{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}};
  // Local coordinates ((x - o).e1, (x - o).e2, (x - o).e3) of a point.
  std::array<double, 3> local(const double* x) const;
};

// Applies command c (1-based) once: its activation time becomes 1e20, the
// map values act on the selected elements and the impulse on their nodes.
// build_flag 1 during the model build (no device copies).
void runtime_damage_map_1_(int32_t c, int32_t build_flag);
// Adds the impulse (components along the frame's axes) to the velocities of
// the marked nodes (entry n for internal node n), with the weights
// max(0, 1 - d/R) around the box centre, R half the shortest box side, so
// that the momentum added is the impulse. Nothing without a positive radius
// or weight.
void damage_map_impulse_(const DamageMapFrame& frame, const std::array<double, 3>& lower,
                         const std::array<double, 3>& upper, const std::array<double, 3>& impulse,
                         const std::vector<char>& marked);

// Cell index (1..n, 0 below, n + 1 above) of coordinate x along an axis of
// n cells from lower to upper: the integer part of (x - lower) n / (upper -
// lower), plus 1.
int32_t damage_map_cell_index_(double x, double lower, double upper, int32_t n);
// The cell values of part `part` (internal index) on the grid: per cell the
// largest damage of the point nearest to the cell centre over the intact
// elements of the part that hold the centre; -1 where none does. x runs
// fastest, then y, then z.
std::vector<double> damage_map_values_(int32_t part, const std::array<int32_t, 3>& n,
                                       const std::array<double, 3>& lower,
                                       const std::array<double, 3>& upper);
// The text of a damage map file: comment header with the corners, "*MAP",
// the quoted title (when not blank), ID and cell counts, the values eight per
// line and "*END".
std::string damage_map_text_(int32_t id, std::string_view title, const std::array<int32_t, 3>& n,
                             const std::array<double, 3>& lower, const std::array<double, 3>& upper,
                             const std::vector<double>& values);
// Writes the file "damage_map<ID>.k" of command c in the working folder.
void output_damage_map_1_(int32_t c);
