// The written bead of one weld path: arc positions of the stations, break
// points at corners, element counts per interval, output stations by
// interpolation, and the hexahedra between consecutive output stations.
#include <algorithm>
#include <cmath>

#include "weld_vectors.h"

namespace weld {

namespace {

// Cells of each section type as section node numbers (0: a triangle).
struct Cells {
  int32_t count;
  int32_t nodes[3][4];
};
constexpr Cells kCells[3] = {
    {1, {{1, 3, 2, 0}}}, {3, {{1, 6, 4, 5}, {4, 6, 3, 7}, {2, 5, 4, 7}}}, {1, {{2, 4, 3, 1}}}};

// The eight nodes of one cell between the front and back stations.
std::array<int32_t, 8> cell_nodes(const int32_t* cell, int32_t front, int32_t back, bool flipped) {
  auto f = [&](int j) { return front + cell[j]; };
  auto b = [&](int j) { return back + cell[j]; };
  if (cell[3] != 0) {
    if (flipped) return {b(0), b(1), b(2), b(3), f(0), f(1), f(2), f(3)};
    return {f(0), f(1), f(2), f(3), b(0), b(1), b(2), b(3)};
  }
  if (flipped) return {b(1), b(0), f(0), f(1), b(2), b(2), f(2), f(2)};
  return {f(1), f(0), b(0), b(1), f(2), f(2), b(2), b(2)};
}

}  // namespace

int32_t weld_bead(const Mesh& mesh, const FaceList& face_list, const Command& c,
                  const std::vector<int32_t>& path, const Stations& s, Bead& bead) {
  const size_t k = path.size();
  const bool closed = path.front() == path.back();
  const int32_t ns = s.ns;
  auto point = [&](size_t station, int32_t j) -> const V& { return s.points[station * ns + j]; };
  // Arc positions of the root line; a closed path's last step ends at station 1.
  std::vector<double> sigma(k, 0.0);
  for (size_t l = 1; l < k; ++l)
    sigma[l] = sigma[l - 1] + norm(point(closed && l == k - 1 ? 0 : l, 0) - point(l - 1, 0));
  const double total = sigma[k - 1];
  if (!(total > 0.0)) return 1;
  std::vector<double> breaks = {0.0};
  for (size_t l = 1; l + 1 < k; ++l)
    if (s.theta[l] > 0.1) breaks.push_back(sigma[l]);
  breaks.push_back(total);
  // Output positions along the root line; none for a zero count (the path nodes).
  std::vector<double> positions;
  if (c.elements > 0) {
    std::vector<double> lengths;
    for (size_t m = 1; m < breaks.size(); ++m) lengths.push_back(breaks[m] - breaks[m - 1]);
    if (c.elements < static_cast<int32_t>(lengths.size())) return 4;
    const std::vector<int32_t> counts = weld_element_counts_(lengths, c.elements);
    positions.push_back(0.0);
    for (size_t m = 0; m < counts.size(); ++m)
      for (int32_t q = 1; q <= counts[m]; ++q)
        positions.push_back(breaks[m] + q * (lengths[m] / counts[m]));
    positions.back() = total;
  }
  const size_t stations = c.elements > 0 ? positions.size() : k;
  const int32_t intervals = static_cast<int32_t>(stations) - 1;
  const size_t written = closed ? stations - 1 : stations;
  size_t j = 1;
  for (size_t i = 0; i < written; ++i) {
    std::vector<V> section(static_cast<size_t>(ns));
    if (c.elements == 0) {
      for (int32_t q = 0; q < ns; ++q) section[static_cast<size_t>(q)] = point(i, q);
    } else {
      const double p = std::min(positions[i], total);
      while (j + 1 < k && sigma[j] < p) ++j;
      const double span = sigma[j] - sigma[j - 1];
      const double w = span > 0.0 ? (sigma[j] - p) / span : 0.0;
      for (int32_t q = 0; q < ns; ++q) {
        const V& a = point(j - 1, q);
        const V& b = point(j, q);
        section[static_cast<size_t>(q)] = {w * a[0] + (1.0 - w) * b[0], w * a[1] + (1.0 - w) * b[1],
                                           w * a[2] + (1.0 - w) * b[2]};
      }
    }
    for (int32_t q = 0; q < ns; ++q) {
      V x = section[static_cast<size_t>(q)];
      if (section_node_snapped(c.type, q + 1)) x = weld_snap(mesh, face_list, x);
      bead.nodes.push_back(x);
    }
  }
  const Cells& cells = kCells[c.type - 1];
  for (int32_t m = 1; m <= intervals; ++m) {
    const int32_t front = (m - 1) * ns;
    const int32_t back = closed && m == intervals ? 0 : m * ns;
    for (int32_t e = 0; e < cells.count; ++e)
      bead.elements.push_back(cell_nodes(cells.nodes[e], front, back, s.flipped));
  }
  return 0;
}

}  // namespace weld
