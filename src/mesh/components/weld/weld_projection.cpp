// Point projections of the weld-bead generation: onto one triangle, onto the
// best face of a face list, and the nearest faces of a point.
#include <algorithm>
#include <cmath>

#include "weld_vectors.h"

namespace weld {

namespace {

// The better of the face's triangles (the first on ties); false when neither
// is a candidate.
bool project_face(const Mesh& mesh, int32_t f, const V& q, const V& d, Hit& best) {
  const V p1 = mesh.x(mesh.corner(f, 1)), p2 = mesh.x(mesh.corner(f, 2)),
          p3 = mesh.x(mesh.corner(f, 3));
  Hit hit;
  bool found = weld_project_2_(p1, p2, p3, q, d, hit);
  if (found) best = hit;
  if (mesh.triangle(f)) return found;
  // The fourth corner is read only after the triangle test, because a triangle stores 0 there and
  // node numbers start at 1. The strict comparison keeps the first triangle at equal distances.
  if (weld_project_2_(p1, p3, mesh.x(mesh.corner(f, 4)), q, d, hit) &&
      (!found || hit.distance < best.distance)) {
    best = hit;
    found = true;
  }
  return found;
}

}  // namespace

bool weld_project_2_(const V& p1, const V& p2, const V& p3, const V& q, const V& d, Hit& hit) {
  const V e1 = p2 - p1, e13 = p3 - p1, r = q - p1;
  // Columns P2 - P1, P3 - P1, D.
  const double m[9] = {e1[0], e1[1], e1[2], e13[0], e13[1], e13[2], d[0], d[1], d[2]};
  double inverse[9], det = 0.0;
  inv_3x3_(m, inverse, det);
  // The determinant vanishes when d lies in the triangle's plane or the three corners lie on one
  // line. hit has not been written at this point.
  if (det == 0.0) return false;
  const double alpha = inverse[0] * r[0] + inverse[3] * r[1] + inverse[6] * r[2];
  const double beta = inverse[1] * r[0] + inverse[4] * r[1] + inverse[7] * r[2];
  const double gamma = inverse[2] * r[0] + inverse[5] * r[1] + inverse[8] * r[2];
  hit.alpha = alpha;
  hit.beta = beta;
  hit.gamma = gamma;
  // The foot equals q - gamma d, the place where the line through q along d meets the plane, so
  // |gamma| is a true length only for a unit d.
  const V foot = {p1[0] + alpha * e1[0] + beta * e13[0], p1[1] + alpha * e1[1] + beta * e13[1],
                  p1[2] + alpha * e1[2] + beta * e13[2]};
  if (alpha + beta <= 1.000001 && alpha >= -0.000001 && beta >= -0.000001) {
    hit.point = foot;
    hit.distance = std::fabs(gamma);
    return true;
  }
  const V starts[3] = {p1, p2, p3};
  const V edges[3] = {e1, p3 - p2, p1 - p3};
  V t[3];
  double length[3], param[3];
  for (int k = 0; k < 3; ++k) {
    t[k] = edges[k];
    normalize_(t[k].data(), length[k]);
    // Position along the edge as a fraction, 0 at its start and 1 at its end. The edges run
    // P1-P2-P3-P1, so a foot nearest to P1 lies before the start of the first edge and past the
    // end of the third.
    param[k] = dot(foot - starts[k], t[k]) / length[k];
  }
  const V n = unit(cross(e1, e13));
  V nearest = foot;
  double lateral = 1e10;
  const double i = param[0], j = param[1], k = param[2];
  if (i <= 0.0 && k >= 1.0) {
    nearest = p1;
    lateral = norm(foot - p1);
  } else if (j <= 0.0 && i >= 1.0) {
    nearest = p2;
    lateral = norm(foot - p2);
  } else if (k <= 0.0 && j >= 1.0) {
    nearest = p3;
    lateral = norm(foot - p3);
  } else {
    for (int e = 0; e < 3; ++e) {
      if (param[e] < 0.0 || param[e] > 1.0) continue;
      const V side = cross(foot - starts[e], t[e]);
      // The cross product points along n when the foot is outside this edge. With P1 at the
      // origin, P2 on +x and P3 on +y, a foot at (0.5, -1, 0) gives side (0, 0, 1) and is kept;
      // one at y = +1 gives a negative product and is skipped.
      if (dot_(side.data(), n.data()) < 0.0) continue;
      nearest = starts[e] + param[e] * edges[e];
      lateral = norm(side);
    }
  }
  hit.point = nearest;
  // The factor 10 makes a miss cost more than its real length. With gamma 3 and lateral 1 the
  // result is sqrt(19), about 4.36, so a face hit squarely at 4 is preferred.
  hit.distance = std::sqrt(gamma * gamma + 10.0 * lateral * lateral);
  return true;
}

namespace {

// Lists below this size are scanned whole.
constexpr size_t kIndexedFaces = 64;

// Distance from q to an axis-aligned box, 0 inside it. Gaps of 3 in x and 4 in y give 5.
double box_distance(const double* box, const V& q) {
  double sum = 0.0;
  for (int a = 0; a < 3; ++a) {
    const double gap = std::max({box[a] - q[a], q[a] - box[3 + a], 0.0});
    sum += gap * gap;
  }
  return std::sqrt(sum);
}

}  // namespace

FaceList::FaceList(const Mesh& mesh, std::vector<int32_t> faces, bool indexed)
    : faces_(std::move(faces)) {
  const size_t n = faces_.size();
  // Returning here leaves cell_start_ empty, which is what indexed() tests; within() then hands
  // out every position.
  if (!indexed || n < kIndexedFaces) return;
  box_.resize(6 * n);
  double extent = 0.0;
  origin_ = {1e300, 1e300, 1e300};
  top_ = {-1e300, -1e300, -1e300};
  for (size_t p = 0; p < n; ++p) {
    double* b = &box_[6 * p];
    for (int a = 0; a < 3; ++a) {
      b[a] = 1e300;
      b[3 + a] = -1e300;
    }
    for (int k = 1; k <= 4; ++k) {
      const int32_t node = mesh.corner(faces_[p], k);
      if (node == 0 || (k == 4 && mesh.triangle(faces_[p]))) continue;
      const V x = mesh.x(node);
      for (int a = 0; a < 3; ++a) {
        b[a] = std::min(b[a], x[a]);
        b[3 + a] = std::max(b[3 + a], x[a]);
      }
    }
    double largest = 0.0;
    for (int a = 0; a < 3; ++a) {
      largest = std::max(largest, b[3 + a] - b[a]);
      origin_[a] = std::min(origin_[a], b[a]);
      top_[a] = std::max(top_[a], b[3 + a]);
    }
    extent += largest;
  }
  // Cells of about a face's size, at most about two per face.
  cell_ = extent / static_cast<double>(n);
  double span = 0.0;
  for (int a = 0; a < 3; ++a) span = std::max(span, top_[a] - origin_[a]);
  // The mean size is 0 when every face has collapsed to a point; the divisions below need a
  // positive cell.
  if (!(cell_ > 0.0)) cell_ = span > 0.0 ? span : 1.0;
  // Cells grow by a quarter until the grid is small enough. For 64 faces the limit is 136: a cube
  // 7.6 cells wide starts at 8 x 8 x 8 = 512, then gives 343, then 125 and stops. The cap of 1e6
  // keeps the integer conversion and the product in range.
  for (;;) {
    int64_t total = 1;
    for (int a = 0; a < 3; ++a) {
      cells_[a] = static_cast<int32_t>(std::min((top_[a] - origin_[a]) / cell_, 1e6)) + 1;
      total *= cells_[a];
    }
    if (total <= static_cast<int64_t>(2 * n + 8)) break;
    cell_ *= 1.25;
  }
  auto cell_of = [&](int a, double x) {
    return std::clamp(static_cast<int32_t>((x - origin_[a]) / cell_), 0, cells_[a] - 1);
  };
  // Visits every cell the face's box overlaps, so one face can be entered in several cells. The
  // counting and filling passes below must visit the same cells.
  auto each_cell = [&](size_t p, auto visit) {
    const double* b = &box_[6 * p];
    for (int32_t k = cell_of(2, b[2]); k <= cell_of(2, b[5]); ++k)
      for (int32_t j = cell_of(1, b[1]); j <= cell_of(1, b[4]); ++j)
        for (int32_t i = cell_of(0, b[0]); i <= cell_of(0, b[3]); ++i)
          visit(i + cells_[0] * (j + cells_[1] * k));
  };
  // Counts are stored one cell ahead so that the running sum turns them into start offsets: 2, 0
  // and 1 faces become 0, 2, 2, 3. The extra last entry closes the final cell.
  cell_start_.assign(static_cast<size_t>(cells_[0]) * cells_[1] * cells_[2] + 1, 0);
  for (size_t p = 0; p < n; ++p) each_cell(p, [&](int32_t c) { ++cell_start_[c + 1]; });
  for (size_t c = 1; c < cell_start_.size(); ++c) cell_start_[c] += cell_start_[c - 1];
  cell_items_.resize(static_cast<size_t>(cell_start_.back()));
  std::vector<int32_t> fill(cell_start_.begin(), cell_start_.end() - 1);
  for (size_t p = 0; p < n; ++p)
    each_cell(p, [&](int32_t c) { cell_items_[fill[c]++] = static_cast<int32_t>(p); });
  stamp_.assign(n, 0);
}

// A query on an indexed list changes stamp_ and visit_ although the method is const, so two
// threads must not query the same list at once.
bool FaceList::within(const V& q, double r, std::vector<int32_t>& positions) const {
  positions.clear();
  if (!indexed()) {
    for (size_t p = 0; p < faces_.size(); ++p) positions.push_back(static_cast<int32_t>(p));
    return true;
  }
  std::array<int32_t, 3> low{}, high{};
  bool all = true;
  for (int a = 0; a < 3; ++a) {
    // The search box misses the grid. False with no positions tells the caller to widen the
    // radius, not that the list is exhausted.
    if (q[a] + r < origin_[a] || q[a] - r > top_[a]) return false;
    all = all && q[a] - r <= origin_[a] && q[a] + r >= top_[a];
    low[a] = std::clamp(static_cast<int32_t>(std::floor((q[a] - r - origin_[a]) / cell_)), 0,
                        cells_[a] - 1);
    high[a] = std::clamp(static_cast<int32_t>(std::floor((q[a] + r - origin_[a]) / cell_)), 0,
                         cells_[a] - 1);
  }
  // A face is seen in this query when its stamp equals visit_, which saves clearing the stamps
  // each time. On wrap-around old stamps could match again, so they are reset and 0 stays reserved
  // for unvisited.
  if (++visit_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0);
    visit_ = 1;
  }
  for (int32_t k = low[2]; k <= high[2]; ++k)
    for (int32_t j = low[1]; j <= high[1]; ++j)
      for (int32_t i = low[0]; i <= high[0]; ++i) {
        const int32_t c = i + cells_[0] * (j + cells_[1] * k);
        for (int32_t e = cell_start_[c]; e < cell_start_[c + 1]; ++e) {
          const int32_t p = cell_items_[e];
          if (stamp_[p] == visit_) continue;
          stamp_[p] = visit_;
          if (box_distance(&box_[6 * static_cast<size_t>(p)], q) <= r) positions.push_back(p);
        }
      }
  // Cells deliver faces in grid order; callers rely on list order to settle ties.
  std::sort(positions.begin(), positions.end());
  return all;
}

bool weld_project_(const Mesh& mesh, const FaceList& list, const V& d, bool along_d, const V& s,
                   int mode, double threshold, const V& q, V& point, int32_t& face) {
  const std::vector<int32_t>& faces = list.faces();
  auto qualifies = [&](int32_t f) {
    const V n = mesh.normal(f);
    const double c = dot_(n.data(), s.data());
    return mode == 1 ? c > threshold : c < threshold;
  };
  auto project = [&](int32_t f, Hit& hit) {
    return qualifies(f) && project_face(mesh, f, q, along_d ? d : mesh.normal(f), hit);
  };
  // With a grid: an upper bound of the smallest distance from the faces
  // near q, then every face whose box is near enough to reach it. The
  // distance is at least |q - point| / sqrt 2 (D is a unit vector), and
  // |q - point| at least the distance to the face's box.
  thread_local std::vector<int32_t> positions;
  if (list.indexed()) {
    // Without any qualifying face the search would widen to the whole list.
    if (std::none_of(faces.begin(), faces.end(), qualifies)) return false;
    double bound = 1e300;
    // The radius grows fourfold until some face yields a distance or the whole grid has been seen.
    // That distance is only an upper bound, since a face outside this radius may still be closer.
    for (double r = list.reach();; r *= 4.0) {
      const bool all = list.within(q, r, positions);
      for (const int32_t p : positions) {
        Hit hit;
        if (project(faces[static_cast<size_t>(p)], hit)) bound = std::min(bound, hit.distance);
      }
      if (bound < 1e300 || all) break;
    }
    if (!(bound < 1e300)) return false;
    // The small relative margin absorbs rounding, and the tiny addend keeps the radius positive
    // when the bound is 0.
    list.within(q, 1.4142135623730951 * bound * (1.0 + 1e-9) + 1e-300, positions);
  } else {
    list.within(q, 0.0, positions);
  }
  double best = 1e20;
  bool found = false;
  for (const int32_t p : positions) {
    const int32_t f = faces[static_cast<size_t>(p)];
    Hit hit;
    // Positions ascend and the comparison is strict, so the earliest face in the list wins a tie.
    if (!project(f, hit) || !(hit.distance < best)) continue;
    best = hit.distance;
    point = hit.point;
    face = f;
    found = true;
  }
  return found;
}

Nearest weld_nearest_(const Mesh& mesh, const FaceList& list, int32_t node, const V& q,
                      double dmax) {
  Nearest out;
  out.distance.fill(1e20);
  // The elements around the node, as (index, class) pairs.
  std::vector<std::pair<int32_t, int32_t>> around;
  // Entries of a node run from its own start to the next node's start, so ccon1 needs one value
  // beyond the last node.
  for (int32_t j = mesh.ccon1[node - 1]; j < mesh.ccon1[node]; ++j)
    around.emplace_back(mesh.ccon2[2 * (j - 1)], mesh.ccon2[2 * (j - 1) + 1]);
  auto shares_element = [&](int32_t m) {
    for (int32_t j = mesh.ccon1[m - 1]; j < mesh.ccon1[m]; ++j) {
      const std::pair<int32_t, int32_t> e{mesh.ccon2[2 * (j - 1)], mesh.ccon2[2 * (j - 1) + 1]};
      if (std::find(around.begin(), around.end(), e) != around.end()) return true;
    }
    return false;
  };
  // Only faces whose boxes lie within dmax can be kept.
  thread_local std::vector<int32_t> positions;
  list.within(q, dmax, positions);
  for (const int32_t p : positions) {
    const int32_t f = list.faces()[static_cast<size_t>(p)];
    bool skip = false;
    for (int k = 1; k <= (mesh.triangle(f) ? 3 : 4) && !skip; ++k)
      skip = shares_element(mesh.corner(f, k));
    if (skip) continue;
    Hit hit;
    if (!project_face(mesh, f, q, mesh.normal(f), hit)) continue;
    // The straight distance is used here, not hit.distance, whose sideways part is weighted.
    const double distance = norm(q - hit.point);
    if (distance > dmax) continue;
    // Empty slots hold 1e20 and are therefore filled first; afterwards the farthest kept face
    // gives way. With 1, 2, 3, 4, 5 held, 2.5 replaces 5 and 6 is dropped. The slots are not
    // sorted by distance.
    const auto largest = std::max_element(out.distance.begin(), out.distance.end());
    if (!(distance < *largest)) continue;
    const auto slot = largest - out.distance.begin();
    out.distance[static_cast<size_t>(slot)] = distance;
    out.face[static_cast<size_t>(slot)] = f;
  }
  return out;
}

// c is the cosine of an angle: 1 gives 0.7071, 0 (90 degrees) gives 1 and -0.5 (120 degrees) gives
// 1.414. The factor is capped at 1.5, and a NaN also ends there.
double weld_leg_factor_(double c) {
  if (c <= -1.0) return 1.5;
  if (c >= 1.0) return 0.7071067811865475;
  const double f = 1.0 / (1.4142135623730951 * std::cos(std::acos(c) / 2.0));
  return (f > 1.5 || std::isnan(f)) ? 1.5 : f;
}

// Needs a positive total length and at least as many elements as lengths; weld_bead checks both
// before calling. Otherwise the reduction below could push a count under 1.
std::vector<int32_t> weld_element_counts_(const std::vector<double>& lengths, int32_t elements) {
  double total = 0.0;
  for (const double l : lengths) total += l;
  std::vector<int32_t> counts;
  int64_t sum = 0;
  for (const double l : lengths) {
    const int32_t c = std::max<int32_t>(1, static_cast<int32_t>(std::lround(elements * l / total)));
    counts.push_back(c);
    sum += c;
  }
  // Lengths 1, 1, 8 with 4 elements start as 1, 1, 3 and become 1, 1, 2. Equal largest counts drop
  // together, so the sum can end below elements: 5 over two equal lengths gives 3, 3 and then 2,
  // 2.
  while (sum > elements) {
    const int32_t largest = *std::max_element(counts.begin(), counts.end());
    for (int32_t& c : counts)
      if (c == largest) {
        --c;
        --sum;
      }
  }
  return counts;
}

}  // namespace weld
