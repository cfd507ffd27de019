// Heat conduction between solid elements: the conduction element and face
// lists of the model build, the conduction step of every heat step (the
// point temperatures even out towards the element mean, one heat flow per
// face from the hotter element's gradient, the change of each mean spread over
// its points) and the deposit of the heat gathered on exterior faces.
//
// The element passes run in parallel on the means of the start of the step;
// the heats are applied to the element means and the part energies in one
// pass in element order, so the result does not depend on the thread count.
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "class_arrays.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "mesh_setup.h"
#include "model/build/build_internal.h"
#include "numerics.h"
#include "thermal/conduction_kernels.h"
#include "thermal/thermal_internal.h"
#include "thermal_entry.h"

namespace {

using namespace conduction;

// Elements per thread below which a pass stays on the calling thread.
constexpr int32_t kParallelElements = 512;
// Decay factor of a hexahedron still to be made from its face centres.
constexpr double kDecayPending = -2.0;

int64_t ie(int32_t n, int w) {
  return static_cast<int64_t>(kElementInts) * (n - 1) + w + 1;
}
int64_t re(int32_t n, int w) {
  return static_cast<int64_t>(kElementReals) * (n - 1) + w + 1;
}
int64_t iff(int32_t n, int w) {
  return static_cast<int64_t>(kFaceInts) * (n - 1) + w + 1;
}
int64_t rf(int32_t n, int w) {
  return static_cast<int64_t>(kFaceReals) * (n - 1) + w + 1;
}

// Position (1-based) of face f in the element's face list, 0 when absent.
int32_t local_face(int32_t e, int32_t c, int32_t f) {
  std::array<int32_t, 6> faces{};
  int32_t count = 0;
  element_face_list_(e, c, faces, count);
  for (int32_t j = 0; j < count; ++j)
    if (faces[j] == f) return j + 1;
  return 0;
}

// The (element, class) of row j of the face pair table.
void pair_of(int32_t row, int32_t& e, int32_t& c) {
  e = db_at(slot::ip_face_3, 2LL * row - 1);
  c = db_at(slot::ip_face_3, 2LL * row);
}

}  // namespace

// ---- Lists of the model build --------------------------------------------------------

void init_heat_flux_(int32_t& element_records, int32_t& face_records, int32_t pass) {
  element_records = 0;
  face_records = 0;
  const int32_t ids = ig(kLargestElementId);
  std::vector<int32_t> map = work_table(static_cast<int64_t>(ids) + 1);
  const bool fill = pass == 2;
  const double* mat = db_view(slot::ip_mat_parm).data();

  // Conduction elements in the order of the global element table.
  for (int32_t id = 1; id <= ids; ++id) {
    const int32_t e = db_at(slot::ip_element_u2i, 3LL * id - 2);
    const int32_t c = db_at(slot::ip_element_u2i, 3LL * id);
    if (e < 1 || !is_solid_class(c)) continue;
    const int32_t m = element_mat_id_(e, c);
    const int32_t type = element_mat_type_(e, c);
    if (m < 1) continue;
    const double* r = mat + static_cast<int64_t>(kMaterialWords) * (m - 1);
    const double k = r[thermal_word::kConductivity];
    const double cap = r[thermal_word::kHeatCapacity];
    const double rho = r[0];
    const int32_t cap_curve = static_cast<int32_t>(r[thermal_word::kCapacityCurve]);
    const int32_t k_curve = static_cast<int32_t>(r[thermal_word::kConductivityCurve]);
    if (k == 0.0 && k_curve == 0 && type != kTripType) continue;
    const int32_t slot_t = material_type_entry(location_of_temperature_, type);
    if (slot_t == 0) continue;
    const int32_t n = ++element_records;
    map[id] = n;
    if (!fill) continue;
    const double volume = element_volume_(e, c);
    db_at(slot::ip_hflux_ielement, ie(n, kElement)) = e;
    db_at(slot::ip_hflux_ielement, ie(n, kClass)) = c;
    db_at(slot::ip_hflux_ielement, ie(n, kSlot)) = slot_t;
    db_at(slot::ip_hflux_ielement, ie(n, kConductivityCurve)) = k_curve;
    db_at(slot::ip_hflux_ielement, ie(n, kCapacityCurve)) = cap_curve;
    db_at(slot::ip_hflux_relement, re(n, kConductivity)) = k;
    db_at(slot::ip_hflux_relement, re(n, kCapacity)) =
        cap_curve != 0 ? volume * rho : volume * rho * cap;
  }

  // Conduction faces: faces shared by two conduction elements, and faces
  // across a split when node splitting is active.
  const int32_t faces = ig(::kFaceCount);
  const bool split =
      ig(kNodeSplittingOn) == 1 && db_capacity(kPoolI, slot::ip_split_face_neigh) >= faces;
  for (int32_t i = 1; i <= faces; ++i) {
    const int32_t first = db_at(slot::ip_face_2, i), end = db_at(slot::ip_face_2, i + 1);
    if (end <= first) continue;
    int32_t ea, ca, eb, cb, face_b = i;
    pair_of(first, ea, ca);
    if (end - first >= 2) {
      pair_of(end - 1, eb, cb);
    } else {
      if (!split) continue;
      const int32_t partner = db_at(slot::ip_split_face_neigh, i);
      if (partner < 1 || partner > faces) continue;
      const int32_t pf = db_at(slot::ip_face_2, partner);
      if (db_at(slot::ip_face_2, partner + 1) <= pf) continue;
      pair_of(pf, eb, cb);
      face_b = partner;
    }
    const int32_t la = local_face(ea, ca, i), lb = local_face(eb, cb, face_b);
    const int32_t ua = element_i2u_(ea, ca), ub = element_i2u_(eb, cb);
    const int32_t a = ua >= 1 && ua <= ids ? map[ua] : 0;
    const int32_t b = ub >= 1 && ub <= ids ? map[ub] : 0;
    if (a == 0 || b == 0) continue;
    const int32_t n = ++face_records;
    if (!fill) continue;
    db_at(slot::ip_hflux_iface, iff(n, kFace)) = i;
    db_at(slot::ip_hflux_iface, iff(n, kFirst)) = a;
    db_at(slot::ip_hflux_iface, iff(n, kSecond)) = b;
    db_at(slot::ip_hflux_iface, iff(n, kFirstCurve)) =
        db_at(slot::ip_hflux_ielement, ie(a, kConductivityCurve));
    db_at(slot::ip_hflux_iface, iff(n, kSecondCurve)) =
        db_at(slot::ip_hflux_ielement, ie(b, kConductivityCurve));
    db_at(slot::ip_hflux_rface, rf(n, kFaceConductivity)) =
        harmonic_mean(db_at(slot::ip_hflux_relement, re(a, kConductivity)),
                      db_at(slot::ip_hflux_relement, re(b, kConductivity)));
    for (const auto& [x, local] : {std::pair{a, la}, std::pair{b, lb}}) {
      int32_t& count = db_at(slot::ip_hflux_ielement, ie(x, kFaceSlots));
      if (count >= kMaxFaces) continue;
      db_at(slot::ip_hflux_ielement, ie(x, kFaceFirst + count)) = n;
      db_at(slot::ip_hflux_ielement, ie(x, kLocalFirst + count)) = local;
      ++count;
    }
  }
  if (fill) {
    ig(kConductionElementCount) = element_records;
    ig(kConductionFaceCount) = face_records;
  }
}

// ---- The conduction step -------------------------------------------------------------

namespace {

// Working values of one step, kept from step to step.
struct StepWork {
  std::vector<double> heat;      // per element and face slot: heat through it (0: none)
  std::vector<double> capacity;  // per element: heat capacity at its mean (0: failed)
  std::vector<double> mean;      // per element: its mean at the start (word 3 of its record)
  std::vector<double> decay;     // per element: decay factor of its points (-1: none)
  std::vector<double> conduct;   // per element: conductivity and volume (for the decay of
  std::vector<double> volume;    // a hexahedron, whose length needs its face centres)
  std::vector<int32_t> other;    // per element and face slot: the element across it
  std::vector<int32_t> part;     // per element: its part
  std::vector<double*> temps;    // per element: its first point's temperature
  std::vector<int32_t> stride;   // per element: history values per point
  std::vector<char> held;        // per element: every point held by BC_TEMPERATURE
  std::array<std::vector<char>, 10> held_by_class;
  void size(int32_t n) {
    held.resize(static_cast<size_t>(n));
    if (static_cast<int32_t>(part.size()) >= n) return;
    heat.resize(static_cast<size_t>(kMaxFaces) * n);
    capacity.resize(static_cast<size_t>(n));
    mean.resize(static_cast<size_t>(n));
    decay.resize(static_cast<size_t>(n));
    conduct.resize(static_cast<size_t>(n));
    volume.resize(static_cast<size_t>(n));
    other.resize(static_cast<size_t>(kMaxFaces) * n);
    part.resize(static_cast<size_t>(n));
    temps.resize(static_cast<size_t>(n));
    stride.resize(static_cast<size_t>(n));
  }
};
StepWork& work() {
  static StepWork w;
  return w;
}

// The per-class arrays the step reads, bound once per step.
struct ClassView {
  double* history = nullptr;
  const int32_t* lochis = nullptr;
  const double* volume = nullptr;
  const int32_t* fail = nullptr;
  const int32_t* face = nullptr;
  const int32_t* pid = nullptr;
  double* tstiff = nullptr;
};

// Plain views of the conduction records and model arrays for one step.
struct Lists {
  int32_t* ielement;
  double* relement;
  int32_t* iface;
  double* rface;
  int32_t elements, faces;
  ClassView cls[10];
  const int32_t* part_matid;
  const int32_t* mat_type;
  const double* face_center;
  int32_t& ei(int32_t n, int w) const { return ielement[kElementInts * (n - 1) + w]; }
  double& er(int32_t n, int w) const { return relement[kElementReals * (n - 1) + w]; }
  int32_t& fi(int32_t n, int w) const { return iface[kFaceInts * (n - 1) + w]; }
  double& fr(int32_t n, int w) const { return rface[kFaceReals * (n - 1) + w]; }
  bool failed(int32_t n) const { return cls[ei(n, kClass)].fail[ei(n, kElement) - 1] == 1; }
  // Point volume (point p of element e, tetl: its one point).
  double volume(int32_t e, int32_t c, int32_t p) const {
    return cls[c].volume[static_cast<int64_t>(kClassPoints[c]) * (e - 1) + p - 1];
  }
  const int32_t* face_list(int32_t e, int32_t c) const {
    return cls[c].face + static_cast<int64_t>(kClassFaces[c]) * (e - 1);
  }
  const double* centre(int32_t f) const { return face_center + 3LL * (f - 1); }
};

Lists bind_lists() {
  Lists l{};
  l.elements = ig(kConductionElementCount);
  l.faces = ig(kConductionFaceCount);
  l.ielement = l.elements > 0 ? db_view(slot::ip_hflux_ielement).data() : nullptr;
  l.relement = l.elements > 0 ? db_view(slot::ip_hflux_relement).data() : nullptr;
  l.iface = l.faces > 0 ? db_view(slot::ip_hflux_iface).data() : nullptr;
  l.rface = l.faces > 0 ? db_view(slot::ip_hflux_rface).data() : nullptr;
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    if (solid_element_count(c) < 1) continue;
    const ClassArrays& a = class_arrays(c);
    l.cls[c] = {db_view(a.history).data(), db_view(a.lochis).data(), db_view(a.volume).data(),
                db_view(a.fail).data(),    db_view(a.face).data(),   db_view(a.pid).data(),
                db_view(a.tstiff).data()};
  }
  l.part_matid = db_view(slot::ip_part_matid).data();
  l.mat_type = db_view(slot::ip_mat_type).data();
  l.face_center = db_view(slot::ip_face_center).data();
  return l;
}

double curve_at(int32_t curve, double x) {
  double v = 0.0;
  load_curve_(curve, x, v);
  return v;
}

// Whether every curve of the lists is tabulated (their lookups are then free of
// shared state and the passes may run in parallel).
bool curves_tabulated(const Lists& l) {
  for (int32_t n = 1; n <= l.elements; ++n)
    for (int w : {kConductivityCurve, kCapacityCurve}) {
      const int32_t c = l.ei(n, w);
      if (c != 0 && function_type_(c) != kCurveTabulated) return false;
    }
  return true;
}

// Step 1 for element n: mean temperature and heat capacity of every element
// not failed; for those that conduct also the thermal stiffness and the
// factor by which the point temperatures decay towards the mean (applied
// with the change of the mean in the last pass, so that the points are
// written once). A failed element gets capacity 0, which marks it for the
// later passes.
void equalise(const Lists& l, int32_t n, double dt, StepWork& w) {
  const int32_t e = l.ei(n, kElement), c = l.ei(n, kClass), slot_t = l.ei(n, kSlot);
  const ClassView& v = l.cls[c];
  const int32_t part = v.pid[e - 1];
  const int32_t nsv =
      material_type_entry(number_of_state_variables_, l.mat_type[l.part_matid[part - 1] - 1]);
  double* t = v.history + (v.lochis[e - 1] - 1) + (slot_t - 1);
  w.part[n - 1] = part;
  w.temps[n - 1] = t;
  w.stride[n - 1] = nsv;
  w.capacity[n - 1] = 0.0;
  w.decay[n - 1] = -1.0;
  if (l.failed(n)) {
    w.mean[n - 1] = l.er(n, kMeanStart);
    return;
  }
  const int32_t k_curve = l.ei(n, kConductivityCurve), c_curve = l.ei(n, kCapacityCurve);
  const int32_t nip = kClassPoints[c];
  double tv = 0.0, volume = 0.0;
  for (int32_t p = 1; p <= nip; ++p) {
    const double vp = l.volume(e, c, p);
    tv += t[static_cast<int64_t>(p - 1) * nsv] * vp;
    volume += vp;
  }
  const double mean = tv / volume;
  const double cap =
      c_curve != 0 ? l.er(n, kCapacity) * curve_at(c_curve, mean) : l.er(n, kCapacity);
  l.er(n, kMeanStart) = mean;
  l.er(n, kMeanNew) = mean;
  w.mean[n - 1] = mean;
  // A negative heat capacity holds no heat: the element takes no part, as a
  // failed one.
  w.capacity[n - 1] = cap > 0.0 ? cap : 0.0;
  if (!(cap >= 0.0)) return;
  if (k_curve == 0 && l.er(n, kConductivity) == 0.0) return;
  const double k = k_curve != 0 ? curve_at(k_curve, mean) : l.er(n, kConductivity);
  // A conductivity of 0 or below gives no thermal step (stiffness 0, no
  // limit) and leaves the points as they are; a negative stiffness would
  // limit the time step to a negative value.
  if (!(k > 0.0)) {
    v.tstiff[e - 1] = 0.0;
    return;
  }
  v.tstiff[e - 1] = cap / (volume * k);
  if (is_hexahedron(c)) {
    // The length of a hexahedron comes from its face centres, which the
    // gradient pass reads anyway.
    w.decay[n - 1] = kDecayPending;
    w.conduct[n - 1] = k;
    w.volume[n - 1] = volume;
    return;
  }
  w.decay[n - 1] = decay_factor(k, dt, std::cbrt(volume), cap);
}

// Face conductivity of conduction face f between A and B at their means.
double face_conductivity(const Lists& l, const StepWork& w, int32_t f, int32_t a, int32_t b) {
  const int32_t ca = l.fi(f, kFirstCurve), cb = l.fi(f, kSecondCurve);
  const double stored = l.fr(f, kFaceConductivity);
  if (ca == 0 && cb == 0) return harmonic_mean(stored, stored);
  // With one curve element the other takes its own conductivity; between two
  // elements without curves the face keeps the value stored for it.
  const double mid = 0.5 * (w.mean[a - 1] + w.mean[b - 1]);
  const double ka = ca != 0 ? curve_at(ca, mid) : l.er(a, kConductivity);
  const double kb = cb != 0 ? curve_at(cb, mid) : l.er(b, kConductivity);
  return harmonic_mean(ka, kb);
}

// Least-squares gradient of the face differences d over the offsets x (n
// rows of three). A normal matrix whose smallest eigenvalue is surely above
// 1e-9 of its largest (det / trace^2 bounds the smallest, the trace the
// largest) is solved directly; otherwise the eigen-decomposition drops the
// weak directions.
void gradient(const double (*x)[3], const double* d, int32_t n, double* g) {
  // The normal matrix is symmetric: its upper triangle, mirrored.
  double m[3][3], r[3] = {0.0, 0.0, 0.0};
  double m00 = 0.0, m01 = 0.0, m02 = 0.0, m11 = 0.0, m12 = 0.0, m22 = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    const double a0 = x[j][0], a1 = x[j][1], a2 = x[j][2];
    r[0] += a0 * d[j];
    r[1] += a1 * d[j];
    r[2] += a2 * d[j];
    m00 += a0 * a0;
    m01 += a0 * a1;
    m02 += a0 * a2;
    m11 += a1 * a1;
    m12 += a1 * a2;
    m22 += a2 * a2;
  }
  m[0][0] = m00;
  m[0][1] = m[1][0] = m01;
  m[0][2] = m[2][0] = m02;
  m[1][1] = m11;
  m[1][2] = m[2][1] = m12;
  m[2][2] = m22;
  const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  const double trace = m[0][0] + m[1][1] + m[2][2];
  if (trace > 0.0 && det > 1e-8 * trace * trace * trace) {
    const double c11 = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    const double c12 = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    const double c22 = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    g[0] = (c00 * r[0] + c01 * r[1] + c02 * r[2]) / det;
    g[1] = (c01 * r[0] + c11 * r[1] + c12 * r[2]) / det;
    g[2] = (c02 * r[0] + c12 * r[1] + c22 * r[2]) / det;
    return;
  }
  leastsquare2_(&x[0][0], g, d, n, 1);
}

// Gradient of element n and the heats through the faces it is the hotter
// element of, into w.heat (0 for faces it does not handle).
void element_heats(const Lists& l, int32_t n, double dt, const double* coords,
                   const int32_t* face_nodes, StepWork& w) {
  double* heat = w.heat.data() + static_cast<size_t>(kMaxFaces) * (n - 1);
  heat[0] = heat[1] = heat[2] = heat[3] = heat[4] = heat[5] = 0.0;
  const int32_t e = l.ei(n, kElement), c = l.ei(n, kClass);
  const int32_t count = kClassFaces[c];
  const int32_t* faces = l.face_list(e, c);
  double x[6][3];
  bool centres = false;
  auto load_centres = [&] {
    for (int32_t j = 0; j < count; ++j) {
      const double* centre = l.centre(faces[j]);
      for (int i = 0; i < 3; ++i) x[j][i] = centre[i];
    }
    centres = true;
  };
  if (w.decay[n - 1] == kDecayPending) {
    // Equalisation length of a hexahedron: V / h^2, h^2 the smallest squared
    // distance of the centres of its opposite faces.
    load_centres();
    double h2 = 1e300;
    for (int32_t pair = 0; pair < 3; ++pair) {
      const double* a = x[2 * pair];
      const double* b = x[2 * pair + 1];
      const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
      h2 = std::min(h2, dx * dx + dy * dy + dz * dz);
    }
    w.decay[n - 1] = decay_factor(w.conduct[n - 1], dt, w.volume[n - 1] / h2, w.capacity[n - 1]);
  }
  if (w.capacity[n - 1] == 0.0) return;
  const int32_t slots = l.ei(n, kFaceSlots);
  const double mean = w.mean[n - 1];
  // Per face slot: the conduction face, its first element, the element
  // across it and the local face number.
  int32_t fs[kMaxFaces], firsts[kMaxFaces], others[kMaxFaces], locals[kMaxFaces];
  bool hotter = false;
  for (int32_t s = 0; s < slots; ++s) {
    const int32_t f = l.ei(n, kFaceFirst + s);
    const int32_t a = l.fi(f, kFirst);
    const int32_t other = a == n ? l.fi(f, kSecond) : a;
    fs[s] = f;
    firsts[s] = a;
    others[s] = other;
    locals[s] = l.ei(n, kLocalFirst + s);
    w.other[static_cast<size_t>(kMaxFaces) * (n - 1) + s] = other;
    if (mean > w.mean[other - 1]) hotter = true;
  }
  if (!hotter) return;
  if (!centres) load_centres();
  double d[6] = {0, 0, 0, 0, 0, 0};
  for (int32_t s = 0; s < slots; ++s) {
    const int32_t local = locals[s];
    if (local >= 1 && local <= count) d[local - 1] = l.fr(fs[s], kFaceTemperature) - mean;
  }
  double off[6][3];
  if (is_hexahedron(c)) {
    for (int32_t j = 0; j < count; ++j) {
      const int32_t o = j ^ 1;
      for (int i = 0; i < 3; ++i) off[j][i] = x[j][i] - 0.5 * (x[j][i] + x[o][i]);
    }
  } else {
    double centre[3] = {0, 0, 0};
    for (int32_t j = 0; j < count; ++j)
      for (int i = 0; i < 3; ++i) centre[i] += x[j][i];
    for (int i = 0; i < 3; ++i) centre[i] /= count;
    for (int32_t j = 0; j < count; ++j)
      for (int i = 0; i < 3; ++i) off[j][i] = x[j][i] - centre[i];
  }
  double g[3] = {0, 0, 0};
  gradient(off, d, count, g);
  for (int32_t s = 0; s < slots; ++s) {
    const int32_t f = fs[s], local = locals[s], other = others[s];
    const int32_t a = firsts[s], b = a == n ? other : n;
    // A failed neighbour (capacity 0), or one without heat capacity, takes
    // no heat.
    if (w.capacity[other - 1] == 0.0) continue;
    if (!(mean > w.mean[other - 1]) || local < 1 || local > count) continue;
    const double kf = face_conductivity(l, w, f, a, b);
    if (!(kf > 0.0)) continue;
    // Unit normal and area from the corner diagonals at current coordinates.
    const int32_t gf = l.fi(f, kFace);
    const int32_t* corner = face_nodes + 6LL * (gf - 1);
    const double* p1 = coords + 3LL * (corner[0] - 1);
    const double* p2 = coords + 3LL * (corner[1] - 1);
    const double* p3 = coords + 3LL * (corner[2] - 1);
    const double* p4 = corner[3] != 0 ? coords + 3LL * (corner[3] - 1) : p3;
    const double u[3] = {p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
    const double v[3] = {p4[0] - p2[0], p4[1] - p2[1], p4[2] - p2[2]};
    const double cr[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                          u[0] * v[1] - u[1] * v[0]};
    const double len = std::sqrt(cr[0] * cr[0] + cr[1] * cr[1] + cr[2] * cr[2]);
    if (len == 0.0) continue;
    const double half = 0.5 * std::fabs(mean - w.mean[other - 1]);
    if (w.held[n - 1] != 0 || w.held[other - 1] != 0) {
      // A held element's temperature is imposed at its centre, not
      // conducted: the hotter element's fit would see the flat profile of a
      // held region behind it and halve the gradient at the face, and the
      // limit of a free element's gradient would take a held neighbour's
      // temperature at the face. Between a held and a free element the heat
      // goes by the difference of the two means over the distance of the
      // centres (twice the face offset).
      const double* o = off[local - 1];
      const double xn = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
      if (xn > 0.0) heat[s] = kf * 0.5 * len * dt * half / xn;
      continue;
    }
    const double normal_g = std::fabs((cr[0] * g[0] + cr[1] * g[1] + cr[2] * g[2]) / len);
    heat[s] = face_heat(g, off[local - 1], normal_g, half, kf, 0.5 * len, dt);
  }
}

// Applies the heats in element order: to the new means and the part energies
// (target kMeanNew), or to the trial changes (kTrial, no energies).
void apply_heats(const Lists& l, const StepWork& w, int target, double* part_rdata, double dt,
                 bool damped) {
  for (int32_t n = 1; n <= l.elements; ++n) {
    const double* heat = w.heat.data() + static_cast<size_t>(kMaxFaces) * (n - 1);
    const int32_t slots = l.ei(n, kFaceSlots);
    for (int32_t s = 0; s < slots; ++s) {
      double q = heat[s];
      if (q == 0.0) continue;
      const int32_t cold = w.other[static_cast<size_t>(kMaxFaces) * (n - 1) + s];
      if (damped) {
        const double diff = std::fabs(w.mean[n - 1] - w.mean[cold - 1]);
        const double beta = std::fabs(l.er(n, kTrial) - l.er(cold, kTrial)) / (dt * diff);
        q = damped_heat(q, beta, dt);
      }
      l.er(n, target) -= q / w.capacity[n - 1];
      l.er(cold, target) += q / w.capacity[cold - 1];
      if (target == kMeanNew) {
        part_rdata[kPartWords * (w.part[n - 1] - 1) + kPartThermalEnergy - 1] -= q;
        part_rdata[kPartWords * (w.part[cold - 1] - 1) + kPartThermalEnergy - 1] += q;
      }
    }
  }
}

template <class Body>
void for_elements(int32_t n, bool parallel, Body body) {
  if (!parallel) {
    for (int32_t k = 1; k <= n; ++k) body(k);
    return;
  }
#pragma omp parallel for schedule(static)
  for (int32_t k = 1; k <= n; ++k) body(k);
}

}  // namespace

void heat_flux_() {
  const Lists l = bind_lists();
  if (l.elements < 1) return;
  const double dt = rg(kHeatFluxAccumulator);
  StepWork& w = work();
  w.size(l.elements);
  const bool parallel = l.elements >= kParallelElements && omp_get_max_threads() > 1 &&
                        curves_tabulated(l) && !omp_in_parallel();
  for_elements(l.elements, parallel, [&](int32_t n) { equalise(l, n, dt, w); });
  mark_held_elements_(rg(kCurrentTime), w.held_by_class);
  for (int32_t n = 1; n <= l.elements; ++n) {
    const std::vector<char>& held = w.held_by_class[l.ei(n, kClass)];
    const int32_t e = l.ei(n, kElement);
    w.held[n - 1] = e >= 1 && e <= static_cast<int32_t>(held.size()) ? held[e - 1] : 0;
  }
  for (int32_t f = 1; f <= l.faces; ++f)
    l.fr(f, kFaceTemperature) = 0.5 * (w.mean[l.fi(f, kFirst) - 1] + w.mean[l.fi(f, kSecond) - 1]);
  const double* coords = db_view(slot::ip_node_coord).data();
  const int32_t* face_nodes = db_view(slot::ip_face_1).data();
  for_elements(l.elements, parallel,
               [&](int32_t n) { element_heats(l, n, dt, coords, face_nodes, w); });
  double* part_rdata = db_view(slot::ip_part_rdata).data();
  if (rg(kThermalTimeStepLimit) > rg(kTimeStep)) {
    apply_heats(l, w, kMeanNew, part_rdata, dt, false);
  } else {
    for (int32_t n = 1; n <= l.elements; ++n) l.er(n, kTrial) = 0.0;
    apply_heats(l, w, kTrial, part_rdata, dt, false);
    apply_heats(l, w, kMeanNew, part_rdata, dt, true);
  }
  // The points: the decay towards the start mean, then the change of the mean.
  for_elements(l.elements, parallel, [&](int32_t n) {
    const double mean = w.mean[n - 1], a = w.decay[n - 1];
    const double change = w.capacity[n - 1] != 0.0 ? l.er(n, kMeanNew) - mean : 0.0;
    const bool decays = a >= 0.0, moves = change != 0.0;
    if (!decays && !moves) return;
    double* t = w.temps[n - 1];
    const int32_t nsv = w.stride[n - 1], nip = kClassPoints[l.ei(n, kClass)];
    for (int32_t p = 0; p < nip; ++p) {
      double& tp = t[static_cast<int64_t>(p) * nsv];
      double v = tp;
      if (decays) v = mean + a * (v - mean);
      if (moves) v += change;
      tp = v;
    }
  });
}

// ---- Deposit of exterior face heat ---------------------------------------------------

void calculate_face_temperature_() {
  if (ig(kFrictionHeatFlag) != 1) return;
  const int32_t faces = ig(::kFaceCount);
  // Friction heat comes with surface contact, which keeps the face heat.
  db_require_(kPoolR, slot::ip_face_dq, faces);
  db_require_(kPoolR, slot::ip_face_t, faces);
  const double* mat = db_view(slot::ip_mat_parm).data();
  for (int32_t i = 1; i <= faces; ++i) {
    double& dq = db_at(slot::ip_face_dq, i);
    const int32_t ext = db_at(slot::ip_face_ext, i);
    if (dq == -1e20 || (ext != 1 && ext != -1)) continue;
    const int32_t first = db_at(slot::ip_face_2, i);
    int32_t e, c;
    pair_of(ext == 1 ? first : first + 1, e, c);
    const int32_t type = element_mat_type_(e, c);
    const int32_t slot_t = material_type_entry(location_of_temperature_, type);
    if (slot_t == 0) continue;
    std::array<int32_t, 16> points{};
    face_to_local_ip_list_(i, points);
    const double* r = mat + static_cast<int64_t>(kMaterialWords) * (element_mat_id_(e, c) - 1);
    const double rho = r[0];
    double mass = 0.0, mt = 0.0;
    std::array<double, 16> t{}, m{};
    int32_t count = 0;
    for (; count < 16 && points[count] != 0; ++count) {
      get_history_variable_(e, c, points[count], slot_t, t[count]);
      m[count] = rho * ip_volume_(e, c, points[count]);
      mass += m[count];
      mt += m[count] * t[count];
    }
    if (count == 0 || mass == 0.0) continue;
    const double mean = mt / mass;
    const int32_t curve = static_cast<int32_t>(r[thermal_word::kCapacityCurve]);
    const double cap = curve != 0 ? curve_at(curve, mean) : r[thermal_word::kHeatCapacity];
    if (cap == 0.0) continue;
    const double change = dq / (cap * mass);
    dq = 0.0;
    db_at(slot::ip_face_t, i) = mean + change;
    for (int32_t k = 0; k < count; ++k)
      store_history_variable_(e, c, points[k], slot_t, t[k] + change);
  }
}
