// Heat across the faces that touch through CONTACT commands with a thermal
// function: every contact point that touches a partner triangle exchanges
// heat between the mean temperatures of the points next to the two faces,
// through the conductance that the thermal function gives at the contact
// pressure. The exchanges read the temperatures of the start of the call;
// they are limited per face so that no face passes the mean of the faces it
// exchanged with, gathered per face in entry order and then spread over the
// points of each face.
#include <omp.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "contact/contact_records.h"
#include "curves.h"
#include "database.h"
#include "element_state.h"
#include "expressions.h"
#include "globals.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "thermal/interface_heat.h"
#include "thermal/thermal_internal.h"

namespace {

// A capacity of 0 takes part as a very large one.
constexpr double kNoCapacity = 1e50;

struct FaceSums {
  double capacity = 0.0;     // sum of the point capacities
  double temperature = 0.0;  // capacity-weighted mean
  bool valid = false;        // the element carries a temperature and holds the face
};

// One exchange between the face of a point (a) and the face it touches (b).
struct Exchange {
  int32_t a, b, command;
  double q;     // heat into a
  double area;  // area of the point
};

struct Work {
  std::vector<FaceSums> sums;
  std::vector<Exchange> exchanges;
  // Per face: the change of the call, the capacity and capacity x temperature
  // of its partners, the factor of its exchanges.
  std::vector<double> change, partner_c, partner_ct, factor;
};
Work& work() {
  static Work w;
  return w;
}

const double* material_row(int32_t e, int32_t c) {
  return &db_at(slot::ip_mat_parm, kMaterialWords * (element_mat_id_(e, c) - 1) + 1);
}

int32_t temperature_slot(int32_t e, int32_t c) {
  return material_type_entry(location_of_temperature_, element_mat_type_(e, c));
}

// Capacity and mean temperature of the points of element (e, c) next to face f.
FaceSums face_sums(int32_t f, int32_t e, int32_t c) {
  FaceSums s;
  const int32_t slot_t = temperature_slot(e, c);
  const int32_t local = slot_t == 0 ? 0 : local_face_of(e, c, f);
  if (local == 0) return s;
  std::array<int32_t, 16> points{};
  int32_t n = 0;
  element_face_ip_list_(c, local, points, n);
  if (n == 0) return s;
  const double* mat = material_row(e, c);
  // The mean about the first point's temperature: exact for equal points.
  double t0 = 0.0, ct = 0.0;
  int32_t stride = 0;
  const double* temperature = point_temperatures(e, c, slot_t, stride);
  for (int32_t k = 0; k < n; ++k) {
    const double t = temperature[static_cast<int64_t>(points[k] - 1) * stride];
    if (k == 0) t0 = t;
    double cap = point_capacity(e, c, points[k], mat, t);
    if (cap == 0.0) cap = kNoCapacity;
    s.capacity += cap;
    ct += cap * (t - t0);
  }
  s.temperature = t0 + ct / s.capacity;
  s.valid = true;
  return s;
}

// Activation flags of a contact triangle: in the contact, outside its geometry.
constexpr int32_t kInContact = 1, kOutsideGeometry = 2;

// Whether triangle t takes part in the contact this cycle: a triangle that
// stopped taking part (its element failed, its face turned interior) keeps
// the partners of its last cycle, which the contact no longer refreshes.
bool takes_part(int32_t t) {
  const int32_t flags = db_at(slot::ip_csup_active, t);
  if ((flags & kInContact) == 0 || (flags & kOutsideGeometry) != 0) return false;
  return db_at(slot::ip_face_ext, db_at(slot::ip_csup_face, t)) != 0;
}

// The triangle point j touches, 0 for none.
int32_t touched(int32_t j, int32_t points, bool device, int32_t columns) {
  const int32_t m = db_at(slot::ip_csup_master, j);
  if (!device || m == 0) return m;
  if (m < 1 || m > columns) return 0;
  return db_at(slot::ip_csup_gpu_coll, static_cast<int64_t>(m - 1) * points + j);
}

bool any_thermal_function(int32_t contacts) {
  for (int32_t k = 1; k <= contacts; ++k)
    if (contact_idat(k, csup_idat::kThermalFunction) != 0) return true;
  return false;
}

// Whether the lookups of the exchange may run on several threads: every
// thermal and stiffness function of the commands and every heat-capacity
// curve of the materials is tabulated (such lookups write nothing).
bool lookups_tabulated(int32_t contacts) {
  const auto tabulated = [](int32_t c) { return c == 0 || function_type_(c) == kCurveTabulated; };
  for (int32_t k = 1; k <= contacts; ++k)
    if (!tabulated(contact_idat(k, csup_idat::kThermalFunction)) ||
        !tabulated(contact_idat(k, csup_idat::kStiffnessFunction)))
      return false;
  for (int32_t m = 1; m <= ig(kMaterialCount); ++m)
    if (!tabulated(static_cast<int32_t>(std::lround(db_at(
            slot::ip_mat_parm, kMaterialWords * (m - 1) + thermal_word::kCapacityCurve + 1)))))
      return false;
  return true;
}

// Per-point results of the exchange pass.
struct PointWork {
  std::vector<int32_t> active;          // triangles with a touching point, in order
  std::vector<uint8_t> needed;          // per triangle: its face sums are read
  std::vector<uint8_t> usable;          // per triangle: it takes part this cycle
  std::vector<FaceSums> sums;           // per triangle: the sums of its face
  std::vector<double> q, area;          // per point: heat into the point's face, point area
  std::vector<int32_t> other, command;  // per point: the touched face (0 none), the command
};
PointWork& point_work() {
  static PointWork p;
  return p;
}

// Step 1: the exchanges of every touching point. The triangles that take
// part and those they touch are found first; their face sums and the
// exchanges of their points are independent of each other and run in
// parallel when every lookup is tabulated; the exchanges are then gathered
// in entry and point order, so the result does not depend on the threads.
void gather(Work& w, int32_t triangles, int32_t points, int32_t contacts) {
  const bool device = ig(kGpuContact) == 1;
  const int32_t columns = ig(kCandidatesPerContactPoint);
  const int32_t parts = ig(kPartCount);
  const double dt = rg(kTimeStep), time = expression_clock();
  PointWork& p = point_work();
  p.active.clear();
  p.needed.assign(static_cast<size_t>(triangles) + 1, 0);
  if (static_cast<int32_t>(p.q.size()) < points + 1) {
    p.q.resize(static_cast<size_t>(points) + 1);
    p.area.resize(static_cast<size_t>(points) + 1);
    p.other.resize(static_cast<size_t>(points) + 1);
    p.command.resize(static_cast<size_t>(points) + 1);
  }
  if (static_cast<int32_t>(p.sums.size()) < triangles + 1)
    p.sums.resize(static_cast<size_t>(triangles) + 1);
  const int32_t* ptr = &db_at(slot::ip_csup_ptr_pene, 1);
  p.usable.resize(static_cast<size_t>(triangles) + 1);
  for (int32_t t = 1; t <= triangles; ++t) p.usable[t] = takes_part(t) ? 1 : 0;
  for (int32_t i = 1; i <= triangles; ++i) {
    if (p.usable[i] == 0) continue;
    bool touching = false;
    for (int32_t j = ptr[i - 1]; j < ptr[i]; ++j) {
      const int32_t m = touched(j, points, device, columns);
      if (m < 1 || m > triangles || p.usable[m] == 0) continue;
      touching = true;
      p.needed[m] = 1;
    }
    if (!touching) continue;
    p.needed[i] = 1;
    p.active.push_back(i);
  }
  const bool parallel = omp_get_max_threads() > 1 && !omp_in_parallel() && p.active.size() >= 256 &&
                        lookups_tabulated(contacts);
  const auto face_of = [](int32_t t) { return db_at(slot::ip_csup_face, t); };
#pragma omp parallel for schedule(static) if (parallel)
  for (int32_t t = 1; t <= triangles; ++t) {
    if (p.needed[t] == 0) continue;
    const int32_t e = db_at(slot::ip_csup_element, 2LL * t - 1);
    const int32_t c = db_at(slot::ip_csup_element, 2LL * t);
    p.sums[t] = face_sums(face_of(t), e, c);
  }
  const int32_t count = static_cast<int32_t>(p.active.size());
#pragma omp parallel for schedule(dynamic, 64) if (parallel)
  for (int32_t x = 0; x < count; ++x) {
    const int32_t i = p.active[x];
    const int32_t first = ptr[i - 1], end = ptr[i];
    const int32_t n = end - first;
    for (int32_t j = first; j < end; ++j) p.other[j] = 0;
    const int32_t face_i = face_of(i);
    const FaceSums& own = p.sums[i];
    if (!own.valid) continue;
    double d = 0.0;
    for (int32_t j = first; j < end; ++j) d += db_at(slot::ip_csup_pene, j);
    d /= n;
    const double a = static_cast<double>(db_at(slot::ip_csup_area, i)) / n;
    const int32_t part_i = std::abs(db_at(slot::ip_csup_part, i));
    for (int32_t j = first; j < end; ++j) {
      const int32_t m = touched(j, points, device, columns);
      if (m < 1 || m > triangles || p.usable[m] == 0) continue;
      const int32_t face_m = face_of(m);
      if (face_m == face_i) continue;
      const FaceSums& other = p.sums[m];
      if (!other.valid) continue;
      const int32_t part_m = std::abs(db_at(slot::ip_csup_part, m));
      if (part_i < 1 || part_m < 1) continue;
      const int32_t k = std::abs(
          db_at(slot::ip_csup_p2p_cid, static_cast<int64_t>(parts) * (part_m - 1) + part_i));
      if (k == 0) continue;
      // A command outside its activation window exerts no force, and its
      // points keep the partner of their last active cycle: no heat either.
      if (time < contact_rdat(k, csup_rdat::kActivationTime) ||
          time > contact_rdat(k, csup_rdat::kDeactivationTime))
        continue;
      const int32_t thermal = contact_idat(k, csup_idat::kThermalFunction);
      if (thermal == 0) continue;
      const int32_t stiffness_function = contact_idat(k, csup_idat::kStiffnessFunction);
      double stiffness = contact_rdat(k, csup_rdat::kPenaltyStiffness);
      if (stiffness_function != 0) load_curve_(stiffness_function, time, stiffness);
      if (stiffness == 0.0)
        stiffness = std::min<double>(db_at(slot::ip_csup_pstiff, part_i),
                                     db_at(slot::ip_csup_pstiff, part_m));
      const double pressure = stiffness * d;
      // The argument of a thermal function given as an expression (such a
      // function keeps this pass on the calling thread).
      if (!parallel) expression_variable(kVarPressure) = pressure;
      double h = 0.0;
      load_curve_(thermal, pressure, h);
      if (h == 0.0) continue;
      // Under a two-way command the points of both sides conduct, each with
      // half the conductance; a one-way command has points on one side only.
      if (contact_idat(k, csup_idat::kOneWayFlag) == 0) h *= 0.5;
      const double g = h * a * dt;
      p.q[j] = interface_heat::exchange(g, own.capacity, other.capacity, own.temperature,
                                        other.temperature);
      p.area[j] = a;
      p.other[j] = m;
      p.command[j] = k;
    }
  }
  for (int32_t i : p.active) {
    if (!p.sums[i].valid) continue;
    const int32_t face_i = face_of(i);
    w.sums[face_i] = p.sums[i];
    for (int32_t j = ptr[i - 1]; j < ptr[i]; ++j) {
      const int32_t m = p.other[j];
      if (m == 0) continue;
      const int32_t face_m = face_of(m);
      w.sums[face_m] = p.sums[m];
      w.exchanges.push_back({face_i, face_m, p.command[j], p.q[j], p.area[j]});
    }
  }
}

// Step 2: the limit of every face, then the scaled exchanges into the face
// changes, covered fractions and heat totals, in entry order.
void limit_and_book(Work& w) {
  for (const Exchange& x : w.exchanges) {
    const FaceSums &sa = w.sums[x.a], &sb = w.sums[x.b];
    w.change[x.a] += x.q / sa.capacity;
    w.change[x.b] -= x.q / sb.capacity;
    w.partner_c[x.a] += sb.capacity;
    w.partner_ct[x.a] += sb.capacity * sb.temperature;
    w.partner_c[x.b] += sa.capacity;
    w.partner_ct[x.b] += sa.capacity * sa.temperature;
  }
  for (const Exchange& x : w.exchanges)
    for (int32_t f : {x.a, x.b}) {
      if (w.factor[f] >= 0.0) continue;
      w.factor[f] = interface_heat::face_factor(w.change[f], w.sums[f].temperature,
                                                w.partner_ct[f] / w.partner_c[f]);
    }
  for (const Exchange& x : w.exchanges) {
    w.change[x.a] = 0.0;
    w.change[x.b] = 0.0;
  }
  db_require_(kPoolR, slot::ip_face_shield, ig(kFaceCount));
  double* increment = &db_at(slot::ip_scratch_2, 1);
  double* shield = &db_at(slot::ip_face_shield, 1);
  const double* area = &db_at(slot::ip_face_area, 1);
  for (const Exchange& x : w.exchanges) {
    const double q = x.q * std::min(w.factor[x.a], w.factor[x.b]);
    increment[x.a - 1] += q / w.sums[x.a].capacity;
    increment[x.b - 1] -= q / w.sums[x.b].capacity;
    shield[x.a - 1] += x.area / area[x.a - 1];
    shield[x.b - 1] += x.area / area[x.b - 1];
    contact_rdat(x.command, csup_rdat::kHeatTransfer) += std::fabs(q);
  }
}

// Step 3: the face changes spread over the points next to each face.
void spread_changes(int32_t faces) {
  const int32_t* face_2 = &db_at(slot::ip_face_2, 1);
  const int32_t* face_3 = &db_at(slot::ip_face_3, 1);
  const int32_t* face_ext = &db_at(slot::ip_face_ext, 1);
  double* increment = &db_at(slot::ip_scratch_2, 1);
  for (int32_t f = 1; f <= faces; ++f) {
    const double d = increment[f - 1];
    if (d == 0.0) continue;
    increment[f - 1] = 0.0;
    int32_t e = 0, c = 0, slot_t = 0, n = 0;
    std::array<int32_t, 16> points{};
    thermal_contact_face_2_ip_(f, face_2, face_3, face_ext, e, c, slot_t, points, n);
    if (n == 0) continue;
    const double* mat = material_row(e, c);
    std::array<double, 16> cap{}, t{}, t_new{};
    int32_t stride = 0;
    double* temperature = point_temperatures(e, c, slot_t, stride);
    for (int32_t k = 0; k < n; ++k) {
      t[k] = temperature[static_cast<int64_t>(points[k] - 1) * stride];
      cap[k] = point_capacity(e, c, points[k], mat, t[k]);
      if (cap[k] == 0.0) cap[k] = kNoCapacity;
    }
    interface_heat::spread(n, cap.data(), t.data(), d, t_new.data());
    double& energy =
        db_at(slot::ip_part_rdata, kPartWords * (element_pid_(e, c) - 1) + kPartThermalEnergy);
    for (int32_t k = 0; k < n; ++k) {
      temperature[static_cast<int64_t>(points[k] - 1) * stride] = t_new[k];
      double c_new = point_capacity(e, c, points[k], mat, t_new[k]);
      if (c_new == 0.0) c_new = kNoCapacity;
      energy += c_new * d;
    }
  }
}

}  // namespace

void thermal_csup_() {
  const int32_t contacts = ig(kContactCount);
  if (contacts < 1 || !any_thermal_function(contacts)) return;
  const int32_t faces = ig(kFaceCount);
  const int32_t triangles = ig(kContactTriangleCount);
  const int32_t points = ig(kContactPointCount);
  if (faces < 1 || triangles < 1) return;
  Work& w = work();
  if (static_cast<int32_t>(w.sums.size()) < faces + 1) {
    w.sums.assign(static_cast<size_t>(faces) + 1, FaceSums{});
    w.change.assign(static_cast<size_t>(faces) + 1, 0.0);
    w.partner_c.assign(static_cast<size_t>(faces) + 1, 0.0);
    w.partner_ct.assign(static_cast<size_t>(faces) + 1, 0.0);
    w.factor.assign(static_cast<size_t>(faces) + 1, -1.0);
  }
  for (int32_t f = 1; f <= faces; ++f) db_at(slot::ip_scratch_2, f) = 0.0;
  w.exchanges.clear();
  gather(w, triangles, points, contacts);
  limit_and_book(w);
  for (const Exchange& x : w.exchanges)
    for (int32_t f : {x.a, x.b}) {
      w.partner_c[f] = 0.0;
      w.partner_ct[f] = 0.0;
      w.factor[f] = -1.0;
    }
  spread_changes(faces);
}
