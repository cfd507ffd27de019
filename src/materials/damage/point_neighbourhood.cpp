/*
 * Collects integration points element by element, sorts them into a uniform cell grid and then
 * finds, for each point, the extreme value within its element's radius. The calls must come in
 * that order: add_element for all elements, then build, then extremes, as the sorted copies that
 * the search scans are made in build alone. The search visits the nearby cells row by row and
 * hands each row to run_extreme as one contiguous range of points. Results keep the order in which
 * the points were added, not the sorted order.
 */
#include "point_neighbourhood.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Bare pointers into the sorted arrays, where one index j means the same point in all five; valid
// only while those vectors are not resized.
struct Runs {
  const double *x, *y, *z, *value;
  const int32_t* group;
};

// Largest (or smallest) of best and the values of points first..last-1 within
// r2 of p (of the group, when grouped), over contiguous runs so that the loop
// runs in vector lanes.
template <bool kLargest, bool kGrouped>
double run_extreme(const Runs& r, int64_t first, int64_t last, const double* p, double r2,
                   int32_t group, double best) {
  // The worst possible value for the chosen direction, so a point that is rejected can never
  // displace one that is accepted.
  constexpr double kNone =
      kLargest ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
  double found = kNone;
  if constexpr (kLargest) {
#pragma omp simd reduction(max : found)
    for (int64_t j = first; j < last; ++j) {
      const double dx = r.x[j] - p[0], dy = r.y[j] - p[1], dz = r.z[j] - p[2];
      const double v = r.value[j];
      // Rejected points yield kNone instead of being skipped, which keeps the loop free of
      // branches. A point at exactly the radius counts as within reach.
      double candidate = dx * dx + dy * dy + dz * dz <= r2 ? v : kNone;
      if constexpr (kGrouped) candidate = r.group[j] == group ? candidate : kNone;
      found = found < candidate ? candidate : found;
    }
  } else {
#pragma omp simd reduction(min : found)
    for (int64_t j = first; j < last; ++j) {
      const double dx = r.x[j] - p[0], dy = r.y[j] - p[1], dz = r.z[j] - p[2];
      const double v = r.value[j];
      double candidate = dx * dx + dy * dy + dz * dz <= r2 ? v : kNone;
      if constexpr (kGrouped) candidate = r.group[j] == group ? candidate : kNone;
      found = found > candidate ? candidate : found;
    }
  }
  if (first == last) return best;
  return kLargest ? std::max(best, found) : std::min(best, found);
}

}  // namespace

// element_first_ starts with a 0 and gains the running point total, so it has one entry more than
// there are elements: elements of 4 and 8 points give 0, 4, 12, and element k owns points first[k]
// to first[k + 1] - 1.
void PointNeighbourhood::add_element(const std::array<double, 3>& centre, int32_t group,
                                     double radius, const double* positions, const double* values,
                                     int32_t points) {
  centres_.insert(centres_.end(), centre.begin(), centre.end());
  groups_.push_back(group);
  radii_.push_back(radius);
  positions_.insert(positions_.end(), positions, positions + 3LL * points);
  values_.insert(values_.end(), values, values + points);
  point_groups_.insert(point_groups_.end(), static_cast<size_t>(points), group);
  element_first_.push_back(element_first_.back() + points);
}

std::array<int32_t, 3> PointNeighbourhood::cell_of(const double* x) const {
  std::array<int32_t, 3> c{};
  for (size_t i = 0; i < 3; ++i) c[i] = axis_cell(x[i], i);
  return c;
}

int32_t PointNeighbourhood::axis_cell(double x, size_t i) const {
  const double t = std::floor((x - origin_[i]) / cell_[i]);
  return static_cast<int32_t>(std::clamp(t, 0.0, static_cast<double>(cells_[i] - 1)));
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
  // The cube root gives about one cell per element; the radius as lower limit keeps the number of
  // cells within reach small.
  const double c = std::max(radius, std::cbrt(volume / n));
  for (size_t i = 0; i < 3; ++i) {
    const double edge = hi[i] - lo[i];
    // Rounding the count up makes the real edge at most c, but no less than half of it when an
    // axis has several cells: an edge of 10 with c = 3 gives 4 cells of 2.5, an edge of 3 gives 2
    // cells of 1.5. The cap bounds the count before the conversion to integer.
    cells_[i] = static_cast<int32_t>(std::min(edge / c, 1e6)) + 1;
    cell_[i] = edge / cells_[i];
    origin_[i] = lo[i];
  }
  // The points are sorted by the cell of their own position (points beyond
  // the box go to its border cells), so that a cell's points lie in its box
  // or beyond its border faces only, and a row of cells is one run.
  const int64_t total = int64_t{cells_[0]} * cells_[1] * cells_[2];
  const size_t points = values_.size();
  cell_start_.assign(static_cast<size_t>(total) + 1, 0);
  std::vector<int64_t> home(points);
  for (size_t p = 0; p < points; ++p) {
    const auto c3 = cell_of(&positions_[3 * p]);
    home[p] = linear(c3[0], c3[1], c3[2]);
    // Counted one entry too far on purpose: the running sum below then turns the counts 0, 2, 0, 3
    // into the starts 0, 2, 2, 5, whose last entry is the total.
    ++cell_start_[static_cast<size_t>(home[p]) + 1];
  }
  for (size_t j = 1; j < cell_start_.size(); ++j) cell_start_[j] += cell_start_[j - 1];
  for (auto* v : {&sorted_x_, &sorted_y_, &sorted_z_, &sorted_values_}) v->assign(points, 0.0);
  sorted_groups_.assign(points, 0);
  // The next free place of each cell. It is a copy because the search still needs the unchanged
  // starts.
  std::vector<int64_t> fill(cell_start_.begin(), cell_start_.end() - 1);
  for (size_t p = 0; p < points; ++p) {
    const size_t to = static_cast<size_t>(fill[static_cast<size_t>(home[p])]++);
    sorted_x_[to] = positions_[3 * p];
    sorted_y_[to] = positions_[3 * p + 1];
    sorted_z_[to] = positions_[3 * p + 2];
    sorted_values_[to] = values_[p];
    sorted_groups_[to] = point_groups_[p];
  }
}

// Distance from coordinate x to the slab of cells a..b on axis i; cells on
// the border of the grid reach out to infinity (they hold the points beyond).
double PointNeighbourhood::axis_gap(double x, size_t i, int32_t a, int32_t b) const {
  const double low = a == 0 ? -1e300 : origin_[i] + a * cell_[i];
  const double high = b == cells_[i] - 1 ? 1e300 : origin_[i] + (b + 1) * cell_[i];
  return x < low ? low - x : (x > high ? x - high : 0.0);
}

void PointNeighbourhood::extremes(bool largest, bool grouped, std::vector<double>& result) const {
  // Every point starts with its own value, which is also the answer when the grid has not been
  // built.
  result.assign(values_.begin(), values_.end());
  const int32_t n = elements();
  if (n == 0 || cell_start_.empty()) return;
  const Runs runs{sorted_x_.data(), sorted_y_.data(), sorted_z_.data(), sorted_values_.data(),
                  sorted_groups_.data()};
  for (int32_t k = 0; k < n; ++k) {
    // The radius belongs to the searching element, so with unequal radii one point may see another
    // that does not see it.
    const double r = radii_[static_cast<size_t>(k)], r2 = r * r;
    const int32_t group = groups_[static_cast<size_t>(k)];
    for (int64_t p = element_first_[static_cast<size_t>(k)];
         p < element_first_[static_cast<size_t>(k) + 1]; ++p) {
      const double* x = &positions_[3 * static_cast<size_t>(p)];
      const auto c = cell_of(x);
      std::array<int32_t, 3> from{}, to{};
      for (size_t i = 0; i < 3; ++i) {
        // A cell is at least half as wide as the radius given to build, so reach spans two cells
        // at most. This holds only if that radius is no smaller than any element's.
        from[i] = std::max(0, c[i] - 2);
        to[i] = std::min(cells_[i] - 1, c[i] + 3);
      }
      double best = values_[static_cast<size_t>(p)];
      for (int32_t kz = from[2]; kz <= to[2]; ++kz) {
        const double gz = axis_gap(x[2], 2, kz, kz);
        if (gz * gz > r2) continue;
        for (int32_t ky = from[1]; ky <= to[1]; ++ky) {
          const double gy = axis_gap(x[1], 1, ky, ky);
          // What the y and z gaps leave for x: with radius 5, gz = 3 and gy = 0, rest is 16 and
          // the row is searched 4 to either side.
          const double rest = r2 - gz * gz - gy * gy;
          if (rest < 0.0) continue;
          // The cells of the row within reach along x form one run of points.
          const double rx = std::sqrt(rest);
          const int32_t a = std::max(from[0], axis_cell(x[0] - rx, 0));
          const int32_t b = std::min(to[0], axis_cell(x[0] + rx, 0));
          if (a > b) continue;
          const int64_t first = cell_start_[static_cast<size_t>(linear(a, ky, kz))];
          // x varies fastest in linear, so cells a to b are neighbours in the sorted order and the
          // start of the cell after b ends the run.
          const int64_t last = cell_start_[static_cast<size_t>(linear(b, ky, kz)) + 1];
          best = largest
                     ? (grouped ? run_extreme<true, true>(runs, first, last, x, r2, group, best)
                                : run_extreme<true, false>(runs, first, last, x, r2, group, best))
                     : (grouped ? run_extreme<false, true>(runs, first, last, x, r2, group, best)
                                : run_extreme<false, false>(runs, first, last, x, r2, group, best));
        }
      }
      // Stored apart from values_, so later points still compare original values and an extreme
      // does not spread from point to point.
      result[static_cast<size_t>(p)] = best;
    }
  }
}
