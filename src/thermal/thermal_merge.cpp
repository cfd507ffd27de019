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
//
// A call makes three sweeps: the kept tie faces (their point sums, one
// gather of the points per face), the ties (each exchange added at once to
// the sums of its faces in tie order), and the faces (the changes to their
// points). Only when the face limit binds somewhere are the exchanges taken
// again to scale them.
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "class_arrays.h"
#include "contact/contact_buckets.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "face_ip_table.h"
#include "globals.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "thermal/interface_heat.h"
#include "thermal/thermal_internal.h"

namespace {

constexpr double kNoConductivity = 1e20;
constexpr int64_t kTieInts = 10, kTieReals = 20;
// Runs of ties share the sums of a face through the owner byte: kShared
// marks a face that ties of more than one run name.
constexpr int32_t kMaxRuns = 64;
constexpr uint8_t kShared = 0xff;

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
};

Faces faces_of_model() {
  return Faces{&db_at(slot::ip_face_1, 1),         &db_at(slot::ip_face_2, 1),
               &db_at(slot::ip_face_3, 1),         &db_at(slot::ip_face_ext, 1),
               &db_at(slot::ip_face_neigh, 1),     &db_at(slot::ip_face_norm, 1),
               &db_at(slot::ip_face_area, 1),      &db_at(slot::ip_node_face_ptr, 1),
               &db_at(slot::ip_node_face_list, 1), &db_at(slot::ip_mat_parm, 1)};
}

// The tie plan: what of the ties depends only on the mesh and the tie
// records (the master face, its neighbours and corner faces by the tie's
// position, the exterior faces at the tied node, and per face its element,
// material and points), kept between calls in tie order. It is rebuilt when
// the tied nodes, their master faces or positions, the face set or the
// model change, so that it always equals what the records give at the
// call; the normals, areas, failure flags, materials and temperatures are
// taken at every call.

// A kept face (32 B): its element as thermal_contact_face_2_ip_ gives it
// and where the temperatures of the points next to it are.
struct PlanFace {
  int64_t t_index = 0;  // history position of point 1's temperature
  int32_t face = 0;     // global face
  int32_t e = 0;        // its solid element, 0 when it has none
  int32_t mat = 0;      // the element's material row (0-based)
  int32_t stride = 0;   // history values per point
  int8_t c = 0, local = 0;
  int8_t n = 0;  // points next to the face, 0 when the element carries no temperature
};

// A kept tie (56 B): its faces (plan faces; -1 for none) and weights. The
// corner candidates are lists[corner_first, slave_first), the slave
// candidates lists[slave_first, slave_end). A triangular master face has
// weight 1, no neighbours and no corner faces.
struct PlanTie {
  int32_t f = 0, nxi = -1, neta = -1;
  int32_t corner_first = 0, slave_first = 0, slave_end = 0;
  double wf = 1.0, wxi = 0.0, weta = 0.0, wc = 0.0;
};

// A tie as recorded: what the plan is checked against at every call.
struct TieKey {
  int32_t node = 0, face = 0;
  double xi = 0.0, eta = 0.0;
};

struct Plan {
  bool valid = false;
  uint64_t model = 0;
  int32_t faces = 0, nodes = 0;
  std::vector<TieKey> keys;
  std::vector<PlanTie> ties;
  std::vector<int32_t> lists;  // corner and slave candidates (plan faces)
  std::vector<PlanFace> face;  // plan faces in global face order
  std::vector<int32_t> index;  // global face -> plan face, -1 when none
  // The ties that name each plan face, in tie order: those of plan face k
  // are face_ties[face_ties_ptr[k], face_ties_ptr[k + 1]).
  std::vector<int32_t> face_ties_ptr, face_ties;
};

// Calls visit(k) for each plan face k that tie t names (a face may come
// more than once).
template <class Visit>
void tie_faces(const Plan& p, const PlanTie& t, Visit&& visit) {
  visit(t.f);
  if (t.nxi >= 0) visit(t.nxi);
  if (t.neta >= 0) visit(t.neta);
  for (int32_t j = t.corner_first; j < t.slave_end; ++j) visit(p.lists[static_cast<size_t>(j)]);
}
Plan& plan() {
  static Plan p;
  return p;
}

// What a face contributes to a side at this call (64 B), from the points
// next to it at the temperatures of the start of the call: its normal and
// area, the sums of C and C T and the point volumes, and its conductivity:
// the material's constant one (1e20 with a curve) and, when it has points,
// the smallest curve conductivity at them. Its flags apart.
struct FaceNow {
  double normal[3];
  double area;
  double sc, sct, volume;
  double k;
};
constexpr uint8_t kElement = 1, kPoints = 2, kFailed = 4;

// The sums of a face over the exchanges of the call, in tie order (40 B):
// its change, the capacity and C T of the partner sides, its covered
// fraction (from the value at the start of the call) and its own mean
// temperature.
struct FaceSum {
  double change, partner_c, partner_ct, shield, mean;
};

// The material words the sweeps read, per material.
struct MaterialNow {
  double rho, cp, k;  // k: 1e20 with a conductivity curve
  int32_t cp_curve, k_curve;
};

// Per class: the first values of the arrays the sweeps read and write.
struct ClassNow {
  double* history = nullptr;
  const double* volume = nullptr;
  float* eint = nullptr;
  const int32_t* fail = nullptr;
};

// The data of one call.
struct Call {
  Faces f{};
  std::vector<MaterialNow> materials;
  std::array<ClassNow, 10> cls{};
  std::vector<FaceNow> now;
  std::vector<uint8_t> flags;  // kElement | kPoints | kFailed per plan face
  std::vector<FaceSum> sums;
  std::vector<uint8_t> touched;  // 1 when an exchange named the face
  std::vector<uint8_t> owner;    // run whose ties alone name the face, or kShared
};

void take_model(Call& call) {
  call.f = faces_of_model();
  const int32_t materials = ig(kMaterialCount);
  call.materials.resize(static_cast<size_t>(std::max(materials, 0)));
  for (int32_t m = 0; m < materials; ++m) {
    const double* row = call.f.mat + kMaterialWords * m;
    MaterialNow& x = call.materials[static_cast<size_t>(m)];
    x.rho = row[thermal_word::kDensity];
    x.cp = row[thermal_word::kHeatCapacity];
    x.cp_curve = static_cast<int32_t>(std::lround(row[thermal_word::kCapacityCurve]));
    x.k_curve = static_cast<int32_t>(std::lround(row[thermal_word::kConductivityCurve]));
    x.k = x.k_curve == 0 ? row[thermal_word::kConductivity] : kNoConductivity;
  }
  for (int32_t c = 1; c <= 9; ++c) {
    ClassNow& x = call.cls[static_cast<size_t>(c)];
    x = ClassNow{};
    if (solid_element_count(c) < 1) continue;
    const ClassArrays& a = class_arrays(c);
    x.history = &db_at(a.history, 1);
    x.volume = &db_at(a.volume, 1);
    x.eint = &db_at(a.eint, 1);
    x.fail = &db_at(a.fail, 1);
  }
}

// Position of point 1 of the face's element in the per-point arrays of
// width 1 (volume, internal energy), counted from 0.
int64_t first_point(const PlanFace& d) {
  return int64_t{kClassPoints[d.c]} * (d.e - 1);
}

// The static data of a face: its element as thermal_contact_face_2_ip_
// gives it and the points next to the face.
PlanFace plan_face(const Faces& f, int32_t face) {
  PlanFace d;
  d.face = face;
  const int32_t j = f.face_2[face - 1] + (f.face_ext[face - 1] == -1 ? 1 : 0);
  const int32_t e = f.face_3[2 * (j - 1)];
  const int32_t c = f.face_3[2 * (j - 1) + 1];
  if (e < 1 || !is_solid_class(c)) return d;
  d.e = e;
  d.c = static_cast<int8_t>(c);
  d.mat = element_mat_id_(e, c) - 1;
  const int32_t type = element_mat_type_(e, c);
  const int32_t slot_t = material_type_entry(location_of_temperature_, type);
  if (slot_t == 0) return d;
  const int32_t local = local_face_of(e, c, face);
  if (local == 0) return d;
  const int32_t n = face_ip::count(c, local);
  if (n == 0) return d;
  d.local = static_cast<int8_t>(local);
  d.n = static_cast<int8_t>(n);
  d.stride = material_type_entry(number_of_state_variables_, type);
  d.t_index = db_at(class_arrays(c).lochis, e) - 1 + slot_t;
  return d;
}

// Faces ahead whose points are fetched while a face is taken.
constexpr int32_t kAhead = 8;
void prefetch_points(const Call& call, const PlanFace& d, bool write) {
  if (d.n == 0) return;
  const ClassNow& x = call.cls[static_cast<size_t>(d.c)];
  const double* temperature = x.history + (d.t_index - 1);
  for (int32_t i = 0; i < d.n; ++i) {
    const double* t =
        temperature + static_cast<int64_t>(face_ip::point(d.c, d.local, i) - 1) * d.stride;
    if (write)
      __builtin_prefetch(t, 1);
    else
      __builtin_prefetch(t);
  }
  __builtin_prefetch(x.volume + first_point(d));
  if (write) __builtin_prefetch(x.eint + first_point(d), 1);
}

// The call's data of a plan face.
void face_now(const Call& call, const PlanFace& d, FaceNow& out, uint8_t& flags) {
  FaceNow x;
  const double* nv = call.f.norm + 3LL * (d.face - 1);
  x.normal[0] = nv[0];
  x.normal[1] = nv[1];
  x.normal[2] = nv[2];
  x.area = call.f.area[d.face - 1];
  x.sc = x.sct = x.volume = 0.0;
  x.k = kNoConductivity;
  uint8_t fl = 0;
  if (d.e != 0) {
    const ClassNow& cls = call.cls[static_cast<size_t>(d.c)];
    fl = kElement;
    if (cls.fail[d.e - 1] != 0) fl |= kFailed;
    const MaterialNow& m = call.materials[static_cast<size_t>(d.mat)];
    x.k = m.k;
    if (d.n != 0) {
      fl |= kPoints;
      const double* temperature = cls.history + (d.t_index - 1);
      const double* volumes = cls.volume + first_point(d);
      double sc = 0.0, sct = 0.0, volume_sum = 0.0, k_points = kNoConductivity;
      for (int32_t i = 0; i < d.n; ++i) {
        const int32_t point = face_ip::point(d.c, d.local, i);
        const double t = temperature[static_cast<int64_t>(point - 1) * d.stride];
        // The volume of a tetl is kept at its one point.
        const double volume = volumes[d.c == kTetl ? 0 : point - 1];
        double cp = m.cp;
        if (m.cp_curve != 0) load_curve_(m.cp_curve, t, cp);
        const double cap = volume * m.rho * cp;
        sc += cap;
        sct += cap * t;
        volume_sum += volume;
        if (m.k_curve != 0) {
          double kc = 0.0;
          load_curve_(m.k_curve, t, kc);
          k_points = std::min(k_points, kc);
        }
      }
      x.sc = sc;
      x.sct = sct;
      x.volume = volume_sum;
      x.k = std::min(x.k, k_points);
    }
  }
  out = x;
  flags = fl;
}

double dot_of(const FaceNow* now, int32_t a, int32_t b) {
  const double* x = now[a].normal;
  const double* y = now[b].normal;
  return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
}

// One face of a side: its weight and the sums over its points.
struct Listed {
  int32_t face = 0;
  double weight = 0.0;
  double sc = 0.0, sct = 0.0;  // sum of C and of C T
  double mean() const { return sc != 0.0 ? sct / sc : 0.0; }
};

struct Sides {
  std::vector<Listed> master, slave;
  std::vector<int32_t> corner_faces;
  double cw = 0.0, tm = 0.0, vm = 0.0, am = 0.0, km = kNoConductivity;
  double cs = 0.0, ts = 0.0, vs = 0.0, as = 0.0, ks = kNoConductivity;
  Sides() {
    master.reserve(16);
    slave.reserve(16);
    corner_faces.reserve(16);
  }
};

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

// The master list of a planned tie: the admission by normal and failure at
// this call (plan faces).
void plan_master_list(const Plan& p, const Call& call, const PlanTie& t, Sides& s) {
  const FaceNow* now = call.now.data();
  const uint8_t* flags = call.flags.data();
  s.master.clear();
  s.master.push_back({t.f, t.wf});
  for (const auto& [nb, w] : {std::pair{t.nxi, t.wxi}, std::pair{t.neta, t.weta}})
    if (nb >= 0 && dot_of(now, nb, t.f) > 0.5 && (flags[nb] & kFailed) == 0)
      s.master.push_back({nb, w});
  if (t.corner_first == t.slave_first) return;
  std::vector<int32_t>& corner_faces = s.corner_faces;
  corner_faces.clear();
  for (int32_t j = t.corner_first; j < t.slave_first; ++j) {
    const int32_t g = p.lists[static_cast<size_t>(j)];
    if (dot_of(now, g, t.f) >= 0.5 && (flags[g] & kFailed) == 0) corner_faces.push_back(g);
  }
  const size_t nc = corner_faces.size();
  const double w = nc <= 1 ? t.wc : t.wc / static_cast<double>(nc);
  for (int32_t g : corner_faces) s.master.push_back({g, w});
}

// The exchange of one tie: the sides into `s`, and when the tie conducts,
// sink(s, q) with q the heat into the slave side.
template <class Sink>
void tie_exchange(const Plan& p, const Call& call, const PlanTie& t, double a, double dt, Sides& s,
                  Sink& sink) {
  const FaceNow* now = call.now.data();
  const uint8_t* flags = call.flags.data();
  // Master side: a face without an element adds its area only.
  plan_master_list(p, call, t, s);
  double vm = 0.0, am = 0.0, km = kNoConductivity;
  for (Listed& l : s.master) {
    const FaceNow& x = now[l.face];
    const uint8_t fl = flags[l.face];
    if ((fl & kElement) != 0) {
      km = std::min(km, x.k);
      if ((fl & kPoints) != 0) {
        l.sc = x.sc;
        l.sct = x.sct;
        vm += x.volume;
      }
    }
    am += l.weight * x.area;
  }
  s.vm = vm;
  s.am = am;
  s.km = km;
  master_totals(s);
  if (s.cw == 0.0) return;
  // Slave side: the faces at the node that face the master face; a face
  // whose element carries no temperature adds its conductivity only.
  s.slave.clear();
  double vs = 0.0, as = 0.0, ks = kNoConductivity;
  for (int32_t j = t.slave_first; j < t.slave_end; ++j) {
    const int32_t g = p.lists[static_cast<size_t>(j)];
    if (!(dot_of(now, g, t.f) <= -0.3)) continue;
    const uint8_t fl = flags[g];
    if ((fl & kElement) == 0) continue;
    const FaceNow& x = now[g];
    ks = std::min(ks, x.k);
    if ((fl & kPoints) == 0) continue;
    vs += x.volume;
    as += x.area;
    s.slave.push_back({g, 0.0, x.sc, x.sct});
  }
  s.vs = vs;
  s.as = as;
  s.ks = ks;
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
  sink(s, a, interface_heat::exchange(h * a * dt, s.cs, s.cw, s.ts, s.tm));
}

// The parts of one exchange at one face: per unit heat into the slave
// side its change, the partner side's capacity and C T, its covered
// fraction. `visit(face, per_heat, partner_c, partner_ct, shield)` for the
// admitted master faces in list order, then the admitted slave faces.
template <class Visit>
void exchange_parts(const Sides& s, double a, Visit&& visit) {
  const double master_partner_ct = s.cs * s.ts, slave_partner_ct = s.cw * s.tm;
  for (const Listed& l : s.master)
    if (l.weight != 0.0)
      visit(l.face, -l.weight / s.cw, s.cs, master_partner_ct, l.weight * a / s.am);
  for (const Listed& l : s.slave)
    if (l.weight != 0.0)
      visit(l.face, l.weight / s.cs, s.cw, slave_partner_ct, l.weight * a / s.as);
}

// A part of an exchange at a face that ties of several runs name, kept
// until the runs are joined.
struct Pending {
  int32_t face;
  double change, partner_c, partner_ct, shield;
};

void add_part(FaceSum& sum, double change, double partner_c, double partner_ct, double shield) {
  sum.shield += shield;
  sum.change += change;
  sum.partner_c += partner_c;
  sum.partner_ct += partner_ct;
}

// Adds the exchanges of the ties of one run to the sums of their faces;
// the parts at faces that other runs also name are kept in `pending` in tie
// order (with one run there are none).
struct SumSink {
  Call& call;
  uint8_t run;
  bool alone;
  std::vector<Pending>& pending;
  void operator()(const Sides& s, double a, double q) {
    FaceSum* sums = call.sums.data();
    uint8_t* touched = call.touched.data();
    const uint8_t* owner = call.owner.data();
    exchange_parts(s, a, [&](int32_t face, double per_heat, double pc, double pct, double shield) {
      const double change = per_heat * q;
      if (alone || owner[face] == run) {
        add_part(sums[face], change, pc, pct, shield);
        touched[face] = 1;
      } else {
        pending.push_back({face, change, pc, pct, shield});
      }
    });
  }
};

// The exchanges of a run of ties kept whole, in tie order, for the scaling
// by the face limit.
struct FaceShare {
  int32_t face;     // plan face
  double per_heat;  // change of the face per unit heat into the slave side
};
struct Exchange {
  int32_t first, end;  // its shares
  double q;
};
struct ShareSink {
  std::vector<FaceShare>& shares;
  std::vector<Exchange>& exchanges;
  void operator()(const Sides& s, double a, double q) {
    const int32_t first = static_cast<int32_t>(shares.size());
    exchange_parts(s, a, [&](int32_t face, double per_heat, double, double, double) {
      shares.push_back({face, per_heat});
    });
    exchanges.push_back({first, static_cast<int32_t>(shares.size()), q});
  }
};

// Per run of ties: its sides, the parts it keeps for the join and its
// exchanges when they are scaled.
struct RunWork {
  Sides sides;
  std::vector<Pending> pending;
  std::vector<FaceShare> shares;
  std::vector<Exchange> exchanges;
};

// A tied node with its master face and position.
struct Tie {
  int32_t node, face;
  double xi, eta, a;
};

struct Work {
  std::vector<Tie> ties;     // the ties of the call when the plan is rebuilt
  std::vector<double> area;  // the area of each tie at this call
  std::vector<RunWork> runs;
  // The face limit where it binds: the faces (touched 2) and their factors
  // (per plan face), and the marks of the ties and faces it reaches.
  std::vector<int32_t> limited, scaled_ties, rerun, redone;
  std::vector<double> factor;
  std::vector<uint8_t> tie_mark, face_mark;
  std::vector<std::pair<int32_t, double>> changed;  // faces with their change
  Call call;
};
Work& work() {
  static Work w;
  return w;
}

// The plan face of global face `face`, added at its first use.
int32_t plan_index(Plan& p, const Faces& f, int32_t face) {
  int32_t& i = p.index[static_cast<size_t>(face)];
  if (i < 0) {
    i = static_cast<int32_t>(p.face.size());
    p.face.push_back(plan_face(f, face));
  }
  return i;
}

// The plan of the tied nodes `ties` (master list as the exchange makes it,
// without the tests on normals and failure that every call makes).
void build_plan(Plan& p, const Faces& f, const std::vector<Tie>& ties, int32_t faces,
                int32_t nodes) {
  p.valid = true;
  p.model = db_reset_count();
  p.faces = faces;
  p.nodes = nodes;
  p.keys.clear();
  p.ties.clear();
  p.lists.clear();
  p.face.clear();
  p.index.assign(static_cast<size_t>(faces) + 1, -1);
  for (const Tie& tie : ties) {
    p.keys.push_back({tie.node, tie.face, tie.xi, tie.eta});
    PlanTie t;
    const int32_t face = tie.face;
    t.f = plan_index(p, f, face);
    std::array<int32_t, 16> nodes_of{};
    const int32_t* corner = f.face_1 + 6LL * (face - 1);
    const int32_t type = corner[4];
    for (int k = 0; k < 4; ++k) nodes_of[k] = corner[k];
    int32_t neigh[4] = {f.neigh[4LL * (face - 1)], f.neigh[4LL * (face - 1) + 1],
                        f.neigh[4LL * (face - 1) + 2], f.neigh[4LL * (face - 1) + 3]};
    if (f.face_ext[face - 1] == -1) {
      flip_face_(nodes_of, type);
      if (!is_triangle_face_type(type)) std::swap(neigh[0], neigh[2]);
    }
    t.corner_first = static_cast<int32_t>(p.lists.size());
    if (!is_triangle_face_type(type)) {
      const double xi = tie.xi, eta = tie.eta;
      const double axi = 0.499 * std::min(std::fabs(xi), 1.0);
      const double aeta = 0.499 * std::min(std::fabs(eta), 1.0);
      t.wf = 1.0 - axi - aeta;
      t.wxi = axi - aeta;
      t.weta = aeta - axi;
      t.wc = 1.0 - t.wf - t.wxi - t.weta;
      const int32_t nxi = xi > 0.0 ? neigh[1] : neigh[3];
      const int32_t neta = eta > 0.0 ? neigh[2] : neigh[0];
      if (nxi > 0 && t.wxi > 1e-5) t.nxi = plan_index(p, f, nxi);
      if (neta > 0 && t.weta > 1e-5) t.neta = plan_index(p, f, neta);
      if (t.wc > 1e-5) {
        const int32_t c = xi < 0.0 ? (eta < 0.0 ? 0 : 3) : (eta < 0.0 ? 1 : 2);
        const int32_t node = nodes_of[c];
        for (int32_t j = f.node_face_ptr[node - 1]; j < f.node_face_ptr[node]; ++j) {
          const int32_t g = f.node_face_list[j - 1];
          if (f.face_ext[g - 1] != 0) p.lists.push_back(plan_index(p, f, g));
        }
      }
    }
    t.slave_first = static_cast<int32_t>(p.lists.size());
    for (int32_t j = f.node_face_ptr[tie.node - 1]; j < f.node_face_ptr[tie.node]; ++j) {
      const int32_t g = f.node_face_list[j - 1];
      if (f.face_ext[g - 1] != 0) p.lists.push_back(plan_index(p, f, g));
    }
    t.slave_end = static_cast<int32_t>(p.lists.size());
    p.ties.push_back(t);
  }
  // Number the plan faces in global face order.
  const size_t count = p.face.size();
  std::vector<int32_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = static_cast<int32_t>(i);
  std::sort(order.begin(), order.end(), [&p](int32_t x, int32_t y) {
    return p.face[static_cast<size_t>(x)].face < p.face[static_cast<size_t>(y)].face;
  });
  std::vector<int32_t> renumber(count);
  std::vector<PlanFace> sorted(count);
  for (size_t i = 0; i < count; ++i) {
    renumber[static_cast<size_t>(order[i])] = static_cast<int32_t>(i);
    sorted[i] = p.face[static_cast<size_t>(order[i])];
    p.index[static_cast<size_t>(sorted[i].face)] = static_cast<int32_t>(i);
  }
  p.face.swap(sorted);
  const auto to = [&renumber](int32_t& i) {
    if (i >= 0) i = renumber[static_cast<size_t>(i)];
  };
  for (PlanTie& t : p.ties) {
    to(t.f);
    to(t.nxi);
    to(t.neta);
  }
  for (int32_t& i : p.lists) to(i);
  // The ties of each face.
  p.face_ties_ptr.assign(count + 1, 0);
  for (const PlanTie& t : p.ties)
    tie_faces(p, t, [&p](int32_t k) { ++p.face_ties_ptr[static_cast<size_t>(k) + 1]; });
  for (size_t k = 0; k < count; ++k) p.face_ties_ptr[k + 1] += p.face_ties_ptr[k];
  p.face_ties.resize(static_cast<size_t>(p.face_ties_ptr[count]));
  std::vector<int32_t> fill(p.face_ties_ptr.begin(), p.face_ties_ptr.end() - 1);
  for (size_t i = 0; i < p.ties.size(); ++i)
    tie_faces(p, p.ties[i], [&](int32_t k) {
      p.face_ties[static_cast<size_t>(fill[static_cast<size_t>(k)]++)] = static_cast<int32_t>(i);
    });
}

// Sizes the per-face data of the call to the plan.
void size_call(Call& call, size_t count) {
  if (call.now.size() != count) {
    call.now.assign(count, FaceNow{});
    call.flags.assign(count, 0);
    call.sums.assign(count, FaceSum{});
    call.touched.assign(count, 0);
    call.owner.assign(count, 0);
  }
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

// The tied nodes of the call in level order, checked against the plan: the
// area of each into w.area; when the plan does not hold, the ties into
// w.ties and false.
bool gather_ties(const Plan& p, Work& w, int32_t faces, int32_t nodes, int32_t levels) {
  bool holds = p.valid && p.model == db_reset_count() && p.faces == faces && p.nodes == nodes &&
               ig(kTopologyChanged) == 0 && ig(kSplitRecordCount) == 0;
  // No node splitting (it renumbers the corners of faces) and no change of
  // the mesh's topology in this cycle.
  const int64_t records = db_capacity(kPoolI, slot::ip_merge_ifail) / kTieInts;
  const int32_t* ptr = &db_at(slot::ip_jcon_ptr_node, 1);
  const int32_t* list = &db_at(slot::ip_jcon_node, 1);
  const int32_t* free_flag = &db_at(slot::ip_node_free, 1);
  const int32_t* n2f = &db_at(slot::ip_merge_n2f, 1);
  const int32_t* ifail = &db_at(slot::ip_merge_ifail, 1);
  const double* rfail = &db_at(slot::ip_merge_rfail, 1);
  const size_t kept = p.keys.size();
  w.area.clear();
  w.ties.clear();
  for (int32_t level = 1; level <= levels; ++level)
    for (int32_t q = ptr[level - 1]; q < ptr[level]; ++q) {
      const int32_t node = list[q - 1];
      if (node < 1 || node > nodes || free_flag[node - 1] == 1) continue;
      const int32_t r = n2f[node - 1];
      if (r < 1 || r > records) continue;
      const int32_t face = ifail[kTieInts * (r - 1) + 1];
      if (face < 1 || face > faces) continue;
      const double* rf = rfail + kTieReals * (r - 1);
      const size_t i = w.area.size();
      if (holds) {
        const TieKey* k = i < kept ? &p.keys[i] : nullptr;
        if (k != nullptr && k->node == node && k->face == face &&
            std::memcmp(&k->xi, &rf[0], sizeof(double)) == 0 &&
            std::memcmp(&k->eta, &rf[1], sizeof(double)) == 0) {
          w.area.push_back(rf[8]);
          continue;
        }
        // The ties so far as the plan holds them.
        holds = false;
        for (size_t j = 0; j < i; ++j)
          w.ties.push_back(
              {p.keys[j].node, p.keys[j].face, p.keys[j].xi, p.keys[j].eta, w.area[j]});
      }
      w.area.push_back(rf[8]);
      w.ties.push_back({node, face, rf[0], rf[1], rf[8]});
    }
  if (holds && w.area.size() != kept) {
    holds = false;
    for (size_t j = 0; j < w.area.size(); ++j)
      w.ties.push_back({p.keys[j].node, p.keys[j].face, p.keys[j].xi, p.keys[j].eta, w.area[j]});
  }
  return holds;
}

// Run r's share [first, end) of n items split into `runs` runs.
int32_t run_begin(int32_t n, int32_t r, int32_t runs) {
  return static_cast<int32_t>(int64_t{n} * r / runs);
}
// The run of item i.
int32_t run_of(int32_t i, int32_t n, int32_t runs) {
  int32_t r = static_cast<int32_t>(int64_t{i} * runs / n);
  while (r + 1 < runs && run_begin(n, r + 1, runs) <= i) ++r;
  while (r > 0 && run_begin(n, r, runs) > i) --r;
  return r;
}

// The changes D to the points next to a face with their internal energy
// V rho c(T') D, T' = T + D.
void change_points(const Call& call, const PlanFace& fd, double d) {
  const MaterialNow& m = call.materials[static_cast<size_t>(fd.mat)];
  const ClassNow& cls = call.cls[static_cast<size_t>(fd.c)];
  double* temperature = cls.history + (fd.t_index - 1);
  const double* volumes = cls.volume + first_point(fd);
  float* energies = cls.eint + first_point(fd);
  for (int32_t i = 0; i < fd.n; ++i) {
    const int32_t point = face_ip::point(fd.c, fd.local, i);
    double& t = temperature[static_cast<int64_t>(point - 1) * fd.stride];
    const double t_new = t + d;
    t = t_new;
    double cp = m.cp;
    if (m.cp_curve != 0) load_curve_(m.cp_curve, t_new, cp);
    const double capacity = volumes[fd.c == kTetl ? 0 : point - 1] * m.rho * cp;
    float& energy = energies[point - 1];
    energy = static_cast<float>(static_cast<double>(energy) + capacity * d);
  }
}

// When the face limit binds at some faces (w.limited, touched 2, their
// factors in w.factor): the exchanges of the ties that name such a face are
// scaled by the smallest factor of their faces. The changes of every face
// such a tie names are summed again in tie order over the exchanges of all
// ties that name the face, the others keep theirs.
void scale_exchanges(const Plan& p, Work& w, int32_t runs, bool parallel, double dt) {
  Call& call = w.call;
  const size_t planned = p.face.size(), ties = p.ties.size();
  if (w.tie_mark.size() != ties) w.tie_mark.assign(ties, 0);
  if (w.face_mark.size() != planned) w.face_mark.assign(planned, 0);
  w.scaled_ties.clear();
  w.redone.clear();
  w.rerun.clear();
  const auto ties_of = [&p](int32_t k, auto&& visit) {
    for (int32_t j = p.face_ties_ptr[static_cast<size_t>(k)];
         j < p.face_ties_ptr[static_cast<size_t>(k) + 1]; ++j)
      visit(p.face_ties[static_cast<size_t>(j)]);
  };
  for (int32_t k : w.limited)
    ties_of(k, [&w](int32_t i) {
      if ((w.tie_mark[static_cast<size_t>(i)] & 1) != 0) return;
      w.tie_mark[static_cast<size_t>(i)] |= 1;
      w.scaled_ties.push_back(i);
    });
  for (int32_t i : w.scaled_ties)
    tie_faces(p, p.ties[static_cast<size_t>(i)], [&w](int32_t k) {
      if (w.face_mark[static_cast<size_t>(k)] != 0) return;
      w.face_mark[static_cast<size_t>(k)] = 1;
      w.redone.push_back(k);
    });
  for (int32_t k : w.redone) {
    ties_of(k, [&w](int32_t i) {
      if ((w.tie_mark[static_cast<size_t>(i)] & 2) != 0) return;
      w.tie_mark[static_cast<size_t>(i)] |= 2;
      w.rerun.push_back(i);
    });
    call.sums[static_cast<size_t>(k)].change = 0.0;
  }
  std::sort(w.rerun.begin(), w.rerun.end());
  for (int32_t r = 0; r < runs; ++r) {
    w.runs[static_cast<size_t>(r)].shares.clear();
    w.runs[static_cast<size_t>(r)].exchanges.clear();
  }
  const int32_t count = static_cast<int32_t>(w.rerun.size());
#pragma omp parallel num_threads(runs) if (parallel && count >= 256)
  {
    const int32_t r = omp_get_thread_num(), n = omp_get_num_threads();
    RunWork& run = w.runs[static_cast<size_t>(r)];
    ShareSink sink{run.shares, run.exchanges};
    for (int32_t j = run_begin(count, r, n); j < run_begin(count, r + 1, n); ++j) {
      const size_t i = static_cast<size_t>(w.rerun[static_cast<size_t>(j)]);
      tie_exchange(p, call, p.ties[i], w.area[i], dt, run.sides, sink);
    }
  }
  const auto factor = [&](int32_t k) {
    return call.touched[static_cast<size_t>(k)] == 2 ? w.factor[static_cast<size_t>(k)] : 1.0;
  };
  for (int32_t r = 0; r < runs; ++r) {
    const RunWork& run = w.runs[static_cast<size_t>(r)];
    for (const Exchange& x : run.exchanges) {
      double scale = 1.0;
      for (int32_t i = x.first; i < x.end; ++i)
        scale = std::min(scale, factor(run.shares[static_cast<size_t>(i)].face));
      for (int32_t i = x.first; i < x.end; ++i) {
        const FaceShare& sh = run.shares[static_cast<size_t>(i)];
        if (w.face_mark[static_cast<size_t>(sh.face)] != 0)
          call.sums[static_cast<size_t>(sh.face)].change += sh.per_heat * scale * x.q;
      }
    }
  }
  for (int32_t i : w.rerun) w.tie_mark[static_cast<size_t>(i)] = 0;
  for (int32_t i : w.scaled_ties) w.tie_mark[static_cast<size_t>(i)] = 0;
  for (int32_t k : w.redone) w.face_mark[static_cast<size_t>(k)] = 0;
}

}  // namespace

void thermal_merge_master_list_(int32_t face, double xi, double eta,
                                std::vector<std::pair<int32_t, double>>& out) {
  // The list as the exchange makes it: a plan of this one tie (any node
  // stands for the tied node, whose faces the master list does not use) and
  // the admission at the faces' current normals and failure flags.
  out.clear();
  const int32_t faces = ig(kFaceCount), nodes = ig(kNodeCount);
  if (face < 1 || face > faces || nodes < 1) return;
  Call call;
  take_model(call);
  Plan p;
  build_plan(p, call.f, {Tie{call.f.face_1[6LL * (face - 1)], face, xi, eta, 0.0}}, faces, nodes);
  size_call(call, p.face.size());
  for (size_t i = 0; i < p.face.size(); ++i) face_now(call, p.face[i], call.now[i], call.flags[i]);
  Sides s;
  plan_master_list(p, call, p.ties[0], s);
  for (const Listed& l : s.master)
    out.emplace_back(p.face[static_cast<size_t>(l.face)].face, l.weight);
}

void thermal_merge_() {
  if (ig(kConductionElementCount) == 0) return;
  const int32_t faces = ig(kFaceCount), nodes = ig(kNodeCount);
  if (faces < 1) return;
  std::fill_n(&db_at(slot::ip_scratch_2, 1), faces, 0.0);
  const int32_t levels = ig(kMergeLevelCount);
  if (levels < 1 || db_capacity(kPoolI, slot::ip_merge_n2f) < nodes ||
      db_capacity(kPoolI, slot::ip_jcon_ptr_node) < levels + 1)
    return;
  Work& w = work();
  Call& call = w.call;
  take_model(call);
  Plan& p = plan();
  if (!gather_ties(p, w, faces, nodes, levels)) build_plan(p, call.f, w.ties, faces, nodes);
  const double dt = rg(kTimeStep);
  const int32_t count = static_cast<int32_t>(p.ties.size());
  const int32_t planned = static_cast<int32_t>(p.face.size());
  size_call(call, static_cast<size_t>(planned));
  const bool parallel = omp_get_max_threads() > 1 && !omp_in_parallel() && count >= 256 &&
                        curves_tabulated(call.f.mat);
  const int32_t runs = parallel ? std::min(omp_get_max_threads(), kMaxRuns) : 1;
  if (static_cast<int32_t>(w.runs.size()) < runs) w.runs.resize(static_cast<size_t>(runs));
  for (int32_t r = 0; r < runs; ++r) w.runs[static_cast<size_t>(r)].pending.clear();
  db_require_(kPoolR, slot::ip_face_shield, ig(kFaceCount));
  double* shield = &db_at(slot::ip_face_shield, 1);
  // The faces (their data, and the sums started from their covered
  // fractions), then the exchanges added to the sums of their faces.
#pragma omp parallel num_threads(runs) if (parallel)
  {
    const int32_t r = omp_get_thread_num(), n = omp_get_num_threads();
    {
      const int32_t first = run_begin(planned, r, n), end = run_begin(planned, r + 1, n);
      for (int32_t i = first; i < end; ++i) {
        if (i + kAhead < end) prefetch_points(call, p.face[static_cast<size_t>(i + kAhead)], false);
        const size_t k = static_cast<size_t>(i);
        face_now(call, p.face[k], call.now[k], call.flags[k]);
        const FaceNow& x = call.now[k];
        call.sums[k] = {0.0, 0.0, 0.0, shield[p.face[k].face - 1],
                        x.sc != 0.0 ? x.sct / x.sc : 0.0};
        call.touched[k] = 0;
        if (n > 1) {
          const int32_t first = p.face_ties[static_cast<size_t>(p.face_ties_ptr[k])];
          const int32_t last = p.face_ties[static_cast<size_t>(p.face_ties_ptr[k + 1] - 1)];
          const int32_t a = run_of(first, count, n), b = run_of(last, count, n);
          call.owner[k] = a == b ? static_cast<uint8_t>(a) : kShared;
        }
      }
    }
#pragma omp barrier
    RunWork& run = w.runs[static_cast<size_t>(r)];
    SumSink sink{call, static_cast<uint8_t>(r), n == 1, run.pending};
    for (int32_t i = run_begin(count, r, n); i < run_begin(count, r + 1, n); ++i)
      tie_exchange(p, call, p.ties[static_cast<size_t>(i)], w.area[static_cast<size_t>(i)], dt,
                   run.sides, sink);
  }
  // The parts at faces that several runs name, in run order.
  for (int32_t r = 0; r < runs; ++r)
    for (const Pending& x : w.runs[static_cast<size_t>(r)].pending) {
      add_part(call.sums[static_cast<size_t>(x.face)], x.change, x.partner_c, x.partner_ct,
               x.shield);
      call.touched[static_cast<size_t>(x.face)] = 1;
    }
  // The face limit: each face's change within half its distance from the
  // mean of the sides it exchanged with. Where it binds, each exchange is
  // scaled by the smallest factor of its faces.
  w.limited.clear();
  if (w.factor.size() != static_cast<size_t>(planned))
    w.factor.assign(static_cast<size_t>(planned), 1.0);
  for (int32_t k = 0; k < planned; ++k) {
    if (call.touched[static_cast<size_t>(k)] == 0) continue;
    const FaceSum& sum = call.sums[static_cast<size_t>(k)];
    const double factor =
        interface_heat::face_factor(sum.change, sum.mean, sum.partner_ct / sum.partner_c);
    if (factor < 1.0) {
      call.touched[static_cast<size_t>(k)] = 2;
      w.factor[static_cast<size_t>(k)] = factor;
      w.limited.push_back(k);
    }
  }
  if (!w.limited.empty()) scale_exchanges(p, w, runs, parallel, dt);
  // The covered fractions and the changes, in face order. A point is next
  // to several faces of its element: on several threads the faces of one
  // element are taken by one thread in face order.
  if (runs == 1) {
    for (int32_t k = 0; k < planned; ++k) {
      if (k + kAhead < planned && call.touched[static_cast<size_t>(k + kAhead)] != 0)
        prefetch_points(call, p.face[static_cast<size_t>(k + kAhead)], true);
      if (call.touched[static_cast<size_t>(k)] == 0) continue;
      const PlanFace& fd = p.face[static_cast<size_t>(k)];
      const FaceSum& sum = call.sums[static_cast<size_t>(k)];
      shield[fd.face - 1] = sum.shield;
      if (sum.change != 0.0 && fd.n != 0) change_points(call, fd, sum.change);
    }
    return;
  }
  w.changed.clear();
  for (int32_t k = 0; k < planned; ++k) {
    if (call.touched[static_cast<size_t>(k)] == 0) continue;
    const PlanFace& fd = p.face[static_cast<size_t>(k)];
    const FaceSum& sum = call.sums[static_cast<size_t>(k)];
    shield[fd.face - 1] = sum.shield;
    if (sum.change != 0.0 && fd.n != 0) w.changed.push_back({k, sum.change});
  }
  if (w.changed.empty()) return;
  const int32_t changed = static_cast<int32_t>(w.changed.size());
#pragma omp parallel num_threads(runs) if (changed >= 256)
  {
    const uint32_t r = static_cast<uint32_t>(omp_get_thread_num());
    const uint32_t n = static_cast<uint32_t>(omp_get_num_threads());
    const size_t all = w.changed.size();
    for (size_t j = 0; j < all; ++j) {
      const auto& [k, d] = w.changed[j];
      const PlanFace& fd = p.face[static_cast<size_t>(k)];
      if ((static_cast<uint32_t>(fd.e) * 31u + static_cast<uint32_t>(fd.c)) % n != r) continue;
      if (j + kAhead < all)
        prefetch_points(call, p.face[static_cast<size_t>(w.changed[j + kAhead].first)], true);
      change_points(call, fd, d);
    }
  }
}
