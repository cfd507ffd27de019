// Face bucket sort, geometry bounds and volumes, and the point-to-triangle
// distance.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "database.h"
#include "mesh_access.h"
#include "model_sets.h"
#include "numerics.h"
#include "sets_internal.h"

using namespace sets_detail;

namespace {

// Box of the nodes of a face (all its nodes, zeros skipped).
void face_box(int32_t f, std::span<const double> x, double* lo, double* hi) {
  // Unused node places stay zero and are skipped below. A face without a valid node keeps the
  // inverted box, lower 1e300 and upper -1e300, which changes nothing when merged by min and max.
  std::array<int32_t, 16> nodes{};
  get_face_nodes_(f, nodes);
  for (int i = 0; i < 3; ++i) lo[i] = 1e300, hi[i] = -1e300;
  for (int32_t n : nodes) {
    if (n < 1) continue;
    for (int i = 0; i < 3; ++i) {
      const double v = x[3 * static_cast<size_t>(n - 1) + i];
      lo[i] = std::min(lo[i], v), hi[i] = std::max(hi[i], v);
    }
  }
}

// The margin is 0.1 % of the longest side and is applied to every axis, so a flat face gains
// thickness: a 10 x 4 x 0 box grows by 0.01 on each side and becomes 0.02 thick. A single point
// stays a point.
void enlarge(double* lo, double* hi) {
  const double m = 0.001 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  for (int i = 0; i < 3; ++i) lo[i] -= m, hi[i] += m;
}

// Local bounds of one geometry by type.
void local_bounds(const GeoRecord& w, int32_t type, double* lo, double* hi) {
  // Types without a case below, and a part index out of range, keep this zero box at the origin.
  for (int i = 0; i < 3; ++i) lo[i] = hi[i] = 0.0;
  switch (type) {
    case kGeoBox:
      for (int i = 0; i < 3; ++i) lo[i] = w[i], hi[i] = w[3 + i];
      break;
    case kGeoSphere: {
      const double ro = std::max(w[3], w[4]);
      for (int i = 0; i < 3; ++i) lo[i] = w[i] - ro, hi[i] = w[i] + ro;
      break;
    }
    case kGeoPipe: {
      const double f = std::max({w[6], w[7], w[8], w[9]});
      double n[3] = {w[3] - w[0], w[4] - w[1], w[5] - w[2]}, len;
      normalize_(n, len);
      // A disc of radius f with unit normal n reaches f * sqrt(1 - n_i^2) along axis i, here
      // written with the other two components. A pipe along x gives s = (0, 1, 1), so its ends are
      // not extended lengthwise.
      const double s[3] = {std::sqrt(n[1] * n[1] + n[2] * n[2]),
                           std::sqrt(n[2] * n[2] + n[0] * n[0]),
                           std::sqrt(n[1] * n[1] + n[0] * n[0])};
      for (int i = 0; i < 3; ++i)
        lo[i] = std::min(w[i], w[3 + i]) - f * s[i], hi[i] = std::max(w[i], w[3 + i]) + f * s[i];
      break;
    }
    case kGeoEfp:
      for (int i = 0; i < 3; ++i)
        lo[i] = std::min(w[i], w[3 + i]) - w[8] - w[7],
        hi[i] = std::max(w[i], w[3 + i]) + w[8] + w[7];
      break;
    case kGeoPart: {
      // The geometry index is stored as a double and rounded back. Its precomputed bounds take six
      // entries, the three lower values before the three upper ones.
      const int32_t g = static_cast<int32_t>(std::lround(w[1]));
      if (g < 1 || g > geo_count()) break;
      for (int i = 0; i < 3; ++i)
        lo[i] = db_at(slot::ip_geo_list_bbuk, 6LL * (g - 1) + i + 1),
        hi[i] = db_at(slot::ip_geo_list_bbuk, 6LL * (g - 1) + i + 4);
      break;
    }
    case kGeoSpecimen:
      for (int i = 0; i < 3; ++i)
        lo[i] = std::min(w[i], w[3 + i]) - w[6], hi[i] = std::max(w[i], w[3 + i]) + w[6];
      break;
    case kGeoEllipsoid:
      for (int i = 0; i < 3; ++i) lo[i] = w[i] - w[3 + i], hi[i] = w[i] + w[3 + i];
      break;
    default:
      break;
  }
}

// Origin and unit axes (rows) of a record's frame.
void frame_axes(const GeoRecord& w, double* o, double a[3][3]) {
  // A value of 1 or more selects a stored coordinate system: 100 entries each, beginning with the
  // origin and then the three axes row by row. Otherwise the record itself holds the origin and
  // two axes, which must be orthogonal unit vectors for the cross product to give a unit third
  // axis.
  const int32_t frame = static_cast<int32_t>(w[15]);
  if (frame >= 1) {
    const double* d = &db_at(slot::ip_csys_rdat, 100LL * (frame - 1) + 1);
    for (int i = 0; i < 3; ++i) {
      o[i] = d[i];
      for (int j = 0; j < 3; ++j) a[i][j] = d[3 + 3 * i + j];
    }
  } else {
    for (int j = 0; j < 3; ++j) o[j] = w[12 + j], a[0][j] = w[6 + j], a[1][j] = w[9 + j];
    cross_(a[0], a[1], a[2]);
  }
}

}  // namespace

void bucket_sort_faces2_(std::span<const int32_t> faces, int32_t n, int32_t ratio,
                         std::span<int32_t> pointers, std::span<int32_t> sorted,
                         std::span<int32_t, 3> counts, std::span<double, 6> box) {
  const DbView<double> x = db_view(slot::ip_node_coord);
  bucket_sort_faces2_1_(faces, n, ratio, pointers, sorted, counts, box, x.span());
}

// Counting sort of faces into a regular grid, a face being listed in every cell its box overlaps.
// On return the faces of cell c are at the 1-based positions pointers(c) to pointers(c + 1) - 1 of
// sorted, and counts and box describe the grid.
void bucket_sort_faces2_1_(std::span<const int32_t> faces, int32_t n, int32_t ratio,
                           std::span<int32_t> pointers, std::span<int32_t> sorted,
                           std::span<int32_t, 3> counts, std::span<double, 6> box,
                           std::span<const double> coordinates) {
  auto ptr = [&](int64_t c) -> int32_t& { return pointers[static_cast<size_t>(c - 1)]; };
  std::fill(pointers.begin(), pointers.begin() + std::min<size_t>(pointers.size(), n + 1), 0);
  counts[0] = counts[1] = counts[2] = 1;
  for (double& b : box) b = 0.0;
  // Without faces the grid is one cell whose two equal pointers mark an empty range.
  if (n <= 0) {
    for (size_t k = 0; k < std::min<size_t>(pointers.size(), 2); ++k) pointers[k] = 1;
    return;
  }
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  std::vector<std::array<double, 6>> ranges(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    double flo[3], fhi[3];
    face_box(faces[static_cast<size_t>(k)], coordinates, flo, fhi);
    for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], flo[i]), hi[i] = std::max(hi[i], fhi[i]);
    // Widened only after the total box has taken the raw values. The total box then gets its own
    // margin, at least as large because its longest side is at least as long, so the widened faces
    // still lie within it.
    enlarge(flo, fhi);
    ranges[static_cast<size_t>(k)] = {flo[0], flo[1], flo[2], fhi[0], fhi[1], fhi[2]};
  }
  enlarge(lo, hi);
  double L[3];
  for (int i = 0; i < 3; ++i) L[i] = hi[i] - lo[i], box[i] = lo[i], box[3 + i] = hi[i];
  int32_t nc[3] = {1, 1, 1};
  if (L[0] > 0.0 && L[1] > 0.0 && L[2] > 0.0) {
    // Cells per unit length that would give about n cubic cells: 8000 faces in a 40 x 20 x 10 box
    // give rho = 1 and 40, 20 and 10 cells.
    const double rho = std::cbrt(n / (L[0] * L[1] * L[2]));
    for (int i = 0; i < 3; ++i)
      nc[i] = static_cast<int32_t>(std::clamp(L[i] * rho, 1.0, static_cast<double>(n)));
  }
  float target = static_cast<float>(n);
  // Cell range of face k along axis i.
  auto first_cell = [&](size_t k, int i) {
    if (L[i] <= 0.0) return 1;
    // Truncation plus one gives a cell number from 1. With L = 10 and 5 cells, a range from 3.9 to
    // 6.1 above lo starts in cell 2 (1.95) and ends in cell 4 (3.05).
    return std::max(1, static_cast<int32_t>((ranges[k][i] - lo[i]) / L[i] * nc[i]) + 1);
  };
  auto last_cell = [&](size_t k, int i) {
    if (L[i] <= 0.0) return 1;
    // A value on the upper bound would give cell nc + 1, so it is pulled back to the last cell.
    return std::min(nc[i], static_cast<int32_t>((ranges[k][3 + i] - lo[i]) / L[i] * nc[i]) + 1);
  };
  // Calls visit with the cell number, x running fastest: in a 4 x 3 x 2 grid, cell (2, 3, 2) is 2
  // + 4 * 2 + 12 * 1 = 22. Counting and filling share this loop, so they see exactly the same
  // cells.
  auto for_cells = [&](size_t k, auto&& visit) {
    const int32_t i0 = first_cell(k, 0), i1 = last_cell(k, 0), j0 = first_cell(k, 1),
                  j1 = last_cell(k, 1), k0 = first_cell(k, 2), k1 = last_cell(k, 2);
    for (int32_t kk = k0; kk <= k1; ++kk)
      for (int32_t jj = j0; jj <= j1; ++jj)
        for (int32_t ii = i0; ii <= i1; ++ii)
          visit(ii + nc[0] * (jj - 1) + static_cast<int64_t>(nc[0]) * nc[1] * (kk - 1));
  };
  int64_t cells = 0;
  for (;;) {
    // Coarsen until the cells do not outnumber the target; one cell at least.
    while (static_cast<double>(nc[0]) * nc[1] * nc[2] > target &&
           (nc[0] > 1 || nc[1] > 1 || nc[2] > 1)) {
      // All axes that share the largest count drop together, so 5, 5, 3 becomes 4, 4, 3. The loop
      // condition ensures that this count is above 1, so none reaches zero.
      const int32_t m = std::max({nc[0], nc[1], nc[2]});
      for (int32_t& c : nc)
        if (c == m) --c;
    }
    cells = static_cast<int64_t>(nc[0]) * nc[1] * nc[2];
    // The counts must be cleared for each trial grid. The extra entry after the last cell becomes
    // the end pointer.
    std::fill(pointers.begin(), pointers.begin() + cells + 1, 0);
    for (size_t k = 0; k < ranges.size(); ++k) for_cells(k, [&](int64_t c) { ++ptr(c); });
    // Running sums turn each count into the last position of its cell, and the last cell's value
    // is the total number of listings.
    for (int64_t c = 1; c <= cells; ++c) ptr(c + 1) += ptr(c);
    // The grid is accepted when faces are listed fewer than ratio times on average. With 100
    // faces, ratio 2 and 250 listings, the target drops to 90 and the count is repeated; a single
    // cell is always accepted, which ends the loop.
    if (ptr(cells) < static_cast<int64_t>(ratio) * n || cells == 1) break;
    target = std::max(1.0f, static_cast<float>(static_cast<int32_t>(0.9f * target)));
  }
  for (size_t k = 0; k < ranges.size(); ++k)
    for_cells(k, [&](int64_t c) {
      // Each cell is filled from its last position downwards, so its faces end up in reverse input
      // order. For a ratio of at least 1, ratio * n entries in sorted hold every listing: the loop
      // above ended below that number or with one cell and n listings.
      const int32_t position = ptr(c);
      if (position >= 1 && static_cast<size_t>(position) <= sorted.size())
        sorted[static_cast<size_t>(position - 1)] = faces[k];
      --ptr(c);
    });
  // After filling, each pointer stands one before its cell's first entry. Cell counts 2, 0, 3
  // leave 0, 2, 2, 5, which become 1, 3, 3, 6; the equal pair marks the empty cell.
  for (int64_t c = 1; c <= cells + 1; ++c) ++ptr(c);
  for (int i = 0; i < 3; ++i) counts[static_cast<size_t>(i)] = nc[i];
}

void get_geo_bounds_(const GeoRecord& record, int32_t type, std::span<float, 3> lower,
                     std::span<float, 3> upper, int32_t frame) {
  double glo[3] = {1e10, 1e10, 1e10}, ghi[3] = {-1e10, -1e10, -1e10};
  std::vector<std::pair<GeoRecord, int32_t>> members;
  if (type == kGeoCombination) {
    for (int k = 0; k < 8; ++k) {
      // The sign of a member number is ignored, so a negative member enlarges the box like a
      // positive one. Zero places, and members whose type comes back as zero, are skipped.
      int32_t id = std::abs(static_cast<int32_t>(std::lround(record[k]))), mt = 0;
      if (id == 0) continue;
      GeoRecord mr;
      get_geo_data_(id, mt, mr, 0);
      if (mt != 0) members.emplace_back(mr, mt);
    }
  } else {
    members.emplace_back(record, type);
  }
  for (const auto& [w, t] : members) {
    double lo[3], hi[3];
    local_bounds(w, t, lo, hi);
    // Members of a combination are always brought to global axes, since their own frames may
    // differ and the boxes are merged below. A single geometry stays in its local frame unless
    // frame is 0. Part bounds are taken as stored.
    if (t != kGeoPart && w[15] != 0.0 && (frame == 0 || type == kGeoCombination)) {
      double o[3], a[3][3], gl[3], gh[3];
      frame_axes(w, o, a);
      for (int j = 0; j < 3; ++j) {
        gl[j] = gh[j] = o[j];
        for (int k = 0; k < 3; ++k) {
          // Along global axis j each local axis adds its smaller product to the lower bound and
          // its larger one to the upper, which encloses all eight corners. A square of half-width
          // 1 turned by 45 degrees gives 2 * 0.7071 = 1.414.
          gl[j] += std::min(lo[k] * a[k][j], hi[k] * a[k][j]);
          gh[j] += std::max(lo[k] * a[k][j], hi[k] * a[k][j]);
        }
      }
      std::copy(gl, gl + 3, lo);
      std::copy(gh, gh + 3, hi);
    }
    for (int i = 0; i < 3; ++i) glo[i] = std::min(glo[i], lo[i]), ghi[i] = std::max(ghi[i], hi[i]);
  }
  if (type == kGeoCombination && frame == 1 && record[15] >= 1.0) {
    double o[3], a[3][3], lo[3], hi[3];
    frame_axes(record, o, a);
    for (int k = 0; k < 3; ++k) {
      const double p =
          (glo[0] - o[0]) * a[k][0] + (glo[1] - o[1]) * a[k][1] + (glo[2] - o[2]) * a[k][2];
      const double q =
          (ghi[0] - o[0]) * a[k][0] + (ghi[1] - o[1]) * a[k][1] + (ghi[2] - o[2]) * a[k][2];
      lo[k] = std::min(p, q), hi[k] = std::max(p, q);
    }
    std::copy(lo, lo + 3, glo);
    std::copy(hi, hi + 3, ghi);
  }
  for (int i = 0; i < 3; ++i)
    lower[static_cast<size_t>(i)] = static_cast<float>(glo[i]),
    upper[static_cast<size_t>(i)] = static_cast<float>(ghi[i]);
}

// Types without a case return zero, and a part is measured from its surface faces.
void get_geo_volume_(const GeoRecord& w, int32_t type, double& volume) {
  constexpr double kFourPi = 12.566370614359172, kPi = 3.141592653589793;
  volume = 0.0;
  switch (type) {
    case kGeoBox:
      volume = (w[3] - w[0]) * (w[4] - w[1]) * (w[5] - w[2]);
      break;
    case kGeoSphere: {
      // The radii may come in either order; 2 and 1 give (8 - 1) * 4 pi / 3, about 29.3.
      const double ro = std::max(w[3], w[4]), ri = std::min(w[3], w[4]);
      volume = (ro * ro * ro - ri * ri * ri) * kFourPi / 3.0;
      break;
    }
    case kGeoPipe: {
      const double a[3] = {w[3] - w[0], w[4] - w[1], w[5] - w[2]};
      // Ring area times axis length, with the radii in either order: length 10 with radii 2 and 1
      // gives 30 pi, about 94.2.
      volume = kPi * std::sqrt(dot_(a, a)) * std::abs(w[6] * w[6] - w[7] * w[7]);
      break;
    }
    case kGeoPart: {
      // Each surface face once: the union of the geometry's cell lists.
      const int32_t g = static_cast<int32_t>(std::lround(w[1]));
      if (g < 1 || g > geo_count()) break;
      // The geometry owns cells c0 + 1 to c1, so its list entries run from the pointer of the
      // first to just before the pointer of cell c1 + 1. Equal values mean no cells and leave the
      // volume at zero.
      const int32_t c0 = db_at(slot::ip_geo_buk0, g), c1 = db_at(slot::ip_geo_buk0, g + 1);
      if (c1 <= c0) break;
      std::vector<int32_t> faces;
      for (int32_t e = db_at(slot::ip_geo_list_ptr, c0 + 1);
           e < db_at(slot::ip_geo_list_ptr, c1 + 1); ++e)
        faces.push_back(db_at(slot::ip_geo_list, e));
      // A face is listed in every cell it touches and would otherwise be summed several times. The
      // sort is needed because unique removes only adjacent duplicates.
      std::sort(faces.begin(), faces.end());
      faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
      std::array<float, 3> lo, hi;
      get_geo_part_data_(faces, 1, static_cast<int32_t>(faces.size()), lo, hi, volume);
      break;
    }
    case kGeoEllipsoid:
      volume = kFourPi * w[3] * w[4] * w[5] / 3.0;
      break;
    default:
      break;
  }
}

// Takes the 1-based, inclusive range first to last of faces. If no exterior face is in it, the
// volume is zero and the bounds stay inverted at 1e20 and -1e20.
void get_geo_part_data_(std::span<const int32_t> faces, int32_t first, int32_t last,
                        std::span<float, 3> lower, std::span<float, 3> upper, double& volume) {
  double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
  volume = 0.0;
  for (int32_t k = first; k <= last; ++k) {
    const int32_t f = faces[static_cast<size_t>(k - 1)];
    if (db_at(slot::ip_face_ext, f) == 0) continue;
    // Divergence theorem: centre x times normal x times area, summed over a closed surface with
    // outward normals, is the enclosed volume. A unit cube from x = 2 to 3 gives 3 - 2 = 1, the
    // other four faces adding nothing. On an open surface the sum depends on where the origin
    // lies.
    volume += db_at(slot::ip_face_center, 3LL * f - 2) * db_at(slot::ip_face_norm, 3LL * f - 2) *
              db_at(slot::ip_face_area, f);
    for (int32_t n : face_corners(f)) {
      const double* x = coord(n);
      for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], x[i]), hi[i] = std::max(hi[i], x[i]);
    }
  }
  for (int i = 0; i < 3; ++i)
    lower[static_cast<size_t>(i)] = static_cast<float>(lo[i]),
    upper[static_cast<size_t>(i)] = static_cast<float>(hi[i]);
}

// Meant to be called for one triangle after another: both outputs are changed only when this
// triangle is nearer than the distance passed in, so the caller must set a large starting
// distance.
void geo_check_inside_(const double* a, const double* b, const double* c, const double* p,
                       double& normal_distance, double& distance) {
  double ab[3], ac[3], n[3], len;
  for (int i = 0; i < 3; ++i) ab[i] = b[i] - a[i], ac[i] = c[i] - a[i];
  cross_(ab, ac, n);
  normalize_(n, len);
  // A triangle without area has no normal and leaves both outputs untouched.
  if (len == 0.0) return;
  const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  // Signed height of p over the plane, positive on the side from which a, b, c run
  // counterclockwise; q below is its foot point in the plane.
  const double e = dot_(ap, n);
  const double q[3] = {p[0] - e * n[0], p[1] - e * n[1], p[2] - e * n[2]};
  const double* corner[3] = {a, b, c};
  double r[3], x[3];
  for (int k = 0; k < 3; ++k) {
    const double* s = corner[k];
    const double* t = corner[(k + 1) % 3];
    double u[3] = {t[0] - s[0], t[1] - s[1], t[2] - s[2]}, l;
    normalize_(u, l);
    const double w[3] = {q[0] - s[0], q[1] - s[1], q[2] - s[2]};
    double uw[3];
    cross_(u, w, uw);
    // Signed in-plane distance of q from edge k, negative when q lies outside that edge.
    r[k] = dot_(uw, n);
    const double tau = dot_(u, w);
    // How far q lies beyond either end of the edge, zero alongside it: on an edge of length 4, tau
    // = 5 gives 1 and tau = -2 gives 2.
    x[k] = tau < 0.0 ? -tau : (tau > l ? tau - l : 0.0);
  }
  auto dist = [&](const double* v) {
    const double d[3] = {p[0] - v[0], p[1] - v[1], p[2] - v[2]};
    return std::sqrt(dot_(d, d));
  };
  double d;
  const bool n1 = r[0] < 0.0, n2 = r[1] < 0.0, n3 = r[2] < 0.0;
  if (!n1 && !n2 && !n3) {
    // The factor lets a triangle with the foot point inside win a near tie against a neighbour
    // measured to an edge or corner.
    d = 0.999 * std::abs(e);
  } else if (n1 && n2) {
    // Edges 0 and 1 meet at b, so that corner is the nearest. Triangles sharing it would tie, and
    // the small term favours the one with the largest signed height; the next two cases do the
    // same for c and a.
    d = n3 ? std::min({dist(a), dist(b), dist(c)}) : dist(b) - 0.001 * e;
  } else if (n2 && n3) {
    d = dist(c) - 0.001 * e;
  } else if (n3 && n1) {
    d = dist(a) - 0.001 * e;
  } else {
    const int m = n1 ? 0 : (n2 ? 1 : 2);
    // Triangles sharing the edge have equal e^2 + r^2, and the factor favours the one seen more
    // squarely. Heights 3 and 4 with edge distances 4 and 3 give 24.991 and 24.984 under the root,
    // so the second wins.
    d = std::sqrt(0.999 * e * e + r[m] * r[m] + x[m] * x[m]);
  }
  // Both values change together, so the signed height belongs to the nearest triangle. On an exact
  // tie the earlier triangle stays.
  if (d < distance) distance = d, normal_distance = e;
}
