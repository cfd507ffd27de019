// Crack criterion: the damage of the integration point next to every element
// corner at a split node accumulates in that corner's split record. Records
// at a crack front (crack-tip flag set) follow the crack-tip rules of the
// Cockcroft-Latham and brittle-fracture damage models instead, which take the
// distance from the point to the nearest crack-front edge as a crack length.
//
// Records touch only their own damage words, except the brittle tip records:
// the corners of a linear tetrahedron share one brittle damage, and every
// brittle tip adds to the crack direction of its master node. The plain and
// Cockcroft-Latham records therefore run in parallel over split nodes, and
// the brittle tip records after them, in split-node order, so the result does
// not depend on the thread count.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "mesh_access.h"
#include "node_splitting.h"
#include "numerics.h"

void regularize_compute_eps_min_max_();

namespace {

constexpr double kFar = 1.0e20;
constexpr int kDamageModelWord = 80;
constexpr int kCockcroftLatham = 2;
constexpr int kBrittleFracture = 8;
constexpr int32_t kBrittleHistoryType = 47;
constexpr int32_t kBrittleHistoryVariable = 13;
constexpr double kPi = 3.14159265358979323846;

// Integration points of the 64-point hexahedron averaged for corner k in the
// first cycle (row k for point k).
constexpr int32_t kHexcAvg[8][8] = {
    {1, 9, 16, 25, 33, 41, 49, 57},  {2, 10, 11, 27, 37, 42, 52, 58},
    {3, 12, 13, 29, 38, 48, 51, 59}, {4, 14, 15, 31, 36, 45, 50, 60},
    {5, 17, 24, 26, 34, 44, 53, 61}, {6, 18, 19, 28, 40, 43, 54, 62},
    {7, 20, 21, 30, 39, 47, 55, 63}, {8, 22, 23, 32, 35, 46, 56, 64}};

double stress_intensity_factor(int32_t cls) {
  return cls == 4 ? 1.12 : cls == 6 ? 1.1 : cls == 2 ? 1.37 : 1.0;
}
double tip_growth_factor(int32_t cls) {
  return cls == 2 ? 22.0 : cls == 6 ? 8.0 : 25.0;
}

double node_x(int32_t n, int k) {
  return db_at(slot::ip_node_coord, 3LL * (n - 1) + k + 1);
}

// Damage level of point p of element e from the GPU copy of the material
// stage, or from the history variables.
double point_level(int32_t e, int32_t cls, int32_t p, bool on_gpu) {
  if (!is_solid_class(cls)) return 0.0;
  if (on_gpu)
    return static_cast<double>(
        db_at(class_arrays(cls).gpu_dmg, int64_t{kClassPoints[cls]} * (e - 1) + p));
  return damage_level_split_(e, cls, p);
}

int32_t material_of(int32_t e, int32_t cls) {
  return db_at(slot::ip_part_matid, element_pid_(e, cls));
}

}  // namespace

void compute_crack_distance_(const double* x, int32_t first, int32_t last, double& a, double* n,
                             double& r, double* t) {
  a = kFar;
  r = kFar;
  for (int k = 0; k < 3; ++k) n[k] = t[k] = 0.0;
  auto tip = [](int32_t q) {
    if (q <= 0) return false;
    const int32_t own = split::n2g(q, 1);
    return own != 0 && split::field(own, split::kTip) != 0;
  };
  for (int32_t j = first; j <= last; ++j) {
    for (int32_t slot_k = 0; slot_k < 3; ++slot_k) {
      const int32_t f = split::field(j, split::kFaceFirst + slot_k);
      if (f == 0 || db_at(slot::ip_face_ext, f) != 1) continue;
      int32_t q[4];
      for (int k = 0; k < 4; ++k) q[k] = db_at(slot::ip_face_1, 6LL * (f - 1) + k + 1);
      const int corners = q[3] == 0 ? 3 : 4;
      for (int k = 0; k < corners; ++k) {
        const int32_t u = q[k], v = q[(k + 1) % corners];
        if (!tip(u) || !tip(v)) continue;
        double e[3], d[3], c[3];
        for (int i = 0; i < 3; ++i) {
          e[i] = node_x(v, i) - node_x(u, i);
          d[i] = x[i] - node_x(u, i);
        }
        double length = 0.0;
        normalize_(e, length);
        cross_(e, d, c);
        const double dist = std::sqrt(dot_(c, c));
        if (!(dist < a)) continue;
        a = dist;
        for (int i = 0; i < 3; ++i) n[i] = db_at(slot::ip_face_norm, 3LL * (f - 1) + i + 1);
        r = db_at(slot::ip_face_area, f) / length;
        cross_(n, e, t);
        double w[3];
        for (int i = 0; i < 3; ++i)
          w[i] = node_x(u, i) - db_at(slot::ip_face_center, 3LL * (f - 1) + i + 1);
        if (dot_(t, w) < 0.0)
          for (int i = 0; i < 3; ++i) t[i] = -t[i];
        double tl = 0.0;
        normalize_(t, tl);
      }
    }
  }
}

namespace {

struct Criterion {
  bool on_gpu = false;
  bool first_cycle = false;
  double dt = 0.0;

  // Level of record r this cycle (the stored level) and the level its
  // increment uses (the first-cycle row maximum for class 6).
  void levels(int32_t r, double& stored, double& used) const {
    const int32_t e = split::field(r, split::kElement), c = split::field(r, split::kClass);
    const int32_t p = split::field(r, split::kPoint);
    stored = point_level(e, c, p, on_gpu);
    if (c == kHexc) {
      const int32_t p2 = split::field(r, split::kPoint2);
      if (p2 >= 1) stored = std::max(stored, point_level(e, c, p2, on_gpu));
    }
    used = stored;
    if (c == kHexc && !on_gpu && first_cycle && p >= 1 && p <= 8) {
      double m = 0.0;
      for (int32_t q : kHexcAvg[p - 1]) m = std::max(m, damage_level_split_(e, c, q));
      used = m;
    }
  }

  bool skipped(int32_t r) const {
    return split::field(r, split::kPoint) == 0 ||
           element_fail_(split::field(r, split::kElement), split::field(r, split::kClass)) == 1;
  }

  int32_t tip_model(int32_t r) const {
    if (split::field(r, split::kTip) != 1) return 0;
    const int32_t m = material_of(split::field(r, split::kElement), split::field(r, split::kClass));
    return m >= 1 ? split::nearest(split::mat_parm(m, kDamageModelWord)) : 0;
  }

  void store(int32_t s, int32_t r, double value, double level) const {
    db_at(slot::ip_split_dmg, 2LL * (r - 1) + 1) = value;
    db_at(slot::ip_split_dmg, 2LL * (r - 1) + 2) = level;
    if (value >= 1.0) split::idata(s, split::kActive) = 1;
  }

  // A record without a brittle tip rule: plain accumulation or the
  // Cockcroft-Latham tip rule.
  void plain(int32_t s, int32_t r, int32_t model) const {
    double stored = 0.0, used = 0.0;
    levels(r, stored, used);
    double value = db_at(slot::ip_split_dmg, 2LL * (r - 1) + 1);
    const double increment = used - db_at(slot::ip_split_dmg, 2LL * (r - 1) + 2);
    double w = 1.0;
    if (model == kCockcroftLatham) {
      const int32_t e = split::field(r, split::kElement), c = split::field(r, split::kClass);
      const int32_t m = material_of(e, c);
      const double p82 = split::mat_parm(m, 82), p83 = split::mat_parm(m, 83);
      if (p82 != 0.0 && p83 != 0.0) {
        std::array<double, 3> x{};
        ip_coord_(e, c, split::field(r, split::kPoint), x);
        double a = 0.0, n[3], rf = 0.0, t[3];
        compute_crack_distance_(x.data(), split::ptr(s), split::ptr(s + 1) - 1, a, n, rf, t);
        // Without a crack-front edge there is no crack length: the record
        // accumulates as any other instead of failing at once.
        if (a < kFar) {
          w = 0.0;
          if (p83 < 0.0) {
            value = 1.0;
          } else {
            double g = tip_growth_factor(c) * std::sqrt(p82 * a / p83);
            g = std::isnan(g) ? 1.0 : std::max(g, 1.0);
            value = std::min(value + g * increment, 1.0);
          }
        }
      }
    }
    store(s, r, value + w * increment, stored);
  }

  void brittle(int32_t s, int32_t r) const {
    double stored = 0.0, used = 0.0;
    levels(r, stored, used);
    double value = db_at(slot::ip_split_dmg, 2LL * (r - 1) + 1);
    const double increment = used - db_at(slot::ip_split_dmg, 2LL * (r - 1) + 2);
    const int32_t e = split::field(r, split::kElement), c = split::field(r, split::kClass);
    const int32_t p = split::field(r, split::kPoint);
    const int32_t m = material_of(e, c);
    std::array<double, 3> x{};
    ip_coord_(e, c, p, x);
    std::array<double, 6> sigma{};
    get_stress_tensor_global_(e, c, p, sigma);
    double principal[3];
    eigval_3x3_symm_(sigma.data(), principal);
    const double s_max = std::max({principal[0], principal[1], principal[2]});
    double db = damage_level_brittle_(e, c, p);
    const double cap = split::mat_parm(m, 82) == 0.0 ? kFar : split::mat_parm(m, 82);
    const double kc = split::mat_parm(m, 83), nb = split::mat_parm(m, 85);
    double a = 0.0, n[3], rf = 0.0, t[3];
    compute_crack_distance_(x.data(), split::ptr(s), split::ptr(s + 1) - 1, a, n, rf, t);
    if (a < kFar) {
      const double y = 1.1716 * std::sqrt(kPi * a) * stress_intensity_factor(c);
      const double cw = std::sqrt(split::mat_parm(m, 2) / split::mat_parm(m, 1));
      const double period = 3.0 * rf / cw;
      const double limit = std::min(kc / y, cap);
      if (element_mat_type_(e, c) == kBrittleHistoryType)
        store_history_variable_(e, c, p, kBrittleHistoryVariable,
                                std::max(0.0, s_max / limit * kc));
      if (s_max <= limit) {
        db = std::max(0.0, db - dt / period);
      } else if (period > 0.0) {
        db += nb == 0.0 ? dt / period : dt / period * std::pow(s_max / limit, nb);
        db = std::min(db, 3.0);
      } else {
        db = 1.0;
      }
    }
    if (db >= 1.0) {
      const int32_t master = db_at(slot::ip_split_n2m, split::field(r, split::kNode));
      for (int k = 0; k < 3; ++k)
        db_at(slot::ip_node_cdir, 4LL * (master - 1) + k + 1) += static_cast<float>(t[k]);
      db_at(slot::ip_node_cdir, 4LL * (master - 1) + 4) += 1.0f;
    }
    value = std::max(value + increment, db);
    set_damage_level_brittle_(e, c, p, db);
    store(s, r, value, stored);
  }
};

}  // namespace

void node_splitting_1_() {
  const int32_t nodes = split::count();
  if (nodes <= 0) return;
  if (ig(kRegularisedDamage) == 1) regularize_compute_eps_min_max_();
  Criterion crit;
  crit.on_gpu = ig(kStressOnGpu) == 1;
  crit.first_cycle = rg(kCurrentTime) == rg(kStartTime);
  crit.dt = rg(kTimeStep);
  bool brittle_tips = false;
#pragma omp parallel for schedule(static) reduction(|| : brittle_tips)
  for (int32_t s = 1; s <= nodes; ++s) {
    for (int32_t r = split::ptr(s); r < split::ptr(s + 1); ++r) {
      if (crit.skipped(r)) continue;
      const int32_t model = crit.tip_model(r);
      if (model == kBrittleFracture) {
        brittle_tips = true;
        continue;
      }
      crit.plain(s, r, model);
    }
  }
  if (!brittle_tips) return;
  for (int32_t s = 1; s <= nodes; ++s)
    for (int32_t r = split::ptr(s); r < split::ptr(s + 1); ++r)
      if (!crit.skipped(r) && crit.tip_model(r) == kBrittleFracture) crit.brittle(s, r);
}
