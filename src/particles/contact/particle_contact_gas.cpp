// Gas particles against the structure: the speed limit, the impacts on the
// contact faces and the impulse release, run after the particle step of
// every cycle.
//
// Particles are searched in parallel: each one reads only the state that the
// call started from (its neighbours' positions and velocities, the faces and
// nodes) and writes only its own search values and near-face list. What an
// impact books on faces and parts, and the particle's new position and
// velocity, are collected per thread over contiguous particle ranges and
// applied afterwards in particle order, so any thread count gives the same
// bits.
#include "particles/contact/particle_contact_gas.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "contact/contact_buckets.h"
#include "database.h"
#include "globals.h"
#include "particles/contact/particle_contact.h"
#include "particles/domain/particle_cell_lists.h"
#include "particles/particle_domain.h"
#include "particles/particle_records.h"

namespace pdomain {
namespace {
constexpr int32_t kNearFaces = 20;
constexpr int32_t kCrowdLimit = 200;

// The near-face lists of the gas particles that have one, kept between
// cycles in ip_pdomain_nearface: word 1 the count L of indexed particles,
// words 2..L + 1 the list number k of each (0: no list), then the lists,
// kNearFaces words each, list k at 1 + L + kNearFaces (k - 1) + 1. Only the
// few particles near the structure hold a list, so the array holds one
// word per particle and a list per near particle instead of kNearFaces
// words per particle.
struct NearFaces {
  int32_t i = 0;
  int32_t f[kNearFaces] = {};
};
class NearFaceStore {
 public:
  NearFaceStore(const int32_t* words, int64_t size) : words_(words), size_(size) {}
  // Copies particle i's list into f (zeros when it has none); true when it
  // has one.
  bool get(int32_t i, int32_t* f) const {
    const int64_t indexed = size_ > 0 ? words_[0] : 0;
    const int64_t k = i <= indexed ? words_[i] : 0;
    const int64_t at = 1 + indexed + kNearFaces * (k - 1);
    if (k <= 0 || at + kNearFaces > size_) return false;
    std::copy(words_ + at, words_ + at + kNearFaces, f);
    return true;
  }

 private:
  const int32_t* words_;
  int64_t size_;
};

// Writes the lists of the cycle (per thread, each over a contiguous range
// of particles, so in particle order) as the store of particles 1..gas;
// may grow the integer pool.
void store_near_faces(int32_t gas, const std::vector<std::vector<NearFaces>>& lists) {
  int64_t count = 0;
  for (const auto& l : lists) count += static_cast<int64_t>(l.size());
  const int64_t need = 1 + int64_t{gas} + kNearFaces * count;
  const int64_t have = db_view(slot::ip_pdomain_nearface).size();
  if (have < need) db_expand(slot::ip_pdomain_nearface, need - have);
  int32_t* w = db_view(slot::ip_pdomain_nearface).data();
  w[0] = gas;
  std::fill(w + 1, w + 1 + gas, 0);
  int32_t k = 0;
  for (const auto& l : lists)
    for (const NearFaces& n : l) {
      w[n.i] = ++k;
      std::copy(n.f, n.f + kNearFaces, w + 1 + gas + int64_t{kNearFaces} * (k - 1));
    }
}

int64_t contact_faces() {
  return db_view(slot::ip_pdomain_face).size();
}
float& real_word(ParticleArrays& a, int32_t w) {
  return a.rdata[w - 1];
}

// Cell index along an axis, clamped to 1..n.
int32_t clamped_cell(double x, double lo, double d, int32_t n) {
  const double t = (x - lo) / d;
  if (!(t >= 0.0)) return 1;
  if (t >= n) return n;
  return static_cast<int32_t>(t) + 1;
}

}  // namespace

// ---- The gas cell grid -------------------------------------------------------------------

GasCellGrid build_gas_cell_grid(const float* box, const int32_t* counts, const float* coord,
                                const int32_t* leak, int32_t n_gas, int32_t* ptr_cell,
                                int32_t* cell) {
  GasCellGrid g;
  double extent = 0.0;
  for (int a = 0; a < 3; ++a) extent = std::max(extent, double{box[a + 3]} - box[a]);
  const double e = 0.001 * extent;
  for (int a = 0; a < 3; ++a) {
    g.n[a] = std::max(1, counts[a]);
    g.lo[a] = box[a] - e;
    g.d[a] = (double{box[a + 3]} - box[a] + 2.0 * e) / g.n[a];
  }
  g.ptr_cell = ptr_cell;
  g.cell = cell;
  const int64_t cells = g.cells();
  // 0-based cell of a gas particle in play, -1 outside the grid.
  auto cell_of = [&](int32_t i) -> int64_t {
    if (leak[i - 1] != kInPlay) return -1;
    const float* x = coord + kCoordWords * static_cast<int64_t>(i - 1);
    int32_t ix[3];
    for (int a = 0; a < 3; ++a) {
      const double t = (x[a] - g.lo[a]) / g.d[a];
      if (!(t >= 0.0) || !(t < g.n[a])) return -1;
      ix[a] = static_cast<int32_t>(t) + 1;
      if (ix[a] > g.n[a]) return -1;
    }
    return g.index(ix[0], ix[1], ix[2]) - 1;
  };
  const bool team = n_gas >= kParallelParticles && omp_get_max_threads() > 1;
  fill_cell_lists(1, n_gas, cells, team, cell_of, ptr_cell, cell);
  return g;
}

void gas_crowd_velocity(const GasCellGrid& g, const float* coord, const float* velo, int32_t i,
                        const double* x_p, const double* v_p, const double* n_c, double* u) {
  int32_t own[3];
  for (int a = 0; a < 3; ++a) own[a] = clamped_cell(x_p[a], g.lo[a], g.d[a], g.n[a]);
  const int64_t b = g.index(own[0], own[1], own[2]);
  const int32_t count = g.ptr_cell[b] - g.ptr_cell[b - 1];
  const double L = std::max({g.d[0], g.d[1], g.d[2]});
  double rho = 0.5 * L;
  if (count > kCrowdLimit) rho *= std::cbrt(static_cast<double>(kCrowdLimit) / count);
  int32_t lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    lo[a] = clamped_cell(x_p[a] - rho, g.lo[a], g.d[a], g.n[a]);
    hi[a] = clamped_cell(x_p[a] + rho, g.lo[a], g.d[a], g.n[a]);
  }
  double s[3] = {v_p[0], v_p[1], v_p[2]};
  int32_t m = 1;
  for (int32_t ix = lo[0]; ix <= hi[0] && m <= kCrowdLimit; ++ix)
    for (int32_t iy = lo[1]; iy <= hi[1] && m <= kCrowdLimit; ++iy)
      for (int32_t iz = lo[2]; iz <= hi[2] && m <= kCrowdLimit; ++iz) {
        const int64_t c = g.index(ix, iy, iz);
        for (int32_t e = g.ptr_cell[c - 1]; e < g.ptr_cell[c]; ++e) {
          const int32_t j = g.cell[e - 1];
          if (j == i) continue;
          const float* xj = coord + kCoordWords * static_cast<int64_t>(j - 1);
          const double d[3] = {xj[0] - x_p[0], xj[1] - x_p[1], xj[2] - x_p[2]};
          if (std::sqrt(dot3(d, d)) > L || !(dot3(d, n_c) > 0.0)) continue;
          const float* vj = velo + kVeloWords * static_cast<int64_t>(j - 1);
          for (int a = 0; a < 3; ++a) s[a] += vj[a];
          ++m;
        }
      }
  for (int a = 0; a < 3; ++a) u[a] = s[a] / m;
}

// ---- One particle against one face ----------------------------------------------------------

void particle_domain_contact_gas_(const GasContactInputs& in, GasSearch& s, int32_t f) {
  const FaceTables& ft = *in.faces;
  const NodeTables& nt = *in.nodes;
  if (ft.face_ext[f - 1] == 0) return;
  int32_t fnodes[16];
  contact_face_nodes_oriented(ft, f, fnodes);
  const int32_t type = ft.face_1[6 * static_cast<int64_t>(f - 1) + 4];
  const int32_t corners = face_corner_count(type);
  double c_f[3] = {0, 0, 0}, v_f[3] = {0, 0, 0};
  for (int k = 0; k < corners; ++k) {
    const double* x = nt.coord + 3 * static_cast<int64_t>(fnodes[k] - 1);
    const double* v = nt.velo + 3 * static_cast<int64_t>(fnodes[k] - 1);
    for (int a = 0; a < 3; ++a) c_f[a] += x[a] / corners, v_f[a] += v[a] / corners;
  }
  const double* normal = ft.face_norm + 3 * static_cast<int64_t>(f - 1);
  int32_t side = 0;
  if (contact_face_class(ft, f) == kShellClass) {
    const double d1[3] = {s.x[0] - c_f[0], s.x[1] - c_f[1], s.x[2] - c_f[2]};
    const double d2[3] = {s.v[0] - v_f[0], s.v[1] - v_f[1], s.v[2] - v_f[2]};
    const double g1 = dot3(normal, d1), g2 = dot3(normal, d2);
    if (g1 > 0.0 && g2 > 0.0 && g1 - g2 * in.dt < 0.0) {
      flip_face_(std::span<int32_t, 16>(fnodes, 16), type);
      side = 1;
    }
  }
  double xi[3] = {0, 0, 0}, q = 0.0, n[3], shp[16], d_out = 0.0, m_out = 0.0, c = 1.0, h = 0.0;
  int32_t touch = 0;
  const double t_below = 0.001 * std::sqrt(ft.face_area[f - 1]) + s.allowance;
  particle_domain_face_parloc_(nt.coord, s.x, nt.norm, fnodes, type, xi, q, n, shp, touch, side,
                               d_out, t_below, in.d_s, m_out, c, h,
                               ft.face_center + 3 * static_cast<int64_t>(f - 1), 1);
  const double qp = std::fabs(c) * q;
  const double D = std::min(std::sqrt(qp * qp + d_out * d_out), h);
  s.c_min = std::min(s.c_min, D);
  if (touch == 1 || D < in.d_s) {
    s.count = std::min(s.count + 1, kNearFaces);
    s.list[s.count - 1] = qp > 0.0 ? f : -f;
  }
  if (touch != 1 || !(qp <= 0.0) || !(qp < s.best_q)) return;
  // The second pass takes a face only when the particle came through it in
  // this step (it lay in front of it before the step, as at a concave edge):
  // pushed back onto the front of a thin wall, the particle also lies within
  // the step's allowance behind the wall's back face, which it never crossed.
  if (s.second) {
    const double back[3] = {s.from[0] - s.x[0], s.from[1] - s.x[1], s.from[2] - s.x[2]};
    if (q + dot3(back, n) < -0.001 * std::sqrt(ft.face_area[f - 1])) return;
  }
  double g_rel[3] = {s.v[0], s.v[1], s.v[2]};
  const int32_t count = face_node_count(type);
  for (int k = 0; k < count; ++k) {
    double vk[3];
    contact_node_velocity(nt, fnodes[k], vk);
    for (int a = 0; a < 3; ++a) g_rel[a] -= shp[k] * vk[a];
  }
  const double w = dot3(g_rel, n);
  bool listed = false;
  for (int k = 0; k < kNearFaces && !listed; ++k) listed = std::abs(s.previous[k]) == f;
  // The first pass has no near-face lists of a last search: a face counts
  // as listed when the particle's approach in this step covers its depth
  // (it came from the front of the face in this step).
  if (!listed && in.first_pass) listed = qp - in.dt * w >= 0.0;
  const double dv[3] = {s.v[0] - v_f[0], s.v[1] - v_f[1], s.v[2] - v_f[2]};
  if (!listed && !(h < 4.0 * in.dt * std::sqrt(dot3(dv, dv)))) return;
  if (!(w < 0.0)) return;
  // A deeper face replaces the best contact: the particle stays behind the
  // face it replaces, whose entry goes back to -f so that the second pass
  // still pushes it out of that face.
  if (s.found && s.best_slot >= 0 && s.list[s.best_slot] == s.best_f)
    s.list[s.best_slot] = -s.best_f;
  s.found = true;
  s.best_f = f;
  s.best_q = qp;
  s.best_w = w;
  for (int a = 0; a < 3; ++a) s.best_n[a] = n[a];
  s.best_part = contact_face_part(ft, f);
  s.best_slot = s.count - 1;
  s.list[s.best_slot] = f;
}

// ---- The impact response ----------------------------------------------------------------------

void gas_impact(const GasContactInputs& in, GasSearch& s, int32_t i, double mass, double& eint,
                const float* tdet, ContactBooking& booking) {
  double u[3] = {0, 0, 0};
  if (!(in.t < tdet[i - 1]))
    gas_crowd_velocity(*in.cells, in.coord, in.velo, i, s.x, s.v, s.best_n, u);
  const double un = dot3(u, s.best_n);
  const double b = un < 0.0 ? 0.5 * un : 0.0;
  const double delta = std::min(s.best_w - b, 0.5 * s.best_w);
  const double J = 2.0 * mass * delta;
  eint = std::max(0.0, eint + (s.best_w - delta) * J);
  for (int a = 0; a < 3; ++a) {
    s.v[a] -= 2.0 * delta * s.best_n[a];
    s.x[a] -= s.best_q * s.best_n[a];
  }
  booking.particle = i;
  booking.face = s.best_f;
  booking.part = s.best_part;
  booking.source = i <= in.n_air ? contact_word::kAirImpulse : contact_word::kHeImpulse;
  for (int a = 0; a < 3; ++a) booking.impulse[a] = J * s.best_n[a];
  booking.blast_impulse = -J;
}

// ---- The search of one particle ---------------------------------------------------------------

void gas_search_particle(const GasContactInputs& in, GasParticleState& p, SweepMarks& marks,
                         ContactBooking* bookings) {
  const int32_t i = p.i;
  GasSearch s;
  for (int k = 0; k < kNearFaces; ++k) s.previous[k] = p.nearface[k], p.nearface[k] = 0;
  s.list = p.nearface;
  for (int a = 0; a < 3; ++a) s.x[a] = p.x[a], s.v[a] = p.v[a];
  // No contact pass before the first: the particle came from x - v dt.
  if (in.first_pass)
    for (int a = 0; a < 3; ++a) p.old[a] = s.x[a] - s.v[a] * in.dt;
  double d2 = 0.0;
  for (int a = 0; a < 3; ++a) d2 += (s.x[a] - p.old[a]) * (s.x[a] - p.old[a]);
  double a_p = 1.2 * std::sqrt(d2) + in.v_node * in.dt_old;
  if (in.erosion) a_p *= 1.5;
  const double reach = (in.v_gas + in.v_node) * in.dt_old;
  for (int a = 0; a < 3; ++a) s.from[a] = p.old[a], p.old[a] = s.x[a];
  if (reach < p.tsearch) {
    p.tsearch -= a_p;
    return;
  }
  const ContactFaceGrid& g = *in.grid;
  double o = -1e300;
  for (int a = 0; a < 3; ++a) o = std::max({o, g.lo[a] - s.x[a], s.x[a] - g.hi[a]});
  o -= reach;
  if (o > 0.0) {
    p.tsearch = o - a_p;
    return;
  }
  int32_t lo[3], hi[3];
  double c_w = 1e300;
  for (int a = 0; a < 3; ++a) {
    const double e0 = s.x[a] + std::min(0.0, s.v[a]) * in.dt_old;
    const double e1 = s.x[a] + std::max(0.0, s.v[a]) * in.dt_old;
    if (g.d[a] > 0.0) {
      lo[a] = static_cast<int32_t>(std::floor(std::clamp((e0 - g.lo[a]) / g.d[a], -1e9, 1e9))) + 1;
      hi[a] = static_cast<int32_t>(std::floor(std::clamp((e1 - g.lo[a]) / g.d[a], -1e9, 1e9))) + 1;
      c_w = std::min(
          {c_w, s.x[a] - (g.lo[a] + (lo[a] - 1) * g.d[a]), g.lo[a] + hi[a] * g.d[a] - s.x[a]});
    } else {
      lo[a] = hi[a] = 1;
    }
    lo[a] = std::clamp(lo[a], 1, g.n[a]);
    hi[a] = std::clamp(hi[a], 1, g.n[a]);
  }
  s.allowance = a_p;
  const FaceTables& ft = *in.faces;
  marks.start();
  for (int32_t ix = lo[0]; ix <= hi[0]; ++ix)
    for (int32_t iy = lo[1]; iy <= hi[1]; ++iy)
      for (int32_t iz = lo[2]; iz <= hi[2]; ++iz) {
        const int64_t b = g.bucket(ix, iy, iz);
        for (int32_t e = g.ptr_fbuk[b - 1]; e < g.ptr_fbuk[b]; ++e) {
          const int32_t pos = g.fbuk[e - 1];
          if (!marks.first_visit(pos)) continue;
          const int32_t f = in.face_list[pos - 1];
          const double* cf = ft.face_center + 3 * static_cast<int64_t>(f - 1);
          const double d[3] = {s.x[0] - cf[0], s.x[1] - cf[1], s.x[2] - cf[2]};
          const double delta = std::fabs(dot3(d, ft.face_norm + 3 * static_cast<int64_t>(f - 1)));
          const double pad = ft.face_padding[f - 1];
          if (in.d_s + pad - delta > 0.0)
            particle_domain_contact_gas_(in, s, f);
          else
            s.c_min = std::min(s.c_min, delta - pad);
        }
      }
  if (!s.found) {
    p.tsearch = std::min(c_w, s.c_min) - a_p;
    return;
  }
  gas_impact(in, s, i, p.mass, p.eint, in.tdet, bookings[0]);
  p.tsearch = 0.0;
  // A second impact: faces the particle lies behind, not nearly parallel
  // to the first. Their gap bound takes the step's allowance as well as the
  // push back: at a concave edge the particle can cross the second wall in
  // the same step beside its edge, outside its touch window then, and lie
  // deeper behind it than behind the first; a bound of the push back alone
  // would leave it there, to go on through the wall.
  const double n1[3] = {s.best_n[0], s.best_n[1], s.best_n[2]};
  for (int a = 0; a < 3; ++a) p.old[a] = s.x[a];
  s.allowance = a_p + std::fabs(s.best_q);
  s.second = true;
  s.found = false;
  s.best_q = 0.0;
  const int32_t held = s.count;
  int32_t snapshot[kNearFaces];
  for (int k = 0; k < kNearFaces; ++k) snapshot[k] = s.list[k];
  for (int k = 0; k < held; ++k) {
    if (snapshot[k] >= 0) continue;
    particle_domain_contact_gas_(in, s, -snapshot[k]);
    if (s.found && dot3(s.best_n, n1) > 0.9) s.found = false;
  }
  if (s.found) {
    gas_impact(in, s, i, p.mass, p.eint, in.tdet, bookings[1]);
    for (int a = 0; a < 3; ++a) p.old[a] = s.x[a];
    p.tsearch = 0.0;
  } else {
    p.tsearch = std::min(c_w, s.c_min) - a_p;
  }
  for (int a = 0; a < 3; ++a) p.x[a] = s.x[a], p.v[a] = s.v[a];
}

// ---- The stage -------------------------------------------------------------------------------

void particle_domain_gs_() {
  ParticleArrays a = bind_particle_arrays();
  const double t = rg(kCurrentTime);
  if (ig(kParticleContactType) == 1) {
    // The SPH-particle contact books face impulses earlier in the cycle; on
    // the CPU they are released here, in the place of the gas contact.
    if (ig(kGpuParticleDomain) < 1 && !(t > real_word(a, dreal::kEndTime)))
      particle_domain_release_();
    return;
  }
  if (t > real_word(a, dreal::kEndTime)) return;
  const double v2_limit = real_word(a, dreal::kGasSpeedLimitSquared) == 0.0f
                              ? 1e20
                              : real_word(a, dreal::kGasSpeedLimitSquared);
  const int32_t gas = a.kinds.last_gas();
  const int32_t f0 = db_at(slot::ip_pdomain_ptr_face, 1);
  const int32_t n_f = contact_faces() > 0 ? db_at(slot::ip_pdomain_ptr_face, 2) - f0 : 0;
  // Gas speed limit: the removed kinetic energy goes into internal energy.
  double s2_max = 0.0;
#pragma omp parallel for schedule(static) reduction(max : s2_max) if (gas >= kParallelParticles)
  for (int32_t i = 1; i <= gas; ++i) {
    if (a.leak[i - 1] == kOutOfPlay) continue;
    float* v = a.velo + kVeloWords * (i - 1);
    const double s2 = static_cast<double>(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (v2_limit < s2) {
      const double f = std::sqrt(v2_limit / s2);
      for (int c = 0; c < 3; ++c) v[c] = static_cast<float>(v[c] * f);
      a.eint[i - 1] = static_cast<float>(a.eint[i - 1] + 0.5 * a.mass[i - 1] * (s2 - v2_limit));
      s2_max = std::max(s2_max, v2_limit);
    } else {
      s2_max = std::max(s2_max, s2);
    }
  }
  if (ig(kGpuParticleDomain) == 1 && n_f < 1) return;
  const GasCellGrid cells = build_gas_cell_grid(
      a.rdata + dreal::kBox - 1, a.idata + dint::kGridX - 1, a.coord, a.leak, gas,
      db_view(slot::ip_pdomain_ptr_cell).data(), db_view(slot::ip_pdomain_cell).data());
  float* old = db_view(slot::ip_pdomain_old_coord).data();
  if (n_f > 0) {
    // Face paddings: kept by the model build with a particle domain.
    db_require_(kPoolR, slot::ip_face_padding, ig(kFaceCount));
    const FaceTables ft = bind_face_tables();
    const NodeTables nt = bind_node_tables();
    const ContactFaceGrid grid = particle_contact_stored_face_grid_(a.idata, a.rdata);
    GasContactInputs in;
    in.faces = &ft;
    in.nodes = &nt;
    in.grid = &grid;
    in.cells = &cells;
    in.coord = a.coord;
    in.velo = a.velo;
    in.tdet = a.tdet;
    in.face_list = db_view(slot::ip_pdomain_face).data();
    in.t = t;
    in.dt = rg(kTimeStep);
    in.dt_old = rg(kPreviousTimeStep);
    // In the first cycle the previous step is the start-up placeholder, while
    // the particle step has just moved the particles over the current step:
    // the reach, the search distance and the swept bucket range take that.
    in.first_pass = t == rg(kStartTime);
    if (in.first_pass) in.dt_old = std::max(in.dt_old, in.dt);
    in.erosion = ig(kParticleErosion) == 1;
    in.n_air = a.kinds.n_air;
    in.v_gas = std::sqrt(s2_max);
    const int32_t n0 = db_at(slot::ip_pdomain_ptr_node, 1);
    const int32_t nn = db_at(slot::ip_pdomain_ptr_node, 2) - n0;
    double vn2 = 0.0;
    for (int32_t j = 0; j < nn; ++j) {
      const int32_t k = db_at(slot::ip_pdomain_node, n0 + j);
      if (nt.ext[k - 1] != 1 || nt.free[k - 1] != 0) continue;
      const double* v = nt.velo + 3 * static_cast<int64_t>(k - 1);
      vn2 = std::max(vn2, dot3(v, v));
    }
    in.v_node = std::sqrt(vn2);
    in.d_s = 1.1 * (in.v_gas + in.v_node) * in.dt_old * (in.erosion ? 2.0 : 1.0);
    const NearFaceStore near_store(db_view(slot::ip_pdomain_nearface).data(),
                                   db_view(slot::ip_pdomain_nearface).size());
    float* tsearch = db_view(slot::ip_pdomain_tsearch).data();
    // Each thread collects the bookings and the new states of its impacts
    // over a contiguous particle range; both are applied after the search in
    // particle order, so the team size changes nothing and every search
    // reads the state the call started from.
    const int32_t team = gas >= kParallelParticles ? std::max(1, omp_get_max_threads()) : 1;
    std::vector<std::vector<ContactBooking>> booked(static_cast<size_t>(team));
    std::vector<std::vector<MovedParticle>> moved(static_cast<size_t>(team));
    std::vector<std::vector<NearFaces>> near(static_cast<size_t>(team));
#pragma omp parallel num_threads(team) if (team > 1)
    {
      const int th = omp_get_thread_num();
      SweepMarks marks;
      std::vector<ContactBooking>& mine = booked[static_cast<size_t>(th)];
      std::vector<MovedParticle>& my_moves = moved[static_cast<size_t>(th)];
      std::vector<NearFaces>& my_near = near[static_cast<size_t>(th)];
#pragma omp for schedule(static)
      for (int32_t i = 1; i <= gas; ++i) {
        NearFaces list;
        list.i = i;
        const bool listed = near_store.get(i, list.f);
        if (a.leak[i - 1] != kInPlay) {
          if (listed) my_near.push_back(list);  // kept as it stands
          continue;
        }
        GasParticleState p;
        p.i = i;
        const float* x = a.coord + kCoordWords * (i - 1);
        const float* v = a.velo + kVeloWords * (i - 1);
        float* o = old + 4 * static_cast<int64_t>(i - 1);
        for (int c = 0; c < 3; ++c) p.x[c] = x[c], p.v[c] = v[c], p.old[c] = o[c];
        p.tsearch = tsearch[i - 1];
        p.mass = a.mass[i - 1];
        p.eint = a.eint[i - 1];
        p.nearface = list.f;
        ContactBooking b[2];
        gas_search_particle(in, p, marks, b);
        if (std::any_of(list.f, list.f + kNearFaces, [](int32_t f) { return f != 0; }))
          my_near.push_back(list);
        for (int c = 0; c < 3; ++c) o[c] = static_cast<float>(p.old[c]);
        tsearch[i - 1] = static_cast<float>(p.tsearch);
        if (b[0].particle == 0) continue;
        a.eint[i - 1] = static_cast<float>(p.eint);
        MovedParticle m;
        m.i = i;
        for (int c = 0; c < 3; ++c) m.x[c] = static_cast<float>(p.x[c]), m.v[c] = static_cast<float>(p.v[c]);
        my_moves.push_back(m);
        for (const ContactBooking& k : b)
          if (k.particle != 0) mine.push_back(k);
      }
    }
    double* face_imp = db_view(slot::ip_pdomain_face_imp).data();
    for (const auto& list : booked)
      for (const ContactBooking& k : list) apply_contact_booking(k, face_imp, a.ascii);
    for (const auto& list : moved)
      for (const MovedParticle& m : list)
        for (int c = 0; c < 3; ++c) {
          a.coord[kCoordWords * (m.i - 1) + c] = m.x[c];
          a.velo[kVeloWords * (m.i - 1) + c] = m.v[c];
        }
    store_near_faces(gas, near);
    a = bind_particle_arrays();  // the store may have grown the integer pool
  }
#pragma omp parallel for schedule(static) if (gas >= kParallelParticles)
  for (int32_t i = 1; i <= gas; ++i)
    for (int c = 0; c < 3; ++c) old[4 * (i - 1) + c] = a.coord[kCoordWords * (i - 1) + c];
  particle_domain_release_();
}

}  // namespace pdomain
