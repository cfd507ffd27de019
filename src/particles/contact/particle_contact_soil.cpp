// Soil and SPH particles against the structure: once per cycle, before the
// particle step, every soil particle and every SPH particle on the surface
// of its body looks for one contact face (the face of its last contact
// first, then the faces of the buckets its motion can reach), is pushed
// back by a penalty spring with Coulomb friction and (soil only) damping,
// and books the impulse on the face, the per-part sums of
// "particle_contact.out", the blast export, the damping force on the face
// nodes, the contact step limit and the energy accounts.
//
// Particles are handled in parallel, each thread with its own face marks;
// what a particle books is kept per block of particles and applied
// afterwards in particle order, so any thread count gives the same bits.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "database.h"
#include "globals.h"
#include "particles/contact/particle_contact.h"
#include "particles/contact/particle_contact_soil_law.h"
#include "particles/contact/particle_soil_contact.h"
#include "particles/particle_domain.h"

namespace pdomain {
namespace {

double mid_step() {
  return 0.5 * (rg(kTimeStep) + rg(kPreviousTimeStep));
}

// What one particle hands to the ordered pass.
struct SoilOutcome {
  int32_t particle = 0;
  double previous_work = 0.0;  // damping work of the last contact's second half step
  bool contact = false;
  ContactBooking booking;
  int32_t nodes[16] = {};
  int32_t type = 0;
  double damping[3] = {0, 0, 0};
  double damping_work = 0.0, slip_energy = 0.0, step_limit = 1e20;
  double elastic = 0.0;   // energy the contact's springs hold
  double released = 0.0;  // what the springs of the last cycle held, the contact ended
  double departed = 0.0;  // what they held, the particle having left the domain
};

struct CycleValues {
  double t = 0.0, t_start = 0.0, dt_old = 0.0, dt = 0.0, dt_mid = 0.0;
  double mu = 0.0, penalty = 0.0, dt_largest = 0.0;
  double v_bound = 0.0;  // v_p + v_n
  double allowance = 0.0;
  bool start = false, erosion = false, surface_contacts = false;
  int32_t first_position = 1, n_f = 0;
};

// Largest first nodal penetration of the surface-to-surface contact over
// the nodes of face f.
double face_penetration(const SoilContactArrays& s, const int32_t* nodes, int32_t type) {
  double largest = 0.0;
  if (s.csup_npene == nullptr) return 0.0;
  for (int32_t k = 0; k < soil_contact_law::face_nodes(type); ++k) {
    const int64_t w = 5 * static_cast<int64_t>(nodes[k] - 1);
    if (nodes[k] > 0 && w < s.csup_npene_size) largest = std::max(largest, double{s.csup_npene[w]});
  }
  return largest;
}

struct Work {
  const ParticleArrays* a;
  const SoilContactArrays* s;
  const FaceTables* faces;
  const NodeTables* nodes;
  const double* node_mass;
  const ContactFaceGrid* grid;
  const CycleValues* cv;
};

void book_contact(const Work& w, int32_t i, const SoilFaceContact& hit, float* spring,
                  SoilOutcome& o, float* fdp, float* force, double mu);

// The last word of a particle's old coordinates keeps the energy its contact
// springs held in the last cycle. A contact that ends with the particle in
// front of its face has given that energy back to the particle; one that
// ends with the particle still behind the face (pushed through it or off its
// edge) or with the face eroded ends with the energy still in the springs,
// and the energy is booked once among the contact losses (kHeldWord).

// Bucket block of the particle's swept interval of one step; returns the
// clearance to the block's walls (taken before the indices are clamped).
double bucket_block(const ContactFaceGrid& g, const double* x, const double* v, double dt_old,
                    int32_t* lo, int32_t* hi) {
  double wall = 1e30;
  for (int c = 0; c < 3; ++c) {
    const double from = x[c] + std::min(0.0, v[c]) * dt_old;
    const double to = x[c] + std::max(0.0, v[c]) * dt_old;
    const double d = g.d[c] > 0.0 ? g.d[c] : 1.0;
    const double b_lo = std::floor((from - g.lo[c]) / d) + 1.0;
    const double b_hi = std::floor((to - g.lo[c]) / d) + 1.0;
    wall = std::min({wall, x[c] - (g.lo[c] + (b_lo - 1.0) * d), g.lo[c] + b_hi * d - x[c]});
    lo[c] = static_cast<int32_t>(std::clamp(b_lo, 1.0, static_cast<double>(g.n[c])));
    hi[c] = static_cast<int32_t>(std::clamp(b_hi, 1.0, static_cast<double>(g.n[c])));
  }
  return wall;
}

// A second face of a concave corner: a particle pressed on one face (a
// floor) is held by that contact alone, so a wall standing on that face
// would never push it back and the particle, pushed on by its neighbours,
// slides through the wall. Looks for a face the particle lies behind that
// stands in front of the first contact face (a concave corner, not the
// side face of a convex edge), is not nearly parallel to it and does not
// face against it. The band takes the step's motion and a quarter of the
// radius, which covers the resting depth of a pressed particle.
void second_contact(const Work& w, int32_t i, const double* x_p, const double* v, double speed,
                    double displacement, float r, const SoilFaceContact& first, SweepMarks& marks,
                    SoilFaceContact& hit) {
  const ContactFaceGrid& g = *w.grid;
  const CycleValues& cv = *w.cv;
  // The particle is taken at its foot on the first face, where that contact
  // holds it: a wall standing on a floor ends at the floor, and a particle
  // pressed a little into the floor would lie beside the wall's edge.
  double x[3];
  for (int c = 0; c < 3; ++c) x[c] = x_p[c] - double{first.penetration} * first.n[c];
  for (int c = 0; c < 3; ++c)
    if (x[c] < g.lo[c] || x[c] > g.hi[c]) return;
  int32_t lo[3], hi[3];
  bucket_block(g, x, v, cv.dt_old, lo, hi);
  double clear = 1e10;
  marks.start();
  for (int32_t bi = lo[0]; bi <= hi[0] && !hit.found; ++bi)
    for (int32_t bj = lo[1]; bj <= hi[1] && !hit.found; ++bj)
      for (int32_t bk = lo[2]; bk <= hi[2] && !hit.found; ++bk) {
        const int64_t b = g.bucket(bi, bj, bk);
        for (int32_t l = g.ptr_fbuk[b - 1]; l < g.ptr_fbuk[b] && !hit.found; ++l) {
          const int32_t position = g.fbuk[l - 1];
          if (!marks.first_visit(position)) continue;
          const int32_t f = w.s->face[position - 1];
          if (f == first.face || w.faces->face_ext[f - 1] == 0) continue;
          const double* nf = w.faces->face_norm + 3 * (f - 1);
          const double facing = dot3(nf, first.n);
          if (!(facing > -0.2 && facing < 0.9)) continue;
          const double* centre = w.faces->face_center + 3 * (f - 1);
          const double rel[3] = {x[0] - centre[0], x[1] - centre[1], x[2] - centre[2]};
          if (!(-dot3(rel, first.n) > 0.0)) continue;
          const double vmax = w.faces->face_vmax[f - 1];
          const double band = (cv.start ? 1.1 * cv.dt_old * (speed + vmax)
                                        : 1.1 * cv.dt_old * vmax + displacement) +
                              0.25 * r;
          if (!(w.faces->face_padding[f - 1] + band - std::fabs(dot3(rel, nf)) > 0.0)) continue;
          SoilFaceTest test;
          particle_domain_contact_soil_(*w.faces, *w.nodes, x, v, f, band, 0.0, 0.0f, clear, hit,
                                        test);
        }
      }
}

void handle_particle(const Work& w, int32_t i, SweepMarks& marks, std::vector<SoilOutcome>& out) {
  const ParticleArrays& a = *w.a;
  const SoilContactArrays& s = *w.s;
  const CycleValues& cv = *w.cv;
  float* xs = a.coord + 4 * (i - 1);
  float* old = s.old_coord + 4 * (i - 1);
  const double x[3] = {xs[0], xs[1], xs[2]};
  double displacement = 0.0;
  if (cv.t > cv.t_start) {
    const double d[3] = {x[0] - old[0], x[1] - old[1], x[2] - old[2]};
    displacement = std::sqrt(dot3(d, d));
  }
  for (int c = 0; c < 3; ++c) old[c] = xs[c];
  float& tsearch = s.tsearch[i - 1];
  float& eta = s.eta[i - 1];
  if (cv.v_bound * cv.dt_old < tsearch) {
    eta = 0.0f;
    tsearch = static_cast<float>(tsearch - cv.allowance);
    return;
  }
  const float* vs = a.velo + 4 * (i - 1);
  const double v[3] = {vs[0], vs[1], vs[2]};
  const double speed = std::sqrt(dot3(v, v));
  const float r = a.rad[i - 1];
  const int32_t f0 = s.cflg2[i - 1];
  double clear = 1e10, extra = 0.0, erosion_band = 0.0;
  double n_prev[3] = {0, 0, 0};
  SoilOutcome o;
  o.particle = i;
  SoilFaceContact hit;
  bool held_lost = f0 > 0;
  if (f0 > 0 && w.faces->face_ext[f0 - 1] != 0) {
    float* fdp = s.cont_fdp + 3 * (i - 1);
    o.previous_work = 0.5 * cv.dt * (fdp[0] * v[0] + fdp[1] * v[1] + fdp[2] * v[2]);
    fdp[0] = fdp[1] = fdp[2] = 0.0f;
    const double band = 2.5 * cv.dt_old * (speed + w.faces->face_vmax[f0 - 1]);
    SoilFaceTest test;
    particle_domain_contact_soil_(*w.faces, *w.nodes, x, v, f0, band, 0.0, eta, clear, hit, test);
    if (!hit.found) {
      s.cflg2[i - 1] = 0;
      held_lost = !(test.q > 0.0);
      for (int c = 0; c < 3; ++c) n_prev[c] = w.faces->face_norm[3 * (f0 - 1) + c];
      extra = 1.5 * test.d_out + 0.1 * std::max(0.0, -test.q);
      if (cv.erosion && cv.surface_contacts)
        erosion_band = 1.5 * face_penetration(s, test.nodes, test.type);
    }
  }
  const ContactFaceGrid& g = *w.grid;
  double wall = 0.0;
  if (!hit.found) {
    double outside = 0.0;
    for (int c = 0; c < 3; ++c) outside = std::max({outside, g.lo[c] - x[c], x[c] - g.hi[c]});
    if (outside > 0.0) {
      wall = outside;
    } else {
      int32_t lo[3], hi[3];
      wall = bucket_block(g, x, v, cv.dt_old, lo, hi);
      marks.start();
      for (int32_t bi = lo[0]; bi <= hi[0] && !hit.found; ++bi)
        for (int32_t bj = lo[1]; bj <= hi[1] && !hit.found; ++bj)
          for (int32_t bk = lo[2]; bk <= hi[2] && !hit.found; ++bk) {
            const int64_t b = g.bucket(bi, bj, bk);
            for (int32_t l = g.ptr_fbuk[b - 1]; l < g.ptr_fbuk[b] && !hit.found; ++l) {
              const int32_t position = g.fbuk[l - 1];
              if (!marks.first_visit(position)) continue;
              const int32_t f = s.face[position - 1];
              const double* nf = w.faces->face_norm + 3 * (f - 1);
              const double facing = dot3(nf, n_prev);
              if (!(facing > -0.2 || cv.erosion)) continue;
              const double vmax = w.faces->face_vmax[f - 1];
              double band = cv.start ? 1.1 * cv.dt_old * (speed + vmax) + 0.01 * r
                                     : 1.1 * cv.dt_old * vmax + 0.01 * r + displacement;
              const double* centre = w.faces->face_center + 3 * (f - 1);
              const double rel[3] = {x[0] - centre[0], x[1] - centre[1], x[2] - centre[2]};
              double reach = w.faces->face_padding[f - 1] + band + extra - std::fabs(dot3(rel, nf));
              if (facing < -0.5 && cv.erosion) {
                band += erosion_band + 0.05 * r;
                reach += erosion_band + 0.05 * r;
              }
              if (cv.start || f0 != 0) reach += eta + 0.01 * r;
              if (reach > 0.0) {
                SoilFaceTest test;
                particle_domain_contact_soil_(*w.faces, *w.nodes, x, v, f, band, extra, eta, clear,
                                              hit, test);
              }
              clear = std::min(clear, reach);
            }
          }
    }
  }
  if (!hit.found) {
    eta = 0.0f;
    tsearch = static_cast<float>(std::min(clear, wall) - cv.allowance);
    if (held_lost) o.released = old[kHeldWord];
    old[kHeldWord] = 0.0f;
    if (o.previous_work != 0.0 || o.released != 0.0) out.push_back(o);
    return;
  }
  s.cflg2[i - 1] = hit.face;
  eta = hit.eta;
  SoilFaceContact hit2;
  second_contact(w, i, x, v, speed, displacement, r, hit, marks, hit2);
  float* fdp = s.cont_fdp + 3 * (i - 1);
  float* force = a.force + 4 * (i - 1);
  tsearch = 0.0f;
  book_contact(w, i, hit, s.fdisp + 3 * (i - 1), o, fdp, force, cv.mu);
  out.push_back(o);
  old[kHeldWord] = static_cast<float>(o.elastic);
  if (!hit2.found) return;
  // The second face pushes without friction: the friction spring belongs to
  // the first contact.
  SoilOutcome o2;
  o2.particle = i;
  float no_spring[3] = {0.0f, 0.0f, 0.0f};
  float fdp2[3] = {0.0f, 0.0f, 0.0f};
  book_contact(w, i, hit2, no_spring, o2, fdp2, force, 0.0);
  for (int c = 0; c < 3; ++c) fdp[c] = fdp[c] + fdp2[c];
  out.push_back(o2);
  old[kHeldWord] = static_cast<float>(o.elastic + o2.elastic);
}

// Force of a contact: applied to the particle, kept for the energy account
// (fdp) and handed to the ordered pass.
void book_contact(const Work& w, int32_t i, const SoilFaceContact& hit, float* spring,
                  SoilOutcome& o, float* fdp, float* force, double mu) {
  const ParticleArrays& a = *w.a;
  const CycleValues& cv = *w.cv;
  const bool sph = a.kinds.is_sph(i);
  const float r = a.rad[i - 1];
  const float* vs = a.velo + 4 * (i - 1);
  const double v[3] = {vs[0], vs[1], vs[2]};
  double node_mass[16] = {};
  for (int32_t n = 0; n < soil_contact_law::face_nodes(hit.type); ++n)
    node_mass[n] = hit.nodes[n] > 0 ? w.node_mass[hit.nodes[n] - 1] : 0.0;
  soil_contact_law::Input in;
  in.m_particle = a.mass[i - 1];
  in.r_particle = r;
  in.face_area = w.faces->face_area[hit.face - 1];
  in.m_face = soil_contact_law::face_contact_mass(hit.type, r, in.face_area, node_mass);
  in.penalty = cv.penalty;
  in.mu = mu;
  in.dt_old = cv.dt_old;
  in.dt = cv.dt;
  in.dt_mid = cv.dt_mid;
  in.dt_largest = cv.dt_largest;
  in.p = hit.penetration;
  in.sph = sph;
  for (int c = 0; c < 3; ++c) {
    in.n[c] = hit.n[c];
    in.nc[c] = hit.nc[c];
    in.g_rel[c] = hit.g_rel[c];
    in.v[c] = v[c];
  }
  const soil_contact_law::Result law = soil_contact_law::contact(in, spring);
  for (int c = 0; c < 3; ++c) {
    fdp[c] = static_cast<float>(law.damping[c]);
    force[c] = static_cast<float>(force[c] - (law.normal[c] + law.friction[c] + law.damping[c]));
  }
  o.contact = true;
  o.type = hit.type;
  std::copy(hit.nodes, hit.nodes + 16, o.nodes);
  for (int c = 0; c < 3; ++c) o.damping[c] = law.damping[c];
  o.damping_work = law.damping_work;
  o.slip_energy = law.slip_energy;
  o.elastic = law.elastic;
  o.step_limit = law.step_limit;
  ContactBooking& b = o.booking;
  b.particle = i;
  b.face = hit.face;
  b.part = hit.part;
  b.source = sph ? contact_word::kSphImpulse : contact_word::kSoilImpulse;
  b.force_word = sph ? contact_word::kSphForce : contact_word::kSoilForce;
  for (int c = 0; c < 3; ++c) {
    b.impulse[c] = law.impulse[c];
    b.force[c] = cv.dt > 0.0 ? law.impulse[c] / cv.dt : 0.0;
  }
  b.penetration = std::fabs(double{hit.penetration});
  b.blast_impulse = -dot3(law.impulse, hit.n);
}

}  // namespace

// Velocity of node k as the soil contact sees it: the weighted sum of its
// connected nodes' velocities, or its own velocity when it lists none.
void soil_contact_node_velocity(const NodeTables& t, int32_t k, double* v) {
  if (t.icon1 != nullptr && t.icon1[k] > t.icon1[k - 1]) {
    contact_node_velocity(t, k, v);
    return;
  }
  for (int c = 0; c < 3; ++c) v[c] = t.velo[3 * static_cast<int64_t>(k - 1) + c];
}

void particle_domain_contact_soil_(const FaceTables& faces, const NodeTables& nodes,
                                   const double* x, const double* v, int32_t f, double band,
                                   double band_extra, float eta, double& clear,
                                   SoilFaceContact& hit, SoilFaceTest& test) {
  int32_t fn[16];
  contact_face_nodes_oriented(faces, f, fn);
  const int32_t type = faces.face_1[6 * static_cast<int64_t>(f - 1) + 4];
  std::copy(fn, fn + 16, test.nodes);
  test.type = type;
  double xi[3] = {0, 0, 0}, q = 0.0, n[3] = {0, 0, 0}, shp[16] = {};
  int32_t touch = 0;
  double d_out = 0.0, m_out = 0.0, c = 1.0, size = 0.0;
  const double gap = band + band_extra + eta;
  particle_domain_face_parloc_(nodes.coord, x, nodes.norm, fn, type, xi, q, n, shp, touch, 0, d_out,
                               gap, gap, m_out, c, size, faces.face_center + 3 * (f - 1), 0);
  const double qp = std::fabs(c) * q;
  clear = std::min({clear, size, std::sqrt(qp * qp + d_out * d_out)});
  test.q = q;
  test.d_out = d_out;
  if (touch != 1 || !(qp <= 0.0) || hit.found) return;
  const int32_t count = soil_contact_law::face_nodes(type);
  double face_v[3] = {0, 0, 0}, nc[3] = {0, 0, 0};
  for (int32_t k = 0; k < count; ++k) {
    if (fn[k] <= 0) continue;
    double vk[3];
    soil_contact_node_velocity(nodes, fn[k], vk);
    const double* nk = nodes.norm + 3 * static_cast<int64_t>(fn[k] - 1);
    for (int a = 0; a < 3; ++a) {
      face_v[a] += shp[k] * vk[a];
      nc[a] += shp[k] * nk[a];
    }
  }
  const double length = std::sqrt(dot3(nc, nc));
  const bool beyond = d_out > 0.0 && length > 0.0;
  hit.found = true;
  hit.face = f;
  hit.type = type;
  std::copy(fn, fn + 16, hit.nodes);
  hit.part = contact_face_part(faces, f);
  hit.penetration = static_cast<float>(qp);
  hit.eta = static_cast<float>(std::fabs(q));
  for (int a = 0; a < 3; ++a) {
    hit.n[a] = n[a];
    hit.g_rel[a] = v[a] - face_v[a];
    hit.nc[a] = beyond ? nc[a] / length : n[a];
  }
  hit.v_n = dot3(hit.g_rel, n);
}

void particle_domain_ss_() {
  if (ig(kParticleContactType) == 1) return;
  const double held = rg(kParticleContactElastic);
  rg(kParticleContactElastic) = 0.0;
  if (ig(kPowderBurnPresent) != 1) rg(kParticleContactTimeStep) = 1e20;
  ParticleArrays a = bind_particle_arrays();
  const double t = rg(kCurrentTime);
  if (a.rdata == nullptr) return;
  if (a.rdata[dreal::kEndTime - 1] < t) {
    // The domain has ended: its particles leave play with the energy their
    // springs still held, as their kinetic and internal energies do.
    rg(kParticleEnergyFirst + 2) += held;
    return;
  }
  if (a.ascii != nullptr) {
    const int64_t records = db_view(slot::ip_pdomain_ascii).size() / contact_word::kWords;
    for (int64_t p = 0; p < records; ++p)
      for (int32_t w = contact_word::kPenetration; w <= contact_word::kWords; ++w)
        a.ascii[contact_word::kWords * p + w - 1] = 0.0;
  }
  CycleValues cv;
  cv.dt_mid = mid_step();
  rg(kParticleMidStep) = cv.dt_mid;
  SoilContactArrays s = bind_soil_contact_arrays();
  if (s.ptr_face == nullptr || s.face == nullptr) return;
  cv.first_position = s.ptr_face[0];
  cv.n_f = s.ptr_face[1] - s.ptr_face[0];
  if (cv.n_f < 1) return;
  // Face speeds and paddings: kept by the model build with a particle domain.
  db_require_(kPoolR, slot::ip_face_vmax, ig(kFaceCount));
  db_require_(kPoolR, slot::ip_face_padding, ig(kFaceCount));
  const FaceTables faces = bind_face_tables();
  const NodeTables nodes = bind_node_tables();
  cv.t = t;
  cv.t_start = rg(kStartTime);
  cv.start = t == cv.t_start;
  cv.dt_old = rg(kPreviousTimeStep);
  cv.dt = rg(kTimeStep);
  cv.mu = a.rdata[dreal::kFriction - 1];
  cv.penalty = a.rdata[dreal::kPenaltyStiffness - 1];
  cv.dt_largest = a.rdata[dreal::kStepLimit - 1];
  cv.erosion = ig(kParticleErosion) == 1;
  cv.surface_contacts = ig(kContactCount) > 0;
  // Face impulses of the cycle.
  if (s.face_imp != nullptr)
    std::fill(s.face_imp, s.face_imp + 6 * static_cast<int64_t>(faces.n_faces), 0.0);
  book_node_damping_work(s, nodes, cv.dt);
  // Speed bounds of particles and contact nodes.
  const KindRanges& k = a.kinds;
  const int32_t first = k.first_soil(), last = k.total();
  double v_particles = 0.0;
  if (ig(kGpuParticleDomain) == 1) {
    v_particles = std::max(a.rdata[dreal::kLargestSpeed + 1], a.rdata[dreal::kLargestSpeed + 2]);
  } else {
    double v2 = 0.0;
    for (int32_t i = first; i <= last; ++i) {
      if (a.leak[i - 1] == 1) continue;
      const float* vi = a.velo + 4 * (i - 1);
      v2 = std::max(v2, double{vi[0]} * vi[0] + double{vi[1]} * vi[1] + double{vi[2]} * vi[2]);
    }
    v_particles = std::sqrt(v2);
  }
  double v_nodes2 = 0.0;
  if (s.ptr_node != nullptr && s.node != nullptr)
    for (int32_t p = s.ptr_node[0]; p < s.ptr_node[1]; ++p) {
      const int32_t n = s.node[p - 1];
      if (nodes.ext[n - 1] == 0) continue;
      const double* vn = nodes.velo + 3 * static_cast<int64_t>(n - 1);
      v_nodes2 = std::max(v_nodes2, dot3(vn, vn));
    }
  const double v_nodes = std::sqrt(v_nodes2);
  ContactFaceGrid grid;
  if (!particle_contact_build_face_grid_(FaceGridVariant::kSoil, v_particles, grid)) return;
  cv.v_bound = v_particles + v_nodes;
  cv.allowance = 1.5 * cv.dt_old * cv.v_bound;
  if (last < first) return;
  const double* node_mass = first_of(db_view(slot::ip_node_mass));
  const Work work{&a, &s, &faces, &nodes, node_mass, &grid, &cv};
  const int64_t n_handled = int64_t{last} - first + 1;
  const int32_t team = n_handled > kParallelParticles ? omp_get_max_threads() : 1;
  static std::vector<std::vector<SoilOutcome>> blocks;
  if (static_cast<int32_t>(blocks.size()) < team) blocks.resize(static_cast<size_t>(team));
  for (int32_t b = 0; b < team; ++b) blocks[static_cast<size_t>(b)].clear();
  const int64_t surface_rows = db_view(slot::ip_cfd_sph_vec).size() / 4;
#pragma omp parallel num_threads(team) if (team > 1)
  {
    const int32_t id = omp_get_thread_num(), threads = omp_get_num_threads();
    const int64_t lo = first + n_handled * id / threads;
    const int64_t hi = first + n_handled * (id + 1) / threads;
    std::vector<SoilOutcome>& out = blocks[static_cast<size_t>(id)];
    out.clear();
    SweepMarks my_marks;
    for (int64_t i = lo; i < hi; ++i) {
      const int32_t p = static_cast<int32_t>(i);
      float& held = s.old_coord[4 * (i - 1) + kHeldWord];
      if (a.leak[p - 1] == 1 || a.active[p - 1] == 0) {
        // A particle that left takes its springs' energy into the boundary flux.
        if (a.leak[p - 1] == 1 && held != 0.0f) {
          SoilOutcome o;
          o.particle = p;
          o.departed = held;
          held = 0.0f;
          out.push_back(o);
        }
        continue;
      }
      // The surface data are held per domain particle (as the surface
      // calculation writes them and the SPH pressure load reads them).
      if (k.is_sph(p) && (a.cfd_sph_vec == nullptr || p > surface_rows ||
                          a.cfd_sph_vec[4 * (int64_t{p} - 1) + 3] == 0.0f)) {
        held = 0.0f;
        continue;
      }
      handle_particle(work, p, my_marks, out);
    }
  }
  // Bookings in particle order.
  double account = 0.0, friction = 0.0, elastic = 0.0, departed = 0.0;
  double limit = rg(kParticleContactTimeStep);
  for (int32_t b = 0; b < team; ++b)
    for (const SoilOutcome& o : blocks[static_cast<size_t>(b)]) {
      account += o.previous_work + o.released;
      departed += o.departed;
      if (!o.contact) continue;
      apply_contact_booking(o.booking, s.face_imp, a.ascii);
      account += o.damping_work;
      friction += o.slip_energy;
      elastic += o.elastic;
      limit = std::min(limit, o.step_limit);
      add_node_damping(s, o.nodes, o.type, o.damping);
    }
  rg(kParticleEnergyAccount) += account;
  rg(kParticleEnergyFirst + 2) += departed;
  rg(kSoilFrictionEnergy) += friction;
  rg(kParticleContactElastic) = elastic;
  rg(kParticleContactTimeStep) = limit;
}

void book_node_damping_work(const SoilContactArrays& s, const NodeTables& nodes, double dt) {
  if (s.cont_fdn == nullptr) return;
  double work = 0.0;
  for (int64_t n = 0; n < 3 * static_cast<int64_t>(nodes.n_nodes); ++n)
    work += double{s.cont_fdn[n]} * nodes.velo[n];
  rg(kParticleEnergyAccount) -= work * dt;
  std::fill(s.cont_fdn, s.cont_fdn + 3 * static_cast<int64_t>(nodes.n_nodes), 0.0f);
}

void add_node_damping(const SoilContactArrays& s, const int32_t* nodes, int32_t type,
                      const double* damping) {
  if (s.cont_fdn == nullptr) return;
  for (int32_t n = 1; n <= soil_contact_law::face_nodes(type); ++n) {
    const int32_t node = nodes[n - 1];
    if (node <= 0) continue;
    const double weight = soil_contact_law::face_node_weight(type, n);
    float* fdn = s.cont_fdn + 3 * static_cast<int64_t>(node - 1);
    for (int c = 0; c < 3; ++c) fdn[c] = static_cast<float>(fdn[c] + weight * damping[c]);
  }
}

SoilContactArrays bind_soil_contact_arrays() {
  SoilContactArrays s;
  s.old_coord = first_of(db_view(slot::ip_pdomain_old_coord));
  s.tsearch = first_of(db_view(slot::ip_pdomain_tsearch));
  s.cflg2 = first_of(db_view(slot::ip_pdomain_cflg2));
  s.eta = first_of(db_view(slot::ip_pdomain_eta));
  s.fdisp = first_of(db_view(slot::ip_pdomain_fdisp));
  s.cont_fdp = first_of(db_view(slot::ip_pdomain_cont_fdp));
  s.cont_fdn = first_of(db_view(slot::ip_pdomain_cont_fdn));
  s.face_imp = first_of(db_view(slot::ip_pdomain_face_imp));
  s.ptr_face = first_of(db_view(slot::ip_pdomain_ptr_face));
  s.face = first_of(db_view(slot::ip_pdomain_face));
  s.ptr_node = first_of(db_view(slot::ip_pdomain_ptr_node));
  s.node = first_of(db_view(slot::ip_pdomain_node));
  s.csup_npene = first_of(db_view(slot::ip_csup_npene));
  s.csup_npene_size = db_view(slot::ip_csup_npene).size();
  return s;
}

}  // namespace pdomain
