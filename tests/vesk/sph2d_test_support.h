// Helpers of the 2-D module tests: the grid the 2-D solver builds over a
// plane cloud (one z layer).
#pragma once

#include <algorithm>
#include <vector>

#include "vesk.h"

namespace vesk_test {

// The box of the points widened by 1.5 cells in x and y and half a cell in
// z, with cells of at least `cell`.
inline SPH2DParams plane_grid(const std::vector<float4>& positions, float cell) {
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  for (const float4& q : positions) {
    lo[0] = std::min(lo[0], q.x);
    lo[1] = std::min(lo[1], q.y);
    hi[0] = std::max(hi[0], q.x);
    hi[1] = std::max(hi[1], q.y);
  }
  SPH2DParams p{};
  p.grid_origin_x = lo[0] - 1.5f * cell;
  p.grid_origin_y = lo[1] - 1.5f * cell;
  p.grid_origin_z = -0.5f * cell;
  p.grid_cells_x = uint32_t((hi[0] - lo[0] + 3 * cell) / cell);
  p.grid_cells_y = uint32_t((hi[1] - lo[1] + 3 * cell) / cell);
  p.grid_cells_z = 1;
  p.cell_size_x = (hi[0] - lo[0] + 3 * cell) / float(p.grid_cells_x);
  p.cell_size_y = (hi[1] - lo[1] + 3 * cell) / float(p.grid_cells_y);
  p.cell_size_z = cell;
  return p;
}

}  // namespace vesk_test
