// Model queries of the expression built-ins: part scans with their per-part
// cache, geometry and face-set volumes, the nearest exterior face, the
// buried-charge pressure, Airy waves and node coordinates from the deck.
#include "model_queries.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "expressions.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_sets.h"
#include "model_tables.h"
#include "numerics.h"
#include "model/sets/sets_internal.h"
#include "units_system.h"

namespace {

constexpr int32_t kFunctionKeyword = 76;  // "FUNCTION": context of a missing part
constexpr int32_t kRigidMaterialType = 4;
// Stress points of the pressure scan per class (the first points only).
constexpr int32_t kStressPoints[10] = {0, 1, 8, 4, 8, 4, 8, 6, 6, 6};
// Part list entries per block of a parallel scan: blocks are combined in
// their order, so sums and ties do not depend on the thread count.
constexpr int64_t kScanBlock = 2048;
constexpr double kFar = 1e20;

// Part queries cache their results in the part store; evaluations from
// several threads fill it one at a time.
std::mutex part_store_mutex;

double& part_word(int32_t part, int word) {
  return db_at(slot::ip_part_rdata, int64_t{kPartQueryWidth} * (part - 1) + word);
}
bool part_store_ready(int32_t part) {
  return part >= 1 && db_capacity(kPoolR, slot::ip_part_rdata) >= int64_t{kPartQueryWidth} * part;
}
bool part_lists_ready(int32_t part) {
  return part >= 1 && db_capacity(kPoolI, slot::ip_part_eptr) > part;
}

// The part's element list: entries first..end-1, each (index, class).
struct PartList {
  int64_t first = 1, end = 1;
  int64_t size() const { return end - first; }
  int32_t index(int64_t k) const { return db_at(slot::ip_part_elist, 2 * k - 1); }
  int32_t cls(int64_t k) const { return db_at(slot::ip_part_elist, 2 * k); }
};
PartList part_list(int32_t part) {
  if (!part_lists_ready(part)) return {};
  return {db_at(slot::ip_part_eptr, part), db_at(slot::ip_part_eptr, part + 1)};
}

// Scan of a part's element list: every block starts from `init` and visits
// its entries in order; the blocks are then folded into `init` in order.
template <class Result, class Visit, class Fold>
Result scan_part(const PartList& list, Result init, Visit visit, Fold fold) {
  const int64_t n = list.size();
  if (n <= 0) return init;
  const int64_t blocks = (n + kScanBlock - 1) / kScanBlock;
  static thread_local std::vector<Result> partial;
  if (static_cast<int64_t>(partial.size()) < blocks) partial.resize(static_cast<size_t>(blocks));
  Result* out = partial.data();  // the calling thread's buffer, shared with the team
  const bool parallel = blocks > 1 && !omp_in_parallel();
#pragma omp parallel for schedule(dynamic, 1) if (parallel)
  for (int64_t b = 0; b < blocks; ++b) {
    Result r = init;
    const int64_t last = std::min(n, (b + 1) * kScanBlock);
    for (int64_t k = b * kScanBlock; k < last; ++k) {
      const int64_t entry = list.first + k;
      const int32_t cls = list.cls(entry);
      if (is_solid_class(cls)) visit(r, list.index(entry), cls);
    }
    out[b] = r;
  }
  Result total = init;
  for (int64_t b = 0; b < blocks; ++b) fold(total, partial[static_cast<size_t>(b)]);
  return total;
}

// A part by user ID; an unknown ID stops the run unless quiet.
int32_t find_part(int32_t part_id, bool quiet) {
  return part_u2i_(part_id, quiet ? 0 : kFunctionKeyword);
}

// Node mask of a part (nodes of its elements that have not failed), kept
// between calls.
std::vector<int32_t>& part_node_mask(int32_t part_id) {
  static thread_local std::vector<int32_t> mask;
  const size_t n = 2 * static_cast<size_t>(std::max(ig(kNodeCount), 0));
  mask.assign(std::max<size_t>(n, 1), 0);
  int32_t type = kEntityPart, id = part_id;
  if (ig(kNodeCount) > 0 && find_part(part_id, true) != 0) mark_nodes_in_entity_(mask, type, id, 0);
  return mask;
}

// ---- Greatest history value and greatest pressure ----------------------------------------

struct PointMax {
  double best;
  int32_t index = 0, cls = 0, point = 0;  // cls 0: no location
};

// The stored value and position at `word` (value, x, y, z) by component.
double stored_component(int32_t part, int word, int32_t component) {
  if (component >= 1 && component <= 3) return part_word(part, word + component);
  return part_word(part, word);
}

void store_point_max(int32_t part, int word, const PointMax& m) {
  std::array<double, 3> x{0.0, 0.0, 0.0};
  if (m.cls != 0) ip_coord_(m.index, m.cls, m.point, x);
  part_word(part, word) = m.best;
  for (int i = 0; i < 3; ++i) part_word(part, word + 1 + i) = x[static_cast<size_t>(i)];
  part_word(part, word + 4) = 1.0;
}

// dmg_part_ and epsp_part_: the greatest value of history variable h (from
// the slot table of the material type of the part's first element) over
// every point of every element, failed or not; the last of equal maxima
// gives the position.
double history_part_max(int32_t part_id, int32_t component, int word, bool damage) {
  const std::lock_guard<std::mutex> lock(part_store_mutex);
  const int32_t part = find_part(part_id, component == 0);
  if (part == 0 || !part_store_ready(part)) return 0.0;
  const PartList list = part_list(part);
  // A part without elements answers from the store.
  if (list.size() <= 0) return stored_component(part, word, component);
  const int32_t type = element_mat_type_(list.index(list.first), list.cls(list.first));
  const int32_t h =
      damage ? damage_slot(type, 1) : material_type_entry(location_of_plastic_strain_level_, type);
  if (h == 0) return 0.0;
  if (part_word(part, word + 4) == 1.0) return stored_component(part, word, component);
  const PointMax found = scan_part(
      list, PointMax{0.0},
      [h](PointMax& r, int32_t e, int32_t cls) {
        // History variable h of point p: lochis(e) - 1 + (p - 1) nsv + h of
        // the class's history array, nsv that of the element's material type.
        const ClassArrays& a = class_arrays(cls);
        const int64_t nsv =
            material_type_entry(number_of_state_variables_, element_mat_type_(e, cls));
        const double* history = &db_at(a.history, db_at(a.lochis, e) - 1 + h);
        for (int32_t p = 1; p <= kClassPoints[cls]; ++p) {
          const double v = history[(p - 1) * nsv];
          if (std::isnan(v)) continue;
          if (v > r.best) r.best = v;
          if (v == r.best) r.index = e, r.cls = cls, r.point = p;
        }
      },
      [](PointMax& total, const PointMax& b) {
        if (b.cls == 0) return;
        if (b.best >= total.best) total = b;
      });
  store_point_max(part, word, found);
  return stored_component(part, word, component);
}

}  // namespace

// ---- Part extents ---------------------------------------------------------------------------

double part_xmax_1_(int32_t part_id, std::span<const double, 3> direction,
                    std::span<const double> values) {
  const std::vector<int32_t>& mask = part_node_mask(part_id);
  const int32_t nodes = ig(kNodeCount);
  double best = -kFar;
  for (int32_t n = 1; n <= nodes; ++n) {
    if (mask[static_cast<size_t>(n - 1)] == 0) continue;
    const double* v = &values[3 * static_cast<size_t>(n - 1)];
    best = std::max(best, v[0] * direction[0] + v[1] * direction[1] + v[2] * direction[2]);
  }
  return best;
}

double part_xmax_(int32_t part_id, std::span<const double, 3> direction) {
  if (ig(kNodeCount) < 1) return -kFar;
  return part_xmax_1_(part_id, direction, db_view(slot::ip_node_coord).span());
}

double part_vmax_(int32_t part_id, std::span<const double, 3> direction) {
  if (ig(kNodeCount) < 1) return -kFar;
  return part_xmax_1_(part_id, direction, db_view(slot::ip_node_velo).span());
}

void part_bounding_box_1_(int32_t part_id, std::span<double, 3> centre,
                          std::span<double, 3> extents, std::span<double, 9> axes,
                          std::span<const double> coord, std::span<double> rdata) {
  const int32_t part = find_part(part_id, true);
  double* row = part >= 1 && rdata.size() >= static_cast<size_t>(kPartQueryWidth) * part
                    ? &rdata[static_cast<size_t>(kPartQueryWidth) * (part - 1)]
                    : nullptr;
  auto word = [row](int k) -> double& { return row[k - 1]; };
  const double now = rg(kCurrentTime);
  // A computed stamp is never 0: a record as created holds no box yet.
  if (row != nullptr && word(kPartQueryBoxStamp) != 0.0 && word(kPartQueryBoxStamp) >= now) {
    for (int i = 0; i < 3; ++i) centre[i] = word(71 + i), extents[i] = word(74 + i);
    for (int i = 0; i < 9; ++i) axes[i] = word(77 + i);
    return;
  }
  const std::vector<int32_t>& mask = part_node_mask(part_id);
  const int32_t nodes = ig(kNodeCount);
  auto x = [&](int32_t n) { return &coord[3 * static_cast<size_t>(n - 1)]; };
  double c[3] = {0.0, 0.0, 0.0};
  int64_t count = 0;
  for (int32_t n = 1; n <= nodes; ++n)
    if (mask[static_cast<size_t>(n - 1)] != 0) {
      for (int i = 0; i < 3; ++i) c[i] += x(n)[i];
      ++count;
    }
  for (double& v : c) v /= static_cast<double>(count);  // no node: a not-a-number centre
  double t[6] = {0, 0, 0, 0, 0, 0};                     // xx, yy, zz, xy, yz, xz
  for (int32_t n = 1; n <= nodes; ++n) {
    if (mask[static_cast<size_t>(n - 1)] == 0) continue;
    const double r[3] = {x(n)[0] - c[0], x(n)[1] - c[1], x(n)[2] - c[2]};
    t[0] += r[1] * r[1] + r[2] * r[2];
    t[1] += r[2] * r[2] + r[0] * r[0];
    t[2] += r[0] * r[0] + r[1] * r[1];
    t[3] -= r[0] * r[1];
    t[4] -= r[1] * r[2];
    t[5] -= r[2] * r[0];
  }
  double values[3], a[9];
  eigval_3x3_symm_(t, values);
  eigvec_3x3_symm_(t, values, a);
  double hi[3] = {-kFar, -kFar, -kFar}, lo[3] = {kFar, kFar, kFar};
  for (int32_t n = 1; n <= nodes; ++n) {
    if (mask[static_cast<size_t>(n - 1)] == 0) continue;
    const double r[3] = {x(n)[0] - c[0], x(n)[1] - c[1], x(n)[2] - c[2]};
    for (int k = 0; k < 3; ++k) {
      const double s = dot_(r, a + 3 * k);
      hi[k] = std::max(hi[k], s);
      lo[k] = std::min(lo[k], s);
    }
  }
  for (int i = 0; i < 3; ++i) {
    centre[i] = c[i];
    for (int k = 0; k < 3; ++k) centre[i] += 0.5 * (hi[k] + lo[k]) * a[3 * k + i];
    extents[i] = hi[i] - lo[i];
  }
  for (int i = 0; i < 9; ++i) axes[i] = a[i];
  if (row == nullptr) return;
  word(kPartQueryBoxStamp) = (now < 1e-50 || std::isnan(now)) ? 1e-50 : now;
  for (int i = 0; i < 3; ++i) word(71 + i) = centre[i], word(74 + i) = extents[i];
  for (int i = 0; i < 9; ++i) word(77 + i) = axes[i];
}

void part_bounding_box_(int32_t part_id, std::span<double, 3> centre, std::span<double, 3> extents,
                        std::span<double, 9> axes) {
  const std::lock_guard<std::mutex> lock(part_store_mutex);
  const std::span<double> rdata = db_capacity(kPoolR, slot::ip_part_rdata) > 0
                                      ? db_view(slot::ip_part_rdata).span()
                                      : std::span<double>();
  const std::span<const double> coord =
      ig(kNodeCount) > 0 ? std::span<const double>(db_view(slot::ip_node_coord).span())
                         : std::span<const double>();
  part_bounding_box_1_(part_id, centre, extents, axes, coord, rdata);
}

// ---- Part mass and damage ------------------------------------------------------------------

void get_part_mass_(int32_t part, double& mass, double& added_mass) {
  const std::lock_guard<std::mutex> lock(part_store_mutex);
  mass = added_mass = 0.0;
  if (!part_store_ready(part)) return;
  if (part_word(part, kPartQueryMass) != 0.0) {
    mass = part_word(part, kPartQueryMass);
    added_mass = part_word(part, kPartQueryAddedMass);
    return;
  }
  struct Sums {
    double mass = 0.0, added = 0.0;
  };
  const Sums s = scan_part(
      part_list(part), Sums{},
      [](Sums& r, int32_t e, int32_t cls) {
        if (element_fail_(e, cls) != 0) return;
        double shares[64], added[64];
        element_node_mass_(e, cls, shares, added);
        for (int32_t j = 0; j < kClassNodes[cls]; ++j) r.mass += shares[j], r.added += added[j];
      },
      [](Sums& total, const Sums& b) { total.mass += b.mass, total.added += b.added; });
  part_word(part, kPartQueryMass) = mass = s.mass;
  part_word(part, kPartQueryAddedMass) = added_mass = s.added;
}

void get_part_damage_(int32_t part, double& damage) {
  const std::lock_guard<std::mutex> lock(part_store_mutex);
  damage = -1.0;
  if (!part_store_ready(part)) return;
  damage = part_word(part, kPartQueryDamage);
  if (damage != -1.0) return;
  damage = scan_part(
      part_list(part), -1.0,
      [](double& r, int32_t e, int32_t cls) {
        if (element_fail_(e, cls) == 0) r = std::max(r, max_damage_in_element_(e, cls));
      },
      [](double& total, double b) { total = std::max(total, b); });
  part_word(part, kPartQueryDamage) = damage;
}

double dmg_part_(int32_t part_id, int32_t component) {
  return history_part_max(part_id, component, kPartQueryDamageMax, true);
}

double epsp_part_(int32_t part_id, int32_t component) {
  return history_part_max(part_id, component, kPartQueryPlastic, false);
}

double pres_part_(int32_t part_id, int32_t component) {
  const std::lock_guard<std::mutex> lock(part_store_mutex);
  const int32_t part = find_part(part_id, component == 0);
  if (part == 0 || !part_store_ready(part)) return 0.0;
  const PartList list = part_list(part);
  if (list.size() <= 0) return stored_component(part, kPartQueryPressure, component);
  if (element_mat_type_(list.index(list.first), list.cls(list.first)) == kRigidMaterialType)
    return 0.0;
  if (part_word(part, kPartQueryPressure + 4) == 1.0)
    return stored_component(part, kPartQueryPressure, component);
  PointMax found = scan_part(
      list, PointMax{-kFar},
      [](PointMax& r, int32_t e, int32_t cls) {
        for (int32_t p = 1; p <= kStressPoints[cls]; ++p) {
          double s[6];
          get_stress_tensor_(e, cls, p, s);
          const double v = -(s[0] + s[1] + s[2]);
          if (v > r.best) r.best = v, r.index = e, r.cls = cls, r.point = p;
        }
      },
      [](PointMax& total, const PointMax& b) {
        if (b.best > total.best) total = b;
      });
  found.best /= 3.0;
  store_point_max(part, kPartQueryPressure, found);
  return stored_component(part, kPartQueryPressure, component);
}

double crr_part_(int32_t part_id, int32_t component, double tau) {
  const std::lock_guard<std::mutex> lock(part_store_mutex);
  const int32_t part = find_part(part_id, component == 0);
  if (part == 0 || !part_store_ready(part)) return 0.0;
  const int k = std::clamp(component, 0, 4);
  const double now = rg(kCurrentTime);
  // Valid at the time of its stamp; a record that holds nothing yet (stamp
  // and total 0) is computed.
  const bool empty = part_word(part, kPartQueryWeightStamp) == 0.0 &&
                     part_word(part, kPartQueryWeightStamp + 1) == 0.0;
  if (part_word(part, kPartQueryWeightStamp) == now && !empty)
    return part_word(part, kPartQueryWeightStamp + 1 + k);
  struct Sums {
    double w = 0.0, b = 0.0, a = 0.0, c[3] = {0.0, 0.0, 0.0};
  };
  Sums init;
  const Sums s = scan_part(
      part_list(part), init,
      [](Sums& r, int32_t e, int32_t cls) {
        if (element_fail_(e, cls) != 0) return;
        double w = 0.0, b = 0.0, a = 0.0;
        for (int32_t p = 1; p <= kClassPoints[cls]; ++p) {
          double h[4];  // variables 6, 9, 10
          get_history_variable_(e, cls, p, 6, h[0]);
          get_history_variable_(e, cls, p, 9, h[1]);
          get_history_variable_(e, cls, p, 10, h[2]);
          w += h[2];
          b += h[2] * h[0];
          a += h[1] * h[2];
        }
        if (!(w > 0.0)) return;
        std::array<double, 3> centre;
        element_center_(e, cls, centre);
        r.w += w, r.b += b, r.a += a;
        for (int i = 0; i < 3; ++i) r.c[i] += w * centre[static_cast<size_t>(i)];
      },
      [](Sums& total, const Sums& b) {
        total.w += b.w, total.b += b.b, total.a += b.a;
        for (int i = 0; i < 3; ++i) total.c[i] += b.c[i];
      });
  double total = s.w, centroid[3] = {s.c[0], s.c[1], s.c[2]};
  if (s.w > 0.0)
    for (double& v : centroid) v /= s.w;
  if (tau > 0.0) {
    const double previous = part_word(part, kPartQueryWeightStamp + 1);
    const double d = std::exp((part_word(part, kPartQueryWeightStamp) - now) / tau);
    total = (1.0 - d) * (total - previous) + previous;
  }
  part_word(part, kPartQueryWeightStamp) = now;
  part_word(part, kPartQueryWeightStamp + 1) = total;
  for (int i = 0; i < 3; ++i) part_word(part, kPartQueryWeightStamp + 2 + i) = centroid[i];
  part_word(part, kPartQueryWeightStamp + 5) = s.a / std::max(1e-20 + s.b, 1e-20);
  return part_word(part, kPartQueryWeightStamp + 1 + k);
}

// ---- Enclosed volumes -----------------------------------------------------------------------

namespace {

const double* face_vector(slot::R s, int32_t f) {
  return &db_at(s, 3LL * f - 2);
}

// The faces attached to geometry g (its cell lists joined), each once, in
// increasing face number.
const std::vector<int32_t>& geometry_face_list(int32_t g) {
  static thread_local std::vector<int32_t> faces;
  faces.clear();
  const int32_t c0 = db_at(slot::ip_geo_buk0, g), c1 = db_at(slot::ip_geo_buk0, g + 1);
  if (c1 <= c0) return faces;
  for (int32_t e = db_at(slot::ip_geo_list_ptr, c0 + 1); e < db_at(slot::ip_geo_list_ptr, c1 + 1);
       ++e)
    faces.push_back(db_at(slot::ip_geo_list, e));
  std::sort(faces.begin(), faces.end());
  faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
  return faces;
}

bool geometry_data_ready(int32_t g) {
  return db_capacity(kPoolR, slot::ip_geo_rdata) >= 10LL * g &&
         db_capacity(kPoolI, slot::ip_geo_buk0) > g && ig(kFaceCount) > 0;
}

double compute_geo_volume(int32_t g, int32_t which, double limit, int32_t mode) {
  double area = 0.0, n[3] = {0, 0, 0}, c[3] = {0, 0, 0}, v[3] = {0, 0, 0};
  for (int32_t f : geometry_face_list(g)) {
    if (db_at(slot::ip_face_ext, f) == 0) continue;
    const double a = db_at(slot::ip_face_area, f);
    const double* nf = face_vector(slot::ip_face_norm, f);
    const double* cf = face_vector(slot::ip_face_center, f);
    area += a;
    for (int i = 0; i < 3; ++i) {
      n[i] += nf[i] * a;
      c[i] += cf[i] * a;
      v[i] += nf[i] * cf[i] * a;
    }
  }
  // Without exterior faces nothing is enclosed: open along every axis (the
  // ratios would be 0/0 and the volume NaN).
  double open[3] = {1.0, 1.0, 1.0}, vol[3] = {0.0, 0.0, 0.0};
  if (area > 0.0)
    for (int i = 0; i < 3; ++i) {
      open[i] = std::abs(n[i]) / area;
      vol[i] = std::abs(v[i] - n[i] * c[i] / area);
    }
  switch (mode) {
    case 1:
    case 2:
    case 3:
      open[mode - 1] = limit;
      break;
    case 4:
      open[0] = open[1] = limit;
      break;
    case 5:
      open[1] = open[2] = limit;
      break;
    case 6:
      open[0] = open[2] = limit;
      break;
    default:
      break;
  }
  const double m = std::min({open[0], open[1], open[2]});
  double result = m == open[0] ? vol[0] : (m == open[1] ? vol[1] : vol[2]);
  if (limit > 0.0 && std::max({open[0], open[1], open[2]}) > limit) result = -kFar;
  double& stored = db_at(slot::ip_geo_rdata, 10LL * (g - 1) + (which == 1 ? 1 : 2));
  if (which != 1 || result != -kFar) stored = result;
  if (m > 0.1)
    error0_(0, 0, 0, 0, which == 1 ? kMsgFreeVolGeo0InvalidNumbers : kMsgFreeVolGeoInvalidNumbers,
            1);
  return result;
}

}  // namespace

double geo_volume_(int32_t geometry_id, int32_t which, double limit, int32_t mode) {
  // Expressions may be evaluated by several threads; the kept volume is shared.
  const std::lock_guard<std::mutex> lock(part_store_mutex);
  const int32_t count = sets_detail::geo_count();
  double last = 0.0;
  for (int32_t g = 1; g <= count; ++g) {
    if (!geometry_data_ready(g) || sets_detail::geo_int(g, 1) != geometry_id) continue;
    const double stored = db_at(slot::ip_geo_rdata, 10LL * (g - 1) + (which == 1 ? 1 : 2));
    if (stored == 0.0) return compute_geo_volume(g, which, limit, mode);
    last = stored;
  }
  return std::abs(last);
}

double geo_volume_rate_(int32_t geometry_id) {
  const int32_t count = sets_detail::geo_count();
  double rate = 0.0;
  for (int32_t g = 1; g <= count; ++g) {
    if (!geometry_data_ready(g) || sets_detail::geo_int(g, 1) != geometry_id) continue;
    for (int32_t f : geometry_face_list(g)) {
      const int32_t* node = &db_at(slot::ip_face_1, 6LL * (f - 1) + 1);
      const int corners = node[3] != 0 && node[3] != node[2] ? 4 : 3;
      double vf[3] = {0, 0, 0};
      for (int k = 0; k < corners; ++k)
        for (int i = 0; i < 3; ++i) vf[i] += db_at(slot::ip_node_velo, 3LL * node[k] - 2 + i);
      for (double& x : vf) x /= corners;
      rate -= dot_(vf, face_vector(slot::ip_face_norm, f)) * db_at(slot::ip_face_area, f);
    }
  }
  return rate;
}

double face_set_volume_(int32_t k) {
  if (k < 1 || k > ig(kFaceSetCount) || db_capacity(kPoolI, slot::ip_face_set_ptr) <= k) return 0.0;
  const int32_t first = db_at(slot::ip_face_set_ptr, k), end = db_at(slot::ip_face_set_ptr, k + 1);
  if (end <= first) return 0.0;
  double v[3] = {0, 0, 0};
  for (int32_t e = first; e < end; ++e) {
    const int32_t f = db_at(slot::ip_face_set_list, e);
    const double a = db_at(slot::ip_face_area, f);
    const double* n = face_vector(slot::ip_face_norm, f);
    const double* c = face_vector(slot::ip_face_center, f);
    for (int i = 0; i < 3; ++i) v[i] += c[i] * n[i] * a;
  }
  for (double& x : v) x = std::abs(x);
  // The pair that agrees best; ties go to x-y, then y-z.
  const double dxy = std::abs(v[0] - v[1]), dyz = std::abs(v[1] - v[2]),
               dzx = std::abs(v[2] - v[0]);
  double p = v[0], q = v[1];
  if (dyz < dxy && dyz <= dzx)
    p = v[1], q = v[2];
  else if (dzx < dxy && dzx < dyz)
    p = v[2], q = v[0];
  if (std::min(p, q) / std::max(p, q) < 0.9) error0_(0, 0, 0, 0, kMsgFreeVolfsInvalidNumbers, 1);
  return 0.5 * (p + q);
}

// ---- Nearest exterior face --------------------------------------------------------------------

namespace {
// A cell number from a whole double, kept within 64-bit reach.
int64_t to_cell(double x) {
  return static_cast<int64_t>(std::clamp(x, -4.0e9, 4.0e9));
}
}  // namespace

void dist_surf_(std::span<const double, 3> point, double& distance, int32_t mode,
                std::span<const double, 3> direction, int32_t& face) {
  distance = kFar;
  face = 0;
  if (db_capacity(kPoolI, slot::ip_face_ext_nbuk) < 3 ||
      db_capacity(kPoolR, slot::ip_face_ext_bound) < 6)
    return;
  int32_t nb[3];
  double lo[3], size[3], m[3];
  for (int i = 0; i < 3; ++i) {
    nb[i] = db_at(slot::ip_face_ext_nbuk, i + 1);
    lo[i] = db_at(slot::ip_face_ext_bound, i + 1);
    size[i] = (db_at(slot::ip_face_ext_bound, i + 4) - lo[i]) / nb[i];
    if (nb[i] < 1 || !(size[i] > 0.0) || !std::isfinite(point[i])) return;
    m[i] = (point[i] - lo[i]) / size[i];
  }
  if (db_capacity(kPoolI, slot::ip_face_ext_ptr) <= int64_t{nb[0]} * nb[1] * nb[2]) return;
  const double s_min = std::min({size[0], size[1], size[2]});
  const double s_max = std::max({size[0], size[1], size[2]});
  // The point's cell (truncated, kept within reach of the grid).
  int64_t cell[3];
  for (int i = 0; i < 3; ++i) cell[i] = static_cast<int64_t>(std::clamp(1.0 + m[i], -2.0e9, 2.0e9));
  // Rings whose shell cannot reach any cell centre are skipped; the search
  // ends once the box covers the grid and the shell has passed every cell.
  double near2 = 0.0, far2 = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double hi = lo[i] + nb[i] * size[i];
    const double out = std::max({lo[i] - point[i], point[i] - hi, 0.0});
    const double span = std::max(std::abs(point[i] - lo[i]), std::abs(point[i] - hi));
    near2 += out * out;
    far2 += span * span;
  }
  const double reach = std::sqrt(far2);
  int64_t ring = std::max<int64_t>(1, static_cast<int64_t>((std::sqrt(near2) - s_max) / s_min));
  double d[3] = {direction[0], direction[1], direction[2]}, length = 0.0;
  if (mode == 1) normalize_(d, length);
  auto x = [](int32_t n) { return &db_at(slot::ip_node_coord, 3LL * n - 2); };
  for (;; ++ring) {
    const double radius = static_cast<double>(ring) * s_min;
    int64_t from[3], to[3];
    bool covers = true;
    for (int i = 0; i < 3; ++i) {
      from[i] = std::max<int64_t>(1, cell[i] - ring);
      to[i] = std::min<int64_t>(nb[i], cell[i] + ring);
      covers = covers && from[i] == 1 && to[i] == nb[i];
    }
    bool accepted = false;
    // Only the cells whose centre can lie in the shell are visited: per (i, j)
    // column the k-range of |z| <= the shell radius less the z-range inside
    // the shell's inner radius, both widened by a cell; the exact test below
    // decides, so the cells examined and their order are those of the box.
    const double outer2 = radius * radius, inner = radius - s_max;
    for (int64_t i = from[0]; i <= to[0]; ++i) {
      const double rx = (static_cast<double>(i) - 0.5 - m[0]) * size[0];
      if (rx * rx > outer2) continue;
      for (int64_t j = from[1]; j <= to[1]; ++j) {
        const double ry = (static_cast<double>(j) - 0.5 - m[1]) * size[1];
        const double rest = outer2 - rx * rx - ry * ry;
        if (rest < 0.0) continue;
        const double half = std::sqrt(rest) / size[2], centre = m[2] + 0.5;
        const double rest_in = inner > 0.0 ? inner * inner - rx * rx - ry * ry : -1.0;
        const double hole = rest_in > 0.0 ? std::sqrt(rest_in) / size[2] : -1.0;
        const int64_t k_lo = std::max(from[2], to_cell(std::floor(centre - half)) - 1);
        const int64_t k_hi = std::min(to[2], to_cell(std::ceil(centre + half)) + 1);
        const int64_t hole_lo = hole > 0.0 ? to_cell(std::ceil(centre - hole)) + 1 : 1;
        const int64_t hole_hi = hole > 0.0 ? to_cell(std::floor(centre + hole)) - 1 : 0;
        for (int64_t k = k_lo; k <= k_hi; ++k) {
          if (k >= hole_lo && k <= hole_hi) {
            k = hole_hi;
            continue;
          }
          const int64_t c = i + nb[0] * ((j - 1) + nb[1] * (k - 1));
          const int32_t first = db_at(slot::ip_face_ext_ptr, c),
                        end = db_at(slot::ip_face_ext_ptr, c + 1);
          if (end <= first) continue;
          const double r[3] = {(static_cast<double>(i) - 0.5 - m[0]) * size[0],
                               (static_cast<double>(j) - 0.5 - m[1]) * size[1],
                               (static_cast<double>(k) - 0.5 - m[2]) * size[2]};
          const double e = std::sqrt(dot_(r, r));
          if (e < radius - s_max || e > radius) continue;
          for (int32_t b = first; b < end; ++b) {
            const int32_t f = db_at(slot::ip_face_ext_buk, b);
            const int32_t* node = &db_at(slot::ip_face_1, 6LL * (f - 1) + 1);
            const int32_t fourth = node[3] != 0 ? node[3] : node[2];
            if (mode == 1) {
              const int corners = node[3] != 0 ? 4 : 3;
              double centroid[3] = {0, 0, 0};
              for (int q = 0; q < corners; ++q)
                for (int a = 0; a < 3; ++a) centroid[a] += x(node[q])[a] / corners;
              const double to_point[3] = {point[0] - centroid[0], point[1] - centroid[1],
                                          point[2] - centroid[2]};
              if (dot_(to_point, d) > 0.0) continue;
              double u[3], w[3], normal[3], l = 0.0;
              for (int a = 0; a < 3; ++a)
                u[a] = x(node[2])[a] - x(node[0])[a], w[a] = x(fourth)[a] - x(node[1])[a];
              cross_(u, w, normal);
              normalize_(normal, l);
              if (dot_(normal, d) < 0.3) continue;
            }
            double normal_distance = 0.0, dist = 1e10;
            const int32_t type = node[4];
            geo_check_inside_(x(node[0]), x(node[1]), x(node[2]), point.data(), normal_distance,
                              dist);
            if (type != 1 && type != 3 && type != 5)
              geo_check_inside_(x(node[0]), x(node[2]), x(fourth), point.data(), normal_distance,
                                dist);
            accepted = true;
            if (dist < distance) distance = dist, face = f;
          }
        }
      }
    }
    if (accepted) return;
    if (covers && radius - s_max > reach) return;
  }
}

// ---- Buried charge and waves ------------------------------------------------------------------

void mine_dry_(std::span<const double> parameters, double& pressure, int32_t count) {
  ig(kNodeParticleLoadMode) = 2;
  auto p = [&](size_t k) { return k < parameters.size() ? parameters[k] : 0.0; };
  const double w = p(0), xc = p(1), yc = p(2), zc = p(3), zg = p(4);
  const double f = count == 6 ? p(5) : 1.0;
  const double a = 4.5e6 * w;
  const double t0 = 60000.0 / std::cbrt(a);
  const double b = std::pow(0.0002984199963975698 * w, 2.0 / 3.0);
  if (ig(kModelUnitSystem) == 0) {
    // In the context of the command being evaluated, else of "FUNCTION".
    const int32_t context = ig(kMessageKeywordId) != 0 ? -1 : kFunctionKeyword;
    error0_(context, -1, -1, -1, kMsgMineDryNeedsUnitSystem, 1);
  }
  auto scale = [](int32_t q) { return rg(kModelScaleFactorFirst + q - 1); };
  const double fl = scale(kQuantityLength), ft = scale(kQuantityTime), fp = scale(kQuantityStress),
               fv = scale(kQuantityVelocity);
  const double t0s = t0 / ft, c = 2000.0 * fv;
  const double x = expression_variable(kVarX), y = expression_variable(kVarY),
               z = expression_variable(kVarZ);
  const double n[3] = {expression_variable(kVarXnorm), expression_variable(kVarXnorm + 1),
                       expression_variable(kVarXnorm + 2)};
  const double dist = expression_variable(kVarDistance), t = rg(kCurrentTime);
  const double delta[3] = {x - xc, y - yc, z - zc};
  const double rh = std::hypot(delta[0], delta[1]);
  const double r = std::sqrt(dot_(delta, delta));
  const double u[3] = {delta[0] / r, delta[1] / r, delta[2] / r};
  const double decay = std::max(0.2 / (r * f / c), t0s / f);
  const double h = (z - zc) / fl;
  const double arrival = (r - dist) * f / c;
  const double un = dot_(u, n);
  pressure = 0.0;
  if (n[2] >= 0.0 || !(h > 0.0) || !(arrival < t) || un > 0.0) return;
  const double depth = (zg - zc) / fl, rho = rh / fl;
  const double g = depth / (std::pow(h, 1.25) * std::pow(3.141592653589793 * b, 0.375) *
                            std::tanh(std::pow(2.2 * depth / h, 1.5)));
  const double s = rho != 0.0 ? std::pow(std::tanh(0.958899974822998 * g * rho) / (g * rho), 3.25)
                              : 0.8725000023841858;
  const double impulse = 0.1352 * (1.0 + 0.778 * depth / h) * s * std::sqrt(1600.0 * a / h);
  pressure = un * un / (u[2] * u[2]) * decay * impulse * ft * std::exp(-decay * (t - arrival)) * fp;
}

namespace {
struct Wave {
  double k, omega, theta, amplitude;
};
Wave airy(double lambda, double height, double x, double g) {
  constexpr double kTwoPi = 6.283185307179586;
  const double k = kTwoPi / lambda, omega = std::sqrt(g * kTwoPi / lambda);
  return {k, omega, k * x - omega * expression_variable(kVarTime), 0.5 * height};
}
double arg(std::span<const double> p, size_t k) {
  return k < p.size() ? p[k] : 0.0;
}
}  // namespace

void airy_wave_(std::span<const double> parameters, double& elevation) {
  const Wave w =
      airy(arg(parameters, 0), arg(parameters, 1), arg(parameters, 2), arg(parameters, 3));
  elevation = w.amplitude * std::sin(w.theta);
}

void airy_particle_velocity_(std::span<const double> parameters, double& velocity) {
  const double z = arg(parameters, 3);
  const Wave w =
      airy(arg(parameters, 0), arg(parameters, 1), arg(parameters, 2), arg(parameters, 4));
  velocity = z > w.amplitude * std::sin(w.theta)
                 ? 0.0
                 : w.omega * w.amplitude * std::exp(w.k * z) * std::cos(w.theta);
}

void airy_relative_velocity_(std::span<const double> parameters, double& velocity) {
  double u = 0.0;
  airy_particle_velocity_(parameters, u);
  const double z = arg(parameters, 3);
  const Wave w =
      airy(arg(parameters, 0), arg(parameters, 1), arg(parameters, 2), arg(parameters, 4));
  if (z > w.amplitude * std::sin(w.theta)) {
    velocity = 0.0;
    return;
  }
  velocity = (expression_variable(kVarVx) - u) * expression_variable(kVarXnorm) +
             expression_variable(kVarVx + 1) * expression_variable(kVarXnorm + 1) +
             expression_variable(kVarVx + 2) * expression_variable(kVarXnorm + 2);
}

// ---- Node coordinates from the deck ---------------------------------------------------------

void get_node_coordinate_init_(int32_t node_id, int32_t& position, std::span<double, 3> xyz) {
  position = 0;
  const int32_t records = keyword_command_count(kKeywordNode);
  if (records < 1) return;
  const int64_t iw = std::max<int64_t>(1, keyword_record_length(0, kKeywordNode));
  const int64_t rw = std::max<int64_t>(3, keyword_record_length(1, kKeywordNode));
  const slot::I ids = db_sub(slot::ip_ikey, kKeywordNode);
  const slot::R reals = db_sub(slot::ip_rkey, kKeywordNode);
  if (db_capacity(kPoolI, ids) < iw * records || db_capacity(kPoolR, reals) < rw * records) return;
  for (int32_t k = 1; k <= records; ++k) {
    if (db_at(ids, iw * (k - 1) + 1) != node_id) continue;
    position = k;
    for (int i = 0; i < 3; ++i) xyz[static_cast<size_t>(i)] = db_at(reals, rw * (k - 1) + 1 + i);
    return;
  }
}
