// Neighbourhood extremes over the integration points of a set of elements:
// every point takes the largest (or smallest) value among the points within
// a radius, found through a uniform cell grid over the element centres.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class PointNeighbourhood {
 public:
  // Adds one element (its centre, the group its points belong to, the radius
  // its points search) with its points' positions and values.
  void add_element(const std::array<double, 3>& centre, int32_t group, double radius,
                   const double* positions, const double* values, int32_t points);
  int32_t elements() const { return static_cast<int32_t>(centres_.size() / 3); }
  // Cells of edge max(radius, (box volume / element count)^(1/3)) over the box
  // of the element centres enlarged by 0.001 of its largest edge.
  void build(double radius);
  // For every point in element order: the largest (largest = true) or
  // smallest value among the points of the same group (when grouped) within
  // its element's radius, itself included. Candidates come from the cells two
  // below to three above the point's cell on each axis (the cell edge is at
  // least the radius, so every point within reach lies there).
  void extremes(bool largest, bool grouped, std::vector<double>& result) const;
  // First point of element k (0-based) in the point order.
  int64_t first_point(int32_t k) const { return element_first_[static_cast<size_t>(k)]; }

 private:
  std::array<int32_t, 3> cell_of(const double* x) const;
  int32_t axis_cell(double x, size_t i) const;
  double axis_gap(double x, size_t i, int32_t a, int32_t b) const;
  int64_t linear(int32_t i, int32_t j, int32_t k) const {
    return i + int64_t{cells_[0]} * (j + int64_t{cells_[1]} * k);
  }

  std::vector<double> centres_, radii_;
  std::vector<int32_t> groups_;
  std::vector<int64_t> element_first_{0};
  std::vector<double> positions_, values_;
  std::vector<int32_t> point_groups_;
  std::array<double, 3> origin_{}, cell_{};
  std::array<int32_t, 3> cells_{};
  // Per cell, its first point in the sorted copies: the points ordered by
  // their cell, coordinates, values and groups in separate runs.
  std::vector<int64_t> cell_start_;
  std::vector<double> sorted_x_, sorted_y_, sorted_z_, sorted_values_;
  std::vector<int32_t> sorted_groups_;
};
