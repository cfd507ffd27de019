// The particle-count estimate of the SPH set-up: the number of cubic cells
// of the smallest row spacing that cover the part geometries of the fill
// rows, the fill-row count, and the finer per-geometry variant.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "database.h"
#include "globals.h"
#include "keyword_ids.h"
#include "fortio.h"
#include "logs.h"
#include "messages.h"
#include "sph/build/sph_count_estimate.h"
#include "sph/build/sph_fill.h"
#include "sph/services/sph_services.h"
#include "units.h"
#include "util.h"

namespace sph {

namespace {

// Bounds the number of lattice particles from bounding boxes alone, without building a lattice.
// Both estimators walk the fill rows through for_each_row, mark the faces of each part geometry in
// a fresh mask and widen a box by the marked triangles. The coarse one merges all boxes and
// divides by the smallest spacing of the rows; the finer one divides each geometry's box by its
// own row spacing and keeps the largest count. Walking the rows also resets the global row and
// particle counts.
constexpr int32_t kEndOfRows = -14378;
constexpr int kSphRowCount = 180;  // iglobal_ word: fill rows of *SPH
constexpr int32_t kBoundLimit = std::numeric_limits<int32_t>::max();

// Word i (1-based) of a command's data; 0 past its end.
template <class T>
T word(std::span<const T> data, int64_t i) {
  // Reading past the end gives 0 instead of failing, so a row with missing reals shows up as
  // spacing 0 and takes the path for invalid spacings.
  return i >= 1 && i <= static_cast<int64_t>(data.size()) ? data[static_cast<size_t>(i - 1)]
                                                            : T{};
}

// A minimum that is not a number takes the new value.
double min_nan(double m, double v) {
  // The argument order matters: std::min(m, v) returns m when v is not a number, so a bad new
  // value is ignored. Swapped, it would replace a good minimum.
  return std::isnan(m) ? v : std::min(m, v);
}
double max_nan(double m, double v) {
  return std::isnan(m) ? v : std::max(m, v);
}

// Face mask of the geometry's faces (1 = listed); the number listed, each
// face once.
int32_t mask_faces(const SphPartGeometry& g, std::span<const int32_t> geo_list,
                   std::vector<int32_t>& mask) {
  const int32_t faces = std::max(ig(kFaceCount), 0);
  try {
    // Two words per face; only the first of each pair is used as the mark here.
    mask.assign(2 * static_cast<size_t>(faces), 0);
  } catch (const std::bad_alloc&) {
    list_write(kUnitScreen, "Allocation would exceed memory limit");
    stop_code_(1);
  }
  int32_t listed = 0;
  for (int32_t p = std::max(g.first, 1); p <= g.last && p <= static_cast<int32_t>(geo_list.size());
       ++p) {
    const int32_t f = geo_list[static_cast<size_t>(p - 1)];
    // Indices outside the model and faces already marked are skipped. With 8 faces, the entries 5,
    // 5, 0, 9 give a count of 1.
    if (f < 1 || f > faces || mask[2 * static_cast<size_t>(f - 1)] != 0) continue;
    mask[2 * static_cast<size_t>(f - 1)] = 1;
    ++listed;
  }
  return listed;
}

// Calls row(k, part ID, geometry ID as named, type, record) for every fill
// row up to the end marker, counting the rows into iglobal_(180).
template <class Row>
void for_each_row(std::span<const int32_t> ints, Row&& row) {
  ig(kSphRowCount) = 0;
  // The particle count is cleared as well, so a call after particles have been created would lose
  // their number.
  ig(kSphPresent) = 0;
  for (int64_t k = 0;; ++k) {
    const int32_t part_id = word(ints, 2 * k + 4);
    // The length test ends a list that lacks the end marker: word() gives 0 there, which is not
    // the marker, and the loop would run on.
    if (part_id == kEndOfRows || 2 * k + 4 > static_cast<int64_t>(ints.size())) break;
    ig(kSphRowCount) = static_cast<int32_t>(k + 1);
    int32_t geometry = word(ints, 2 * k + 5), type = 0;
    // Keeps the ID as the row states it, whatever the lookup leaves in geometry; the spacing
    // message reports this one.
    const int32_t named = geometry;
    GeoRecord record{};
    get_sph_geo_data_(geometry, type, record, kKeywordSph);
    row(k, part_id, named, type, record);
  }
}

void report_spacing(int64_t k, int32_t geometry) {
  // Rows count from 0, and row k is reported as k + 2, so the first row appears as 2.
  error1_(kKeywordSph, 1, static_cast<int32_t>(k + 2), 1, kMsgInvalidNodeSpacing, 0, geometry, 0,
          0);
}

}  // namespace

void count_sph_in_get_min_coarse_(int32_t face_count, std::span<const int32_t> geo_list,
                                  int32_t first, int32_t last, std::span<int32_t> mask,
                                  std::span<const int32_t> face_1,
                                  std::span<const double> node_coord, std::span<double, 6> box) {
  std::vector<int32_t> triangles;
  try {
    triangles.reserve(3 * static_cast<size_t>(std::max(face_count, 0)));
  } catch (const std::bad_alloc&) {
    sph_stop_allocation_failed_();
  }
  for (int32_t p = std::max(first, 1); p <= last && p <= static_cast<int32_t>(geo_list.size());
       ++p) {
    const int32_t f = geo_list[static_cast<size_t>(p - 1)];
    if (f < 1 || 2 * static_cast<size_t>(f) > mask.size()) continue;
    int32_t& m = mask[2 * static_cast<size_t>(f - 1)];
    if (m != 1) continue;
    // Marking the face as taken also means that a second call with the same mask adds nothing;
    // each geometry needs a newly built mask.
    m = 2;
    // Each face has six words and the first three are its triangle's nodes: face 3 reads words 12,
    // 13 and 14.
    for (int c = 0; c < 3; ++c) triangles.push_back(face_1[6 * static_cast<size_t>(f - 1) + c]);
  }
  // Without a marked face the box stays as passed in, so the caller's inverted start values
  // survive and can be recognised.
  if (triangles.empty()) return;
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (int32_t node : triangles) {
    if (node < 1) continue;
    for (int a = 0; a < 3; ++a) {
      const double v = node_coord[3 * static_cast<size_t>(node - 1) + static_cast<size_t>(a)];
      lo[a] = std::min(lo[a], v), hi[a] = std::max(hi[a], v);
    }
  }
  for (int a = 0; a < 3; ++a) {
    box[a] = min_nan(box[a], lo[a]);
    box[3 + a] = max_nan(box[3 + a], hi[a]);
  }
}

int32_t sph_estimate_bound_(std::span<const double, 6> box, double spacing) {
  int64_t n[3];
  for (int a = 0; a < 3; ++a) {
    const double e = box[3 + a] - box[a];
    // The size test comes before the cast, which would be undefined for a huge or infinite
    // quotient; such an axis, or one whose quotient is not a number, counts as 1. Extents 1, 0.6
    // and 0.5 at spacing 0.25 give 4 * 3 * 2 = 24. An axis of zero extent gives 0 cells and makes
    // the whole bound 0.
    n[a] = std::abs(e) / spacing < 2147483648.0 ? static_cast<int64_t>(std::ceil(e / spacing)) : 1;
  }
  // Products in 64 bits: any count outside 32 bits takes the largest bound.
  const double b = static_cast<double>(n[0]) * static_cast<double>(n[1]) * static_cast<double>(n[2]);
  // The negated comparison also catches a product that is not a number. Past this test the result
  // fits in 32 bits.
  if (!(b >= 0.0) || b > static_cast<double>(kBoundLimit)) return kBoundLimit;
  return static_cast<int32_t>(n[0] * n[1] * n[2]);
}

SphEstimate init_num_sph_max_coarse_(std::span<const int32_t> ints, std::span<const double> reals,
                                     std::span<const int32_t> included, bool report) {
  SphEstimate r;
  double m1 = 1e15, m3 = 1e15, s = 1e15;
  const auto geo_list = db_view(slot::ip_geo_list).span();
  const auto face_1 = db_view(slot::ip_face_1).span();
  const auto node_coord = db_view(slot::ip_node_coord).span();
  for_each_row(ints, [&](int64_t k, int32_t part_id, int32_t named, int32_t type,
                         const GeoRecord& record) {
    // Included parts are left out of both spacing and box, but for_each_row has already counted
    // their rows.
    if (std::find(included.begin(), included.end(), part_id) != included.end()) return;
    const double a = word(reals, 6 * k + 5), c = word(reals, 6 * k + 7);
    if (a <= 0.0 && report) report_spacing(k, named);
    m1 = min_nan(m1, a);
    // The third spacing falls back to the first when it is zero or missing, so an omitted value
    // does not pull the minimum to 0.
    m3 = min_nan(m3, c > 0.0 ? c : a);
    s = min_nan(min_nan(s, m1), m3);
    // Tested after the minima are updated, so rows of spheres, boxes and other shapes also lower
    // the spacing that divides the part geometries' box.
    if (type != kGeoPart) return;
    const SphPartGeometry g = sph_part_geometry_(record);
    std::vector<int32_t> mask;
    const int32_t listed = mask_faces(g, geo_list, mask);
    count_sph_in_get_min_coarse_(listed, geo_list, g.first, g.last, mask, face_1, node_coord,
                                 r.box);
  });
  r.spacing = s;
  r.bound = sph_estimate_bound_(r.box, s);
  return r;
}

int64_t count_num_sph_max_(int32_t node_count, int32_t face_count, double spacing,
                           std::span<const int32_t> geo_list, int32_t first, int32_t last,
                           std::span<int32_t> mask, std::span<const int32_t> face_1,
                           std::span<const double> node_coord) {
  (void)node_count;
  std::array<double, 6> box{1e15, 1e15, 1e15, -1e15, -1e15, -1e15};
  count_sph_in_get_min_coarse_(face_count, geo_list, first, last, mask, face_1, node_coord, box);
  // The box starts inverted, so a minimum above its maximum means that no triangle was found. That
  // case and a spacing that is not positive give 0.
  if (!(box[0] <= box[3]) || !(spacing > 0.0)) return 0;
  double n = 1.0;
  // A flat axis still counts one layer, unlike in sph_estimate_bound_: extents 1, 0.5 and 0 at
  // spacing 0.25 give 4 * 2 * 1 = 8.
  for (int a = 0; a < 3; ++a) n *= std::max(1.0, std::ceil((box[3 + a] - box[a]) / spacing));
  // The product is kept in double and compared with a limit just below the 64-bit maximum, so the
  // cast cannot overflow; larger counts saturate.
  return n < 9.0e18 ? static_cast<int64_t>(n) : std::numeric_limits<int64_t>::max();
}

int64_t init_num_sph_max_(std::span<const int32_t> ints, std::span<const double> reals) {
  int64_t result = 0;
  const auto geo_list = db_view(slot::ip_geo_list).span();
  const auto face_1 = db_view(slot::ip_face_1).span();
  const auto node_coord = db_view(slot::ip_node_coord).span();
  for_each_row(ints, [&](int64_t k, int32_t, int32_t named, int32_t type,
                         const GeoRecord& record) {
    const double a = word(reals, 6 * k + 5);
    // An invalid spacing is reported but does not end the walk; count_num_sph_max_ then gives 0
    // for the row, so the maximum is unaffected.
    if (a <= 0.0) report_spacing(k, named);
    if (type != kGeoPart) return;
    const SphPartGeometry g = sph_part_geometry_(record);
    if (g.part == 0) return;
    int32_t nodes = 0;
    count_nodes_(g.part, nodes);
    std::vector<int32_t> mask;
    const int32_t listed = mask_faces(g, geo_list, mask);
    // The largest row count is kept, not the sum: rows of 8 and 24 cells give 24, so the result
    // covers one row at a time and not the whole model.
    result = std::max(result, count_num_sph_max_(nodes, listed, a, geo_list, g.first, g.last, mask,
                                                 face_1, node_coord));
  });
  return result;
}

}  // namespace sph
