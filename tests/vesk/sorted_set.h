// A particle set sorted into the cells of a neighbour grid on the host: the
// sorted arrays, the unsorted index of every sorted place and the cell
// bounds (kEmptyCell for an empty cell), as the grid rebuild leaves them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "vesk.h"
#include "vesk_test_support.h"

namespace vesk_test {

template <class Real>
struct SortedSet {
  SPHParamsBlock<Real> params{};
  std::vector<Vec4<Real>> x, v;  // sorted
  std::vector<Real> rho, c;      // sorted
  std::vector<uint32_t> status;  // sorted
  std::vector<uint32_t> index;   // unsorted index of each sorted place
  std::vector<uint32_t> start, end;
  uint32_t n() const { return static_cast<uint32_t>(x.size()); }
  // The sorted place of unsorted particle k.
  uint32_t place(uint32_t k) const {
    return static_cast<uint32_t>(std::find(index.begin(), index.end(), k) - index.begin());
  }
};

// Sorts particles (unsorted order) by the key of their cell.
template <class Real>
SortedSet<Real> sort_into_cells(const SPHParamsBlock<Real>& p, const std::vector<Vec4<Real>>& x,
                                const std::vector<Vec4<Real>>& v, const std::vector<Real>& rho,
                                const std::vector<Real>& c, const std::vector<uint32_t>& status) {
  const uint32_t n = static_cast<uint32_t>(x.size());
  const uint32_t cells = p.cell_count_x * p.cell_count_y * p.cell_count_z;
  std::vector<uint32_t> key(n);
  const auto axis = [](Real at, Real origin, Real size, uint32_t count) {
    const auto k = static_cast<int64_t>(std::floor((at - origin) / size));
    return static_cast<uint32_t>(std::clamp<int64_t>(k, 0, int64_t{count} - 1));
  };
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t cx = axis(x[i].x, p.grid_origin_x, p.cell_size_x, p.cell_count_x);
    const uint32_t cy = axis(x[i].y, p.grid_origin_y, p.cell_size_y, p.cell_count_y);
    const uint32_t cz = axis(x[i].z, p.grid_origin_z, p.cell_size_z, p.cell_count_z);
    key[i] = (cz * p.cell_count_y + cy) * p.cell_count_x + cx;
  }
  SortedSet<Real> s;
  s.params = p;
  s.index.resize(n);
  std::iota(s.index.begin(), s.index.end(), 0u);
  std::stable_sort(s.index.begin(), s.index.end(),
                   [&](uint32_t a, uint32_t b) { return key[a] < key[b]; });
  s.start.assign(cells, 0xFFFFFFFFu);
  s.end.assign(cells, 0u);
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t j = s.index[k];
    s.x.push_back(x[j]);
    s.v.push_back(v[j]);
    s.rho.push_back(rho[j]);
    s.c.push_back(c[j]);
    s.status.push_back(status[j]);
    if (s.start[key[j]] == 0xFFFFFFFFu) s.start[key[j]] = k;
    s.end[key[j]] = k + 1;
  }
  return s;
}

}  // namespace vesk_test
