// Heat across tied faces: every tied node exchanges heat between the faces
// of the master body around its tie point (the master face, and near its
// edges and corners the neighbouring faces, by weight) and the faces of the
// slave body at the node that face the master face, through the smaller
// conductivity of the two sides over the smaller of their volumes. Only the
// faces of the hotter side that are not colder than the other side take
// part. The exchanges read the temperatures of the start of the call; they
// are limited per face so that no face passes the mean of the sides it
// exchanged with, gathered per face, and then added uniformly to the points
// of each face with the matching internal energy.
#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "class_arrays.h"
#include "contact/contact_buckets.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "thermal/interface_heat.h"
#include "thermal/thermal_internal.h"

namespace {

constexpr double kNoConductivity = 1e20;
constexpr int64_t kTieInts = 10, kTieReals = 20;

// The face lookups of one call.
struct Faces {
  const int32_t* face_1;  // 6 per face
  const int32_t* face_2;
  const int32_t* face_3;
  const int32_t* face_ext;
  const int32_t* neigh;  // 4 per face
  const double* norm;    // 3 per face
  const double* area;
  const int32_t* node_face_ptr;
  const int32_t* node_face_list;
  const double* mat;
  double dot(int32_t a, int32_t b) const {
    const double* x = norm + 3LL * (a - 1);
    const double* y = norm + 3LL * (b - 1);
    return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
  }
};

// One face of a side: its weight and the sums over its points.
struct Listed {
  int32_t face = 0;
  double weight = 0.0;
  double sc = 0.0, sct = 0.0;  // sum of C and of C T
  double mean() const { return sc != 0.0 ? sct / sc : 0.0; }
};

// What a face contributes to a side, from the points next to it at the
// temperatures of the start of the call: the sums of C and C T, the point
// volumes, the material's constant conductivity (1e20 with a curve) and the
// smallest curve conductivity at the points (1e20 without a curve).
struct FaceData {
  double sc = 0.0, sct = 0.0, volume = 0.0;
  double k_material = kNoConductivity, k_points = kNoConductivity;
  int32_t e = 0, c = 0, slot_t = 0, local = 0, n = 0;  // the element and its points
  bool element = false;                                // the face has a solid element
  bool points = false;  // the element carries a temperature and holds the face
};

// The face data of one call, filled as faces are met. A face's state is
// 2 x call once its data are stored, 2 x call - 1 while a thread computes
// them; a thread that meets a face another thread is computing computes its
// own copy (the same values).
struct FaceCache {
  std::unique_ptr<std::atomic<int64_t>[]> state;
  std::vector<FaceData> data;
  size_t size = 0;
  int64_t call = 0;
};
FaceCache& face_cache() {
  static FaceCache c;
  return c;
}

// The element of the face and its points as thermal_contact_face_2_ip_
// gives them, with the sums over the points.
FaceData compute_face(const Faces& f, int32_t face) {
  FaceData d;
  const int32_t j = f.face_2[face - 1] + (f.face_ext[face - 1] == -1 ? 1 : 0);
  const int32_t e = f.face_3[2 * (j - 1)], c = f.face_3[2 * (j - 1) + 1];
  if (e < 1 || !is_solid_class(c)) return d;
  d.e = e;
  d.c = c;
  d.element = true;
  const double* m = f.mat + kMaterialWords * (element_mat_id_(e, c) - 1);
  const int32_t k_curve = static_cast<int32_t>(std::lround(m[thermal_word::kConductivityCurve]));
  if (k_curve == 0) d.k_material = m[thermal_word::kConductivity];
  const int32_t type = element_mat_type_(e, c);
  d.slot_t = material_type_entry(location_of_temperature_, type);
  if (d.slot_t == 0) return d;
  d.local = local_face_of(e, c, face);
  if (d.local == 0) return d;
  std::array<int32_t, 16> points{};
  element_face_ip_list_(c, d.local, points, d.n);
  if (d.n == 0) return d;
  d.points = true;
  const int32_t stride = material_type_entry(number_of_state_variables_, type);
  const ClassArrays& arrays = class_arrays(c);
  const double* temperature = &db_at(arrays.history, db_at(arrays.lochis, e) - 1 + d.slot_t);
  const int32_t capacity_curve = static_cast<int32_t>(std::lround(m[thermal_word::kCapacityCurve]));
  for (int32_t i = 0; i < d.n; ++i) {
    const double t = temperature[static_cast<int64_t>(points[i] - 1) * stride];
    const double volume = ip_volume_(e, c, points[i]);
    double cp = m[thermal_word::kHeatCapacity];
    if (capacity_curve != 0) load_curve_(capacity_curve, t, cp);
    const double cap = volume * m[thermal_word::kDensity] * cp;
    d.sc += cap;
    d.sct += cap * t;
    d.volume += volume;
    if (k_curve != 0) {
      double kc = 0.0;
      load_curve_(k_curve, t, kc);
      d.k_points = std::min(d.k_points, kc);
    }
  }
  return d;
}

// The data of `face`; `local` holds them when another thread is computing
// the cached copy.
const FaceData& face_data(const Faces& f, int32_t face, FaceData& local) {
  FaceCache& c = face_cache();
  std::atomic<int64_t>& state = c.state[static_cast<size_t>(face)];
  int64_t seen = state.load(std::memory_order_acquire);
  if (seen == 2 * c.call) return c.data[static_cast<size_t>(face)];
  if (seen < 2 * c.call - 1 &&
      state.compare_exchange_strong(seen, 2 * c.call - 1, std::memory_order_acq_rel)) {
    c.data[static_cast<size_t>(face)] = compute_face(f, face);
    state.store(2 * c.call, std::memory_order_release);
    return c.data[static_cast<size_t>(face)];
  }
  if (seen == 2 * c.call) return c.data[static_cast<size_t>(face)];
  local = compute_face(f, face);
  return local;
}

// A face's sums into `out`, its point volumes into the side's volume and
// its conductivities into the side's k; `own` takes the material's
// constant conductivity even when the element carries no temperature.
// False when the face has no points with a temperature.
bool face_sums(const Faces& f, int32_t face, Listed& out, double& volume, double& k, bool own) {
  FaceData local;
  const FaceData& d = face_data(f, face, local);
  if (!d.element) return false;
  if (own) k = std::min(k, d.k_material);
  if (!d.points) return false;
  out.sc += d.sc;
  out.sct += d.sct;
  volume += d.volume;
  k = std::min(k, d.k_points);
  return true;
}

bool not_failed(const Faces& f, int32_t face) {
  const int32_t k = f.face_2[face - 1] + (f.face_ext[face - 1] == -1 ? 1 : 0);
  return element_fail_(f.face_3[2 * (k - 1)], f.face_3[2 * (k - 1) + 1]) == 0;
}

struct Sides {
  std::vector<Listed> master, slave;
  std::vector<int32_t> corner_faces;
  double cw = 0.0, tm = 0.0, vm = 0.0, am = 0.0, km = kNoConductivity;
  double cs = 0.0, ts = 0.0, vs = 0.0, as = 0.0, ks = kNoConductivity;
};

// The master list of a tie at (xi, eta) of face F (steps of the admission
// by weight, normal and failure).
void master_list(const Faces& f, int32_t face, double xi, double eta, Sides& s) {
  s.master.clear();
  std::array<int32_t, 16> nodes{};
  const int32_t* corner = f.face_1 + 6LL * (face - 1);
  const int32_t type = corner[4];
  for (int k = 0; k < 4; ++k) nodes[k] = corner[k];
  int32_t neigh[4] = {f.neigh[4LL * (face - 1)], f.neigh[4LL * (face - 1) + 1],
                      f.neigh[4LL * (face - 1) + 2], f.neigh[4LL * (face - 1) + 3]};
  if (f.face_ext[face - 1] == -1) {
    flip_face_(nodes, type);
    if (!is_triangle_face_type(type)) std::swap(neigh[0], neigh[2]);
  }
  if (is_triangle_face_type(type)) {
    s.master.push_back({face, 1.0});
    return;
  }
  const double axi = 0.499 * std::min(std::fabs(xi), 1.0);
  const double aeta = 0.499 * std::min(std::fabs(eta), 1.0);
  const double wf = 1.0 - axi - aeta, wxi = axi - aeta, weta = aeta - axi;
  const double wc = 1.0 - wf - wxi - weta;
  s.master.push_back({face, wf});
  const int32_t nxi = xi > 0.0 ? neigh[1] : neigh[3];
  const int32_t neta = eta > 0.0 ? neigh[2] : neigh[0];
  for (const auto& [nb, w] : {std::pair{nxi, wxi}, std::pair{neta, weta}})
    if (nb > 0 && f.dot(nb, face) > 0.5 && w > 1e-5 && not_failed(f, nb))
      s.master.push_back({nb, w});
  if (wc > 1e-5) {
    const int32_t c = xi < 0.0 ? (eta < 0.0 ? 0 : 3) : (eta < 0.0 ? 1 : 2);
    const int32_t node = nodes[c];
    std::vector<int32_t>& corner_faces = s.corner_faces;
    corner_faces.clear();
    for (int32_t j = f.node_face_ptr[node - 1]; j < f.node_face_ptr[node]; ++j) {
      const int32_t g = f.node_face_list[j - 1];
      if (f.face_ext[g - 1] != 0 && f.dot(g, face) >= 0.5 && not_failed(f, g))
        corner_faces.push_back(g);
    }
    const size_t nc = corner_faces.size();
    const double w = nc <= 1 ? wc : wc / static_cast<double>(nc);
    for (int32_t g : corner_faces) s.master.push_back({g, w});
  }
}

// Cw and Tm over the master faces of positive weight.
void master_totals(Sides& s) {
  double cw = 0.0, ct = 0.0;
  for (const Listed& l : s.master) {
    cw += l.weight * l.sc;
    ct += l.weight * l.sct;
  }
  s.cw = cw;
  s.tm = cw != 0.0 ? ct / cw : 0.0;
}

// One exchange: the tie's faces with their change per unit heat, the
// partner side's capacity and temperature, the heat into the slave side.
struct FaceShare {
  int32_t face;
  double per_heat;  // change of the face per unit heat into the slave side
  double partner_c, partner_t;
  double shield;  // covered fraction of the face
  double mean;    // the face's mean temperature at the start of the call
};
struct Exchange {
  int32_t first, end;  // its shares
  double q;
};

// The exchanges of a run of ties, in tie order.
struct TieWork {
  Sides sides;
  std::vector<FaceShare> shares;
  std::vector<Exchange> exchanges;
};

// A tied node with its master face and position.
struct Tie {
  int32_t node, face;
  double xi, eta, a;
};

// The sums of a face over the exchanges of the call.
struct FaceSum {
  double change = 0.0, partner_c = 0.0, partner_ct = 0.0, factor = -1.0;
};

struct Work {
  std::vector<Tie> ties;
  std::vector<TieWork> runs;
  std::vector<FaceSum> sums;
  std::vector<std::pair<int32_t, double>> changed;  // faces with their change
};
Work& work() {
  static Work w;
  return w;
}

// The exchange of one tie into `w` (nothing when the tie does not conduct).
void tie_exchange(const Faces& f, const Tie& tie, double dt, TieWork& w) {
  Sides& s = w.sides;
  const int32_t node = tie.node, face = tie.face;
  const double a = tie.a;
  // Master side.
  master_list(f, face, tie.xi, tie.eta, s);
  s.vm = 0.0;
  s.am = 0.0;
  s.km = kNoConductivity;
  for (Listed& l : s.master) {
    face_sums(f, l.face, l, s.vm, s.km, true);
    s.am += l.weight * f.area[l.face - 1];
  }
  master_totals(s);
  if (s.cw == 0.0) return;
  // Slave side: the faces at the node that face the master face.
  s.slave.clear();
  s.vs = 0.0;
  s.as = 0.0;
  s.ks = kNoConductivity;
  for (int32_t j = f.node_face_ptr[node - 1]; j < f.node_face_ptr[node]; ++j) {
    const int32_t g = f.node_face_list[j - 1];
    if (f.face_ext[g - 1] == 0 || !(f.dot(g, face) <= -0.3)) continue;
    Listed l{g, 0.0};
    if (!face_sums(f, g, l, s.vs, s.ks, true)) continue;
    s.as += f.area[g - 1];
    s.slave.push_back(l);
  }
  if (s.slave.empty()) return;
  const double count = static_cast<double>(s.slave.size());
  double sc = 0.0, sct = 0.0;
  for (Listed& l : s.slave) {
    l.weight = 1.0 / count;
    sc += l.sc;
    sct += l.sct;
  }
  if (sc == 0.0) return;
  s.ts = sct / sc;
  // Only the faces of the hotter side that are not colder than the other.
  if (s.ts < s.tm) {
    for (Listed& l : s.master)
      if (l.mean() < 0.999 * s.ts) l.weight = 0.0;
    master_totals(s);
    s.cs = sc / count;
  } else {
    double cs = 0.0, ct = 0.0;
    for (Listed& l : s.slave) {
      if (l.mean() < 0.999 * s.tm) l.weight = 0.0;
      cs += l.weight * l.sc;
      ct += l.weight * l.sct;
    }
    s.cs = cs;
    s.ts = cs != 0.0 ? ct / cs : 0.0;
  }
  if (s.cw == 0.0 || s.cs == 0.0) return;
  const double v = std::min(s.vm, s.vs), k = std::min(s.km, s.ks);
  if (!(v > 0.0)) return;
  const double h = k * a / (2.0 * v);
  if (h == 0.0) return;
  const double qn = interface_heat::exchange(h * a * dt, s.cs, s.cw, s.ts, s.tm);
  const int32_t share0 = static_cast<int32_t>(w.shares.size());
  for (const Listed& l : s.master) {
    if (l.weight == 0.0) continue;
    w.shares.push_back({l.face, -l.weight / s.cw, s.cs, s.ts, l.weight * a / s.am, l.mean()});
  }
  for (const Listed& l : s.slave) {
    if (l.weight == 0.0) continue;
    w.shares.push_back({l.face, l.weight / s.cs, s.cw, s.tm, l.weight * a / s.as, l.mean()});
  }
  w.exchanges.push_back({share0, static_cast<int32_t>(w.shares.size()), qn});
}

// Curves of the conductivity and heat capacity all tabulated: the face data
// are then free of the expression engine's shared state.
bool curves_tabulated(const double* mat) {
  const auto tabulated = [](double c) {
    const int32_t k = static_cast<int32_t>(std::lround(c));
    return k == 0 || function_type_(k) == kCurveTabulated;
  };
  for (int32_t m = 1; m <= ig(kMaterialCount); ++m) {
    const double* row = mat + kMaterialWords * (m - 1);
    if (!tabulated(row[thermal_word::kCapacityCurve]) ||
        !tabulated(row[thermal_word::kConductivityCurve]))
      return false;
  }
  return true;
}

}  // namespace

void thermal_merge_master_list_(int32_t face, double xi, double eta,
                                std::vector<std::pair<int32_t, double>>& out) {
  const Faces f{&db_at(slot::ip_face_1, 1),         &db_at(slot::ip_face_2, 1),
                &db_at(slot::ip_face_3, 1),         &db_at(slot::ip_face_ext, 1),
                &db_at(slot::ip_face_neigh, 1),     &db_at(slot::ip_face_norm, 1),
                &db_at(slot::ip_face_area, 1),      &db_at(slot::ip_node_face_ptr, 1),
                &db_at(slot::ip_node_face_list, 1), &db_at(slot::ip_mat_parm, 1)};
  Sides s;
  master_list(f, face, xi, eta, s);
  out.clear();
  for (const Listed& l : s.master) out.emplace_back(l.face, l.weight);
}

void thermal_merge_() {
  if (ig(kConductionElementCount) == 0) return;
  const int32_t faces = ig(kFaceCount), nodes = ig(kNodeCount);
  if (faces < 1) return;
  for (int32_t i = 1; i <= faces; ++i) db_at(slot::ip_scratch_2, i) = 0.0;
  const int32_t levels = ig(kMergeLevelCount);
  if (levels < 1 || db_capacity(kPoolI, slot::ip_merge_n2f) < nodes ||
      db_capacity(kPoolI, slot::ip_jcon_ptr_node) < levels + 1)
    return;
  const Faces f{&db_at(slot::ip_face_1, 1),         &db_at(slot::ip_face_2, 1),
                &db_at(slot::ip_face_3, 1),         &db_at(slot::ip_face_ext, 1),
                &db_at(slot::ip_face_neigh, 1),     &db_at(slot::ip_face_norm, 1),
                &db_at(slot::ip_face_area, 1),      &db_at(slot::ip_node_face_ptr, 1),
                &db_at(slot::ip_node_face_list, 1), &db_at(slot::ip_mat_parm, 1)};
  const int64_t records = db_capacity(kPoolI, slot::ip_merge_ifail) / kTieInts;
  FaceCache& cache = face_cache();
  if (cache.size < static_cast<size_t>(faces) + 1) {
    cache.size = static_cast<size_t>(faces) + 1;
    cache.state = std::make_unique<std::atomic<int64_t>[]>(cache.size);
    for (size_t i = 0; i < cache.size; ++i) cache.state[i].store(0, std::memory_order_relaxed);
    cache.data.assign(cache.size, FaceData{});
  }
  ++cache.call;
  const double dt = rg(kTimeStep);
  Work& w = work();
  // The tied nodes with their master faces, in level order.
  w.ties.clear();
  for (int32_t level = 1; level <= levels; ++level) {
    const int32_t first = db_at(slot::ip_jcon_ptr_node, level);
    const int32_t end = db_at(slot::ip_jcon_ptr_node, level + 1);
    for (int32_t q = first; q < end; ++q) {
      const int32_t node = db_at(slot::ip_jcon_node, q);
      if (node < 1 || node > nodes || db_at(slot::ip_node_free, node) == 1) continue;
      const int32_t r = db_at(slot::ip_merge_n2f, node);
      if (r < 1 || r > records) continue;
      const int32_t face = db_at(slot::ip_merge_ifail, kTieInts * (r - 1) + 2);
      if (face < 1 || face > faces) continue;
      const double* rf = &db_at(slot::ip_merge_rfail, kTieReals * (r - 1) + 1);
      w.ties.push_back({node, face, rf[0], rf[1], rf[8]});
    }
  }
  // The exchanges of the ties, each run of ties into its own buffer; the
  // runs follow each other in tie order.
  const int32_t count = static_cast<int32_t>(w.ties.size());
  const bool parallel =
      omp_get_max_threads() > 1 && !omp_in_parallel() && count >= 256 && curves_tabulated(f.mat);
  const int32_t runs = parallel ? omp_get_max_threads() : 1;
  if (static_cast<int32_t>(w.runs.size()) < runs) w.runs.resize(static_cast<size_t>(runs));
  for (int32_t r = 0; r < runs; ++r) {
    w.runs[static_cast<size_t>(r)].shares.clear();
    w.runs[static_cast<size_t>(r)].exchanges.clear();
  }
#pragma omp parallel num_threads(runs) if (parallel)
  {
    const int32_t r = omp_get_thread_num(), n = omp_get_num_threads();
    const int32_t first = static_cast<int32_t>(int64_t{count} * r / n);
    const int32_t end = static_cast<int32_t>(int64_t{count} * (r + 1) / n);
    TieWork& run = w.runs[static_cast<size_t>(r)];
    for (int32_t i = first; i < end; ++i) tie_exchange(f, w.ties[static_cast<size_t>(i)], dt, run);
  }
  double* shield = &db_at(slot::ip_face_shield, 1);
  bool any = false;
  for (int32_t r = 0; r < runs; ++r) {
    const TieWork& run = w.runs[static_cast<size_t>(r)];
    for (const FaceShare& sh : run.shares) shield[sh.face - 1] += sh.shield;
    any = any || !run.exchanges.empty();
  }
  if (!any) return;
  // The face limit: each face's change within half its distance from the
  // mean of the sides it exchanged with; each tie scaled by the smallest
  // factor of its faces.
  if (w.sums.size() < static_cast<size_t>(faces) + 1)
    w.sums.assign(static_cast<size_t>(faces) + 1, {});
  FaceSum* sums = w.sums.data();
  for (int32_t r = 0; r < runs; ++r) {
    const TieWork& run = w.runs[static_cast<size_t>(r)];
    for (const Exchange& x : run.exchanges)
      for (int32_t i = x.first; i < x.end; ++i) {
        const FaceShare& sh = run.shares[static_cast<size_t>(i)];
        FaceSum& sum = sums[sh.face];
        sum.change += sh.per_heat * x.q;
        sum.partner_c += sh.partner_c;
        sum.partner_ct += sh.partner_c * sh.partner_t;
      }
  }
  for (int32_t r = 0; r < runs; ++r)
    for (const FaceShare& sh : w.runs[static_cast<size_t>(r)].shares) {
      FaceSum& sum = sums[sh.face];
      if (sum.factor >= 0.0) continue;
      sum.factor = interface_heat::face_factor(sum.change, sh.mean, sum.partner_ct / sum.partner_c);
    }
  double* increment = &db_at(slot::ip_scratch_2, 1);
  for (int32_t r = 0; r < runs; ++r) {
    const TieWork& run = w.runs[static_cast<size_t>(r)];
    for (const Exchange& x : run.exchanges) {
      double scale = 1.0;
      for (int32_t i = x.first; i < x.end; ++i)
        scale = std::min(scale, sums[run.shares[static_cast<size_t>(i)].face].factor);
      for (int32_t i = x.first; i < x.end; ++i) {
        const FaceShare& sh = run.shares[static_cast<size_t>(i)];
        increment[sh.face - 1] += sh.per_heat * scale * x.q;
      }
    }
  }
  for (int32_t r = 0; r < runs; ++r)
    for (const FaceShare& sh : w.runs[static_cast<size_t>(r)].shares) sums[sh.face] = FaceSum{};
  // The changes to the points next to each face, with their internal
  // energy; every face with a change has its element in the face data. A
  // point is next to several faces of its element: the faces of one element
  // are taken by one thread in face order.
  w.changed.clear();
  for (int32_t i = 1; i <= faces; ++i) {
    const double d = increment[i - 1];
    if (d == 0.0) continue;
    increment[i - 1] = 0.0;
    if (cache.data[static_cast<size_t>(i)].n != 0) w.changed.push_back({i, d});
  }
  const int32_t changed = static_cast<int32_t>(w.changed.size());
#pragma omp parallel num_threads(runs) if (parallel && changed >= 256)
  {
    const uint32_t r = static_cast<uint32_t>(omp_get_thread_num());
    const uint32_t n = static_cast<uint32_t>(omp_get_num_threads());
    for (const auto& [face, d] : w.changed) {
      const FaceData& fd = cache.data[static_cast<size_t>(face)];
      const int32_t e = fd.e, c = fd.c;
      if ((static_cast<uint32_t>(e) * 31u + static_cast<uint32_t>(c)) % n != r) continue;
      std::array<int32_t, 16> points{};
      int32_t count = 0;
      element_face_ip_list_(c, fd.local, points, count);
      const double* m = f.mat + kMaterialWords * (element_mat_id_(e, c) - 1);
      int32_t stride = 0;
      double* temperature = point_temperatures(e, c, fd.slot_t, stride);
      for (int32_t k = 0; k < count; ++k) {
        double& t = temperature[static_cast<int64_t>(points[k] - 1) * stride];
        const double t_new = t + d;
        t = t_new;
        add_internal_energy_(e, c, points[k], point_capacity(e, c, points[k], m, t_new) * d);
      }
    }
  }
}
