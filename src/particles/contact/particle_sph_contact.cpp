// Soil and SPH particles against the structure as spheres (contact type 1
// on the CPU): once per cycle, before the particle step, every soil and SPH
// particle whose safe travel distance is used up tests its contact sphere
// against every face of the buckets its motion can reach. All faces the
// sphere overlaps share the spring force of the deepest overlap in
// proportion to their overlaps, each with half the damping of its own
// approach; the impulses go to the face impulse table and to the per-part
// sums of "particle_contact.out". Contact radii are kept free of initial
// overlaps, and small soil radii creep back toward the particle radius.
//
// Energies, as the soil contact books them: the springs hold 1/2 f_k u_k
// per face (the domain's contact-spring word, this cycle's contacts only);
// the damping work of the particle (half a step now, half with the next
// velocity) and of the face nodes (next cycle) goes to the contact losses;
// so does what the springs held when the sphere ends overlapping a face it
// no longer touches (pushed through it or off its edge).
//
// Particles are handled in parallel, each thread with its own face marks;
// what a particle books is kept per block of particles and applied
// afterwards in particle order, so any thread count gives the same bits.
#include "particles/contact/particle_sph_contact.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "database.h"
#include "globals.h"
#include "particles/contact/particle_contact.h"
#include "particles/contact/particle_sph_contact_law.h"
#include "particles/particle_domain.h"

namespace pdomain {
namespace {

constexpr int32_t kContactsKept = 100;

struct CycleValues {
  double t = 0.0, dt_old = 0.0, dt = 0.0, dt_mid = 0.0, penalty = 0.0;
  double v_particles = 0.0, v_nodes = 0.0;
  bool start = false;
  int32_t first_position = 1, n_f = 0;
};

// The damping force a face takes from one contact.
struct FaceDamping {
  int32_t face = 0;
  double force[3] = {0, 0, 0};
};

// The energies of one particle: contact losses, what its springs hold and
// what left the domain in them.
struct Energies {
  double losses = 0.0, elastic = 0.0, departed = 0.0;
};

// One booking block: the bookings of consecutive particles, the smallest
// step limit among them, their damping forces on the faces and their
// energies, per particle in particle order so that the sums do not depend
// on how the particles were split into blocks.
struct Block {
  std::vector<ContactBooking> bookings;
  std::vector<FaceDamping> damping;
  std::vector<Energies> energies;
  double step_limit = 1e20;
  void clear() {
    bookings.clear();
    damping.clear();
    energies.clear();
    step_limit = 1e20;
  }
};

struct Work {
  const ParticleArrays* a;
  const SoilContactArrays* s;
  const FaceTables* faces;
  const NodeTables* nodes;
  const ContactFaceGrid* grid;
  const CycleValues* cv;
};

void handle_particle(const Work& w, int32_t i, SweepMarks& marks, Block& out, Energies& e) {
  const ParticleArrays& a = *w.a;
  const SoilContactArrays& s = *w.s;
  const CycleValues& cv = *w.cv;
  const KindRanges& k = a.kinds;
  float* xs = a.coord + 4 * (i - 1);
  float* old = s.old_coord + 4 * (i - 1);
  const double x[3] = {xs[0], xs[1], xs[2]};
  double displacement = 0.0;
  if (!cv.start) {
    const double d[3] = {x[0] - old[0], x[1] - old[1], x[2] - old[2]};
    displacement = std::sqrt(dot3(d, d));
  }
  for (int c = 0; c < 3; ++c) old[c] = xs[c];
  float& held = old[kHeldWord];
  if (a.leak[i - 1] == 1 || a.active[i - 1] == 0) {
    // A particle that left takes its springs' energy into the boundary flux.
    if (a.leak[i - 1] == 1) e.departed += held;
    held = 0.0f;
    return;
  }
  const float* vs = a.velo + 4 * (i - 1);
  const double v[3] = {vs[0], vs[1], vs[2]};
  // The second half step of the last cycle's damping work.
  float* fdp = s.cont_fdp + 3 * (i - 1);
  e.losses += 0.5 * cv.dt * (fdp[0] * v[0] + fdp[1] * v[1] + fdp[2] * v[2]);
  fdp[0] = fdp[1] = fdp[2] = 0.0f;
  const double before = held;
  held = 0.0f;
  float& tsearch = s.tsearch[i - 1];
  tsearch = static_cast<float>(
      tsearch - 1.1 * (cv.v_nodes * cv.dt_old + std::max(cv.v_particles * cv.dt, displacement)));
  if (tsearch > 0.0f) return;
  const float r = a.rad[i - 1];
  float& crad = a.crad[i - 1];
  double rho = crad, growth = 0.0;
  int32_t adjust = 0;
  if (rho < 0.0) {
    adjust = 1;
    rho = std::fabs(rho);
    crad = static_cast<float>(rho);
  } else {
    growth = sphere_contact_law::radius_growth(rho, r, k.is_soil(i));
    if (growth > 0.0) {
      rho += growth;
      crad = static_cast<float>(rho);
    }
  }
  const double speed = std::sqrt(dot3(v, v));
  float& eta = s.eta[i - 1];
  const float small_band = 0.001f * r;
  const double t_max = eta + std::max(1.5 * displacement, 1.5 * speed * cv.dt) +
                       1.5 * cv.v_nodes * cv.dt + growth + double{small_band};
  const double m = a.mass[i - 1];
  const sphere_contact_law::Stiffness stiff = sphere_contact_law::stiffness(cv.penalty, r, m);
  out.step_limit = std::min(out.step_limit, stiff.step_limit);
  const ContactFaceGrid& g = *w.grid;
  double outside = 0.0;
  for (int c = 0; c < 3; ++c)
    outside = std::max({outside, g.lo[c] - x[c] - rho, x[c] - g.hi[c] - rho});
  if (outside > 0.0) {
    eta = 0.0f;
    tsearch = static_cast<float>(outside);
    return;
  }
  int32_t lo[3], hi[3];
  double wall = 1e30;
  for (int c = 0; c < 3; ++c) {
    const double from = x[c] + std::min(0.0, v[c]) * cv.dt_old - rho;
    const double to = x[c] + std::max(0.0, v[c]) * cv.dt_old + rho;
    const double d = g.d[c] > 0.0 ? g.d[c] : 1.0;
    const double b_lo = std::floor((from - g.lo[c]) / d) + 1.0;
    const double b_hi = std::floor((to - g.lo[c]) / d) + 1.0;
    wall = std::min({wall, x[c] - (g.lo[c] + (b_lo - 1.0) * d), g.lo[c] + b_hi * d - x[c]});
    lo[c] = static_cast<int32_t>(std::clamp(b_lo, 1.0, static_cast<double>(g.n[c])));
    hi[c] = static_cast<int32_t>(std::clamp(b_hi, 1.0, static_cast<double>(g.n[c])));
  }
  SphereContact contacts[kContactsKept];
  int32_t count = 0;
  double clear = 1e10;
  bool overlapped = false;  // a face overlapped without a contact
  marks.start();
  for (int32_t bi = lo[0]; bi <= hi[0]; ++bi)
    for (int32_t bj = lo[1]; bj <= hi[1]; ++bj)
      for (int32_t bk = lo[2]; bk <= hi[2]; ++bk) {
        const int64_t b = g.bucket(bi, bj, bk);
        for (int32_t l = g.ptr_fbuk[b - 1]; l < g.ptr_fbuk[b]; ++l) {
          const int32_t position = g.fbuk[l - 1];
          if (!marks.first_visit(position)) continue;
          const int32_t f = s.face[position - 1];
          SphereContact hit;
          double radius = rho;
          particle_sph_contact_search_(*w.faces, *w.nodes, x, v, f, t_max, adjust, radius, clear,
                                       hit);
          if (cv.start || adjust == 1) {
            rho = radius;
            crad = static_cast<float>(rho);
          }
          if (hit.touch && count < kContactsKept) contacts[count++] = hit;
          if (!hit.touch && hit.u > 0.0) overlapped = true;
        }
      }
  if (count == 0) {
    eta = 0.0f;
    tsearch = static_cast<float>(std::min(wall, clear));
    if (overlapped) e.losses += before;
    return;
  }
  double deepest = 0.0, total = 0.0;
  for (int32_t c = 0; c < count; ++c) {
    deepest = std::max(deepest, contacts[c].u);
    total += contacts[c].u;
  }
  eta = static_cast<float>(deepest);
  float* force = a.force + 4 * (i - 1);
  const bool sph = k.is_sph(i);
  double elastic = 0.0, damping[3] = {0, 0, 0};
  for (int32_t c = 0; c < count; ++c) {
    const SphereContact& h = contacts[c];
    const double fk = sphere_contact_law::shared_force(stiff, h.u, deepest, total, h.w_n);
    const double fd = sphere_contact_law::shared_force(stiff, 0.0, deepest, total, h.w_n);
    elastic += 0.5 * (fk - fd) * h.u;
    FaceDamping on_face;
    on_face.face = h.face;
    for (int a3 = 0; a3 < 3; ++a3) {
      on_face.force[a3] = -fd * h.n[a3];
      damping[a3] -= fd * h.n[a3];
    }
    out.damping.push_back(on_face);
    ContactBooking b;
    b.particle = i;
    b.face = h.face;
    b.part = h.part;
    b.source = sph ? contact_word::kSphImpulse : contact_word::kSoilImpulse;
    for (int a3 = 0; a3 < 3; ++a3) {
      force[a3] = static_cast<float>(force[a3] + fk * h.n[a3]);
      b.impulse[a3] = -fk * h.n[a3] * cv.dt_mid;
    }
    b.penetration = std::fabs(h.u);
    out.bookings.push_back(b);
  }
  // The damping force the particle takes is -damping: half a step of its
  // work now, the other half with the velocity of the next cycle.
  e.losses += 0.5 * cv.dt * dot3(v, damping);
  for (int a3 = 0; a3 < 3; ++a3) fdp[a3] = static_cast<float>(damping[a3]);
  e.elastic += elastic;
  held = static_cast<float>(elastic);
  tsearch = 0.0f;
}

}  // namespace

void particle_sph_contact_search_(const FaceTables& faces, const NodeTables& nodes, const double* x,
                                  const double* v, int32_t f, double t_max, int32_t adjust,
                                  double& rho, double& clear, SphereContact& hit) {
  int32_t fn[16];
  contact_face_nodes_oriented(faces, f, fn);
  const int32_t type = faces.face_1[6 * static_cast<int64_t>(f - 1) + 4];
  hit = SphereContact{};
  hit.part = contact_face_part(faces, f);
  double xi[3] = {0, 0, 0}, q = 0.0, n[3] = {0, 0, 0}, shp[16] = {};
  double d_out = 0.0, size = 0.0;
  particle_sph_face_parloc_(nodes.coord, x, fn, type, xi, q, n, d_out, rho, size, shp);
  double u = sphere_contact_law::overlap(rho, q, d_out);
  const bool clearing = rg(kCurrentTime) == rg(kStartTime) || adjust == 1;
  const auto judged = sphere_contact_law::judge(rho, u, d_out, t_max, clearing, clear);
  hit.u = u;
  hit.d_out = d_out;
  for (int a = 0; a < 3; ++a) hit.n[a] = n[a];
  if (judged != sphere_contact_law::Judgement::kContact) return;
  double g[3] = {-v[0], -v[1], -v[2]};
  const int32_t count = face_node_count(type);
  for (int32_t k = 0; k < count; ++k) {
    if (fn[k] <= 0) continue;
    const double* vk = nodes.velo + 3 * static_cast<int64_t>(fn[k] - 1);
    for (int a = 0; a < 3; ++a) g[a] += shp[k] * vk[a];
  }
  hit.touch = true;
  hit.face = f;
  hit.type = type;
  for (int a = 0; a < 3; ++a) hit.g[a] = g[a];
  hit.w_n = dot3(g, n);
}

void particle_sph_contact_() {
  rg(kParticleContactTimeStep) = 1e20;
  const double held = rg(kParticleContactElastic);
  rg(kParticleContactElastic) = 0.0;
  ParticleArrays a = bind_particle_arrays();
  if (a.rdata != nullptr && a.rdata[dreal::kEndTime - 1] < rg(kCurrentTime)) {
    // The domain has ended: its particles leave play with the energy their
    // springs still held, as their kinetic and internal energies do.
    rg(kParticleEnergyFirst + 2) += held;
    return;
  }
  if (a.ascii != nullptr) {
    const int64_t records = db_view(slot::ip_pdomain_ascii).size() / contact_word::kWords;
    for (int64_t p = 0; p < records; ++p)
      a.ascii[contact_word::kWords * p + contact_word::kPenetration - 1] = 0.0;
  }
  CycleValues cv;
  cv.dt_mid = 0.5 * (rg(kTimeStep) + rg(kPreviousTimeStep));
  rg(kParticleMidStep) = cv.dt_mid;
  cv.t = rg(kCurrentTime);
  cv.start = cv.t == rg(kStartTime);
  const KindRanges& k = a.kinds;
  if (cv.start && a.crad != nullptr)
    for (int32_t i = k.first_sph(); i <= k.total(); ++i) a.crad[i - 1] = 0.5f * a.rad[i - 1];
  SoilContactArrays s = bind_soil_contact_arrays();
  if (s.ptr_face == nullptr || s.face == nullptr) return;
  cv.first_position = s.ptr_face[0];
  cv.n_f = s.ptr_face[1] - s.ptr_face[0];
  if (cv.n_f < 1) return;
  const FaceTables faces = bind_face_tables();
  const NodeTables nodes = bind_node_tables();
  if (s.face_imp != nullptr)
    std::fill(s.face_imp, s.face_imp + 6 * static_cast<int64_t>(faces.n_faces), 0.0);
  cv.dt_old = rg(kPreviousTimeStep);
  cv.dt = rg(kTimeStep);
  book_node_damping_work(s, nodes, cv.dt);
  cv.penalty = a.rdata[dreal::kPenaltyStiffness - 1];
  const int32_t first = k.first_soil(), last = k.total();
  double v2 = 0.0;
  for (int32_t i = first; i <= last; ++i) {
    if (a.leak[i - 1] == 1) continue;
    const float* vi = a.velo + 4 * (i - 1);
    v2 = std::max(v2, double{vi[0]} * vi[0] + double{vi[1]} * vi[1] + double{vi[2]} * vi[2]);
  }
  cv.v_particles = std::sqrt(v2);
  double vn2 = 0.0;
  if (s.ptr_node != nullptr && s.node != nullptr)
    for (int32_t p = s.ptr_node[0]; p < s.ptr_node[1]; ++p) {
      const int32_t n = s.node[p - 1];
      if (nodes.ext[n - 1] != 1) continue;
      const double* vn = nodes.velo + 3 * static_cast<int64_t>(n - 1);
      vn2 = std::max(vn2, dot3(vn, vn));
    }
  cv.v_nodes = std::sqrt(vn2);
  ContactFaceGrid grid;
  if (!particle_contact_build_face_grid_(FaceGridVariant::kSph, cv.v_particles, grid)) return;
  if (last < first) return;
  const Work work{&a, &s, &faces, &nodes, &grid, &cv};
  const int64_t n_handled = int64_t{last} - first + 1;
  const int32_t team = n_handled > kParallelParticles ? omp_get_max_threads() : 1;
  static std::vector<Block> blocks;
  if (static_cast<int32_t>(blocks.size()) < team) blocks.resize(static_cast<size_t>(team));
  for (int32_t b = 0; b < team; ++b) blocks[static_cast<size_t>(b)].clear();
#pragma omp parallel num_threads(team) if (team > 1)
  {
    const int32_t id = omp_get_thread_num(), threads = omp_get_num_threads();
    const int64_t lo = first + n_handled * id / threads;
    const int64_t hi = first + n_handled * (id + 1) / threads;
    Block& out = blocks[static_cast<size_t>(id)];
    out.clear();
    SweepMarks my_marks;
    for (int64_t i = lo; i < hi; ++i) {
      Energies e;
      handle_particle(work, static_cast<int32_t>(i), my_marks, out, e);
      if (e.losses != 0.0 || e.elastic != 0.0 || e.departed != 0.0) out.energies.push_back(e);
    }
  }
  double limit = rg(kParticleContactTimeStep);
  double losses = 0.0, elastic = 0.0, departed = 0.0;
  for (int32_t b = 0; b < team; ++b) {
    const Block& block = blocks[static_cast<size_t>(b)];
    limit = std::min(limit, block.step_limit);
    for (const ContactBooking& booking : block.bookings)
      apply_contact_booking(booking, s.face_imp, a.ascii);
    for (const FaceDamping& d : block.damping) {
      int32_t fn[16];
      contact_face_nodes_oriented(faces, d.face, fn);
      add_node_damping(s, fn, faces.face_1[6 * static_cast<int64_t>(d.face - 1) + 4], d.force);
    }
    for (const Energies& e : block.energies) {
      losses += e.losses;
      elastic += e.elastic;
      departed += e.departed;
    }
  }
  rg(kParticleContactTimeStep) = limit;
  rg(kParticleEnergyAccount) += losses;
  rg(kParticleContactElastic) = elastic;
  rg(kParticleEnergyFirst + 2) += departed;
}

}  // namespace pdomain
