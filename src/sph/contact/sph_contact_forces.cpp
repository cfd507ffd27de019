// The penalty contact of one SPH step: for every active particle at most one
// face it penetrates (its last face first, else a search of the bucket grid
// within its detection distance), the elastic, damping, friction or tied
// spring force on the particle and the opposite force on the face nodes, the
// contact step limit, the contact energies and the "sph_contact.out" rows.
//
// The particle loop runs in parallel; each particle's result is kept and the
// node forces, energies and the largest penetration are folded in particle
// order afterwards, so a call gives the same result for any thread count.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "contact/contact_buckets.h"
#include "database.h"
#include "fortio.h"
#include "globals.h"
#include "shape_functions.h"
#include "sph/contact/sph_contact.h"
#include "sph/sph_records.h"
#include "sph/sph_step.h"
#include "units.h"

namespace sph_contact {
namespace {

// Index of the sub-cycle count among the integer globals; its users raise a value below 1 to 1.
constexpr int kSubcycleCount = 672;
constexpr int kContactUnit = 111;
// Particles per work chunk: results are kept per chunk and folded in chunk order.
constexpr int64_t kChunk = 2048;
// With fewer particles the loops run on one thread.
constexpr int64_t kParallelMin = 4096;

inline double dot(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Returns null for an empty array, so that an optional table can be tested by its pointer.
template <class T>
T* data_or_null(slot::I s) {
  return db_view(s).size() > 0 ? db_view(s).data() : nullptr;
}

// One contact of the step, kept until the ordered fold.
struct Hit {
  int64_t particle = 0;  // 0-based position
  int32_t number = 0;    // the particle number reported in the row
  int32_t count = 0;
  int32_t nodes[16] = {};
  double weights[16] = {};
  double force[3] = {0, 0, 0};
  double elastic = 0.0, damping = 0.0, friction = 0.0;
  double penetration = 0.0;
  // The default is so large that a contact without a step limit leaves the global minimum
  // unchanged.
  double step = 1e20;  // contact time step (k0 != 0)
};

// Work buffers kept between calls: stamps per thread and hits per chunk.
struct Workspace {
  // One entry per position in the contact face list, holding the number of the last particle that
  // tested that face.
  std::vector<std::vector<int32_t>> stamps;
  std::vector<std::vector<Hit>> hits;
};
Workspace& workspace() {
  // A single instance serves all calls so that the buffers keep their capacity; two contact calls
  // must therefore not run at the same time.
  static Workspace w;
  return w;
}

// What every particle of a call reads.
struct Inputs {
  FaceTables faces;
  NodeTables nodes;
  FaceGrid grid;
  const int32_t* cont_face = nullptr;
  const double* face_norm = nullptr;
  const double* face_size = nullptr;
  const double* face_vmax = nullptr;
  const double* node_mass = nullptr;
  const int32_t* node_type = nullptr;
  // vp and vn are the largest particle and node speeds, s is the search radius made from them, and
  // h1 is the fourth coord value of the first particle. A nonzero k0 selects the stiffness by
  // area; otherwise tau sets it. In the sub variant k0 limits t_c instead.
  double dt = 0.0, vp = 0.0, vn = 0.0, s = 0.0, h1 = 0.0, mu = 0.0, k0 = 0.0, tau = 0.0;
  bool tied = false;
  // The water-entry variant: state by position, stiffness from the contact
  // time t_c capped at k_max, no friction, no step limit.
  bool sub = false;
  double t_c = 0.0, k_max = 1e20;
  double box_lo[3] = {0, 0, 0}, box_hi[3] = {0, 0, 0};
};

// The per-particle contact state, addressed by the particle's number.
struct State {
  float* tsearch = nullptr;
  int32_t* cflg2 = nullptr;
  float* eta = nullptr;
  float* xi = nullptr;
  double* damping = nullptr;
  float* slip = nullptr;  // null: no friction
};

double detection(double speed, double vmax, const Inputs& in) {
  // The path closed in one and a half steps plus 1 % of h1. Speeds 10 and 2 with dt = 0.01 and h1
  // = 0.5 give 0.18 + 0.005 = 0.185.
  return (speed + vmax) * 1.5 * in.dt + static_cast<double>(0.01f) * in.h1;
}

// Detection distance and band factor of face f after previous face f0.
void after_previous(const Inputs& in, int32_t f0, int32_t f, double speed, double& e,
                    double& band) {
  const double vmax = in.face_vmax != nullptr ? in.face_vmax[f - 1] : 0.0;
  if (f0 == 0) {
    e = detection(speed, vmax, in);
    band = 0.0;
    return;
  }
  // The cosine between the two face normals decides how readily the particle may pass from the
  // lost face to this one.
  const double c = dot(in.face_norm + 3 * static_cast<int64_t>(f0 - 1),
                       in.face_norm + 3 * static_cast<int64_t>(f - 1));
  // The faces look in nearly opposite directions, as on the two sides of a thin part. The distance
  // shrinks to 1.1 steps and the old penetration is ignored, which makes it harder to be caught by
  // the far side.
  if (c <= -0.9) {
    e = (speed + vmax) * static_cast<double>(1.1f) * in.dt;
    band = 0.0;
    return;
  }
  // The share of the face size is 0.6 for nearly parallel faces, the sine of the angle in between,
  // and 1 from a right angle on. A cosine of 0.6 gives a share of 0.8.
  double share = 0.6;
  if (c <= -0.8) {
    share = 1.0;
  } else if (c < 0.8) {
    const double angle = std::acos(c);
    share = angle < 1.5708 ? std::abs(std::sin(angle)) : 1.0;
  }
  e = detection(speed, vmax, in) + 0.006 * in.face_size[f0 - 1] * share;
  // A band factor of 1 adds the last penetration, so a particle sliding over an edge is still
  // found by the neighbouring face.
  band = 1.0;
}

// The tied contact at the anchor when the check of the anchored face found
// none: shape values, normal and relative velocity of that face there.
void anchored_contact(const Inputs& in, int32_t f, bool reverse, const double* anchor,
                      const double* v, FaceContact& c) {
  const int32_t type = in.faces.face_1[6 * static_cast<int64_t>(f - 1) + 4];
  pdomain::contact_face_nodes(in.faces, f, c.nodes);
  if (reverse) flip_face_(std::span<int32_t, 16>(c.nodes, 16), type);
  c.face = f;
  c.type = type;
  c.count = pdomain::face_node_count(type);
  double q[3] = {anchor[0], anchor[1], anchor[2]}, dn[32];
  double t1[3] = {0, 0, 0}, t2[3] = {0, 0, 0};
  // The triangle and quad shape routines place the second row of derivatives at different offsets
  // in dn.
  const int32_t stride = pdomain::face_is_triangle(type) ? 10 : 16;
  if (pdomain::face_is_triangle(type))
    shapefun_tri_(c.shape, dn, q, type);
  else
    shapefun_quad_(c.shape, dn, q, type);
  for (int a = 0; a < 3; ++a) c.w[a] = v[a];
  for (int32_t k = 0; k < c.count; ++k) {
    const double* xk = in.nodes.coord + 3 * static_cast<int64_t>(c.nodes[k] - 1);
    double vk[3];
    pdomain::contact_node_velocity(in.nodes, c.nodes[k], vk);
    for (int a = 0; a < 3; ++a) {
      t1[a] += dn[k] * xk[a];
      t2[a] += dn[stride + k] * xk[a];
      c.w[a] -= c.shape[k] * vk[a];
    }
  }
  // The normal comes from the tangents of the undisplaced face at the anchor, with no use of the
  // nodal normals.
  c.normal[0] = t1[1] * t2[2] - t1[2] * t2[1];
  c.normal[1] = t1[2] * t2[0] - t1[0] * t2[2];
  c.normal[2] = t1[0] * t2[1] - t1[1] * t2[0];
  const double l = std::sqrt(dot(c.normal, c.normal));
  if (l > 0.0)
    for (double& n : c.normal) n /= l;
  c.v_normal = dot(c.w, c.normal);
  // A zero gap also serves as a mark: with an anchor, contact_forces then puts the stretch of the
  // spring in its place.
  c.gap = 0.0;
  for (int a = 0; a < 3; ++a) c.q[a] = anchor[a];
  pdomain::get_sf_(type, c.weights);
}

// The search of the grid for the first face in contact.
bool search(const Inputs& in, const double* x, const double* v, double speed, int32_t p,
            int32_t previous, float eta, double& radius, double& estimate, double& block,
            std::vector<int32_t>& stamps, FaceContact& c) {
  const FaceGrid& g = in.grid;
  int32_t lo[3], hi[3];
  block = 1e30;
  for (int a = 0; a < 3; ++a) {
    // The cells covered by the particle position plus and minus the radius. The index is limited
    // as a double first, so that the cast cannot overflow.
    const double l = std::floor((x[a] - radius - g.lo[a]) / g.d[a]) + 1.0;
    const double h = std::floor((x[a] + radius - g.lo[a]) / g.d[a]) + 1.0;
    lo[a] = static_cast<int32_t>(std::clamp(l, -1e9, 1e9));
    hi[a] = static_cast<int32_t>(std::clamp(h, -1e9, 1e9));
    // block is the distance to the nearest border of the cells searched, taken before they are
    // clipped to the grid. With unit cells, x = 2.3 and radius 0.5, cells 2 and 3 span 1 to 3, so
    // block is 0.7.
    const double plane_lo = g.lo[a] + static_cast<double>(static_cast<float>(lo[a] - 1)) * g.d[a];
    const double plane_hi = g.lo[a] + static_cast<double>(static_cast<float>(hi[a])) * g.d[a];
    block = std::min({block, x[a] - plane_lo, plane_hi - x[a]});
    lo[a] = std::max(lo[a], 1);
    hi[a] = std::min(hi[a], g.n[a]);
  }
  for (int32_t i = lo[0]; i <= hi[0]; ++i)
    for (int32_t j = lo[1]; j <= hi[1]; ++j)
      for (int32_t k = lo[2]; k <= hi[2]; ++k) {
        const int64_t cell = g.cell(i, j, k);
        for (int32_t e = g.ptr[cell - 1]; e < g.ptr[cell]; ++e) {
          const int32_t pos = g.entries[e - 1];
          // A face is listed in each cell its box touches; the stamp makes one particle test it
          // only once. Particle numbers start at 1, so the cleared value 0 matches none.
          if (stamps[static_cast<size_t>(pos - 1)] == p) continue;
          const int32_t f = in.cont_face[pos - 1];
          const int32_t ext = in.faces.face_ext[f - 1];
          if (ext == 0) continue;
          stamps[static_cast<size_t>(pos - 1)] = p;
          double det = 0.0, band = 0.0;
          after_previous(in, previous, f, speed, det, band);
          radius = det;
          // The first face that reports a contact wins, not the deepest one. A face_ext of -1 has
          // the node order flipped before the test.
          if (sph_contact_check_face_(in.faces, in.nodes, f, ext == -1, x, v, det, band, eta,
                                      estimate, c))
            return true;
        }
      }
  return false;
}

// Clears the contact of particle number p and sets its search budget.
void no_contact(State& st, int32_t p, float budget) {
  st.tsearch[p - 1] = budget;
  st.eta[p - 1] = 0.0f;
  for (int a = 0; a < 3; ++a) st.damping[3 * static_cast<int64_t>(p - 1) + a] = 0.0;
}

// Forces of particle i (number p) in contact c; the particle's force, its
// state and the hit to fold later.
void contact_forces(const Inputs& in, State& st, int64_t i, int32_t p, int32_t reported,
                    const double* x, const float* coord, const float* velo, float* force,
                    bool tied_anchor, FaceContact& c, Hit& hit) {
  const double mp = velo[4 * i + 3];
  // The lightest face node, after its type factor, stands for the whole face.
  double ms = static_cast<double>(1e20f);
  for (int32_t j = 0; j < c.count; ++j) {
    const int32_t n = c.nodes[j];
    ms = std::min(
        ms, sf_ntype(in.node_type != nullptr ? in.node_type[n - 1] : 1) * in.node_mass[n - 1]);
  }
  // The reduced mass is smaller than either partner: 2 and 6 give 1.5. The stiffness derived from
  // it therefore stays moderate when one side is light.
  const double m = mp * ms / (mp + ms);
  const double qmax = std::max({std::abs(c.q[0]), std::abs(c.q[1]), std::abs(c.q[2])});
  double nf[3] = {c.normal[0], c.normal[1], c.normal[2]};
  // Close to an edge or corner the elastic force follows the weighted nodal normals, so its
  // direction changes less abruptly from face to face. Damping and friction keep the face normal.
  if (qmax > 0.95) {
    nf[0] = nf[1] = nf[2] = 0.0;
    for (int32_t j = 0; j < c.count; ++j) {
      const double* nn = in.nodes.norm + 3 * static_cast<int64_t>(c.nodes[j] - 1);
      for (int a = 0; a < 3; ++a) nf[a] += c.weights[j] * nn[a];
    }
    const double l = std::sqrt(dot(nf, nf));
    if (l > 0.0)
      for (double& v : nf) v /= l;
  }
  const double tenth = static_cast<double>(0.1f);
  double k = 0.0, damp = 0.0;
  if (in.sub) {
    // A longer contact time gives a softer spring, and k_max bounds the stiffness when that time
    // is very short.
    k = std::min(tenth * m / (in.t_c * in.t_c), in.k_max);
    damp = tenth * m / in.t_c;
  } else if (in.k0 != 0.0) {
    const float h = coord[4 * i + 3];
    k = std::abs(in.k0) * std::numbers::pi * static_cast<double>(h * h);
    // The negated test also replaces a NaN with the upper bound.
    if (!(k <= 1e20)) k = 1e20;
    // With m = 0.001 and k = 1e6 the limit is sqrt(1e-4 / 1e6) = 1e-5. Only this stiffness does
    // not adapt to the time step, so only this branch reports a limit.
    hit.step = std::sqrt(tenth * m / k);
    damp = std::sqrt(tenth * k * m);
  } else {
    // Frequency times tau is sqrt(0.1), about 0.32, whatever the mass, so the uncapped spring
    // stays well resolved by the step.
    k = tenth * m / (in.tau * in.tau);
    if (!(k <= 1e20)) k = 1e20;
    damp = tenth * m / in.tau;
  }
  double g = c.gap;
  double fs[3];
  if (in.tied) {
    // The anchor fixes the contact point; its first contact sets it.
    double b[16] = {}, q[3] = {c.q[0], c.q[1], c.q[2]};
    // The stored pair is the anchor from the first contact. Without one, the current contact point
    // is used and saved below.
    if (tied_anchor) {
      q[0] = st.xi[2 * static_cast<int64_t>(p - 1)];
      q[1] = st.xi[2 * static_cast<int64_t>(p - 1) + 1];
      q[2] = pdomain::face_is_triangle(c.type) ? 1.0 - q[0] - q[1] : 0.0;
    }
    shapefun_b_(q, c.type, b);
    double anchor_x[3] = {0, 0, 0};
    for (int32_t j = 0; j < c.count; ++j) {
      const double* xj = in.nodes.coord + 3 * static_cast<int64_t>(c.nodes[j] - 1);
      // The anchor position is rebuilt from the current node coordinates, so it travels with the
      // face.
      for (int a = 0; a < 3; ++a) anchor_x[a] += b[j] * xj[a];
    }
    double stretch = 0.0;
    for (int a = 0; a < 3; ++a) {
      // The tied spring acts along the whole offset, so it resists sliding and lifting as well as
      // penetration.
      fs[a] = k * (x[a] - anchor_x[a]);
      stretch += (x[a] - anchor_x[a]) * (x[a] - anchor_x[a]);
    }
    // Held at the anchor without a contact of its face: the spring's
    // stretch stands for the gap (its energy, the depth reported).
    if (tied_anchor && c.gap == 0.0) g = -std::sqrt(stretch);
    st.xi[2 * static_cast<int64_t>(p - 1)] = static_cast<float>(q[0]);
    st.xi[2 * static_cast<int64_t>(p - 1) + 1] = static_cast<float>(q[1]);
  } else {
    // The gap is zero or negative here, so fs points against the normal. It is subtracted from the
    // particle's force below, which pushes the particle out.
    for (int a = 0; a < 3; ++a) fs[a] = k * g * nf[a];
  }
  if (st.slip != nullptr) {
    float* u32 = st.slip + 3 * static_cast<int64_t>(p - 1);
    double u[3];
    // The slip grows by the relative velocity over the step; its normal part is then removed
    // because the face may have turned since it was stored.
    for (int a = 0; a < 3; ++a) u[a] = static_cast<double>(u32[a]) + c.w[a] * in.dt;
    const double un = dot(u, c.normal);
    for (int a = 0; a < 3; ++a) u[a] -= un * c.normal[a];
    // The stiffness cancels from the Coulomb limit, so slip is compared with mu |g|. With mu = 0.3
    // and a depth of 0.01 the cap is 0.003, and a slip of 0.005 is cut back to it.
    const double len = std::sqrt(dot(u, u)), cap = in.mu * std::abs(g);
    if (len > cap) {
      // Friction force times the slip beyond the cap, here 0.002, is the energy lost to sliding.
      hit.friction = in.mu * k * std::abs(g) * (len - cap);
      for (double& v : u) v = len > 0.0 ? v * cap / len : 0.0;
    }
    for (int a = 0; a < 3; ++a) {
      u32[a] = static_cast<float>(u[a]);
      fs[a] += k * u[a];
    }
  }
  double* fd_old = st.damping + 3 * static_cast<int64_t>(p - 1);
  double fd[3], old_n = 0.0;
  for (int a = 0; a < 3; ++a) fd[a] = damp * c.v_normal * c.normal[a];
  // The old damping force must be read before the loop below overwrites it, because the energy
  // uses the mean of the old and new values.
  old_n = dot(fd_old, c.normal);
  for (int a = 0; a < 3; ++a) {
    fd_old[a] = fd[a];
    hit.force[a] = fs[a] + fd[a];
    // Only the three force components are changed; the fourth value of the record is left alone.
    force[4 * i + a] = static_cast<float>(force[4 * i + a] - hit.force[a]);
  }
  hit.elastic = 0.5 * k * g * g;
  hit.damping = 0.5 * (dot(fd, c.normal) + old_n) * c.v_normal * in.dt;
  hit.penetration = std::abs(g);
  hit.particle = i;
  hit.number = reported;
  hit.count = c.count;
  for (int32_t j = 0; j < c.count; ++j) hit.nodes[j] = c.nodes[j], hit.weights[j] = c.weights[j];
  // A zero budget makes the particle test its contact at the next step, starting with the face
  // stored here and a band widened by the penetration.
  st.tsearch[p - 1] = 0.0f;
  st.cflg2[p - 1] = c.face;
  st.eta[p - 1] = static_cast<float>(std::abs(g));
}

// One particle of the loop; a contact appends its hit.
void one_particle(const Inputs& in, State& st, int64_t i, int32_t p, int32_t reported,
                  const float* coord, const float* velo, float* force, std::vector<int32_t>& stamps,
                  std::vector<Hit>& hits) {
  const double x[3] = {coord[4 * i], coord[4 * i + 1], coord[4 * i + 2]};
  const double v[3] = {velo[4 * i], velo[4 * i + 1], velo[4 * i + 2]};
  const double speed = std::sqrt(dot(v, v));
  // The most the gap to a face can shrink in one and a half steps, taking the fastest node as
  // coming straight at the particle.
  const double approach = (speed + in.vn) * 1.5 * in.dt;
  // Skips the search while the budget exceeds what any pair can close in a step. With a limit of
  // 0.2, a budget of 0.5 and an approach of 0.27, the particle skips this step with 0.23 left,
  // skips the next, and is then searched.
  if (static_cast<double>(st.tsearch[p - 1]) > (in.vp + in.vn) * in.dt) {
    st.tsearch[p - 1] = static_cast<float>(st.tsearch[p - 1] - approach);
    st.eta[p - 1] = 0.0f;
    for (int a = 0; a < 3; ++a) st.damping[3 * static_cast<int64_t>(p - 1) + a] = 0.0;
    return;
  }
  double estimate = 1e10, radius = in.s;
  const float eta = st.eta[p - 1];
  FaceContact c;
  bool found = false, anchored = false;
  int32_t previous = 0;
  const int32_t f0 = st.cflg2[p - 1];
  // The last face is tried before the grid because a contact usually persists; a face whose
  // face_ext is 0 is passed over.
  if (f0 != 0 && in.faces.face_ext[f0 - 1] != 0) {
    const bool reverse = in.faces.face_ext[f0 - 1] == -1;
    const double e = detection(speed, in.face_vmax != nullptr ? in.face_vmax[f0 - 1] : 0.0, in);
    radius = e;
    found =
        sph_contact_check_face_(in.faces, in.nodes, f0, reverse, x, v, e, 1.0, eta, estimate, c);
    // A tied particle stays with its face while that face remains active. If the check fails, the
    // contact is rebuilt at the stored anchor.
    if (in.tied) {
      if (!found) {
        const double q1 = st.xi[2 * static_cast<int64_t>(p - 1)];
        const double q2 = st.xi[2 * static_cast<int64_t>(p - 1) + 1];
        const bool tri =
            pdomain::face_is_triangle(in.faces.face_1[6 * static_cast<int64_t>(f0 - 1) + 4]);
        const double anchor[3] = {q1, q2, tri ? 1.0 - q1 - q2 : 0.0};
        anchored_contact(in, f0, reverse, anchor, v, c);
      }
      found = anchored = true;
    } else if (!found) {
      st.cflg2[p - 1] = 0;
      // Remembering the lost face lets the search adjust its distances to the angle between that
      // face and each candidate.
      previous = f0;
    }
  }
  if (!found) {
    bool outside = !in.grid.built();
    double d_out = -1e30;
    // The largest distance by which the particle lies outside the grid box along one axis; zero or
    // negative means it is inside.
    for (int a = 0; a < 3 && !outside; ++a)
      d_out = std::max({d_out, in.box_lo[a] - x[a], x[a] - in.box_hi[a]});
    if (outside || d_out > 0.0) {
      // No grid: nothing to search, searched again next step.
      no_contact(st, p, outside ? 0.0f : static_cast<float>(std::min(estimate, d_out) - approach));
      return;
    }
    double block = 0.0;
    found = search(in, x, v, speed, p, previous, eta, radius, estimate, block, stamps, c);
    if (!found) {
      // The particle may travel the smaller of the distance to the nearest tested face and the
      // distance to the border of the searched cells, less the approach of this step.
      no_contact(st, p, static_cast<float>(std::min(estimate, block) - approach));
      return;
    }
  }
  Hit hit;
  contact_forces(in, st, i, p, reported, x, coord, velo, force, anchored, c, hit);
  // Node forces are not touched here: several particles can share a node, so adding them is left
  // to the serial fold.
  hits.push_back(hit);
}

// Largest speeds of the active particles and of the exterior, non-free
// contact nodes.
void largest_speeds(const float* velo, const int32_t* fail, int64_t n, const NodeTables& nodes,
                    const int32_t* node_list, int32_t nc, double& vp, double& vn) {
  // The maxima are taken over squared speeds, which leaves a single square root for each at the
  // end.
  double p2 = 0.0, n2 = 0.0;
#pragma omp parallel for schedule(static) reduction(max : p2) if (n >= kParallelMin)
  for (int64_t i = 0; i < n; ++i) {
    if (fail[i] != 0) continue;
    const double v2 = double{velo[4 * i]} * velo[4 * i] +
                      double{velo[4 * i + 1]} * velo[4 * i + 1] +
                      double{velo[4 * i + 2]} * velo[4 * i + 2];
    p2 = std::max(p2, v2);
  }
  for (int32_t j = 0; j < nc; ++j) {
    const int32_t k = node_list[j];
    // The same node filter as in the extent of the bucket grid.
    if (nodes.ext[k - 1] != 1 || nodes.free[k - 1] == 1) continue;
    const double* v = nodes.velo + 3 * static_cast<int64_t>(k - 1);
    n2 = std::max(n2, dot(v, v));
  }
  vp = std::sqrt(p2);
  vn = std::sqrt(n2);
}

// Only tests whether a row is due; the accumulator is not reset here.
bool ascii_output_due() {
  return rg(kAsciiAccumulator) >= rg(kAsciiInterval);
}

}  // namespace

double sf_ntype(int32_t code) {
  constexpr double kFactor[13] = {1.0, 1.0, 1.0,    1.0,    1.0,    1.0, 0.1,
                                  0.2, 2.5, 0.1406, 0.8438, 5.0625, 0.1};
  // Codes outside 1 to 13 leave the mass unscaled; code 8, for example, scales it by 0.2.
  return code >= 1 && code <= 13 ? kFactor[code - 1] : 1.0;
}

// The fields must follow the order of the format: time, id, three force components, elastic and
// friction energy, penetration, particle.
std::string sph_contact_row_(double time, int32_t id, const double* force, double elastic,
                             double friction, double penetration, int32_t particle) {
  return fortran_format("(e13.4,i10,6e13.4,i10)", {time, id, force[0], force[1], force[2], elastic,
                                                   friction, penetration, particle});
}

}  // namespace sph_contact

using namespace sph_contact;

namespace {

// How a call loads the nodes: every contact now (kDirect), every contact now
// and into the stored sub-cycle forces (kStore), or no contact but the stored
// forces (kReplay).
enum class NodeLoads { kDirect, kStore, kReplay };

// The inputs every particle of a call reads; the grid built over the step.
Inputs bind_inputs(bool sub, const float* coord, const float* velo, const int32_t* fail, int64_t n,
                   const int32_t* idata) {
  Inputs in;
  in.faces = pdomain::bind_face_tables();
  in.nodes = pdomain::bind_node_tables();
  in.cont_face = db_view(slot::ip_sph_cont_face).data();
  in.face_norm = db_view(slot::ip_face_norm).data();
  in.face_size = db_view(slot::ip_face_size).data();
  in.face_vmax = in.faces.face_vmax;
  in.node_mass = db_view(slot::ip_node_mass).data();
  in.node_type = data_or_null<int32_t>(slot::ip_node_type2);
  in.dt = rg(kTimeStep);
  // Taken from the first particle, so the caller must make sure that at least one is present.
  in.h1 = coord[3];
  in.k0 = db_at(slot::ip_sph_rdata, 45);
  // At time zero there is no previous step yet, so the current one is used.
  in.tau = static_cast<double>(
      static_cast<float>(rg(kCurrentTime) == 0.0 ? rg(kTimeStep) : rg(kPreviousTimeStep)));
  in.tied = idata[3] == 1;
  in.sub = sub;
  if (sub) {
    const int32_t n_sub = std::max(1, ig(kSubcycleCount));
    // The contact time is the sub-cycle length limited by k0, but at least one step. With dt =
    // 1e-6, 10 sub-cycles and k0 = 5e-6 it is 5e-6.
    const double tau = static_cast<double>(static_cast<float>(std::min(n_sub * in.dt, in.k0)));
    in.t_c = std::max(in.dt, tau);
    const double k_max = db_at(slot::ip_sph_rdata, 46);
    // Zero means that no limit was given.
    in.k_max = k_max == 0.0 ? 1e20 : k_max;
  } else {
    // The sub variant leaves mu at 0, which also keeps its slip pointer null and so switches
    // friction off.
    in.mu = sph_rg(kSphFriction);
  }
  const int32_t* node_list = db_view(slot::ip_sph_cont_node).data();
  const int32_t nc = idata[1], nf = idata[2];
  // Must come before the search radius and the grid, since both are built from these speeds.
  largest_speeds(velo, fail, n, in.nodes, node_list, nc, in.vp, in.vn);
  in.s = 1.5 * (in.vp + in.vn) * in.dt + static_cast<double>(0.01f) * in.h1;
  // The grid box is widened by the search radius, and the faces are entered along their path over
  // 20 steps.
  in.grid = sph_contact_build_grid_(in.faces, in.nodes, node_list, nc, in.cont_face, nf,
                                    db_view(slot::ip_sph_cont_ptr_buk).data(),
                                    db_view(slot::ip_sph_cont_buk).data(),
                                    db_view(slot::ip_sph_cont_buk_indx).data(), in.s, 20.0 * in.dt);
  for (int a = 0; a < 3; ++a) {
    in.box_lo[a] = in.grid.lo[a];
    // The upper corner comes from the cell counts, so it bounds the cells that really exist.
    in.box_hi[a] = in.grid.lo[a] + in.grid.d[a] * in.grid.n[a];
  }
  return in;
}

State bind_state(const Inputs& in) {
  State st;
  st.tsearch = db_view(slot::ip_sph_cont_tsearch).data();
  st.cflg2 = db_view(slot::ip_sph_cont_cflg2).data();
  st.eta = db_view(slot::ip_sph_cont_eta).data();
  st.xi = db_view(slot::ip_sph_cont_xi).data();
  st.damping = db_view(slot::ip_sph_cont_force).data();
  if (in.mu > 0.0) {
    // The SPH slips are the range the SPH set-up appended to the array.
    auto fdisp = db_view(slot::ip_pdomain_fdisp).span();
    // The slips fill the last three values per allocated particle: an array of 3900 with 1000
    // particles allocated starts them at 900. The allocated count is used, not the number of
    // particles present.
    const int64_t allocated = static_cast<int64_t>(db_view(slot::ip_sph_id).size());
    st.slip = fdisp.data() + (static_cast<int64_t>(fdisp.size()) - 3 * allocated);
  }
  return st;
}

// The particle loop in chunks; the hits of chunk c in w.hits[c].
int64_t run_particles(const Inputs& in, State& st, int64_t n, int32_t nf, const int32_t* ids,
                      const float* coord, const float* velo, float* force, const int32_t* fail) {
  Workspace& w = workspace();
  const int threads = std::max(1, omp_get_max_threads());
  if (static_cast<int>(w.stamps.size()) < threads) w.stamps.resize(static_cast<size_t>(threads));
  // Particle numbers repeat from call to call, so stale stamps would make the search skip faces it
  // has not tested.
  for (auto& s : w.stamps) s.assign(static_cast<size_t>(nf), 0);
  // Rounded up, so 5000 particles make 3 chunks, the last one partly filled.
  const int64_t chunks = (n + kChunk - 1) / kChunk;
  if (std::ssize(w.hits) < chunks) w.hits.resize(static_cast<size_t>(chunks));
#pragma omp parallel for schedule(dynamic, 1) if (n >= kParallelMin)
  // Chunks may finish in any order, but each writes only its own hit list and the entries of its
  // own particles, so no locking is needed as long as the particle numbers are distinct.
  for (int64_t ch = 0; ch < chunks; ++ch) {
    std::vector<int32_t>& stamps = w.stamps[static_cast<size_t>(omp_get_thread_num())];
    std::vector<Hit>& hits = w.hits[static_cast<size_t>(ch)];
    hits.clear();
    const int64_t end = std::min(n, (ch + 1) * kChunk);
    for (int64_t i = ch * kChunk; i < end; ++i) {
      if (fail[i] != 0) continue;
      // Without an id list the particle is numbered by its position, starting at 1.
      const int32_t p = ids != nullptr ? ids[i] : static_cast<int32_t>(i + 1);
      one_particle(in, st, i, p, p, coord, velo, force, stamps, hits);
    }
  }
  return chunks;
}

// record holds the summed force in its first three values, then the elastic, damping and friction
// energies. largest_at stays 0 when nothing penetrates.
struct Totals {
  double record[6] = {0, 0, 0, 0, 0, 0};
  double largest = 0.0;
  int32_t largest_at = 0;
};

// Node forces, step record, largest penetration (first wins ties) and the
// contact step limit, in particle order.
void fold(int64_t chunks, double dt, NodeLoads loads, Totals& t) {
  double* node_force = db_view(slot::ip_node_force).data();
  auto pforce_view = db_view(slot::ip_node_pforce);
  const size_t words = 3 * static_cast<size_t>(ig(kNodeCount));
  // The impulse array is optional; one too short for all nodes is treated as absent.
  double* pforce = pforce_view.size() >= words ? pforce_view.data() : nullptr;
  float* stored = loads == NodeLoads::kDirect ? nullptr : db_view(slot::ip_sph_scyc_force).data();
  for (int64_t ch = 0; ch < chunks; ++ch)
    for (const Hit& h : workspace().hits[static_cast<size_t>(ch)]) {
      // In a replay the hits still supply the record, the energies and the step limit, but their
      // node forces are replaced by the stored ones added below.
      for (int32_t j = 0; j < h.count && loads != NodeLoads::kReplay; ++j) {
        const int64_t at = 3 * static_cast<int64_t>(h.nodes[j] - 1);
        for (int a = 0; a < 3; ++a) {
          // The particle had this force subtracted, so adding its shares to the nodes gives the
          // face the reaction.
          const double f = h.weights[j] * h.force[a];
          node_force[at + a] += f;
          if (pforce != nullptr) pforce[at + a] += f * dt;
          if (stored != nullptr) stored[at + a] = static_cast<float>(stored[at + a] + f);
        }
      }
      for (int a = 0; a < 3; ++a) t.record[a] += h.force[a];
      t.record[3] += h.elastic;
      t.record[4] += h.damping;
      t.record[5] += h.friction;
      if (h.penetration > t.largest) t.largest = h.penetration, t.largest_at = h.number;
      rg(kSphContactTimeStep) = std::min(rg(kSphContactTimeStep), h.step);
    }
  if (loads != NodeLoads::kReplay) return;
  // The forces kept by the last storing call load the nodes again, so the structure sees a
  // constant contact load between contact cycles.
  for (size_t k = 0; k < words; ++k) {
    node_force[k] += stored[k];
    if (pforce != nullptr) pforce[k] += static_cast<double>(stored[k]) * dt;
  }
}

// One contact call of either variant.
void contact_call(bool sub) {
  const int64_t n = ig(kSphPresent);
  const int32_t* idata = db_view(slot::ip_sph_idata).data();
  const int32_t nf = idata[2];
  const float* coord = db_view(slot::ip_sph_coord).data();
  const float* velo = db_view(slot::ip_sph_velo).data();
  float* force = db_view(slot::ip_sph_force).data();
  const int32_t* fail = db_view(slot::ip_sph_fail).data();
#pragma omp parallel for schedule(static) if (n >= kParallelMin)
  // The contact forces are subtracted from this array later, so it has to be cleared first. The
  // fourth value of each particle is kept.
  for (int64_t i = 0; i < n; ++i) force[4 * i] = force[4 * i + 1] = force[4 * i + 2] = 0.0f;
  auto data = db_view(slot::ip_sph_cont_data).span();
  std::fill(data.begin(), data.end(), 0.0f);
  auto cflg = db_view(slot::ip_sph_cont_cflg).span();
  std::fill(cflg.begin(), cflg.end(), 0);
  Totals t;
  bool friction = false;
  if (nf > 0 && n > 0) {
    const Inputs in = bind_inputs(sub, coord, velo, fail, n, idata);
    friction = in.mu > 0.0;
    State st = bind_state(in);
    NodeLoads loads = NodeLoads::kDirect;
    if (sub) {
      const int32_t n_sub = std::max(1, ig(kSubcycleCount));
      // With 10 sub-cycles the contact is stored at cycles 0, 10, 20 and so on, and replayed in
      // between.
      const bool contact_cycle = ig(kCycleCounter) % n_sub == 0;
      loads = contact_cycle ? NodeLoads::kStore : NodeLoads::kReplay;
      if (contact_cycle) {
        auto stored = db_view(slot::ip_sph_scyc_force).span();
        // The fold adds to the stored forces, so they must start from zero at each contact cycle.
        std::fill(stored.begin(), stored.end(), 0.0f);
      }
    }
    const int32_t* ids = sub ? nullptr : db_view(slot::ip_sph_id).data();
    // Particle forces are computed anew at each call, replays included. The fold must follow, as
    // it reads the hits left in the workspace.
    const int64_t chunks = run_particles(in, st, n, nf, ids, coord, velo, force, fail);
    fold(chunks, in.dt, loads, t);
  } else if (sub) {
    // With no faces or particles the sub variant ends here without a row, while the other variant
    // goes on and writes zeros when output is due.
    return;
  }
  // The cleared record array may be shorter than six values, so copying stops at its end.
  for (int a = 0; a < 6 && a < std::ssize(data); ++a)
    data[static_cast<size_t>(a)] = static_cast<float>(t.record[a]);
  // The energies are running totals over the calls, unlike the record, which describes this call
  // alone.
  rg(kContactEnergyFirst) += t.record[3];
  rg(kContactDampingEnergy) += t.record[4];
  if (friction) rg(kContactEnergyFirst + 1) += t.record[5];
  if (ascii_output_due())
    unit_write_line(kContactUnit,
                    sph_contact_row_(rg(kCurrentTime), 1, t.record, t.record[3],
                                     friction ? t.record[5] : 0.0, t.largest, t.largest_at));
}

}  // namespace

void sph_contact_() {
  // The limit has to be reset before the call, because the fold only ever lowers it.
  rg(kSphContactTimeStep) = 1e20;
  contact_call(false);
}

// The global contact step limit is not reset here, and the hits of this variant carry the neutral
// 1e20, so they cannot tighten it.
void sph_contact_sub_() {
  contact_call(true);
}
