// Sweeps of the gas step over the grid: rows along x in a fixed number of
// chunks, each chunk in cell order on one thread. A fold keeps one partial
// per chunk and combines the partials in chunk order, so sums and maxima do
// not depend on the thread count. Nothing is allocated.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "cfd/cfd_grid.h"

namespace cfd::step {

// One row of cells along x: its indices j, k (1-based), the zero-based number
// of cell (1, j, k) and the offsets from a cell of the row to its y and z
// neighbours (0 where the neighbour is clamped to the cell itself).
struct Row {
  int64_t j = 0, k = 0, first = 0;
  int64_t ym = 0, yp = 0, zm = 0, zp = 0;
  bool y_low = false, y_high = false, z_low = false, z_high = false;  // on a domain face
};

// Word k (1-based) of a record passed as its first word.
// |u|^2 of a cell velocity (three of its four values).
inline float squared(const float* u) {
  return u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
}

inline int32_t word(const int32_t* record, int k) {
  return record[k - 1];
}
inline float word(const float* record, int k) {
  return record[k - 1];
}

// The grid of the stages' arguments (the lower corner is not needed).
inline Grid cells_of(int32_t nx, int32_t ny, int32_t nz, const float* cell_size) {
  Grid g;
  g.nx = nx, g.ny = ny, g.nz = nz;
  g.n = int64_t{nx} * ny * nz;
  for (int a = 0; a < 3; ++a) g.size[a] = cell_size[a];
  return g;
}

// Domain faces in the face order x-, x+, y-, y+, z-, z+ whose boundary code
// (idata 11..16: x-min, y-min, z-min, x-max, y-max, z-max) is `code`.
inline std::array<bool, 6> faces_with_code(const int32_t* idata, int32_t code) {
  std::array<bool, 6> f{};
  for (int d = 0; d < 3; ++d) {
    f[2 * d] = word(idata, 11 + d) == code;
    f[2 * d + 1] = word(idata, 14 + d) == code;
  }
  return f;
}

inline Row row_of(const Grid& g, int64_t r) {
  Row w;
  w.j = r % g.ny + 1;
  w.k = r / g.ny + 1;
  w.first = g.at(1, w.j, w.k);
  const int64_t sy = g.nx, sz = int64_t{g.nx} * g.ny;
  w.y_low = w.j == 1, w.y_high = w.j == g.ny, w.z_low = w.k == 1, w.z_high = w.k == g.nz;
  w.ym = w.y_low ? 0 : -sy, w.yp = w.y_high ? 0 : sy;
  w.zm = w.z_low ? 0 : -sz, w.zp = w.z_high ? 0 : sz;
  return w;
}

// Whether cell i of the row lies on each domain face (x-, x+, y-, y+, z-, z+).
inline std::array<bool, 6> on_faces(const Grid& g, const Row& w, int64_t i) {
  return {i == 1, i == g.nx, w.y_low, w.y_high, w.z_low, w.z_high};
}

// Offsets of cell i's six face neighbours (x-, x+, y-, y+, z-, z+).
inline std::array<int64_t, 6> offsets(const Grid& g, const Row& w, int64_t i) {
  return {i > 1 ? -1 : 0, i < g.nx ? 1 : 0, w.ym, w.yp, w.zm, w.zp};
}

inline constexpr int64_t kChunks = 256;
inline constexpr int64_t kParallelCells = 4096;

inline int64_t chunk_count(const Grid& g) {
  return std::min<int64_t>(kChunks, int64_t{g.ny} * g.nz);
}
inline int64_t chunk_begin(const Grid& g, int64_t chunk, int64_t chunks) {
  return int64_t{g.ny} * g.nz * chunk / chunks;
}

// Calls body(row) for every row of the grid.
template <class Body>
void sweep(const Grid& g, Body body) {
  const int64_t chunks = chunk_count(g);
#pragma omp parallel for schedule(static) if (g.n > kParallelCells)
  for (int64_t c = 0; c < chunks; ++c)
    for (int64_t r = chunk_begin(g, c, chunks), e = chunk_begin(g, c + 1, chunks); r < e; ++r)
      body(row_of(g, r));
}

// Calls body(row, partial) for every row; the partials of the chunks start
// as `zero` and are merged in chunk order (Acc::merge).
template <class Acc, class Body>
Acc fold(const Grid& g, const Acc& zero, Body body) {
  const int64_t chunks = chunk_count(g);
  std::array<Acc, kChunks> partial;
#pragma omp parallel for schedule(static) if (g.n > kParallelCells)
  for (int64_t c = 0; c < chunks; ++c) {
    Acc acc = zero;
    for (int64_t r = chunk_begin(g, c, chunks), e = chunk_begin(g, c + 1, chunks); r < e; ++r)
      body(row_of(g, r), acc);
    partial[c] = acc;
  }
  Acc all = zero;
  for (int64_t c = 0; c < chunks; ++c) all.merge(partial[c]);
  return all;
}

// The first faulty cell met (lowest number), with the values its report shows.
struct Fault {
  int64_t cell = -1;
  std::array<double, 8> values{};
  void note(int64_t c, const std::array<double, 8>& v) {
    if (cell < 0 || c < cell) cell = c, values = v;
  }
  void merge(const Fault& o) {
    if (o.cell >= 0) note(o.cell, o.values);
  }
};

}  // namespace cfd::step
