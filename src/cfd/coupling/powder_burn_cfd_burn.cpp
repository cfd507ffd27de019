// Burn-back of the powder grains in the gas grid, once per structural cycle:
// the grain's remaining mass, the gas state its faces saw, the decision to
// burn (the whole grain or node by node), the recession of the burning
// surface nodes at the burn-rate function's speed, and the burnt volume put
// on the grain's faces as pending gas for the face-pressure stage. Then the
// element failure of re-based grains, the element history and the rows of
// "slowburn.out".
//
// Only the propellant (type-39) elements of a grain burn, erode, carry
// chemical energy and history; elements of other materials that touch a
// grain stay in its list and are left alone. Pending volume never vanishes:
// what is cleared from the faces for the update returns to them unless it is
// spread again.
//
// Grains are independent: their sums, node moves and face volumes run in
// parallel, each grain writing only its own nodes, faces and record. The
// erosion, the burn-rate function (it reads the shared expression cells),
// the re-basing, the chemical-energy total and the rows run in grain order,
// so any thread count gives the same bits.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "cfd/coupling/powder_burn_cfd.h"
#include "class_arrays.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "materials/powder/powder_burn.h"
#include "materials_entry.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "mesh_setup.h"
#include "numerics.h"
#include "units.h"

namespace {

constexpr int kVarTangentialSpeed = 169;  // "vtang"
constexpr double kPressureFloor = 1e-10;

double mat_value(int32_t m, int k) {
  return db_at(slot::ip_mat_parm, 200LL * (m - 1) + k);
}

struct Material {
  double density, young, e0, t_ignite, p_ignite;
  int32_t curve;
  bool local;
};

Material material_of(int32_t m) {
  Material q;
  q.density = mat_value(m, 1);
  q.young = mat_value(m, 2);
  q.e0 = mat_value(m, 9);
  q.curve = static_cast<int32_t>(std::lround(mat_value(m, 11)));
  q.t_ignite = mat_value(m, 12);
  q.p_ignite = mat_value(m, 13);
  q.local = std::lround(mat_value(m, 15)) != 0;
  return q;
}

// A face of the grain's list: its area, the gas pressure on it and the
// pending volume it held before the update.
struct ListedFace {
  int32_t face;
  double area;
  float pressure;
  float pending;
};

template <class F>
void for_propellant_elements(int32_t g, F&& f) {
  const std::vector<uint8_t>& flags = grain_propellant_flags();
  for_grain_elements(g, [&](int32_t k, int32_t e, int32_t c) {
    if (flags[k - 1] != 0) f(k, e, c);
  });
}

// Exterior faces of an element (not failed).
template <class F>
void for_exterior_faces(int32_t e, int32_t c, F&& f) {
  std::array<int32_t, 6> list{};
  int32_t count = 0;
  element_face_list_(e, c, list, count);
  for (int32_t i = 0; i < count; ++i)
    if (list[i] >= 1 && db_at(slot::ip_face_ext, list[i]) != 0) f(list[i]);
}

// Burn rate at time t with the gas state as the function's arguments, never
// below the floor (nor a value that is not a number).
double burn_rate(const Material& q, double p, double temperature, double speed, double floor) {
  double r = 0.0;
  if (q.curve > 0) {
    expression_variable(kVarPressure) = p;
    expression_variable(kVarTemperature) = temperature;
    expression_variable(kVarTangentialSpeed) = speed;
    load_curve_(q.curve, rg(kCurrentTime), r);
  }
  if (!(r >= floor)) r = floor;
  return r;
}

// Mean rate of a face's corner nodes.
double face_rate(int32_t f) {
  const int32_t* q = &db_at(slot::ip_face_1, 6LL * (f - 1) + 1);
  double sum = 0.0;
  for (int k = 0; k < (q[3] != 0 ? 4 : 3); ++k) sum += db_at(slot::ip_sburn_ndata, 5LL * (q[k] - 1) + 1);
  return q[3] != 0 ? sum * 0.25 : sum / 3.0;
}

// Moves surface node n inwards with rate r: along the mean normal of its
// faces of exterior flag 1, by r dt / c with c the smallest cosine in
// [0.01, 1] to its faces (all exterior ones, or those of flag 1), at least 0.57.
void move_node(int32_t n, double r, double dt, bool cosine_of_all_exterior) {
  const int32_t first = db_at(slot::ip_node_face_ptr, n), end = db_at(slot::ip_node_face_ptr, n + 1);
  double d[3] = {0.0, 0.0, 0.0};
  for (int32_t j = first; j < end; ++j) {
    const int32_t f = db_at(slot::ip_node_face_list, j);
    if (db_at(slot::ip_face_ext, f) != 1) continue;
    for (int k = 0; k < 3; ++k) d[k] += db_at(slot::ip_face_norm, 3LL * (f - 1) + k + 1);
  }
  double length = 0.0;
  normalize_(d, length);
  double c = 1.0;
  for (int32_t j = first; j < end; ++j) {
    const int32_t f = db_at(slot::ip_node_face_list, j);
    const int32_t ext = db_at(slot::ip_face_ext, f);
    if (cosine_of_all_exterior ? ext == 0 : ext != 1) continue;
    const double cosine = dot_(d, &db_at(slot::ip_face_norm, 3LL * (f - 1) + 1));
    if (cosine >= 0.01 && cosine <= 1.0) c = std::min(c, cosine);
  }
  c = std::max(c, 0.57);
  db_at(slot::ip_sburn_ndata, 5LL * (n - 1) + 1) = r;
  const double step = r / c * dt;
  for (int k = 0; k < 3; ++k) {
    db_at(slot::ip_node_coord, 3LL * (n - 1) + k + 1) -= d[k] * step;
    db_at(slot::ip_node_disp, 3LL * (n - 1) + k + 1) -= d[k] * step;
  }
}

// The grain's pressure on its unpressurised faces: -n A p shared by the corners.
void load_unpressurised(const ListedFace& lf, double p) {
  const int32_t* q = &db_at(slot::ip_face_1, 6LL * (lf.face - 1) + 1);
  const int corners = q[3] != 0 ? 4 : 3;
  const double share = corners == 4 ? 0.25 : 0.3333;
  const double* nf = &db_at(slot::ip_face_norm, 3LL * (lf.face - 1) + 1);
  for (int k = 0; k < corners; ++k)
    for (int j = 0; j < 3; ++j)
      db_at(slot::ip_node_cfd_force, 3LL * (q[k] - 1) + j + 1) -= share * nf[j] * lf.area * p;
}

// One grain's update between the stages: what the sums found and what the
// burn-rate function gave.
struct GrainStep {
  Material q;
  bool live = false;  // not burnt out
  bool burns = false;
  double m = 0.0, dm = 0.0, v_old = 0.0, p = 0.0, t = 0.0, v = 0.0, a_tot = 0.0, rate = 0.0;
  std::vector<ListedFace> list;   // keeps its capacity from cycle to cycle
  std::vector<int32_t> last_faces;  // faces of the elements eroded in this update
};

// The gas state of a surface node for the node-by-node burn.
struct NodeGas {
  double p = 0.0, t = 0.0, v = 0.0, rate = 0.0;
  bool burns = false;
};

// Ignition by command time and the erosion of collapsed elements (a failed
// one is not eroded again): the volume pending on their faces joins this
// update's release. Runs in grain order (erosion keeps global tallies).
void ignite_and_erode(int32_t g, GrainStep& s) {
  int32_t& ignition = grain_i(g, grain_int::kIgnition);
  if (ignition == -1 && grain_r(g, grain_real::kIgnitionTime) < rg(kCurrentTime)) ignition = 1;
  s.q = material_of(grain_i(g, grain_int::kMaterial));
  s.v_old = 0.0;
  s.last_faces.clear();
  for_propellant_elements(g, [&](int32_t k, int32_t e, int32_t c) {
    if (element_fail_(e, c) == 1 || ip_volume_min_(e, c) >= 0.01 * db_at(slot::ip_sburn_ip_vol, k))
      return;
    erode_element_(e, c, kErosionLargeVolumetricStrain);
    std::array<int32_t, 6> faces{};
    int32_t count = 0;
    element_face_list_(e, c, faces, count);
    for (int32_t i = 0; i < count; ++i) {
      if (faces[i] < 1) continue;
      float& pending = db_at(slot::ip_sburn_rface, faces[i]);
      s.v_old += pending;
      pending = 0.0f;
      s.last_faces.push_back(faces[i]);
    }
  });
}

// Burn-out: what the grain still held (its mass of the last update and the
// volume that waited on the faces of the elements eroded now) waits as
// volume on the faces of its last elements, in equal shares; the face stage
// releases it into the cells holding them. Without eroded elements it goes
// to the exterior faces of those standing.
void release_remainder(int32_t g, GrainStep& s, double m0) {
  const double volume = s.v_old + (s.q.density > 0.0 ? m0 / s.q.density : 0.0);
  std::vector<int32_t>& faces = s.last_faces;
  if (!(volume > 0.0)) return;
  if (faces.empty())
    for_propellant_elements(g, [&](int32_t, int32_t e, int32_t c) {
      if (element_fail_(e, c) != 1) for_exterior_faces(e, c, [&](int32_t f) { faces.push_back(f); });
    });
  if (faces.empty()) return;
  const double share = volume / static_cast<double>(faces.size());
  for (int32_t f : faces) {
    float& pending = db_at(slot::ip_sburn_rface, f);
    pending = static_cast<float>(pending + share);
  }
}

// Steps 2 to 5 and the burn decision: the mass (the eroded elements' volume
// leaves it now, so it is released too), the face sums, the grain's gas
// state and its pressure on the faces the gas missed. Grains in parallel.
void sum_grain(int32_t g, GrainStep& s, std::vector<NodeGas>& nodes) {
  const Material& q = s.q;
  const double dt = rg(kTimeStep);
  double& mass = grain_r(g, grain_real::kMass);
  const double m0 = mass;
  double m = 0.0;
  if (q.young == 0.0 || m0 == 0.0) {
    for_propellant_elements(g, [&](int32_t, int32_t e, int32_t c) {
      if (element_fail_(e, c) != 1) m += q.density * element_volume_(e, c);
    });
  } else {
    m = m0 - q.density * grain_r(g, grain_real::kVolumeRate) * dt;
  }
  s.live = m > 0.0;
  s.burns = false;
  if (!s.live) {
    release_remainder(g, s, m0);
    mass = 0.0;
    grain_r(g, grain_real::kArea) = 0.0;
    return;
  }
  s.m = m;
  s.dm = m < m0 ? m - m0 : 0.0;

  s.list.clear();
  double a_tot = 0.0, a_p = 0.0, a_0 = 0.0, s_p = 0.0, s_t = 0.0, s_v = 0.0;
  const float* psmooth = db_view(slot::ip_cfd_psmooth).data();
  for_propellant_elements(g, [&](int32_t, int32_t e, int32_t c) {
    if (element_fail_(e, c) == 1) return;
    for_exterior_faces(e, c, [&](int32_t f) {
      float& pending = db_at(slot::ip_sburn_rface, f);
      const double a = db_at(slot::ip_face_area, f);
      const float pf = psmooth[2LL * (f - 1)];
      s.list.push_back({f, a, pf, pending});
      s.v_old += pending;
      pending = 0.0f;
      a_tot += a;
      if (pf <= 0.0f) {
        a_0 += a;
      } else {
        a_p += a;
        s_p += pf * a;
        s_t += db_at(slot::ip_sburn_tface, f) * a;
        s_v += db_at(slot::ip_sburn_fdata, 5LL * (f - 1) + 3) * a;
      }
    });
  });
  s.p = a_p > 0.0 ? s_p / a_p : 0.0;
  s.t = a_p > 0.0 ? s_t / a_p : 0.0;
  s.v = a_p > 0.0 ? s_v / a_p : 0.0;
  s.a_tot = a_tot;
  if (a_p > 0.0 && a_0 > 0.0)
    for (const ListedFace& lf : s.list)
      if (lf.pressure == 0.0f) load_unpressurised(lf, s.p);
  mass = m;
  grain_r(g, grain_real::kPressure) = s.p;
  grain_r(g, grain_real::kArea) = a_tot;
  grain_r(g, grain_real::kGasTemperature) = s.t;

  if (!q.local) {
    // Grain-wide: both conditions or the command.
    for_exterior_nodes(g, [&](int32_t n) { db_at(slot::ip_sburn_pnode, n) = static_cast<float>(s.p); });
    s.t = std::max(s.t, grain_r(g, grain_real::kTemperature));
    s.burns = (s.t >= q.t_ignite && s.p >= q.p_ignite) || grain_i(g, grain_int::kIgnition) == 1;
    return;
  }
  // Node by node: either condition, from the means over the node's faces
  // of exterior flag 1.
  for_exterior_nodes(g, [&](int32_t n) {
    NodeGas& w = nodes[n];
    w = NodeGas{};
    int32_t count = 0;
    for (int32_t j = db_at(slot::ip_node_face_ptr, n); j < db_at(slot::ip_node_face_ptr, n + 1);
         ++j) {
      const int32_t f = db_at(slot::ip_node_face_list, j);
      if (db_at(slot::ip_face_ext, f) != 1) continue;
      w.t += db_at(slot::ip_sburn_tface, f);
      w.p += db_at(slot::ip_sburn_fdata, 5LL * (f - 1) + 2);
      w.v += db_at(slot::ip_sburn_fdata, 5LL * (f - 1) + 3);
      ++count;
    }
    if (count > 1) w.t /= count, w.p /= count, w.v /= count;
    db_at(slot::ip_sburn_tnode, n) = static_cast<float>(w.t);
    db_at(slot::ip_sburn_pnode, n) = static_cast<float>(w.p);
    w.burns = w.t >= q.t_ignite || w.p >= q.p_ignite;
  });
}

// The burn-rate function of every burning grain or node, in grain order
// (the function reads the shared expression cells).
void evaluate_rates(int32_t g, GrainStep& s, std::vector<NodeGas>& nodes) {
  if (!s.live) return;
  const double floor = grain_r(g, grain_real::kMinimumRate);
  if (!s.q.local) {
    s.rate = s.burns ? burn_rate(s.q, s.p, s.t, s.v, floor) : 0.0;
    return;
  }
  for_exterior_nodes(g, [&](int32_t n) {
    NodeGas& w = nodes[n];
    if (w.burns) w.rate = burn_rate(s.q, w.p, w.t, w.v, floor);
  });
}

// Grain-wide burn: the nodes recede at the grain's rate and V_old - dM / rho
// is spread over the faces, more where the gas pressure is low (by area at
// one uniform pressure). A grain that does not burn keeps its pending
// volume. Returns the burnt volume rate of the update.
double burn_whole(int32_t g, const GrainStep& s, double dt) {
  double& rate = grain_r(g, grain_real::kRate);
  if (!s.burns) {
    for (const ListedFace& lf : s.list) db_at(slot::ip_sburn_rface, lf.face) = lf.pending;
    rate = 0.0;
    return 0.0;
  }
  double p_max = kPressureFloor;
  for (const ListedFace& lf : s.list) p_max = std::max(p_max, double(lf.pressure));
  double spread = 0.0, area = 0.0;
  for (const ListedFace& lf : s.list) {
    spread += lf.area * (p_max - lf.pressure);
    area += lf.area;
  }
  for_exterior_nodes(g, [&](int32_t n) { move_node(n, s.rate, dt, true); });
  const double volume = s.v_old - s.dm / s.q.density;
  for (const ListedFace& lf : s.list) {
    const double share =
        spread > 0.0 ? (p_max - lf.pressure) / spread : (area > 0.0 ? 1.0 / area : 0.0);
    db_at(slot::ip_sburn_rface, lf.face) = static_cast<float>(lf.area * volume * share);
  }
  rate = s.rate;
  return s.rate * area;
}

// Node-by-node burn: each burning node recedes at its own rate; the faces
// receive the volume of their corner rates (exactly what the elements lost
// for a grain without stiffness) on top of what still waits on them.
// Returns the burnt volume rate of the update.
double burn_by_node(int32_t g, const GrainStep& s, const std::vector<NodeGas>& nodes, double dt) {
  double weighted = 0.0;
  for_exterior_nodes(g, [&](int32_t n) {
    if (!nodes[n].burns) return;
    weighted += nodes[n].rate * db_at(slot::ip_node_area, n);
    move_node(n, nodes[n].rate, dt, false);
  });
  grain_r(g, grain_real::kRate) = s.a_tot > 0.0 ? weighted / s.a_tot : 0.0;
  double sum = 0.0;
  for (const ListedFace& lf : s.list) {
    const double r = face_rate(lf.face);
    db_at(slot::ip_sburn_rface, lf.face) = static_cast<float>(lf.area * r * dt);
    sum += lf.area * r;
  }
  const double scale = sum > 0.0 && s.q.young == 0.0 ? -s.dm / (sum * s.q.density * dt) : 1.0;
  double burnt = 0.0;
  for (const ListedFace& lf : s.list) {
    float& pending = db_at(slot::ip_sburn_rface, lf.face);
    const double fresh = pending * scale;
    burnt += static_cast<float>(fresh);
    pending = static_cast<float>(fresh + lf.pending);
  }
  return burnt / dt;
}

// Steps 6 and 8 (the re-basing follows in grain order). Grains in parallel.
void burn_grain(int32_t g, const GrainStep& s, const std::vector<NodeGas>& nodes) {
  if (!s.live) return;
  const double dt = rg(kTimeStep);
  grain_r(g, grain_real::kVolumeRate) =
      s.q.local ? burn_by_node(g, s, nodes, dt) : burn_whole(g, s, dt);
}

// Step 10: temperature, grain pressure, rate and gas speed of the elements.
void element_history(int32_t g) {
  const double p = grain_r(g, grain_real::kPressure);
  for_propellant_elements(g, [&](int32_t, int32_t e, int32_t c) {
    double t = 0.0, v = 0.0, r = 0.0;
    for_exterior_faces(e, c, [&](int32_t f) {
      t = std::max(t, db_at(slot::ip_sburn_tface, f));
      v = std::max(v, db_at(slot::ip_sburn_fdata, 5LL * (f - 1) + 3));
      r = face_rate(f);
    });
    for (int32_t point = 1; point <= kClassPoints[c]; ++point) {
      store_history_variable_(e, c, point, 1, t);
      store_history_variable_(e, c, point, 2, p);
      store_history_variable_(e, c, point, 3, r);
      store_history_variable_(e, c, point, 4, v);
    }
  });
}

// Step 11: one row per grain and the total row at the ASCII interval.
void write_rows(int32_t grains) {
  if (!unit_is_open(kUnitSlowburn) || rg(kAsciiAccumulator) < rg(kAsciiInterval)) return;
  constexpr const char* kRow = "(e13.6,i10,e14.6,17e13.5)";
  const double t = rg(kCurrentTime);
  double mass = 0.0, area = 0.0, pa = 0.0, ta = 0.0, ra = 0.0;
  for (int32_t g = 1; g <= grains; ++g) {
    auto r = [g](int k) { return grain_r(g, k); };
    const double* w = &grain_r(g, grain_real::kAngularVelocity);
    fwrite_unit(kUnitSlowburn, kRow,
                {t, g, r(grain_real::kMass), r(grain_real::kArea), r(grain_real::kPressure),
                 r(grain_real::kGasTemperature), r(grain_real::kRate), r(17), r(18), r(19), r(11),
                 r(12), r(13), std::sqrt(dot_(w, w)), r(27), r(28), r(29), r(30), r(31), r(32)});
    mass += r(grain_real::kMass);
    area += r(grain_real::kArea);
    pa += r(grain_real::kPressure) * r(grain_real::kArea);
    ta += r(grain_real::kGasTemperature) * r(grain_real::kArea);
    ra += r(grain_real::kRate) * r(grain_real::kArea);
  }
  if (area != 0.0) pa /= area, ta /= area, ra /= area;
  fwrite_unit(kUnitSlowburn, kRow,
              {t, 0, mass, area, pa, ta, ra, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
               0.0, 0.0});
}

}  // namespace

void slowburn_update_geometry_cfd_() {
  const DbView<int32_t> idata = db_view(slot::ip_sburn_idata);
  const int32_t grains = idata.size() >= 1 ? idata[0] : 0;
  static std::vector<GrainStep> steps;
  static std::vector<NodeGas> nodes;
  if (static_cast<int32_t>(steps.size()) < grains) steps.resize(static_cast<size_t>(grains));
  nodes.resize(static_cast<size_t>(ig(kNodeCount)) + 1);
  grain_propellant_flags();  // built before the parallel stages
  for (int32_t g = 1; g <= grains; ++g) ignite_and_erode(g, steps[g - 1]);
#pragma omp parallel for schedule(dynamic, 16) if (grains > 1)
  for (int32_t g = 1; g <= grains; ++g) sum_grain(g, steps[g - 1], nodes);
  for (int32_t g = 1; g <= grains; ++g) evaluate_rates(g, steps[g - 1], nodes);
#pragma omp parallel for schedule(dynamic, 16) if (grains > 1)
  for (int32_t g = 1; g <= grains; ++g) burn_grain(g, steps[g - 1], nodes);
  double chemical = 0.0;
  for (int32_t g = 1; g <= grains; ++g) {
    const GrainStep& s = steps[g - 1];
    if (!s.live) continue;
    chemical += s.q.e0 * s.m;
    // The reference shape of an elastic grain's elements after the move.
    if (s.q.young != 0.0)
      for_propellant_elements(g, [&](int32_t, int32_t e, int32_t c) {
        double quality = 1.0;
        if (element_fail_(e, c) != 1) element_set_inifmat_(e, c, quality);
      });
  }
  // 9. Re-based cubic hexahedra and prisms of elastic grains that degenerated fail.
  for (int32_t g = 1; g <= grains; ++g) {
    if (mat_value(grain_i(g, grain_int::kMaterial), 2) == 0.0) continue;
    for_propellant_elements(g, [&](int32_t, int32_t e, int32_t c) {
      if ((c != kHexc && c != kPric) || element_fail_(e, c) == 1) return;
      double quality = 1.0;
      element_set_inifmat_(e, c, quality);
      if (quality < 0.1) set_element_failure_(e, c, 1);
    });
  }
  for (int32_t g = 1; g <= grains; ++g) element_history(g);
  write_rows(grains);
  db_at(slot::ip_sburn_rdata, 2) = chemical;
}

bool slowburn_face_burnt_out_cfd_(int32_t face) {
  const int32_t first = db_at(slot::ip_face_2, face), end = db_at(slot::ip_face_2, face + 1);
  for (int32_t j = first; j < end; ++j)
    if (element_fail_(db_at(slot::ip_face_3, 2LL * j - 1), db_at(slot::ip_face_3, 2LL * j)) == 0)
      return false;
  return true;
}

double slowburn_pending_energy_cfd_() {
  const DbView<float> pending = db_view(slot::ip_sburn_rface);
  double energy = 0.0;
  const int64_t faces = std::min<int64_t>(pending.size(), ig(kFaceCount));
  for (int64_t f = 1; f <= faces; ++f) {
    if (pending[f - 1] == 0.0f) continue;
    const int32_t first = db_at(slot::ip_face_2, f);
    if (first >= db_at(slot::ip_face_2, f + 1)) continue;
    const int32_t m = element_mat_id_(db_at(slot::ip_face_3, 2LL * first - 1),
                                      db_at(slot::ip_face_3, 2LL * first));
    energy += double(pending[f - 1]) * mat_value(m, 1) * mat_value(m, 9);
  }
  return energy;
}
