// A block of linear hexahedra on a gently distorted grid, shared by the
// element and surface benchmarks: node coordinates (x, y, z per node) and
// the eight corner node IDs of every element, cells in x-fastest order.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

struct DistortedBlock {
  std::vector<double> coord;
  std::vector<int32_t> node;
};

inline DistortedBlock distorted_block(const int (&cells)[3], double h = 0.01) {
  const int gx = cells[0] + 1, gy = cells[1] + 1, gz = cells[2] + 1;
  DistortedBlock b;
  for (int k = 0; k < gz; ++k)
    for (int j = 0; j < gy; ++j)
      for (int i = 0; i < gx; ++i) {
        b.coord.push_back(h * (i + 0.1 * std::sin(1.3 * j + 0.7 * k)));
        b.coord.push_back(h * (j + 0.1 * std::cos(0.9 * i + 1.1 * k)));
        b.coord.push_back(h * (k + 0.1 * std::sin(0.5 * i + 1.7 * j)));
      }
  const int corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                            {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  for (int k = 0; k < cells[2]; ++k)
    for (int j = 0; j < cells[1]; ++j)
      for (int i = 0; i < cells[0]; ++i)
        for (const auto& c : corner)
          b.node.push_back(1 + (i + c[0]) + gx * ((j + c[1]) + gy * (k + c[2])));
  return b;
}
