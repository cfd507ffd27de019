// The host side of the fragment table: the inverse of a fragment's inertia
// tensor, and the text of the table file "fragment_lengths.out".
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace sph_fragments {

// A symmetric tensor as (xx, yy, zz, xy, yz, zx).
using Sym3 = std::array<double, 6>;

// The inverse of an inertia tensor. Inverted by cofactors when
// |det| > 1e-12 (tr / 3)^3; otherwise the pseudo-inverse over the principal
// axes whose moment exceeds 1e-12 of the largest (a collinear fragment then
// spins only about the axes normal to its line; a point has none).
Sym3 inertia_inverse(const Sym3& inertia);

// The eigenvalues (ascending) and unit eigenvectors (columns) of a
// symmetric tensor by cyclic Jacobi rotations.
void symmetric_eigen(const Sym3& a, std::array<double, 3>& values,
                     std::array<std::array<double, 3>, 3>& vectors);

// One row of the table.
struct Row {
  int32_t part = 0;
  int32_t id = 0;
  double mass = 0;
  double cog[3] = {0, 0, 0};
  double velocity[3] = {0, 0, 0};
  double spin[3] = {0, 0, 0};
  double extent[3] = {0, 0, 0};  // X, Y, Z
  double length = 0;             // Lc
};

// The nineteen header lines, and one row line (each with its newline).
const std::string& table_header();
std::string table_row(const Row& row);

}  // namespace sph_fragments
