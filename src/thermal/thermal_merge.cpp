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
#include <cstring>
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
#include "face_ip_table.h"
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
};

// One face of a side: its weight and the sums over its points.
struct Listed {
  int32_t face = 0;
  double weight = 0.0;
  double sc = 0.0, sct = 0.0;  // sum of C and of C T
  double mean() const { return sc != 0.0 ? sct / sc : 0.0; }
};

// The tie plan: what of the ties depends only on the mesh and the tie
// records (the master face, its neighbours and corner faces by the tie's
// position, the exterior faces at the tied node, and per face its element,
// material and points), kept between calls in tie order. It is rebuilt when
// the tied nodes, their master faces or positions, the face set or the
// model change, so that it always equals what the records give at the
// call; the normals, areas, failure flags, materials and temperatures are
// taken at every call.
struct PlanFace {
  int32_t face = 0;
  int32_t fe = 0, fc = 0;  // the pair the face is attributed to
  int32_t e = 0, c = 0, mat = 0, slot_t = 0, local = 0, n = 0, stride = 0;
  int64_t t_index = 0;   // history position of point 1's temperature
  int64_t p_index = 0;   // position of point 1 in the per-point arrays (volume, energy)
  bool element = false;  // the face has a solid element
  bool points = false;   // the element carries a temperature and holds the face
};

// What a face contributes to a side at this call, from the points next to it
// at the temperatures of the start of the call: the sums of C and C T, the
// point volumes, the material's constant conductivity (1e20 with a curve)
// and the smallest curve conductivity at the points (1e20 without a curve);
// with the face's normal, area and failure.
struct FaceNow {
  double normal[3] = {0.0, 0.0, 0.0};
  double area = 0.0;
  double sc = 0.0, sct = 0.0, volume = 0.0;
  double k_material = kNoConductivity, k_points = kNoConductivity;
  bool failed = false;
  bool element = false, points = false;  // as in the plan face
};

struct PlanTie {
  int32_t node = 0, face = 0;  // the tie as recorded
  double xi = 0.0, eta = 0.0;
  int32_t f = 0, nxi = -1, neta = -1;  // plan faces: master, neighbours (-1 none)
  int32_t corner_first = 0, corner_end = 0, slave_first = 0, slave_end = 0;  // into lists
  bool triangle = false;
  double wf = 1.0, wxi = 0.0, weta = 0.0, wc = 0.0;
};

struct Plan {
  bool valid = false;
  uint64_t model = 0;
  int32_t faces = 0, nodes = 0;
  std::vector<PlanTie> ties;
  std::vector<int32_t> lists;   // corner and slave candidates (plan faces)
  std::vector<PlanFace> face;   // plan faces in order of first use
  std::vector<int32_t> index;   // global face -> plan face, -1 when none
  std::vector<FaceNow> now;
};
Plan& plan() {
  static Plan p;
  return p;
}

// The static data of a face: its element as thermal_contact_face_2_ip_
// gives it and the points next to the face.
PlanFace plan_face(const Faces& f, int32_t face) {
  PlanFace d;
  d.face = face;
  const int32_t j = f.face_2[face - 1] + (f.face_ext[face - 1] == -1 ? 1 : 0);
  d.fe = f.face_3[2 * (j - 1)];
  d.fc = f.face_3[2 * (j - 1) + 1];
  const int32_t e = d.fe, c = d.fc;
  if (e < 1 || !is_solid_class(c)) return d;
  d.e = e;
  d.c = c;
  d.element = true;
  d.mat = element_mat_id_(e, c) - 1;
  const int32_t type = element_mat_type_(e, c);
  d.slot_t = material_type_entry(location_of_temperature_, type);
  if (d.slot_t == 0) return d;
  d.local = local_face_of(e, c, face);
  if (d.local == 0) return d;
  d.n = face_ip::count(c, d.local);
  if (d.n == 0) return d;
  d.points = true;
  d.stride = material_type_entry(number_of_state_variables_, type);
  d.t_index = db_at(class_arrays(c).lochis, e) - 1 + d.slot_t;
  d.p_index = point_value_index(c, e, 1, 1, 1);
  return d;
}

// Faces ahead whose points are fetched while a face is taken.
constexpr int32_t kAhead = 8;
void prefetch_points(const PlanFace& d) {
  if (!d.points) return;
  const ClassArrays& arrays = class_arrays(d.c);
  const double* temperature = &db_at(arrays.history, d.t_index);
  for (int32_t i = 0; i < d.n; ++i)
    __builtin_prefetch(temperature + static_cast<int64_t>(face_ip::point(d.c, d.local, i) - 1) * d.stride);
  __builtin_prefetch(&db_at(arrays.volume, d.p_index));
}

// The call's data of a plan face.
// The sums over the points of a plan face into x.
void face_points(const double* mat, const PlanFace& d, FaceNow& x) {
  if (!d.points) return;
  const double* m = mat + kMaterialWords * d.mat;
  const int32_t k_curve = static_cast<int32_t>(std::lround(m[thermal_word::kConductivityCurve]));
  const ClassArrays& arrays = class_arrays(d.c);
  const double* temperature = &db_at(arrays.history, d.t_index);
  const double* volumes = &db_at(arrays.volume, d.p_index);
  const int32_t capacity_curve = static_cast<int32_t>(std::lround(m[thermal_word::kCapacityCurve]));
  for (int32_t i = 0; i < d.n; ++i) {
    const int32_t point = face_ip::point(d.c, d.local, i);
    const double t = temperature[static_cast<int64_t>(point - 1) * d.stride];
    // The volume of a tetl is kept at its one point.
    const double volume = volumes[d.c == kTetl ? 0 : point - 1];
    double cp = m[thermal_word::kHeatCapacity];
    if (capacity_curve != 0) load_curve_(capacity_curve, t, cp);
    const double cap = volume * m[thermal_word::kDensity] * cp;
    x.sc += cap;
    x.sct += cap * t;
    x.volume += volume;
    if (k_curve != 0) {
      double kc = 0.0;
      load_curve_(k_curve, t, kc);
      x.k_points = std::min(x.k_points, kc);
    }
  }
}

// The call's data of a plan face.
void face_now(const Faces& f, const PlanFace& d, FaceNow& out) {
  FaceNow x;
  const double* nv = f.norm + 3LL * (d.face - 1);
  x.normal[0] = nv[0];
  x.normal[1] = nv[1];
  x.normal[2] = nv[2];
  x.area = f.area[d.face - 1];
  x.failed = d.fe >= 1 && element_fail_(d.fe, d.fc) != 0;
  x.element = d.element;
  x.points = d.points;
  if (d.element) {
    const double* m = f.mat + kMaterialWords * d.mat;
    const int32_t k_curve = static_cast<int32_t>(std::lround(m[thermal_word::kConductivityCurve]));
    if (k_curve == 0) x.k_material = m[thermal_word::kConductivity];
    face_points(f.mat, d, x);
  }
  out = x;
}

// A plan face's sums into `out`, its point volumes into the side's volume
// and its conductivities into the side's k (the material's constant one
// even when the element carries no temperature). False when the face has
// no points with a temperature.
bool face_sums(const Plan& p, int32_t i, Listed& out, double& volume, double& k) {
  const FaceNow& x = p.now[static_cast<size_t>(i)];
  if (!x.element) return false;
  k = std::min(k, x.k_material);
  if (!x.points) return false;
  out.sc += x.sc;
  out.sct += x.sct;
  volume += x.volume;
  k = std::min(k, x.k_points);
  return true;
}

double plan_dot(const Plan& p, int32_t a, int32_t b) {
  const double* x = p.now[static_cast<size_t>(a)].normal;
  const double* y = p.now[static_cast<size_t>(b)].normal;
  return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
}

struct Sides {
  std::vector<Listed> master, slave;
  std::vector<int32_t> corner_faces;
  double cw = 0.0, tm = 0.0, vm = 0.0, am = 0.0, km = kNoConductivity;
  double cs = 0.0, ts = 0.0, vs = 0.0, as = 0.0, ks = kNoConductivity;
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

// One exchange: the tie's faces with their change per unit heat, the
// partner side's capacity and temperature, the heat into the slave side.
struct FaceShare {
  int32_t face;     // plan face
  double per_heat;  // change of the face per unit heat into the slave side
  double shield;    // covered fraction of the face
  double mean;      // the face's mean temperature at the start of the call
};
struct Exchange {
  int32_t first, slave, end;  // its shares: master faces, then slave faces from `slave`
  double q;
  double cs, ts, cw, tm;  // the sides' capacities and temperatures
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
  double shield = 0.0, increment = 0.0;
  bool touched = false;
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

// The master list of a planned tie: the admission by normal and failure at
// this call (plan faces).
void plan_master_list(const Plan& p, const PlanTie& t, Sides& s) {
  s.master.clear();
  if (t.triangle) {
    s.master.push_back({t.f, 1.0});
    return;
  }
  s.master.push_back({t.f, t.wf});
  for (const auto& [nb, w] : {std::pair{t.nxi, t.wxi}, std::pair{t.neta, t.weta}})
    if (nb >= 0 && plan_dot(p, nb, t.f) > 0.5 && !p.now[static_cast<size_t>(nb)].failed)
      s.master.push_back({nb, w});
  if (t.corner_first == t.corner_end) return;
  std::vector<int32_t>& corner_faces = s.corner_faces;
  corner_faces.clear();
  for (int32_t j = t.corner_first; j < t.corner_end; ++j) {
    const int32_t g = p.lists[static_cast<size_t>(j)];
    if (plan_dot(p, g, t.f) >= 0.5 && !p.now[static_cast<size_t>(g)].failed)
      corner_faces.push_back(g);
  }
  const size_t nc = corner_faces.size();
  const double w = nc <= 1 ? t.wc : t.wc / static_cast<double>(nc);
  for (int32_t g : corner_faces) s.master.push_back({g, w});
}

// The exchange of one tie into `w` (nothing when the tie does not conduct);
// the shares name the global faces.
void tie_exchange(const Plan& p, const PlanTie& t, double a, double dt, TieWork& w) {
  Sides& s = w.sides;
  // Master side.
  plan_master_list(p, t, s);
  double vm = 0.0, am = 0.0, km = kNoConductivity;
  for (Listed& l : s.master) {
    face_sums(p, l.face, l, vm, km);
    am += l.weight * p.now[static_cast<size_t>(l.face)].area;
  }
  s.vm = vm;
  s.am = am;
  s.km = km;
  master_totals(s);
  if (s.cw == 0.0) return;
  // Slave side: the faces at the node that face the master face.
  s.slave.clear();
  double vs = 0.0, as = 0.0, ks = kNoConductivity;
  for (int32_t j = t.slave_first; j < t.slave_end; ++j) {
    const int32_t g = p.lists[static_cast<size_t>(j)];
    if (!(plan_dot(p, g, t.f) <= -0.3)) continue;
    Listed l{g, 0.0};
    if (!face_sums(p, g, l, vs, ks)) continue;
    as += p.now[static_cast<size_t>(g)].area;
    s.slave.push_back(l);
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
  const double qn = interface_heat::exchange(h * a * dt, s.cs, s.cw, s.ts, s.tm);
  const int32_t share0 = static_cast<int32_t>(w.shares.size());
  for (const Listed& l : s.master) {
    if (l.weight == 0.0) continue;
    w.shares.push_back({l.face, -l.weight / s.cw, l.weight * a / s.am, l.mean()});
  }
  const int32_t slave0 = static_cast<int32_t>(w.shares.size());
  for (const Listed& l : s.slave) {
    if (l.weight == 0.0) continue;
    w.shares.push_back({l.face, l.weight / s.cs, l.weight * a / s.as, l.mean()});
  }
  w.exchanges.push_back(
      {share0, slave0, static_cast<int32_t>(w.shares.size()), qn, s.cs, s.ts, s.cw, s.tm});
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

// The plan of the tied nodes `ties` (master list as master_list makes it,
// without the tests on normals and failure that every call makes).
void build_plan(Plan& p, const Faces& f, const std::vector<Tie>& ties, int32_t faces,
                int32_t nodes) {
  p.valid = true;
  p.model = db_reset_count();
  p.faces = faces;
  p.nodes = nodes;
  p.ties.clear();
  p.lists.clear();
  p.face.clear();
  p.index.assign(static_cast<size_t>(faces) + 1, -1);
  for (const Tie& tie : ties) {
    PlanTie t;
    t.node = tie.node;
    t.face = tie.face;
    t.xi = tie.xi;
    t.eta = tie.eta;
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
    t.corner_first = t.corner_end = static_cast<int32_t>(p.lists.size());
    if (is_triangle_face_type(type)) {
      t.triangle = true;
    } else {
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
      t.corner_end = static_cast<int32_t>(p.lists.size());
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
  p.now.assign(count, FaceNow{});
}

// The plan holds for the ties of this call: the same model, face set and
// tied nodes with the same master faces and positions, no change of the
// mesh's topology in this cycle and no node splitting (which renumbers the
// corners of faces).
bool plan_holds(const Plan& p, const std::vector<Tie>& ties, int32_t faces, int32_t nodes) {
  if (!p.valid || p.model != db_reset_count() || p.faces != faces || p.nodes != nodes ||
      ig(kTopologyChanged) != 0 || ig(kSplitRecordCount) != 0 || p.ties.size() != ties.size())
    return false;
  for (size_t i = 0; i < ties.size(); ++i) {
    const PlanTie& t = p.ties[i];
    const Tie& n = ties[i];
    if (t.node != n.node || t.face != n.face || std::memcmp(&t.xi, &n.xi, sizeof(double)) != 0 ||
        std::memcmp(&t.eta, &n.eta, sizeof(double)) != 0)
      return false;
  }
  return true;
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
  // The list as the exchange makes it: a plan of this one tie (any node
  // stands for the tied node, whose faces the master list does not use) and
  // the admission at the faces' current normals and failure flags.
  out.clear();
  const int32_t faces = ig(kFaceCount), nodes = ig(kNodeCount);
  if (face < 1 || face > faces || nodes < 1) return;
  Plan p;
  build_plan(p, f, {Tie{f.face_1[6LL * (face - 1)], face, xi, eta, 0.0}}, faces, nodes);
  for (size_t i = 0; i < p.face.size(); ++i) face_now(f, p.face[i], p.now[i]);
  Sides s;
  plan_master_list(p, p.ties[0], s);
  for (const Listed& l : s.master)
    out.emplace_back(p.face[static_cast<size_t>(l.face)].face, l.weight);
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
  Plan& p = plan();
  if (!plan_holds(p, w.ties, faces, nodes)) build_plan(p, f, w.ties, faces, nodes);
  const int32_t planned = static_cast<int32_t>(p.face.size());
#pragma omp parallel num_threads(runs) if (parallel)
  {
    const int32_t r = omp_get_thread_num(), n = omp_get_num_threads();
    {
      const int32_t first = static_cast<int32_t>(int64_t{planned} * r / n);
      const int32_t end = static_cast<int32_t>(int64_t{planned} * (r + 1) / n);
      for (int32_t i = first; i < end; ++i) {
        if (i + kAhead < end) prefetch_points(p.face[static_cast<size_t>(i + kAhead)]);
        face_now(f, p.face[static_cast<size_t>(i)], p.now[static_cast<size_t>(i)]);
      }
    }
#pragma omp barrier
    const int32_t first = static_cast<int32_t>(int64_t{count} * r / n);
    const int32_t end = static_cast<int32_t>(int64_t{count} * (r + 1) / n);
    TieWork& run = w.runs[static_cast<size_t>(r)];
    for (int32_t i = first; i < end; ++i)
      tie_exchange(p, p.ties[static_cast<size_t>(i)], w.ties[static_cast<size_t>(i)].a, dt, run);
  }
  // The covered fractions, the face limit (each face's change within half
  // its distance from the mean of the sides it exchanged with; each tie
  // scaled by the smallest factor of its faces) and the changes, gathered
  // per plan face in the order of the ties.
  db_require_(kPoolR, slot::ip_face_shield, ig(kFaceCount));
  double* shield = &db_at(slot::ip_face_shield, 1);
  if (w.sums.size() < static_cast<size_t>(planned)) w.sums.resize(static_cast<size_t>(planned));
  FaceSum* sums = w.sums.data();
  bool any = false;
  for (int32_t r = 0; r < runs; ++r) {
    const TieWork& run = w.runs[static_cast<size_t>(r)];
    for (const Exchange& x : run.exchanges)
      for (int32_t i = x.first; i < x.end; ++i) {
        const FaceShare& sh = run.shares[static_cast<size_t>(i)];
        FaceSum& sum = sums[sh.face];
        if (!sum.touched) {
          sum.touched = true;
          sum.shield = shield[p.face[static_cast<size_t>(sh.face)].face - 1];
        }
        sum.shield += sh.shield;
        sum.change += sh.per_heat * x.q;
        // The partner of a master face is the slave side and the reverse.
        const double partner_c = i < x.slave ? x.cs : x.cw;
        const double partner_t = i < x.slave ? x.ts : x.tm;
        sum.partner_c += partner_c;
        sum.partner_ct += partner_c * partner_t;
      }
    any = any || !run.exchanges.empty();
  }
  if (any) {
    for (int32_t r = 0; r < runs; ++r)
      for (const FaceShare& sh : w.runs[static_cast<size_t>(r)].shares) {
        FaceSum& sum = sums[sh.face];
        if (sum.factor >= 0.0) continue;
        sum.factor =
            interface_heat::face_factor(sum.change, sh.mean, sum.partner_ct / sum.partner_c);
      }
    for (int32_t r = 0; r < runs; ++r) {
      const TieWork& run = w.runs[static_cast<size_t>(r)];
      for (const Exchange& x : run.exchanges) {
        double scale = 1.0;
        for (int32_t i = x.first; i < x.end; ++i)
          scale = std::min(scale, sums[run.shares[static_cast<size_t>(i)].face].factor);
        for (int32_t i = x.first; i < x.end; ++i) {
          const FaceShare& sh = run.shares[static_cast<size_t>(i)];
          sums[sh.face].increment += sh.per_heat * scale * x.q;
        }
      }
    }
  }
  // The plan faces follow the global face order: the changes in face order.
  w.changed.clear();
  for (int32_t k = 0; k < planned; ++k) {
    FaceSum& sum = sums[k];
    if (!sum.touched) continue;
    const PlanFace& fd = p.face[static_cast<size_t>(k)];
    shield[fd.face - 1] = sum.shield;
    if (sum.increment != 0.0 && fd.n != 0) w.changed.push_back({k, sum.increment});
    sum = FaceSum{};
  }
  if (w.changed.empty()) return;
  // The changes to the points next to each face, with their internal
  // energy. A point is next to several faces of its element: the faces of
  // one element are taken by one thread in face order.
  const int32_t changed = static_cast<int32_t>(w.changed.size());
#pragma omp parallel num_threads(runs) if (parallel && changed >= 256)
  {
    const uint32_t r = static_cast<uint32_t>(omp_get_thread_num());
    const uint32_t n = static_cast<uint32_t>(omp_get_num_threads());
    const size_t all = w.changed.size();
    for (size_t j = 0; j < all; ++j) {
      const auto& [k, d] = w.changed[j];
      const PlanFace& fd = p.face[static_cast<size_t>(k)];
      const int32_t e = fd.e, c = fd.c;
      if ((static_cast<uint32_t>(e) * 31u + static_cast<uint32_t>(c)) % n != r) continue;
      if (j + kAhead < all) {
        const PlanFace& ahead = p.face[static_cast<size_t>(w.changed[j + kAhead].first)];
        prefetch_points(ahead);
        __builtin_prefetch(&db_at(class_arrays(ahead.c).eint, ahead.p_index));
      }
      const double* m = f.mat + kMaterialWords * fd.mat;
      const ClassArrays& arrays = class_arrays(c);
      double* temperature = &db_at(arrays.history, fd.t_index);
      const double* volumes = &db_at(arrays.volume, fd.p_index);
      float* energies = &db_at(arrays.eint, fd.p_index);
      const int32_t curve = static_cast<int32_t>(std::lround(m[thermal_word::kCapacityCurve]));
      for (int32_t i = 0; i < fd.n; ++i) {
        const int32_t point = face_ip::point(c, fd.local, i);
        double& t = temperature[static_cast<int64_t>(point - 1) * fd.stride];
        const double t_new = t + d;
        t = t_new;
        // V rho c(T') D into the point's internal energy.
        double cp = m[thermal_word::kHeatCapacity];
        if (curve != 0) load_curve_(curve, t_new, cp);
        const double capacity = volumes[c == kTetl ? 0 : point - 1] * m[thermal_word::kDensity] * cp;
        float& energy = energies[point - 1];
        energy = static_cast<float>(static_cast<double>(energy) + capacity * d);
      }
    }
  }
}
