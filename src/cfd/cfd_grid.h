// The gas grid as the cell arrays hold it: counts, corners and cell sizes in
// single precision, the cell numbering and the clamped face neighbours.
#pragma once

#include <array>
#include <cstdint>

namespace cfd {

struct Grid {
  int32_t nx = 0, ny = 0, nz = 0;
  int64_t n = 0;
  std::array<float, 3> lower{}, upper{}, size{};
  double volume() const { return double(size[0]) * double(size[1]) * double(size[2]); }
  // Centre of cell (i, j, k) along axis a (1-based index).
  double centre(int a, int64_t index) const {
    return double(lower[a]) + (double(index) - 0.5) * double(size[a]);
  }
  // The same centre computed in single precision.
  float centre_single(int a, int64_t index) const {
    return lower[a] + (static_cast<float>(index) - 0.5f) * size[a];
  }
  int32_t count(int a) const { return a == 0 ? nx : a == 1 ? ny : nz; }
  // Zero-based number of cell (i, j, k), 1-based indices, i fastest.
  int64_t at(int64_t i, int64_t j, int64_t k) const {
    return (i - 1) + int64_t{nx} * ((j - 1) + int64_t{ny} * (k - 1));
  }
};

// The grid of given counts, corners and cell sizes (the arguments of the gas
// step's routines).
inline Grid grid_of(int32_t nx, int32_t ny, int32_t nz, const float* lower, const float* upper,
                    const float* size) {
  Grid g;
  g.nx = nx, g.ny = ny, g.nz = nz;
  g.n = int64_t{nx} * ny * nz;
  for (int a = 0; a < 3; ++a) g.lower[a] = lower[a], g.upper[a] = upper[a], g.size[a] = size[a];
  return g;
}

// The zero-based numbers of the six face neighbours of cell (i, j, k) in the
// order x-, x+, y-, y+, z-, z+, indices clamped to the grid: a cell on the
// border is its own neighbour across it.
inline std::array<int64_t, 6> face_neighbours(const Grid& g, int64_t i, int64_t j, int64_t k) {
  const int64_t im = i > 1 ? i - 1 : 1, ip = i < g.nx ? i + 1 : g.nx;
  const int64_t jm = j > 1 ? j - 1 : 1, jp = j < g.ny ? j + 1 : g.ny;
  const int64_t km = k > 1 ? k - 1 : 1, kp = k < g.nz ? k + 1 : g.nz;
  return {g.at(im, j, k), g.at(ip, j, k), g.at(i, jm, k),
          g.at(i, jp, k), g.at(i, j, km), g.at(i, j, kp)};
}

// Calls visit(i, j, k, c) for every cell, c its zero-based number; the rows
// along x in parallel on grids worth the threads.
template <class Visit>
void for_each_cell(const Grid& g, Visit visit) {
  const int64_t rows = int64_t{g.ny} * g.nz;
#pragma omp parallel for schedule(static) if (g.n > 4096)
  for (int64_t row = 0; row < rows; ++row) {
    const int64_t j = row % g.ny + 1, k = row / g.ny + 1;
    for (int64_t i = 1; i <= g.nx; ++i) visit(i, j, k, g.at(i, j, k));
  }
}

}  // namespace cfd
