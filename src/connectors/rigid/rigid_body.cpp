// Rigid-body motion in a cycle: the forces and moments on every body, its
// translation and rotation under damping, loads, symmetry planes and
// prescribed motion, the rigid velocity field of its nodes, the moved centre
// and inertia tensor, kinetic energy and external work, static marks and the
// rows of "rigid.out" and "connector_rigid.out".
//
// The node loops of large bodies run in parallel over fixed chunks whose
// partial sums are folded in chunk order, so a run gives the same bits for
// any thread count.
#include <algorithm>
#include <cmath>
#include <vector>

#include "clocks.h"
#include "connectors_entry.h"
#include "curves.h"
#include "database.h"
#include "element_state.h"
#include "fortio.h"
#include "globals.h"
#include "loads/load_history.h"
#include "mesh_access.h"
#include "numerics.h"
#include "rigid.h"
#include "rigid_constraints.h"

namespace rigid {
namespace {

constexpr int kUnitRigid = 102;
constexpr int kUnitConnectorRigid = 118;
constexpr int64_t kChunk = 2048;  // nodes per partial sum
constexpr float kFreeNodeWeight = 1.0e-6f;
constexpr float kMassChangeLimit = 1.0e-5f;

double dot3(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
void cross3(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
void multiply(const double* a, const double* x, double* y) {
  for (int i = 0; i < 3; ++i) y[i] = a[i] * x[0] + a[3 + i] * x[1] + a[6 + i] * x[2];
}
void to_local(const double m[3][3], const double* x, double* y) {
  for (int i = 0; i < 3; ++i) y[i] = dot3(m[i], x);
}
void to_global(const double m[3][3], const double* x, double* y) {
  for (int j = 0; j < 3; ++j) y[j] = m[0][j] * x[0] + m[1][j] * x[1] + m[2][j] * x[2];
}

// The rotation by |w| dt about w (right-hand rule), column-major.
void incremental_rotation(const double* w, double dt, double* r) {
  const double speed = std::sqrt(dot3(w, w));
  std::fill_n(r, 9, 0.0);
  r[0] = r[4] = r[8] = 1.0;
  if (speed == 0.0) return;
  const double angle = speed * dt, c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  const double u[3] = {w[0] / speed, w[1] / speed, w[2] / speed};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i + 3 * j] = t * u[i] * u[j] + (i == j ? c : 0.0);
  r[1] += s * u[2];  // (2, 1)
  r[2] -= s * u[1];  // (3, 1)
  r[3] -= s * u[2];  // (1, 2)
  r[5] += s * u[0];  // (3, 2)
  r[6] += s * u[1];  // (1, 3)
  r[7] -= s * u[0];  // (2, 3)
}

// The turn of a free body over a step: about the axis w = I^-1 (L + R^T L)/2,
// the mean of its angular momentum before and after the turn R in the frame
// of the tensor I at the start, by the angle |w| dt. About that axis, any
// rotation keeps both |L| and the kinetic energy L.I^-1 L/2 of the turned
// body exactly; w is found by fixed-point passes from the spin (each gains
// the factor |w| dt). A singular tensor turns by the spin.
void free_turn(const double* I, const double* L, double dt, double* w, double* R) {
  incremental_rotation(w, dt, R);
  double I_inv[9], det = 0.0;
  inv_3x3_(I, I_inv, det);
  if (det == 0.0) return;
  for (int pass = 0; pass < 50; ++pass) {
    double mean[3], next[3];
    for (int i = 0; i < 3; ++i)
      mean[i] = 0.5 * (L[i] + R[3 * i] * L[0] + R[3 * i + 1] * L[1] + R[3 * i + 2] * L[2]);
    multiply(I_inv, mean, next);
    const double change[3] = {next[0] - w[0], next[1] - w[1], next[2] - w[2]};
    for (int i = 0; i < 3; ++i) w[i] = next[i];
    incremental_rotation(w, dt, R);
    if (dot3(change, change) <= 1e-30 * dot3(next, next)) break;
  }
}

// Fixed-order chunked sums over the listed nodes of one body: term(n, sums)
// adds node n's share to the `width` sums.
template <int kWidth, class Term>
void chunked_sums(const int32_t* list, int64_t count, Term term, double* result) {
  if (count <= kChunk) {
    // One chunk: the same sums on the calling thread, without a parallel region.
    double sums[kWidth] = {};
    for (int64_t q = 0; q < count; ++q) term(list[q], sums);
    for (int i = 0; i < kWidth; ++i) result[i] = 0.0 + sums[i];
    return;
  }
  static std::vector<double> partial;
  const int64_t chunks = (count + kChunk - 1) / kChunk;
  if (static_cast<int64_t>(partial.size()) < kWidth * chunks) partial.resize(kWidth * chunks);
  double* p = partial.data();
#pragma omp parallel for schedule(static) if (chunks > 1)
  for (int64_t b = 0; b < chunks; ++b) {
    double sums[kWidth] = {};
    const int64_t end = std::min(count, (b + 1) * kChunk);
    for (int64_t q = b * kChunk; q < end; ++q) term(list[q], sums);
    for (int i = 0; i < kWidth; ++i) p[kWidth * b + i] = sums[i];
  }
  for (int i = 0; i < kWidth; ++i) result[i] = 0.0;
  for (int64_t b = 0; b < chunks; ++b)
    for (int i = 0; i < kWidth; ++i) result[i] += p[kWidth * b + i];
}

template <class Visit>
void each_node(const int32_t* list, int64_t count, Visit visit) {
  if (count <= kChunk) {
    for (int64_t q = 0; q < count; ++q) visit(list[q]);
    return;
  }
#pragma omp parallel for schedule(static)
  for (int64_t q = 0; q < count; ++q) visit(list[q]);
}

// Arrays of the cycle, read once per call.
struct Arrays {
  double* coord;
  double* velo;
  double* acc;
  const double* force;
  const double* mass;
  const double* vecmass;
  const double* added;  // effective added mass per node (step 4), or null
  const int32_t* free_flag;
  int32_t* node_static;
  const int32_t* nodes;
};

// Step 4: added mass of the dependent nodes shared out to their related nodes.
const double* effective_added_mass(int32_t n) {
  if (db_view(slot::ip_node_addmass).size() < n || db_view(slot::ip_scratch_2).size() < n)
    return nullptr;
  const double* added = db_view(slot::ip_node_addmass).data();
  double* s = db_view(slot::ip_scratch_2).data();
  std::copy_n(added, n, s);
  const int32_t groups = ig(kMergeLevelCount);
  if (groups <= 0 || db_view(slot::ip_jcon_ptr_node).size() <= groups) return s;
  const bool n2f = db_view(slot::ip_merge_n2f).size() >= n;
  for (int32_t g = 1; g <= groups; ++g)
    for (int32_t q = db_at(slot::ip_jcon_ptr_node, g); q < db_at(slot::ip_jcon_ptr_node, g + 1);
         ++q) {
      const int32_t j = db_at(slot::ip_jcon_node, q);
      if (db_at(slot::ip_node_free, j) == 1 || (n2f && db_at(slot::ip_merge_n2f, j) < 0)) continue;
      for (int32_t e = db_at(slot::ip_jcon1, 2LL * j - 1); e < db_at(slot::ip_jcon1, 2LL * j + 1);
           ++e)
        s[db_at(slot::ip_jcon2, e) - 1] += db_at(slot::ip_scon2, 3LL * (e - 1) + 3) * added[j - 1];
    }
  return s;
}

bool components_exist() {
  return ig(kElementFreeComponentCount) > 0;
}

template <class Visit>
void each_component(int32_t master, Visit visit) {
  if (master <= 0) return;
  const int32_t count = ig(kElementFreeComponentCount);
  for (int32_t e = 1; e <= count; ++e)
    if (db_at(slot::ip_efc_idata, 100LL * (e - 1) + 2) == master)
      visit(e, &db_at(slot::ip_efc_rdata, 100LL * (e - 1) + 1));
}

// Step 12: the failed-part mark of the master part, tested when asked (-1).
int32_t failed_part_mark(int32_t part) {
  double& mark = db_at(slot::ip_part_rdata, 1000LL * (part - 1) + 201);
  if (mark == -1.0) {
    mark = 1.0;
    const int32_t first = db_at(slot::ip_part_eptr, part),
                  last = db_at(slot::ip_part_eptr, part + 1);
    for (int32_t q = first; q < last; ++q)
      if (element_fail_(db_at(slot::ip_part_elist, 2LL * q - 1),
                        db_at(slot::ip_part_elist, 2LL * q)) == 0) {
        mark = 0.0;
        break;
      }
  }
  return static_cast<int32_t>(std::lround(mark));
}

// The body's motion at the time of its nodes when the energies and the part
// rows are written: after this update the nodes carry the velocities of the
// half step ahead, while the velocities of the deformable nodes are still to
// be advanced. Their kinetic energy is measured as v(n-1/2).(v(n-1/2) + a dt-)
// (dt- the step before) and their velocity as v(n-1/2) + a dt-/2; the body is
// measured alike from its velocities before and after the update, so that the
// kinetic energy of an impactor and of its target stand at the same time and
// the balance holds through the contact.
struct NodeTimeMotion {
  double kinetic;
  double v_cg[3];
  double share;                    // the step before over the mean step
  double old_cg[3], change_cg[3];  // velocity of the centre before, its change
};

NodeTimeMotion node_time_motion(const BodyState& s, const CycleTimes& c, const double* v_old,
                                const double* w_old, const double* rc, const double* I,
                                double weight) {
  const double before = rg(kPreviousTimeStep);
  const double share = c.dt_mean > 0.0 ? before / c.dt_mean : 1.0;
  double old_cg[3], new_cg[3], turn_old[3], turn_new[3];
  cross3(w_old, rc, turn_old);
  cross3(s.w, rc, turn_new);
  double upper_cg[3], upper_w[3];
  NodeTimeMotion out{};
  for (int i = 0; i < 3; ++i) {
    old_cg[i] = v_old[i] + turn_old[i];
    new_cg[i] = s.v[i] + turn_new[i];
    upper_cg[i] = old_cg[i] + share * (new_cg[i] - old_cg[i]);
    upper_w[i] = w_old[i] + share * (s.w[i] - w_old[i]);
    out.v_cg[i] = old_cg[i] + 0.5 * share * (new_cg[i] - old_cg[i]);
    out.old_cg[i] = old_cg[i];
    out.change_cg[i] = new_cg[i] - old_cg[i];
  }
  out.share = share;
  double L_upper[3];
  multiply(I, upper_w, L_upper);
  out.kinetic = weight * 0.5 * (s.m * dot3(old_cg, upper_cg) + dot3(w_old, L_upper));
  return out;
}

// The part of the lead K - K(nodes' time) of the update's kinetic energy K
// that the impulses of the loads, damping and prescribed motion give: the
// update books their work in K, while the work of the nodal forces is booked
// at the nodes' time (by the time integration; the contact keeps its
// energy). An impulse J changes the velocity by dv and gives the lead
// J.((2 - share) v_old + dv) / 2; the nodal impulse is F dt_mean, less the
// share that the added mass takes (the factors f of the accelerations).
double lead_of_loads(const NodeTimeMotion& m, double K, const BodyState& s, const double* w_old,
                     const double* Fn, const double* Tn, const double* f, double f_max,
                     const CycleTimes& c) {
  double nodal = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double dw = s.w[i] - w_old[i];
    nodal += Fn[i] / f[i] * c.dt_mean * ((2.0 - m.share) * m.old_cg[i] + m.change_cg[i]);
    nodal += Tn[i] / f_max * c.dt_mean * ((2.0 - m.share) * w_old[i] + dw);
  }
  return K - m.kinetic - 0.5 * nodal;
}

struct Update {
  const Arrays& x;
  CycleTimes c;
  int32_t flag;
  int32_t update_level;
  int32_t sigma = 0;  // a body's static mark for the face pass
};

void write_row(int32_t id, bool connector, const BodyState& s, int32_t k) {
  const double t = rg(kCurrentTime);
  fwrite_unit(connector ? kUnitConnectorRigid : kUnitRigid, "(e13.6,i10,22e13.5)",
              {t,      id,     rdata(k, 11), rdata(k, 12), rdata(k, 13), s.v[0],       s.v[1],
               s.v[2], s.a[0], s.a[1],       s.a[2],       rdata(k, 20), rdata(k, 21), rdata(k, 22),
               s.w[0], s.w[1], s.w[2],       s.F[0],       s.F[1],       s.F[2],       s.T[0],
               s.T[1], s.T[2], rdata(k, 50)});
}

// Steps 7-27 for body k.
void update_body(Update& u, int32_t k) {
  const Arrays& x = u.x;
  const CycleTimes& c = u.c;
  const int32_t pid = db_at(slot::ip_rigid_pid, k);
  if (pid == 0) return;
  const int32_t id = pid > 0 ? part_i2u_(pid) : pid;
  const int32_t first = db_at(slot::ip_rigid_nptr, k), last = db_at(slot::ip_rigid_nptr, k + 1);
  const int64_t count = last - first;
  const int32_t master = pid > 0 ? pid : 0;
  // A rigid part made only of element-free components lists no node: its
  // mass is theirs, and their collected contact forces move it.
  double component_mass = 0.0;
  each_component(master, [&](int32_t, const double* r) { component_mass += r[20]; });
  if (count <= 0 && component_mass == 0.0) return;
  const int32_t* list = x.nodes + (first - 1);
  // Step 8: mass and directional added mass of the listed nodes.
  double sums[4];
  chunked_sums<4>(
      list, count,
      [&](int32_t n, double* s) {
        const double w = x.free_flag[n - 1] == 1 ? static_cast<double>(kFreeNodeWeight) : 1.0;
        const double added = x.added != nullptr ? x.added[n - 1] : 0.0;
        s[0] += w * x.mass[n - 1];
        for (int d = 0; d < 3; ++d)
          s[1 + d] += w * (added + (x.vecmass != nullptr ? x.vecmass[3LL * (n - 1) + d] : 0.0));
      },
      sums);
  double M = sums[0];
  if (M == 0.0 && count > 0) return;
  each_component(master, [&](int32_t, const double* r) { M += r[20]; });
  double f[3], f_max = 0.0;
  for (int d = 0; d < 3; ++d) {
    f[d] = 1.0 + sums[1 + d] / M;
    f_max = std::max(f_max, f[d]);
  }
  // Step 11: a body whose mass changed books no work in this cycle.
  const double m_old = rdata(k, 62);
  rdata(k, 62) = M;
  bool no_work = c.t > c.t0 && std::abs(m_old / M - 1.0) > static_cast<double>(kMassChangeLimit);
  int32_t contact = 0, failed = 0;
  if (id >= 1) {
    contact =
        static_cast<int32_t>(std::lround(db_at(slot::ip_part_rdata, 1000LL * (pid - 1) + 60)));
    failed = failed_part_mark(pid);
    if (failed == 1) no_work = true;
  }
  const double m = rdata(k, 1);
  if (m == 0.0) return;
  // Step 14: state at the start of the cycle and the constraint frames.
  BodyState s;
  s.k = k;
  s.m = m;
  double I[9];
  for (int i = 0; i < 3; ++i) {
    s.x_cg[i] = s.x_rot[i] = rdata(k, 2 + i);
    s.v[i] = rdata(k, 5 + i);
    s.w[i] = rdata(k, 17 + i);
  }
  for (int i = 0; i < 9; ++i) I[i] = rdata(k, 41 + i);
  const double v_old[3] = {s.v[0], s.v[1], s.v[2]}, w_old[3] = {s.w[0], s.w[1], s.w[2]};
  constraint_c1(s, c);
  constraint_c2(s, s.v, s.w);
  to_local(s.B, s.v, s.v_loc);
  to_local(s.A, s.w, s.w_loc);
  // Step 15: inertia about the centre of rotation. A singular tensor (a
  // one-node connector) has the zero inverse: such a body only translates.
  const double rc[3] = {s.x_cg[0] - s.x_rot[0], s.x_cg[1] - s.x_rot[1], s.x_cg[2] - s.x_rot[2]};
  double J[9];
  const double r2 = dot3(rc, rc);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      J[i + 3 * j] = I[i + 3 * j] + m * ((i == j ? r2 : 0.0) - rc[i] * rc[j]);
  double det = 0.0;
  inv_3x3_(J, s.J_inv, det);
  // Step 16: resulting force and moment about the centre of rotation. The
  // turn of the body keeps its angular momentum within the cycle (below), so
  // no change of it is fed back as a moment. Fn and Tn gather the contact
  // and nodal forces, whose work the body's kinetic energy takes from the
  // bodies it touches: the forces the element-free contact collects on the
  // components count with them, as the contact forces on a body's nodes do,
  // so that the external work books only the loads and prescribed motion.
  double Fn[3] = {0, 0, 0}, Tn[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    s.T[i] = 0.0;
    s.F[i] = 0.0;
  }
  each_component(master, [&](int32_t, double* r) {
    const double arm[3] = {r[21] - s.x_rot[0], r[22] - s.x_rot[1], r[23] - s.x_rot[2]};
    double mo[3];
    cross3(arm, r + 50, mo);
    for (int i = 0; i < 3; ++i) {
      s.F[i] += r[50 + i];
      s.T[i] += r[53 + i] + mo[i];
      Fn[i] += r[50 + i];
      Tn[i] += r[53 + i] + mo[i];
    }
    std::fill_n(r + 50, 6, 0.0);
  });
  double nodal[6];
  const double xr[3] = {s.x_rot[0], s.x_rot[1], s.x_rot[2]};
  chunked_sums<6>(
      list, count,
      [&](int32_t n, double* q) {
        const double* fn = x.force + 3LL * (n - 1);
        const double* xn = x.coord + 3LL * (n - 1);
        const double r[3] = {xn[0] - xr[0], xn[1] - xr[1], xn[2] - xr[2]};
        q[0] += fn[0];
        q[1] += fn[1];
        q[2] += fn[2];
        q[3] += r[1] * fn[2] - r[2] * fn[1];
        q[4] += r[2] * fn[0] - r[0] * fn[2];
        q[5] += r[0] * fn[1] - r[1] * fn[0];
      },
      nodal);
  double* extra = &db_at(slot::ip_rigid_force, 6LL * (k - 1) + 1);
  for (int i = 0; i < 3; ++i) {
    Fn[i] += nodal[i] + extra[i];
    Tn[i] += nodal[3 + i] + extra[3 + i];
    s.F[i] += nodal[i] + extra[i];
    s.T[i] += nodal[3 + i] + extra[3 + i];
  }
  std::fill_n(extra, 6, 0.0);
  double Fd[3] = {0.0, 0.0, 0.0};  // the damping force on the body
  for (int32_t j = 1; j <= ig(kRigidDampingCount); ++j) {
    const double* fd = &db_at(slot::ip_rigid_rdamp, 10LL * (j - 1) + 4);
    const double sign = db_at(slot::ip_rigid_idamp, 10LL * (j - 1) + 1) == k   ? -1.0
                        : db_at(slot::ip_rigid_idamp, 10LL * (j - 1) + 2) == k ? 1.0
                                                                               : 0.0;
    for (int i = 0; i < 3; ++i) {
      Fn[i] += sign * fd[i];
      s.F[i] += sign * fd[i];
      Fd[i] += sign * fd[i];
    }
  }
  for (int32_t slot_k = 0; slot_k < (idata(k, 4) != 0 ? 10 : 0); ++slot_k)
    for (int32_t d = 1; d <= 6; ++d) {
      const int64_t base = 600LL * (k - 1) + 100LL * (d - 1) + 10LL * slot_k;
      const int32_t curve = db_at(slot::ip_rigid_iload, base + 1);
      if (curve == 0) continue;
      double* r = &db_at(slot::ip_rigid_rload, base + 1);
      if (!(r[1] <= c.t && c.t <= r[2])) continue;
      double value = 0.0;
      load_curve_(curve, c.t, value);
      const double q = r[0] * value;
      const int32_t csys = db_at(slot::ip_rigid_iload, base + 2);
      double e[3] = {0.0, 0.0, 0.0}, o[3] = {0.0, 0.0, 0.0};
      const int axis = d <= 3 ? d - 1 : d - 4;
      if (csys != 0) {
        const double* cs = &db_at(slot::ip_csys_rdat, 100LL * (csys - 1) + 1);
        for (int i = 0; i < 3; ++i) {
          e[i] = cs[3 + 3 * axis + i];
          o[i] = cs[i];
        }
      } else {
        e[axis] = 1.0;
      }
      if (d <= 3) {
        for (int i = 0; i < 3; ++i) s.F[i] += q * e[i];
        if (csys != 0) {
          const double arm[3] = {o[0] - s.x_rot[0], o[1] - s.x_rot[1], o[2] - s.x_rot[2]};
          double mo[3];
          cross3(arm, e, mo);
          for (int i = 0; i < 3; ++i) s.T[i] += mo[i] * q;
        }
        r[3] = q;
        r[4] += dot3(e, s.v) * q * c.dt;
      } else {
        for (int i = 0; i < 3; ++i) s.T[i] += q * e[i];
      }
    }
  // Step 17: free accelerations.
  for (int d = 0; d < 3; ++d) s.a[d] = s.F[d] / (m * f[d]);
  multiply(s.J_inv, s.T, s.alpha);
  for (double& a : s.alpha) a /= f_max;
  // Steps 18-19: constraints, back to global axes.
  constraint_c3(s, c);
  to_local(s.B, s.a, s.a_loc);
  to_local(s.A, s.alpha, s.alpha_loc);
  constraint_c4(s, c);
  constraint_c5(s, c);
  to_global(s.B, s.a_loc, s.a);
  to_global(s.B, s.v_loc, s.v);
  to_global(s.A, s.alpha_loc, s.alpha);
  to_global(s.A, s.w_loc, s.w);
  // Steps 20-21: the update, then the rotation increment of the cycle. The
  // increment is taken from the updated spin, as the translation moves with
  // the updated velocity: from the spin before its update the turn would lag
  // it by a cycle, and a moment that follows the turn (a node driven towards
  // a prescribed position) would grow without bound.
  for (int i = 0; i < 3; ++i) {
    s.v[i] += s.a[i] * c.dt_mean;
    s.w[i] += s.alpha[i] * c.dt_mean;
  }
  constraint_c2(s, s.v, s.w);
  // The spin turns the body; a body whose rotation is prescribed turns by
  // its spin, a free one keeps its angular momentum L = I w through the turn.
  const bool turn_prescribed =
      s.g[3] == 0 || s.g[4] == 0 || s.g[5] == 0 || rc[0] != 0.0 || rc[1] != 0.0 || rc[2] != 0.0;
  double R[9], w_turn[3] = {s.w[0], s.w[1], s.w[2]};
  double L_old[3];
  multiply(I, s.w, L_old);
  if (turn_prescribed)
    incremental_rotation(s.w, c.dt, R);
  else
    free_turn(I, L_old, c.dt, w_turn, R);
  double x_new[3];
  for (int i = 0; i < 3; ++i) x_new[i] = s.x_rot[i] + s.v[i] * c.dt;
  // Step 22: the rigid velocity field of the nodes.
  const int32_t U = u.update_level;
  const bool velocity_only =
      u.flag == 1 || id < 0 || (idata(k, 2) == 1 && U <= 1) || (contact != 0 && U <= 0);
  const double dt = c.dt;
  each_node(list, count, [&](int32_t n) {
    double* xn = x.coord + 3LL * (n - 1);
    double* vn = x.velo + 3LL * (n - 1);
    double* an = x.acc + 3LL * (n - 1);
    const double r[3] = {xn[0] - xr[0], xn[1] - xr[1], xn[2] - xr[2]};
    double v_node[3];
    if (velocity_only) {
      double wr[3];
      cross3(w_turn, r, wr);
      for (int i = 0; i < 3; ++i) v_node[i] = s.v[i] + wr[i];
    } else {
      double rr[3];
      multiply(R, r, rr);
      for (int i = 0; i < 3; ++i) v_node[i] = (x_new[i] + rr[i] - xn[i]) / dt;
    }
    for (int i = 0; i < 3; ++i) {
      an[i] = (v_node[i] - vn[i]) / dt;
      vn[i] = v_node[i];
    }
  });
  // Step 23: static marks after the start.
  if (c.t != c.t0) {
    int32_t mark = 0;
    if (std::abs(w_turn[0]) + std::abs(w_turn[1]) + std::abs(w_turn[2]) == 0.0) {
      mark = std::abs(s.v[0]) + std::abs(s.v[1]) + std::abs(s.v[2]) != 0.0 ? 1 : 2;
      u.sigma = mark;
    }
    each_node(list, count, [&](int32_t n) { x.node_static[n - 1] = mark; });
  }
  // Step 24: centre and tensor move with the body.
  double x_cg_new[3],
      arm[3] = {s.x_cg[0] - s.x_rot[0], s.x_cg[1] - s.x_rot[1], s.x_cg[2] - s.x_rot[2]};
  double turned[3];
  multiply(R, arm, turned);
  for (int i = 0; i < 3; ++i) x_cg_new[i] = x_new[i] + turned[i];
  double wr_c[3], v_cg[3];
  cross3(s.w, rc, wr_c);
  for (int i = 0; i < 3; ++i) v_cg[i] = s.v[i] + wr_c[i];
  const double K_t = 0.5 * m * dot3(v_cg, v_cg);
  const double K_r = 0.5 * dot3(s.w, L_old);
  double RI[9], I_new[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double sum = 0.0;
      for (int q = 0; q < 3; ++q) sum += R[i + 3 * q] * I[q + 3 * j];
      RI[i + 3 * j] = sum;
    }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double sum = 0.0;
      for (int q = 0; q < 3; ++q) sum += RI[i + 3 * q] * R[j + 3 * q];
      I_new[i + 3 * j] = sum;
    }
  // The spin of the turned body: the one of its angular momentum about the
  // turned tensor, within the symmetry planes.
  double w_end[3] = {s.w[0], s.w[1], s.w[2]};
  if (!turn_prescribed) {
    double I_new_inv[9], det_new = 0.0;
    inv_3x3_(I_new, I_new_inv, det_new);
    if (det_new != 0.0) {
      multiply(I_new_inv, L_old, w_end);
      double v_end[3] = {s.v[0], s.v[1], s.v[2]};
      constraint_c2(s, v_end, w_end);
    }
  }
  // Step 26: element-free components of type 5 move with the body.
  each_component(master, [&](int32_t e, double* r) {
    if (db_at(slot::ip_efc_idata, 100LL * (e - 1) + 1) != 5) return;
    for (int end = 0; end < 2; ++end) {
      double* p = r + 3 * end;
      const double d[3] = {p[0] - s.x_rot[0], p[1] - s.x_rot[1], p[2] - s.x_rot[2]};
      double rd[3];
      multiply(R, d, rd);
      for (int i = 0; i < 3; ++i) p[i] = x_new[i] + rd[i];
    }
    const double K = r[8];
    for (int i = 0; i < 3; ++i) r[21 + i] = K * r[i] + (1.0 - K) * r[3 + i];
  });
  // Step 27: store and book.
  double K = K_r + K_t;
  if (failed == 1) K = 0.0;
  const NodeTimeMotion nodes_now =
      node_time_motion(s, c, v_old, w_old, rc, I, failed == 1 ? 0.0 : 1.0);
  rg(kRigidKineticEnergy) += nodes_now.kinetic;
  // The added mass moves with the body: what the loads, damping and
  // prescribed motion give the body's own kinetic energy K they give the
  // carried mass, M f along each axis (f_max in the spin), in proportion.
  double carried = f_max;
  if (K > 0.0) {
    carried = K_r * f_max;
    for (int i = 0; i < 3; ++i) carried += 0.5 * m * v_cg[i] * v_cg[i] * f[i];
    carried /= K;
  }
  const double lead =
      failed == 1 ? 0.0 : carried * lead_of_loads(nodes_now, K, s, w_old, Fn, Tn, f, f_max, c);
  // The damping between bodies books the energy it dissipates: over the
  // cycle its force times the mean velocity, less the share by which the
  // update's kinetic energy leads the nodes' time (as for the loads).
  if (failed == 0 && !no_work && u.flag == 0) {
    double dissipated = 0.0, damping_lead = 0.0;
    for (int i = 0; i < 3; ++i) {
      dissipated -= 0.5 * c.dt_mean * Fd[i] * (v_old[i] + s.v[i]);
      damping_lead += 0.5 * c.dt_mean * Fd[i] / f[i] *
                      ((2.0 - nodes_now.share) * nodes_now.old_cg[i] + nodes_now.change_cg[i]);
    }
    damping_lead *= carried;
    rg(kDampingEnergy) += dissipated + damping_lead - rdata(k, kNodeTimeDampingLead);
    rdata(k, kNodeTimeDampingLead) = damping_lead;
  }
  rdata(k, kNodeTimeKinetic) = nodes_now.kinetic;
  for (int i = 0; i < 3; ++i) {
    rdata(k, kNodeTimeVelocity + i) = nodes_now.v_cg[i];
    rdata(k, kNodeTimeCentre + i) = s.x_cg[i];
  }
  for (int i = 0; i < 3; ++i) {
    rdata(k, 31 + i) = 0.0;
    rdata(k, 17 + i) = w_end[i];
    rdata(k, 5 + i) = s.v[i];
    rdata(k, 8 + i) = x_new[i];
    rdata(k, 11 + i) += s.v[i] * c.dt;
    rdata(k, 2 + i) = x_cg_new[i];
    rdata(k, 20 + i) += w_turn[i] * c.dt;
  }
  for (int i = 0; i < 9; ++i) rdata(k, 41 + i) = I_new[i];
  // The loop-entry call only sets the nodes to the body's velocity field:
  // it books no work (a connector body starts from a stored kinetic energy
  // of 0, and would book all of its own as work). The time integration
  // books the whole work of the nodal forces, the added mass's share
  // included; K holds the body's own mass, which takes the share 1/f of it.
  // The rest of the change of K is the work of the other loads on the body's
  // own mass, the carried mass taking its share as well.
  double dW = 0.0;
  if (!no_work && u.flag == 0) {
    double nodal = 0.0;
    for (int i = 0; i < 3; ++i) {
      nodal += Fn[i] / f[i] * (s.v[i] + v_old[i]);
      nodal += Tn[i] / f_max * (w_old[i] + s.w[i]);
    }
    dW = carried * (K - rdata(k, 61) - 0.5 * c.dt_mean * nodal);
  }
  rdata(k, 50) += dW;
  rdata(k, 61) = K;
  // The balance takes the work at the nodes' time: without the share of
  // this cycle's work by which the kinetic energy of the half step ahead
  // leads the one at the nodes' time.
  rg(kExternalWork) += dW - (lead - rdata(k, kNodeTimeLoadLead));
  rdata(k, kNodeTimeLoadLead) = lead;
  for (int i = 0; i < 3; ++i) s.w[i] = w_end[i];
  if (u.flag == 0 && load_history_row_due()) write_row(id < 0 ? -pid : id, id < 0, s, k);
  if (c.t == c.t0 || u.flag == 0) reactions_r2(s, c);
}

// Step 3: damping forces between bodies.
void damping_forces(const CycleTimes& c) {
  if (c.dt == 0.0) return;
  for (int32_t j = 1; j <= ig(kRigidDampingCount); ++j) {
    double* r = &db_at(slot::ip_rigid_rdamp, 10LL * (j - 1) + 1);
    const int32_t a = db_at(slot::ip_rigid_idamp, 10LL * (j - 1) + 1);
    const int32_t b = db_at(slot::ip_rigid_idamp, 10LL * (j - 1) + 2);
    const bool on = r[1] <= c.t && c.t <= r[2];
    for (int i = 0; i < 3; ++i) {
      const double va = a != 0 ? rdata(a, 5 + i) : 0.0, vb = b != 0 ? rdata(b, 5 + i) : 0.0;
      r[3 + i] = on ? r[0] * (va - vb) : 0.0;
    }
  }
}

// Step 28: faces whose corners carry one static mark take it.
void face_marks(int32_t sigma) {
  const int32_t faces = ig(kFaceCount);
  if (faces <= 0 || db_view(slot::ip_face_static).size() < faces) return;
  int32_t* face_static = db_view(slot::ip_face_static).data();
  std::fill_n(face_static, faces, 0);
  if (sigma == 0) return;
  const int32_t* node_static = db_view(slot::ip_node_static).data();
  const int32_t* face = db_view(slot::ip_face_1).data();
#pragma omp parallel for schedule(static) if (faces > 4096)
  for (int32_t f = 0; f < faces; ++f) {
    const int32_t* q = face + 6LL * f;
    const int32_t s = node_static[q[0] - 1];
    if (s != 1 && s != 2) continue;
    const int32_t fourth = q[3] != 0 ? q[3] : q[2];
    if (node_static[q[1] - 1] == s && node_static[q[2] - 1] == s && node_static[fourth - 1] == s)
      face_static[f] = s;
  }
}

}  // namespace

void rigid_body_1_(int32_t flag) {
  const int32_t n = ig(kNodeCount);
  rg(kAveragedStep) = 0.5 * (rg(kPreviousTimeStep) + rg(kTimeStep));
  const CycleTimes c{rg(kCurrentTime), rg(kTimeStep), rg(kAveragedStep), rg(kStartTime)};
  reactions_r1();
  damping_forces(c);
  const bool vecmass = db_view(slot::ip_node_vecmass).size() >= 3LL * n;
  const bool statics = db_view(slot::ip_node_static).size() >= n;
  static std::vector<int32_t> no_static;
  if (!statics) no_static.assign(static_cast<size_t>(n), 0);
  const Arrays x{db_view(slot::ip_node_coord).data(),
                 db_view(slot::ip_node_velo).data(),
                 db_view(slot::ip_node_acc).data(),
                 db_view(slot::ip_node_force).data(),
                 db_view(slot::ip_node_mass).data(),
                 vecmass ? db_view(slot::ip_node_vecmass).data() : nullptr,
                 effective_added_mass(n),
                 db_view(slot::ip_node_free).data(),
                 statics ? db_view(slot::ip_node_static).data() : no_static.data(),
                 db_view(slot::ip_rigid_node).data()};
  rg(kRigidKineticEnergy) = 0.0;
  Update u{x, c, flag, ig(kRigidBodyUpdate)};
  const int32_t bodies = ig(kRigidBodyCount);
  for (int32_t k = 1; k <= bodies; ++k) update_body(u, k);
  face_marks(u.sigma);
  (void)components_exist;
}

}  // namespace rigid

void rigid_body_(int32_t flag) {
  if (ig(kRigidBodyCount) == 0) return;
  // A run continued from a dump starts from the state of the last update:
  // the loop-entry call would move every body once more by a whole step.
  if (flag == 1 && dump_flag_ != 0) return;
  timer_start_(kClockRigidBodies);
  rigid::rigid_body_1_(flag);
  timer_stop_(kClockRigidBodies);
}
