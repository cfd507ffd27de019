/*
 * Replaces the value at each point by the largest or smallest value found among the points around
 * it, within the radius of the point's own element and, on request, within its group. Elements are
 * first collected with their points in flat arrays, then build sorts the points into a uniform
 * grid, and extremes searches that grid. The points of an element are filed under the cell of its
 * centre, so spread_, the widest offset of a point from its centre along an axis, tells the search
 * how far they may stick out of the cell. An element added after build is not found as a neighbour
 * until build runs again.
 */
#include "point_neighbourhood.h"

#include <algorithm>
#include <cmath>

void PointNeighbourhood::add_element(const std::array<double, 3>& centre, int32_t group,
                                     double radius, const double* positions, const double* values,
                                     int32_t points) {
  // positions holds three values per point and values one; both are copied, so the caller's arrays
  // are not needed afterwards.
  centres_.insert(centres_.end(), centre.begin(), centre.end());
  groups_.push_back(group);
  radii_.push_back(radius);
  positions_.insert(positions_.end(), positions, positions + 3LL * points);
  values_.insert(values_.end(), values, values + points);
  point_groups_.insert(point_groups_.end(), static_cast<size_t>(points), group);
  // Running offsets: from a leading 0, elements of 8, 8 and 4 points give 0, 8, 16, 20. The
  // leading entry must exist before the first call, as back() is read here.
  element_first_.push_back(element_first_.back() + points);
  for (int32_t p = 0; p < points; ++p)
    for (int i = 0; i < 3; ++i)
      spread_ = std::max(spread_, std::abs(positions[3 * p + i] - centre[static_cast<size_t>(i)]));
}

std::array<int32_t, 3> PointNeighbourhood::cell_of(const double* x) const {
  std::array<int32_t, 3> c{};
  for (size_t i = 0; i < 3; ++i) {
    // The grid spans the element centres, so a point may lie outside it and is then given the
    // nearest edge cell. Clamping before the cast keeps far coordinates within the integer range.
    const double t = std::floor((x[i] - origin_[i]) / cell_[i]);
    c[i] = static_cast<int32_t>(std::clamp(t, 0.0, static_cast<double>(cells_[i] - 1)));
  }
  return c;
}

void PointNeighbourhood::build(double radius) {
  const int32_t n = elements();
  if (n == 0) return;
  std::array<double, 3> lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
  for (int32_t k = 0; k < n; ++k)
    for (size_t i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], centres_[3 * static_cast<size_t>(k) + i]);
      hi[i] = std::max(hi[i], centres_[3 * static_cast<size_t>(k) + i]);
    }
  double largest = 0.0;
  for (size_t i = 0; i < 3; ++i) largest = std::max(largest, hi[i] - lo[i]);
  // A single centre or a flat box keeps a finite, non-zero cell.
  const double margin = largest > 0.0 ? 0.001 * largest : std::max(radius, 1.0);
  double volume = 1.0;
  for (size_t i = 0; i < 3; ++i) {
    lo[i] -= margin, hi[i] += margin;
    volume *= hi[i] - lo[i];
  }
  // Aims at about one element per cell, but with c no smaller than the radius.
  const double c = std::max(radius, std::cbrt(volume / n));
  for (size_t i = 0; i < 3; ++i) {
    const double edge = hi[i] - lo[i];
    // Rounding up shrinks the cells to fit the edge: an edge of 10 with c = 3 gives 4 cells of
    // 2.5. An axis with several cells keeps them at least c / 2 wide.
    cells_[i] = static_cast<int32_t>(std::min(edge / c, 1e6)) + 1;
    cell_[i] = edge / cells_[i];
    origin_[i] = lo[i];
  }
  const int64_t total = int64_t{cells_[0]} * cells_[1] * cells_[2];
  cell_start_.assign(static_cast<size_t>(total) + 1, 0);
  std::vector<int64_t> element_cell(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    const auto c3 = cell_of(&centres_[3 * static_cast<size_t>(k)]);
    const int64_t id = c3[0] + int64_t{cells_[0]} * (c3[1] + int64_t{cells_[1]} * c3[2]);
    element_cell[static_cast<size_t>(k)] = id;
    // Counts go one slot late so that the running sum turns them into starts: 3, 0 and 2 points
    // give 0, 3, 3, 5, and the last cell has an end too.
    cell_start_[static_cast<size_t>(id) + 1] += element_first_[k + 1] - element_first_[k];
  }
  for (size_t j = 1; j < cell_start_.size(); ++j) cell_start_[j] += cell_start_[j - 1];
  const size_t points = static_cast<size_t>(element_first_.back());
  sorted_positions_.assign(3 * points, 0.0);
  sorted_values_.assign(points, 0.0);
  sorted_groups_.assign(points, 0);
  // The next free slot of each cell advances in this copy, because extremes still needs the starts
  // in cell_start_.
  std::vector<int64_t> fill(cell_start_.begin(), cell_start_.end() - 1);
  for (int32_t k = 0; k < n; ++k)
    for (int64_t p = element_first_[k]; p < element_first_[k + 1]; ++p) {
      const size_t to = static_cast<size_t>(fill[static_cast<size_t>(element_cell[k])]++);
      const size_t from = static_cast<size_t>(p);
      for (size_t i = 0; i < 3; ++i) sorted_positions_[3 * to + i] = positions_[3 * from + i];
      sorted_values_[to] = values_[from];
      sorted_groups_[to] = point_groups_[from];
    }
}

void PointNeighbourhood::extremes(bool largest, bool grouped, std::vector<double>& result) const {
  // Results follow the order in which points were added. Without a grid they are simply the input
  // values.
  result.assign(values_.begin(), values_.end());
  const int32_t n = elements();
  if (n == 0 || cell_start_.empty()) return;
  for (int32_t k = 0; k < n; ++k) {
    const double r = radii_[static_cast<size_t>(k)], r2 = r * r;
    const int32_t group = groups_[static_cast<size_t>(k)];
    for (int64_t p = element_first_[k]; p < element_first_[k + 1]; ++p) {
      const double* x = &positions_[3 * static_cast<size_t>(p)];
      const auto c = cell_of(x);
      std::array<int32_t, 3> from{}, to{};
      for (size_t i = 0; i < 3; ++i) {
        // Two cells span the radius given to build, as cells are at least half of c where an axis
        // has several; the window is cut at the grid's edges.
        from[i] = std::max(0, c[i] - 2);
        to[i] = std::min(cells_[i] - 1, c[i] + 3);
      }
      double best = values_[static_cast<size_t>(p)];
      for (int32_t kz = from[2]; kz <= to[2]; ++kz) {
        for (int32_t ky = from[1]; ky <= to[1]; ++ky) {
          for (int32_t kx = from[0]; kx <= to[0]; ++kx) {
            // Points of a cell lie within the spread of its box: a cell
            // whose widened box is beyond the radius holds no candidate.
            const std::array<int32_t, 3> at{kx, ky, kz};
            double gap2 = 0.0;
            for (size_t i = 0; i < 3; ++i) {
              const double a = origin_[i] + at[i] * cell_[i] - spread_;
              const double b = origin_[i] + (at[i] + 1) * cell_[i] + spread_;
              const double g = x[i] < a ? a - x[i] : (x[i] > b ? x[i] - b : 0.0);
              gap2 += g * g;
            }
            if (gap2 > r2) continue;
            const int64_t id = kx + int64_t{cells_[0]} * (ky + int64_t{cells_[1]} * kz);
            for (int64_t j = cell_start_[static_cast<size_t>(id)];
                 j < cell_start_[static_cast<size_t>(id) + 1]; ++j) {
              const size_t q = static_cast<size_t>(j);
              const double* y = &sorted_positions_[3 * q];
              const double dx = y[0] - x[0], dy = y[1] - x[1], dz = y[2] - x[2];
              // A point exactly at the radius still counts.
              if (dx * dx + dy * dy + dz * dz > r2) continue;
              if (grouped && sorted_groups_[q] != group) continue;
              const double v = sorted_values_[q];
              best = largest ? std::max(best, v) : std::min(best, v);
            }
          }
        }
      }
      // Written to result and not to values_, so later points still compare the original values.
      result[static_cast<size_t>(p)] = best;
    }
  }
}
