// Powder-burn step, twice per cycle: phase 1 samples the gas around the
// grains and burns them back (mass, burning area, gas release, recession of
// the burning surface, erosion of burnt-through elements, the rows of
// "slowburn.out"); phase 2 moves the grains without stiffness as rigid bodies
// and takes the work done on them out of the gas.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "cfd_entry.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "gpu_entry.h"
#include "materials/models/mat_powder_burn.h"
#include "materials/powder/powder_burn.h"
#include "materials_entry.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "mesh_setup.h"
#include "units.h"

namespace {

// Expression cell of the gas speed handed to the burn-rate function ("vabs").
constexpr int kVarSpeed = 179;
constexpr int kPartErosionStep = 6;  // part real data: erosion time step

double mat_value(int32_t m, int k) {
  return db_at(slot::ip_mat_parm, 200LL * (m - 1) + k);
}

struct GrainMaterial {
  double density, young, gamma, e0, b, t_ignite, p_ignite, local;
  int32_t curve;
};

GrainMaterial grain_material(int32_t m) {
  namespace s = powder_slot;
  GrainMaterial q;
  q.density = mat_value(m, s::kDensity + 1);
  q.young = mat_value(m, s::kYoungsModulus + 1);
  q.gamma = mat_value(m, s::kGamma + 1);
  q.e0 = mat_value(m, s::kEnergy + 1);
  q.b = mat_value(m, s::kVolumeFactor + 1);
  q.curve = static_cast<int32_t>(std::lround(mat_value(m, s::kCurve + 1)));
  q.t_ignite = mat_value(m, s::kIgnitionTemperature + 1);
  q.p_ignite = mat_value(m, s::kIgnitionPressure + 1);
  q.local = mat_value(m, s::kLocalBurn + 1);
  return q;
}

// Particle-domain part entry of a grain: first particle, reserved and
// released counts, particle mass (all 0 without an entry).
struct PartEntry {
  int32_t* fields = nullptr;  // the 10 integers, nullptr without an entry
  int64_t first = 0, reserved = 0, released = 0;
  double mp = 0.0;
};

PartEntry part_entry(int32_t g) {
  PartEntry q;
  const int32_t k = grain_i(g, grain_int::kParticlePart);
  const DbView<int32_t> table = db_view(slot::ip_pdomain_ipart);
  if (k < 1 || 10LL * k > static_cast<int64_t>(table.size())) return q;
  q.fields = table.data() + 10LL * (k - 1);
  q.reserved = q.fields[2];
  q.first = q.fields[4];
  q.released = q.fields[5];
  const DbView<float> mass = db_view(slot::ip_pdomain_mass);
  if (q.first >= 1 && q.first <= static_cast<int64_t>(mass.size())) q.mp = mass[q.first - 1];
  return q;
}

// Largest particle speed of the domain, at least 1e-10.
double largest_particle_speed() {
  double vmax = 1e-10;
  const DbView<int32_t> idata = db_view(slot::ip_pdomain_idata);
  if (idata.size() < 2) return vmax;
  const DbView<float> velo = db_view(slot::ip_pdomain_velo);
  const int64_t n = std::min<int64_t>(int64_t{idata[0]} + idata[1],
                                      static_cast<int64_t>(velo.size()) / 4);
  for (int64_t k = 0; k < n; ++k) {
    const double vx = velo[4 * k], vy = velo[4 * k + 1], vz = velo[4 * k + 2];
    vmax = std::max(vmax, std::sqrt(vx * vx + vy * vy + vz * vz));
  }
  return vmax;
}

// Burn rate from the curve (or function) at t with the gas state as its
// arguments; the ignition's minimum rate wins when larger (or when the
// curve gives no number).
double burn_rate(const GrainMaterial& q, double pressure, double temperature, double speed,
                 double minimum) {
  double r = 0.0;
  if (q.curve > 0) {
    expression_variable(kVarPressure) = pressure;
    expression_variable(kVarTemperature) = temperature;
    expression_variable(kVarSpeed) = speed;
    load_curve_(q.curve, rg(kCurrentTime), r);
  }
  if (!(r >= minimum)) r = minimum;
  return r;
}

// Nodes moved by the recession of this step (1-based; entry 0 unused).
std::vector<uint8_t>& moved_nodes() {
  static std::vector<uint8_t> moved;
  const size_t n = static_cast<size_t>(ig(kNodeCount)) + 1;
  if (moved.size() != n) moved.assign(n, 0);
  return moved;
}

// Moves an exterior node inward along its normal by r dt / c, c the smallest
// cosine (at least 0.57) between the node normal and its exterior faces, and
// gives those faces the rate r.
void recede_node(int32_t d, double r, double dt) {
  const double* nd = &db_at(slot::ip_node_norm, 3LL * d - 2);
  double c = 1.0;
  for (int32_t j = db_at(slot::ip_node_face_ptr, d); j < db_at(slot::ip_node_face_ptr, d + 1);
       ++j) {
    const int32_t f = db_at(slot::ip_node_face_list, j);
    if (db_at(slot::ip_face_ext, f) == 0) continue;
    db_at(slot::ip_sburn_rface, f) = static_cast<float>(r);
    const double* nf = &db_at(slot::ip_face_norm, 3LL * f - 2);
    const double cosine = nd[0] * nf[0] + nd[1] * nf[1] + nd[2] * nf[2];
    if (cosine >= 0.01 && cosine < c) c = cosine;
  }
  c = std::max(c, 0.57);
  const double step = r * dt / c;
  moved_nodes()[d] = 1;
  for (int k = 0; k < 3; ++k) {
    db_at(slot::ip_node_coord, 3LL * d - 2 + k) -= nd[k] * step;
    db_at(slot::ip_node_disp, 3LL * d - 2 + k) -= nd[k] * step;
  }
}

// Elements of other materials that touch a grain stay in its element list
// but neither burn nor count for its mass: the flag of grain-element entry k.
bool propellant(int32_t k) {
  return grain_propellant_flags()[k - 1] != 0;
}

// An element one of whose nodes moved in this step.
bool element_moved(int32_t e, int32_t c) {
  int32_t nodes[kMaxElementNodes];
  const int32_t count = element_nodes_(e, c, nodes);
  const std::vector<uint8_t>& moved = moved_nodes();
  for (int32_t j = 0; j < count; ++j)
    if (nodes[j] >= 1 && moved[nodes[j]] != 0) return true;
  return false;
}

void burn_grain(int32_t g, double vmax, std::vector<BurnFace>& faces) {
  const double t = rg(kCurrentTime), dt = rg(kTimeStep);
  const GrainMaterial q = grain_material(grain_i(g, grain_int::kMaterial));
  int32_t& ignition = grain_i(g, grain_int::kIgnition);
  if (ignition == -1 && grain_r(g, grain_real::kIgnitionTime) < t) ignition = 1;

  // 2. Mass of the step.
  double& m = grain_r(g, grain_real::kMass);
  double& carried = grain_r(g, grain_real::kBurntUnreleased);
  const bool from_volume = q.young == 0.0 || m == 0.0;
  double m_new = 0.0;
  if (from_volume) {
    double volume = 0.0;
    for_grain_elements(g, [&](int32_t k, int32_t e, int32_t c) {
      if (propellant(k) && element_fail_(e, c) != 1) volume += element_volume_(e, c);
    });
    m_new = q.density * volume;
  } else {
    m_new = m - q.density * grain_r(g, grain_real::kVolumeRate) * dt;
  }
  if (!(m_new > 0.0)) {
    m = 0.0;
    grain_r(g, grain_real::kArea) = 0.0;
    return;
  }
  double dm = 0.0;
  if (m_new < m)
    dm = m_new - m;
  else
    m = m_new;

  // 3-4. Whole particles of the burnt mass; the rest is carried to the next
  // step (the volume form already holds it in m - rho V).
  PartEntry entry = part_entry(g);
  const double rp = entry.mp > 0.0 ? std::cbrt(3.0 * q.b * entry.mp / (4.0 * std::numbers::pi * q.density)) : 0.0;
  const double burnt = -dm + (from_volume ? 0.0 : carried);

  // 5. Element pass: erosion and the burning faces.
  faces.clear();
  double area = 0.0, w = 0.0;
  bool any_element = false;
  const double* face_area = db_view(slot::ip_face_area).data();
  const double* face_norm = db_view(slot::ip_face_norm).data();
  const double* face_centre = db_view(slot::ip_face_center).data();
  for_grain_elements(g, [&](int32_t k, int32_t e, int32_t c) {
    any_element = true;
    if (!propellant(k) || element_fail_(e, c) == 1) return;
    if (ip_volume_min_(e, c) < 0.01 * db_at(slot::ip_sburn_ip_vol, k)) {
      erode_element_(e, c, kErosionLargeVolumetricStrain);
      return;
    }
    const double v = element_volume_(e, c);
    const int32_t part = element_pid_(e, c);
    const double erosion_step = db_at(slot::ip_part_rdata, 1000LL * (part - 1) + kPartErosionStep);
    std::array<int32_t, 6> list{};
    int32_t count = 0;
    element_face_list_(e, c, list, count);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t f = list[i];
      if (f < 1 || db_at(slot::ip_face_ext, f) == 0) continue;
      const double a = face_area[f - 1];
      area += a;
      w += db_at(slot::ip_sburn_rface, f) * a;
      BurnFace bf{};
      bf.face = f;
      bf.area = a;
      for (int j = 0; j < 3; ++j) {
        bf.centre[j] = face_centre[3LL * (f - 1) + j];
        bf.normal[j] = face_norm[3LL * (f - 1) + j];
      }
      bf.cumulative = w;
      faces.push_back(bf);
      if (erosion_step > v / a / vmax) {
        erode_element_(e, c, kErosionSmallTimeStep);
        break;
      }
    }
  });
  grain_r(g, grain_real::kArea) = area;

  // 4, 7. Particles only where they can be placed: m falls by the particles
  // created, the rest of the burnt mass waits.
  int32_t n = 0;
  double rest = burnt;
  if (any_element && area > 0.0)
    n = particles_from_burnt_mass_(burnt, entry.mp, entry.reserved - entry.released, rest);
  carried = from_volume ? 0.0 : rest;
  if (n >= 1) {
    m -= n * entry.mp;
    GasParticles p = gas_particle_views();
    release_gas_particles_(p, entry.first + entry.released, n, faces, rp, entry.mp, q.gamma, q.e0,
                           rg(kUnburnedChemicalEnergy));
    entry.released += n;
  }
  // 8.
  if (entry.fields != nullptr) entry.fields[5] = static_cast<int32_t>(entry.released);
  for (const BurnFace& f : faces) db_at(slot::ip_sburn_rface, f.face) = 0.0f;

  // 9. Gas pressure on the grain from the impulses of the gas particles.
  double impulse_sum = 0.0;
  for_exterior_nodes(g, [&](int32_t d) {
    float& j = db_at(slot::ip_sburn_dimp, d);
    const double a = db_at(slot::ip_node_area, d);
    float& pn = db_at(slot::ip_sburn_pnode, d);
    pn = a > 0.0 ? static_cast<float>(0.99 * pn + 0.01 * j / (a * dt)) : 0.0f;
    impulse_sum += j;
    j = 0.0f;
  });
  double& p = grain_r(g, grain_real::kPressure);
  if (area > 0.0) p = 0.99 * p + 0.01 * impulse_sum / (dt * area);

  // 10. Burn rate and recession.
  const double t_gas = grain_r(g, grain_real::kGasTemperature);
  const double t_grain = grain_r(g, grain_real::kTemperature);
  const double temperature = powder_point_temperature_(t_gas, t_grain);
  double speed = 0.0;
  for (int j = 0; j < 3; ++j)
    speed += grain_r(g, grain_real::kGasVelocity + j) * grain_r(g, grain_real::kGasVelocity + j);
  speed = std::sqrt(speed);
  const double minimum = grain_r(g, grain_real::kMinimumRate);
  double& rate = grain_r(g, grain_real::kRate);
  if (q.local != 0.0) {
    double weighted = 0.0;
    for_exterior_nodes(g, [&](int32_t d) {
      const double pn = db_at(slot::ip_sburn_pnode, d);
      if (!((temperature >= q.t_ignite && pn >= q.p_ignite) || ignition == 1)) return;
      const double r = burn_rate(q, pn, temperature, speed, minimum);
      weighted += db_at(slot::ip_node_area, d) * r;
      recede_node(d, r, dt);
    });
    if (area > 0.0) rate = weighted / area;
  } else if ((temperature >= q.t_ignite && p >= q.p_ignite) || ignition == 1) {
    const double r = burn_rate(q, p, temperature, speed, minimum);
    for_exterior_nodes(g, [&](int32_t d) { recede_node(d, r, dt); });
    rate = r;
  } else {
    rate = 0.0;
  }

  // 11. Volume burn rate of the listed faces.
  double volume_rate = 0.0;
  for (const BurnFace& f : faces) volume_rate += db_at(slot::ip_sburn_rface, f.face) * f.area;
  grain_r(g, grain_real::kVolumeRate) = volume_rate;

  // 12. Reference state of the deformable grain's elements after the move.
  // (An element none of whose nodes moved keeps its reference: rebuilding it
  // would change nothing.)
  if (q.young != 0.0)
    for_grain_elements(g, [&](int32_t k, int32_t e, int32_t c) {
      double quality = 1.0;
      if (propellant(k) && element_fail_(e, c) != 1 && element_moved(e, c))
        element_set_inifmat_(e, c, quality);
    });
}

void write_rows(int32_t grains) {
  if (!unit_is_open(kUnitSlowburn) || rg(kAsciiAccumulator) < rg(kAsciiInterval)) return;
  const double t = rg(kCurrentTime);
  double mass = 0.0, area = 0.0, pa = 0.0, ta = 0.0, ra = 0.0, ps = 0.0, ts = 0.0, rs = 0.0;
  for (int32_t g = 1; g <= grains; ++g) {
    const double m = grain_r(g, grain_real::kMass), a = grain_r(g, grain_real::kArea);
    const double p = grain_r(g, grain_real::kPressure), tg = grain_r(g, grain_real::kGasTemperature);
    const double r = grain_r(g, grain_real::kRate);
    fwrite_unit(kUnitSlowburn, "(e13.6,i10,e14.6,4e13.5)", {t, g, m, a, p, tg, r});
    mass += m;
    area += a;
    pa += p * a, ta += tg * a, ra += r * a;
    ps += p, ts += tg, rs += r;
  }
  if (area != 0.0)
    fwrite_unit(kUnitSlowburn, "(e13.6,i10,e14.6,4e13.5)",
                {t, 0, mass, area, pa / area, ta / area, ra / area});
  else
    fwrite_unit(kUnitSlowburn, "(e13.6,i10,e14.6,4e13.5)", {t, 0, mass, area, ps, ts, rs});
}

}  // namespace

void slowburn_update_geometry_() {
  const DbView<int32_t> idata = db_view(slot::ip_sburn_idata);
  const int32_t grains = idata.size() >= 1 ? idata[0] : 0;
  for (double& bound : db_view(slot::ip_sburn_tface).span()) bound = 1e20;
  const double vmax = largest_particle_speed();
  static std::vector<BurnFace> faces;
  for (int32_t g = 1; g <= grains; ++g) burn_grain(g, vmax, faces);
  // Cubic hexahedra and prisms whose rebuilt shape degenerated fail.
  for (int32_t g = 1; g <= grains; ++g) {
    if (mat_value(grain_i(g, grain_int::kMaterial), powder_slot::kYoungsModulus + 1) == 0.0)
      continue;
    for_grain_elements(g, [&](int32_t k, int32_t e, int32_t c) {
      if ((c != kHexc && c != kPric) || !propellant(k) || element_fail_(e, c) == 1 ||
          !element_moved(e, c))
        return;
      double quality = 1.0;
      element_set_inifmat_(e, c, quality);
      if (quality < 0.1) set_element_failure_(e, c, 1);
    });
  }
  std::vector<uint8_t>& moved = moved_nodes();
  for (int32_t k = 1; k < static_cast<int32_t>(db_view(slot::ip_sburn_node).size()) + 1; ++k)
    moved[db_at(slot::ip_sburn_node, k)] = 0;
  // Particle time-step bound of the face bounds (none is set: 1e20).
  if (vmax > 1e-10) {
    double smallest = 1e20;
    for (double bound : db_view(slot::ip_sburn_tface).span())
      if (bound != 0.0) smallest = std::min(smallest, bound);
    rg(kParticleTimeStep) = std::min(rg(kParticleTimeStep), smallest / vmax);
  }
  write_rows(grains);
}

void slowburn_(int32_t phase) {
  if (ig(kPowderBurnPresent) != 1) return;
  if (ig(kCfdOn) == 1) {
    slowburn_cfd_(phase);
    return;
  }
  if (phase == 1) {
    rg(kParticleTimeStep) = 1e20;
    slowburn_update_temperature_();
    slowburn_update_geometry_();
    if (ig(kGpuElementProcessing) > 0 && ig(kNodeCount) > 0) gpu_set_init_coord_();
  } else if (phase == 2) {
    slowburn_rigid_update_();
    slowburn_adjust_energy_();
  }
}
